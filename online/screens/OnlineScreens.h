#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "cocos2d.h"
#include "platform/galaxy/GalaxyApi.h"

class BKCCLayerBase;
class BKMenuItemLabelButton;

// What the online screens share: the service instance (null while the
// service is not initialised), the last-error read, the hand-over of listener
// work to the UI thread and the registration of the screens.
namespace onlinescreens {

galaxy::api::IGalaxy *service();
galaxy::api::IMatchmaking *matchmaking();
// The manager's last-error read (its backend's error manager).
void readLastError();

// The label shows text, cut between whole characters with "..." until it is
// at most width wide.
void fitLabel(cocos2d::CCLabelTTF *label, const std::string &text, float width);
// A button of the screens' menus: the localised key on the image at (x, y)
// of the design canvas, in the label font, its image 2 points lower.
BKMenuItemLabelButton *addLabelButton(BKCCLayerBase *layer, const char *image, const char *key, float x, float y,
                                      cocos2d::SEL_MenuHandler selector);
// A notice: the localised key on the image at (512, y), without an action and
// outside the layer's menu, standing with its image on the background at z 6.
BKMenuItemLabelButton *addNotice(BKCCLayerBase *layer, const char *image, const char *key, float y);

// Work a listener asks of the UI thread: posted to the engine's hand-over
// queue in order and run on the UI thread's next frame, unless the screen
// that asked is gone by then.
class UiHandOver {
 public:
  UiHandOver() : alive_(std::make_shared<std::atomic<bool>>(true)) {}
  ~UiHandOver() { alive_->store(false); }
  UiHandOver(const UiHandOver &) = delete;
  UiHandOver &operator=(const UiHandOver &) = delete;
  void post(std::function<void()> work);
  // Drops the work still queued and any posted later: the screen is leaving
  // and its nodes are going.
  void cancel() { alive_->store(false); }

 private:
  std::shared_ptr<std::atomic<bool>> alive_;
};

// Puts the three online screens behind their scene ids and the direct
// routes of the main menu, the splash screen and the service's game-join
// request.
void registerOnlineScreens();

}  // namespace onlinescreens
