/*
 * Shows four difficulty leaderboards, seven rows at a time, in a global and a friends view. init
 * requests the global view of every board; once all have a count, completion moves on to the
 * friends view, and when that is in too, finish posts loadFinished to the UI thread. The service's
 * callbacks fill records_ under mutex_, and label changes are posted or made by the screen's own
 * handlers. Turning a page later replaces only the current board's global record.
 */
#include "online/BKVLeaderboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/Labels.h"
#include "game/flow/FlowParts.h"
#include "online/GalaxyManager.h"
#include "online/screens/OnlineScreens.h"

USING_NS_CC;
using namespace galaxy::api;

namespace {

constexpr const char *kDifficultySound = "resources/sounds/brkvey_difficulty.wav";
// Entries 0 to 3 are the difficulty tabs. The numbers must match the order of items and the link
// table in init.
constexpr int kEntryBack = 4;
constexpr int kEntryToggle = 5;
constexpr int kEntryLeftArrow = 6;
constexpr int kEntryRightArrow = 7;

CCScene *(*gMainMenuMaker)() = nullptr;

using flow::text;

// Board 0 is "leaderboard_1". The buffer fits any int: 12 characters of prefix, at most 11 for the
// number and the terminator make 24.
void boardName(char (&out)[24], int board) { std::snprintf(out, sizeof out, "leaderboard_%d", board + 1); }

IGalaxy *service() { return GalaxyManager::getInstance().service(); }
void readError() { GalaxyManager::getInstance().readError(); }

}  // namespace

// To be set before the player can leave this screen; without a maker, onBack has no scene to
// offer.
void BKVLeaderboard::setMainMenuMaker(CCScene *(*maker)()) { gMainMenuMaker = maker; }

CCScene *BKVLeaderboard::scene() {
  BKVLeaderboard *layer = create();
  if (!layer) return nullptr;
  CCScene *s = CCScene::create();
  if (s) s->addChild(layer);
  return s;
}

int BKVLeaderboard::boardOf(const char *name) {
  int n = 0;
  char tail = 0;
  // The trailing %c succeeds only if something follows the number, so "leaderboard_3" converts one
  // field and gives board 2, while "leaderboard_3x" converts two and gives 0. Unknown names also
  // give 0, which keeps the result a valid index into records_.
  if (!name || std::sscanf(name, "leaderboard_%d%c", &n, &tail) != 1) return 0;
  return n >= 1 && n <= kBoards ? n - 1 : 0;
}

int BKVLeaderboard::clampDifficulty(int d) { return d < 1 ? 1 : (d > kBoards ? kBoards : d); }

BKVLeaderboard::BKVLeaderboard() {
  GalaxyManager &gm = GalaxyManager::getInstance();
  if (gm.initialised.load()) {
    if (IGalaxy *g = service()) {
      g->GetListenerRegistrar()->Register(LEADERBOARD_ENTRIES_RETRIEVE, this);
      // Remembered so that the destructor unregisters only a listener that was really registered.
      registered_ = true;
    }
    readError();
  }
}

BKVLeaderboard::~BKVLeaderboard() {
  // Hand-overs still queued for the UI thread find the screen gone.
  ui_.cancel();
  unschedule(schedule_selector(BKVLeaderboard::onShowRowsTimer));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loading_ = false;
  }
  // The lock above is released by now: a callback that Unregister waits for may need mutex_
  // itself, and holding it here would block both.
  if (registered_) {
    // Waits for a callback of this screen running on another thread.
    if (IGalaxy *g = service()) g->GetListenerRegistrar()->Unregister(LEADERBOARD_ENTRIES_RETRIEVE, this);
    readError();
  }
}

std::string BKVLeaderboard::toggleText() const {
  return toUpperLabel(text("leaderboard_friends_only") + ": " + text(friendsOnly_ ? "on" : "off"));
}

