// The peer channel's framing and the control messages, bytes in and state out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Emulator/EmuEvent.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "platform/galaxy/GalaxyApi.h"
#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Udp.h"
#include "tests/Emulator/online/FakeNetworking.h"
#include "tests/Emulator/support/FakeClock.h"

namespace {

using galaxy::api::GalaxyID;

constexpr uint64_t kPeer = 0x1100000000000002ull;
constexpr uint64_t kStranger = 0x1100000000000099ull;

struct PeerNetworking final : FakeNetworking {
  void push(std::vector<uint8_t> bytes, uint64_t sender = kPeer) { FakeNetworking::push(std::move(bytes), sender); }
};

std::vector<uint8_t> bytesOf(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> control(int32_t type, std::initializer_list<int32_t> ints = {}, int extraByte = -1) {
  std::vector<uint8_t> m;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  put(type);
  for (int32_t v : ints) put(v);
  if (extraByte >= 0) m.push_back(static_cast<uint8_t>(extraByte));
  return m;
}

// A clock state as the chip holds it after reset.
std::vector<uint8_t> clockState() {
  const int32_t f[20] = {0, 0, 0, 0x04, 1, 0x99, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> s;
  for (int32_t v : f)
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return s;
}

struct Records final : Udp::Callbacks {
  std::vector<std::vector<uint8_t>> messages;
  void onMsg(int key, const uint8_t *data, int length) override {
    EXPECT_EQ(key, kRemoteEndpointKey);
    messages.emplace_back(data, data + length);
  }
};

class PeerChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    P2PChannel::setNetworkingForTesting(&net);
    P2PChannel::getInstance().peerId = kPeer;
    NetSession::getInstance().localPlayer = 1;
    playerCharacters[1] = playerCharacters[2] = -1;
    matchStage = matchDifficulty = -1;
  }
  void TearDown() override {
    P2PChannel::getInstance().close();
    P2PChannel::setNetworkingForTesting(nullptr);
  }
  Records pump() {
    Records r;
    NetSession::getInstance().receivePackets(r);
    return r;
  }
  PeerNetworking net;
};

TEST_F(PeerChannel, RollbackPacketsBecomeRecordsAndTheRestIsSorted) {
  net.push(bytesOf("ggpo"));                 // empty message
  net.push(bytesOf("ggpoABC"));              // three bytes
  net.push(bytesOf("gg"));                   // too short: dropped
  net.push(bytesOf("ggpoXYZ"), kStranger);   // not our peer: dropped
  net.push(bytesOf("QUIT"));                 // upper case: a control type far above 10, dropped
  net.push(control(1, {3}));                 // Stage 3
  Records r = pump();
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_TRUE(r.messages[0].empty());
  EXPECT_EQ(r.messages[1], bytesOf("ABC"));
  EXPECT_EQ(matchStage, 3);
  EXPECT_EQ(P2PChannel::getInstance().peerId, kPeer);
  EXPECT_TRUE(net.waiting.empty());
}

TEST_F(PeerChannel, QuitClosesTheChannelAndDropsTheRestOfThePoll) {
  net.push(bytesOf("ggpo1"));
  net.push(bytesOf("quit, and more"));  // only the first four bytes count
  net.push(bytesOf("ggpo2"));
  Records r = pump();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], bytesOf("1"));
  EXPECT_EQ(P2PChannel::getInstance().peerId, 0u);
}

TEST_F(PeerChannel, OversizedPacketIsDiscardedInsteadOfStallingTheChannel) {
  net.push(std::vector<uint8_t>(70000, 'g'));
  net.push(bytesOf("ggpoOK"));
  Records r = pump();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], bytesOf("OK"));
}

TEST_F(PeerChannel, RecordBufferFillsThenResumesOnTheNextPoll) {
  std::vector<uint8_t> big = bytesOf("ggpo");
  big.resize(4000, 7);
  for (int i = 0; i < 20; ++i) net.push(big);  // 20 x 3998 bytes of records: more than 65536
  Records first = pump();
  EXPECT_EQ(first.messages.size(), 16u);  // 16 x (2 + 3996) fit, the 17th does not
  EXPECT_EQ(net.waiting.size(), 4u);
  Records second = pump();
  EXPECT_EQ(second.messages.size(), 4u);
}

