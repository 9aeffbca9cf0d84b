// Two rollback sessions in one process, joined by a fake lossy network on a
// fake clock, each driving a small deterministic game.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Peer2PeerBackend.h"
#include "platform/ggpo/Udp.h"

namespace {

constexpr int kInputSize = 10;
// Each machine registers its remote player under this key, sendPacket expects it as the
// destination and pollPackets reports it as the source, so both sides can share one number.
constexpr int kRemoteKey = 2;

// Both sessions and the network read this one clock and the tests move it by hand, so delivery
// times and session timeouts are measured on the same scale.
uint64_t g_now = 0;  // fake milliseconds
uint64_t fakeClock(void *) { return g_now; }

// ------------------------------------------------------------ the network

struct Packet {
  // Earliest fake time at which pollPackets hands the packet over.
  uint64_t deliverAt;
  // Network-wide send counter that breaks ties between packets due in the same millisecond, which
  // keeps the delivery order repeatable.
  uint64_t order;
  std::vector<uint8_t> bytes;
};

// Carries packets both ways and may drop, copy or delay them. The generator has a fixed seed, so a
// test meets the same losses and delays on a repeated run.
struct Network {
  double loss = 0.0, duplicate = 0.0;
  int jitterMs = 0;
  // Stops new sends in both directions. Packets already in an inbox still arrive, so a test that
  // needs instant silence must also clear the inbox.
  bool blocked = false;
  std::mt19937 rng{12345};
  uint64_t order = 0;
  std::array<std::vector<Packet>, 2> inbox;  // by receiving side

  void send(int to, const uint8_t *data, int length) {
    if (blocked) return;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops everything.
    if (u(rng) < loss) return;
    const int copies = u(rng) < duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      std::uniform_int_distribution<int> j(0, jitterMs);
      // Five milliseconds of base delay plus the jitter: with jitterMs at 150, a packet sent at
      // 1000 is due between 1005 and 1155. Both copies of a duplicate draw their own delay, so
      // they can arrive apart, and a later packet can overtake an earlier one.
      inbox[static_cast<size_t>(to)].push_back(
          {g_now + 5 + static_cast<uint64_t>(j(rng)), order++, std::vector<uint8_t>(data, data + length)});
    }
  }
};

class FakeUdp final : public Udp {
 public:
  FakeUdp(Network &net, int self) : net_(net), self_(self) {}
  void sendPacket(const uint8_t *message, int length, int destinationKey) override {
    EXPECT_EQ(destinationKey, kRemoteKey);
    EXPECT_LE(length, GGPO_MAX_MESSAGE_BYTES);
    net_.send(1 - self_, message, length);
    // Recorded even when the network drops the packet, so tag() works without depending on
    // delivery.
    last.assign(message, message + length);
    ++sent;
  }
  bool pollPackets(Callbacks &sink) override {
    // Due packets are moved out and the rest stay for a later poll. The box is in send order,
    // which jitter makes different from arrival order, hence the sort before delivery.
    auto &box = net_.inbox[static_cast<size_t>(self_)];
    std::vector<Packet> due;
    for (auto it = box.begin(); it != box.end();) {
      if (it->deliverAt <= g_now) {
        due.push_back(std::move(*it));
        it = box.erase(it);
      } else {
        ++it;
      }
    }
    std::sort(due.begin(), due.end(), [](const Packet &a, const Packet &b) {
      return a.deliverAt != b.deliverAt ? a.deliverAt < b.deliverAt : a.order < b.order;
    });
    for (const Packet &p : due) sink.onMsg(kRemoteKey, p.bytes.data(), static_cast<int>(p.bytes.size()));
    return true;
  }
  int sent = 0;
  std::vector<uint8_t> last;  // the last message sent

  // Reads the first two bytes of the last message as a little-endian number: bytes 0x34, 0x12 give
  // 0x1234. Before this side has sent anything the result is 0.
  uint16_t tag() const { return last.size() >= 2 ? static_cast<uint16_t>(last[0] | last[1] << 8) : 0; }

 private:
  Network &net_;
  int self_;
};

// ------------------------------------------------------------ the game

struct GameState {
  // Folds in the inputs of each frame run so far, so one wrong input in an early frame also shows
  // in the hashes of later frames. The struct holds plain values without pointers because a load
  // copies its bytes back with memcpy.
  uint64_t hash = 0x12345678;
  int32_t position[2] = {0, 0};
  int32_t frame = 0;
};