bool BKVLeaderboard::init() {
  if (!KesCCLayer::init()) return false;
  if (!setBackground("bg_leaderboard", CCSize(1024, 768), 0)) return false;
  const float sx = scale().width;
  const float sy = scale().height;
  const char *font = flow::labelFont();
  const int normal = fontSizeNormal();
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();

  {
    std::lock_guard<std::mutex> lock(mutex_);
    loading_ = true;
    paging_ = false;
    pageStart_ = 0;
    requestView_ = 0;
    for (Record &r : records_) {
      // -1 means no answer yet, which completion waits on; 0 is an answer without rows.
      r.count = -1;
      r.retried = false;
    }
  }
  // The stored difficulty runs from 1 to 4 and the board index from 0 to 3: the default 2 gives
  // board 1, and a stray 9 is clamped to 4 and gives board 3.
  currentBoard_ = clampDifficulty(settings->getIntegerForKey("difficulty", 2)) - 1;
  friendsOnly_ = 0;

  // Positions are given on the 1024x768 design canvas and scaled here. The result can be null, so
  // the label fields are tested before use.
  auto label = [&](const std::string &s, float size, float x, float y, int z) {
    CCLabelTTF *l = CCLabelTTF::create(s.c_str(), font, size);
    if (!l) return l;
    l->setPosition(ccp(x * sx, y * sy));
    l->setColor(normalColor_);
    background()->addChild(l, z);
    return l;
  };
  title_ = label(text("leaderboard_button"), static_cast<float>(normal), 512, 717, 1);
  label(text("leaderboard_rank_label"), static_cast<float>(normal - 6), 162, 470, 5);
  label(text("leaderboard_player_label"), static_cast<float>(normal - 6), 512, 470, 5);
  label(text("leaderboard_score_label"), static_cast<float>(normal - 6), 829, 470, 5);

  loadingLabel_ = onlinescreens::addNotice(this, "slide_confirm", "loading", 384);
  failureLabel_ = onlinescreens::addNotice(this, "slide_confirm", "leaderboard_fail_label", 384);
  signInErrorLabel_ = onlinescreens::addNotice(this, "slide_confirm", "galaxy_error", 384);
  if (failureLabel_) failureLabel_->setVisible(false);
  if (signInErrorLabel_) signInErrorLabel_->setVisible(false);

  for (int i = 0; i < kRows; ++i) {
    // Row 0 sits at 414 and each further row 44 lower, so row 6 is at 150.
    const float y = static_cast<float>(414 - 44 * i);
    const float size = static_cast<float>(normal - 8);
    rankLabels_[i] = label("_", size, 162, y, 5);
    nameLabels_[i] = label("_", size, 512, y, 5);
    scoreLabels_[i] = label("_", size, 829, y, 5);
  }

  if (CCSprite *strip = loadSpriteForAspectRatio("menus/slide_difficulty_leaderboard")) {
    strip->setPosition(ccp(512 * sx, 610 * sy));
    background()->addChild(strip);
  }

  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu);
  setMenu(menu);

  static const char *const kTabKeys[kBoards] = {"easy", "medium", "hard", "very_hard"};
  static const float kTabX[kBoards] = {262, 432, 607, 767};
  for (int i = 0; i < kBoards; ++i) {
    CCLabelTTF *l = CCLabelTTF::create(text(kTabKeys[i]).c_str(), font, static_cast<float>(normal - 10));
    BKCCMenuItemLabel2 *tab = l ? BKCCMenuItemLabel2::create(l, this, menu_selector(BKVLeaderboard::onDifficultyTab)) : nullptr;
    tabs_[i] = tab;
    if (!tab) continue;
    tab->setTag(i);
    tab->setPosition(ccp(kTabX[i] * sx, 614 * sy));
    tab->setNormalColor(normalColor_);
    tab->setSelectedColor(selectedColor_);
    tab->setActivatedColor(selectedColor_);
    // The current board's tab is the disabled one, so it cannot be chosen again; onDifficultyTab
    // keeps to this when the board changes.
    if (i == currentBoard_) tab->setEnabled(false);
    menu->addChild(tab);
  }

  leftArrow_ = createMenuImageItem("arrow_left_videosettings", this, menu_selector(BKVLeaderboard::onLeftArrow));
  rightArrow_ = createMenuImageItem("arrow_right_videosettings", this, menu_selector(BKVLeaderboard::onRightArrow));
  if (leftArrow_) {
    leftArrow_->setPosition(ccp(45 * sx, 470 * sy));
    leftArrow_->setScale(0.75f);
    menu->addChild(leftArrow_);
  }
  if (rightArrow_) {
    rightArrow_->setPosition(ccp(979 * sx, 470 * sy));
    rightArrow_->setScale(0.75f);
    menu->addChild(rightArrow_);
  }

  back_ = createLabelButton("btn_back_generic", "back_label", ccp(125, 50), font, static_cast<float>(normal - 8),
                            menu_selector(BKVLeaderboard::onBackButton), true, 1);
  toggle_ = createLabelButton("btn_friendsonly_leaderboard", toggleText().c_str(), ccp(512, 535), font,
                              static_cast<float>(normal - 10), menu_selector(BKVLeaderboard::onFriendsOnlyToggle), true, 1);
  for (BKMenuItemLabelButton *b : {back_, toggle_}) {
    if (!b || !b->getBackgroundItem()) continue;
    const CCPoint at = b->getBackgroundItem()->getPosition();
    b->getBackgroundItem()->setPosition(ccp(at.x, at.y - 2));
  }

  // Locks the tabs, toggle and arrows until loadFinished. Without a logged-on user this call does
  // nothing, and the branch further down disables them instead.
  setTabsEnabled(false);
  // One line per entry, holding entry numbers, with -1 for no neighbour. Tab 0 goes up to Back
  // (4), down to the toggle (5), left around to tab 3 and right to tab 1. No line leads to an
  // arrow.
  static const int kLinks[kEntryCount][4] = {
      // up, down, left, right
      {4, 5, 3, 1}, {4, 5, 0, 2}, {4, 5, 1, 3}, {4, 5, 2, 0},
      {5, 1, -1, -1}, {1, 4, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
  };
  CCMenuItem *items[kEntryCount] = {tabs_[0], tabs_[1], tabs_[2], tabs_[3], back_, toggle_, leftArrow_, rightArrow_};
  for (int i = 0; i < kEntryCount; ++i) {
    entries_[i].item = items[i];
    entries_[i].up = kLinks[i][0];
    entries_[i].down = kLinks[i][1];
    entries_[i].left = kLinks[i][2];
    entries_[i].right = kLinks[i][3];
  }
  setEntries(entries_, kEntryCount);
  group_.allocate(1, 4);
  group_.setRow(0, 4, 0, 1, 2, 3);
  setGroups(&group_, 1);
  BKCCLayerBase::selectEntry(kEntryBack, 0, false);
  // Normal, selected and activated share one colour, so a highlight would not show on an arrow.
  for (int a = kEntryLeftArrow; a <= kEntryRightArrow; ++a) {
    entries_[a].setNormalColor(normalColor_);
    entries_[a].setSelectedColor(normalColor_);
    entries_[a].setActivatedColor(normalColor_);
  }

  if (GalaxyManager::getInstance().loggedOn.load()) {
    // Only the global view is asked for here; the friends requests follow from finish once all
    // four boards have answered.
    for (int b = 0; b < kBoards; ++b) requestEntries(0, b);
  } else {
    for (CCMenuItem *item : {static_cast<CCMenuItem *>(tabs_[0]), static_cast<CCMenuItem *>(tabs_[1]),
                             static_cast<CCMenuItem *>(tabs_[2]), static_cast<CCMenuItem *>(tabs_[3]),
                             static_cast<CCMenuItem *>(toggle_), static_cast<CCMenuItem *>(leftArrow_),
                             static_cast<CCMenuItem *>(rightArrow_)}) {
      if (item) item->setEnabled(false);
    }
    // No request was sent, so no answer will come to hide this notice. loading_ stays true here,
    // which also keeps showRows and the tab handler from acting.
    if (loadingLabel_) loadingLabel_->setVisible(false);
    if (signInErrorLabel_) signInErrorLabel_->setVisible(true);
    unselectEntry(kEntryBack, 0);
  }

  if (settings->getBoolForKey("isFirstLaunch", false)) playMusic(flow::kMenuMusic);
  return true;
}

