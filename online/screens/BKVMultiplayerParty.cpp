/*
 * Runs the waiting room of a two-player match, from getting a lobby to the change to player
 * select. init builds the nodes first and then takes one of three ways in: a pending invitation, a
 * lobby entered earlier, or a new lobby. Service callbacks store ids and flags in atomics at once
 * and hand node work to ui_, so labels and sprites change in the posted steps. The lobby value
 * "start" carries the start to the other machine; startMatch then sets the channel and the event
 * handler before it posts the emulator start. The ways to another scene go through leaveFor, which
 * cuts off the callbacks first.
 */
#include "online/screens/BKVMultiplayerParty.h"

#include <chrono>
#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"
#include "online/GalaxyManager.h"
#include "online/screens/OnlineText.h"

USING_NS_CC;
using namespace galaxy::api;

void (*BKVMultiplayerParty::postStartMultiPlayer)() = &EmulatorStartMultiPlayerCmd::post;
int BKVMultiplayerParty::logOnWaitMs = BKVMultiplayerParty::kLogOnWaitMs;

namespace {
constexpr ccColor3B kGrey = {192, 192, 192};
constexpr ccColor3B kWaitingGrey = {96, 96, 96};

// Gives an empty string when there is no service or the lobby id is 0, so callers handle a missing
// lobby like a missing value. The text is copied with a size limit because other players can write
// it.
std::string lobbyValue(IMatchmaking *mm, uint64_t lobby, const char *key) {
  if (!mm || lobby == 0) return std::string();
  return onlinetext::boundedCopy(mm->GetLobbyData(GalaxyID(lobby), key), GalaxyManager::kLobbyDataBufferSize);
}

// Accepts null because some sprites and buttons are optional here.
void show(CCNode *n, bool on) {
  if (n) n->setVisible(on);
}
}  // namespace

// Registration comes before init, since init may itself create or join a lobby and the answer
// needs a listener.
BKVMultiplayerParty::BKVMultiplayerParty() { registerListeners(true); }

// The handler is cleared when it still points here; one set by a following screen stays in place.
BKVMultiplayerParty::~BKVMultiplayerParty() {
  registerListeners(false);
  if (currentEventHandler.load() == static_cast<EventHandler *>(this)) currentEventHandler = nullptr;
}

// registered_ makes repeated calls harmless: leaveFor unregisters, and the destructor then finds
// nothing to do. Without a service the flag keeps its value, so a later call can try again.
void BKVMultiplayerParty::registerListeners(bool on) {
  if (on == registered_) return;
  IGalaxy *g = onlinescreens::service();
  if (!g) return;
  IListenerRegistrar *r = g->GetListenerRegistrar();
  // The casts pick the base that belongs to each type. An object with several listener bases can
  // have a different address for each, and Unregister has to get the same pointer as Register.
  const struct {
    ListenerType type;
    IGalaxyListener *listener;
  } table[] = {
      {LOBBY_CREATED, static_cast<ILobbyCreatedListener *>(this)},
      {LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this)},
      {LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this)},
      {LOBBY_DATA, static_cast<ILobbyDataListener *>(this)},
      {LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(this)},
      {OPERATIONAL_STATE_CHANGE, static_cast<IOperationalStateChangeListener *>(this)},
      {AUTH, static_cast<IAuthListener *>(this)},
  };
  for (const auto &t : table) {
    if (on)
      r->Register(t.type, t.listener);
    else
      r->Unregister(t.type, t.listener);
    onlinescreens::readLastError();
  }
  registered_ = on;
}

void BKVMultiplayerParty::leaveFor(int sceneId, SceneTransition transition) {
  // Nothing that arrives from now on touches this screen's nodes.
  registerListeners(false);
  // Listeners go first; cancelling before that would let a service callback queue new work after
  // the cancel.
  ui_.cancel();
  flow::leaveTo(this, sceneId, transition);
}

