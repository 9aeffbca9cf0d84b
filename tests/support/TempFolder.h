#pragma once

// A temporary folder made by a test.

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <string>
#include <vector>

namespace filetest {

// A fresh folder, removed with its contents at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kes_test_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = std::string(buf.data()) + "/";
  }
  ~TempFolder() {
    const std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  // The folder, ending in '/'.
  const std::string &path() const { return path_; }
  // The folder without the final '/'.
  std::string bare() const { return path_.substr(0, path_.size() - 1); }
  std::string operator/(const std::string &name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace filetest
