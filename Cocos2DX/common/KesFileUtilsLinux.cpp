/*
 * Finds and reads the program's files, trying the resource archive before the loose file, and
 * works out the root and writable folders. getFileData() turns a name into a full path, cuts the
 * root off to get the archive entry, and remembers misses in absentNames. Reads and path lookups
 * can feed an access log, steered by the bits of logFlags. The root is shared by the process under
 * rootMutex, while m_mutex guards an instance's own caches and log.
 */
#include "Cocos2DX/common/KesFileUtilsLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/cocos/support/CocosEngineServices.h"

namespace {

constexpr const char *kSettingsName = "UserDefault.xml";

std::string &rootSlot() {
  static std::string root;
  return root;
}

std::mutex &rootMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

bool makeFolders(const std::string &folder) {
  if (folder.empty()) return false;
  struct stat st;
  // Starting at 1 keeps a leading slash from giving an empty part: "/a/b" is tried as "/a" and
  // then as "/a/b".
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    const std::string part = folder.substr(0, pos);
    if (::stat(part.c_str(), &st) == 0) continue;
    // Another process may make the folder between stat and mkdir; EEXIST therefore does not count
    // as a failure.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // The loop also steps over a plain file of that name, so the result is checked to be a folder.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

KesFileUtilsLinux::KesFileUtilsLinux() = default;

KesFileUtilsLinux::~KesFileUtilsLinux() {
  // With bit 1 set, logAccess() has already written the file after each new name.
  if (!logPath.empty() && !(logFlags & 1)) writeAccessLog();
}

KesFileUtilsLinux *KesFileUtilsLinux::install() {
  auto *utils = dynamic_cast<KesFileUtilsLinux *>(cocos2d::CCFileUtils::sharedFileUtils());
  if (!utils) {
    utils = new KesFileUtilsLinux();
    cocos2d::CCFileUtils::setSharedFileUtils(utils);
    utils->init();
  }
  engine::installCocosServices();
  return utils;
}

bool KesFileUtilsLinux::init() {
  // The base init() puts the default root into the search paths, so the root has to be set first.
  setDefaultResourceRootPath(rootDirectory());
  return CCFileUtils::init();
}

const std::string &KesFileUtilsLinux::rootDirectory() {
  std::lock_guard<std::mutex> lock(rootMutex());
  std::string &root = rootSlot();
  // Empty means not set yet, so setRootDirectory("") makes the next call take the current
  // directory again.
  if (root.empty()) {
    std::unique_ptr<char, void (*)(void *)> cwd(getcwd(nullptr, 0), &std::free);
    root = cwd ? cwd.get() : ".";
    if (root.back() != '/') root += '/';
  }
  return root;
}

void KesFileUtilsLinux::setRootDirectory(const std::string &root) {
  std::lock_guard<std::mutex> lock(rootMutex());
  rootSlot() = root;
  if (!root.empty() && root.back() != '/') rootSlot() += '/';
}

std::string KesFileUtilsLinux::relativeToRoot(const std::string &path) { return relativeToRoot(path, rootDirectory()); }

// Walks path and root together. When the whole root matched it is cut off; at
// the first difference the part walked so far is cut off, except when the very
// first character differs (a relative name, or another tree): then nothing is.
// Slashes left at the head of the rest are skipped.
std::string KesFileUtilsLinux::relativeToRoot(const std::string &path, const std::string &root) {
  // Root "/app/" and path "/app/img/a.png" match for 5 characters and leave "img/a.png"; path
  // "/apt/x" matches for 3 and leaves "t/x".
  size_t i = 0;
  while (i < path.size() && i < root.size() && path[i] == root[i]) ++i;
  size_t cut = i;  // i is 0 when the first character differs
  while (cut < path.size() && path[cut] == '/') ++cut;
  return path.substr(cut);
}

std::string KesFileUtilsLinux::writableFolderFor(const std::string &exePath, const char *dataHome, const char *home) {
  const size_t slash = exePath.rfind('/');
  if (slash == std::string::npos) return {};
  std::string base;
  // A relative value is passed over. With only home "/home/u" given, the program "/opt/play.bin"
  // gets "/home/u/.local/share/play/".
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else if (home && home[0] == '/') {
    base = home;
    if (base.back() != '/') base += '/';
    base += ".local/share";
  }
  if (base.empty()) return exePath.substr(0, slash + 1);
  std::string name = exePath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  if (base.back() != '/') base += '/';
  return base + name + '/';
}

std::string KesFileUtilsLinux::getWritablePath() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_writableKnown) {
    const std::string exe = executablePath();
    // Nothing is cached on this failure, so a later call tries again.
    if (exe.empty()) return {};
    m_writablePath = writableFolderFor(exe, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // A folder that cannot be made is not reported: the writes there fail.
    makeFolders(m_writablePath);
    m_writableKnown = true;
  }
  return m_writablePath;
}

std::string KesFileUtilsLinux::fullPathForFilename(const char *fileName) {
  std::string full = CCFileUtils::fullPathForFilename(fileName);
  if (!logPath.empty() && (logFlags & 8) && isFileExist(full)) logAccess(full);
  return full;
}

unsigned char *KesFileUtilsLinux::getFileData(const char *fileName, const char *mode, unsigned long *size) {
  if (size) *size = 0;
  if (!fileName) return nullptr;
  const std::string full = fullPathForFilename(fileName);
  // The settings file is read loose, even if the archive holds a copy.
  bool tryArchive = !archivePath.empty() && std::string(fileName).find(kSettingsName) == std::string::npos;
  if (tryArchive) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A miss is remembered by full path, which saves searching the archive again for a file that
    // is only loose.
    tryArchive = absentNames.count(full) == 0;
  }
  if (tryArchive) {
    const std::string entry = relativeToRoot(full);
    unsigned char *data = getFileDataFromZip(archivePath.c_str(), entry.c_str(), size);
    if (data) return data;
    std::lock_guard<std::mutex> lock(m_mutex);
    absentNames.insert(full);
  }
  unsigned char *data = CCFileUtils::getFileData(full.c_str(), mode, size);
  if (data && !logPath.empty() && (logFlags & 4)) logAccess(full);
  return data;
}

bool KesFileUtilsLinux::isFileExist(const std::string &path) {
  if (path.empty()) return false;
  // Looks at loose files and folders, not into the archive.
  const std::string full = isAbsolutePath(path) ? path : rootDirectory() + path;
  struct stat st;
  return ::stat(full.c_str(), &st) == 0;
}

void KesFileUtilsLinux::logAccess(const std::string &name) {
  // The default flags 7 are 1 + 2 + 4: write the file at once, record names relative to the root,
  // log loose reads. Bit 8 adds successful path lookups.
  const std::string recorded =
      (logFlags & 2) ? relativeToRoot(name) : (isAbsolutePath(name) ? name : rootDirectory() + name);
  bool grew;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    grew = loggedNames.emplace(recorded, true).second;
  }
  // Runs after the lock is released, since writeAccessLog() takes the same non-recursive mutex.
  if (grew && (logFlags & 1)) writeAccessLog();
}

void KesFileUtilsLinux::writeAccessLog() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &entry : loggedNames) text += entry.first + "\n";
  }
  // Opening with "wb" replaces the previous log, so the whole list is written each time. A failed
  // open leaves a null pointer, for which fclose is not called.
  std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(logPath.c_str(), "wb"), &std::fclose);
  if (fp && !text.empty()) std::fwrite(text.data(), 1, text.size(), fp.get());
}
