/*
 * Runs character selection for one player, two local players or an online pair. Offline, a
 * highlight moves the cursor at once and a press closes the door. Online, the input handlers only
 * record what the local player wants, and onlineExchange(), called from visit(), settles it
 * against the partner's choice and sends the result. Both paths meet in closeDoor() and
 * onDoorClosed(), which starts the game when the last door arrives. Player indices are zero-based
 * in this class's own arrays but one-based in playerCharacters, playerConfirmed and the session's
 * local player number.
 */
#include "game/flow/BKVPlayerSelect.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SDLJoystickHandler.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "Emulator/NetSession.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"

USING_NS_CC;
using namespace galaxy::api;

namespace {

constexpr const char *kCursorSound = "resources/sounds/cursor.wav";
constexpr float kFaceX[BKVPlayerSelect::kCharacters] = {120, 378, 636, 904};
constexpr float kCursorX[BKVPlayerSelect::kCharacters] = {123, 381, 639, 905};
constexpr float kFaceY = 380;
constexpr float kCursorY = 625;
constexpr float kNameY = 135;
// The doors start with their centre 250 units above the top of the 768-high layout and slide down
// from there.
constexpr float kDoorStartY = 1018;

// Fills the number into the format and prefixes the folder, so "face%d_off" with 3 becomes
// menus/face3_off.
CCSprite *menuSprite(const char *format, int n) {
  char name[128];
  std::snprintf(name, sizeof name, format, n);
  char path[160];
  std::snprintf(path, sizeof path, "menus/%s", name);
  return loadSpriteForAspectRatio(path);
}

IListenerRegistrar *registrar() {
  IGalaxy *g = GalaxyFactory::GetInstance();
  return g ? g->GetListenerRegistrar() : nullptr;
}

}  // namespace

const char *BKVPlayerSelect::statisticKey(int c) {
  static const char *kKeys[kCharacters] = {"ruskUsed", "vaniUsed", "dolenUsed", "pellUsed"};
  return c >= 0 && c < kCharacters ? kKeys[c] : "";
}

const char *BKVPlayerSelect::voice(int c) {
  static const char *kVoices[kCharacters] = {"resources/sounds/brkvey_rusk.wav", "resources/sounds/brkvey_vani.wav",
                                             "resources/sounds/brkvey_dolen.wav", "resources/sounds/brkvey_pell.wav"};
  return c >= 0 && c < kCharacters ? kVoices[c] : "";
}

// alive_ is created before the listeners are registered, because a lobby callback copies it.
BKVPlayerSelect::BKVPlayerSelect() : alive_(std::make_shared<std::atomic<bool>>(true)) {
  registerListeners(true);
}

BKVPlayerSelect::~BKVPlayerSelect() {
  // Cleared first, so that a callback still waiting in the UI queue finds false and leaves the
  // destroyed object alone.
  alive_->store(false);
  if (listening_) unschedule(schedule_selector(BKVPlayerSelect::onDisconnectedTimer));
  registerListeners(false);
}

// listening_ changes only after a real registration or removal. If online services were not
// initialised it stays false, and the destructor then has nothing to unregister.
void BKVPlayerSelect::registerListeners(bool on) {
  if (on && !flowServices().onlineInitialised()) return;
  if (!on && !listening_) return;
  IListenerRegistrar *r = registrar();
  if (!r) return;
  if (on) {
    r->Register(LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this));
    r->Register(LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(this));
  } else {
    r->Unregister(LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this));
    r->Unregister(LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(this));
  }
  listening_ = on;
}

