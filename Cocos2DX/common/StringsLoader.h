#pragma once

#include <map>
#include <string>

// The texts of the chosen language, looked up by key. The language is the
// stored setting "language" (1 to 11), else the system's language; the file
// "translations/bk_" + the language's file comes through the shared file
// utilities (archive first). UI thread only.
class StringsLoader {
 public:
  // The process-wide loader; the first call builds it and runs init().
  static StringsLoader *getInstance();

  // Builds an empty loader and runs init() (tests make their own).
  StringsLoader();

  // Once: picks the language and loads it.
  void init();
  // Loads language number (2-11; anything else is English), falling back to
  // English when its file does not load; stores the number as "language" and
  // switches bold text images on for Japanese, Chinese, Russian and Korean.
  void setLanguage(int number);
  // The text under key; the key itself (and a debugger line) when absent.
  std::string getString(const std::string &key);
  // The same; a null key gives the empty text.
  std::string getString(const char *key);
  // Empties the table and reads one file of translations/; true when it parsed.
  bool load(const std::string &fileName);
  // Empties the table and reads a translation text; true when it parsed.
  bool loadText(const char *text);

  int currentLanguage() const { return currentLanguage_; }
  const std::map<std::string, std::string> &table() const { return table_; }

  // The file of a language number ("strings_en.xml" for any number outside 2-11).
  static const char *languageFile(int number);
  // The language number a two-letter system language chooses (Polish never).
  static int languageForSystem(const std::string &code);
  // The product's prefix of the translation files.
  static std::string productPrefix();

 private:
  std::map<std::string, std::string> table_;
  std::string currentElement_;
  std::string openKey_;
  bool inString_ = false;
  int currentLanguage_ = 1;
  bool initialised_ = false;
};
