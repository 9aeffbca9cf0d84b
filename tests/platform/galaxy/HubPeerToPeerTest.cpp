#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "tests/platform/galaxy/HubTestSupport.h"

namespace {

using namespace hubtest;

constexpr uint64_t kAda = 1001, kBob = 1002, kCyd = 1003;

struct Pair {
  std::unique_ptr<Player> ada, bob;
  uint64_t lobby = 0;
};

Pair lobbyPair(hubwire::InProcessHub &hub) {
  Pair p;
  p.ada = connect(hub, kAda, hub.addUser(kAda, "Ada"));
  p.bob = connect(hub, kBob, hub.addUser(kBob, "Bob"));
  p.ada->client->CreateLobby(LOBBY_TYPE_PRIVATE, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  EXPECT_TRUE(p.ada->waitForPrefix("entered"));
  for (auto &l : p.ada->rec.lines())
    if (l.rfind("entered ", 0) == 0) p.lobby = std::strtoull(l.c_str() + 8, nullptr, 10);
  p.bob->client->JoinLobby(GalaxyID(p.lobby));
  EXPECT_TRUE(p.bob->waitFor("entered " + std::to_string(p.lobby) + " 0"));
  EXPECT_TRUE(p.ada->waitFor("member " + std::to_string(p.lobby) + " 1002 1"));
  return p;
}

// Reads every packet that arrives until count have come or none comes for a
// while (a bound against a hang, not a timing).
std::vector<std::vector<uint8_t>> receive(HubClient &c, size_t count, int idleRounds = 2000) {
  std::vector<std::vector<uint8_t>> got;
  int idle = 0;
  std::vector<uint8_t> buf(70000);
  while (got.size() < count && idle < idleRounds) {
    uint32_t size = 0;
    if (!c.IsP2PPacketAvailable(&size, 0)) {
      ++idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    idle = 0;
    GalaxyID sender;
    uint32_t n = 0;
    EXPECT_TRUE(c.ReadP2PPacket(buf.data(), static_cast<uint32_t>(buf.size()), &n, sender, 0));
    EXPECT_EQ(n, size);
    got.emplace_back(buf.begin(), buf.begin() + n);
  }
  return got;
}

TEST(HubPeerToPeer, ReliablePacketsArriveOnceAndInOrder) {
  hubwire::InProcessHub hub;
  Pair p = lobbyPair(hub);
  constexpr uint32_t kCount = 10000;
  std::thread reader([&] {
    auto got = receive(*p.bob->client, kCount, 5000);
    ASSERT_EQ(got.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
      uint32_t v = 0;
      ASSERT_EQ(got[i].size(), 4u + i % 64);
      std::memcpy(&v, got[i].data(), 4);
      ASSERT_EQ(v, i);
    }
  });
  std::vector<uint8_t> packet(4 + 64);
  for (uint32_t i = 0; i < kCount; ++i) {
    std::memcpy(packet.data(), &i, 4);
    ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), packet.data(), 4 + i % 64, P2P_SEND_RELIABLE, 0));
  }
  reader.join();
  uint32_t size = 0;
  EXPECT_FALSE(p.bob->client->IsP2PPacketAvailable(&size, 0));
}

