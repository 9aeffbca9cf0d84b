#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ggpo/Udp.h"

class EmuEvent;
class GGPOSession;
struct GGPOSessionCallbacks;

// Types of the control messages the two machines of an online match exchange.
enum class ControlMessageType : int32_t {
  MatchState = 0,
  Stage = 1,
  Character = 2,
  PeerPaused = 3,
  PeerResumed = 4,
  Difficulty = 5,
  PeerStarted = 6,
  FirstValue = 7,
  Credits = 8,
  SpareValue = 9,
  StageOption = 10,
};

// The online-match session and the match setup both machines agree on before
// a game starts. Offline (no rollback session) the inputs go through
// offlineInputs and the three ready flags are true, so frames run at once.
// Runs on the emulator thread except where noted.
class NetSession {
 public:
  static NetSession &getInstance();

  void startHost();
  void startGuest();
  void startSinglePlayer();
  void createSession();
  void endSession(bool showPeerLost, bool deferDelete);
  void idle();
  bool addLocalInput(const uint8_t *record, int playerIndex);
  bool synchronizeInput(uint8_t *out);  // 2 x inputSize bytes, player 1 first
  bool sendCharacter(int character, bool confirmed);
  void sendMatchState();
  // The first player's match setup (stage, difficulty, credits, start option)
  // sent again: what it sent before the peer's session existed was dropped there.
  void sendMatchSetup();
  void sendResume();
  void onControlMessage(const uint8_t *message);

  // A control message as it arrived from the peer: checked, then handled by
  // onControlMessage, or dropped.
  void receiveControlMessage(const uint8_t *message, int length);

  // The transport's receive step: every rollback message received on the
  // peer channel goes to sink under the remote player's endpoint key.
  void receivePackets(Udp::Callbacks &sink);

  // Tells a running session that the emulator finished a frame (under the lock).
  void frameAdvanced();

  // Sends a control message of the given type and int32 payload reliably to
  // the peer; does nothing without a rollback session.
  void sendControlMessage(ControlMessageType type, const int32_t *payload = nullptr,
                          int payloadCount = 0);

  // Effects of emulated frames on the front end. effectFrame is the session
  // frame being simulated (-1 without a session); postFrameEffect posts the
  // event at once offline and, in an online match, holds it until its frame
  // is confirmed by both machines, dropping it if a rollback undoes the frame.
  int effectFrame();
  void postFrameEffect(EmuEvent *event);
  // A rollback loaded the state of this session frame: effects raised from it
  // on (held events, scheduled callbacks) are dropped; the re-run raises them again.
  void dropEffectsFrom(int sessionFrame);

  // Whether a rollback session exists (tested and used under the lock).
  bool hasSession();

  // What the two-player starts create their rollback session with; tests
  // replace it (null restores the peer-to-peer session over the peer channel).
  using SessionFactory = GGPOSession *(*)(const GGPOSessionCallbacks &callbacks, int inputSize, Udp *transport);
  static void setSessionFactoryForTesting(SessionFactory factory);

  // One player's input record, at most this many bytes.
  static constexpr int kMaxInputSize = 16;

  // Seconds a new session may take to connect to its peer (until the rollback
  // layer reports it running); then it ends as if the peer had disconnected.
  static constexpr double kConnectTimeLimitSeconds = 30.0;

  GGPOSession *session = nullptr;
  int localHandle = 0;
  int remoteHandle = 0;
  std::atomic<int> localPlayer{1};
  int frameDelay = 1;
  int inputSize = 10;
  uint8_t offlineInputs[2][kMaxInputSize] = {};
  std::atomic<bool> matchReady{false};
  std::atomic<bool> remoteCharacterReceived{false};

  // Guards session and every call into it; recursive because the rollback
  // library calls back into the session's owner from inside its calls.
  std::recursive_mutex sessionLock;

  // Held frame effects, oldest first (under sessionLock).
  std::vector<std::pair<int, EmuEvent *>> heldEffects;

 private:
  NetSession() = default;
  ~NetSession();
  NetSession(const NetSession &) = delete;
  NetSession &operator=(const NetSession &) = delete;

  void deleteSession();
  // Ends a session that has not connected within its time limit (under the lock).
  void checkConnectTimeLimit();
  double connectStartedAt_ = 0.0;
  void releaseConfirmedEffects(bool all);
  static int recordSize();  // GameManager's input record size, bounded

  // Rollback callbacks: the snapshot pool, the re-simulated frame, events.
  static bool onSaveGameState(unsigned char **buffer, int *length, int *checksum, int frame);
  static bool onLoadGameState(unsigned char *buffer, int length);
  static void onFreeBuffer(void *buffer);
  static bool onAdvanceFrame(int flags);
  static bool onSessionEvent(struct GGPOEvent *event);
};

// The endpoint key under which the remote player's messages arrive.
constexpr int kRemoteEndpointKey = 2;

// The match state flags and setup: process-wide, shared by the UI and the
// emulator thread without a lock.
extern std::atomic<bool> peerStarted;
extern std::atomic<bool> sessionRunning;
extern std::atomic<bool> peerPaused;
extern std::atomic<bool> connectionInterrupted;
extern std::atomic<bool> deleteDeferred;
extern std::atomic<int> requestedPlayer;
extern std::atomic<int> playerCharacters[3];  // indexed by player number 1 and 2
extern std::atomic<bool> playerConfirmed[3];  // indexed by player number 1 and 2
extern std::atomic<int> matchStage;
extern std::atomic<int> matchDifficulty;
extern std::atomic<int> matchCredits;
extern std::atomic<int> startOption;