bool BKVPlayerSelect::init() {
  if (!CCLayerRGBA::init()) return false;
  setKeypadEnabled(true);
  if (!setBackground("bg_empty", CCSizeMake(1024, 768), 0)) return false;
  popupShown_ = false;
  suppressCursorSound_ = true;
  pendingHighlight_ = -1;
  localConfirmed_ = false;

  // online_ is read once and fixes how this screen handles input and leaving, whereas visit() asks
  // the service again on every pass.
  online_ = flowServices().onlineMatch();
  if (online_ || flow::getBool("multiLocal", false)) {
    setCursorCount(2);
    setPerPlayerCursors(true);
  } else {
    setCursorCount(1);
    setPerPlayerCursors(false);
  }
  if (!online_) flow::setInt("nb_simultaneous_players", cursorCount());
  assignDefaultJoysticks();

  const CCRect box = background()->boundingBox();
  // The bounding box is in the parent's units, so dividing by the scale gives the size in the
  // background's own units, which its children use. A box 512 wide at scale 0.5 gives 1024. A zero
  // scale gives 0 instead of a division by zero.
  contentWidth_ = background()->getScaleX() != 0 ? box.size.width / background()->getScaleX() : 0;
  contentHeight_ = background()->getScaleY() != 0 ? box.size.height / background()->getScaleY() : 0;

  CCMenu *faceMenu = CCMenu::create();
  faceMenu->setPosition(CCPointZero);
  for (int c = 0; c < kCharacters; ++c) {
    const int n = c + 1;
    char name[64];
    std::snprintf(name, sizeof name, "face%d_on", n);
    faces_[c] = createMenuImageItem(name, this, menu_selector(BKVPlayerSelect::onCharacterChosen));
    if (faces_[c]) {
      // A face's tag holds the player whose cursor is on it, and -1 means nobody. moveCursor()
      // sets it and onCharacterChosen() reads it to learn who pressed.
      faces_[c]->setTag(-1);
      faces_[c]->setPosition(flow::at(this, kFaceX[c], kFaceY));
      faceMenu->addChild(faces_[c], 0);
    }
    covers_[c] = menuSprite("face%d_off", n);
    if (covers_[c]) {
      covers_[c]->setPosition(flow::at(this, kFaceX[c], kFaceY));
      background()->addChild(covers_[c], 1);
    }
    static const char *kDoorFormats[2] = {"door%d", "BV_door%d"};
    for (int p = 0; p < 2; ++p) {
      doors_[p][c] = menuSprite(kDoorFormats[p], n);
      if (!doors_[p][c]) continue;
      // Unlike a face, a door is tagged with its character, which onDoorClosed() needs for the
      // statistics.
      doors_[p][c]->setTag(c);
      doors_[p][c]->setPosition(flow::at(this, kFaceX[c], kDoorStartY));
      background()->addChild(doors_[p][c], 2);
    }
    cursorPositions_[c] = flow::at(this, kCursorX[c], kCursorY);
  }

  flow::addSprite(this, "menus/btn_back_generic.png", 125, 46, 5);
  CCLabelTTF *backLabel = flow::makeLabel(flow::text("back_label"), fontSizeNormal() - 8);
  backLabel->setColor(normalColor_);
  auto *back = KesCCMenuItemLabel::create(backLabel, this, menu_selector(BKVPlayerSelect::onBackButton));
  back->setPosition(flow::at(this, 125, 50));
  CCMenu *backMenu = CCMenu::create(back, nullptr);
  backMenu->setPosition(CCPointZero);
  background()->addChild(backMenu, 5);
  background()->addChild(faceMenu, 0);
  setMenu(faceMenu);

  if (CCSprite *frame = loadBackground("bg_selectchara")) {
    // The frame becomes a child of the scaled background, so dividing by that scale keeps it from
    // being applied twice.
    frame->setScaleX(frame->getScaleX() / background()->getScaleX());
    frame->setScaleY(frame->getScaleY() / background()->getScaleY());
    frame->setPosition(ccp(contentWidth_ / 2, contentHeight_ / 2));
    background()->addChild(frame, 3);
  }
  CCLabelTTF *title = flow::makeLabel(flow::text("player_select_title"), fontSizeLarge() - 5);
  title->setColor(normalColor_);
  title->setPosition(flow::at(this, 512, 717));
  background()->addChild(title, 3);
  if (CCSprite *strip = loadSpriteForAspectRatio("menus/slide_name_seelctchara")) {
    strip->setPosition(ccp(contentWidth_ / 2, contentHeight_ / 2));
    background()->addChild(strip, 1);
  }
  for (int c = 0; c < kCharacters; ++c) {
    char key[32];
    std::snprintf(key, sizeof key, "character%d", c + 1);
    names_[c] = flow::makeLabel(flow::text(key), fontSizeLarge() - 5);
    names_[c]->setColor(normalColor_);
    names_[c]->setPosition(flow::at(this, kFaceX[c], kNameY));
    background()->addChild(names_[c], 1);
  }
  for (int p = 0; p < cursorCount(); ++p) {
    cursors_[p] = menuSprite("btn_p%d_seelctchara", p + 1);
    if (!cursors_[p]) continue;
    // Dividing by 0.7 puts the cursor at about 1.43 times the content height, above the top edge,
    // until moveCursor() places it over a face.
    cursors_[p]->setPosition(ccp(contentWidth_ / 5.8f, contentHeight_ / 0.7f));
    background()->addChild(cursors_[p], 3);
  }
  chosen_[0] = chosen_[1] = 0;

  NetSession &session = NetSession::getInstance();
  // onlineExchange() sends nothing until remoteCharacterReceived is true. Setting it here lets
  // player 1 send first, while player 2 does not set it and drives cursor 1 instead of cursor 0.
  if (online_ && session.localPlayer.load() == 2) {
    setForcedCursor(1);
  } else {
    session.remoteCharacterReceived.store(true);
  }

  flow::playMenuMusic("resources/sounds/brkvey_character_select.wav");

  // Left is (c + 3) % 4 and right is (c + 1) % 4, so left of face 0 is face 3 and right of face 3
  // is face 0. Up and down both lead to the back button.
  for (int c = 0; c < kCharacters; ++c)
    flow::setEntry(entries_[c], faces_[c], kBack, kBack, (c + 3) % kCharacters, (c + 1) % kCharacters);
  flow::setEntry(entries_[kBack], back, 0, 0, -1, -1);
  // This slot is reserved without a button. showDisconnectedPopup() fills it in when the popup
  // appears.
  flow::setEntry(entries_[kDisconnectBack], nullptr, -1, -1, -1, -1);
  setEntries(entries_, kEntryCount);
  group_.allocate(1, kCharacters);
  group_.setRow(0, 4, 0, 1, 2, 3);
  setGroups(&group_, 1);
  for (int c = 0; c < kCharacters; ++c) flow::setEntryColours(entries_[c], flow::kWhite);

  // Online, player 1 starts on character 0 and player 2 on character 1 on both machines. lastSent_
  // starts at the local one, so there is a valid character to return to before anything has been
  // sent.
  if (online_) {
    for (int p = 0; p < 2; ++p) {
      moveCursor(p, p, false);
      setCursorEntry(p, p);
    }
    playerCharacters[1].store(0);
    playerCharacters[2].store(1);
    lastSent_ = session.localPlayer.load() == 2 ? 1 : 0;
  } else {
    selectEntry(0, 0, false);
    if (cursorCount() > 1) {
      // onEntryHighlighted() clears the flag after one move, so it must be set again to keep the
      // second cursor's first placement silent.
      suppressCursorSound_ = true;
      selectEntry(1, 1, false);
    }
  }
  return true;
}