TEST(HubPeerToPeer, SizesTargetsAndFailedReads) {
  hubwire::InProcessHub hub;
  Pair p = lobbyPair(hub);
  hub.addUser(kCyd, "Cyd");
  std::vector<uint8_t> big(65536, 7);
  struct Case {
    uint64_t to;
    uint32_t size;
    bool sent;
  } cases[] = {{kBob, 4096, true}, {kBob, 65535, true}, {kBob, 0, true}, {kBob, 65536, false},
               {kCyd, 10, false},  {999, 10, false},    {0, 10, false},  {kAda, 10, false}};
  for (const Case &c : cases)
    EXPECT_EQ(p.ada->client->SendP2PPacket(GalaxyID(c.to), big.data(), c.size, P2P_SEND_RELIABLE, 0), c.sent)
        << c.to << " " << c.size;
  auto got = receive(*p.bob->client, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].size(), 4096u);
  EXPECT_EQ(got[1].size(), 65535u);
  EXPECT_EQ(got[2].size(), 0u);

  // A read into a buffer too small fails and discards that packet only.
  ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), "first!", 6, P2P_SEND_RELIABLE, 0));
  ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), "2nd", 3, P2P_SEND_RELIABLE, 0));
  uint32_t size = 0;
  for (int i = 0; i < 5000; ++i) {
    if (p.bob->client->IsP2PPacketAvailable(&size, 0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char small[4] = {'#', '#', '#', '#'};
  GalaxyID sender;
  EXPECT_FALSE(p.bob->client->ReadP2PPacket(small, 3, &size, sender, 0));
  EXPECT_EQ(small[0], '#');
  got = receive(*p.bob->client, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::string(got[0].begin(), got[0].end()), "2nd");
  // Another channel has its own queue.
  ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), "c1", 2, P2P_SEND_RELIABLE, 1));
  for (int i = 0; i < 5000 && !p.bob->client->IsP2PPacketAvailable(&size, 1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(p.bob->client->IsP2PPacketAvailable(&size, 0));
  EXPECT_TRUE(p.bob->client->IsP2PPacketAvailable(&size, 1));
}

TEST(HubPeerToPeer, ConfiguredLossDropsAboutThatShareOfUnreliablePacketsOnly) {
  hubwire::Knobs knobs;
  knobs.loss = 0.2;
  knobs.seed = 7;
  hubwire::InProcessHub hub(knobs);
  Pair p = lobbyPair(hub);
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), &i, sizeof i, P2P_SEND_UNRELIABLE, 0));
    // The sender drops unreliable packets its socket cannot take: a reliable
    // mark on another channel lets the link drain every 50, so that only the
    // hub's loss counts here.
    if (i % 50 == 49) {
      ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), "mark", 4, P2P_SEND_RELIABLE, 1));
      uint32_t size = 0;
      for (int k = 0; k < 5000 && !p.bob->client->IsP2PPacketAvailable(&size, 1); ++k)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      char mark[4];
      GalaxyID sender;
      ASSERT_TRUE(p.bob->client->ReadP2PPacket(mark, sizeof mark, &size, sender, 1));
    }
  }
  // A reliable packet after them marks the end: it is never lost.
  ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), "end!!", 5, P2P_SEND_RELIABLE, 0));
  auto got = receive(*p.bob->client, kCount + 1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().size(), 5u);
  const double lost = 1.0 - static_cast<double>(got.size() - 1) / kCount;
  EXPECT_NEAR(lost, 0.2, 0.03);
}

TEST(HubPeerToPeer, LatencyAndJitterKeepReliableOrder) {
  hubwire::Knobs knobs;
  knobs.latencyMs = 5;
  knobs.jitterMs = 20;
  hubwire::InProcessHub hub(knobs);
  Pair p = lobbyPair(hub);
  for (uint32_t i = 0; i < 300; ++i)
    ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), &i, sizeof i, P2P_SEND_RELIABLE, 0));
  auto got = receive(*p.bob->client, 300);
  ASSERT_EQ(got.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    uint32_t v;
    std::memcpy(&v, got[i].data(), 4);
    EXPECT_EQ(v, i);
  }
}