// A flood of control messages is read a bounded batch per poll: the emulator
// thread gets back to its frame, and nothing is lost.
TEST_F(PeerChannel, AFloodIsReadABoundedBatchPerPoll) {
  const size_t flood = P2PChannel::kMaxPacketsPerCall + 100;
  for (size_t i = 0; i < flood; ++i) net.push(control(static_cast<int32_t>(ControlMessageType::PeerStarted)));
  net.push(bytesOf("ggpoLast"));
  Records first = pump();
  EXPECT_TRUE(first.messages.empty());
  EXPECT_EQ(net.waiting.size(), 101u);
  Records second = pump();
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(second.messages[0], bytesOf("Last"));
  EXPECT_TRUE(net.waiting.empty());
}

// A service that reports a packet it then fails to hand out does not hang the poll.
TEST_F(PeerChannel, AServiceThatKeepsAnUnreadablePacketDoesNotHangThePoll) {
  struct StuckNetworking final : FakeNetworking {
    bool ReadP2PPacket(void *, uint32_t, uint32_t *outSize, GalaxyID &, uint8_t) override {
      *outSize = 0;
      return false;
    }
  } stuck;
  stuck.push(bytesOf("ggpoX"), kPeer);
  P2PChannel::setNetworkingForTesting(&stuck);
  Records r = pump();
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(stuck.waiting.size(), 1u);
  P2PChannel::setNetworkingForTesting(&net);
}

TEST_F(PeerChannel, SendsCheckPeerAndLength) {
  P2PChannel &c = P2PChannel::getInstance();
  EXPECT_EQ(c.sendReliable("abcd", 4), 1);
  EXPECT_EQ(c.sendUnreliable("abcd", 0), 0);
  std::vector<uint8_t> tooLong(P2PChannel::kMaxPacket + 1);
  EXPECT_EQ(c.sendReliable(tooLong.data(), static_cast<int>(tooLong.size())), 0);
  c.peerId = 0;
  EXPECT_EQ(c.sendReliable("abcd", 4), 0);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_TRUE(net.sent[0].second);
}

struct ControlCase {
  const char *name;
  std::vector<uint8_t> message;
  int localPlayer;
  bool accepted;
};

TEST(ControlMessages, AcceptOnlyWhatThePeerMaySay) {
  std::vector<uint8_t> matchState = control(0);
  const std::vector<uint8_t> clock = clockState();
  matchState.insert(matchState.end(), clock.begin(), clock.end());
  std::vector<uint8_t> badClock = matchState;
  badClock[4] = 0x5A;  // seconds 0x5A is not BCD
  std::vector<uint8_t> shortMatchState(matchState.begin(), matchState.end() - 1);

  const ControlCase cases[] = {
      {"negative type", control(-1, {0}), 2, false},
      {"type above 10", control(11, {0}), 2, false},
      {"shorter than its type", control(1), 2, false},
      {"stage -1", control(1, {-1}), 2, true},
      {"stage 4", control(1, {4}), 2, true},
      {"stage 5", control(1, {5}), 2, false},
      {"difficulty 3", control(5, {3}), 2, true},
      {"difficulty -2", control(5, {-2}), 2, false},
      {"character of the peer", control(2, {1, 3}, 1), 2, true},
      {"character -1", control(2, {1, -1}, 0), 2, true},
      {"character 4", control(2, {1, 4}, 0), 2, false},
      {"character of player 3", control(2, {3, 0}, 0), 2, false},
      {"character for our own player", control(2, {2, 0}, 0), 2, false},
      {"character without its flag byte", control(2, {1, 0}), 2, false},
      {"match state to the guest", matchState, 2, true},
      {"match state to the host", matchState, 1, false},
      {"match state with a bad clock", badClock, 2, false},
      {"match state cut short", shortMatchState, 2, false},
      {"peer paused", control(3), 1, true},
      {"credits", control(8, {99}), 1, true},
      {"stage option", control(10, {2}), 1, true},
  };
  for (const ControlCase &c : cases) {
    EXPECT_EQ(controlMessageAcceptable(c.message.data(), static_cast<int>(c.message.size()), c.localPlayer, false),
              c.accepted)
        << c.name;
  }
  EXPECT_FALSE(controlMessageAcceptable(matchState.data(), static_cast<int>(matchState.size()), 2, true))
      << "no clock state once the game runs";
}

