/*
 * Turns file names into paths and reads whole files or zip entries into buffers that pass to the
 * caller. A relative name is tried against each search path in order, and hits stay cached until
 * init() or a search path setter empties the cache. The shared instance sits in an atomic slot
 * that is read without a lock once it is set. The default resource root has to be set before
 * init() or setSearchPaths(), since both copy its value into the list.
 */
#include "platform/cocos/support/CCFileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include <unzip.h>

NS_CC_BEGIN

namespace {

std::mutex &sharedMutex() {
  static std::mutex m;
  return m;
}

std::atomic<CCFileUtils *> &sharedSlot() {
  static std::atomic<CCFileUtils *> p{nullptr};
  return p;
}

// The folder of the running program, ending in '/', or empty.
std::string executableFolder() {
  const std::string path = CCFileUtils::executablePath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The constructor of CCFileUtils is protected, so the default instance needs a derived type.
class PlainFileUtils : public CCFileUtils {};

}  // namespace

std::string CCFileUtils::executablePath() {
  std::string buf(4096, '\0');
  // readlink neither adds a terminator nor reports a cut-off path, so a result that fills all 4096
  // bytes is treated as a failure.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

CCFileUtils *CCFileUtils::sharedFileUtils() {
  CCFileUtils *p = sharedSlot().load(std::memory_order_acquire);
  if (p) return p;
  std::lock_guard<std::mutex> lock(sharedMutex());
  p = sharedSlot().load(std::memory_order_relaxed);
  if (!p) {
    p = new PlainFileUtils();
    p->init();
    // Stored only after init(), so a thread that takes the lock-free path gets a finished object.
    sharedSlot().store(p, std::memory_order_release);
  }
  return p;
}

void CCFileUtils::purgeFileUtils() { setSharedFileUtils(nullptr); }

// Pointers handed out before the swap are dead once the old instance is deleted. init() is not
// called on utils here.
void CCFileUtils::setSharedFileUtils(CCFileUtils *utils) {
  std::lock_guard<std::mutex> lock(sharedMutex());
  CCFileUtils *old = sharedSlot().exchange(utils, std::memory_order_acq_rel);
  if (old != utils) delete old;
}

CCFileUtils::~CCFileUtils() = default;

bool CCFileUtils::init() {
  m_searchPathArray.clear();
  m_searchPathArray.push_back(m_strDefaultResRootPath);
  purgeCachedEntries();
  return true;
}

std::string CCFileUtils::withRoot(const std::string &path) {
  // Root and path are joined without a separator, so the root has to end in '/': /data/ and img
  // give /data/img/.
  std::string full = isAbsolutePath(path) ? path : m_strDefaultResRootPath + path;
  if (!full.empty() && full.back() != '/') full += '/';
  return full;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string> &searchPaths) {
  m_searchPathArray.clear();
  bool hasRoot = false;
  for (const std::string &p : searchPaths) {
    const std::string full = p.empty() ? m_strDefaultResRootPath : withRoot(p);
    // An entry that resolves to the root fixes its place in the search order; otherwise the root
    // is appended as the last resort.
    if (full == m_strDefaultResRootPath) hasRoot = true;
    m_searchPathArray.push_back(full);
  }
  if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
  purgeCachedEntries();
}

void CCFileUtils::addSearchPath(const char *path) {
  const std::string p = path ? path : "";
  m_searchPathArray.push_back(p.empty() ? m_strDefaultResRootPath : withRoot(p));
  purgeCachedEntries();
}

const std::vector<std::string> &CCFileUtils::getSearchPaths() const { return m_searchPathArray; }

void CCFileUtils::purgeCachedEntries() {
  std::lock_guard<std::mutex> lock(m_cacheMutex);
  m_fullPathCache.clear();
}

std::string CCFileUtils::fullPathForFilename(const char *fileName) {
  if (!fileName || !*fileName) return fileName ? fileName : "";
  const std::string name = fileName;
  if (isAbsolutePath(name)) return name;
  {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    auto it = m_fullPathCache.find(name);
    if (it != m_fullPathCache.end()) return it->second;
  }
  for (const std::string &dir : m_searchPathArray) {
    std::string candidate = dir + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      std::lock_guard<std::mutex> lock(m_cacheMutex);
      m_fullPathCache[name] = candidate;
      return candidate;
    }
  }
  // A miss is not cached, so a file created later is found by the next call.
  return name;
}

unsigned char *CCFileUtils::getFileData(const char *fileName, const char *mode, unsigned long *size) {
  if (size) *size = 0;
  if (!fileName || !mode) return nullptr;
  const std::string full = fullPathForFilename(fileName);
  std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(full.c_str(), mode), &std::fclose);
  if (!fp) return nullptr;
  struct stat st;
  // On Linux a folder can be opened for reading, so the file type is checked; an empty file is
  // also refused here.
  if (fstat(fileno(fp.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
  const unsigned long length = static_cast<unsigned long>(st.st_size);
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[length]);
  if (!data) return nullptr;
  if (std::fread(data.get(), 1, length, fp.get()) != length) return nullptr;
  if (size) *size = length;
  return data.release();
}

unsigned char *CCFileUtils::getFileDataFromZip(const char *zipFilePath, const char *fileName, unsigned long *size) {
  if (size) *size = 0;
  if (!zipFilePath || !fileName || !*fileName) return nullptr;
  unzFile zip = unzOpen(zipFilePath);
  if (!zip) return nullptr;
  std::unique_ptr<unsigned char[]> data;
  unsigned long length = 0;
  bool ok = false;
  unz_file_info info;
  // The size comes from the archive itself, so it is held to 1 byte up to 64 MiB (67108864) before
  // memory is reserved. The 1 asks for a case-sensitive name match.
  if (unzLocateFile(zip, fileName, 1) == UNZ_OK &&
      unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      info.uncompressed_size > 0 && info.uncompressed_size <= kMaxZipEntrySize &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    length = info.uncompressed_size;
    data.reset(new (std::nothrow) unsigned char[length]);
    bool readAll = data != nullptr;
    unsigned long done = 0;
    while (readAll && done < length) {
      // Reads go in pieces of at most 1 MiB; 2.5 MiB takes at least three. A result of 0 before
      // the end counts as a failure, like a negative one.
      const unsigned long chunk = std::min<unsigned long>(length - done, 1u << 20);
      const int n = unzReadCurrentFile(zip, data.get() + done, static_cast<unsigned>(chunk));
      if (n <= 0) {
        readAll = false;
      } else {
        done += static_cast<unsigned long>(n);
      }
    }
    // The CRC is checked when the entry is closed after a whole read.
    const int closed = unzCloseCurrentFile(zip);
    ok = readAll && done == length && closed == UNZ_OK;
  }
  unzClose(zip);
  if (!ok) return nullptr;
  if (size) *size = length;
  return data.release();
}

std::string CCFileUtils::getWritablePath() { return executableFolder(); }

bool CCFileUtils::isFileExist(const std::string &filePath) {
  if (filePath.empty()) return false;
  // Only the default root is tried, not the search paths, and a folder counts as existing too.
  const std::string full = isAbsolutePath(filePath) ? filePath : m_strDefaultResRootPath + filePath;
  struct stat st;
  return ::stat(full.c_str(), &st) == 0;
}

bool CCFileUtils::isAbsolutePath(const std::string &path) { return !path.empty() && path[0] == '/'; }

NS_CC_END
