#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "cocos2d.h"

// The program's file utilities: every read looks in the resource archive
// "resources/datas" first and then for the loose file; the root folder is the
// current directory (start-up makes it the executable's folder) and the
// writable folder is the per-user data folder named after the executable.
class KesFileUtilsLinux : public cocos2d::CCFileUtils {
 public:
  KesFileUtilsLinux();
  ~KesFileUtilsLinux() override;

  // Makes a KesFileUtilsLinux the shared file utilities (unless one already
  // is) and initialises it, and installs the engine's services for the
  // runtime, so its settings and writable folder are these; returns the
  // shared instance.
  static KesFileUtilsLinux *install();

  // The resource archive, relative to the root folder.
  static constexpr const char *kArchiveName = "resources/datas";

  bool init() override;
  unsigned char *getFileData(const char *fileName, const char *mode, unsigned long *size) override;
  std::string fullPathForFilename(const char *fileName) override;
  std::string getWritablePath() override;
  bool isFileExist(const std::string &path) override;

  // The root folder, ending in '/': the current directory at the first call,
  // unless set before.
  static const std::string &rootDirectory();
  static void setRootDirectory(const std::string &root);

  // path with the root folder's leading part cut off (see the .cpp).
  static std::string relativeToRoot(const std::string &path);
  static std::string relativeToRoot(const std::string &path, const std::string &root);

  // The writable folder for a program at exePath: dataHome (when absolute),
  // else home + "/.local/share" (when home is absolute), then the program's
  // name up to its last '.', and '/'; the program's folder when neither gives
  // a folder; empty when exePath has no folder.
  static std::string writableFolderFor(const std::string &exePath, const char *dataHome, const char *home);

  void logAccess(const std::string &name);
  void writeAccessLog();

  std::string archivePath;
  std::string logPath;
  std::map<std::string, bool> loggedNames;
  std::set<std::string> absentNames;
  int32_t logFlags = 7;

 private:
  std::mutex m_mutex;
  std::string m_writablePath;
  bool m_writableKnown = false;
};

// Creates folder and its parents; true when it exists afterwards.
bool makeFolders(const std::string &folder);