// The result depends on the order of the calls, so swapped inputs give another hash. Unsigned
// arithmetic wraps, which makes overflow harmless here.
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}

// Expects the two players' records back to back, player 1 first, so player 2's begins at byte 10.
// The result depends on the state and these bytes alone, which is what makes a re-run after a
// rollback reproducible.
void runGameFrame(GameState &s, const uint8_t *inputs) {
  for (int p = 0; p < 2; ++p) {
    const uint8_t *in = inputs + p * kInputSize;
    s.position[p] += static_cast<int>(in[0]) - static_cast<int>(in[1]);
    // The offset of 256 tells the players apart: a byte of 3 is mixed in as 3 for player 1 and as
    // 259 for player 2.
    for (int i = 0; i < kInputSize; ++i) s.hash = mix(s.hash, in[i] + 256u * static_cast<unsigned>(p));
  }
  s.hash = mix(s.hash, static_cast<uint64_t>(s.frame));
  ++s.frame;
}

// Scripted input: changes every few frames, so predictions are often wrong.
void scriptedInput(int player, int frame, uint8_t *out) {
  // The output depends only on player and frame, so a test can work out afterwards what was
  // played. For player 1 at frame 14 the phase is 2, so the first byte is (74 + 1) & 3 = 3 and the
  // second is 26 & 1 = 0.
  std::memset(out, 0, kInputSize);
  const int phase = frame / (player == 1 ? 7 : 11);
  out[0] = static_cast<uint8_t>((phase * 37 + player) & 3);
  out[1] = static_cast<uint8_t>((phase * 13) & 1);
  // Brings the last byte of the record into play late in a match: phase 128 starts at frame 896
  // for player 1 and at frame 1408 for player 2.
  out[9] = static_cast<uint8_t>(phase & 0x80 ? 1 : 0);
}

// ------------------------------------------------------------ one machine

struct Machine;
// The session callbacks capture nothing and get no context argument, so this is how they find
// their machine. Set it through Scope before calling a session.
Machine *g_current = nullptr;  // the machine whose session is being called

struct Machine {
  // Just as many slots as the session may keep saved, so a session that holds on to more makes
  // save fail and is counted in saveFailures.
  static constexpr int kPool = GGPO_SAVED_STATES;

  int index = 0;   // 0 or 1 (network side)
  int player = 1;  // player number
  GameState game;
  FakeUdp udp;
  GGPOSession *session = nullptr;
  // The session gets raw pointers into this array, so it must stay in place for as long as the
  // session lives.
  std::array<GameState, kPool> pool{};
  std::array<bool, kPool> used{};
  int alive = 0, maxAlive = 0, saveFailures = 0;
  // A re-run after a rollback overwrites the hash made from predicted input, so a confirmed frame
  // ends up with its final result.
  std::map<int, uint64_t> hashAfter;  // frame -> state hash after it (last run wins)
  std::vector<int> events;
  // Displayed frames still to be skipped after a time sync event; tick counts it down.
  int waitFrames = 0;
  int predictionStalls = 0;
  // Counts new frames run by tick; re-runs during a rollback are left out.
  int framesRun = 0;

