// Load benchmark of the hub (not a test): starts brkvey-hub as its own
// process on a private socket, signs in N clients of this process, pairs them
// in N/2 lobbies and has every client send R packets a second to its partner
// (alternately reliable and unreliable) for S seconds, with lobby data writes
// and leaderboard traffic on the side. Prints relay latency percentiles, what
// was lost, and the hub's CPU and memory.
//
//   bench_hub_load [--clients N] [--seconds S] [--rate R]

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/galaxy/client/HubClient.h"
#include "platform/galaxy/hub/HubServer.h"
#include "platform/galaxy/hub/HubStorage.h"
#include "platform/galaxy/hub/Token.h"

namespace {

using namespace galaxy::api;
using galaxy::client::HubClient;
using Clock = std::chrono::steady_clock;

// The packet body, 4 + 4 + 8 + 1 + 47 = 64 bytes, sent as raw memory. Sender and receiver are the
// same process, so layout and byte order agree and sentNs can be compared with the receiver's
// clock.
struct Wire {
  uint32_t from;
  uint32_t seq;
  int64_t sentNs;
  uint8_t reliable;
  uint8_t pad[47];
};

// Steady clock, so a change of the system time cannot distort a latency. Only differences between
// two values mean anything.
int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// CPU time adds up from the start of the process, so a load figure needs the difference of two
// samples. Values stay 0 when /proc cannot be read.
struct ProcStat {
  double cpuSeconds = 0;
  long rssKb = 0, hwmKb = 0;
};

ProcStat procStat(pid_t pid) {
  ProcStat s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or brackets, so fields are
  // counted from the last one. Two characters on is field 3.
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream in(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields are numbered from 1 as in the proc manual: 14 is user time and 15 system time, both
    // in clock ticks. At 100 ticks a second, 250 + 50 ticks make 3.0 seconds.
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 tests for a prefix. Both labels are 6 characters long, and atol skips
    // the blanks and stops before the unit.
    if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) s.hwmKb = std::atol(line.c_str() + 6);
  }
  return s;
}

// One simulated player. The listener sets lobby and phase while main polls them, hence the
// atomics. The receive counters are plain because one receiver thread owns them until main has
// joined it.
struct Client {
  uint32_t index = 0;
  uint64_t user = 0;
  uint64_t partner = 0;
  uint32_t partnerIndex = 0;
  std::unique_ptr<HubClient> hub;
  std::atomic<uint64_t> lobby{0};
  std::atomic<int> phase{0};  // 1 signed in, 2 in a lobby with its partner
  uint32_t nextReliable = 0;  // expected from the partner
  uint64_t receivedReliable = 0, receivedUnreliable = 0, outOfOrder = 0;
};

// Turns a client's callbacks into the phase that main waits for and counts the side traffic. It
// keeps plain pointers, so the Client and the counter must outlive its use.
struct Listener : IAuthListener, ILobbyEnteredListener, ILobbyMemberStateListener, ILobbyDataListener,
                  ILeaderboardEntriesRetrieveListener, ILeaderboardScoreUpdateListener {
  Client *c;
  std::atomic<uint64_t> *events;
  explicit Listener(Client *cl, std::atomic<uint64_t> *ev) : c(cl), events(ev) {}
  void OnAuthSuccess() override { c->phase = 1; }
  void OnAuthFailure(FailureReason) override { std::fprintf(stderr, "sign-in failed for %u\n", c->index); }
  void OnAuthLost() override {}
  void OnLobbyEntered(const GalaxyID &l, LobbyEnterResult r) override {
    if (r == LOBBY_ENTER_RESULT_SUCCESS) c->lobby = l.ToUint64();
    // Odd clients join a lobby whose owner is already inside, so entering completes the pair. An
    // even client enters its new lobby alone and has to wait for the member callback.
    if (r == LOBBY_ENTER_RESULT_SUCCESS && c->index % 2 == 1) c->phase = 2;
  }
  void OnLobbyMemberStateChanged(const GalaxyID &, const GalaxyID &, LobbyMemberStateChange s) override {
    if (s == LOBBY_MEMBER_STATE_CHANGED_ENTERED) c->phase = 2;
  }
  // Successes and failures of the side traffic are counted alike: the total says how many
  // notifications came, not how many requests worked.
  void OnLobbyDataUpdated(const GalaxyID &, const GalaxyID &) override { ++*events; }
  void OnLeaderboardEntriesRetrieveSuccess(const char *, uint32_t) override { ++*events; }
  void OnLeaderboardEntriesRetrieveFailure(const char *, FailureReason) override { ++*events; }
  void OnLeaderboardScoreUpdateSuccess(const char *, int32_t, uint32_t, uint32_t) override { ++*events; }
  void OnLeaderboardScoreUpdateFailure(const char *, int32_t, FailureReason) override { ++*events; }
};

}  // namespace

