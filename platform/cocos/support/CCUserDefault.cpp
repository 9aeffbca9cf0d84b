/*
 * Keeps settings as text in a map, loads them from an XML file when the shared store is first used
 * and writes them back on flush(). The typed getters and setters convert to and from text around
 * lookup() and store(), which hold m_mutex only while they touch the map. Setters change memory
 * alone, so values are lost unless flush() follows. flush() builds the text under that mutex but
 * does the file work under m_flushMutex, which is taken first.
 */
#include "platform/cocos/support/CCUserDefault.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <tinyxml2.h>

#include "platform/cocos/support/AtomicFile.h"

NS_CC_BEGIN

namespace {

constexpr const char *kRootName = "userDefaultRoot";
constexpr const char *kFileName = "UserDefault.xml";
constexpr long kMaxSettingsFile = 16l << 20;

std::mutex &sharedMutex() {
  static std::mutex m;
  return m;
}

std::atomic<CCUserDefault *> &sharedSlot() {
  static std::atomic<CCUserDefault *> p{nullptr};
  return p;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The settings file's state: none, its text, or unreadable (which counts as
// a file that does not parse; a file too big to be settings is one).
enum class FileState { missing, read, unreadable };

FileState readFile(const std::string &path, std::string &text) {
  std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!fp) return FileState::missing;
  struct stat st;
  if (fstat(fileno(fp.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSettingsFile) {
    return FileState::unreadable;
  }
  text.resize(static_cast<size_t>(st.st_size));
  if (!text.empty() && std::fread(text.data(), 1, text.size(), fp.get()) != text.size()) return FileState::unreadable;
  return FileState::read;
}

}  // namespace

CCUserDefault *CCUserDefault::sharedUserDefault() {
  CCUserDefault *p = sharedSlot().load(std::memory_order_acquire);
  if (p) return p;
  std::lock_guard<std::mutex> lock(sharedMutex());
  p = sharedSlot().load(std::memory_order_relaxed);
  if (!p) {
    // The constructor reads the file with the lock held, so other first users wait for the loaded
    // store. It also calls the shared CCFileUtils, whose lock is therefore taken inside this one.
    p = new CCUserDefault();
    sharedSlot().store(p, std::memory_order_release);
  }
  return p;
}

void CCUserDefault::purgeSharedUserDefault() {
  std::lock_guard<std::mutex> lock(sharedMutex());
  // Pointers from earlier calls of sharedUserDefault() are invalid after this.
  delete sharedSlot().exchange(nullptr, std::memory_order_acq_rel);
}

std::string CCUserDefault::getXMLFilePath() { return CCFileUtils::sharedFileUtils()->getWritablePath() + kFileName; }

bool CCUserDefault::isXMLFileExist() {
  struct stat st;
  return ::stat(getXMLFilePath().c_str(), &st) == 0;
}

// The path is fixed here; flush() writes to it even if the writable folder changes later.
CCUserDefault::CCUserDefault() : m_filePath(getXMLFilePath()) {
  std::string text;
  switch (readFile(m_filePath, text)) {
    case FileState::missing:
      break;
    case FileState::unreadable:
      m_keepBadFile = true;
      break;
    case FileState::read:
      // An empty file (left by the first-run step) is an empty store.
      if (!text.empty() && !parseStore(text.data(), text.size(), m_values)) m_keepBadFile = true;
      break;
  }
}

bool CCUserDefault::isValidKey(const char *key) {
  // An empty key fails here too, because its first character is the terminator.
  if (!key || !isNameStart(*key)) return false;
  for (const char *p = key + 1; *p; ++p) {
    if (!isNameChar(*p)) return false;
  }
  return true;
}

bool CCUserDefault::parseStore(const char *text, size_t length, Store &store) {
  store.clear();
  tinyxml2::XMLDocument doc;
  if (!text || doc.Parse(text, length) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement *root = doc.RootElement();
  if (!root || std::string(root->Name()) != kRootName) return false;
  for (const tinyxml2::XMLElement *e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char *value = e->GetText();
    // emplace keeps the first value when a name occurs twice. An element without text gives a null
    // pointer, stored as an empty string.
    store.emplace(e->Name(), value ? value : "");
  }
  return true;
}

std::string CCUserDefault::serialiseStore(const Store &store) {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"utf-8\""));
  tinyxml2::XMLElement *root = doc.NewElement(kRootName);
  doc.InsertEndChild(root);
  for (const auto &[key, value] : store) {
    // A loaded file may hold names that are valid XML but not valid keys, such as a:b; they can be
    // read from the map but are left out of the new file.
    if (!isValidKey(key.c_str())) continue;
    tinyxml2::XMLElement *e = doc.NewElement(key.c_str());
    e->SetText(value.c_str());
    root->InsertEndChild(e);
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // CStrSize() counts the terminator, so one is taken off.
  return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

bool CCUserDefault::lookup(const char *key, std::string &value) {
  if (!key) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return false;
  // The value is copied while locked, so a setter on another thread cannot change it under the
  // reader.
  value = it->second;
  return true;
}

void CCUserDefault::store(const char *key, std::string value) {
  if (!isValidKey(key)) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values[key] = std::move(value);
}

bool CCUserDefault::getBoolForKey(const char *key, bool defaultValue) {
  std::string v;
  // Only the exact text true counts; a stored 1 or TRUE gives false, not the default.
  return lookup(key, v) ? v == "true" : defaultValue;
}

int CCUserDefault::getIntegerForKey(const char *key, int defaultValue) {
  std::string v;
  // The default applies only to an absent key: stored text abc gives 0 and 12abc gives 12.
  return lookup(key, v) ? static_cast<int>(std::strtol(v.c_str(), nullptr, 10)) : defaultValue;
}

float CCUserDefault::getFloatForKey(const char *key, float defaultValue) {
  std::string v;
  return lookup(key, v) ? std::strtof(v.c_str(), nullptr) : defaultValue;
}

double CCUserDefault::getDoubleForKey(const char *key, double defaultValue) {
  std::string v;
  return lookup(key, v) ? std::strtod(v.c_str(), nullptr) : defaultValue;
}

std::string CCUserDefault::getStringForKey(const char *key, const std::string &defaultValue) {
  std::string v;
  return lookup(key, v) ? v : defaultValue;
}

void CCUserDefault::setBoolForKey(const char *key, bool value) { store(key, value ? "true" : "false"); }

void CCUserDefault::setIntegerForKey(const char *key, int value) { store(key, std::to_string(value)); }

void CCUserDefault::setFloatForKey(const char *key, float value) { setDoubleForKey(key, value); }

void CCUserDefault::setDoubleForKey(const char *key, double value) {
  char buf[64];
  // Nine significant digits are enough to read a float back unchanged: 0.1f is stored as
  // 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", value);
  store(key, buf);
}

void CCUserDefault::setStringForKey(const char *key, const std::string &value) { store(key, value); }

void CCUserDefault::clearStore() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values.clear();
}

bool CCUserDefault::hasKey(const char *key) {
  std::string v;
  return lookup(key, v);
}

bool CCUserDefault::flush() {
  // Held for the whole call so that two flushes cannot reorder their writes and leave older text
  // in the file.
  std::lock_guard<std::mutex> writing(m_flushMutex);
  std::string text;
  bool keepBadFile;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    text = serialiseStore(m_values);
    keepBadFile = m_keepBadFile;
    // Cleared under the lock, so only the first flush after a bad load moves the file aside; the
    // next would otherwise move the good one.
    m_keepBadFile = false;
  }
  // The file that did not parse is kept for a person to look at.
  if (keepBadFile) std::rename(m_filePath.c_str(), (m_filePath + ".bad").c_str());
  return engine::writeFileReplacing(m_filePath, text.data(), text.size());
}

NS_CC_END