  Machine(Network &net, int side, int playerNumber, int delay, int notifyMs = 5000, int timeoutMs = 300000)
      : index(side), player(playerNumber), udp(net, side) {
    GGPOSessionCallbacks cb;
    cb.beginGame = [](const char *) { return true; };
    cb.saveGameState = [](unsigned char **buffer, int *length, int *, int) {
      return g_current->save(buffer, length);
    };
    cb.loadGameState = [](unsigned char *buffer, int length) {
      EXPECT_EQ(length, static_cast<int>(sizeof(GameState)));
      std::memcpy(&g_current->game, buffer, sizeof(GameState));
      return true;
    };
    cb.freeBuffer = [](void *buffer) { g_current->release(buffer); };
    cb.advanceFrame = [](int) {
      g_current->simulate();
      return true;
    };
    cb.onEvent = [](GGPOEvent *e) {
      g_current->events.push_back(e->code);
      // One less than the reported lead: a lead of 4 makes tick skip three frames, and a lead of 1
      // or less skips none.
      if (e->code == GGPO_EVENTCODE_TIMESYNC) g_current->waitFrames = e->framesAhead - 1;
      return true;
    };
    GGPOSessionOptions options;
    options.clock = fakeClock;
    options.seed = 1000 + static_cast<uint64_t>(side);
    // Set before the session exists, so a callback made during creation or set-up already finds
    // this machine.
    Scope s(this);
    session = ggpoCreatePeerToPeer(cb, "test", 2, kInputSize, &udp, options);
    GGPOPlayerHandle local = 0, remote = 0;
    EXPECT_EQ(session->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, player, 0}, &local), GGPO_OK);
    // 3 - player swaps 1 and 2, which gives the other side's player number.
    EXPECT_EQ(session->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, 3 - player, kRemoteKey}, &remote), GGPO_OK);
    // tick passes player where addLocalInput takes a handle, so the two must be equal.
    EXPECT_EQ(local, player);
    EXPECT_EQ(session->setFrameDelay(local, delay), GGPO_OK);
    session->setDisconnectTimeout(timeoutMs);
    session->setDisconnectNotifyStart(notifyMs);
  }
  ~Machine() {
    // Deleting the session hands its saved states back through freeBuffer, which needs g_current.
    // The pool and the udp member outlive this body, so they are still valid then. A count above
    // zero afterwards means a state was not returned.
    Scope s(this);
    delete session;
    EXPECT_EQ(alive, 0);
  }

  // Restores the previous machine instead of null, so scopes can nest: an inner one for b gives
  // way to the outer one for a when it ends.
  struct Scope {
    Machine *previous;
    explicit Scope(Machine *m) : previous(g_current) { g_current = m; }
    ~Scope() { g_current = previous; }
  };

  bool save(unsigned char **buffer, int *length) {
    for (int i = 0; i < kPool; ++i) {
      if (!used[static_cast<size_t>(i)]) {
        used[static_cast<size_t>(i)] = true;
        pool[static_cast<size_t>(i)] = game;
        *buffer = reinterpret_cast<unsigned char *>(&pool[static_cast<size_t>(i)]);
        *length = sizeof(GameState);
        maxAlive = std::max(maxAlive, ++alive);
        return true;
      }
    }
    // Reached when no slot is free. The buffer and length stay unset, so the caller has to heed
    // the false result.
    ++saveFailures;
    return false;
  }
  void release(void *buffer) {
    for (int i = 0; i < kPool; ++i) {
      if (buffer == &pool[static_cast<size_t>(i)]) {
        // Catches a slot that is released twice. A pointer from outside the pool matches no slot,
        // and the state it should have freed then shows up in the destructor's count.
        EXPECT_TRUE(used[static_cast<size_t>(i)]);
        used[static_cast<size_t>(i)] = false;
        --alive;
      }
    }
  }

  // One frame of the game with the session's inputs (also used to re-run).
  void simulate() {
    // tick calls this for a new frame and the advanceFrame callback calls it for a re-run, so both
    // take the same path. A failed assertion returns from this function alone and leaves the
    // session on its frame.
    uint8_t inputs[2 * kInputSize];
    ASSERT_EQ(session->synchronizeInput(inputs, sizeof inputs, nullptr), GGPO_OK);
    const int frame = session->currentFrame();
    // After a rollback the loaded state must belong to the frame the session is about to run; a
    // wrong state would be noticed here.
    ASSERT_EQ(frame, game.frame);
    runGameFrame(game, inputs);
    hashAfter[frame] = game.hash;
    // Comes last because it moves the session on: the inputs, the frame number and the hash above
    // all belong to the frame being finished.
    session->advanceFrame();
  }

  // What the runtime does once per displayed frame.
  void tick() {
    Scope s(this);
    // Runs before the wait check because it can raise a time sync event, which then takes effect
    // in this same tick.
    session->idle(0);
    if (waitFrames > 0) {
      --waitFrames;
      return;
    }
    uint8_t input[kInputSize];
    scriptedInput(player, session->currentFrame(), input);
    const GGPOErrorCode r = session->addLocalInput(player, input, kInputSize);
    if (r == GGPO_ERRORCODE_PREDICTION_THRESHOLD) ++predictionStalls;
    // A refused input means no frame is run, so the frame number stands still and the next tick
    // offers the same scripted input again.
    if (r != GGPO_OK) return;
    simulate();
    ++framesRun;
  }

  int rollbacks() const { return static_cast<Peer2PeerBackend *>(session)->rollbacks(); }
  int confirmed() const { return session->confirmedFrame(); }
};

