/*
 * Runs the connection to the Galaxy online service: start-up and sign-in, a regular processing
 * pass, lobby leaving, invitations to a game, and shutdown. initialize() registers one object for
 * every listener type and starts the sign-in; after that the results arrive as On... callbacks
 * while processOnce() runs ProcessData() under the shared processing lock. Callbacks leave their
 * results in atomics, or in the name, friend list and invitation text, which dataMutex_ guards.
 * Work for the UI thread goes through postToUi(). A shutdown asked for by flag is carried out
 * between passes by whoever pumps, either pumpFromEmulatorThread() or the loop in leaveAndWait().
 */
#include "online/GalaxyManager.h"

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Emulator/EmulatorCommands.h"
#include "platform/cocos/core/CCUIThreadQueue.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace galaxy::api;

namespace {

constexpr const char kConnectMarker[] = "+connect_";
// sizeof counts the terminating zero, so one is taken off: the marker has 9 characters and its
// array 10.
constexpr size_t kConnectMarkerLength = sizeof(kConnectMarker) - 1;

// Build settings: the identifier and secret the service issued to the program.
constexpr const char kDefaultClientId[] = "50000000000000007";
constexpr const char kDefaultClientSecret[] = "0000000000000000000000000000000000000000000000000000000000000008";

class SteadyClock final : public WaitClock {
 public:
  // Seconds as a fraction from an arbitrary start, so only differences mean anything. The steady
  // clock does not jump when the system time is set, which keeps the deadline in leaveAndWait()
  // correct.
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void sleepMilliseconds(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Used by leaveAndWait() as long as setClock() has supplied no other clock.
SteadyClock steadyClock;

// Reaches the service through replaceable functions. The instance is looked up afresh through get
// on each use and not stored, so no pointer is kept across a reset.
GalaxyBackend factoryBackend() {
  GalaxyBackend b;
  b.create = [] { return GalaxyFactory::CreateInstance(); };
  b.get = [] { return GalaxyFactory::GetInstance(); };
  b.reset = [] { GalaxyFactory::ResetInstance(); };
  b.errors = [] { return GalaxyFactory::GetErrorManager(); };
  return b;
}

// Copies at most capacity - 1 characters and always terminates, so capacity must be at least 1.
// With capacity 4, "abcdef" becomes "abc"; a null source gives an empty text.
void copyBounded(char *destination, size_t capacity, const char *source) {
  size_t n = 0;
  if (source)
    while (n + 1 < capacity && source[n] != '\0') ++n;
  if (n) std::memcpy(destination, source, n);
  destination[n] = '\0';
}

}  // namespace

// Reads the decimal digits at the start of the text and stops at the first other character, so
// "123 -x" gives 123. Null, a number too large for 64 bits or a run of more than 20 digits gives a
// default GalaxyID; a text without leading digits gives the id built from 0.
GalaxyID parseLobbyId(const char *text) {
  if (!text) return GalaxyID();
  uint64_t value = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    if (digits == 20) return GalaxyID();  // a longer run is no id
    const uint64_t d = static_cast<uint64_t>(text[digits] - '0');
    // Tests before multiplying, since value * 10 + d would otherwise wrap round unnoticed to a
    // different id.
    if (value > (UINT64_MAX - d) / 10) return GalaxyID();
    value = value * 10 + d;
  }
  return GalaxyID(value);
}

// The kernel separates the arguments with zero bytes. The trailing ones are dropped and the others
// become spaces, so that C string functions see the whole line and not just the program name. If
// the file can't be read the result is empty.
std::string processCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char &c : raw)
    if (c == '\0') c = ' ';
  return raw;
}

GalaxyManager &GalaxyManager::getInstance() {
  static GalaxyManager instance;
  return instance;
}

GalaxyManager::GalaxyManager()
    : backend_(factoryBackend()),
      clientId_(kDefaultClientId),
      clientSecret_(kDefaultClientSecret),
      uiPoster_([](std::function<void()> work) { cocos2d::CCUIThreadQueue::sharedQueue()->post(std::move(work)); }),
      cleanDisconnect_([] { EmulatorCleanDisconnectCmd::post(); }) {}

