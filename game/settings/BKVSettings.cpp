/*
 * Builds the settings hub from a table of five buttons and sends the player on to the screen
 * behind each one. The volume button is the exception: it stays here, steps the level and lets
 * setVolume update the label, the store and the audio together. Forward moves share leaveForward,
 * while onBack has its own path to the main menu; both store the volume before leaving. A stored
 * flag, set by another screen, decides whether the notice is visible.
 */
#include "game/settings/BKVSettings.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/SceneFactory.h"
#include "game/settings/BKVKeyPlayerSettings.h"
#include "game/settings/SettingsParts.h"

USING_NS_CC;
using namespace settingsui;

bool BKVSettings::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (!initLayer("bg_settings", CCSizeMake(1024, 768), "settings_title", ccp(512, 717), nullptr, CCPointZero))
    return false;
  const float size = static_cast<float>(fontSizeNormal() - 8);
  volume_ = getInt("volume", 0);

  struct Button {
    const char *frame;
    float fy;
    const char *key;
    float ly;
    SEL_MenuHandler action;
    int up;
    int down;
    float x;
  };
  // Position in this table is the entry number that up and down refer to, so the ring runs 0, 1,
  // 2, 3, 4 and back to 0. The volume row must stay at index 3, where setVolume looks for its
  // label.
  const Button table[kEntryCount] = {
      {"menus/btn_generic_mppal.png", 528, "key_configuration", 532, menu_selector(BKVSettings::onKeyConfigButton), 4, 1, 512},
      {"menus/btn_generic_mppal.png", 438, "language_setting", 442, menu_selector(BKVSettings::onLanguageButton), 0, 2, 512},
      {"menus/btn_generic_mppal.png", 348, "video_options", 352, menu_selector(BKVSettings::onVideoOptionsButton), 1, 3, 512},
      {"menus/btn_generic_mppal.png", 258, "sound_volume", 262, menu_selector(BKVSettings::onVolumeButton), 2, 4, 512},
      {"menus/btn_back_generic.png", 46, "back_label", 50, menu_selector(BKVSettings::onBackButton), 3, 0, 125},
  };
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  for (int i = 0; i < kEntryCount; ++i) {
    const Button &b = table[i];
    addSprite(this, b.frame, b.x, b.fy, 0);
    CCLabelTTF *label = CCLabelTTF::create(text(b.key).c_str(), labelFont(), size);
    KesCCMenuItemLabel *item = KesCCMenuItemLabel::create(label, this, b.action);
    item->setPosition(at(this, b.x, b.ly));
    item->setColor(normalColor_);
    menu->addChild(item);
    buttons_[i] = item;
    setEntry(entries_[i], item, b.up, b.down, -1, -1);
  }
  // Runs after the loop because it rewrites the text of buttons_[3]; it also brings an open audio
  // device to the stored level.
  setVolume(volume_);

  // The notice is a menu item used as a plain container: it hangs on the background, not in the
  // menu, so it takes no presses.
  notice_ = CCMenuItem::create();
  background()->addChild(notice_);
  if (CCSprite *panel = loadSpriteForAspectRatio("menus/slide_confirm.png")) {
    panel->setPosition(at(this, 512, 141));
    panel->setOpacity(190);
    notice_->addChild(panel);
  }
  CCLabelTTF *noticeLabel = CCLabelTTF::create(text("settings_updated").c_str(), labelFont(), size);
  noticeLabel->setPosition(at(this, 512, 141));
  noticeLabel->setColor(normalColor_);
  notice_->addChild(noticeLabel);
  const bool updated = getBool("settingsUpdated", false);
  notice_->setVisible(updated);
  // Clearing the flag as soon as it is used makes the notice appear on one visit only.
  if (updated) setBool("settingsUpdated", false);

  background()->addChild(menu, 1);
  setMenu(menu);
  setEntries(entries_, kEntryCount);
  selectEntry(0, 0, false);
  return true;
}

void BKVSettings::setVolume(int v) {
  setInt("volume", v);
  char shown[256];
  if (v < 1) {
    std::snprintf(shown, sizeof shown, "%s: %s", text("sound_volume").c_str(), text("off").c_str());
  } else {
    std::snprintf(shown, sizeof shown, "%s: %d/%d", text("sound_volume").c_str(), v, 10);
  }
  if (auto *item = dynamic_cast<CCMenuItemLabel *>(buttons_[3])) item->setString(shown);
  MenuAudio &audio = menuAudio();
  if (audio.isDeviceOpen()) {
    // Scales 0 to 10 onto 0 to 128 and cuts the fraction: 7 gives 89.6, so 89, and 10 gives 128.
    const int mixer = static_cast<int>(v * 0.1 * 128);
    audio.setMusicVolume(mixer);
    audio.setChannelVolume(mixer);
  }
}

void BKVSettings::onVolumeButton(CCObject *) {
  // Steps up by one and wraps: 9 becomes 10, then 10 becomes 0, which is shown as off.
  volume_ = volume_ >= 10 ? 0 : volume_ + 1;
  setVolume(volume_);
  menusound::play(menusound::kPreselect);
}

void BKVSettings::leaveForward(int sceneId) {
  menusound::play(menusound::kPreselect);
  setInt("volume", volume_);
  // A negative id stands for the player choice, which is opened through its scene function instead
  // of a scene id.
  if (sceneId < 0) {
    leaveToScene(this, &sceneOf<BKVKeyPlayerSettings>, SceneTransition::MoveInT);
  } else {
    leaveTo(this, sceneId, SceneTransition::MoveInT);
  }
}

void BKVSettings::onKeyConfigButton(CCObject *) { leaveForward(-1); }
void BKVSettings::onLanguageButton(CCObject *) { leaveForward(kSceneLanguageSettings); }
void BKVSettings::onVideoOptionsButton(CCObject *) { leaveForward(kSceneVideoOptions); }

void BKVSettings::onBack() {
  menusound::play(menusound::kPreselect);
  setInt("volume", volume_);
  setBool("isFirstLaunch", false);
  leaveTo(this, kSceneMainMenu, SceneTransition::MoveInB);
}
