/*
 * Runs the lobby browser: it requests the list of lobbies on a timer, shows it a page at a time
 * and joins the row the player picks. Service callbacks read what they need at once and hand the
 * widget work to ui_, which leads to setList and showPage or to the error popup. A selected row
 * counts from firstRow_, so the list, the page and the selection have to change together. The
 * exits to other screens call stopListening before the scene change.
 */
#include "online/screens/BKVMultiplayerLobby.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/Navigation.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/SceneFactory.h"
#include "game/SceneId.h"
#include "game/flow/BKVSelectMode.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"
#include "online/GalaxyManager.h"
#include "online/screens/BKVMultiplayerParty.h"
#include "online/screens/BKVMultiplayerSelect.h"
#include "online/screens/OnlineText.h"

USING_NS_CC;
using namespace galaxy::api;

// A mode or difficulty outside its table, such as -1, leaves that text empty instead of reading
// past the array.
LobbyRowTexts lobbyRowTexts(const LobbyListEntry &e) {
  static const char *const kModes[] = {"arcade_mode", "mission_mode"};
  static const char *const kDifficulties[] = {"easy", "medium", "hard", "very_hard"};
  LobbyRowTexts t;
  if (e.mode >= 0 && e.mode <= 1) t.mode = flow::text(kModes[e.mode]);
  char buffer[256];
  // Stages count from 0 in the entry, so a stored 4 shows as 5.
  std::snprintf(buffer, sizeof buffer, "%s %d", toUpperLabel(flow::text("desc_stage")).c_str(), e.stage + 1);
  t.stage = buffer;
  if (e.difficulty >= 0 && e.difficulty <= 3) t.difficulty = flow::text(kDifficulties[e.difficulty]);
  // 98 still shows as a number; from 99 on the free-play text takes its place.
  if (e.credits >= 99) {
    t.credits = flow::text("freeplay_credits");
  } else {
    std::snprintf(buffer, sizeof buffer, "%d %s", e.credits, flow::text("desc_credits").c_str());
    t.credits = buffer;
  }
  return t;
}

namespace {
// The order must match columnX in init and the second index of rowLabels_.
enum Column { kName, kMode, kStage, kDifficulty, kCredits };
constexpr ccColor3B kRowGrey = {96, 96, 96};
constexpr ccColor3B kDarkRed = {73, 0, 0};
}  // namespace

// Pairs with stopListening. Without a service nothing is registered, and registered_ keeps
// stopListening from unregistering what was not added.
BKVMultiplayerLobby::BKVMultiplayerLobby() {
  if (IGalaxy *g = onlinescreens::service()) {
    // The class has more than one listener base, so the cast picks the one for this type;
    // stopListening must pass the same pointer.
    g->GetListenerRegistrar()->Register(LOBBY_LIST, static_cast<ILobbyListListener *>(this));
    onlinescreens::readLastError();
    g->GetListenerRegistrar()->Register(LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this));
    onlinescreens::readLastError();
    registered_ = true;
  }
}

// Covers a screen that goes away without one of its own exits; after an exit this second call
// stops at the registered_ test.
BKVMultiplayerLobby::~BKVMultiplayerLobby() { stopListening(); }

void BKVMultiplayerLobby::stopListening() {
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  // Posted work holds a bare pointer to this screen, so it must not run after the screen is gone.
  ui_.cancel();
  if (!registered_) return;
  registered_ = false;
  if (IGalaxy *g = onlinescreens::service()) {
    g->GetListenerRegistrar()->Unregister(LOBBY_LIST, static_cast<ILobbyListListener *>(this));
    onlinescreens::readLastError();
    g->GetListenerRegistrar()->Unregister(LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this));
    onlinescreens::readLastError();
  }
}