GalaxyManager::~GalaxyManager() {
  if (onlineService() == this) installOnlineService(nullptr);
  if (initialised.load()) {
    // No shutdown of the service here: only our listeners are withdrawn, so
    // nothing calls into this object once it is gone.
    if (IGalaxy *g = instance()) {
      Registration regs[kListenerCount];
      registrations(regs);
      for (const Registration &r : regs) g->GetListenerRegistrar()->Unregister(r.type, r.listener);
    }
    initialised.store(false);
  }
}

// Belongs before initialize(): the listeners have to be withdrawn from the same instance they were
// registered with.
void GalaxyManager::setBackend(const GalaxyBackend &backend) { backend_ = backend; }
void GalaxyManager::setClock(WaitClock *clock) { clock_ = clock; }
// Null is stored as an empty text, because a std::string can't be built from a null pointer.
// initialize() hands both values to Init, so a later change has no effect on a running session.
void GalaxyManager::setClientCredentials(const char *clientId, const char *clientSecret) {
  clientId_ = clientId ? clientId : "";
  clientSecret_ = clientSecret ? clientSecret : "";
}
void GalaxyManager::setUiPoster(std::function<void(std::function<void()>)> poster) { uiPoster_ = std::move(poster); }
void GalaxyManager::setPartySceneLauncher(std::function<void()> launcher) {
  partySceneLauncher_ = std::move(launcher);
}
void GalaxyManager::setCleanDisconnect(std::function<void()> disconnect) { cleanDisconnect_ = std::move(disconnect); }

// May return null, when there is no get function or no instance; callers check before use.
IGalaxy *GalaxyManager::instance() { return backend_.get ? backend_.get() : nullptr; }

// Fetches the error of the preceding service call and discards it, so a failed call doesn't change
// the flow of its caller.
void GalaxyManager::readLastError() {
  if (backend_.errors)
    if (IErrorManager *e = backend_.errors()) (void)e->GetLastError();
}

// The single table behind both Register and Unregister, which keeps the two in step. Each cast
// matters: with several base classes every interface has its own address inside this object, and
// the service must get the one matching the type. A new listener needs a row here and a larger
// kListenerCount.
void GalaxyManager::registrations(Registration out[kListenerCount]) {
  const Registration table[kListenerCount] = {
      {AUTH, static_cast<IAuthListener *>(this)},
      {FRIEND_LIST, static_cast<IFriendListListener *>(this)},
      {USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, static_cast<IUserStatsAndAchievementsRetrieveListener *>(this)},
      {ACHIEVEMENT_CHANGE, static_cast<IAchievementChangeListener *>(this)},
      {STATS_AND_ACHIEVEMENTS_STORE, static_cast<IStatsAndAchievementsStoreListener *>(this)},
      {LEADERBOARDS_RETRIEVE, static_cast<ILeaderboardsRetrieveListener *>(this)},
      {LEADERBOARD_ENTRIES_RETRIEVE, static_cast<ILeaderboardEntriesRetrieveListener *>(this)},
      {LEADERBOARD_SCORE_UPDATE, static_cast<ILeaderboardScoreUpdateListener *>(this)},
      {LOBBY_LIST, static_cast<ILobbyListListener *>(this)},
      {LOBBY_CREATED, static_cast<ILobbyCreatedListener *>(this)},
      {LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this)},
      {LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this)},
      {LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(this)},
      {LOBBY_MESSAGE, static_cast<ILobbyMessageListener *>(this)},
      {LOBBY_DATA, static_cast<ILobbyDataListener *>(this)},
      {LOBBY_OWNER_CHANGE, static_cast<ILobbyOwnerChangeListener *>(this)},
      {OPERATIONAL_STATE_CHANGE, static_cast<IOperationalStateChangeListener *>(this)},
      {GAME_JOIN_REQUESTED, static_cast<IGameJoinRequestedListener *>(this)},
  };
  for (int i = 0; i < kListenerCount; ++i) out[i] = table[i];
}

