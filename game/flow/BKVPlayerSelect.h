#pragma once

#include <atomic>
#include <memory>

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "platform/galaxy/GalaxyApi.h"

// Character selection: each player moves a cursor over the four faces and
// confirms one; a door slides down over it. When every door has arrived the
// runtime gets the autofire and picture settings and the game starts. One
// player, two on this machine ("multiLocal"), or an online match whose two
// machines exchange their choices.
class BKVPlayerSelect : public BKCCLayer<BKVPlayerSelect>,
                        public galaxy::api::ILobbyLeftListener,
                        public galaxy::api::ILobbyMemberStateListener {
 public:
  static constexpr int kCharacters = 4;
  enum Entry { kBack = 4, kDisconnectBack = 5, kEntryCount = 6 };

  BKVPlayerSelect();
  ~BKVPlayerSelect() override;

  bool init() override;
  void visit() override;

  void onEntryHighlighted(int entry, int cursor, bool playSound) override;
  void onEntryUnhighlighted(int entry, int cursor) override;
  void moveCursor(int character, int player, bool playSound);
  using BKCCLayerBase::moveCursor;
  void onCharacterChosen(cocos2d::CCObject *sender);
  void onDoorClosed(cocos2d::CCNode *door);
  void onBack() override;
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }

  void OnLobbyLeft(const galaxy::api::GalaxyID &lobby, galaxy::api::LobbyLeaveReason reason) override;
  void OnLobbyMemberStateChanged(const galaxy::api::GalaxyID &lobby, const galaxy::api::GalaxyID &member,
                                 galaxy::api::LobbyMemberStateChange change) override;
  void onDisconnectedTimer(float dt);
  void showDisconnectedPopup();

  int characterOf(int player) const { return character_[player]; }
  bool hasChosen(int player) const { return chosen_[player] != 0; }
  bool doorClosed(int player) const { return doorClosed_[player]; }
  cocos2d::CCMenuItem *face(int c) const { return faces_[c]; }
  cocos2d::CCSprite *door(int player, int c) const { return doors_[player][c]; }
  cocos2d::CCSprite *cover(int c) const { return covers_[c]; }
  bool disconnectPopupShown() const { return popupShown_; }

  // The statistic key of a character ("ruskUsed", ...) and its voice.
  static const char *statisticKey(int c);
  static const char *voice(int c);

 private:
  void closeDoor(int player, int c);
  void startGame();
  void onlineExchange();
  void registerListeners(bool on);

  cocos2d::CCMenuItem *faces_[kCharacters] = {};
  cocos2d::CCSprite *covers_[kCharacters] = {};
  cocos2d::CCSprite *doors_[2][kCharacters] = {};
  cocos2d::CCSprite *cursors_[2] = {};
  cocos2d::CCPoint cursorPositions_[kCharacters];
  cocos2d::CCLabelTTF *names_[kCharacters] = {};
  float contentWidth_ = 0;
  float contentHeight_ = 0;
  int character_[2] = {-1, -1};
  unsigned char chosen_[2] = {0, 0};
  bool doorClosed_[2] = {false, false};
  BKMenuItem entries_[kEntryCount];
  NavGroup group_;
  bool popupShown_ = false;
  bool suppressCursorSound_ = true;
  int pendingHighlight_ = -1;
  bool localConfirmed_ = false;
  int lastSent_ = 0;
  bool online_ = false;
  bool listening_ = false;
  bool leaving_ = false;
  std::shared_ptr<std::atomic<bool>> alive_;
};