// The lobby step comes last because it can touch the nodes at once: refreshMembers and emptySeat
// use the seat labels without a null check.
bool BKVMultiplayerParty::init() {
  if (!initLayer("bg_create_multiplayer", CCSizeMake(1024, 768), "multiplayer_title", ccp(512, 717), nullptr,
                 CCPointZero))
    return false;
  flow::setBool("multiLocal", false);
  const int n = fontSizeNormal();
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu, 1);
  setMenu(menu);

  using onlinescreens::addLabelButton;
  back_ = addLabelButton(this, "btn_back_generic", "back_label", 125, 50, menu_selector(BKVMultiplayerParty::onBackButton));
  CCLabelTTF *startText = flow::makeLabel(flow::text("multiplayer_start"), n - 8);
  // Starts hidden. setStartActive reveals it and is reached on the host's side only, so a guest
  // sees no start button.
  startLabel_ = KesCCMenuItemLabel::create(startText, this, menu_selector(BKVMultiplayerParty::startMatch));
  startLabel_->setPosition(flow::at(this, 512, 164));
  startLabel_->setColor(kGrey);
  startLabel_->setVisible(false);
  menu->addChild(startLabel_, 1);
  startActive_ = flow::addSprite(this, "menus/btn_start_active.png", 512, 160, 1);
  startInactive_ = flow::addSprite(this, "menus/btn_start_inactive.png", 512, 160, 1);
  show(startActive_, false);
  show(startInactive_, false);
  invite_ = addLabelButton(this, "btn_generic_mppal", "invite_friend", 512, 270,
                           menu_selector(BKVMultiplayerParty::onInviteButton));
  if (invite_) {
    invite_->setVisible(false);
    invite_->setEnabled(false);
  }
  flow::addSprite(this, "menus/box_title.png", 512, 553, 1);
  lobbyName_ = flow::makeLabel(flow::text("waiting_lobby"), n);
  lobbyName_->setColor(normalColor_);
  lobbyName_->setPosition(flow::at(this, 512, 553));
  background()->addChild(lobbyName_, 1);

  // The error notice has no action; it stands on the background only.
  errorButton_ = onlinescreens::addNotice(this, "slide_confirm.png", "galaxy_error", 384);
  if (errorButton_) {
    errorButton_->setEnabled(false);
    if (errorButton_->getBackgroundItem()) errorButton_->getBackgroundItem()->setVisible(false);
    errorButton_->setVisible(false);
  }

  // Seat 0 has its marker at x 287 and its title at 172; seat 1 has them at 737 and 622. The names
  // stand at 322 and 774. Both seats begin as not ready, with title and name hidden until a member
  // or the new lobby shows them.
  for (int k = 0; k < 2; ++k) {
    notReady_[k] = flow::addSprite(this, "menus/btn_noready.png", 287.0f + 450 * k, 415, 1);
    ready_[k] = flow::addSprite(this, "menus/btn_ready.png", 287.0f + 450 * k, 415, 1);
    show(ready_[k], false);
    char title[256];
    // Seats count from 0 and the titles from 1. A long translation is cut to the buffer.
    std::snprintf(title, sizeof title, "%s %d ", flow::text("leaderboard_player_label").c_str(), k + 1);
    seatTitle_[k] = flow::makeLabel(title, n - 4);
    seatTitle_[k]->setAnchorPoint(ccp(0, 0.5f));
    seatTitle_[k]->setColor(normalColor_);
    seatTitle_[k]->setPosition(flow::at(this, 172.0f + 450 * k, 444));
    seatTitle_[k]->setVisible(false);
    background()->addChild(seatTitle_[k], 1);
    seatName_[k] = flow::makeLabel(flow::text("waiting_player"), n - 4);
    seatName_[k]->setColor(kWaitingGrey);
    seatName_[k]->setPosition(flow::at(this, 322.0f + 452 * k, 384));
    seatName_[k]->setVisible(false);
    background()->addChild(seatName_[k], 1);
  }
  // Used as a plain container, so that one visibility switch covers slide and text. If the slide
  // image can't be loaded, the text still appears.
  launching_ = CCMenuItem::create();
  if (CCSprite *slide = loadSpriteForAspectRatio("menus/slide_confirm.png")) {
    slide->setOpacity(190);
    slide->setPosition(flow::at(this, 512, 270));
    launching_->addChild(slide);
  }
  CCLabelTTF *launchingText = flow::makeLabel(flow::text("waiting_launching_party"), n - 4);
  launchingText->setColor(selectedColor_);
  launchingText->setPosition(flow::at(this, 512, 270));
  launching_->addChild(launchingText, 1);
  launching_->setVisible(false);
  background()->addChild(launching_, 1);

  // The entries form a ring: the first neighbour leads invite, start, back and round again, the
  // second runs the other way. -1 means no neighbour.
  flow::setEntry(entries_[kInvite], invite_, kStart, kBack, -1, -1);
  flow::setEntry(entries_[kStart], startLabel_, kBack, kInvite, -1, -1);
  flow::setEntry(entries_[kBack], back_, kInvite, kStart, -1, -1);
  // Has no item until showDisconnectedPopup puts its button here.
  flow::setEntry(entries_[kPopupBack], nullptr, -1, -1, -1, -1);
  setEntries(entries_, kEntryCount);
  selectEntry(kBack, 0, false);
  GalaxyManager &gm = GalaxyManager::getInstance();
  ownId_ = gm.ownUserId.load();

  const std::string invitation = gm.invitationText();
  // An invitation wins over a lobby already held. Its text is cleared once the id is read, so that
  // a later visit to this screen doesn't join the same lobby again.
  if (!invitation.empty()) {
    flow::setBool("isHostParty", false);
    flow::setBool("isCameFromLobby", false);
    invitedLobby_ = parseLobbyId(invitation.c_str()).ToUint64();
    gm.clearInvitationText();
    joinInvitedLobby();
  } else if (gm.currentLobby.load() != 0) {
    // The lobby was entered before this screen existed, so no entered notice is awaited: name and
    // seats are filled directly.
    flow::setBool("isHostParty", false);
    flow::setBool("isCameFromLobby", true);
    const uint64_t lobby = gm.currentLobby.load();
    lobbyId_ = lobby;
    showLobbyName(GalaxyID(lobby));
    refreshMembers();
  } else {
    // onBack reads this flag to choose the scene it returns to.
    flow::setBool("isHostParty", true);
    createLobby();
  }
  matchStarted_ = false;
  // The flag is used up here, so the music is restarted once per return from player select.
  if (flow::getBool("isComingFromPlayerSelect", false)) {
    playMusic(flow::kMenuMusic);
    flow::setBool("isComingFromPlayerSelect", false);
  } else if (flow::getBool("isFirstLaunch", false)) {
    playMusic(flow::kMenuMusic);
  }
  return true;
}

