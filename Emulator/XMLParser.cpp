/*
 * Parses a whole XML text into a tinyxml2 document, then walks it with a Visitor that turns nodes
 * into on... calls, which pass events to the assigned handlers. Because parsing ends before the
 * walk starts, malformed text never produces a begin event. Events hold references to strings that
 * live just for the call, so a handler must copy what it keeps.
 */
#include "Emulator/XMLParser.h"

// A stopped walk reports nothing more: the library only ends the current
// element's children on a false result and goes on with the elements around it.
bool Visitor::VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *first) {
  if (stopped_) return false;
  std::map<std::string, std::string> attributes;
  // The map orders attributes by name, so their order in the document is lost.
  for (const tinyxml2::XMLAttribute *a = first; a; a = a->Next())
    attributes[a->Name()] = a->Value() ? a->Value() : "";
  parser_.onBegin(element.Name() ? element.Name() : "", attributes);
  return true;
}

bool Visitor::VisitExit(const tinyxml2::XMLElement &element) {
  if (stopped_) return false;
  parser_.onClose(element.Name() ? element.Name() : "");
  return true;
}

bool Visitor::Visit(const tinyxml2::XMLText &text) {
  if (stopped_) return false;
  const std::string value = text.Value() ? text.Value() : "";
  if (text.CData())
    parser_.onCData(value);
  else
    parser_.onValue(value);
  return true;
}

bool Visitor::Visit(const tinyxml2::XMLUnknown &) {
  if (stopped_) return false;
  parser_.onError();
  // Set after the error is reported, so later visits return early and no second error follows.
  stopped_ = true;
  return false;
}

// The true argument has entities decoded in text and attribute values.
XMLParser::XMLParser() : document_(new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)) {}

XMLParser::~XMLParser() { delete document_; }

bool XMLParser::parse(const char *text) {
  // A new visitor per call starts with a clear stop flag.
  Visitor visitor(*this);
  // Null text takes the same path as malformed text: one error, then false.
  if (!text || document_->Parse(text) != tinyxml2::XML_SUCCESS) {
    onError();
    return false;
  }
  const bool walked = document_->Accept(&visitor);
  // The library answers true for a walk that a visitor stopped.
  return walked && !visitor.stopped();
}

void XMLParser::onBegin(const std::string &name, const std::map<std::string, std::string> &attributes) {
  if (beginHandler) beginHandler(XMLParserBeginEvent{*this, name, attributes});
}

void XMLParser::onValue(const std::string &text) {
  if (valueHandler) valueHandler(XMLParserValueEvent{*this, text});
}

void XMLParser::onCData(const std::string &text) {
  if (cdataHandler) cdataHandler(XMLParserValueEvent{*this, text});
}

void XMLParser::onClose(const std::string &name) {
  if (closeHandler) closeHandler(XMLParserCloseEvent{*this, name});
}

void XMLParser::onError() {
  if (errorHandler) errorHandler(XMLParserErrorEvent{*this});
}
