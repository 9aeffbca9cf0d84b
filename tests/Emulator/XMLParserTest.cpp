/*
 * Feeds small documents to XMLParser and compares what its handlers report with an expected list.
 * walk sets all five handlers on a fresh parser, turns the callbacks into strings in the order
 * they arrive, and passes parse's result back through an optional pointer. The table test and the
 * strings-file test go through walk; the others drive a parser directly, to leave handlers unset,
 * to reuse one parser or to look at the event itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Emulator/XMLParser.h"

namespace {

// Every handler set; each callback becomes one line.
std::vector<std::string> walk(const char *text, bool *result = nullptr) {
  std::vector<std::string> log;
  XMLParser parser;
  parser.beginHandler = [&](XMLParserBeginEvent e) {
    std::string line = "begin " + e.name + " {";
    // The separator goes before an attribute unless it is the first, so x=1 and y=2 give "{x: 1,
    // y: 2}" and no attributes give "{}".
    bool first = true;
    for (const auto &[k, v] : e.attributes) {
      line += (first ? "" : ", ") + k + ": " + v;
      first = false;
    }
    log.push_back(line + "}");
  };
  parser.valueHandler = [&](XMLParserValueEvent e) { log.push_back("text [" + e.text + "]"); };
  parser.cdataHandler = [&](XMLParserValueEvent e) { log.push_back("cdata [" + e.text + "]"); };
  parser.closeHandler = [&](XMLParserCloseEvent e) { log.push_back("close " + e.name); };
  parser.errorHandler = [&](XMLParserErrorEvent) { log.push_back("error"); };
  const bool ok = parser.parse(text);
  if (result) *result = ok;
  return log;
}

// One document, the callback lines it must give in order, and the value parse must return; what
// only labels a failed check.
struct Case {
  const char *what;
  const char *text;
  bool result;
  std::vector<std::string> callbacks;
};

// Two kinds of failure are told apart. A malformed document gives a lone error, so "<a><b></a>"
// reports no begin although a opens first. An unknown node is met during the walk, so the
// callbacks before it stand, the error comes last, and elements still open get no close.
TEST(XMLParser, DocumentsGiveTheirCallbackSequences) {
  const std::vector<Case> cases = {
      {"attributes and text", "<a x=\"1\" y=\"2\">hi</a>", true, {"begin a {x: 1, y: 2}", "text [hi]", "close a"}},
      {"attributes reported in name order", "<a z='3' b='1'/>", true, {"begin a {b: 1, z: 3}", "close a"}},
      {"nested elements", "<r><s>1</s><t/></r>", true,
       {"begin r {}", "begin s {}", "text [1]", "close s", "begin t {}", "close t", "close r"}},
      {"mixed content", "<a>one<b/>two</a>", true,
       {"begin a {}", "text [one]", "begin b {}", "close b", "text [two]", "close a"}},
      // The library drops text that is whitespace only, even when it keeps
      // whitespace elsewhere.
      {"whitespace between elements is not reported", "<a>\n  <b>x</b>\n</a>", true,
       {"begin a {}", "begin b {}", "text [x]", "close b", "close a"}},
      {"whitespace inside text is kept", "<a>  hi  there </a>", true, {"begin a {}", "text [  hi  there ]", "close a"}},
      {"CDATA goes to its own handler unchanged", "<a><![CDATA[ <x> & y ]]></a>", true,
       {"begin a {}", "cdata [ <x> & y ]", "close a"}},
      {"entities are resolved", "<a k=\"&quot;q&quot;\">&lt;&amp;&gt;&#65;&#x42;</a>", true,
       {"begin a {k: \"q\"}", "text [<&>AB]", "close a"}},
      {"an unknown entity passes through as text", "<a>&bogus;</a>", true, {"begin a {}", "text [&bogus;]", "close a"}},
      {"declaration and comments are skipped", "<?xml version=\"1.0\"?><!-- c --><a><!-- d -->t</a>", true,
       {"begin a {}", "text [t]", "close a"}},
      {"UTF-8 text passes through", "<s k=\"\xC3\xA9\">\xE2\x82\xAC</s>", true,
       {"begin s {k: \xC3\xA9}", "text [\xE2\x82\xAC]", "close s"}},
      // An unknown node stops the walk after what came before it.
      {"unknown node stops the walk", "<a>t</a><!DOCTYPE b><c/>", false,
       {"begin a {}", "text [t]", "close a", "error"}},
      {"unknown node first", "<!DOCTYPE a><a>t</a>", false, {"error"}},
      {"unknown node inside an element stops everything after it", "<r><a><!DOCTYPE x></a><b><!DOCTYPE y>t</b></r>",
       false, {"begin r {}", "begin a {}", "error"}},
      // Malformed: exactly one error and nothing else.
      {"unclosed element", "<a><b></a>", false, {"error"}},
      {"duplicate attribute", "<a x='1' x='2'/>", false, {"error"}},
      {"empty text", "", false, {"error"}},
      {"whitespace only", "  \n ", false, {"error"}},
      {"text after the root", "<a/>junk<", false, {"error"}},
  };
  for (const Case &c : cases) {
    // Starts as the opposite of the expected value, so a walk that never stored its result fails
    // the second check.
    bool result = !c.result;
    EXPECT_EQ(walk(c.text, &result), c.callbacks) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// Unset handlers must be skipped on failure as well as on success: the unclosed element and the
// null pointer return false with no errorHandler to call.
TEST(XMLParser, NoHandlersParsesAndCallsNothing) {
  XMLParser parser;
  EXPECT_TRUE(parser.parse("<a x='1'>t<![CDATA[c]]><b/></a>"));
  EXPECT_FALSE(parser.parse("<a>"));
  EXPECT_FALSE(parser.parse(nullptr));
}

// A failed parse must leave the parser usable and its handler in place. The broken document adds
// no name, so the list holds just the two good roots.
TEST(XMLParser, TheParserCanBeReusedForAnotherDocument) {
  XMLParser parser;
  std::vector<std::string> names;
  parser.beginHandler = [&](XMLParserBeginEvent e) { names.push_back(e.name); };
  EXPECT_FALSE(parser.parse("<broken"));
  EXPECT_TRUE(parser.parse("<one/>"));
  EXPECT_TRUE(parser.parse("<two/>"));
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
}

TEST(XMLParser, EventsCarryTheParser) {
  XMLParser parser;
  XMLParser *seen = nullptr;
  // Keeps the address behind the event's reference; a copy of the parser, or a handler that never
  // ran, would fail the comparison.
  parser.closeHandler = [&](XMLParserCloseEvent e) { seen = &e.parser; };
  ASSERT_TRUE(parser.parse("<a/>"));
  EXPECT_EQ(seen, &parser);
}

TEST(XMLParser, LocalisationFileShape) {
  const char *text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<strings>\n"
      "  <string key=\"play\">Play</string>\n"
      "  <string key=\"quit\"><![CDATA[Quit & leave]]></string>\n"
      "</strings>\n";
  EXPECT_EQ(walk(text), (std::vector<std::string>{"begin strings {}", "begin string {key: play}", "text [Play]",
                                                  "close string", "begin string {key: quit}",
                                                  "cdata [Quit & leave]", "close string", "close strings"}));
}

}  // namespace