// Does nothing and returns true when already running. After a failure initialised stays false, so
// the call can be repeated.
bool GalaxyManager::initialize() {
  if (initialised.load()) return true;
  IGalaxy *g = backend_.create ? backend_.create() : nullptr;
  if (!g) return false;
  g->Init(clientId_.c_str(), clientSecret_.c_str(), false);
  IErrorManager *errors = backend_.errors ? backend_.errors() : nullptr;
  // Init reports no result itself; an error waiting in the error manager is the sign that it
  // failed.
  const bool failed = errors && errors->GetLastError() != nullptr;
  if (failed) return false;
  initialised.store(true);
  // Arms teardown() again, which otherwise runs only once.
  tornDown_.store(false);
  parseConnectArgument(processCommandLine().c_str());
  Registration regs[kListenerCount];
  registrations(regs);
  // Registration comes before SignIn() so that the listeners are in place when the sign-in result
  // is delivered.
  for (const Registration &r : regs) g->GetListenerRegistrar()->Register(r.type, r.listener);
  signInRefused.store(false);
  g->GetUser()->SignIn();
  readLastError();
  installOnlineService(this);
  // The hook captures nothing and always calls the shared instance, so only that instance may
  // install it.
  if (this == &getInstance())
    seams::submitLeaderboardScore = [](int index, int score) { getInstance().submitLeaderboardScore(index, score); };
  return true;
}

void GalaxyManager::shutdown() {
  if (!initialised.load()) return;
  // Cleared before taking the lock, so new processing passes return at once while this call waits
  // for a running one to end.
  initialised.store(false);
  std::lock_guard<std::recursive_mutex> lock(onlineProcessingLock());
  IGalaxy *g = instance();
  if (g) {
    Registration regs[kListenerCount];
    registrations(regs);
    // Listeners are withdrawn while the instance still exists; Shutdown and reset follow.
    for (const Registration &r : regs) g->GetListenerRegistrar()->Unregister(r.type, r.listener);
    g->Shutdown();
    if (backend_.reset) backend_.reset();
  }
  readLastError();
  {
    std::lock_guard<std::mutex> data(dataMutex_);
    personaName_.clear();
  }
  ownUserId.store(0);
  signedIn.store(false);
  loggedOn.store(false);
  signInRefused.store(false);
}

void GalaxyManager::teardown() {
  // The exchange lets just one caller through, even when two threads arrive together.
  if (tornDown_.exchange(true)) return;
  if (onlineService() == this) installOnlineService(nullptr);
  shutdown();
  uiPoster_ = nullptr;
  partySceneLauncher_ = nullptr;
  cleanDisconnect_ = nullptr;
  partySceneQueued_.store(false);
}

// Accepts the marker anywhere in the line and keeps everything after it, including later
// arguments: "game +connect_42 -x" stores "42 -x". Without a marker the earlier invitation stays.
void GalaxyManager::parseConnectArgument(const char *commandLine) {
  if (!commandLine) return;
  const char *marker = std::strstr(commandLine, kConnectMarker);
  if (!marker) return;
  setInvitationText(marker + kConnectMarkerLength);
}

std::string GalaxyManager::invitationText() const {
  std::lock_guard<std::mutex> lock(dataMutex_);
  return invitation_;
}

// Null clears the invitation, and a text longer than the buffer is cut to fit.
void GalaxyManager::setInvitationText(const char *text) {
  std::lock_guard<std::mutex> lock(dataMutex_);
  copyBounded(invitation_, sizeof invitation_, text);
}

std::string GalaxyManager::personaName() const {
  std::lock_guard<std::mutex> lock(dataMutex_);
  return personaName_;
}

std::vector<GalaxyID> GalaxyManager::friendIds() const {
  std::lock_guard<std::mutex> lock(dataMutex_);
  return friendIds_;
}

int GalaxyManager::friendIdCount() const {
  std::lock_guard<std::mutex> lock(dataMutex_);
  return static_cast<int>(friendIds_.size());
}

// Takes a board index counted from 0, while the service's names count from 1: index 0 goes to
// "leaderboard_1". Scores arriving before sign-in are dropped, not queued.
void GalaxyManager::submitLeaderboardScore(int index, int score) {
  if (!signedIn.load()) return;
  IGalaxy *g = instance();
  if (!g) return;
  char name[32];
  std::snprintf(name, sizeof name, "leaderboard_%d", index + 1);
  g->GetStats()->SetLeaderboardScore(name, score, true);
  readLastError();
}

// Sends the leave only if the lobby is valid and still has members, and then sets leaving to 1
// until OnLobbyLeft() resets it. The current lobby is cleared without waiting for that notice.
void GalaxyManager::leaveLobby(const GalaxyID &lobby) {
  if (lobby.IsValid()) {
    IGalaxy *g = instance();
    if (g && g->GetMatchmaking()->GetNumLobbyMembers(lobby) != 0) {
      g->GetMatchmaking()->LeaveLobby(lobby);
      readLastError();
      leaving.exchange(1);
    }
  }
  uint64_t expected = lobby.ToUint64();
  // Clears the current lobby only if it is still the one being left, so a different lobby entered
  // meanwhile is not lost.
  currentLobby.compare_exchange_strong(expected, 0);
}