TEST_F(PeerChannel, ControlMessagesChangeTheMatchSetup) {
  NetSession::getInstance().localPlayer = 2;
  net.push(control(5, {2}));
  net.push(control(2, {1, 3}, 1));
  net.push(control(2, {2, 1}, 1));  // claims to be us: dropped
  net.push(control(8, {12}));
  net.push(control(6));
  pump();
  EXPECT_EQ(matchDifficulty, 2);
  EXPECT_EQ(playerCharacters[1], 3);
  EXPECT_TRUE(playerConfirmed[1]);
  EXPECT_EQ(playerCharacters[2], -1);
  EXPECT_EQ(matchCredits, 12);
  EXPECT_TRUE(peerStarted);
  EXPECT_TRUE(NetSession::getInstance().remoteCharacterReceived);
}

TEST_F(PeerChannel, StaleQuitOfAnEarlierMatchDoesNotEndTheNextOne) {
  net.push(bytesOf("quit"));
  net.push(bytesOf("ggpo-old"));
  NetSession &s = NetSession::getInstance();
  requestedPlayer = 1;
  s.startHost();
  ASSERT_TRUE(s.hasSession());
  EXPECT_TRUE(net.waiting.empty()) << "what waited belonged to the earlier match";
  s.idle();
  EXPECT_TRUE(s.hasSession());
  EXPECT_EQ(P2PChannel::getInstance().peerId, kPeer);
  // A quit now ends this match: the session goes at the next idle.
  net.push(bytesOf("quit"));
  s.idle();
  s.idle();
  EXPECT_FALSE(s.hasSession());
  EXPECT_EQ(P2PChannel::getInstance().peerId, 0u);
  s.startSinglePlayer();
}

}  // namespace

namespace {

TEST_F(PeerChannel, GuestKeepsPlayingItsOwnPlayerAfterThePeerLeft) {
  NetSession &s = NetSession::getInstance();
  requestedPlayer = 2;
  s.startGuest();
  ASSERT_TRUE(s.hasSession());
  EXPECT_EQ(s.localPlayer, 2);
  peerStarted = true;  // the host had entered its game
  s.endSession(false, false);
  ASSERT_FALSE(s.hasSession());
  EXPECT_TRUE(peerStarted && sessionRunning && s.matchReady) << "the game goes on offline";

  uint8_t mine[10] = {0x11}, other[10] = {0x22};
  ASSERT_TRUE(s.addLocalInput(mine, 0));
  ASSERT_TRUE(s.addLocalInput(other, 1));
  uint8_t both[20];
  ASSERT_TRUE(s.synchronizeInput(both));
  EXPECT_EQ(both[0], 0x22) << "player 1, the departed host";
  EXPECT_EQ(both[10], 0x11) << "player 2, this machine";

  s.startSinglePlayer();  // the next game starts as player 1 again
  ASSERT_TRUE(s.addLocalInput(mine, 0));
  ASSERT_TRUE(s.synchronizeInput(both));
  EXPECT_EQ(both[0], 0x11);
  requestedPlayer = 0;
}

}  // namespace