// Runs both machines on the fake clock; machine b's frames come every
// periodB milliseconds (a's every 16.67).
void run(Machine &a, Machine &b, int frames, double periodB = 1000.0 / 60.0) {
  // Kept as doubles so that the fraction of a millisecond is not lost: from 1000, a ticks at 1001,
  // 1017, 1034 and 1050 instead of drifting. The frames argument is a frame number to reach, not a
  // count, and the loop ends when either machine gets there.
  double nextA = static_cast<double>(g_now), nextB = static_cast<double>(g_now);
  while (a.session->currentFrame() < frames && b.session->currentFrame() < frames) {
    ++g_now;
    if (static_cast<double>(g_now) >= nextA) {
      a.tick();
      nextA += 1000.0 / 60.0;
    }
    if (static_cast<double>(g_now) >= nextB) {
      b.tick();
      nextB += periodB;
    }
    // A stalled pair would loop forever without this limit on the clock. FAIL leaves this function
    // only, so the calling test goes on to its own checks.
    if (g_now > 10'000'000) FAIL() << "no progress";
  }
}

void expectSameConfirmedStates(const Machine &a, const Machine &b) {
  // Frames past this point may still rest on predicted input on one side, so their hashes can
  // rightly differ.
  const int upTo = std::min(a.confirmed(), b.confirmed());
  // Without this, a match that confirmed nothing would pass with next to nothing compared.
  ASSERT_GT(upTo, 0);
  for (int f = 0; f <= upTo; ++f) {
    ASSERT_TRUE(a.hashAfter.count(f) && b.hashAfter.count(f)) << "frame " << f;
    ASSERT_EQ(a.hashAfter.at(f), b.hashAfter.at(f)) << "frame " << f;
  }
}

class Rollback : public ::testing::Test {
 protected:
  // The clock is a global that outlives a test, so each test has to begin from the same time.
  void SetUp() override { g_now = 1000; }
};

TEST_F(Rollback, LossyJitteryNetworkStaysInLockstep) {
  Network net;
  net.loss = 0.2;
  // With the base delay, packets take up to 155 ms, about nine frames, so they arrive well out of
  // order.
  net.jitterMs = 150;
  net.duplicate = 0.05;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  run(a, b, 5000);
  expectSameConfirmedStates(a, b);
  // The run stops once either machine reaches frame 5000, so this lets confirmation trail by up to
  // about a hundred frames.
  EXPECT_GT(a.confirmed(), 4900);
  EXPECT_GT(a.rollbacks() + b.rollbacks(), 100) << "the scripted inputs should force rollbacks";
  std::printf("rollbacks %d + %d, max states alive %d / %d, frames run %d / %d\n", a.rollbacks(), b.rollbacks(),
              a.maxAlive, b.maxAlive, a.framesRun, b.framesRun);
  EXPECT_LE(a.maxAlive, GGPO_SAVED_STATES);
  EXPECT_LE(b.maxAlive, GGPO_SAVED_STATES);
  EXPECT_EQ(a.saveFailures + b.saveFailures, 0);
  for (const Machine *m : {&a, &b}) {
    EXPECT_NE(std::find(m->events.begin(), m->events.end(), GGPO_EVENTCODE_CONNECTED_TO_PEER), m->events.end());
    EXPECT_NE(std::find(m->events.begin(), m->events.end(), GGPO_EVENTCODE_SYNCHRONIZED_WITH_PEER), m->events.end());
    EXPECT_NE(std::find(m->events.begin(), m->events.end(), GGPO_EVENTCODE_RUNNING), m->events.end());
    EXPECT_EQ(std::count(m->events.begin(), m->events.end(), GGPO_EVENTCODE_DISCONNECTED_FROM_PEER), 0);
  }
}

TEST_F(Rollback, HandshakeReportsEveryRoundTripThenRuns) {
  Network net;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  run(a, b, 10);
  const std::vector<int> &e = a.events;
  // One connected, four synchronizing, one synchronized and one running event make seven; the
  // assertion also guards the indexing below.
  ASSERT_GE(e.size(), 7u);
  EXPECT_EQ(e[0], GGPO_EVENTCODE_CONNECTED_TO_PEER);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(e[static_cast<size_t>(i)], GGPO_EVENTCODE_SYNCHRONIZING_WITH_PEER);
  EXPECT_EQ(e[5], GGPO_EVENTCODE_SYNCHRONIZED_WITH_PEER);
  EXPECT_EQ(e[6], GGPO_EVENTCODE_RUNNING);
}

