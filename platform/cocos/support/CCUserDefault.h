#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/cocos/support/CCFileUtils.h"

NS_CC_BEGIN

// The settings store: typed values under string keys, kept in memory and
// written to "UserDefault.xml" in the writable folder by flush(). The file is
// an XML document with the root element "userDefaultRoot" and one element per
// key whose text is the value. Reads and writes may come from any thread.
class CCUserDefault {
 public:
  // Key to text value; looked up without building a string from the key.
  using Store = std::map<std::string, std::string, std::less<>>;

  // The shared store, loaded from the settings file on first use. A file that
  // does not parse gives an empty store; the next flush keeps it aside as
  // "UserDefault.xml.bad" before writing the new one.
  static CCUserDefault *sharedUserDefault();
  // Drops the shared store without writing it; the next use reloads the file.
  static void purgeSharedUserDefault();
  // Full path of the settings file, from the shared file utilities.
  static std::string getXMLFilePath();
  static bool isXMLFileExist();

  bool getBoolForKey(const char *key, bool defaultValue = false);
  int getIntegerForKey(const char *key, int defaultValue = 0);
  float getFloatForKey(const char *key, float defaultValue = 0.0f);
  double getDoubleForKey(const char *key, double defaultValue = 0.0);
  std::string getStringForKey(const char *key, const std::string &defaultValue = std::string());

  // A key must be a plain XML name (a letter or '_', then letters, digits,
  // '_', '-' or '.'); others are ignored, so no key can change the file's
  // structure.
  void setBoolForKey(const char *key, bool value);
  void setIntegerForKey(const char *key, int value);
  void setFloatForKey(const char *key, float value);
  void setDoubleForKey(const char *key, double value);
  void setStringForKey(const char *key, const std::string &value);

  // Writes the store to the settings file (temporary file, then rename); false
  // when the file could not be written, and the old file then stays. Readers
  // and writers wait only while the text is built, not while it is written.
  bool flush();

  // Empties the store in memory (the file is left to the caller).
  void clearStore();
  bool hasKey(const char *key);

  // Reads a settings text into a store; false (and an empty store) when it is
  // not a settings document.
  static bool parseStore(const char *text, size_t length, Store &store);
  static std::string serialiseStore(const Store &store);
  static bool isValidKey(const char *key);

 private:
  CCUserDefault();
  bool lookup(const char *key, std::string &value);
  void store(const char *key, std::string value);

  std::mutex m_mutex;       // the values and the bad-file flag
  std::mutex m_flushMutex;  // one file write at a time
  Store m_values;
  std::string m_filePath;
  bool m_keepBadFile = false;
};

NS_CC_END