TEST(HubPeerToPeer, TwoThreadsSendingAtOnceStayCorrect) {
  hubwire::InProcessHub hub;
  Pair p = lobbyPair(hub);
  constexpr uint32_t kEach = 2000;
  auto sender = [&](uint32_t tag) {
    for (uint32_t i = 0; i < kEach; ++i) {
      const uint32_t v[2] = {tag, i};
      ASSERT_TRUE(p.ada->client->SendP2PPacket(GalaxyID(kBob), v, sizeof v, P2P_SEND_RELIABLE, 0));
    }
  };
  std::thread a(sender, 1), b(sender, 2);
  auto got = receive(*p.bob->client, 2 * kEach);
  a.join();
  b.join();
  ASSERT_EQ(got.size(), 2 * kEach);
  uint32_t next[3] = {0, 0, 0};
  for (auto &g : got) {
    ASSERT_EQ(g.size(), 8u);
    uint32_t v[2];
    std::memcpy(v, g.data(), 8);
    ASSERT_TRUE(v[0] == 1 || v[0] == 2);
    EXPECT_EQ(v[1], next[v[0]]++);  // each thread's packets keep their order
  }
}

// The UI thread and the emulator thread calling at once, as the program does.
TEST(HubPeerToPeer, CallsFromTwoThreadsAtOnce) {
  hubwire::InProcessHub hub;
  Pair p = lobbyPair(hub);
  HubClient &a = *p.ada->client;
  const GalaxyID lobby(p.lobby);
  std::atomic<bool> done{false};
  std::thread emulator([&] {
    std::vector<uint8_t> buf(70000);
    while (!done) {
      a.ProcessData();
      uint32_t size = 0;
      GalaxyID sender;
      while (a.IsP2PPacketAvailable(&size, 0)) a.ReadP2PPacket(buf.data(), static_cast<uint32_t>(buf.size()), &size, sender, 0);
      a.SendP2PPacket(GalaxyID(kBob), "ggpo", 4, P2P_SEND_UNRELIABLE, 0);
      a.GetLobbyMemberByIndex(lobby, 1);
      a.RequestLeaderboardEntriesGlobal("leaderboard_1", 0, 6);
    }
  });
  Recorder extra;
  for (int i = 0; i < 300; ++i) {
    a.Register(LOBBY_DATA, static_cast<ILobbyDataListener *>(&extra));
    EXPECT_TRUE(a.SetLobbyData(lobby, "n", std::to_string(i).c_str()));
    char copy[200];
    a.GetLobbyDataCopy(lobby, "n", copy, sizeof copy);
    EXPECT_EQ(a.GetNumLobbyMembers(lobby), 2u);
    EXPECT_STREQ(a.GetPersonaName(), "Ada");
    a.RequestLobbyList(false);
    EXPECT_TRUE(a.SendP2PPacket(GalaxyID(kBob), &i, sizeof i, P2P_SEND_RELIABLE, 0));
    a.Unregister(LOBBY_DATA, static_cast<ILobbyDataListener *>(&extra));
    p.bob->process();
  }
  done = true;
  emulator.join();
  EXPECT_TRUE(p.bob->waitFor("data " + std::to_string(p.lobby) + " 0"));
}