// While paging, the view argument is ignored and one page of the global list is requested from
// pageStart_. Must be called without mutex_ held, since it takes the lock itself.
void BKVLeaderboard::requestEntries(int view, int board) {
  IGalaxy *g = service();
  if (!g) return;
  char name[24];
  boardName(name, board);
  GalaxyManager &gm = GalaxyManager::getInstance();
  int start = 0;
  bool paging = false;
  {
    // The paging state is copied out so that the lock is not held during the service calls, whose
    // answers need the same lock.
    std::lock_guard<std::mutex> lock(mutex_);
    paging = paging_;
    start = pageStart_;
  }
  if (paging) {
    if (start < 0) return;
    const uint32_t count = g->GetStats()->GetLeaderboardEntryCount(name);
    readError();
    const uint32_t first = static_cast<uint32_t>(start);
    uint32_t last = first + kRows - 1;
    // A start of 28 asks for 28 to 34; with 31 entries the end is cut to 30. A count of 0 sets no
    // limit.
    if (count > 0 && last > count - 1) last = count - 1;
    // If the list is shorter than the start, the cut end falls before it; the range then shrinks
    // to the single entry first.
    g->GetStats()->RequestLeaderboardEntriesGlobal(name, first, last < first ? first : last);
  } else if (view == 0) {
    // Three entries before the player and six after make up to ten, from which the success
    // callback picks the seven to show.
    g->GetStats()->RequestLeaderboardEntriesAroundUser(name, 3, 6, GalaxyID(gm.ownUserId.load()));
  } else {
    const std::vector<GalaxyID> ids = gm.friendIds();
    g->GetStats()->RequestLeaderboardEntriesForUsers(name, ids.empty() ? nullptr : ids.data(),
                                                     static_cast<uint32_t>(ids.size()));
  }
  readError();
}