TEST_F(Rollback, FrameDelayShiftsTheLocalInputByOneFrame) {
  Network net;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  // Ticks come every millisecond here, so one side may already have run frames when both report
  // that they are running. That is why the frame below is read from the session and not taken as
  // 0.
  while (!static_cast<Peer2PeerBackend *>(a.session)->running() ||
         !static_cast<Peer2PeerBackend *>(b.session)->running()) {
    ++g_now;
    a.tick();
    b.tick();
  }
  Machine::Scope s(&a);
  // Scripted first bytes stay within 0 to 3, so the 7 cannot be mistaken for scripted input.
  uint8_t mine[kInputSize] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const int f = a.session->currentFrame();
  ASSERT_EQ(a.session->addLocalInput(1, mine, kInputSize), GGPO_OK);
  uint8_t both[2 * kInputSize];
  ASSERT_EQ(a.session->synchronizeInput(both, sizeof both, nullptr), GGPO_OK);
  uint8_t earlier[kInputSize] = {};
  // With a delay of 1, frame f plays what was added at f - 1. At frame 0 nothing was added
  // earlier, so zeros are expected.
  if (f > 0) scriptedInput(1, f - 1, earlier);
  EXPECT_EQ(std::memcmp(both, earlier, kInputSize), 0) << "frame " << f << " runs on the input added a frame earlier";
  // Moves the session on without running the game, so game.frame falls behind; a later a.tick()
  // would fail the frame check in simulate.
  a.session->advanceFrame();
  uint8_t next[kInputSize] = {};
  ASSERT_EQ(a.session->addLocalInput(1, next, kInputSize), GGPO_OK);
  ASSERT_EQ(a.session->synchronizeInput(both, sizeof both, nullptr), GGPO_OK);
  // The zeros just added belong to the following frame; this one plays the record added before the
  // advance.
  EXPECT_EQ(std::memcmp(both, mine, kInputSize), 0);
}

TEST_F(Rollback, PredictionStopsEightFramesPastTheLastConfirmedInput) {
  Network net;
  Machine a(net, 0, 1, 0), b(net, 1, 2, 0);
  while (!static_cast<Peer2PeerBackend *>(a.session)->running() ||
         !static_cast<Peer2PeerBackend *>(b.session)->running()) {
    ++g_now;
    a.tick();
    b.tick();
  }
  net.blocked = true;  // b's inputs stop arriving
  // Packets from b that are already under way would confirm more frames after the number is read
  // below, so they are thrown away first.
  net.inbox[0].clear();
  const int confirmed = a.session->confirmedFrame();
  int ran = 0;
  for (int i = 0; i < 20; ++i) {
    const int before = a.framesRun;
    a.tick();
    ran += a.framesRun - before;
  }
  Machine::Scope s(&a);
  // currentFrame is the next frame to run, so the last one run is one less. With a limit of 8 and
  // frame 10 confirmed, frame 18 is the last to run and currentFrame reads 19.
  EXPECT_EQ(a.session->currentFrame() - 1 - confirmed, GGPO_MAX_PREDICTION_FRAMES) << "ran " << ran;
  uint8_t input[kInputSize] = {};
  EXPECT_EQ(a.session->addLocalInput(1, input, kInputSize), GGPO_ERRORCODE_PREDICTION_THRESHOLD);
  EXPECT_GT(a.predictionStalls, 0);
}

