// brkvey-hub: the online service's hub. Serves users, friends, lobbies,
// achievements and leaderboards, relays peer-to-peer packets, and keeps what
// must last in an SQLite database in its data folder.

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/galaxy/hub/HubServer.h"
#include "platform/galaxy/hub/HubStorage.h"
#include "platform/galaxy/hub/Token.h"
#include "platform/galaxy/hub/Wire.h"

namespace {

using namespace hubwire;

const char kHelp[] =
    "Usage: brkvey-hub --data DIR [options]              serve\n"
    "       brkvey-hub --data DIR add-user ID NAME       add a user (or give it a new name) and print its token\n"
    "       brkvey-hub --data DIR new-token ID           print a new token for the user (the old one stops working)\n"
    "       brkvey-hub --data DIR add-friend ID ID       make two users friends\n"
    "       brkvey-hub --data DIR invites ID on|off      whether the user accepts game-join requests\n"
    "\n"
    "Options:\n"
    "  --data DIR       folder of the database (hub.sqlite); created when missing\n"
    "  --socket PATH    Unix socket to listen on (mode 0600); default $XDG_RUNTIME_DIR/brkvey-hub.sock,\n"
    "                   or a private folder under the temporary folder when that is unset\n"
    "  --tcp [HOST:]PORT  also listen on TCP (loopback unless HOST is given); the link is not encrypted\n"
    "  --loss P         drop this share (0 to 1) of unreliable relayed packets (testing)\n"
    "  --latency MS     delay every relayed packet by MS milliseconds (testing)\n"
    "  --jitter MS      and by up to MS more, at random (testing)\n"
    "  --seed N         seed of the loss and jitter draws\n"
    "  --quiet          no line per connection or lobby\n"
    "  --help           this text\n"
    "\n"
    "A user's token is printed once; the hub keeps only its digest. Stop the hub with SIGTERM or SIGINT.\n";

// Gives the signal handler its way to the server, as a handler receives no context of its own. Set
// only while main has a started server.
HubServer *g_server = nullptr;

// Runs in signal context, so HubServer::stop() must keep to what a signal handler may do.
void onSignal(int) {
  if (g_server) g_server->stop();
}

bool parseId(const char *s, uint64_t *id) {
  // strtoull would also take leading spaces and a sign, and would wrap a negative number, so only
  // digits get through. The largest 64-bit value has 20 digits; larger 20-digit numbers are caught
  // by errno below.
  if (!s || !*s || std::strlen(s) > 20 || std::strspn(s, "0123456789") != std::strlen(s)) return false;
  errno = 0;
  *id = std::strtoull(s, nullptr, 10);
  return errno == 0 && *id != 0;
}

// Returns the exit status, so callers can report and leave with one return statement.
int fail(const std::string &message) {
  std::fprintf(stderr, "brkvey-hub: %s\n", message.c_str());
  return 2;
}

// Runs one command against the database and returns the exit status. args must hold at least the
// command word. A wrong number of arguments matches no branch and ends as an unknown command.
int admin(HubStorage &storage, const std::vector<std::string> &args) {
  const std::string &cmd = args[0];
  uint64_t a = 0, b = 0;
  if ((cmd == "add-user" && args.size() == 3) || (cmd == "new-token" && args.size() == 2)) {
    if (!parseId(args[1].c_str(), &a)) return fail("a user id is a decimal number from 1");
    auto existing = storage.user(a);
    // Starts from the stored record because putUser overwrites all fields: new-token keeps the
    // name, and both commands keep the invite setting.
    StoredUser u = existing ? *existing : StoredUser{};
    u.id = a;
    if (cmd == "add-user") {
      if (args[2].empty() || args[2].size() > kMaxName || !validUtf8(args[2]))
        return fail("a persona name is 1 to 64 bytes of UTF-8");
      u.name = args[2];
    } else if (!existing) {
      return fail("no such user");
    }
    const std::string token = newToken();
    if (token.empty()) return fail("no randomness for a token");
    // Storage gets only the digest, and it replaces the previous one, so giving an existing user a
    // new name with add-user also ends its old token.
    u.tokenHash = sha256(token);
    if (!storage.putUser(u)) return fail("cannot store the user");
    // Printed only after the store succeeded, so a token that appears on stdout is one the
    // database knows.
    std::printf("%s\n", token.c_str());
    return 0;
  }
  if (cmd == "add-friend" && args.size() == 3) {
    if (!parseId(args[1].c_str(), &a) || !parseId(args[2].c_str(), &b) || a == b)
      return fail("two different user ids are needed");
    // The friends table has no foreign keys, so unknown ids have to be caught here.
    if (!storage.user(a) || !storage.user(b)) return fail("no such user");
    return storage.addFriends(a, b) ? 0 : fail("cannot store the friendship");
  }
  if (cmd == "invites" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
    if (!parseId(args[1].c_str(), &a)) return fail("a user id is a decimal number from 1");
    return storage.setAcceptsInvites(a, args[2] == "on") ? 0 : fail("no such user");
  }
  return fail("unknown command; see --help");
}

}  // namespace