// The caller must hold mutex_. The next step is only returned, so that finish can carry it out
// after the lock is released.
BKVLeaderboard::After BKVLeaderboard::completion() {
  for (int b = 0; b < kBoards; ++b)
    if (records_[requestView_ * kBoards + b].count < 0) return After::Nothing;
  // A page turn also runs with view 0 but must not fetch the friends again. Its other boards still
  // have their counts from the first load, so the single answer completes it.
  if (requestView_ == 0 && !paging_) {
    requestView_ = 1;
    return After::RequestFriends;
  }
  loading_ = false;
  paging_ = false;
  return After::Complete;
}

// Runs without mutex_: requestEntries locks it again, and a std::mutex locked twice by one thread
// would hang or worse.
void BKVLeaderboard::finish(After after) {
  if (after == After::RequestFriends) {
    for (int b = 0; b < kBoards; ++b) requestEntries(1, b);
  } else if (after == After::Complete) {
    ui_.post([this] { loadFinished(); });
  }
}

void BKVLeaderboard::loadFinished() {
  if (loadingLabel_) loadingLabel_->setVisible(false);
  setTabsEnabled(true);
  // The rows are drawn from a one-shot timer, which loadFailed, onBack and the destructor can
  // still call off.
  scheduleOnce(schedule_selector(BKVLeaderboard::onShowRowsTimer), 0);
}