// Builds the widgets first, then the navigation table that points at them, and starts the refresh
// last, when there are rows and labels for a list to fill.
bool BKVMultiplayerLobby::init() {
  if (!initLayer("bg_matchmaking", CCSizeMake(1024, 768), "lobby_title", ccp(512, 717), nullptr, CCPointZero))
    return false;
  selectedRow_ = -1;
  joinPending_ = false;
  const int n = fontSizeNormal();
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu, 1);
  setMenu(menu);

  const struct {
    const char *key;
    float x;
    float anchorX;
  } heads[] = {{"lobby_party", 107, 0}, {"lobby_mode", 403, 0.5f}, {"lobby_stage", 533, 0.5f},
               {"lobby_difficulty", 677, 0.5f}, {"lobby_credits", 823, 0.5f}};
  for (const auto &h : heads) {
    CCLabelTTF *l = flow::makeLabel(flow::text(h.key), n - 11);
    l->setAnchorPoint(ccp(h.anchorX, 0.5f));
    l->setPosition(flow::at(this, h.x, 604));
    background()->addChild(l, 1);
  }
  pageLabel_ = flow::makeLabel("1/1", n - 11);
  pageLabel_->setPosition(flow::at(this, 915, 604));
  background()->addChild(pageLabel_, 1);

  // Positions inside a row, whose labels are its children: each is the heading's x less 87, for
  // example 403 - 87 = 316 for the mode.
  const float columnX[5] = {20, 316, 446, 590, 736};
  for (int i = 0; i < kRows; ++i) {
    auto *row = new BKCCMenuItemArrayLabelSprite2();
    CCSprite *normal = loadSpriteForAspectRatio("menus/btn_matchmaking");
    CCSprite *selected = loadSpriteForAspectRatio("menus/rollbtn_matchmaking");
    CCSprite *checked = loadSpriteForAspectRatio("menus/rollbtn_matchmaking_red");
    if (!row->initWithImages(normal, selected, checked, this, menu_selector(BKVMultiplayerLobby::onRowClicked))) {
      // autorelease has not been called yet, so a failed row is deleted directly. Its slot gets no
      // item, which is why later code tests rows_[i].
      delete row;
      continue;
    }
    row->autorelease();
    // The tag carries the row number to onRowClicked.
    row->setTag(i);
    row->setZoomEnabled(false);
    row->setOtherNormalColor(kRowGrey);
    row->setOtherSelectedColor(selectedColor_);
    row->setOtherCheckedColor(kDarkRed);
    row->setNormalColor(flow::kWhite);
    row->setSelectedColor(selectedColor_);
    row->setCheckedColor(kDarkRed);
    for (int c = 0; c < 5; ++c) {
      CCLabelTTF *l = flow::makeLabel("", n - 11);
      l->setAnchorPoint(ccp(c == kName ? 0.0f : 0.5f, 0.5f));
      l->setPosition(ccp(columnX[c] * scale().width, 20 * scale().height));
      if (c == kName)
        row->setLabel(l);
      else
        row->addChild(l, 1);
      rowLabels_[i][c] = l;
    }
    // Rows go down from 548 in steps of 45, so row 2 sits at 458.
    row->setPosition(flow::at(this, 512, 548.0f - 45 * i));
    // Stays disabled until showPage puts a lobby in it.
    row->setEnabled(false);
    menu->addChild(row, 1);
    rows_[i] = row;
  }

  auto arrow = [&](const char *image, float x, SEL_MenuHandler sel) {
    char path[128];
    std::snprintf(path, sizeof path, "menus/%s", image);
    CCSprite *s = loadSpriteForAspectRatio(path);
    // The cast gives both returns one type, which the lambda's deduced return type needs. A
    // missing image gives null, so users of left_ and right_ test them.
    if (!s) return static_cast<CCMenuItemSprite *>(nullptr);
    CCMenuItemSprite *a = CCMenuItemSprite::create(s, nullptr, this, sel);
    a->setScale(0.75f);
    a->setPosition(flow::at(this, x, 605));
    // Hidden until showPage finds a page in that direction.
    a->setEnabled(false);
    a->setVisible(false);
    menu->addChild(a, 1);
    return a;
  };
  left_ = arrow("arrow_left_videosettings", 42, menu_selector(BKVMultiplayerLobby::previousPage));
  right_ = arrow("arrow_right_videosettings", 982, menu_selector(BKVMultiplayerLobby::nextPage));

  CCLabelTTF *refreshText = flow::makeLabel(flow::text("lobby_refresh"), n - 8);
  BKCCMenuItemLabelSprite2 *refresh = flow::makeImageLabelButton(
      refreshText, "btn_refresh", "rollbtn_refresh", this, menu_selector(BKVMultiplayerLobby::onRefreshButton));
  if (refresh) {
    refreshText->setPosition(ccp(284 * scale().width, 20 * scale().height));
    refresh->setSelectedColor(selectedColor_);
    refresh->setActivatedColor(selectedColor_);
    refresh->setPosition(flow::at(this, 512, 220));
    menu->addChild(refresh, 1);
  }
  using onlinescreens::addLabelButton;
  BKMenuItemLabelButton *joinButton = addLabelButton(this, "btn_join_create", "lobby_join", 297, 160,
                                                     menu_selector(BKVMultiplayerLobby::onJoinButton));
  BKMenuItemLabelButton *create = addLabelButton(this, "btn_join_create", "lobby_create", 727, 160,
                                                 menu_selector(BKVMultiplayerLobby::onCreateButton));
  BKMenuItemLabelButton *back =
      addLabelButton(this, "btn_back_generic", "back_label", 125, 50, menu_selector(BKVMultiplayerLobby::onBackButton));

  // The error popup.
  popup_ = CCMenuItem::create();
  popup_->setPosition(CCPointZero);
  if (CCSprite *dim = loadBackground("bg_empty")) {
    const CCSize size = background()->getContentSize();
    dim->setPosition(ccp(size.width / 2, size.height / 2));
    // The popup hangs under the background and inherits its scale, so that scale is divided out:
    // with both at 1.5 the image gets 1 and still appears at 1.5. The test avoids dividing by
    // zero.
    if (background()->getScaleX() != 0) dim->setScaleX(dim->getScaleX() / background()->getScaleX());
    if (background()->getScaleY() != 0) dim->setScaleY(dim->getScaleY() / background()->getScaleY());
    dim->setOpacity(200);
    popup_->addChild(dim);
  }
  if (CCSprite *panel = loadSpriteForAspectRatio("menus/slide_confirm.png")) {
    panel->setPosition(flow::at(this, 512, 464));
    popup_->addChild(panel);
  }
  popupMessage_ = flow::makeLabel(flow::text("lobby_error_join"), fontSizeLarge() - 8);
  popupMessage_->setColor(normalColor_);
  popupMessage_->setPosition(flow::at(this, 512, 464));
  popup_->addChild(popupMessage_, 1);
  if (CCSprite *frame = loadSpriteForAspectRatio("menus/btn_back_generic.png")) {
    frame->setPosition(flow::at(this, 512, 264));
    popup_->addChild(frame);
  }
  CCLabelTTF *popupBackText = flow::makeLabel(flow::text("back_label"), n - 4);
  popupBackText->setColor(normalColor_);
  CCMenuItemLabel *popupBack =
      CCMenuItemLabel::create(popupBackText, this, menu_selector(BKVMultiplayerLobby::closeErrorPopup));
  popupBack->setPosition(flow::at(this, 512, 264));
  // The popup's button needs a menu of its own, because toggleErrorPopup disables the screen's
  // menu while the popup shows.
  CCMenu *popupMenu = CCMenu::create();
  popupMenu->setPosition(CCPointZero);
  popupMenu->addChild(popupBack);
  popup_->addChild(popupMenu);
  background()->addChild(popup_, 5);

  // Set before toggleErrorPopup(false) below, which moves the cursor to this entry unless it is
  // negative.
  rememberedEntry_ = -1;
  // Entry i is row i, and other code relies on that when it compares an entry with kRows. The four
  // numbers are the neighbours up, down, left and right: row 0 goes up to Back, the last row down
  // to Refresh.
  for (int i = 0; i < kRows; ++i)
    flow::setEntry(entries_[i], rows_[i], i == 0 ? kBack : i - 1, i == kRows - 1 ? kRefresh : i + 1, kLeftArrow,
                   kRightArrow);
  flow::setEntry(entries_[kRefresh], refresh, kRows - 1, kJoin, -1, -1);
  flow::setEntry(entries_[kJoin], joinButton, kRefresh, kBack, kCreate, kCreate);
  flow::setEntry(entries_[kCreate], create, kRefresh, kBack, kJoin, kJoin);
  flow::setEntry(entries_[kBack], back, kJoin, 0, -1, -1);
  flow::setEntry(entries_[kLeftArrow], left_, -1, -1, -1, 0);
  flow::setEntry(entries_[kRightArrow], right_, -1, -1, kRefresh, -1);
  flow::setEntry(entries_[kPopupBack], popupBack, -1, -1, -1, -1);
  setEntries(entries_, kEntryCount);
  // Has to follow the popup and the entry table, since it walks both. With no lobbies listed yet,
  // the rows end up disabled.
  toggleErrorPopup(false);
  group_.allocate(1, 2);
  group_.setRow(0, 2, kJoin, kCreate);
  setGroups(&group_, 1);
  flow::setEntryColours(entries_[kLeftArrow], normalColor_);
  flow::setEntryColours(entries_[kRightArrow], normalColor_);

  // No row has a lobby yet, so the cursor starts on Create, which is also where showPage sends it
  // from an emptied row.
  selectEntry(kCreate, 0, false);
  // The timer first fires after a full interval, so one request goes out now.
  refreshLobbyList();
  schedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList), kRefreshSeconds);
  flow::musicAfterPlayerSelect();
  return true;
}