// Marks only the new character. The previous one gets its cover, name colour and tag back from
// onEntryUnhighlighted(), so code that calls this directly has to unselect the old entry first.
void BKVPlayerSelect::moveCursor(int c, int p, bool sound) {
  if (c < 0 || c >= kCharacters || p < 0 || p > 1) return;
  if (sound) menusound::play(kCursorSound);
  character_[p] = c;
  if (cursors_[p]) cursors_[p]->setPosition(cursorPositions_[c]);
  if (names_[c]) names_[c]->setColor(selectedColor_);
  if (covers_[c]) covers_[c]->setVisible(false);
  if (faces_[c]) {
    faces_[c]->setTag(p);
    faces_[c]->selected();
  }
}

void BKVPlayerSelect::onEntryHighlighted(int e, int p, bool sound) {
  if (e >= kCharacters) {
    BKCCLayerBase::onEntryHighlighted(e, p, sound);
    return;
  }
  if (p < 0 || p > 1) return;
  // The comparison limits the correction to a cursor that has really moved off the confirmed
  // character.
  if (chosen_[p]) {
    // A confirmed player's cursor stays on its character.
    if (getCursorEntry(p) != character_[p]) selectEntry(character_[p], p, false);
    return;
  }
  if (!online_) {
    moveCursor(e, p, !suppressCursorSound_);
    suppressCursorSound_ = false;
    return;
  }
  // The session counts players from 1, so local player 2 gives index 1. Highlights for the
  // partner's cursor are ignored here, since onlineExchange() moves that one from the received
  // character.
  const int mine = NetSession::getInstance().localPlayer.load() - 1;
  if (p == mine && !localConfirmed_) {
    pendingHighlight_ = e;
    moveCursor(e, p, true);
  }
}