void BKVLeaderboard::loadFailed() {
  unschedule(schedule_selector(BKVLeaderboard::onShowRowsTimer));
  if (loadingLabel_) loadingLabel_->setVisible(false);
  if (failureLabel_) failureLabel_->setVisible(true);
}

void BKVLeaderboard::OnLeaderboardEntriesRetrieveSuccess(const char *name, uint32_t n) {
  IGalaxy *g = service();
  const int board = boardOf(name);
  After after;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An answer names its board but not its view, so requestView_ decides the record. This is why
    // the two views are requested one after the other and not together.
    Record &r = records_[requestView_ * kBoards + board];
    r.count = static_cast<int>(n);
    r.retried = false;
    uint32_t first = 0;
    // Up to seven entries are all kept from index 0; only a longer answer needs a window placed
    // around the player.
    if (n > kRows) {
      const GalaxyID self = g ? g->GetUser()->GetGalaxyID() : GalaxyID();
      uint32_t at = n;
      for (uint32_t i = 0; i < n && g; ++i) {
        uint32_t rank = 0;
        int32_t score = 0;
        GalaxyID user;
        g->GetStats()->GetRequestedLeaderboardEntry(i, rank, score, user);
        if (user == self) {
          at = i;
          break;
        }
      }
      // The window starts three entries above the player but never so late that it runs past the
      // end. With 10 entries, a player at index 2 gives 0 and one at index 8 gives 5, cut to 3. A
      // player who is not found gives n, and so the last seven.
      first = at == n ? n : (at >= 3 ? at - 3 : 0);
      first = first < n - kRows ? first : n - kRows;
      r.count = kRows;
    }
    for (int i = 0; i < r.count; ++i) {
      LeaderboardRow &row = r.rows[i];
      // Blanked first, so an entry that cannot be read does not keep values from the earlier page.
      row = LeaderboardRow{};
      if (g) g->GetStats()->GetRequestedLeaderboardEntry(first + static_cast<uint32_t>(i), row.rank, row.score, row.user);
    }
    after = completion();
  }
  readError();
  finish(after);
}

void BKVLeaderboard::OnLeaderboardEntriesRetrieveFailure(const char *name, FailureReason reason) {
  const int board = boardOf(name);
  // An undefined reason ends the whole load, not just this board: the failure notice is posted,
  // and no further view is requested from here.
  if (reason == FAILURE_REASON_UNDEFINED) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loading_ = false;
    }
    ui_.post([this] { loadFailed(); });
    return;
  }
  After after = After::Nothing;
  bool retry = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Record &r = records_[requestView_ * kBoards + board];
    // No entry of the player: the global view falls back to the world's top
    // seven. The friends view always holds the player's own entry when there
    // is one, so the top seven would be the wrong list there.
    if (reason == FAILURE_REASON_NOT_FOUND && requestView_ == 0 && !r.retried) {
      // Allows the fallback once: if the top seven are not found either, the board is recorded as
      // empty instead of being requested again.
      r.retried = true;
      retry = true;
    } else {
      if (reason == FAILURE_REASON_NOT_FOUND) {
        // Zero counts as an answer, so completion stops waiting for this board and its rows show
        // as "_".
        r.count = 0;
        r.retried = false;
      }
      after = completion();
    }
  }
  if (retry) {
    if (IGalaxy *g = service()) {
      char board_[24];
      boardName(board_, board);
      g->GetStats()->RequestLeaderboardEntriesGlobal(board_, 0, kRows - 1);
      readError();
    }
    // Nothing is completed yet: the answer to the retry comes back through these same two
    // callbacks.
    return;
  }
  finish(after);
}

BKVLeaderboard::Record BKVLeaderboard::record(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Indexes 0 to 3 are the global boards and 4 to 7 the friends' boards. The record is returned as
  // a copy, so the caller can read it without the lock.
  return index >= 0 && index < 2 * kBoards ? records_[index] : Record{};
}

