/*
 * Turns "key=value" text into a Profile and decides which one a client gets. findProfile prefers
 * the profile set for testing, then reads one file and passes its text to parseProfile. A file
 * that cannot be read or parsed gives no profile.
 */
#include "platform/galaxy/client/Profile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/cocos/EngineSeam.h"

namespace galaxy {
namespace client {

namespace {

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Reads at most 4096 bytes; what lies beyond is ignored. A shorter file ends the read early, so
// gcount gives the real length.
std::optional<std::string> readSmallFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

std::optional<Profile> parseProfile(const std::string &text) {
  Profile p;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so "token=a=b" gives the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (key == "hub") {
      p.hub = value;
    } else if (key == "user") {
      // strtoull would accept signs, so only digits pass. Twenty nines pass this test too, but
      // overflow and set errno.
      if (value.empty() || value.size() > 20 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      errno = 0;
      p.user = std::strtoull(value.c_str(), nullptr, 10);
      if (errno) return std::nullopt;
    } else if (key == "token") {
      p.token = value;
    }
  }
  // User 0 means that no user was given. An empty hub is allowed, and unknown keys were skipped.
  if (p.user == 0 || p.token.empty() || p.token.size() > 128) return std::nullopt;
  return p;
}

namespace {
std::mutex testingMutex;
// Never freed, so it stays usable while other statics are destroyed.
std::optional<Profile> &testingProfile() {
  static auto *profile = new std::optional<Profile>();
  return *profile;
}
}  // namespace

void setProfileForTesting(std::optional<Profile> profile) {
  std::lock_guard<std::mutex> lock(testingMutex);
  testingProfile() = std::move(profile);
}

std::optional<Profile> findProfile() {
  {
    std::lock_guard<std::mutex> lock(testingMutex);
    if (testingProfile()) return testingProfile();
  }
  const char *named = std::getenv(kProfileVariable);
  const std::string path =
      named && named[0] ? std::string(named) : engine::services().writablePath() + kProfileFile;
  auto text = readSmallFile(path);
  if (!text) return std::nullopt;
  return parseProfile(*text);
}

}  // namespace client
}  // namespace galaxy
