#pragma once

#include <functional>
#include <map>
#include <string>

#include <tinyxml2.h>

class XMLParser;

struct XMLParserBeginEvent {
  XMLParser &parser;
  const std::string &name;
  const std::map<std::string, std::string> &attributes;
};

struct XMLParserValueEvent {
  XMLParser &parser;
  const std::string &text;
};

struct XMLParserCloseEvent {
  XMLParser &parser;
  const std::string &name;
};

struct XMLParserErrorEvent {
  XMLParser &parser;
};

// The callbacks an XML walk produces, in document order.
class IXMLParser {
 public:
  virtual ~IXMLParser() = default;
  virtual void onBegin(const std::string &name, const std::map<std::string, std::string> &attributes) = 0;
  virtual void onValue(const std::string &text) = 0;
  virtual void onCData(const std::string &text) = 0;
  virtual void onClose(const std::string &name) = 0;
  virtual void onError() = 0;
};

// Walks a parsed document and reports it to one IXMLParser. An unknown node
// (such as a DOCTYPE) is an error and stops the walk; the visitor records the
// stop itself, because the library reports a stopped walk as a success.
class Visitor : public tinyxml2::XMLVisitor {
 public:
  explicit Visitor(IXMLParser &parser) : parser_(parser) {}

  bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *first) override;
  bool VisitExit(const tinyxml2::XMLElement &element) override;
  bool Visit(const tinyxml2::XMLText &text) override;
  bool Visit(const tinyxml2::XMLUnknown &unknown) override;

  bool stopped() const { return stopped_; }

 private:
  IXMLParser &parser_;
  bool stopped_ = false;
};

// Event-style reading of an XML text held in memory. Assign the handlers,
// then parse; an unset handler is skipped.
class XMLParser : public IXMLParser {
 public:
  XMLParser();
  ~XMLParser() override;
  XMLParser(const XMLParser &) = delete;
  XMLParser &operator=(const XMLParser &) = delete;

  // Parses a zero-terminated text. A malformed text gives exactly one error
  // callback and no other; returns false then, and when the walk was stopped.
  bool parse(const char *text);

  void onBegin(const std::string &name, const std::map<std::string, std::string> &attributes) override;
  void onValue(const std::string &text) override;
  void onCData(const std::string &text) override;
  void onClose(const std::string &name) override;
  void onError() override;

  std::function<void(XMLParserBeginEvent)> beginHandler;
  std::function<void(XMLParserValueEvent)> valueHandler;
  std::function<void(XMLParserValueEvent)> cdataHandler;
  std::function<void(XMLParserCloseEvent)> closeHandler;
  std::function<void(XMLParserErrorEvent)> errorHandler;

 private:
  tinyxml2::XMLDocument *document_;
};