bool BKVLeaderboard::isLoading() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loading_;
}

bool BKVLeaderboard::isPaging() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paging_;
}

void BKVLeaderboard::showRows() {
  Record r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loading_) return;
    // Copied so that the labels and the name lookups below work without the lock while a callback
    // may be writing.
    r = records_[friendsOnly_ * kBoards + currentBoard_];
  }
  IGalaxy *g = service();
  const uint64_t own = GalaxyManager::getInstance().ownUserId.load();
  for (int i = 0; i < kRows; ++i) {
    CCLabelTTF *rank = rankLabels_[i];
    CCLabelTTF *name = nameLabels_[i];
    CCLabelTTF *score = scoreLabels_[i];
    if (!rank || !name || !score) continue;
    if (i < r.count) {
      const LeaderboardRow &row = r.rows[i];
      char buffer[32];
      // onLB and onRB read this text back with atoi to find the neighbouring page, so it must
      // start with the rank. They take "_" as an empty row.
      std::snprintf(buffer, sizeof buffer, "%u ", row.rank);
      rank->setString(buffer);
      const char *persona = g ? g->GetFriends()->GetFriendPersonaName(row.user) : "";
      readError();
      onlinescreens::fitLabel(name, std::string(persona ? persona : "") + " ", kNameWidth);
      std::snprintf(buffer, sizeof buffer, "%d ", row.score);
      score->setString(buffer);
    } else {
      rank->setString("_");
      name->setString("_");
      score->setString("_");
    }
    // The player's own row by its user: a cut name, or another player of the
    // same name, would mislead a comparison of the shown text.
    const bool ownRow = i < r.count && own != 0 && r.rows[i].user.ToUint64() == own;
    const ccColor3B colour = ownRow ? selectedColor_ : normalColor_;
    rank->setColor(colour);
    name->setColor(colour);
    score->setColor(colour);
  }
}

void BKVLeaderboard::onDifficultyTab(CCObject *sender) {
  if (isLoading()) return;
  CCNode *node = dynamic_cast<CCNode *>(sender);
  if (!node) return;
  menusound::play(kDifficultySound);
  // The old tab is released before currentBoard_ changes, because afterwards its index would be
  // lost.
  if (BKCCMenuItemLabel2 *old = tabs_[currentBoard_]) {
    old->setEnabled(true);
    old->setColor(normalColor_);
    old->setDisabledColor(normalColor_);
  }
  const int tag = node->getTag();
  currentBoard_ = tag >= 0 && tag < kBoards ? tag : 0;
  // No request is needed: the first load brought in every board for both views.
  showRows();
  if (BKCCMenuItemLabel2 *now = tabs_[currentBoard_]) {
    now->setColor(flow::kRed);
    // The tab is drawn in its disabled colour once it is switched off, so that colour has to be
    // red too.
    now->setDisabledColor(flow::kRed);
    now->setEnabled(false);
  }
}

void BKVLeaderboard::onFriendsOnlyToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  if (isLoading()) return;
  // Kept as 0 or 1 because showRows multiplies it by kBoards to reach the friends' half of
  // records_.
  friendsOnly_ = 1 - friendsOnly_;
  if (toggle_) toggle_->setString(toggleText().c_str());
  showRows();
  unselectEntry(getCursorEntry(0), 0);
  BKCCLayerBase::selectEntry(kEntryToggle, 0, false);
}

// The caller sets pageStart_ beforehand, as requestEntries reads it from there.
void BKVLeaderboard::startPaging() {
  if (loadingLabel_) loadingLabel_->setVisible(true);
  setTabsEnabled(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paging_ = true;
    // After the first load this is still 1, the friends view; without the reset the page would
    // land in a friends record.
    requestView_ = 0;
  }
  // Sent after the block above has released mutex_, which requestEntries takes.
  requestEntries(0, currentBoard_);
}