// Sends the request only; the answer arrives in OnLobbyList. Passing false leaves full lobbies out
// of the result.
void BKVMultiplayerLobby::refreshLobbyList(float) {
  if (IMatchmaking *mm = onlinescreens::matchmaking()) {
    mm->RequestLobbyList(false);
    onlinescreens::readLastError();
  }
}

void BKVMultiplayerLobby::onRefreshButton(CCObject *) {
  refreshLobbyList();
  unselectEntry(kRefresh, 0);
  selectEntry(kRefresh, 0, false);
}

void BKVMultiplayerLobby::OnLobbyList(uint32_t count, LobbyListResult) {
  IMatchmaking *mm = onlinescreens::matchmaking();
  if (!mm) return;
  // Filled locally and moved over in one piece, so the UI side does not see a half-built list.
  std::vector<LobbyListEntry> list;
  for (uint32_t i = 0; i < count; ++i) {
    const GalaxyID lobby = mm->GetLobbyByIndex(i);
    onlinescreens::readLastError();
    mm->RequestLobbyData(lobby);
    onlinescreens::readLastError();
    // The zeroed buffer makes a value that was not filled in an empty string, and the forced last
    // zero ends one that takes up the whole buffer.
    auto value = [&](const char *key) {
      char buffer[onlinetext::kNameLimit + 1] = {};
      mm->GetLobbyDataCopy(lobby, key, buffer, sizeof buffer);
      buffer[sizeof buffer - 1] = '\0';
      return std::string(buffer);
    };
    if (value("start") == "1") continue;  // already playing
    LobbyListEntry e;
    e.lobby = lobby;
    e.name = onlinetext::boundedCopy(mm->GetLobbyData(lobby, "name"));
    // Mode and difficulty index the tables in lobbyRowTexts, so they must stay in range; -1 shows
    // there as an empty text. The stage limit of 998 shows as 999.
    e.mode = onlinetext::lobbyNumber(value("mode").c_str(), 0, 1, -1);
    e.stage = onlinetext::lobbyNumber(value("stage").c_str(), 0, 998, 0);
    e.difficulty = onlinetext::lobbyNumber(value("difficulty").c_str(), 0, 3, -1);
    e.credits = onlinetext::lobbyNumber(value("credits").c_str(), 0, 99, 0);
    list.push_back(std::move(e));
  }
  // The list is replaced on the UI thread, where showPage runs next.
  ui_.post([this, list = std::move(list)]() mutable { setList(std::move(list)); });
}