namespace {

int drainEvents() {
  int n = 0;
  while (EmuEvent *e = EventQueue::pop()) {
    delete e;
    ++n;
  }
  return n;
}

TEST_F(PeerChannel, FrameEffectsWaitForConfirmationAndGoWithARollback) {
  NetSession &s = NetSession::getInstance();
  GameManager &gm = GameManager::getInstance();
  drainEvents();
  s.startSinglePlayer();
  EmulatorAchievementEvent::post(3);
  EXPECT_EQ(drainEvents(), 1) << "offline, effects are posted at once";

  requestedPlayer = 1;
  s.startHost();
  ASSERT_TRUE(s.hasSession());
  drainEvents();  // the connect event
  EmulatorAchievementEvent::post(4);
  EmulatorHighScoreEvent::post(1200);
  s.idle();
  EXPECT_EQ(drainEvents(), 0) << "frame 0 is not confirmed by the peer yet";
  gm.scheduleGameOver(441);
  {
    KS__ScopedLock lock(&gm.callbacksLock);
    ASSERT_EQ(gm.scheduledCallbacks.size(), 1u);
    EXPECT_EQ(gm.scheduledCallbacks.begin()->second.sessionFrame, 0);
  }
  // A rollback to frame 0 undoes what frame 0 raised.
  s.dropEffectsFrom(0);
  EXPECT_EQ(drainEvents(), 0);
  {
    KS__ScopedLock lock(&gm.callbacksLock);
    EXPECT_TRUE(gm.scheduledCallbacks.empty());
  }
  // What is still held when the match ends stands: the game goes on.
  EmulatorAchievementEvent::post(5);
  s.endSession(false, false);
  EXPECT_EQ(drainEvents(), 1);
  s.startSinglePlayer();
}

}  // namespace

namespace {

TEST_F(PeerChannel, StartHandshakeSetsTheThreeReadyFlags) {
  NetSession &s = NetSession::getInstance();
  requestedPlayer = 1;
  s.startHost();
  ASSERT_TRUE(s.hasSession());
  EXPECT_FALSE(peerStarted || sessionRunning || s.matchReady) << "a new match waits for its peer";

  // Host: both characters known -> the match state goes out and the match is ready.
  s.sendCharacter(2, true);
  EXPECT_FALSE(s.matchReady);
  net.push(control(2, {2, 1}, 1));
  net.push(control(6));
  pump();
  EXPECT_TRUE(peerStarted);
  EXPECT_TRUE(s.matchReady);
  ASSERT_GE(net.sent.size(), 2u);
  const auto &last = net.sent.back();
  EXPECT_TRUE(last.second) << "control messages go reliable";
  EXPECT_EQ(last.first[0], 0) << "the last packet is the match state";
  s.endSession(false, false);

  // Guest: the match state arrives and makes the match ready.
  requestedPlayer = 2;
  s.startGuest();
  EXPECT_FALSE(s.matchReady);
  std::vector<uint8_t> matchState = control(0);
  const std::vector<uint8_t> clock = clockState();
  matchState.insert(matchState.end(), clock.begin(), clock.end());
  net.push(matchState);
  pump();
  EXPECT_TRUE(s.matchReady);
  s.endSession(false, false);
  requestedPlayer = 0;
  s.startSinglePlayer();
}

}  // namespace

