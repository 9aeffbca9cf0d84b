/*
 * Builds the files that the platform tests work on and reads them back. Both writers create the
 * parent folder first, so a test can name a nested path at once. An archive can then be loaded as
 * a string, damaged at a chosen offset from its central directory record, and written out again
 * for a reader to face.
 */
#pragma once

// Temporary folders, whole-file helpers and zip archives made by the tests.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zip.h>

#include "tests/support/TempFolder.h"

namespace filetest {

// The quotes keep a path with spaces in one piece. A failure aborts the test program, since
// nothing after it could work.
inline void makeDirs(const std::string &dir) {
  const std::string cmd = "mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
}

inline void writeFile(const std::string &path, const std::string &bytes) {
  const size_t slash = path.rfind('/');
  // A bare file name has no folder to make.
  if (slash != std::string::npos) makeDirs(path.substr(0, slash));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True for folders as well as files, since it asks just whether stat succeeds.
inline bool exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ZipEntry {
  std::string name;
  std::string data;
  // When false, the entry is stored as it is, with method 0 and level 0.
  bool deflate = true;
};

// Writes a zip archive holding the entries in order.
inline bool writeZip(const std::string &path, const std::vector<ZipEntry> &entries) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) makeDirs(path.substr(0, slash));
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const ZipEntry &e : entries) {
    zip_fileinfo info{};
    // Once ok is false the short circuit skips the remaining calls, but the loop still runs out
    // and zipClose below still frees the handle.
    ok = ok && zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Offset of the central directory record of the first entry (signature PK\1\2).
inline size_t centralRecord(const std::string &zip) { return zip.find(std::string("PK\x01\x02", 4)); }

// Low byte first: 0x01020304 is written as 04 03 02 01. The four bytes from at must already exist,
// because the string isn't grown.
inline void putLE32(std::string &bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace filetest
