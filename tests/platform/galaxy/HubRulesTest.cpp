// The hub's rules against clients that do not follow them, driven through
// the hub's logic directly (connections are numbers, time is given).

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>

#include "platform/galaxy/hub/Hub.h"
#include "platform/galaxy/hub/HubServer.h"
#include "platform/galaxy/hub/Token.h"
#include "tests/platform/galaxy/HubTestSupport.h"

namespace {

using namespace hubwire;

// Stands in for the network side of the hub: each frame sent is filed under its connection number,
// and each connection the hub wants closed is listed. Nothing is really closed here, so a test
// that needs the link gone reports it with hub.disconnected itself.
struct Recording : HubOutput {
  std::map<uint64_t, std::vector<std::vector<uint8_t>>> frames;
  std::vector<uint64_t> closed;
  void send(uint64_t conn, const std::vector<uint8_t> &frame, bool) override { frames[conn].push_back(frame); }
  void closeAfterFlush(uint64_t conn) override { closed.push_back(conn); }
  // Types of the frames a connection got, in order.
  std::vector<Msg> types(uint64_t conn) {
    std::vector<Msg> out;
    // Byte 4 is the message type, because four length bytes come first. The fields start at byte
    // 5, which is why the readers in these tests skip five bytes.
    for (auto &f : frames[conn]) out.push_back(static_cast<Msg>(f[4]));
    return out;
  }
  size_t count(uint64_t conn, Msg m) {
    size_t n = 0;
    // A connection that got nothing counts as 0: the lookup in types makes an empty entry for it.
    for (auto t : types(conn)) n += t == m;
    return n;
  }
};

// Built by appending: GCC 12 warns wrongly on a one-letter literal plus a string.
std::string tagged(const char *tag, uint64_t u) {
  std::string s = tag;
  s += std::to_string(u);
  return s;
}

// A hub over a fresh in-memory database, with the test playing the server: it announces
// connections, feeds whole frames and gives the time. storage and out must stay declared before
// hub, since hub is built from both and members are built in declaration order.
struct HubRules : ::testing::Test {
  std::unique_ptr<HubStorage> storage = openSqliteStorage(":memory:", nullptr);
  Recording out;
  Hub hub{*storage, out, Knobs{}};
  // Handed to the hub with each frame. It moves only when a test assigns it, so limits in time can
  // be checked to the millisecond without waiting.
  int64_t now = 1000;