// A new list returns the screen to the first page and, through showPage, clears the selection,
// because old row numbers may now mean other lobbies.
void BKVMultiplayerLobby::setList(std::vector<LobbyListEntry> list) {
  list_ = std::move(list);
  firstRow_ = 0;
  showPage();
}

// Both row loops share i: the first fills rows while lobbies last, the second blanks the rest.
// With 3 lobbies and more rows than that, rows 0 to 2 are filled and blanking starts at row 3.
void BKVMultiplayerLobby::showPage() {
  const int size = static_cast<int>(list_.size());
  int i = 0;
  for (; i < kRows && firstRow_ + i < size; ++i) {
    if (!rows_[i]) continue;
    const LobbyListEntry &e = list_[static_cast<size_t>(firstRow_ + i)];
    onlinescreens::fitLabel(rowLabels_[i][kName], e.name, kNameWidth);
    const LobbyRowTexts t = lobbyRowTexts(e);
    rowLabels_[i][kMode]->setString(t.mode.c_str());
    rowLabels_[i][kStage]->setString(t.stage.c_str());
    rowLabels_[i][kDifficulty]->setString(t.difficulty.c_str());
    rowLabels_[i][kCredits]->setString(t.credits.c_str());
    rows_[i]->setEnabled(true);
  }
  // Must come before the blanking loop. The mark is taken off only while the row is enabled, so a
  // selected row about to be emptied would otherwise keep it.
  if (selectedRow_ >= 0 && rows_[selectedRow_] && rows_[selectedRow_]->isEnabled()) {
    rows_[selectedRow_]->checked = false;
    rows_[selectedRow_]->unselected();
  }
  selectedRow_ = -1;
  for (; i < kRows; ++i) {
    if (!rows_[i]) continue;
    for (CCLabelTTF *l : rowLabels_[i]) l->setString("");
    rows_[i]->setEnabled(false);
  }
  // Entries below kRows are the rows. A cursor on a row that has just been emptied moves to
  // Create, so it does not rest on a disabled item.
  const int focus = cursorCount() > 0 ? getCursorEntry(0) : -1;
  if (focus >= 0 && focus < kRows && rows_[focus] && !rows_[focus]->isEnabled()) {
    unselectEntry(focus, 0);
    selectEntry(kCreate, 0, false);
  }
  const bool more = size > firstRow_ + kRows;
  const bool less = firstRow_ > 0;
  if (right_) {
    right_->setEnabled(more);
    right_->setVisible(more);
  }
  if (left_) {
    left_->setEnabled(less);
    left_->setVisible(less);
  }
  // Rounds up: kRows + 1 lobbies give 2 pages, while exactly kRows give 1. An empty list still
  // reads 1/1.
  int pages = (size + kRows - 1) / kRows;
  if (pages < 1) pages = 1;
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", firstRow_ / kRows + 1, pages);
  pageLabel_->setString(text);
}