// A layer can outlive its time on stage while something still retains it, so emulator events are
// detached here and not just in the destructor.
void BKVMultiplayerParty::onExit() {
  if (currentEventHandler.load() == static_cast<EventHandler *>(this)) currentEventHandler = nullptr;
  setEnabled(false);
  CCLayer::onExit();
}

// isHost_ is set before the request because the answer may arrive on another thread. With no
// matchmaking service the failure goes through OnLobbyCreated, so both kinds of failure show the
// same notice.
void BKVMultiplayerParty::createLobby() {
  isHost_ = true;
  if (lobbyName_) lobbyName_->setString(flow::text("creating_lobby").c_str());
  IMatchmaking *mm = onlinescreens::matchmaking();
  if (!mm) {
    OnLobbyCreated(GalaxyID(), LOBBY_CREATE_RESULT_CONNECTION_FAILURE);
    return;
  }
  // A party meant for an invited friend is private and so stays out of the public list. Two is the
  // member limit, matching the two seats.
  const LobbyType type = flow::getBool("hasInviteFriend", false) ? LOBBY_TYPE_PRIVATE : LOBBY_TYPE_PUBLIC;
  mm->CreateLobby(type, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  onlinescreens::readLastError();
}

// Blocks its caller while the log-on is undecided, for at most logOnWaitMs. A log-on already made
// or already refused skips the wait.
void BKVMultiplayerParty::joinInvitedLobby() {
  GalaxyManager &gm = GalaxyManager::getInstance();
  if (gm.loggedOn.load()) {
    loggedOn_ = true;
  } else if (!gm.signInRefused.load()) {
    // The emulator thread's pump delivers the state notice (or the sign-in's
    // refusal) that ends this early.
    std::unique_lock<std::mutex> lock(logOnMutex_);
    // The predicate catches a signal given before the wait began and ignores stray wake-ups. A
    // time of 0 just checks it once. On a timeout loggedOn_ is still false and the error popup
    // follows.
    logOnEvent_.wait_for(lock, std::chrono::milliseconds(logOnWaitMs), [this] { return logOnSignalled_; });
  }
  IMatchmaking *mm = onlinescreens::matchmaking();
  if (!loggedOn_.load() || !mm) {
    showDisconnectedPopup(1);
    return;
  }
  // An invitation without a valid lobby id joins nothing.
  if (invitedLobby_ == 0) {
    showDisconnectedPopup(1);
    return;
  }
  // This only sends the request; OnLobbyEntered brings the result and fills the seats or shows the
  // popup.
  mm->JoinLobby(GalaxyID(invitedLobby_));
  onlinescreens::readLastError();
}

void BKVMultiplayerParty::OnLobbyCreated(const GalaxyID &lobby, LobbyCreateResult result) {
  if (result != LOBBY_CREATE_RESULT_SUCCESS) {
    ui_.post([this] {
      if (errorButton_) {
        errorButton_->setVisible(true);
        if (errorButton_->getBackgroundItem()) errorButton_->getBackgroundItem()->setVisible(true);
      }
      show(lobbyName_, false);
    });
    return;
  }
  // Stored here and not in the posted step, so that notices following closely already match
  // lobbyId_ and aren't dropped.
  lobbyId_ = lobby.ToUint64();
  GalaxyManager::getInstance().currentLobby.store(lobby.ToUint64());
  ui_.post([this] { publishLobbyData(); });
}

void BKVMultiplayerParty::OnLobbyEntered(const GalaxyID &lobby, LobbyEnterResult result) {
  if (result != LOBBY_ENTER_RESULT_SUCCESS) {
    ui_.post([this] { showDisconnectedPopup(0); });
    return;
  }
  lobbyId_ = lobby.ToUint64();
  GalaxyManager::getInstance().currentLobby.store(lobby.ToUint64());
  // The id is captured by value because the reference need not outlive the callback.
  ui_.post([this, lobby] {
    showLobbyName(lobby);
    refreshMembers();
  });
}

// Only a guest is told, and only about the lobby this screen is in.
void BKVMultiplayerParty::OnLobbyLeft(const GalaxyID &lobby, LobbyLeaveReason) {
  if (lobby.ToUint64() == lobbyId_.load() && !isHost_) ui_.post([this] { showDisconnectedPopup(0); });
}

// Reads the values afresh on each notice. "start" equal to "1" leads to startMatch; other changes
// redraw name and seats, which also completes a request made by showLobbyName.
void BKVMultiplayerParty::OnLobbyDataUpdated(const GalaxyID &lobby, const GalaxyID &) {
  if (matchStarted_ || lobby.ToUint64() != lobbyId_.load()) return;
  if (lobbyValue(onlinescreens::matchmaking(), lobby.ToUint64(), "start") == "1") {
    // Several notices can arrive before the posted start runs. The first exchange returns false
    // and posts; later ones return true and post nothing until emuLobbyError resets the flag.
    if (!startQueued_.exchange(true)) ui_.post([this] { startMatch(nullptr); });
    return;
  }
  ui_.post([this, lobby] {
    showLobbyName(lobby);
    refreshMembers();
  });
}

// The kind of change doesn't matter, as refreshMembers reads the whole member list again.
void BKVMultiplayerParty::OnLobbyMemberStateChanged(const GalaxyID &lobby, const GalaxyID &, LobbyMemberStateChange) {
  if (lobby.ToUint64() == lobbyId_.load()) ui_.post([this] { refreshMembers(); });
}

// The state is a bit mask and just the logged-on bit is tested. A state without that bit also ends
// the wait, as a failure.
void BKVMultiplayerParty::OnOperationalStateChanged(uint32_t state) {
  endLogOnWait((state & OPERATIONAL_STATE_LOGGED_ON) != 0);
}

void BKVMultiplayerParty::OnAuthFailure(FailureReason) { endLogOnWait(false); }

// The result is written before the signal, so the woken thread finds it ready. The flag changes
// under the mutex; otherwise the notice could fall between the waiter's check and its sleep and be
// lost.
void BKVMultiplayerParty::endLogOnWait(bool loggedOn) {
  loggedOn_ = loggedOn;
  {
    std::lock_guard<std::mutex> lock(logOnMutex_);
    logOnSignalled_ = true;
  }
  logOnEvent_.notify_all();
}

// Runs on the host once the lobby exists. The settings go out as text for the browser to list,
// then the screen switches from creating to waiting.
void BKVMultiplayerParty::publishLobbyData() {
  IMatchmaking *mm = onlinescreens::matchmaking();
  const GalaxyID lobby(lobbyId_.load());
  if (mm && lobby.IsValid()) {
    IFriends *friends = onlinescreens::service()->GetFriends();
    // The stored difficulty counts from 1 and the published one from 0: the default 1 goes out as
    // "0". "start" begins as "0", so only a later "1" triggers a start.
    const std::string values[6][2] = {
        {"name", onlinetext::partyName(friends ? friends->GetPersonaName() : "")},
        {"start", "0"},
        {"mode", flow::getBool("isArcadeMode", true) ? "0" : "1"},
        {"stage", std::to_string(flow::getInt("stage", 0))},
        {"difficulty", std::to_string(flow::getInt("difficulty", 1) - 1)},
        {"credits", std::to_string(flow::getInt("credits", 0))},
    };
    for (const auto &kv : values) {
      mm->SetLobbyData(lobby, kv[0].c_str(), kv[1].c_str());
      onlinescreens::readLastError();
    }
  }
  // Both seats are shown filled for the moment. The refreshMembers call at the end corrects this:
  // with the host alone, seat 1 goes back to waiting.
  for (int k = 0; k < 2; ++k) {
    show(seatName_[k], true);
    show(seatTitle_[k], true);
    show(ready_[k], true);
    show(notReady_[k], false);
    seatName_[k]->setColor(selectedColor_);
  }
  setStartActive(false);
  if (flow::getBool("hasInviteFriend", false) && invite_) {
    invite_->setEnabled(true);
    invite_->setVisible(true);
    selectEntry(kInvite, 0, false);
  } else {
    selectEntry(kBack, 0, false);
  }
  isHost_ = true;
  // The entered notice may have come first: the seats follow the members.
  if (lobby.IsValid()) refreshMembers();
}

// Before the first call neither start picture is visible; from then on exactly one of the two is
// meant to show. The label can be activated only in the active state.
void BKVMultiplayerParty::setStartActive(bool active) {
  if (!startLabel_) return;
  startLabel_->setVisible(true);
  startLabel_->setColor(active ? normalColor_ : kGrey);
  startLabel_->setEnabled(active);
  show(startActive_, active);
  show(startInactive_, !active);
}

// Without a published name the data is requested and the owner's persona name stands in. The
// answer arrives in OnLobbyDataUpdated, which calls this again. If that name is empty too, the
// label keeps its text.
void BKVMultiplayerParty::showLobbyName(GalaxyID lobby) {
  IMatchmaking *mm = onlinescreens::matchmaking();
  std::string name = onlinetext::boundedCopy(lobbyValue(mm, lobby.ToUint64(), "name").c_str());
  if (name.empty() && mm && lobby.IsValid()) {
    mm->RequestLobbyData(lobby);
    onlinescreens::readLastError();
    const GalaxyID owner = mm->GetLobbyOwner(lobby);
    IFriends *friends = onlinescreens::service()->GetFriends();
    name = onlinetext::partyName(friends ? friends->GetFriendPersonaName(owner) : "");
  }
  if (name.empty()) return;
  show(lobbyName_, true);
  onlinescreens::fitLabel(lobbyName_, name, kLobbyNameWidth);
}

void BKVMultiplayerParty::showSeat(int k, const std::string &name) {
  onlinescreens::fitLabel(seatName_[k], name, kSeatNameWidth);
  show(seatName_[k], true);
  show(seatTitle_[k], true);
  show(ready_[k], true);
  show(notReady_[k], false);
  seatName_[k]->setColor(selectedColor_);
}

// Swaps text, colour and marker but leaves the visibility of name and title as it was.
void BKVMultiplayerParty::emptySeat(int k) {
  seatName_[k]->setString(flow::text("waiting_player").c_str());
  seatName_[k]->setColor(kWaitingGrey);
  show(ready_[k], false);
  show(notReady_[k], true);
}

// Rebuilds the seats from the service's current list instead of tracking joins and leaves, so it
// can be called at any time and in any order of notices.
void BKVMultiplayerParty::refreshMembers() {
  IMatchmaking *mm = onlinescreens::matchmaking();
  const GalaxyID lobby(lobbyId_.load());
  if (!mm || !lobby.IsValid()) return;
  const uint32_t count = mm->GetNumLobbyMembers(lobby);
  const int n = count > 2 ? 2 : static_cast<int>(count);  // two seats, whatever the service says
  if (isHost_) {
    if (n == 2) {
      if (invite_) {
        invite_->setVisible(false);
        invite_->setEnabled(false);
      }
      // A member notice during a running start must not make the button usable again.
      setStartActive(!matchStarted_);
    } else {
      if (flow::getBool("hasInviteFriend", false) && invite_) {
        invite_->setVisible(true);
        invite_->setEnabled(true);
        selectEntry(kInvite, 0, false);
      }
      setStartActive(false);
    }
  }
  // Host and guest both see this notice; it depends on the member count alone.
  show(launching_, n == 2);
  IFriends *friends = onlinescreens::service()->GetFriends();
  for (int i = 0; i < n; ++i) {
    const GalaxyID member = mm->GetLobbyMemberByIndex(lobby, static_cast<uint32_t>(i));
    const std::string name =
        onlinetext::boundedCopy(friends ? friends->GetFriendPersonaName(member) : nullptr);
    // An unknown name leaves the seat as it is until a later refresh.
    if (!name.empty()) showSeat(i, name);
    // With two seats, the member that isn't the own user is the peer startMatch will connect to.
    if (member.IsValid() && member.ToUint64() != GalaxyManager::getInstance().ownUserId.load())
      peerId_ = member.ToUint64();
  }
  for (int k = n; k < 2; ++k) emptySeat(k);
}

// Reached from the host's start label and, through OnLobbyDataUpdated, with a null sender. Input
// is turned off first so that a second press can't interfere; restoreInputAfterError or the popup
// turns it on again.
void BKVMultiplayerParty::startMatch(CCObject *) {
  setEnabled(false);
  P2PChannel &channel = P2PChannel::getInstance();
  // Both ids must be in the channel before the start is posted below, since the emulator side
  // takes over from there.
  channel.ownId = ownId_;
  channel.peerId = peerId_.load();
  IMatchmaking *mm = onlinescreens::matchmaking();
  const GalaxyID lobby(lobbyId_.load());
  // The service's owner decides, not isHost_, so both machines reach matching answers: the owner
  // asks for player 1, the other for player 2.
  const bool owner = mm && lobby.IsValid() && mm->GetLobbyOwner(lobby).ToUint64() == ownId_;
  requestedPlayer = owner ? 1 : 2;
  // Written just when it isn't "1" yet, so the machine reacting to the value doesn't publish it
  // again.
  if (mm && lobby.IsValid() && lobbyValue(mm, lobby.ToUint64(), "start") != "1") {
    mm->SetLobbyData(lobby, "start", "1");
    onlinescreens::readLastError();
  }
  // The writer may also get a notice of its own change and run this method twice; the flag keeps
  // the post to one. The handler is set before the post, so that a quick connect or error event
  // finds this screen.
  if (!matchStarted_) {
    currentEventHandler = static_cast<EventHandler *>(this);
    postStartMultiPlayer();
    matchStarted_ = true;
  }
}

// Scene changes belong to the UI side, so the event is only handed over. Any number other than 1
// counts as the second player.
void BKVMultiplayerParty::emuConnect(const char *, int player) {
  ui_.post([this, player] {
    if (player == 1)
      startAsFirstPlayer();
    else
      startAsSecondPlayer();
  });
}

void BKVMultiplayerParty::startAsFirstPlayer() {
  // Closes the lobby to newcomers now that the match is under way.
  if (IMatchmaking *mm = onlinescreens::matchmaking()) {
    mm->SetLobbyJoinable(GalaxyID(lobbyId_.load()), false);
    onlinescreens::readLastError();
  }
  FlowServices &s = flowServices();
  // Only player 1 applies the settings. The difficulty is shifted as in publishLobbyData: a stored
  // 2 becomes 1.
  s.setCredits(flow::getInt("credits", 0));
  s.setDifficulty(flow::getInt("difficulty", 1) - 1);
  s.stageSelect(flow::getInt("stage", 0));
  flow::setBool("isFirstPlayer", true);
  leaveFor(kScenePlayerSelect, SceneTransition::MoveInT);
}

void BKVMultiplayerParty::startAsSecondPlayer() {
  flow::setBool("isFirstPlayer", false);
  leaveFor(kScenePlayerSelect, SceneTransition::MoveInT);
}

void BKVMultiplayerParty::emuLobbyError() {
  // The match did not start: a later "start" can start again, and the player
  // gets the screen back (the host its start button with two members present).
  matchStarted_ = false;
  // If this stayed true, the exchange in OnLobbyDataUpdated would swallow the next start.
  startQueued_ = false;
  ui_.post([this] { restoreInputAfterError(); });
}

// With the popup open, input is already on and its button leads out, so nothing is changed. For
// the host, refreshMembers makes the start usable again when two members are present, as
// matchStarted_ is false by now.
void BKVMultiplayerParty::restoreInputAfterError() {
  if (popup_) return;
  setEnabled(true);
  if (isHost_) refreshMembers();
}

void BKVMultiplayerParty::emuExit() {
  ui_.post([this] { goToMainMenu(); });
}

void BKVMultiplayerParty::goToMainMenu() {
  flow::setBool("isFirstLaunch", false);
  leaveFor(kSceneMainMenu, SceneTransition::None);
}

void BKVMultiplayerParty::onInviteButton(CCObject *) {
  const uint64_t lobby = GalaxyManager::getInstance().currentLobby.load();
  if (lobby != 0) {
    if (IGalaxy *g = onlinescreens::service()) {
      char text[64];
      // Lobby 42 gives "+connect_42". The longest 64-bit id has 20 digits, so the text needs at
      // most 30 bytes with its end mark. The cast matches %llu where uint64_t is another type.
      std::snprintf(text, sizeof text, "+connect_%llu", static_cast<unsigned long long>(lobby));
      g->GetFriends()->ShowOverlayInviteDialog(text);
      onlinescreens::readLastError();
    }
  }
  unselectEntry(kInvite, 0);
  selectEntry(kInvite, 0, false);
}

// A second call replaces the title of the open popup instead of stacking another one.
void BKVMultiplayerParty::showDisconnectedPopup(int reason) {
  const std::string title = flow::text(reason == 0 ? "title_other_disconnected" : "galaxy_error");
  if (popup_) {
    if (popupLabel_) popupLabel_->setString(title.c_str());
    return;
  }
  const flow::PartnerGonePopup popup = flow::addPartnerGonePopup(this, normalColor_, title, fontSizeNormal(),
                                                                 menu_selector(BKVMultiplayerParty::onBackButton));
  popup_ = popup.container;
  popupLabel_ = popup.title;
  flow::setEntry(entries_[kPopupBack], popup.button, -1, -1, -1, -1);
  selectEntry(kPopupBack, 0, false);
  // startMatch may have turned input off, and the popup's button has to work.
  setEnabled(true);
}

// Ends the connection before leaving the lobby, and clears the ids before the scene changes. The
// controls are hidden because they no longer apply once the lobby is gone.
void BKVMultiplayerParty::onBack() {
  FlowServices &s = flowServices();
  s.cleanDisconnect();
  if (s.currentLobby() != 0) {
    s.leaveLobbyAndWait();  // bounded
    if (startLabel_) {
      startLabel_->setVisible(false);
      startLabel_->setColor(kGrey);
    }
    show(startActive_, false);
    show(startInactive_, false);
    show(invite_, false);
    for (int k = 0; k < 2; ++k) {
      show(seatName_[k], false);
      show(seatTitle_[k], false);
      show(ready_[k], false);
      show(notReady_[k], false);
    }
  }
  matchStarted_ = false;
  // With the id at 0, late notices about the old lobby no longer match.
  lobbyId_ = 0;
  invitedLobby_ = 0;
  GalaxyManager::getInstance().currentLobby.store(0);
  menusound::play(menusound::kPreselect);
  flow::setBool("isFirstLaunch", false);
  // A host returns to select mode in arcade or to mission select otherwise. A guest returns to the
  // browser if the lobby was chosen there, and to the main menu after an invitation.
  int next;
  if (flow::getBool("isHostParty", true))
    next = flow::getBool("isArcadeMode", true) ? kSceneSelectMode : kSceneMissionSelect;
  else
    next = flow::getBool("isCameFromLobby", false) ? kSceneLobbyBrowser : kSceneMainMenu;
  leaveFor(next, SceneTransition::MoveInB);
}