  void SetUp() override {
    for (uint64_t u : {1, 2, 3}) {
      StoredUser s;
      s.id = u;
      s.name = tagged("u", u);
      // Storage gets only the hash of the token. User 2, for example, is named u2 and signs in
      // with the text t2.
      s.tokenHash = sha256(tagged("t", u));
      storage->putUser(s);
    }
  }
  // False is the hub's verdict that the connection must go. A request that is well formed but not
  // permitted still returns true.
  bool feed(uint64_t conn, const std::vector<uint8_t> &frame) { return hub.received(conn, frame.data(), frame.size(), now); }
  // The ASSERTs leave only this helper when they fail; the calling test runs on. Tests mostly use
  // the user's number as the connection number too.
  void signIn(uint64_t conn, uint64_t user) {
    hub.connected(conn);
    ASSERT_TRUE(feed(conn, Writer(Msg::Hello).u16(kProtocolVersion).u64(user).text(tagged("t", user)).frame()));
    ASSERT_EQ(hub.userOf(conn), user);
  }
  uint64_t lastLobby(uint64_t conn) {
    // Searches from the newest frame back, so after several creations the latest answer counts.
    // The result byte is skipped and the id returned; 0 means that there was no answer or that it
    // carried no lobby.
    for (auto it = out.frames[conn].rbegin(); it != out.frames[conn].rend(); ++it) {
      if (static_cast<Msg>((*it)[4]) != Msg::LobbyCreated) continue;
      Reader r(it->data() + 5, it->size() - 5);
      r.u8();
      return r.u64();
    }
    return 0;
  }
  std::vector<uint8_t> packetTo(uint64_t to) { return Writer(Msg::SendPacket).u64(to).u8(1).u8(0).blob("hi", 2).frame(); }
};

TEST_F(HubRules, MalformedMessagesCloseOnlyTheirConnection) {
  signIn(1, 1);
  signIn(2, 2);
  // Each entry breaks one rule. The second sign-in is a correct Hello for user 1 and is wrong only
  // because its connection has already signed in.
  const std::vector<std::vector<uint8_t>> bad = {
      Writer(Msg::JoinLobby).u32(7).frame(),                        // a field cut short
      Writer(Msg::FriendList).u8(0).frame(),                        // bytes after the last field
      Writer(static_cast<Msg>(0x55)).frame(),                       // no such message
      Writer(Msg::AuthResult).u8(1).u64(1).text("x").frame(),       // a hub's message
      Writer(Msg::SetLobbyData).u64(1).text(std::string(2048, 'k')).text("v").frame(),  // a key too long
      Writer(Msg::StoreAchievements).u16(31).frame(),               // too many names
      Writer(Msg::SendPacket).u64(2).u8(1).u8(0).u32(65536).frame(),  // a packet too big
      Writer(Msg::Hello).u16(kProtocolVersion).u64(1).text("t1").frame(),  // a second sign-in
      {0, 0, 0, 0},                                                  // an empty frame
  };
  // Each frame gets a connection of its own, so one verdict can't influence the next. Numbers
  // start at 10 to keep clear of connections 1 and 2, and conn - 10 is the index of the entry that
  // failed.
  uint64_t conn = 10;
  for (const auto &frame : bad) {
    signIn(conn, 3);
    EXPECT_FALSE(feed(conn, frame)) << "frame " << conn - 10;
    // The hub only returns its verdict; the test then reports the link as down, as a server would,
    // before user 3 signs in again.
    hub.disconnected(conn, now);
    ++conn;
  }
  // The others are served as before.
  out.frames.clear();
  EXPECT_TRUE(feed(1, Writer(Msg::FriendList).frame()));
  EXPECT_EQ(out.types(1), (std::vector<Msg>{Msg::Friends}));
}

TEST_F(HubRules, NothingButSignInBeforeSignInAndAWrongTokenIsRefused) {
  hub.connected(1);
  EXPECT_FALSE(feed(1, Writer(Msg::FriendList).frame()));
  hub.connected(2);
  // t2 is a real token, but it belongs to user 2. The hub must compare it with the digest of the
  // user named in the Hello, not accept it because somebody has it.
  EXPECT_TRUE(feed(2, Writer(Msg::Hello).u16(kProtocolVersion).u64(1).text("t2").frame()));
  EXPECT_EQ(hub.userOf(2), 0u);
  // Only connection 2 is listed. The refused sign-in is closed through the output, after its
  // AuthResult, while connection 1 was rejected by the return value alone.
  EXPECT_EQ(out.closed, (std::vector<uint64_t>{2}));
  // Anything after a refused sign-in is ignored until the link closes.
  EXPECT_TRUE(feed(2, Writer(Msg::FriendList).frame()));
  EXPECT_EQ(out.types(2), (std::vector<Msg>{Msg::AuthResult}));
}

TEST_F(HubRules, PacketsGoOnlyToLobbyPeersAndForAFewMinutesAfter) {
  signIn(1, 1);
  signIn(2, 2);
  signIn(3, 3);
  ASSERT_TRUE(feed(1, Writer(Msg::CreateLobby).u8(2).u32(2).u8(1).frame()));
  const uint64_t lobby = lastLobby(1);
  ASSERT_NE(lobby, 0u);
  ASSERT_TRUE(feed(2, Writer(Msg::JoinLobby).u64(lobby).frame()));
  // Users 1 and 2 share the lobby and user 3 is outside it. Packets that may not be relayed are
  // dropped without a penalty: feed has to return true in each row.
  struct Step {
    const char *what;
    int64_t at;
    uint64_t from, to;
    bool relayed;
  } steps[] = {{"lobby peer", 1000, 1, 2, true},
               {"no shared lobby", 1000, 3, 2, false},
               {"to oneself", 1000, 1, 1, false},
               {"unknown user", 1000, 1, 99, false}};
  for (const Step &s : steps) {
    out.frames.clear();
    now = s.at;
    ASSERT_TRUE(feed(s.from, packetTo(s.to)));
    // s.to is a user id, but it also works as the connection number here because signIn was called
    // with equal numbers.
    EXPECT_EQ(out.count(s.to, Msg::Packet), s.relayed ? 1u : 0u) << s.what;
  }
  // The clock still stands at 1000 from the last step, so the time allowed after leaving runs from
  // 1000.
  ASSERT_TRUE(feed(2, Writer(Msg::LeaveLobby).u64(lobby).frame()));
  // The end of the period is exclusive: one millisecond before it the packet is still relayed, at
  // exactly kRecentPeerMs it is not.
  const std::pair<int64_t, bool> after[] = {{1000 + Hub::kRecentPeerMs - 1, true}, {1000 + Hub::kRecentPeerMs, false}};
  for (const auto &[at, relayed] : after) {
    out.frames.clear();
    now = at;
    ASSERT_TRUE(feed(1, packetTo(2)));
    EXPECT_EQ(out.count(2, Msg::Packet), relayed ? 1u : 0u) << at;
  }
}

TEST_F(HubRules, OnlyTheOwnerChangesALobbyAndOnlyOneselfReadsAchievements) {
  signIn(1, 1);
  signIn(2, 2);
  ASSERT_TRUE(feed(1, Writer(Msg::CreateLobby).u8(2).u32(2).u8(1).frame()));
  const uint64_t lobby = lastLobby(1);
  ASSERT_TRUE(feed(2, Writer(Msg::JoinLobby).u64(lobby).frame()));
  // Drops the answers and notices of creating and joining, so that the checks for empty lists
  // below see only the effect of the refused changes.
  out.frames.clear();
  // User 2 is a member but not the owner. Both requests are well formed, so the link stays, but
  // neither member is told of a change.
  ASSERT_TRUE(feed(2, Writer(Msg::SetLobbyData).u64(lobby).text("k").text("v").frame()));
  ASSERT_TRUE(feed(2, Writer(Msg::SetJoinable).u64(lobby).u8(0).frame()));
  // This one comes from the owner, so only the value can be the reason for the refusal.
  ASSERT_TRUE(feed(1, Writer(Msg::SetLobbyData).u64(lobby).text("k").text("\xFF").frame()));  // not UTF-8
  EXPECT_TRUE(out.frames[1].empty());
  EXPECT_TRUE(out.frames[2].empty());
  ASSERT_TRUE(feed(2, Writer(Msg::GetAchievements).u64(1).frame()));
  // Unlike the lobby changes, this refusal is answered: the asked user's id comes back, followed
  // by a zero byte.
  ASSERT_EQ(out.frames[2].size(), 1u);
  Reader r(out.frames[2][0].data() + 5, out.frames[2][0].size() - 5);
  EXPECT_EQ(r.u64(), 1u);
  EXPECT_EQ(r.u8(), 0);  // refused
}

TEST_F(HubRules, ALobbyNeverHoldsMoreThanAskedAndSizesAreBounded) {
  signIn(1, 1);
  signIn(2, 2);
  signIn(3, 3);
  const struct {
    uint32_t max;
    bool created;
  } sizes[] = {{0, false}, {17, false}, {1, true}, {2, true}};
  for (const auto &c : sizes) {
    out.frames.clear();
    ASSERT_TRUE(feed(1, Writer(Msg::CreateLobby).u8(2).u32(c.max).u8(1).frame()));
    EXPECT_EQ(lastLobby(1) != 0, c.created) << c.max;
  }
  const uint64_t lobby = lastLobby(1);
  ASSERT_TRUE(feed(2, Writer(Msg::JoinLobby).u64(lobby).frame()));
  out.frames.clear();
  // Users 1 and 2 hold both places, so the third join must be answered with the lobby's id and the
  // code for full.
  ASSERT_TRUE(feed(3, Writer(Msg::JoinLobby).u64(lobby).frame()));
  ASSERT_EQ(out.frames[3].size(), 1u);
  Reader r(out.frames[3][0].data() + 5, out.frames[3][0].size() - 5);
  EXPECT_EQ(r.u64(), lobby);
  EXPECT_EQ(r.u8(), 2);  // full
}

// A client that never reads: its queue at the hub stays bounded, and once
// reliable packets no longer fit, its link is closed (the sender sees state 4).
TEST(HubServerBounds, AReaderThatNeverReadsIsCutOff) {
  using namespace hubtest;
  InProcessHub hub;
  auto ada = connect(hub, 1001, hub.addUser(1001, "Ada"));
  const std::string slowToken = hub.addUser(1002, "Slow");
  ada->client->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  ASSERT_TRUE(ada->waitForPrefix("entered"));
  uint64_t lobby = 0;
  // The recorded line reads "entered <id> <result>". Parsing starts after the eight characters of
  // "entered " and stops at the next space.
  for (auto &l : ada->rec.lines())
    if (l.rfind("entered ", 0) == 0) lobby = std::strtoull(l.c_str() + 8, nullptr, 10);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Cuts off the five characters of the scheme, as in unix:/run/x.sock, since the socket call
  // wants the bare path.
  const std::string path = hub.address().substr(5);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // This is the system's connect; the helper of the same name in hubtest takes a hub, and the
  // argument types decide between them.
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  // The join follows the sign-in without waiting for an answer. Nothing in this test ever reads
  // from fd, which is what makes the client slow.
  for (const auto &f : {Writer(Msg::Hello).u16(kProtocolVersion).u64(1002).text(slowToken).frame(),
                        Writer(Msg::JoinLobby).u64(lobby).frame()})
    ASSERT_EQ(send(fd, f.data(), f.size(), 0), static_cast<ssize_t>(f.size()));
  // Packets go only to lobby peers, so sending must not start before the hub has let the slow
  // client in.
  ASSERT_TRUE(ada->waitFor("member " + std::to_string(lobby) + " 1002 1"));
  // Stays below the 65536 bytes that the hub refuses as too big, so the queue is what ends the
  // link. The loop offers at most 2000 of these, 120 MB in all.
  std::vector<uint8_t> big(60000, 1);
  bool cut = false;
  for (int i = 0; i < 2000 && !cut; ++i) {
    if (!ada->client->SendP2PPacket(GalaxyID(1002), big.data(), static_cast<uint32_t>(big.size()), P2P_SEND_RELIABLE, 0))
      cut = true;
    ada->process();
    cut = cut || ada->rec.has("member " + std::to_string(lobby) + " 1002 4");
  }
  // The loop may have ended on a failed send, before the notice was read. If it is already
  // recorded, this returns after one more pump.
  EXPECT_TRUE(ada->waitFor("member " + std::to_string(lobby) + " 1002 4"));
  close(fd);
}

TEST(HubServerBounds, ALoopbackTcpPortServesLikeTheSocket) {
  using namespace hubtest;
  auto storage = openSqliteStorage(":memory:", nullptr);
  StoredUser u;
  u.id = 9;
  u.name = "Nine";
  u.tokenHash = sha256("secret-nine");
  storage->putUser(u);
  ServerOptions options;
  // Port 0 lets the system choose a free port; tcpPort gives the chosen one once start has
  // succeeded.
  options.tcp = "127.0.0.1:0";
  HubServer server(*storage, options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  ASSERT_GT(server.tcpPort(), 0);
  // From here to the join the checks are EXPECTs. An ASSERT would return while the thread is still
  // joinable, and destroying such a std::thread ends the process.
  std::thread loop([&] { server.run(); });
  {
    Player p;
    p.client = std::make_unique<HubClient>(galaxy::client::parseProfile(
        "hub=tcp:127.0.0.1:" + std::to_string(server.tcpPort()) + "\nuser=9\ntoken=secret-nine\n"));
    p.rec.registerAll(p.client.get());
    p.client->Init("", "", false);
    EXPECT_EQ(GalaxyFactory::GetErrorManager()->GetLastError(), nullptr);
    p.client->SignIn();
    EXPECT_TRUE(p.waitFor("state 3"));
    EXPECT_STREQ(p.client->GetPersonaName(), "Nine");
  }
  // run has to return before server and storage are destroyed, hence stop, then join. The player's
  // scope has ended by now, so its client is gone first.
  server.stop();
  loop.join();
}

}  // namespace
