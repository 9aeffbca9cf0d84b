/*
 * Saves and loads whole files through POSIX descriptors. Writing builds a temporary file and
 * renames it into place; reading accepts the data only if every byte the size check promised
 * arrives.
 */
#include "Emulator/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace StateFile {

namespace {

// Writes all of n bytes, going on after a partial write or an interruption.
bool writeAll(int fd, const uint8_t *p, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, p, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool writeReplacing(const char *path, const void *data, size_t length) {
  // Null data is accepted only with length 0, which writes an empty file.
  if (!path || !*path || (!data && length)) return false;
  const std::string temporary = std::string(path) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, static_cast<const uint8_t *>(data), length);
  // The system call stands before "&& ok" so that it runs even after a failure; in the same form
  // below, close() always releases the descriptor.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

ReadResult readWhole(const char *path, size_t maxBytes, std::vector<uint8_t> &out) {
  out.clear();
  if (!path) return ReadResult::CannotOpen;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat info {};
  ReadResult result = ReadResult::Ok;
  // The check is made on the open descriptor, so it describes the very file that is read, even if
  // path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = ReadResult::CannotOpen;
  } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    result = ReadResult::TooLarge;
  } else {
    out.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended before its reported size, which becomes ShortRead below.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != out.size()) result = ReadResult::ShortRead;
  }
  ::close(fd);
  if (result != ReadResult::Ok) out.clear();
  return result;
}

}  // namespace StateFile
