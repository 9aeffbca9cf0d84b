#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifndef NS_CC_BEGIN
#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d
#endif

NS_CC_BEGIN

// Finds and reads the program's files: a list of search paths below a default
// resource root, whole-file reads, and entries of a zip archive. One shared
// instance serves the process; a subclass may replace it.
class CCFileUtils {
 public:
  // The shared instance; a plain CCFileUtils is created and initialised on
  // first use when none was installed.
  static CCFileUtils *sharedFileUtils();
  // Deletes the shared instance; the next sharedFileUtils() makes a new one.
  static void purgeFileUtils();
  // Makes utils (owned from now on, may be null) the shared instance and
  // deletes the previous one unless it is the same object.
  static void setSharedFileUtils(CCFileUtils *utils);
  // The running program's path (from /proc/self/exe), or empty when it cannot
  // be read.
  static std::string executablePath();

  virtual ~CCFileUtils();

  // Puts the default resource root in the search paths.
  virtual bool init();

  // The whole file, in a new[] buffer the caller deletes with delete[], or
  // null (size 0) when the file cannot be read or is empty. size may be null.
  virtual unsigned char *getFileData(const char *fileName, const char *mode, unsigned long *size);
  // One entry of a zip archive (stored or deflated), read whole and checked
  // against its CRC; null when the archive, the entry or the check fails.
  virtual unsigned char *getFileDataFromZip(const char *zipFilePath, const char *fileName, unsigned long *size);

  // An absolute name as given; otherwise the first search path holding a file
  // of that name, else the name itself.
  virtual std::string fullPathForFilename(const char *fileName);

  // Relative search paths are put below the default resource root and end in
  // '/'; the root itself is searched last when it is not in the list.
  virtual void setSearchPaths(const std::vector<std::string> &searchPaths);
  virtual void addSearchPath(const char *path);
  virtual const std::vector<std::string> &getSearchPaths() const;

  // The per-user folder where settings and saves go, ending in '/'.
  virtual std::string getWritablePath();
  virtual bool isFileExist(const std::string &filePath);
  virtual bool isAbsolutePath(const std::string &path);

  // Whether a missing file is reported to the user; the program switches it
  // off around probes that may fail. Nothing is reported either way here.
  void setPopupNotify(bool notify) { m_popupNotify = notify; }
  bool isPopupNotify() const { return m_popupNotify; }

  // Forgets the names resolved so far.
  void purgeCachedEntries();

  const std::string &getDefaultResourceRootPath() const { return m_strDefaultResRootPath; }
  void setDefaultResourceRootPath(const std::string &root) { m_strDefaultResRootPath = root; }

  // The largest entry the zip reader accepts.
  static constexpr unsigned long kMaxZipEntrySize = 64ul << 20;

 protected:
  CCFileUtils() = default;

  std::string m_strDefaultResRootPath;
  std::vector<std::string> m_searchPathArray;
  bool m_popupNotify = true;

 private:
  std::string withRoot(const std::string &path);

  std::mutex m_cacheMutex;
  std::map<std::string, std::string> m_fullPathCache;
};

NS_CC_END