TEST_F(Rollback, SilenceInterruptsResumesAndFinallyDisconnects) {
  Network net;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  run(a, b, 60);
  // Packets already under way still land within 5 ms. The two loops below therefore stop on either
  // side of the 5000 ms notice, at 4900 and 5100 ms.
  net.blocked = true;
  // 4.9 seconds of silence: nothing yet.
  for (int i = 0; i < 4900; ++i) {
    ++g_now;
    Machine::Scope s(&a);
    a.session->idle(0);
  }
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_CONNECTION_INTERRUPTED), 0);
  for (int i = 0; i < 200; ++i) {
    ++g_now;
    Machine::Scope s(&a);
    a.session->idle(0);
  }
  // Exactly one: the notice is not repeated while the silence lasts.
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_CONNECTION_INTERRUPTED), 1);
  net.blocked = false;
  for (int i = 0; i < 500; ++i) {
    ++g_now;
    Machine::Scope sa(&a);
    a.session->idle(0);
    // Becomes the current machine until the block ends, so a's call has to come before it.
    Machine::Scope sb(&b);
    b.session->idle(0);
  }
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_CONNECTION_RESUMED), 1);
  EXPECT_EQ(a.events.back(), GGPO_EVENTCODE_CONNECTION_RESUMED);

  net.blocked = true;
  // 301 steps of one second pass the 300000 ms timeout. The steps are small enough to count as the
  // peer's silence, unlike the single 20 second jump in LongGapBetweenCallsIsNotThePeersSilence.
  for (int i = 0; i < 301; ++i) {
    g_now += 1000;
    Machine::Scope s(&a);
    a.session->idle(0);
  }
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_DISCONNECTED_FROM_PEER), 1);
  // The game goes on: the departed player's input reads as zeros, flagged.
  Machine::Scope s(&a);
  uint8_t input[kInputSize] = {1};
  ASSERT_EQ(a.session->addLocalInput(1, input, kInputSize), GGPO_OK);
  uint8_t both[2 * kInputSize];
  int flags = 0;
  ASSERT_EQ(a.session->synchronizeInput(both, sizeof both, &flags), GGPO_OK);
  // The value has bit 1 set, which stands for the second player in GGPO's disconnect mask.
  EXPECT_EQ(flags, 2);
}

TEST_F(Rollback, LongGapBetweenCallsIsNotThePeersSilence) {
  Network net;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  run(a, b, 60);
  // Four times the 5000 ms notice, but in one jump with no call in between, so the session cannot
  // tell whether the peer was silent and must not blame it.
  g_now += 20000;  // both machines paused, nobody called the session
  Machine::Scope s(&a);
  a.session->idle(0);
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_CONNECTION_INTERRUPTED), 0);
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_DISCONNECTED_FROM_PEER), 0);
}

TEST_F(Rollback, FastClockIsToldToWait) {
  Network net;
  net.jitterMs = 20;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  // b ticks every 15.15 ms against 16.67 ms for a, so it gains about one frame in ten until it is
  // told to wait.
  run(a, b, 3000, 1000.0 / 66.0);  // b runs 10% fast
  expectSameConfirmedStates(a, b);
  EXPECT_GT(std::count(b.events.begin(), b.events.end(), GGPO_EVENTCODE_TIMESYNC), 0);
  // The slower machine must not be asked to wait as well, or the two would not close the gap.
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_TIMESYNC), 0);
}

TEST_F(Rollback, MessagesOfAnotherSessionAreIgnored) {
  Network net;
  Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
  run(a, b, 100);
  // A message with a tag the session does not know, and garbage.
  ggpo::Message stale;
  stale.tag = 0xBEEF;
  stale.type = ggpo::MsgType::Input;
  // Nines do not occur in the scripted input, so if these records were taken as b's, the state
  // hashes would differ.
  uint8_t records[kInputSize * 3] = {9, 9, 9};
  stale.inputs = records;
  stale.inputCount = 3;
  stale.inputSize = kInputSize;
  // A believable frame number, so that the message is not turned away for its range and the
  // unknown tag is what counts.
  stale.startFrame = b.session->currentFrame();
  uint8_t bytes[256];
  const size_t n = ggpo::writeMessage(stale, bytes, sizeof bytes);
  ASSERT_GT(n, 0u);
  // Goes straight into a's inbox and is due at once, without passing through the network's loss
  // and delay.
  net.inbox[0].push_back({g_now, 0, std::vector<uint8_t>(bytes, bytes + n)});
  // Too short to hold even the type byte, which sits at offset 4.
  net.inbox[0].push_back({g_now, 1, std::vector<uint8_t>{1, 2, 3}});
  const int rollbacks = a.rollbacks();
  run(a, b, 400);
  expectSameConfirmedStates(a, b);
  (void)rollbacks;
}

