#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/NavGroup.h"
#include "online/screens/OnlineScreens.h"
#include "platform/galaxy/GalaxyApi.h"

// The online high-score tables: four boards, one per difficulty
// ("leaderboard_1" to "leaderboard_4"), each in two views loaded when the
// screen opens: the global view (a window of the world ranking around the
// player) and the friends view. Seven rows of the board chosen by four tabs;
// the global view pages seven entries at a time.
//
// The service's callbacks run on whichever thread processes it (normally the
// emulator thread). They store their results in the records under the
// screen's lock and hand every node change to the UI thread; a hand-over
// that arrives after the screen is gone does nothing.
class BKVLeaderboard : public BKCCLayer<BKVLeaderboard>, public galaxy::api::ILeaderboardEntriesRetrieveListener {
 public:
  using GalaxyID = galaxy::api::GalaxyID;

  static constexpr int kRows = 7;
  static constexpr int kBoards = 4;
  static constexpr int kEntryCount = 8;
  static constexpr float kNameWidth = 200.0f;

  struct LeaderboardRow {
    GalaxyID user;
    uint32_t rank = 0;
    int32_t score = 0;
  };
  struct Record {
    int count = -1;  // -1: not received yet
    LeaderboardRow rows[kRows];
    bool retried = false;
  };

  static cocos2d::CCScene *scene();

  BKVLeaderboard();
  ~BKVLeaderboard() override;

  bool init() override;

  void requestEntries(int view, int board);
  void OnLeaderboardEntriesRetrieveSuccess(const char *name, uint32_t entryCount) override;
  void OnLeaderboardEntriesRetrieveFailure(const char *name, galaxy::api::FailureReason reason) override;

  void showRows();
  void onShowRowsTimer(float) { showRows(); }
  void onDifficultyTab(cocos2d::CCObject *sender);
  void onFriendsOnlyToggle(cocos2d::CCObject *sender);
  void onLB() override;
  void onRB() override;
  void onLeftArrow(cocos2d::CCObject *) { onLB(); }
  void onRightArrow(cocos2d::CCObject *) { onRB(); }
  void onBack() override;
  void onBackButton(cocos2d::CCObject *) { onBack(); }
  void setTabsEnabled(bool enable);
  void selectEntry(int entry, int cursor, bool playSound) override;
  void onEntryHighlighted(int entry, int cursor, bool playSound) override;

  // Board b (0-3) of a name read back with "leaderboard_%d"; anything that
  // does not parse to 1-4 counts as board 0.
  static int boardOf(const char *name);
  // "difficulty" brought inside 1-4.
  static int clampDifficulty(int difficulty);

  // What back shows (the main menu; set by the program at start-up).
  static void setMainMenuMaker(cocos2d::CCScene *(*maker)());

  // State, read by tests.
  Record record(int index) const;
  bool isLoading() const;
  bool isPaging() const;
  int currentBoard() const { return currentBoard_; }
  int friendsOnly() const { return friendsOnly_; }
  cocos2d::CCLabelTTF *rankLabel(int i) const { return rankLabels_[i]; }
  cocos2d::CCLabelTTF *nameLabel(int i) const { return nameLabels_[i]; }
  cocos2d::CCLabelTTF *scoreLabel(int i) const { return scoreLabels_[i]; }
  BKMenuItemLabelButton *loadingLabel() const { return loadingLabel_; }
  BKMenuItemLabelButton *failureLabel() const { return failureLabel_; }
  BKMenuItemLabelButton *signInErrorLabel() const { return signInErrorLabel_; }
  BKCCMenuItemLabel2 *tab(int i) const { return tabs_[i]; }
  BKMenuItemLabelButton *friendsToggle() const { return toggle_; }
  BKMenuItemLabelButton *backButton() const { return back_; }
  cocos2d::CCMenuItemSprite *leftArrow() const { return leftArrow_; }
  cocos2d::CCMenuItemSprite *rightArrow() const { return rightArrow_; }

 private:
  enum class After { Nothing, RequestFriends, Complete };
  // The completion check; call with the lock held.
  After completion();
  void finish(After after);
  void loadFinished();
  void loadFailed();
  std::string toggleText() const;
  void startPaging();

  mutable std::mutex mutex_;  // the records, the flags below and the page start
  bool loading_ = true;
  bool paging_ = false;
  int pageStart_ = 0;
  int requestView_ = 0;
  Record records_[2 * kBoards];

  int currentBoard_ = 1;  // UI thread only
  int friendsOnly_ = 0;   // UI thread only
  bool registered_ = false;
  onlinescreens::UiHandOver ui_;  // node changes asked for by the callbacks

  BKMenuItemLabelButton *loadingLabel_ = nullptr;
  BKMenuItemLabelButton *failureLabel_ = nullptr;
  BKMenuItemLabelButton *signInErrorLabel_ = nullptr;
  cocos2d::CCLabelTTF *rankLabels_[kRows] = {};
  cocos2d::CCLabelTTF *nameLabels_[kRows] = {};
  cocos2d::CCLabelTTF *scoreLabels_[kRows] = {};
  BKCCMenuItemLabel2 *tabs_[kBoards] = {};
  BKMenuItemLabelButton *toggle_ = nullptr;
  BKMenuItemLabelButton *back_ = nullptr;
  cocos2d::CCMenuItemSprite *leftArrow_ = nullptr;
  cocos2d::CCMenuItemSprite *rightArrow_ = nullptr;
  BKMenuItem entries_[kEntryCount];
  NavGroup group_;
};
