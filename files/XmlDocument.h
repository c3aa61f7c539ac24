// A thin owner of a libxml2 document: creation, parsing from memory with the
// library's own error output silenced, indented saving to a file or to
// memory, and the node helpers that the workbook and layout code use.
// Element and attribute names are matched by their local name, so a producer
// may write any namespace prefix ("ss:Worksheet" is found as "Worksheet").
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "core/containers/XxxString.h"

namespace lxmlw {

// Every failure of the XML layer.
class CException : public CXxxException {
 public:
  explicit CException(DWORD code) : CXxxException(code) {}
  // With a text of its own (what the parser found), kept when the code is
  // asked for.
  CException(DWORD code, const char* pszText);
  void UpdateText() override;

 private:
  bool m_bOwnText = false;
};

}  // namespace lxmlw

class CXmlDocument {
 public:
  CXmlDocument() = default;
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;
  ~CXmlDocument() { Free(); }

  // A new document with that root element (0x80048805 on failure).
  void Create(const char* pszRootName);
  // Replaces the document with the one parsed from data. Null data or size 0
  // throw 0x80048002, a parser that cannot be made 0x80048008, a document
  // that is not well-formed 0x80048811 with the text "<line>: <what the
  // parser found>".
  void ParseMemory(const void* pData, int iSize);
  // Indented, encoding "utf-8", replacing the file in one step (the old
  // file stays whole on any failure); 0x8004880D when saving fails.
  void SaveFile(const char* pszPath);
  // Indented into buffer (emptied first); 0x80048008 when the output buffer
  // cannot be made, 0x8004880D when saving fails (buffer emptied again).
  void SaveToMemory(std::vector<char>& buffer);
  void Free();

  xmlDocPtr GetDocument() const { return m_pDocument; }
  xmlNodePtr GetRoot() const;
  // Line numbers are kept for the next parse.
  void SetLineNumbers(bool bOn) { m_bLineNumbers = bOn; }

  // The local part of a possibly prefixed name ("ss:Index" -> "Index").
  static const char* LocalName(const char* pszName);
  // Whether node is an element whose local name is pszName's local name.
  static bool IsElement(xmlNodePtr node, const char* pszName);
  // The first child element of that name, or null.
  static xmlNodePtr FindChild(xmlNodePtr node, const char* pszName);
  // From node onwards (node included), the first element of that name.
  static xmlNodePtr FindNextSibling(xmlNodePtr node, const char* pszName);
  static xmlNodePtr AddChild(xmlNodePtr node, const char* pszName);
  static xmlNodePtr AddTextChild(xmlNodePtr node, const char* pszName, const char* pszText);
  static void SetProp(xmlNodePtr node, const char* pszName, const char* pszValue);
  // The node's text content; empty when there is none.
  static CXxxString GetContent(xmlNodePtr node);
  // The attribute of that local name; empty when absent.
  static CXxxString GetProp(xmlNodePtr node, const char* pszName);
  static bool HasProp(xmlNodePtr node, const char* pszName);

 private:
  void Serialize(std::vector<char>& buffer, const char* pszEncoding);
  xmlDocPtr m_pDocument = nullptr;
  bool m_bLineNumbers = false;
};

// Parses data (iSize bytes) with the library's own output silenced, keeping
// line numbers when asked. The document; null with *pFinding "<line>: <what
// the parser found first>" for data that is not well-formed, null with
// *pFinding empty when no parser can be made.
xmlDocPtr XmlReadDocument(const void* pData, int iSize, bool bLineNumbers, std::string* pFinding);