// One message from the peer with a frame number far outside what the peer
// can be at (here sent in a's name to the fast machine b). It is dropped:
// time sync still asks the fast machine to wait, and both machines stay in
// lockstep. Before, a sender frame near the top of the int range overflowed
// and switched time sync off (or stalled b) for the rest of the match.
TEST_F(Rollback, PeerFrameNumbersOutOfRangeAreDroppedAndTimeSyncGoesOn) {
  constexpr int32_t kMax = 2147483647;
  const struct {
    const char *what;
    ggpo::MsgType type;
    int32_t startFrame, ackFrame, senderFrame;
    uint8_t count;
    int8_t advantage;
    int32_t timestampFromNow;
  } cases[] = {
      {"sender frame at the top", ggpo::MsgType::Input, 0, -1, kMax, 0, 0, 0},
      {"sender frame just below an overflow", ggpo::MsgType::Input, 0, -1, kMax - 75, 0, 0, 0},
      {"sender frame far ahead", ggpo::MsgType::Input, 0, -1, 1000000, 0, 0, 0},
      {"inputs far ahead", ggpo::MsgType::Input, kMax - 2, -1, 100, 3, 0, 0},
      {"ack far ahead", ggpo::MsgType::Input, 0, kMax, 100, 0, 0, 0},
      {"ack message far ahead", ggpo::MsgType::InputAck, 0, kMax, 0, 0, 0, 0},
      {"ack below the start", ggpo::MsgType::InputAck, 0, -1000, 0, 0, 0, 0},
      {"advantage at the bottom", ggpo::MsgType::QualityReport, 0, 0, 0, 0, -128, 0},
      {"pong from the future", ggpo::MsgType::QualityReply, 0, 0, 0, 0, 0, 5000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each case resets the clock itself. With a new network
    // as well, the cases differ only in the message put in.
    g_now = 1000;
    Network net;
    net.jitterMs = 20;
    Machine a(net, 0, 1, 1), b(net, 1, 2, 1);
    run(a, b, 60, 1000.0 / 66.0);
    ggpo::Message m;
    // Taken from a message a has really sent, so b accepts this one as coming from its peer. The
    // 60 frames above make sure there is one.
    m.tag = a.udp.tag();
    m.sequence = 60000;
    m.type = c.type;
    uint8_t records[3 * kInputSize] = {1, 1, 1};
    m.startFrame = c.startFrame;
    m.ackFrame = c.ackFrame;
    m.senderFrame = c.senderFrame;
    m.inputCount = c.count;
    m.inputSize = kInputSize;
    m.inputs = records;
    m.frameAdvantage = c.advantage;
    // The offset places the stamp relative to the present: 5000 claims a moment five seconds
    // ahead, and the sum is cut to the 32 bits the field holds.
    m.timestamp = static_cast<uint32_t>(g_now + static_cast<uint64_t>(c.timestampFromNow));
    uint8_t bytes[256];
    const size_t n = ggpo::writeMessage(m, bytes, sizeof bytes);
    ASSERT_GT(n, 0u);
    // Side 1 is b, the fast machine whose time sync is being tested.
    net.inbox[1].push_back({g_now, 0, std::vector<uint8_t>(bytes, bytes + n)});
    run(a, b, 3000, 1000.0 / 66.0);
    expectSameConfirmedStates(a, b);
    EXPECT_GT(std::count(b.events.begin(), b.events.end(), GGPO_EVENTCODE_TIMESYNC), 0);
    EXPECT_EQ(std::count(a.events.begin(), a.events.end(), GGPO_EVENTCODE_TIMESYNC), 0);
    // Within a hundred frames of the target, so a message that stalled b for good would fail here.
    EXPECT_GT(b.confirmed(), 2900);
  }
}

// ------------------------------------------------------------ parser

TEST(RollbackMessages, ParserRejectsWhatDoesNotFit) {
  ggpo::Message m;
  m.type = ggpo::MsgType::Input;
  uint8_t records[4 * kInputSize] = {};
  m.inputs = records;
  m.inputCount = 4;
  m.inputSize = kInputSize;
  uint8_t bytes[256];
  const size_t n = ggpo::writeMessage(m, bytes, sizeof bytes);
  // The input body has 14 fixed bytes before its records: 14 + 4 * 10 makes 54 bytes after the
  // header.
  ASSERT_EQ(n, static_cast<size_t>(ggpo::kHeaderBytes + 14 + 4 * kInputSize));
  ggpo::Message out;
  EXPECT_TRUE(ggpo::parseMessage(bytes, n, out));
  EXPECT_EQ(out.inputCount, 4);
  // Tries each shorter length, from empty to one byte missing, so a record that is cut off is
  // refused too.
  for (size_t cut = 0; cut < n; ++cut) EXPECT_FALSE(ggpo::parseMessage(bytes, cut, out)) << cut;
  bytes[4] = 99;  // unknown type
  EXPECT_FALSE(ggpo::parseMessage(bytes, n, out));
  // The valid type is put back so that the record count alone causes the next refusal.
  bytes[4] = static_cast<uint8_t>(ggpo::MsgType::Input);
  bytes[ggpo::kHeaderBytes + 12] = ggpo::kMaxInputsPerMessage + 1;  // too many records
  // Passes the whole buffer because n would already be too short for the larger count, and the
  // refusal would then prove nothing about the limit.
  EXPECT_FALSE(ggpo::parseMessage(bytes, sizeof bytes, out));
  EXPECT_EQ(ggpo::writeMessage(m, bytes, 10), 0u);  // does not fit
}

// ------------------------------------------------------------ sync test

GameState g_syncGame;
std::array<GameState, 16> g_syncPool;
std::array<bool, 16> g_syncUsed;
GGPOSession *g_sync = nullptr;
// When set, a re-run of one frame ends in a different state than its first run.
bool g_breakDeterminism = false;

TEST(SyncTest, RerunsEveryFrameAndCatchesNondeterminism) {
  for (bool broken : {false, true}) {
    // These globals keep their values between the two passes, so the second must not inherit the
    // first one's state or used slots.
    g_syncGame = GameState{};
    g_syncUsed.fill(false);
    g_breakDeterminism = broken;
    GGPOSessionCallbacks cb;
    cb.saveGameState = [](unsigned char **buffer, int *length, int *, int) {
      for (size_t i = 0; i < g_syncPool.size(); ++i)
        if (!g_syncUsed[i]) {
          g_syncUsed[i] = true;
          g_syncPool[i] = g_syncGame;
          *buffer = reinterpret_cast<unsigned char *>(&g_syncPool[i]);
          *length = sizeof(GameState);
          return true;
        }
      return false;
    };
    cb.loadGameState = [](unsigned char *buffer, int) {
      std::memcpy(&g_syncGame, buffer, sizeof(GameState));
      return true;
    };
    cb.freeBuffer = [](void *buffer) {
      for (size_t i = 0; i < g_syncPool.size(); ++i)
        if (buffer == &g_syncPool[i]) g_syncUsed[i] = false;
    };
    cb.advanceFrame = [](int) {
      uint8_t inputs[2 * kInputSize];
      g_sync->synchronizeInput(inputs, sizeof inputs, nullptr);
      runGameFrame(g_syncGame, inputs);
      // runGameFrame has already counted up, so 500 means that frame 499 was just run. The first
      // run happens in the loop below, not in this callback, so it keeps the true hash and a
      // single flipped bit tells the two apart.
      if (g_breakDeterminism && g_syncGame.frame == 500) g_syncGame.hash ^= 1;  // only on re-runs
      g_sync->advanceFrame();
      return true;
    };
    g_sync = ggpoCreateSyncTest(cb, "test", 2, kInputSize, 1);
    ASSERT_NE(g_sync, nullptr);
    GGPOErrorCode result = GGPO_OK;
    // Stops at the first error, so the broken pass ends soon after the altered frame while the
    // sound one goes through 2000 frames.
    for (int f = 0; f < 2000 && result == GGPO_OK; ++f) {
      uint8_t input[kInputSize];
      for (int p = 1; p <= 2; ++p) {
        scriptedInput(p, f, input);
        // One session plays both sides here, so both players' inputs are added locally before the
        // frame is read.
        ASSERT_EQ(g_sync->addLocalInput(p, input, kInputSize), GGPO_OK);
      }
      uint8_t inputs[2 * kInputSize];
      g_sync->synchronizeInput(inputs, sizeof inputs, nullptr);
      runGameFrame(g_syncGame, inputs);
      // A mismatch between a first run and its re-run is reported through this result.
      result = g_sync->advanceFrame();
    }
    if (broken) {
      EXPECT_EQ(result, GGPO_ERRORCODE_SYNC_TEST_FAILED);
    } else {
      EXPECT_EQ(result, GGPO_OK);
      // The frames run again must not be counted twice.
      EXPECT_EQ(g_sync->currentFrame(), 2000);
    }
    delete g_sync;
    g_sync = nullptr;
    // Deleting the session has to give back each saved state, including after a failed comparison.
    EXPECT_EQ(std::count(g_syncUsed.begin(), g_syncUsed.end(), true), 0);
  }
}

}  // namespace