void BKVLeaderboard::onLB() {
  // Only the global view has pages, and a second press is ignored until the running page has
  // arrived.
  if (friendsOnly_ == 1 || isLoading() || isPaging() || !rankLabels_[0]) return;
  const std::string t = rankLabels_[0]->getString();
  const int k = std::atoi(t.c_str());
  // Rank 1 at the top means that there is no page before this one.
  if (k <= 1 || t == "_") return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ranks count from 1 and entries from 0, so the top row k is entry k - 1 and the page before
    // starts at k - 8. From rank 15 this gives 7, which is ranks 8 to 14; from rank 5 it would be
    // negative and becomes 0.
    pageStart_ = k < 8 ? 0 : k - 8;
  }
  startPaging();
}

void BKVLeaderboard::onRB() {
  if (friendsOnly_ == 1 || isLoading() || isPaging() || !rankLabels_[kRows - 1]) return;
  const std::string t = rankLabels_[kRows - 1]->getString();
  // An empty bottom row means the list ends on this page.
  if (t == "_") return;
  const int k = std::atoi(t.c_str());
  IGalaxy *g = service();
  if (!g) return;
  char name[24];
  boardName(name, currentBoard_);
  const uint32_t count = g->GetStats()->GetLeaderboardEntryCount(name);
  readError();
  // When the bottom rank equals the entry count, the last entry is already shown. Negative values
  // are ruled out before the unsigned comparison, where they would look huge.
  if (k < 0 || static_cast<uint32_t>(k) >= count) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The bottom row of rank k is entry k - 1, so the next page starts at entry k: after rank 7
    // comes entry 7, rank 8.
    pageStart_ = k;
  }
  startPaging();
}

void BKVLeaderboard::setTabsEnabled(bool enable) {
  // Without a logged-on user there is nothing to browse, and init has already disabled these
  // items.
  if (!GalaxyManager::getInstance().loggedOn.load()) return;
  for (int i = 0; i < kBoards; ++i) {
    BKCCMenuItemLabel2 *tab = tabs_[i];
    if (!tab) continue;
    const bool current = i == currentBoard_;
    if (!enable) tab->setDisabledColor(current ? flow::kRed : flow::kWhite);
    // The current tab is left out when enabling, since being disabled is what marks it as chosen.
    if (!current || !enable) tab->setEnabled(enable);
    tab->setColor(current ? flow::kRed : flow::kWhite);
  }
  if (toggle_) {
    toggle_->setDisabledColor(flow::kWhite);
    toggle_->setEnabled(enable);
  }
  if (leftArrow_) leftArrow_->setEnabled(enable);
  if (rightArrow_) rightArrow_->setEnabled(enable);
}

void BKVLeaderboard::selectEntry(int entry, int cursor, bool playSound) {
  // The arrows are clicked through the menu and do not take the cursor, which stays where it was.
  if (entry == kEntryLeftArrow || entry == kEntryRightArrow) return;
  BKCCLayerBase::selectEntry(entry, cursor, playSound);
}

void BKVLeaderboard::onEntryHighlighted(int entry, int cursor, bool playSound) {
  BKCCLayerBase::onEntryHighlighted(entry, cursor, playSound);
}

void BKVLeaderboard::onBack() {
  menusound::play(menusound::kPreselect);
  // While this flag is set, init starts the menu music; once cleared, a later visit leaves the
  // music alone unless the flag is set again.
  CCUserDefault::sharedUserDefault()->setBoolForKey("isFirstLaunch", false);
  setEnabled(false);
  unschedule(schedule_selector(BKVLeaderboard::onShowRowsTimer));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loading_ = false;
  }
  // Answers still on their way change nothing: the labels and tabs they
  // would touch go with the screen.
  ui_.cancel();
  changeScene(this, [] { return gMainMenuMaker ? gMainMenuMaker() : nullptr; }, SceneChangeMode::Replace,
              SceneTransition::None);
}
