/*
 * Fills a key-to-text table from one language's XML file and looks texts up in it. The stored
 * number, or else the system language, chooses the file; setLanguage() loads it with English as
 * the fallback, then stores the number and sets the bold switch. load() fetches the bytes and
 * loadText() runs the parser, whose handlers share the current element, the open key and a flag to
 * decide which text belongs to which key.
 */
#include "Cocos2DX/common/StringsLoader.h"

#include <memory>

#include "Cocos2DX/common/FontChoice.h"
#include "Cocos2DX/common/FrontEndSeams.h"
#include "Emulator/XMLParser.h"
#include "Emulator/picture/DisplayRecords.h"
#include "cocos2d.h"

namespace {

constexpr const char *kFiles[] = {"strings_en.xml", "strings_fr.xml", "strings_jp.xml", "strings_zh.xml",
                                  "strings_de.xml", "strings_it.xml", "strings_sp.xml", "strings_bp.xml",
                                  "strings_pl.xml", "strings_ru.xml", "strings_ko.xml"};

// Brings 0, -3 or 12 to 1, so the result less 1 is a valid index into the eleven entries above.
int normalised(int number) { return number >= 2 && number <= 11 ? number : 1; }

}  // namespace

StringsLoader *StringsLoader::getInstance() {
  static StringsLoader loader;
  return &loader;
}

StringsLoader::StringsLoader() { init(); }

const char *StringsLoader::languageFile(int number) { return kFiles[normalised(number) - 1]; }

int StringsLoader::languageForSystem(const std::string &code) {
  static const std::map<std::string, int> byCode = {{"zh", 4}, {"fr", 2}, {"it", 6},  {"de", 5}, {"es", 7},
                                                    {"ru", 10}, {"ko", 11}, {"ja", 3}, {"pt", 8}};
  auto it = byCode.find(code);
  return it == byCode.end() ? 1 : it->second;
}

std::string StringsLoader::productPrefix() { return PlatformProfile::getInstance().productId == 7 ? "bk_" : ""; }

void StringsLoader::init() {
  if (initialised_) return;
  initialised_ = true;
  int language = cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey("language", -1);
  // -1 stands for a missing setting. A stored 0 is not negative, so it skips the system language
  // and becomes 1 in setLanguage().
  if (language < 0) language = languageForSystem(seams::currentLanguageCode());
  currentLanguage_ = language;
  setLanguage(language);
}

void StringsLoader::setLanguage(int number) {
  number = normalised(number);
  if (!load(languageFile(number))) {
    // A failed load may leave the table empty or partly filled; this one clears it before reading
    // English.
    load(languageFile(1));
    number = 1;
  }
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("language", number);
  seams::enableBold(kes::fonts::usesCJKFontForLanguage(number));
  currentLanguage_ = number;
}

std::string StringsLoader::getString(const std::string &key) {
  auto it = table_.find(key);
  if (it != table_.end()) return it->second;
  seams::debugOutput("Key[" + key + "] not in map.\n");
  return key;
}

std::string StringsLoader::getString(const char *key) { return key ? getString(std::string(key)) : std::string(); }

bool StringsLoader::load(const std::string &fileName) {
  table_.clear();
  const std::string path = "translations/" + productPrefix() + fileName;
  unsigned long size = 0;
  std::unique_ptr<unsigned char[]> data(
      cocos2d::CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
  if (!data || size == 0) return false;
  // Nothing here relies on the bytes ending in a zero: they are copied by size into a string whose
  // c_str() has one.
  const std::string text(reinterpret_cast<const char *>(data.get()), size);
  return loadText(text.c_str());
}

bool StringsLoader::loadText(const char *text) {
  table_.clear();
  if (!text) return false;
  currentElement_.clear();
  inString_ = false;
  XMLParser parser;
  parser.beginHandler = [this](XMLParserBeginEvent e) {
    currentElement_ = e.name;
    // Cleared at each opening tag, so a child element inside a "string" ends that entry's claim on
    // later text.
    inString_ = false;
    if (e.name == "string") {
      auto it = e.attributes.find("name");
      if (it != e.attributes.end()) {
        openKey_ = it->second;
        inString_ = true;
      }
    }
  };
  parser.valueHandler = [this](XMLParserValueEvent e) {
    // Assignment makes the last text win when a name occurs twice.
    if (inString_ && currentElement_ == "string") table_[openKey_] = e.text;
  };
  // A text after an element has closed belongs to no "string" element.
  parser.closeHandler = [this](XMLParserCloseEvent) {
    inString_ = false;
    currentElement_.clear();
  };
  return parser.parse(text);
}