void BKVMultiplayerLobby::nextPage(CCObject *) {
  // Tested here as well, because onRight calls this without asking whether the arrow is enabled.
  if (firstRow_ + kRows >= static_cast<int>(list_.size())) return;
  // Restarting the timer gives the new page a full interval before the next periodic request,
  // whose answer goes back to the first page.
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  schedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList), kRefreshSeconds);
  firstRow_ += kRows;
  showPage();
  // The test above guarantees at least one lobby on the new page, so row 0 is filled.
  unselectEntry(0, 0);
  selectEntry(0, 0, false);
}

void BKVMultiplayerLobby::previousPage(CCObject *) {
  if (firstRow_ < kRows) return;
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  schedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList), kRefreshSeconds);
  firstRow_ -= kRows;
  showPage();
  // A page with another one after it is full, so the last row has a lobby to land on.
  unselectEntry(kRows - 1, 0);
  selectEntry(kRows - 1, 0, false);
}

// Moving onto the arrow turns the page at once, without a separate press; previousPage then puts
// the cursor back on a row.
void BKVMultiplayerLobby::onLeft() {
  moveCursor(nav::kLeft, actingCursor());
  if (getCursorEntry(0) == kLeftArrow) previousPage();
}

void BKVMultiplayerLobby::onRight() {
  moveCursor(nav::kRight, actingCursor());
  if (getCursorEntry(0) == kRightArrow) nextPage();
}

// The first click on a row selects it and a second click on the same row joins. Clicking a
// different row moves the selection and takes the mark off the old one.
void BKVMultiplayerLobby::onRowClicked(CCObject *sender) {
  auto *node = dynamic_cast<CCNode *>(sender);
  if (!node) return;
  const int r = node->getTag();
  if (r < 0 || r >= kRows) return;
  if (selectedRow_ >= 0 && r != selectedRow_) {
    if (rows_[selectedRow_] && rows_[selectedRow_]->isEnabled()) {
      rows_[selectedRow_]->checked = false;
      rows_[selectedRow_]->unselected();
    }
    selectedRow_ = r;
    return;
  }
  if (selectedRow_ < 0) {
    selectedRow_ = r;
    return;
  }
  // One join at a time: the flag is cleared when OnLobbyEntered reports a failure.
  if (joinPending_) return;
  join();
  selectedRow_ = r;
}

void BKVMultiplayerLobby::onJoinButton(CCObject *) {
  if (selectedRow_ < 0 || joinPending_) return;
  join();
}

