/*
 * Writes a buffer to a temporary file and renames it into place, so a reader of the path finds the
 * old content or the new, not a mixture.
 */
#include "platform/cocos/support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace engine {

bool writeFileReplacing(const std::string &path, const void *data, size_t size) {
  if (path.empty() || (size && !data)) return false;
  // mkstemp fills in the six X's; staying in the folder of path keeps the rename on one file
  // system.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp creates the file for the owner only; settings and saves are
  // ordinary files of the user.
  fchmod(fd, 0644);
  bool ok = true;
  const char *p = static_cast<const char *>(data);
  size_t left = size;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Syncing before the rename keeps a crash from leaving the new name on unwritten data.
  if (ok && fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(name.data());
  return ok;
}

}  // namespace engine