// Sets up users, hub, clients and lobbies in that order, since each step needs the one before,
// then runs the load and prints the report. Returns 2 for bad arguments and 1 for a failed setup
// or for lost or disordered reliable packets.
int main(int argc, char **argv) {
  int clients = 200, seconds = 60, rate = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Clearing the lowest bit keeps the count even for pairing: 7 becomes 6. Text that is not a
    // number counts as 0 and is raised to 2.
    if (a == "--clients" && i + 1 < argc) clients = std::max(2, std::atoi(argv[++i]) & ~1);
    else if (a == "--seconds" && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--rate" && i + 1 < argc) rate = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: bench_hub_load [--clients N] [--seconds S] [--rate R]\n");
      return 2;
    }
  }
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/brkvey-hubbench-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  const std::string data = folder + "/data", socketPath = folder + "/hub.sock";
  std::vector<std::string> tokens;
  {
    // The users go straight into the hub's database before it starts.
    mkdir(data.c_str(), 0700);
    auto storage = hubwire::openSqliteStorage(data + "/hub.sqlite", nullptr);
    // Without a storage the loop does not run, and the token count below reports it.
    for (int i = 0; storage && i < clients; ++i) {
      hubwire::StoredUser u;
      // Must match the ids given to the clients further down, which are also 5000 + i.
      u.id = 5000 + static_cast<uint64_t>(i);
      u.name = "Bench" + std::to_string(i);
      tokens.push_back(hubwire::newToken());
      // The database gets the hash; the token itself stays in tokens for the client's sign-in.
      u.tokenHash = hubwire::sha256(tokens.back());
      if (!storage->putUser(u)) tokens.pop_back();
    }
  }
  if (static_cast<int>(tokens.size()) != clients) {
    std::fprintf(stderr, "could not add the users\n");
    return 1;
  }
  // Forks before this process has started a thread of its own, and the child goes straight to
  // execl.
  const pid_t hubPid = fork();
  if (hubPid == 0) {
    execl(BRKVEY_HUB_PATH, BRKVEY_HUB_PATH, "--data", data.c_str(), "--socket", socketPath.c_str(), "--quiet",
          static_cast<char *>(nullptr));
    // Reached only if execl fails. _exit keeps the child from running the parent's exit handlers
    // or flushing its copied output buffers.
    _exit(127);
  }
  // Waits about five seconds at least before giving up. A hub that did not come up then shows as
  // clients that cannot sign in.
  for (int i = 0; i < 5000 && !hubwire::socketAccepts(socketPath); ++i) usleep(1000);

  std::atomic<uint64_t> sideEvents{0};
  std::vector<std::unique_ptr<Client>> cs;
  std::vector<std::unique_ptr<Listener>> ls;
  for (int i = 0; i < clients; ++i) {
    // On the heap, so the address held by the listener stays valid while the vectors grow and the
    // pointer is moved.
    auto c = std::make_unique<Client>();
    c->index = static_cast<uint32_t>(i);
    c->user = 5000 + static_cast<uint64_t>(i);
    // Flips the lowest bit: 6 and 7 are partners of each other. An odd number of clients would
    // leave the last without one.
    c->partnerIndex = static_cast<uint32_t>(i ^ 1);
    c->partner = 5000 + static_cast<uint64_t>(i ^ 1);
    galaxy::client::Profile p;
    p.hub = "unix:" + socketPath;
    p.user = c->user;
    p.token = tokens[static_cast<size_t>(i)];
    c->hub = std::make_unique<HubClient>(p);
    auto l = std::make_unique<Listener>(c.get(), &sideEvents);
    auto *r = c->hub->GetListenerRegistrar();
    // Listeners are registered before SignIn, so its result cannot arrive unheard.
    r->Register(AUTH, static_cast<IAuthListener *>(l.get()));
    r->Register(LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(l.get()));
    r->Register(LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(l.get()));
    r->Register(LOBBY_DATA, static_cast<ILobbyDataListener *>(l.get()));
    r->Register(LEADERBOARD_ENTRIES_RETRIEVE, static_cast<ILeaderboardEntriesRetrieveListener *>(l.get()));
    r->Register(LEADERBOARD_SCORE_UPDATE, static_cast<ILeaderboardScoreUpdateListener *>(l.get()));
    c->hub->Init("", "", false);
    c->hub->SignIn();
    cs.push_back(std::move(c));
    ls.push_back(std::move(l));
  }
  std::atomic<bool> pumping{true};
  // Drives all clients from one thread and must run before the first wait, as sign-in and lobby
  // events need ProcessData. The vector cs must not change from here on.
  std::thread pump([&] {
    while (pumping) {
      for (auto &c : cs) c->hub->ProcessData();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Waits until all clients have reached at least this phase, polling each millisecond for 20
  // seconds or a little more; false means time ran out.
  auto waitAll = [&](int phase) {
    for (int k = 0; k < 20000; ++k) {
      if (std::all_of(cs.begin(), cs.end(), [&](auto &c) { return c->phase >= phase; })) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  if (!waitAll(1)) {
    std::fprintf(stderr, "not every client signed in\n");
    kill(hubPid, SIGKILL);
    return 1;
  }
  for (int i = 0; i < clients; i += 2)
    cs[static_cast<size_t>(i)]->hub->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  // JoinLobby needs the owner's lobby id, so wait for those first. If time runs out the loop
  // simply ends, and the wait for phase 2 reports the failure.
  for (int k = 0; k < 20000; ++k) {
    bool all = true;
    for (int i = 0; i < clients; i += 2) all = all && cs[static_cast<size_t>(i)]->lobby != 0;
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 1; i < clients; i += 2)
    cs[static_cast<size_t>(i)]->hub->JoinLobby(GalaxyID(cs[static_cast<size_t>(i - 1)]->lobby.load()));
  if (!waitAll(2)) {
    std::fprintf(stderr, "not every pair met in its lobby\n");
    kill(hubPid, SIGKILL);
    return 1;
  }

  // Latency histogram in 10-microsecond buckets up to one second.
  constexpr int kBuckets = 100001;
  const int threads = 4;
  // One histogram per receiver thread, so counting needs no lock; they are added up after the
  // join. The last bucket takes everything from one second up.
  std::vector<std::vector<uint64_t>> hist(static_cast<size_t>(threads), std::vector<uint64_t>(kBuckets, 0));
  std::atomic<bool> sending{true}, receiving{true};
  std::atomic<uint64_t> sentReliable{0}, sentUnreliable{0}, sendFailures{0};
  // Taken after sign-in and lobby setup, so their CPU time stays out of the result.
  const ProcStat before = procStat(hubPid);
  const auto start = Clock::now();

  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value, because the loop goes on changing it while the threads start.
    workers.emplace_back([&, t] {  // senders: a fixed tick for their share of the clients
      uint32_t seq = 0;
      auto next = Clock::now();
      const auto period = std::chrono::nanoseconds(1000000000LL / rate);
      while (sending) {
        // Thread 1 serves clients 1, 5, 9 and so on. The receivers use the same split, so a client
        // has one sender and one receiver.
        for (size_t i = static_cast<size_t>(t); i < cs.size(); i += static_cast<size_t>(threads)) {
          Client &c = *cs[i];
          Wire w{};
          w.from = c.index;
          // Even ticks are reliable and odd ones unreliable, each with its own count: ticks 0, 1,
          // 2, 3 give reliable 0, unreliable 0, reliable 1, unreliable 1.
          w.reliable = seq % 2 == 0;
          w.seq = seq / 2;
          w.sentNs = nowNs();
          const bool ok = c.hub->SendP2PPacket(GalaxyID(c.partner), &w, sizeof w,
                                               w.reliable ? P2P_SEND_RELIABLE : P2P_SEND_UNRELIABLE, 0);
          // The number is used up even when the send is refused, so a refused reliable packet
          // shows as a gap at the partner.
          if (!ok) ++sendFailures;
          else if (w.reliable) ++sentReliable;
          else ++sentUnreliable;
        }
        ++seq;
        // Steps from the previous deadline and not from the present time, so a late tick is caught
        // up and the average rate holds.
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
    workers.emplace_back([&, t] {  // receivers
      auto &h = hist[static_cast<size_t>(t)];
      Wire w{};
      while (receiving) {
        bool any = false;
        for (size_t i = static_cast<size_t>(t); i < cs.size(); i += static_cast<size_t>(threads)) {
          Client &c = *cs[i];
          uint32_t size = 0;
          while (c.hub->IsP2PPacketAvailable(&size, 0)) {
            GalaxyID sender;
            uint32_t n = 0;
            if (!c.hub->ReadP2PPacket(&w, sizeof w, &n, sender, 0) || n != sizeof w) continue;
            any = true;
            const int64_t us = (nowNs() - w.sentNs) / 1000;
            // 1,234,567 ns become 1234 microseconds and land in bucket 123. The clamp keeps longer
            // times inside the array.
            ++h[static_cast<size_t>(std::clamp<int64_t>(us / 10, 0, kBuckets - 1))];
            if (w.reliable) {
              if (w.seq != c.nextReliable) ++c.outOfOrder;
              // Continues from the packet that came, so one gap counts once: 0, 1, 3, 4 adds a
              // single disorder.
              c.nextReliable = w.seq + 1;
              ++c.receivedReliable;
            } else {
              ++c.receivedUnreliable;
            }
          }
        }
        // Rests only after a pass that found nothing; this pause can add to the measured latency.
        if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  // Side traffic: each owner rewrites its lobby data once a second, each client
  // submits a score and asks for the board around itself every five seconds.
  std::thread side([&] {
    int tick = 0;
    while (sending) {
      for (size_t i = 0; i < cs.size(); i += 2)
        cs[i]->hub->SetLobbyData(GalaxyID(cs[i]->lobby.load()), "tick", std::to_string(tick).c_str());
      // Client i acts when i and tick have the same remainder by 5, which spreads the requests
      // over five seconds. Client 6 acts at ticks 1, 6, 11 and uses leaderboard_3.
      for (size_t i = static_cast<size_t>(tick % 5); i < cs.size(); i += 5) {
        const std::string board = "leaderboard_" + std::to_string(1 + i % 4);
        cs[i]->hub->SetLeaderboardScore(board.c_str(), static_cast<int32_t>((i * 7919 + tick) % 100000), true);
        cs[i]->hub->RequestLeaderboardEntriesAroundUser(board.c_str(), 3, 6, GalaxyID(cs[i]->user));
      }
      ++tick;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });

  long peakRss = 0;
  // These one-second sleeps also set the length of the run.
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    peakRss = std::max(peakRss, procStat(hubPid).rssKb);
  }
  // Senders and side traffic stop first, and time and CPU are read before the joins and the grace
  // period, so idle waiting does not dilute the rates.
  sending = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const ProcStat after = procStat(hubPid);
  side.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the last packets arrive
  // Receivers stop after the late packets have had time to arrive. The pump goes last, because it
  // serves the clients until then.
  receiving = false;
  for (auto &w : workers) w.join();
  pumping = false;
  pump.join();

  std::vector<uint64_t> all(kBuckets, 0);
  for (auto &h : hist)
    for (int b = 0; b < kBuckets; ++b) all[static_cast<size_t>(b)] += h[static_cast<size_t>(b)];
  uint64_t total = 0;
  for (uint64_t v : all) total += v;
  // Gives the lower edge of a bucket in microseconds. With 1000 packets, p 0.99 looks for the
  // bucket where the running sum passes 990; p 1.0 takes the highest bucket in use.
  auto pct = [&](double p) {
    if (p >= 1.0) {
      for (int b = kBuckets - 1; b >= 0; --b)
        if (all[static_cast<size_t>(b)]) return b * 10;
      return 0;
    }
    const uint64_t want = static_cast<uint64_t>(p * static_cast<double>(total));
    uint64_t seen = 0;
    for (int b = 0; b < kBuckets; ++b) {
      seen += all[static_cast<size_t>(b)];
      if (seen > want) return b * 10;
    }
    return (kBuckets - 1) * 10;
  };
  uint64_t gotRel = 0, gotUnrel = 0, disorder = 0;
  for (auto &c : cs) {
    gotRel += c->receivedReliable;
    gotUnrel += c->receivedUnreliable;
    disorder += c->outOfOrder;
  }
  const double cpu = after.cpuSeconds - before.cpuSeconds;
  // Counts packets that were received, not sent, including those from the grace period.
  const double relayed = static_cast<double>(gotRel + gotUnrel) / elapsed;
  std::printf("hub load: %d clients in %d lobbies, %d packets/s each way per pair, %.1f s\n", clients, clients / 2, rate,
              elapsed);
  std::printf("  sent: %llu reliable, %llu unreliable (%llu refused)\n", static_cast<unsigned long long>(sentReliable.load()),
              static_cast<unsigned long long>(sentUnreliable.load()), static_cast<unsigned long long>(sendFailures.load()));
  std::printf("  lost: %llu reliable, %llu unreliable; reliable out of order: %llu\n",
              static_cast<unsigned long long>(sentReliable - gotRel), static_cast<unsigned long long>(sentUnreliable - gotUnrel),
              static_cast<unsigned long long>(disorder));
  std::printf("  relay latency (send call to read, microseconds): p50 %d  p90 %d  p99 %d  p99.9 %d  max %d\n", pct(0.5),
              pct(0.9), pct(0.99), pct(0.999), pct(1.0));
  std::printf("  relayed %.0f packets/s; lobby and leaderboard notifications: %llu\n", relayed,
              static_cast<unsigned long long>(sideEvents.load()));
  std::printf("  hub CPU %.1f%% of one core; memory RSS %ld kB (peak during run %ld kB, high-water %ld kB)\n",
              100.0 * cpu / elapsed, after.rssKb, peakRss, after.hwmKb);
  // A short or light run may use less than one clock tick, which would divide by zero. For
  // example, 12000 packets/s at a quarter of a core gives 48000, or 400 pairs at rate 60.
  if (cpu > 0)
    std::printf("  one hub thread would saturate near %.0f packets/s (about %.0f pairs at this rate)\n",
                relayed / (cpu / elapsed), relayed / (cpu / elapsed) / (2.0 * rate));
  for (auto &c : cs) c->hub->Shutdown();
  kill(hubPid, SIGTERM);
  // Wait for the hub to end before its data folder is deleted.
  waitpid(hubPid, nullptr, 0);
  std::system(("rm -rf '" + folder + "'").c_str());
  // Lost unreliable packets are reported but do not fail the run.
  return sentReliable == gotRel && disorder == 0 ? 0 : 1;
}