void BKVPlayerSelect::onEntryUnhighlighted(int e, int) {
  if (e < 0 || e >= kCharacters) return;
  if (names_[e]) names_[e]->setColor(normalColor_);
  if (covers_[e]) covers_[e]->setVisible(true);
  if (faces_[e]) faces_[e]->setTag(-1);
}

// chosen_ is set at once, so further presses are refused while the door slides. doorClosed_
// follows only on arrival, 0.5 s of delay plus 0.8 s of travel later. Both arguments are used as
// indices unchecked, so callers must pass valid ones.
void BKVPlayerSelect::closeDoor(int p, int c) {
  chosen_[p] = 1;
  menusound::play(voice(c));
  CCSprite *door = doors_[p][c];
  if (!door) {
    onDoorClosed(nullptr);
    return;
  }
  door->runAction(CCSequence::create(
      CCDelayTime::create(0.5f), CCMoveTo::create(0.8f, ccp(faces_[c] ? faces_[c]->getPositionX() : door->getPositionX(),
                                                           contentHeight_ / 2.27f)),
      CCCallFuncN::create(this, callfuncN_selector(BKVPlayerSelect::onDoorClosed)), nullptr));
}

// Finds the player from the forced cursor if there is one, then as player 0 when online, and
// otherwise from the tag of the pressed face. A face under the second local cursor has tag 1, so
// the press counts for player index 1.
void BKVPlayerSelect::onCharacterChosen(CCObject *sender) {
  int p = forcedCursor();
  if (p < 0) {
    if (online_) {
      p = 0;
    } else {
      auto *node = dynamic_cast<CCNode *>(sender);
      p = node ? node->getTag() : -1;
    }
  }
  if (p < 0 || p > 1) return;
  if (chosen_[p]) {
    if (auto *item = dynamic_cast<CCMenuItem *>(sender)) item->selected();
    return;
  }
  if (online_) {
    // Only the wish is recorded. onlineExchange() closes the door later, once it has checked that
    // the partner is not on the same character.
    localConfirmed_ = true;
    return;
  }
  const int c = character_[p];
  if (c < 0) return;
  closeDoor(p, c);
  flowServices().characterSelect(c, 0, cursorCount() > 1, p + 1);
}

