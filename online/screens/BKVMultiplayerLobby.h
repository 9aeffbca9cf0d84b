#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "online/screens/OnlineScreens.h"
#include "platform/galaxy/GalaxyApi.h"

class BKCCMenuItemArrayLabelSprite2;
class BKCCMenuItemLabelSprite2;
class BKMenuItemLabelButton;

// One listed lobby, from the data its owner published. Values outside their
// ranges are kept as "unknown" (-1) and show blank.
struct LobbyListEntry {
  galaxy::api::GalaxyID lobby;
  std::string name;  // at most 199 bytes, cut between whole characters
  int mode = -1;        // 0 arcade, 1 mission
  int stage = 0;        // counted from 0
  int difficulty = -1;  // 0..3
  int credits = 0;      // 99 or more: free play
};

// The texts of one row of the browser.
struct LobbyRowTexts {
  std::string mode, stage, difficulty, credits;
};
LobbyRowTexts lobbyRowTexts(const LobbyListEntry &e);

// The public lobbies seven to a page, refreshed every 15 seconds; a row is
// chosen by a first activation and joined by a second one (or the join
// button); create leads through select mode to a new party as host.
class BKVMultiplayerLobby : public BKCCLayer<BKVMultiplayerLobby>,
                            public galaxy::api::ILobbyListListener,
                            public galaxy::api::ILobbyEnteredListener {
 public:
  static constexpr int kRows = 7;
  static constexpr float kRefreshSeconds = 15.0f;
  static constexpr float kNameWidth = 110.0f;
  enum Entry { kRefresh = 7, kJoin, kCreate, kBack, kLeftArrow, kRightArrow, kPopupBack, kEntryCount };

  BKVMultiplayerLobby();
  ~BKVMultiplayerLobby() override;

  bool init() override;
  void onBack() override;
  void onLeft() override;
  void onRight() override;

  void refreshLobbyList(float dt = 0);
  void showPage();
  void previousPage(cocos2d::CCObject *sender = nullptr);
  void nextPage(cocos2d::CCObject *sender = nullptr);
  void onRowClicked(cocos2d::CCObject *sender);
  void onRefreshButton(cocos2d::CCObject *sender);
  void onJoinButton(cocos2d::CCObject *sender);
  void onCreateButton(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *) { onBack(); }
  void closeErrorPopup(cocos2d::CCObject *sender = nullptr);
  void toggleErrorPopup(bool show);

  void OnLobbyList(uint32_t count, galaxy::api::LobbyListResult result) override;
  void OnLobbyEntered(const galaxy::api::GalaxyID &lobby, galaxy::api::LobbyEnterResult result) override;

  // For tests.
  const std::vector<LobbyListEntry> &lobbies() const { return list_; }
  int firstRow() const { return firstRow_; }
  int selectedRow() const { return selectedRow_; }
  bool joinPending() const { return joinPending_; }
  bool popupShown() const { return popupShown_; }
  cocos2d::CCLabelTTF *pageLabel() const { return pageLabel_; }
  cocos2d::CCLabelTTF *rowLabel(int row, int column) const { return rowLabels_[row][column]; }
  cocos2d::CCLabelTTF *popupMessage() const { return popupMessage_; }
  cocos2d::CCMenuItem *entryItem(int e) const { return entries_[e].item; }
  BKCCMenuItemArrayLabelSprite2 *row(int i) const { return rows_[i]; }

 private:
  void join();
  void stopListening();
  void goToPartyScene();
  void setList(std::vector<LobbyListEntry> list);

  BKMenuItem entries_[kEntryCount];
  NavGroup group_;
  cocos2d::CCMenuItemSprite *left_ = nullptr;
  cocos2d::CCMenuItemSprite *right_ = nullptr;
  cocos2d::CCLabelTTF *pageLabel_ = nullptr;
  int firstRow_ = 0;
  std::vector<LobbyListEntry> list_;
  cocos2d::CCLabelTTF *rowLabels_[kRows][5] = {};
  BKCCMenuItemArrayLabelSprite2 *rows_[kRows] = {};
  cocos2d::CCLabelTTF *popupMessage_ = nullptr;
  cocos2d::CCMenuItem *popup_ = nullptr;
  bool popupShown_ = false;
  int rememberedEntry_ = -1;
  int selectedRow_ = -1;
  bool joinPending_ = false;
  bool registered_ = false;
  onlinescreens::UiHandOver ui_;
};