// A hub that takes the sign-in and a lobby, then stops reading: unreliable
// packets that do not fit the socket are dropped at once, never waited for,
// and what does go out stays whole frames in the same wire format.
TEST(HubPeerToPeer, UnreliablePacketsToAHubThatStopsReadingAreDroppedNotWaited) {
  char folder[] = "/tmp/brkvey-stalled-hub-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/hub.sock";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  HubClient client(galaxy::client::parseProfile("hub=unix:" + path + "\nuser=1001\ntoken=ab\n"));
  client.Init("", "", false);
  const int hubSide = accept(listener, nullptr, nullptr);
  ASSERT_GE(hubSide, 0);
  client.SignIn();
  auto put = [&](const std::vector<uint8_t> &frame) {
    ASSERT_EQ(write(hubSide, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  };
  put(hubwire::Writer(hubwire::Msg::AuthResult).u8(1).u64(kAda).text("Ada").frame());
  put(hubwire::Writer(hubwire::Msg::LobbyState)
          .u8(0).u64(5).u64(kAda).u8(0).u32(2).u8(1)
          .u16(2).u64(kAda).text("Ada").u64(kBob).text("Bob")
          .u16(0)
          .frame());
  for (int i = 0; i < 5000 && client.GetNumLobbyMembers(GalaxyID(5)) != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(client.GetNumLobbyMembers(GalaxyID(5)), 2u);

  constexpr uint32_t kCount = 4000;  // 4 MB: far beyond what the socket holds
  std::vector<uint8_t> packet(1000, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < kCount; ++i) {
    std::memcpy(packet.data(), &i, 4);
    ASSERT_TRUE(client.SendP2PPacket(GalaxyID(kBob), packet.data(), 1000, P2P_SEND_UNRELIABLE, 0)) << i;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "no send waited for the hub";

  // What reached the hub: the sign-in, then whole packet frames in order.
  hubwire::FrameAssembler frames;
  uint8_t buf[64 * 1024];
  pollfd pf{hubSide, POLLIN, 0};
  while (poll(&pf, 1, 200) == 1) {
    const ssize_t n = read(hubSide, buf, sizeof buf);
    if (n <= 0) break;
    ASSERT_TRUE(frames.add(buf, static_cast<size_t>(n)));
  }
  const uint8_t *body = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(frames.next(&body, &size));
  EXPECT_EQ(static_cast<hubwire::Msg>(body[0]), hubwire::Msg::Hello);
  uint32_t packets = 0;
  int64_t last = -1;
  while (frames.next(&body, &size)) {
    hubwire::Reader r(body, size);
    ASSERT_EQ(static_cast<hubwire::Msg>(r.u8()), hubwire::Msg::SendPacket);
    EXPECT_EQ(r.u64(), kBob);
    EXPECT_EQ(r.u8(), 0);  // unreliable
    EXPECT_EQ(r.u8(), 0);  // channel
    uint32_t n = 0;
    const uint8_t *data = r.blob(hubwire::kMaxPacket, &n);
    ASSERT_TRUE(r.atEnd());
    ASSERT_EQ(n, 1000u);
    uint32_t v = 0;
    std::memcpy(&v, data, 4);
    EXPECT_GT(static_cast<int64_t>(v), last);
    last = v;
    ++packets;
  }
  EXPECT_GT(packets, 0u);
  EXPECT_LT(packets, kCount) << "the stalled hub made the sender drop some";
  client.Shutdown();
  close(hubSide);
  close(listener);
  unlink(path.c_str());
  rmdir(folder);
}

// Unregister against a dispatch running on another thread: once Unregister
// returns, the listener is never called again.
TEST(HubPeerToPeer, UnregisterExcludesARunningDispatch) {
  hubwire::InProcessHub hub;
  auto ada = connect(hub, kAda, hub.addUser(kAda, "Ada"));
  struct Counter : IFriendListListener {
    std::atomic<bool> unregistered{false};
    std::atomic<int> callsAfter{0};
    std::atomic<int> calls{0};
    void OnFriendListRetrieveSuccess() override {
      calls++;
      if (unregistered) callsAfter++;
      std::this_thread::yield();
    }
    void OnFriendListRetrieveFailure(FailureReason) override {}
  };
  for (int round = 0; round < 50; ++round) {
    Counter counter;
    ada->client->Register(FRIEND_LIST, &counter);
    for (int i = 0; i < 20; ++i) ada->client->RequestFriendList();
    std::atomic<bool> stop{false};
    std::thread pump([&] {
      while (!stop) ada->client->ProcessData();
    });
    while (counter.calls == 0) std::this_thread::yield();
    ada->client->Unregister(FRIEND_LIST, &counter);
    counter.unregistered = true;
    for (int i = 0; i < 5; ++i) ada->client->RequestFriendList();
    for (int i = 0; i < 200 && ada->client->pendingEvents(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    pump.join();
    ASSERT_EQ(counter.callsAfter, 0) << "round " << round;
    ada->client->ProcessData();
  }
}

}  // namespace
