/*
 * Gives a test its own temporary folder with a ROM set in it and deletes the folder on
 * destruction. The constructor builds the folder tree; if that fails root_ is empty, so ok() must
 * be checked before write() or enter(). The working directory belongs to the whole process, so
 * enter() remembers the old one and leave() or the destructor goes back to it. programImage()
 * needs no object and turns an assembled binary into bytes fit for write().
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A ROM set "brkvey" written into a fresh folder as resources/game/brkvey_<region>;
// enter() makes that folder current so the board's resource paths find it.
class TestRomSet {
 public:
  using Bytes = std::vector<uint8_t>;

  TestRomSet() {
    char pattern[] = "/tmp/tavril-romset-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (made) root_ = made;
    std::error_code ec;
    if (!root_.empty() && !std::filesystem::create_directories(root_ + "/resources/game", ec)) root_.clear();
  }
  ~TestRomSet() {
    leave();
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    if (ec) std::fprintf(stderr, "cannot remove %s\n", root_.c_str());
  }
  TestRomSet(const TestRomSet &) = delete;
  TestRomSet &operator=(const TestRomSet &) = delete;

  bool ok() const { return !root_.empty(); }
  const std::string &root() const { return root_; }

  bool write(const std::string &region, const Bytes &bytes) const {
    const std::string path = root_ + "/resources/game/brkvey_" + region;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() is called first so the file is closed even after a short write, and a failed flush
    // counts as a failed write.
    return std::fclose(f) == 0 && ok;
  }

  void enter() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) saved_ = buf;
    if (chdir(root_.c_str()) != 0) std::fprintf(stderr, "cannot enter %s\n", root_.c_str());
  }
  void leave() {
    if (!saved_.empty() && chdir(saved_.c_str()) == 0) saved_.clear();
  }

  // An assembled (big-endian) 68000 program as a host-order word image of size bytes.
  static Bytes programImage(const std::string &binPath, size_t size) {
    Bytes bin;
    FILE *f = std::fopen(binPath.c_str(), "rb");
    if (f) {
      uint8_t buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bin.insert(bin.end(), buf, buf + n);
      std::fclose(f);
    }
    // An odd binary length is rounded up, 5 bytes to 6, so its last byte has a partner to swap; a
    // binary longer than size is kept whole.
    Bytes out(std::max(size, (bin.size() + 1) & ~size_t(1)), 0);
    std::copy(bin.begin(), bin.end(), out.begin());
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
  }

 private:
  std::string root_;
  std::string saved_;
};
