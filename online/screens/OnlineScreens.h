#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/galaxy/GalaxyApi.h"

// What the online screens share: the service instance (null while the
// service is not initialised), the last-error read, the hand-over of listener
// work to the UI thread and the registration of the screens.
namespace onlinescreens {

galaxy::api::IGalaxy *service();
galaxy::api::IMatchmaking *matchmaking();
void readLastError();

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