void BKVPlayerSelect::onDoorClosed(CCNode *door) {
  // A door may still arrive after the player has gone back, and it must neither count a use nor
  // start the game.
  if (leaving_) return;
  if (door) {
    const int c = door->getTag();
    // Both players' doors for one character carry the same tag, so the pointer comparison tells
    // whose door has arrived.
    for (int p = 0; p < 2; ++p) {
      if (doors_[p][c] == door) doorClosed_[p] = true;
    }
    if (c >= 0 && c < kCharacters) {
      if (faces_[c]) faces_[c]->setVisible(false);
      flow::setInt(statisticKey(c), flow::getInt(statisticKey(c), 0) + 1);
    }
  }
  // The game starts once every door has arrived, not when the last player
  // confirms: a door still sliding would be torn down mid-way.
  for (int p = 0; p < cursorCount(); ++p) {
    if (!chosen_[p] || !doorClosed_[p]) return;
  }
  startGame();
}

void BKVPlayerSelect::startGame() {
  // Set before anything else, because it stops the online exchange, the back button and the
  // disconnect popup from acting during the change of scene.
  leaving_ = true;
  setEnabled(false);
  stopMusic();
  FlowServices &services = flowServices();
  for (int p = 0; p < cursorCount(); ++p)
    services.setAutofire(p, flow::getBool(makePlayerKey(p + 1, "EnableAutofire").c_str(), false));
  const int scanlines = flow::getInt("scanlinesID", 0);
  if (scanlines != services.scanlineMode()) services.setScanlineMode(scanlines);
  services.setAspectMode(flow::getInt("aspectRatioState", 1));
  // 2 means on and 1 means off, and other values leave the current filtering alone. With nothing
  // stored the default of 2 asks for filtering on.
  const int filtering = flow::getInt("filteringState", 2);
  if (filtering == 2 || filtering == 1) {
    const bool on = filtering == 2;
    if (on != services.filtering()) services.setFiltering(on);
  }
  flow::leaveTo(this, kSceneGameFromVideoOptions, SceneTransition::None);
}

void BKVPlayerSelect::visit() {
  // The exchange runs once per visit of this layer, and pauses while the screen is disabled,
  // showing the popup or leaving.
  if (isEnabled() && !popupShown_ && !leaving_ && flowServices().onlineMatch()) onlineExchange();
  KesCCLayer::visit();
}

void BKVPlayerSelect::onlineExchange() {
  FlowServices &services = flowServices();
  services.processNetworkEvents();
  NetSession &session = NetSession::getInstance();
  // L is the local and R the remote one-based slot. On player 2's machine L is 2 and R is 1, so
  // its own door and cursor are at index L - 1 = 1.
  const int L = session.localPlayer.load() == 2 ? 2 : 1;
  const int R = L == 1 ? 2 : 1;
  int mine = playerCharacters[L].load();
  const int theirs = playerCharacters[R].load();
  if (!session.remoteCharacterReceived.load()) return;
  // With no new highlight waiting, a confirm applies to the character already published for this
  // player.
  if (pendingHighlight_ < 0) {
    if (localConfirmed_ && !chosen_[L - 1]) closeDoor(L - 1, mine);
    playerConfirmed[L].store(chosen_[L - 1] != 0);
  } else {
    const int h = pendingHighlight_;
    // Two players cannot hold the same character. If lastSent_ is 0, the partner is on 1 and the
    // local player moves to 1, the cursor returns to 0. A confirm made in the same pass is
    // dropped, because it is cleared below without closing a door.
    if (h == theirs) {
      // The partner's character: back to the last one sent.
      const int entry = getCursorEntry(L - 1);
      if (entry >= 0) unselectEntry(entry, L - 1);
      moveCursor(lastSent_, L - 1, false);
      setCursorEntry(L - 1, lastSent_);
      mine = lastSent_;
      playerCharacters[L].store(mine);
      playerConfirmed[L].store(false);
    } else {
      if (h != mine) {
        setCursorEntry(L - 1, h);
        mine = h;
        playerCharacters[L].store(mine);
      }
      if (localConfirmed_ && !chosen_[L - 1]) closeDoor(L - 1, mine);
      lastSent_ = mine;
      playerConfirmed[L].store(localConfirmed_);
    }
    pendingHighlight_ = -1;
  }
  // Sent on every exchange, even when nothing has changed. The confirm flag can be cleared
  // afterwards because chosen_ keeps the choice and republishes it on later passes.
  session.sendCharacter(mine, playerConfirmed[L].load());
  localConfirmed_ = false;
  // The received character is used as an array index, so it is range-checked, and chosen_ keeps a
  // repeated confirm from starting the door again.
  if (playerConfirmed[R].load() && !chosen_[R - 1] && theirs >= 0 && theirs < kCharacters) closeDoor(R - 1, theirs);
  if (theirs >= 0 && theirs < kCharacters && theirs != character_[R - 1]) {
    // The old entry is unselected before the move so that its cover and name colour come back.
    const int old = getCursorEntry(R - 1);
    if (old >= 0) unselectEntry(old, R - 1);
    moveCursor(theirs, R - 1, true);
    setCursorEntry(R - 1, theirs);
  }
}