void GalaxyManager::processOnce() {
  if (!initialised.load()) return;
  // Callbacks run inside ProcessData() with this lock held. It is recursive, so the same thread
  // can take it again from a callback.
  std::lock_guard<std::recursive_mutex> lock(onlineProcessingLock());
  if (IGalaxy *g = instance()) {
    g->ProcessData();
    readLastError();
  }
}

// Blocks until the lobby-left notice arrives or kLeaveWaitSeconds have passed. It has to pump the
// service itself, because the notice is only delivered by a processing pass. Returns true also
// when there was nothing to leave, and false after a timeout, when the state is reset by force so
// that the caller can go on.
bool GalaxyManager::leaveAndWait() {
  leaveLobby(GalaxyID(currentLobby.load()));
  WaitClock &clock = clock_ ? *clock_ : static_cast<WaitClock &>(steadyClock);
  const double deadline = clock.now() + kLeaveWaitSeconds;
  while (leaving.load() == 1) {
    processOnce();
    if (shutdownRequested.load()) {
      shutdown();
      shutdownRequested.store(false);
    }
    // Checked again after the pass, so a notice that has just arrived costs no further sleep and
    // can't be reported as a timeout.
    if (leaving.load() != 1) break;
    if (clock.now() >= deadline) {
      leaving.exchange(0);
      currentLobby.store(0);
      std::fprintf(stderr, "GalaxyManager: no lobby-left notice within %.0f s; going on\n", kLeaveWaitSeconds);
      return false;
    }
    clock.sleepMilliseconds(kLeaveWaitSleepMs);
  }
  return true;
}

void GalaxyManager::pumpFromEmulatorThread() {
  processOnce();
  // Handled after the pass has returned, so the service is not shut down from within its own
  // callback. The flag falls only once shutdown() is done.
  if (shutdownRequested.load()) {
    shutdown();
    shutdownRequested.store(false);
  }
}

void GalaxyManager::leaveCurrentLobby() { leaveLobby(GalaxyID(currentLobby.load())); }

// Without a poster, as after teardown(), the work runs at once on the calling thread.
void GalaxyManager::postToUi(std::function<void()> work) {
  if (uiPoster_)
    uiPoster_(std::move(work));
  else
    work();
}

void GalaxyManager::goToPartyScene() {
  // Reset before the launch, so a join request arriving while the launcher runs can queue another
  // one.
  partySceneQueued_.store(false);
  if (partySceneLauncher_) partySceneLauncher_();
}

// --- listeners -----------------------------------------------------------------

void GalaxyManager::OnAuthSuccess() {
  IGalaxy *g = instance();
  if (!g) return;
  ownUserId.store(g->GetUser()->GetGalaxyID().ToUint64());
  readLastError();
  {
    const char *name = g->GetFriends()->GetPersonaName();
    std::lock_guard<std::mutex> lock(dataMutex_);
    personaName_ = name ? name : "";
  }
  g->GetStats()->RequestUserStatsAndAchievements(GalaxyID());
  readLastError();
  g->GetStats()->RequestLeaderboards();
  readLastError();
  g->GetFriends()->RequestFriendList();
  readLastError();
  signInRefused.store(false);
  // Set last, so code that sees signedIn true also finds the user id and persona name filled in.
  signedIn.store(true);
}

void GalaxyManager::OnFriendListRetrieveSuccess() {
  IGalaxy *g = instance();
  if (!g) return;
  const uint32_t n = g->GetFriends()->GetFriendCount();
  std::vector<GalaxyID> ids;
  ids.reserve(static_cast<size_t>(n) + 1);
  // The player's own id takes the first place, ahead of the friends: three friends give a list of
  // four.
  ids.push_back(g->GetUser()->GetGalaxyID());
  for (uint32_t i = 0; i < n; ++i) ids.push_back(g->GetFriends()->GetFriendByIndex(i));
  // The list is built without the lock and swapped in whole, so readers get either the old or the
  // new one and don't wait for service calls.
  std::lock_guard<std::mutex> lock(dataMutex_);
  friendIds_.swap(ids);
}

