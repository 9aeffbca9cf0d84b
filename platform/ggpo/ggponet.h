#pragma once

// Our rollback networking layer: a two-player peer-to-peer session that
// exchanges fixed-size input records, predicts the remote player's input,
// and rolls the game back through save / load / advance callbacks when a
// prediction turns out wrong. The game owns its state; the session only asks
// for snapshots and for re-simulated frames.
//
// Messages travel through a `Udp` transport that the program provides.

#include <cstdint>

enum GGPOErrorCode : int {
  GGPO_OK = 0,
  GGPO_ERRORCODE_SUCCESS = 0,
  GGPO_ERRORCODE_GENERAL_FAILURE = -1,
  GGPO_ERRORCODE_INVALID_SESSION = 1,
  GGPO_ERRORCODE_INVALID_PLAYER_HANDLE = 2,
  GGPO_ERRORCODE_PLAYER_OUT_OF_RANGE = 3,
  GGPO_ERRORCODE_PREDICTION_THRESHOLD = 4,
  GGPO_ERRORCODE_UNSUPPORTED = 5,
  GGPO_ERRORCODE_NOT_SYNCHRONIZED = 6,
  GGPO_ERRORCODE_IN_ROLLBACK = 7,
  GGPO_ERRORCODE_INPUT_DROPPED = 8,
  GGPO_ERRORCODE_PLAYER_DISCONNECTED = 9,
  GGPO_ERRORCODE_INVALID_REQUEST = 10,
  GGPO_ERRORCODE_SYNC_TEST_FAILED = 11,
};

inline bool GGPO_SUCCEEDED(int result) { return result == GGPO_OK; }

constexpr int GGPO_MAX_PLAYERS = 2;
constexpr int GGPO_MAX_INPUT_BYTES = 64;      // per player and frame
constexpr int GGPO_MAX_PREDICTION_FRAMES = 8; // frames the session may run past the last confirmed input
constexpr int GGPO_SAVED_STATES = GGPO_MAX_PREDICTION_FRAMES + 2;  // snapshots alive at most
constexpr int GGPO_MAX_MESSAGE_BYTES = 4092;  // largest message handed to the transport

enum GGPOPlayerType : int { GGPO_PLAYERTYPE_LOCAL = 0, GGPO_PLAYERTYPE_REMOTE = 1 };

// A player as the program describes it when adding it to a session.
struct GGPOPlayer {
  int size;         // sizeof(GGPOPlayer)
  int type;         // GGPOPlayerType
  int playerNumber; // 1 or 2
  int endpointKey;  // remote players: the transport key their messages arrive under
};

using GGPOPlayerHandle = int;

enum GGPOEventCode : int {
  GGPO_EVENTCODE_CONNECTED_TO_PEER = 1000,
  GGPO_EVENTCODE_SYNCHRONIZING_WITH_PEER = 1001,
  GGPO_EVENTCODE_SYNCHRONIZED_WITH_PEER = 1002,
  GGPO_EVENTCODE_RUNNING = 1003,
  GGPO_EVENTCODE_DISCONNECTED_FROM_PEER = 1004,
  GGPO_EVENTCODE_TIMESYNC = 1005,
  GGPO_EVENTCODE_CONNECTION_INTERRUPTED = 1006,
  GGPO_EVENTCODE_CONNECTION_RESUMED = 1007,
};

struct GGPOEvent {
  int code;
  int framesAhead;  // GGPO_EVENTCODE_TIMESYNC: frames this machine runs ahead
  int player;       // the player the event concerns (0 when none)
  int count;        // GGPO_EVENTCODE_SYNCHRONIZING_WITH_PEER: round trips done
  int total;        //   ... and needed
};

// The game's side of a session. Every callback runs inside a session call
// made by the program (idle, add local input, advance frame).
struct GGPOSessionCallbacks {
  bool (*beginGame)(const char *game) = nullptr;
  // Save the current state: set *buffer, *length (and optionally *checksum).
  bool (*saveGameState)(unsigned char **buffer, int *length, int *checksum, int frame) = nullptr;
  bool (*loadGameState)(unsigned char *buffer, int length) = nullptr;
  bool (*logGameState)(char *filename, unsigned char *buffer, int length) = nullptr;
  void (*freeBuffer)(void *buffer) = nullptr;
  // Re-simulate one frame: synchronize input, run the frame, call advanceFrame.
  bool (*advanceFrame)(int flags) = nullptr;
  bool (*onEvent)(GGPOEvent *event) = nullptr;
};

// Milliseconds of a monotonic clock; replaceable for tests.
using GGPOClock = uint64_t (*)(void *context);
