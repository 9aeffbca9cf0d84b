#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a client finds its hub and who it is: a small text file of
// "key=value" lines (hub, user, token; '#' starts a comment). The file is
// named by the environment variable BRKVEY_PROFILE, or else is
// "online_profile.txt" in the writable folder.
namespace galaxy {
namespace client {

struct Profile {
  std::string hub;  // "unix:<path>" or "tcp:<host>:<port>"; empty: the default socket
  uint64_t user = 0;
  std::string token;
};

std::optional<Profile> parseProfile(const std::string &text);
// The profile of this program, or none.
std::optional<Profile> findProfile();

// Tests: while set, findProfile gives this profile (for example one of an
// in-process hub) instead of looking for one; nullopt restores the lookup.
void setProfileForTesting(std::optional<Profile> profile);

inline constexpr const char *kProfileVariable = "BRKVEY_PROFILE";
inline constexpr const char *kProfileFile = "online_profile.txt";

}  // namespace client
}  // namespace galaxy