// Parses all arguments before touching the disk, then opens the database and either runs one admin
// command and exits or serves until stopped.
int main(int argc, char **argv) {
  std::string data;
  ServerOptions options;
  options.log = true;
  bool socketGiven = false;
  std::vector<std::string> command;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. It
    // exits directly on a missing value because a lambda cannot return from main.
    auto value = [&](const char *what) -> const char * {
      if (i + 1 >= argc) {
        fail(std::string(what) + " needs a value");
        std::exit(2);
      }
      return argv[++i];
    };
    char *end = nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--data") {
      data = value("--data");
    } else if (arg == "--socket") {
      options.unixPath = value("--socket");
      socketGiven = true;
    } else if (arg == "--tcp") {
      options.tcp = value("--tcp");
    } else if (arg == "--loss") {
      options.knobs.loss = std::strtod(value("--loss"), &end);
      if (*end || options.knobs.loss < 0 || options.knobs.loss > 1) return fail("--loss takes 0 to 1");
    } else if (arg == "--latency" || arg == "--jitter" || arg == "--seed") {
      const char *v = value(arg.c_str());
      const unsigned long long n = std::strtoull(v, &end, 10);
      // *end is set when text follows the number, as in 10ms. An empty value parses as 0 without
      // leaving any rest, hence the separate test of *v. The limit of 60000 does not apply to the
      // seed.
      if (*end || !*v || (arg != "--seed" && n > 60000)) return fail(arg + " takes a number (milliseconds at most 60000)");
      if (arg == "--latency") options.knobs.latencyMs = static_cast<uint32_t>(n);
      if (arg == "--jitter") options.knobs.jitterMs = static_cast<uint32_t>(n);
      if (arg == "--seed") options.knobs.seed = n;
    } else if (arg == "--quiet") {
      options.log = false;
    } else if (!arg.empty() && arg[0] == '-') {
      return fail("unknown option " + arg + "; see --help");
    } else {
      // Words without a leading dash form the command, so options may stand before or after it. A
      // persona name that begins with a dash would be taken for an option.
      command.push_back(arg);
    }
  }
  if (data.empty()) return fail("--data DIR is needed; see --help");
  // Creates only the last folder of the path; its parent must exist. A folder that is already
  // there is kept with its own mode.
  if (mkdir(data.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot create " + data);
  std::string error;
  auto storage = openSqliteStorage(data + "/hub.sqlite", &error);
  if (!storage) return fail("cannot open the database: " + error);
  // Admin commands work on the database directly and open no socket.
  if (!command.empty()) return admin(*storage, command);

  if (!socketGiven) options.unixPath = defaultSocketPath();
  // Declared after storage, so it is destroyed first and the storage outlives it.
  HubServer server(*storage, options);
  if (!server.start(&error)) return fail(error);
  // Set before the handlers are installed; a signal arriving in between would otherwise find null
  // and be lost.
  g_server = &server;
  // Zeroed flags leave SA_RESTART off, so a signal interrupts a blocking wait instead of having it
  // resumed.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a socket whose peer has gone then fails with EPIPE instead of ending the whole hub.
  signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "brkvey-hub: listening on %s", options.unixPath.c_str());
  if (!options.tcp.empty()) std::fprintf(stderr, " and TCP port %d (not encrypted)", server.tcpPort());
  std::fprintf(stderr, "\n");
  server.run();
  // Cleared before the server is destroyed, so a late second signal does nothing.
  g_server = nullptr;
  std::fprintf(stderr, "brkvey-hub: stopped\n");
  return 0;
}