void BKVMultiplayerLobby::join() {
  // The selection counts from the top of the page, so with firstRow_ at 0 row 3 is lobby 3, and
  // one page later it is lobby kRows + 3.
  const size_t index = static_cast<size_t>(firstRow_ + selectedRow_);
  if (index >= list_.size()) return;  // the list changed under the selection
  // A list arriving during the join would clear the selection, so the periodic requests stop;
  // closeErrorPopup starts them again after a failure.
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  if (flowServices().currentLobby() != 0) flowServices().leaveLobbyAndWait();  // bounded
  IMatchmaking *mm = onlinescreens::matchmaking();
  if (!mm) return;
  mm->JoinLobby(list_[index].lobby);
  onlinescreens::readLastError();
  joinPending_ = true;
}

// The lobby id is stored at once, on the calling thread, so code reading currentLobby need not
// wait for the UI. Widgets are touched in the posted part.
void BKVMultiplayerLobby::OnLobbyEntered(const GalaxyID &lobby, LobbyEnterResult result) {
  if (result == LOBBY_ENTER_RESULT_SUCCESS) GalaxyManager::getInstance().currentLobby.store(lobby.ToUint64());
  ui_.post([this, result] {
    if (result == LOBBY_ENTER_RESULT_SUCCESS) {
      unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
      menusound::play(menusound::kSelect);
      // Input goes off while the scene change is on its way, and joinPending_ stays set, so a
      // further join request returns early.
      setEnabled(false);
      ui_.post([this] { goToPartyScene(); });
      return;
    }
    // A lobby can fill up between the listing and the join, so that case has its own message;
    // other failures share one.
    popupMessage_->setString(
        flow::text(result == LOBBY_ENTER_RESULT_LOBBY_IS_FULL ? "lobby_full_party" : "lobby_error_join").c_str());
    joinPending_ = false;
    toggleErrorPopup(true);
  });
}

void BKVMultiplayerLobby::goToPartyScene() {
  // The old screen lives on during the transition, so it stops listening here and does not wait
  // for its destructor.
  stopListening();
  flow::leaveTo(this, kSceneParty, SceneTransition::MoveInT);
}

// Swaps input between the popup and the rest of the screen. Showing it remembers the cursor's
// entry and moves to the popup's button; hiding it goes back to that entry.
void BKVMultiplayerLobby::toggleErrorPopup(bool show) {
  popupShown_ = show;
  popup_->setEnabled(show);
  popup_->setVisible(show);
  if (menu()) menu()->setEnabled(!show);
  for (int e = 0; e < kEntryCount; ++e) {
    CCMenuItem *item = entries_[e].item;
    if (!item) continue;
    item->setEnabled(e == kPopupBack ? show : !show);
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(item)) rgba->setColor(normalColor_);
    // The arrows are created at 0.75, so resetting them to 1 would enlarge them.
    item->setScale(e == kLeftArrow || e == kRightArrow ? 0.75f : 1.0f);
  }
  if (show) {
    rememberedEntry_ = cursorCount() > 0 ? getCursorEntry(0) : -1;
    selectEntry(kPopupBack, 0, false);
    return;
  }
  // The loop above enabled the rows and arrows without regard to content. Rows without a lobby are
  // disabled again here, as are arrows that showPage left hidden.
  for (int i = 0; i < kRows; ++i)
    if (rows_[i]) rows_[i]->setEnabled(firstRow_ + i < static_cast<int>(list_.size()));
  if (left_) left_->setEnabled(left_->isVisible());
  if (right_) right_->setEnabled(right_->isVisible());
  if (rememberedEntry_ >= 0) selectEntry(rememberedEntry_, 0, false);
}

void BKVMultiplayerLobby::closeErrorPopup(CCObject *) {
  toggleErrorPopup(false);
  // Takes up the periodic refresh that join stopped.
  schedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList), kRefreshSeconds);
}

void BKVMultiplayerLobby::onCreateButton(CCObject *) {
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  flow::setBool("isMultiplayer", true);
  flow::setBool("isCameFromLobby", true);
  menusound::play(menusound::kSelect);
  // A lobby still held is left before the mode screen opens, so creating starts from none.
  if (flowServices().currentLobby() != 0) flowServices().leaveLobbyAndWait();
  stopListening();
  flow::leaveTo(this, kSceneSelectMode, SceneTransition::MoveInT);
}

// Listening ends before the scene change, so a late lobby list or join answer does not act on a
// screen that is being left.
void BKVMultiplayerLobby::onBack() {
  unschedule(schedule_selector(BKVMultiplayerLobby::refreshLobbyList));
  menusound::play(menusound::kPreselect);
  stopListening();
  flow::leaveToScene(this, &multiplayerSelectSceneOrStandIn, SceneTransition::None);
}