void GalaxyManager::OnLobbyEntered(const GalaxyID &lobby, LobbyEnterResult result) {
  // A failed entry leaves the current lobby as it was.
  if (result == LOBBY_ENTER_RESULT_SUCCESS) currentLobby.store(lobby.ToUint64());
}

// Ends the wait in leaveAndWait(). Any lobby and any reason count, including a lost connection.
void GalaxyManager::OnLobbyLeft(const GalaxyID &, LobbyLeaveReason) { leaving.exchange(0); }

void GalaxyManager::OnLobbyMessageReceived(const GalaxyID &lobby, const GalaxyID &, uint32_t messageId,
                                           uint32_t messageLength) {
  IGalaxy *g = instance();
  if (!g) return;
  char buffer[kLobbyMessageLimit + 1];
  // Limits the read to the buffer less one byte, which is kept for the terminator; the returned
  // length is limited again below before it is used as an index.
  const uint32_t length = messageLength < kLobbyMessageLimit ? messageLength : kLobbyMessageLimit;
  GalaxyID sender;
  const uint32_t got = g->GetMatchmaking()->GetLobbyMessage(lobby, messageId, sender, buffer, length);
  buffer[got < length ? got : length] = '\0';
  readLastError();
}

void GalaxyManager::OnLobbyDataUpdated(const GalaxyID &lobby, const GalaxyID &member) {
  IGalaxy *g = instance();
  if (!g) return;
  IMatchmaking *mm = g->GetMatchmaking();
  char key[kLobbyDataBufferSize];
  char value[kLobbyDataBufferSize];
  // A valid member means that member's data changed; otherwise the change concerns the lobby
  // itself.
  if (member.IsValid()) {
    const uint32_t n = mm->GetLobbyMemberDataCount(lobby, member);
    for (uint32_t i = 0; i < n; ++i) mm->GetLobbyMemberDataByIndex(lobby, member, i, key, sizeof key, value, sizeof value);
  } else {
    const uint32_t n = mm->GetLobbyDataCount(lobby);
    for (uint32_t i = 0; i < n; ++i) mm->GetLobbyDataByIndex(lobby, i, key, sizeof key, value, sizeof value);
  }
  readLastError();
}

void GalaxyManager::OnLobbyOwnerChanged(const GalaxyID &, const GalaxyID &) {
  if (IGalaxy *g = instance()) (void)g->GetUser()->GetGalaxyID();
  readLastError();
}

void GalaxyManager::OnOperationalStateChanged(uint32_t operationalState) {
  // Tests the single bit, as other state bits may be set alongside it. Each report with the bit
  // set requests the leaderboards and friends anew.
  if (operationalState & OPERATIONAL_STATE_LOGGED_ON) {
    loggedOn.store(true);
    if (IGalaxy *g = instance()) {
      g->GetStats()->RequestLeaderboards();
      readLastError();
      g->GetFriends()->RequestFriendList();
      readLastError();
    }
  } else {
    loggedOn.store(false);
  }
}

void GalaxyManager::OnGameJoinRequested(const GalaxyID &, const char *connectionString) {
  // Here the marker must open the text, unlike on the command line. "+connect_42" stores "42";
  // anything else is ignored before the running game is touched.
  if (!connectionString || std::strncmp(connectionString, kConnectMarker, kConnectMarkerLength) != 0) return;
  setInvitationText(connectionString + kConnectMarkerLength);
  if (cleanDisconnect_) cleanDisconnect_();
  // This runs inside the service's processing pass on the emulator thread: no
  // wait for the lobby-left notice here. The leave goes out now and the
  // current lobby is cleared at once; the hub handles it before the party
  // screen's join, which follows on the same connection.
  if (currentLobby.load() != 0) leaveLobby(GalaxyID(currentLobby.load()));
  // One run of the party screen per request batch, on the UI thread's next frame.
  if (!partySceneQueued_.exchange(true)) postToUi([this] { goToPartyScene(); });
}

// --- achievements on the service -------------------------------------------------

void GalaxyManager::ServiceForAchievements::setAchievement(const char *key) {
  if (IGalaxy *g = m_.instance()) g->GetStats()->SetAchievement(key);
  m_.readLastError();
}

// Achievements set through setAchievement() become permanent on the service only with this call,
// so it has to follow them.
void GalaxyManager::ServiceForAchievements::storeStatsAndAchievements() {
  if (IGalaxy *g = m_.instance()) g->GetStats()->StoreStatsAndAchievements();
  m_.readLastError();
}
