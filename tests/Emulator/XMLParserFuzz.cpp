// Any text handed to the XML reader: parsed with every handler set, never
// reading outside the text, and at most one error callback.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Emulator/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);  // zero-terminated copy
  XMLParser parser;
  int errors = 0;
  size_t depth = 0;
  parser.beginHandler = [&](XMLParserBeginEvent e) {
    ++depth;
    for (const auto &[k, v] : e.attributes) (void)(k.size() + v.size());
  };
  parser.closeHandler = [&](XMLParserCloseEvent) {
    if (depth == 0) std::abort();  // a close without its begin
    --depth;
  };
  parser.valueHandler = [&](XMLParserValueEvent e) { (void)e.text.size(); };
  parser.cdataHandler = [&](XMLParserValueEvent e) { (void)e.text.size(); };
  parser.errorHandler = [&](XMLParserErrorEvent) { ++errors; };
  const bool ok = parser.parse(text.c_str());
  if (errors > 1 || (ok && errors != 0) || (!ok && errors != 1)) std::abort();
  if (ok && depth != 0) std::abort();  // every element closed
  return 0;
}
