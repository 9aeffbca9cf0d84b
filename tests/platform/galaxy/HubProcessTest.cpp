// The hub as its own process, with clients in this process and in a child.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/galaxy/hub/HubServer.h"
#include "platform/galaxy/hub/Wire.h"
#include "tests/platform/galaxy/HubTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace hubtest;

struct HubProcess {
  filetest::TempFolder temp;
  std::string folder = temp.bare(), data = folder + "/data", socket = folder + "/hub.sock";
  pid_t pid = -1;

  ~HubProcess() { stop(SIGKILL); }
  std::string run(const std::string &args) {
    const std::string cmd = std::string(BRKVEY_HUB_PATH) + " --data '" + data + "' " + args;
    FILE *f = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (f && fgets(buf, sizeof buf, f)) out += buf;
    if (f) pclose(f);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // With defaultSocket, no --socket: the hub picks its own (socket must name it).
  void start(bool defaultSocket = false) {
    pid = fork();
    if (pid == 0) {
      if (defaultSocket)
        execl(BRKVEY_HUB_PATH, BRKVEY_HUB_PATH, "--data", data.c_str(), "--quiet", static_cast<char *>(nullptr));
      execl(BRKVEY_HUB_PATH, BRKVEY_HUB_PATH, "--data", data.c_str(), "--socket", socket.c_str(), "--quiet",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    // Ready once it accepts a connection (a killed hub's socket file may still be there).
    for (int i = 0; i < 5000 && !hubwire::socketAccepts(socket); ++i) usleep(1000);
  }
  int stop(int signal) {
    if (pid <= 0) return -1;
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  std::optional<galaxy::client::Profile> profile(uint64_t user, const std::string &token) {
    return galaxy::client::parseProfile("hub=unix:" + socket + "\nuser=" + std::to_string(user) + "\ntoken=" + token);
  }
};

std::unique_ptr<Player> signIn(HubProcess &hub, uint64_t user, const std::string &token) {
  auto p = std::make_unique<Player>();
  p->user = user;
  p->client = std::make_unique<HubClient>(hub.profile(user, token));
  p->rec.registerAll(p->client.get());
  p->client->Init("", "", false);
  p->client->SignIn();
  EXPECT_TRUE(p->waitFor("state 3"));
  p->rec.clear();
  return p;
}

TEST(HubProcess, HelpAndAdminCommands) {
  HubProcess hub;
  EXPECT_NE(hub.run("--help").find("add-user ID NAME"), std::string::npos);
  const std::string token = hub.run("add-user 5 Five");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(hub.run("new-token 5"), token);
  EXPECT_EQ(hub.run("add-user 0 Zero 2>&1").find("brkvey-hub:"), 0u);
  EXPECT_EQ(hub.run("add-user 6 \"$(printf '\\303')\" 2>&1").find("brkvey-hub:"), 0u);
  // Only the digest is stored: the token's text is nowhere in the database.
  std::ifstream db(hub.data + "/hub.sqlite", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(token), std::string::npos);
}

TEST(HubProcess, TwoProcessesShareALobbyAndAKilledClientIsStateFour) {
  HubProcess hub;
  const std::string ada = hub.run("add-user 1001 Ada"), bob = hub.run("add-user 1002 Bob");
  hub.run("add-friend 1001 1002");
  hub.start();
  ASSERT_GT(hub.pid, 0);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Bob's process: join the lobby it is told, check what it sees, report, wait.
    uint64_t lobby = 0;
    if (read(toChild[0], &lobby, sizeof lobby) != sizeof lobby) _exit(1);
    auto p = signIn(hub, 1002, bob);
    p->client->RequestFriendList();
    char report[8] = "-------";
    report[0] = p->waitFor("friends ok") && p->client->GetFriendCount() == 1 &&
                        std::string(p->client->GetFriendPersonaName(p->client->GetFriendByIndex(0))) == "Ada"
                    ? 'F'
                    : 'f';
    p->client->RequestLobbyList(false);
    report[1] = p->waitFor("list 1 0") && std::string(p->client->GetLobbyData(GalaxyID(lobby), "stage")) == "1" ? 'L' : 'l';
    p->client->JoinLobby(GalaxyID(lobby));
    report[2] = p->waitFor("entered " + std::to_string(lobby) + " 0") ? 'J' : 'j';
    report[3] = p->client->SetLobbyData(GalaxyID(lobby), "stage", "9") ? 'w' : 'W';
    if (write(toParent[1], report, 4) != 4) _exit(1);
    report[4] = p->waitFor("data " + std::to_string(lobby) + " 0") &&
                        std::string(p->client->GetLobbyData(GalaxyID(lobby), "stage")) == "2"
                    ? 'D'
                    : 'd';
    if (write(toParent[1], report + 4, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  auto a = signIn(hub, 1001, ada);
  a->client->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  ASSERT_TRUE(a->waitForPrefix("entered"));
  const uint64_t lobby = a->client->GetLobbyByIndex(0).IsValid() ? 0 : [&] {
    for (auto &l : a->rec.lines())
      if (l.rfind("entered ", 0) == 0) return std::strtoull(l.c_str() + 8, nullptr, 10);
    return 0ull;
  }();
  ASSERT_NE(lobby, 0u);
  ASSERT_TRUE(a->client->SetLobbyData(GalaxyID(lobby), "stage", "1"));
  ASSERT_TRUE(a->waitFor("data " + std::to_string(lobby) + " 0"));
  ASSERT_EQ(write(toChild[1], &lobby, sizeof lobby), static_cast<ssize_t>(sizeof lobby));
  char report[6] = {};
  ASSERT_EQ(read(toParent[0], report, 4), 4);
  EXPECT_STREQ(report, "FLJW");
  ASSERT_TRUE(a->waitFor("member " + std::to_string(lobby) + " 1002 1"));
  a->rec.clear();
  ASSERT_TRUE(a->client->SetLobbyData(GalaxyID(lobby), "stage", "2"));
  ASSERT_TRUE(a->waitFor("data " + std::to_string(lobby) + " 0"));
  EXPECT_STREQ(a->client->GetLobbyData(GalaxyID(lobby), "stage"), "2");
  ASSERT_EQ(read(toParent[0], report + 4, 1), 1);
  EXPECT_EQ(report[4], 'D');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(a->waitFor("member " + std::to_string(lobby) + " 1002 4"));
  EXPECT_EQ(a->client->GetNumLobbyMembers(GalaxyID(lobby)), 1u);
  // SIGTERM stops the hub cleanly: the clients see the link go.
  const int status = hub.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(a->waitFor("auth lost"));
  struct stat st {};
  EXPECT_NE(stat(hub.socket.c_str(), &st), 0);  // the socket file is removed
}

TEST(HubProcess, WithoutRuntimeFolderTheSocketIsInAPrivateTemporaryFolder) {
  HubProcess hub;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = runtime ? runtime : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", hub.folder.c_str(), 1);
  hub.socket = hubwire::defaultSocketPath();
  EXPECT_EQ(hub.socket, hub.folder + "/brkvey-hub-" + std::to_string(getuid()) + "/hub.sock");
  const std::string token = hub.run("add-user 5 Five");
  hub.start(true);
  struct stat folder {}, sock {};
  ASSERT_EQ(stat((hub.folder + "/brkvey-hub-" + std::to_string(getuid())).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(hub.socket.c_str(), &sock), 0);
  EXPECT_EQ(sock.st_mode & 0777, 0600u);
  // A profile without an address finds the same socket.
  auto p = std::make_unique<Player>();
  p->client = std::make_unique<HubClient>(galaxy::client::parseProfile("user=5\ntoken=" + token));
  p->rec.registerAll(p->client.get());
  p->client->Init("", "", false);
  p->client->SignIn();
  EXPECT_TRUE(p->waitFor("state 3"));
  unsetenv("TMPDIR");
  if (runtime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

TEST(HubProcess, AcknowledgedScoresAndAchievementsSurviveSigkill) {
  HubProcess hub;
  const std::string token = hub.run("add-user 77 Sev");
  hub.start();
  {
    auto p = signIn(hub, 77, token);
    for (int i = 1; i <= 4; ++i) {
      p->client->SetLeaderboardScore(("leaderboard_" + std::to_string(i)).c_str(), 1000 * i, true);
      EXPECT_TRUE(p->waitForPrefix("score leaderboard_" + std::to_string(i)));
    }
    p->client->SetAchievement("BKV_017");
    p->client->StoreStatsAndAchievements();
    ASSERT_TRUE(p->waitFor("store ok"));
    hub.stop(SIGKILL);
  }
  hub.start();
  auto p = signIn(hub, 77, token);
  p->client->RequestUserStatsAndAchievements(GalaxyID());
  ASSERT_TRUE(p->waitFor("stats ok 77"));
  EXPECT_TRUE(p->client->IsAchievementUnlocked("BKV_017"));
  for (int i = 1; i <= 4; ++i) {
    const std::string board = "leaderboard_" + std::to_string(i);
    p->client->RequestLeaderboardEntriesGlobal(board.c_str(), 0, 6);
    ASSERT_TRUE(p->waitFor("entries " + board + " 1"));
    uint32_t rank;
    int32_t score;
    GalaxyID user;
    ASSERT_TRUE(p->client->GetRequestedLeaderboardEntry(0, rank, score, user));
    EXPECT_EQ(score, 1000 * i);
    EXPECT_EQ(user, GalaxyID(77));
  }
}

}  // namespace