void BKVPlayerSelect::onBack() {
  if (leaving_) return;
  // Disabling the screen also keeps visit() from exchanging characters while the match is being
  // taken down.
  setEnabled(false);
  stopMusic();
  menusound::play(menusound::kPreselect);
  flow::setBool("isComingFromPlayerSelect", true);
  int next = kSceneNbPlayers;
  if (online_) {
    FlowServices &services = flowServices();
    services.cleanDisconnect();
    // Bounded: a service that never confirms the leave cannot hang the screen.
    if (services.currentLobby() != 0) services.leaveLobbyAndWait();
    unschedule(schedule_selector(BKVPlayerSelect::onDisconnectedTimer));
    // The first player returns to the party screen. The other goes to the lobby browser if it came
    // from there, or else to the main menu.
    if (flow::getBool("isFirstPlayer", false)) {
      next = kSceneParty;
    } else {
      flow::setBool("isFirstLaunch", true);
      next = flow::getBool("isCameFromLobby", false) ? kSceneLobbyBrowser : kSceneMainMenu;
    }
  }
  // If the scene change is refused, leaving_ stays false and the screen is enabled again so that
  // the player can retry.
  leaving_ = flow::leaveTo(this, next, SceneTransition::MoveInB);
  if (!leaving_) setEnabled(true);
}

void BKVPlayerSelect::OnLobbyLeft(const GalaxyID &, LobbyLeaveReason) {
  // The lambda holds its own copy of the shared flag, since reading alive_ through a destroyed
  // object would be invalid. The work is posted to the UI queue, and the zero-delay timer then
  // opens the popup.
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  CCUIThreadQueue::sharedQueue()->post([this, alive] {
    if (alive->load()) schedule(schedule_selector(BKVPlayerSelect::onDisconnectedTimer), 0, 0, 0);
  });
}

void BKVPlayerSelect::OnLobbyMemberStateChanged(const GalaxyID &lobby, const GalaxyID &, LobbyMemberStateChange change) {
  // Every change other than entering is treated as the partner having left.
  if (change != LOBBY_MEMBER_STATE_CHANGED_ENTERED) OnLobbyLeft(lobby, LobbyLeaveReason{});
}

void BKVPlayerSelect::onDisconnectedTimer(float) {
  unschedule(schedule_selector(BKVPlayerSelect::onDisconnectedTimer));
  showDisconnectedPopup();
}

void BKVPlayerSelect::showDisconnectedPopup() {
  // One departure can be reported by both callbacks, so a second call does nothing. Once set,
  // popupShown_ also stops the online exchange.
  if (popupShown_ || leaving_) return;
  popupShown_ = true;
  const flow::PartnerGonePopup popup =
      flow::addPartnerGonePopup(this, normalColor_, flow::text("title_other_disconnected"), fontSizeNormal() - 8,
                                menu_selector(BKVPlayerSelect::onBackButton));
  // With -1 for all four neighbours, the cursor has nowhere to move from the popup's button.
  flow::setEntry(entries_[kDisconnectBack], popup.button, -1, -1, -1, -1);
  selectEntry(kDisconnectBack, 0, false);
}