namespace {

// The events of a drain, by kind: "lobby error", "wait" / "hide" with the
// reason, anything else as "other".
std::vector<std::string> eventNames() {
  std::vector<std::string> names;
  while (EmuEvent *e = EventQueue::pop()) {
    if (dynamic_cast<EmulatorLobbyErrorEvent *>(e))
      names.push_back("lobby error");
    else if (auto *w = dynamic_cast<EmulatorShowWaitEvent *>(e))
      names.push_back(std::string(w->show ? "wait " : "hide ") + std::to_string(w->reason));
    else
      names.push_back("other");
    delete e;
  }
  return names;
}

// The rollback layer's own time-outs start once it is connected; a peer that
// never answers ends the start after the connection's time limit, as a
// disconnect would: the host goes on alone with the peer-lost notice, the
// guest is sent back with the lobby error.
TEST_F(PeerChannel, ASessionThatNeverConnectsEndsAfterItsTimeLimit) {
  NetSession &s = NetSession::getInstance();
  GameManager &gm = GameManager::getInstance();
  struct Case {
    int requestedPlayer;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {1, {"hide 0", "wait 1"}},
      {2, {"lobby error", "hide 0", "hide 0", "wait 1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("player " + std::to_string(c.requestedPlayer));
    FakeClock clock;
    gm.setClock(&clock);
    requestedPlayer = c.requestedPlayer;
    if (c.requestedPlayer == 2)
      s.startGuest();
    else
      s.startHost();
    ASSERT_TRUE(s.hasSession());
    eventNames();  // the connect event

    clock.advance(NetSession::kConnectTimeLimitSeconds - 0.5);
    s.idle();
    EXPECT_TRUE(s.hasSession()) << "still within the time limit";
    EXPECT_TRUE(eventNames().empty());
    clock.advance(1.0);
    s.idle();
    EXPECT_FALSE(s.hasSession());
    EXPECT_EQ(eventNames(), c.events);
    if (c.requestedPlayer == 1) {
      EXPECT_TRUE(peerStarted && sessionRunning && s.matchReady) << "the host goes on alone";
    }
    gm.setClock(nullptr);
  }

  // A session that is running is left to the rollback layer's own time-outs.
  FakeClock clock;
  gm.setClock(&clock);
  requestedPlayer = 1;
  s.startHost();
  sessionRunning = true;
  clock.advance(10 * NetSession::kConnectTimeLimitSeconds);
  s.idle();
  EXPECT_TRUE(s.hasSession());
  s.endSession(false, false);
  eventNames();
  gm.setClock(nullptr);
  requestedPlayer = 0;
  s.startSinglePlayer();
}

}  // namespace

namespace {

// What the rollback layer would call back with: captured by a factory that
// still builds the real session.
GGPOSessionCallbacks capturedCallbacks;
GGPOSession *capturingFactory(const GGPOSessionCallbacks &callbacks, int inputSize, Udp *transport) {
  capturedCallbacks = callbacks;
  return ggpoCreatePeerToPeer(callbacks, "brkvey", 2, inputSize, transport);
}

// The host sends its setup as it connects, which may be before the guest's
// session exists; the guest's start drops whatever waited on the channel. So
// the host sends it again once both sessions run, and ahead of the match state.
TEST_F(PeerChannel, TheHostSendsItsSetupAgainOnceThePeerRunsAndBeforeTheMatchState) {
  NetSession &s = NetSession::getInstance();
  NetSession::setSessionFactoryForTesting(capturingFactory);
  auto typesSent = [&] {
    std::vector<int> types;
    for (const auto &[bytes, reliable] : net.sent) {
      EXPECT_TRUE(reliable);
      types.push_back(bytes.size() >= 4 ? bytes[0] : -1);
    }
    net.sent.clear();
    return types;
  };
  GGPOEvent running{};
  running.code = GGPO_EVENTCODE_RUNNING;
  for (int player : {1, 2}) {
    SCOPED_TRACE("player " + std::to_string(player));
    requestedPlayer = player;
    if (player == 1)
      s.startHost();
    else
      s.startGuest();
    ASSERT_TRUE(s.hasSession());
    matchStage = 2;
    matchDifficulty = 3;
    matchCredits = 20;
    net.sent.clear();
    capturedCallbacks.onEvent(&running);
    if (player == 2) {
      EXPECT_TRUE(typesSent().empty()) << "the guest has no setup to send";
    } else {
      EXPECT_EQ(typesSent(), (std::vector<int>{1, 5, 8, 10}));
      const std::vector<uint8_t> credits = control(8, {20});
      s.sendMatchState();
      ASSERT_EQ(net.sent.size(), 5u);
      EXPECT_EQ(net.sent[2].first, credits);
      EXPECT_EQ(typesSent(), (std::vector<int>{1, 5, 8, 10, 0}));
    }
    s.endSession(false, false);
  }
  NetSession::setSessionFactoryForTesting(nullptr);
  requestedPlayer = 0;
  s.startSinglePlayer();
}

}  // namespace
