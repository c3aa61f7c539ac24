/*
 * Parses, builds, searches and saves XML trees with libxml2. XmlReadDocument does the parsing and
 * returns a tree that its caller must free, or null with a finding; ParseMemory turns this into a
 * tree the object owns or into an lxmlw::CException. Create and ParseMemory free the previous tree
 * first, so node pointers taken from it become invalid. SaveFile and SaveToMemory share Serialize,
 * and the lookups compare names without their prefixes.
 */
#include "files/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/AtomicFile.h"
#include "platform/win32/Win32Error.h"

namespace {

constexpr DWORD kCreateFailed = 0x80048805u;
constexpr DWORD kSaveFailed = 0x8004880Du;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Takes over a string allocated by libxml2 and frees it with xmlFree; null gives an empty text.
CXxxString TakeXmlText(xmlChar* text) {
  CXxxString result(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  if (text != nullptr) xmlFree(text);
  return result;
}

// Output callback of libxml2, which may call it many times for one document. Returning the full
// length reports that everything was taken.
int WriteToVector(void* context, const char* buffer, int length) {
  auto* out = static_cast<std::vector<char>*>(context);
  out->insert(out->end(), buffer, buffer + length);
  return length;
}

// The vector belongs to Serialize, so there is nothing to close; 0 reports success.
int CloseVector(void*) { return 0; }

// Finds the first attribute whose name matches after the prefixes are cut from both sides, so
// "r:id" also finds "id". Needed because libxml2 keeps an undeclared prefix as part of the name.
xmlAttrPtr FindAttribute(xmlNodePtr node, const char* pszName) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || pszName == nullptr) return nullptr;
  const char* local = CXmlDocument::LocalName(pszName);
  for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
    if (attr->name != nullptr &&
        std::strcmp(CXmlDocument::LocalName(reinterpret_cast<const char*>(attr->name)), local) == 0) {
      return attr;
    }
  }
  return nullptr;
}

std::string XmlErrorText(const xmlError* error) {
  std::string message = error->message != nullptr ? error->message : "the document is not well-formed";
  // The library ends its messages with a line feed, which would break the one-line texts built
  // from them.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return std::to_string(error->line) + ": " + message;
}

// The first error of the parse that runs on this thread, while a
// CFirstParserError keeps it.
thread_local std::string* t_pFirstXmlError = nullptr;

// The parser's structured error channel: keeps the first error (the ones
// after it follow from it), prints nothing.
void KeepFirstXmlError(void*, xmlErrorPtr error) {
  std::string* first = t_pFirstXmlError;
  // Warnings lie below XML_ERR_ERROR and are passed over, so they cannot take the place of the
  // first real error.
  if (first == nullptr || error == nullptr || !first->empty() || error->level < XML_ERR_ERROR) return;
  *first = XmlErrorText(error);
}

// While it lives, the parser of the context reports its errors to it
// (printing nothing) and it keeps the first one. The parse runs on the
// thread that made it.
class CFirstParserError {
 public:
  explicit CFirstParserError(xmlParserCtxtPtr context) : m_pContext(context), m_pPrevious(t_pFirstXmlError) {
    // The thread's slot now points into this object, which is why it cannot be copied. The earlier
    // pointer is put back by the destructor, so these objects can nest.
    t_pFirstXmlError = &m_strFirst;
    context->sax->serror = KeepFirstXmlError;
  }
  CFirstParserError(const CFirstParserError&) = delete;
  CFirstParserError& operator=(const CFirstParserError&) = delete;
  ~CFirstParserError() { t_pFirstXmlError = m_pPrevious; }

  // What the parser found: the first error it reported, else the context's
  // last one.
  std::string Finding() const {
    if (!m_strFirst.empty()) return m_strFirst;
    const xmlError* error = xmlCtxtGetLastError(m_pContext);
    // Even without a recorded error the finding is not empty. Callers rely on this: they take a
    // null document with an empty finding for lack of memory.
    if (error == nullptr || error->code == XML_ERR_OK) return "0: the document is not well-formed";
    return XmlErrorText(error);
  }

 private:
  xmlParserCtxtPtr m_pContext;
  std::string* m_pPrevious;
  std::string m_strFirst;
};

}  // namespace

xmlDocPtr XmlReadDocument(const void* pData, int iSize, bool bLineNumbers, std::string* pFinding) {
  pFinding->clear();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  // The finding stays empty here, which sets this failure apart from a document that does not
  // parse.
  if (context == nullptr) return nullptr;
  if (bLineNumbers) context->linenumbers = 1;
  // Has to exist before the parse starts, or the first error would be missed.
  CFirstParserError first(context);
  // The library's own messages stay silent; what it found is given back.
  const int options = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;
  xmlDocPtr document = xmlCtxtReadMemory(context, static_cast<const char*>(pData), iSize, nullptr, nullptr, options);
  // A tree that is not well-formed is not handed out, even if the library built one.
  if (document == nullptr || context->wellFormed == 0) {
    *pFinding = first.Finding();
    if (document != nullptr) xmlFreeDoc(document);
    document = nullptr;
  }
  // Finding may look into the context, so the context is freed only after it was asked. The
  // destructor of first runs later still, but touches only the thread's slot.
  xmlFreeParserCtxt(context);
  return document;
}

// After a failure the object holds no document; the old one is gone in either case.
void CXmlDocument::Create(const char* pszRootName) {
  Free();
  m_pDocument = xmlNewDoc(X("1.0"));
  if (m_pDocument == nullptr) throw lxmlw::CException(kCreateFailed);
  xmlNodePtr root = xmlNewDocNode(m_pDocument, nullptr, X(pszRootName != nullptr ? pszRootName : ""), nullptr);
  if (root == nullptr) {
    Free();
    throw lxmlw::CException(kCreateFailed);
  }
  xmlDocSetRootElement(m_pDocument, root);
}

// Keeps the given text, cut to the buffer, in place of the code's message; m_bOwnText makes
// UpdateText respect it.
lxmlw::CException::CException(DWORD code, const char* pszText) : CXxxException(code), m_bOwnText(true) {
  std::snprintf(text, sizeof(text), "%s", pszText);
}

void lxmlw::CException::UpdateText() {
  if (m_bOwnText) {
    // Rebuilding the text here would lose the parser's finding, so only the last error is set.
    SetLastError(code);
    return;
  }
  CXxxException::UpdateText();
}

void CXmlDocument::ParseMemory(const void* pData, int iSize) {
  Free();
  // Missing or empty input gets its own code, apart from input that is there but malformed.
  if (pData == nullptr || iSize <= 0) throw lxmlw::CException(XXX_E_BADROOTKEY);
  std::string found;
  xmlDocPtr document = XmlReadDocument(pData, iSize, m_bLineNumbers, &found);
  // An empty finding means that no parser could be created.
  if (document == nullptr && found.empty()) throw lxmlw::CException(XXX_E_OUTOFMEMORY);
  if (document == nullptr) throw lxmlw::CException(XXX_E_BADFORMAT, found.c_str());
  if (xmlDocGetRootElement(document) == nullptr) {
    xmlFreeDoc(document);
    throw lxmlw::CException(XXX_E_BADFORMAT);
  }
  // Stored only after the checks, so a failed parse leaves the object empty.
  m_pDocument = document;
}

// The indented document into buffer; pszEncoding null keeps the
// document's own.
void CXmlDocument::Serialize(std::vector<char>& buffer, const char* pszEncoding) {
  buffer.clear();
  if (m_pDocument == nullptr) throw lxmlw::CException(kSaveFailed);
  // The output is collected apart and swapped in at the end, so the caller's buffer holds either
  // the whole document or nothing.
  std::vector<char> collected;
  xmlCharEncodingHandlerPtr encoder = nullptr;
  if (pszEncoding != nullptr) {
    encoder = xmlFindCharEncodingHandler(pszEncoding);
    // An unknown encoding name is an error; the document's own encoding is not used in its place.
    if (encoder == nullptr) throw lxmlw::CException(kSaveFailed);
  }
  xmlOutputBufferPtr output = xmlOutputBufferCreateIO(WriteToVector, CloseVector, &collected, encoder);
  if (output == nullptr) throw lxmlw::CException(XXX_E_OUTOFMEMORY);
  // Closes the output buffer, which flushes the last bytes into collected.
  if (xmlSaveFormatFileTo(output, m_pDocument, pszEncoding, 1) < 0) {
    buffer.clear();
    throw lxmlw::CException(kSaveFailed);
  }
  buffer.swap(collected);
}

void CXmlDocument::SaveFile(const char* pszPath) {
  if (m_pDocument == nullptr || pszPath == nullptr) throw lxmlw::CException(kSaveFailed);
  std::vector<char> bytes;
  // Serializing comes before any file access, so a failure here leaves the file on disk untouched.
  Serialize(bytes, "utf-8");
  // The old file stays whole until the new one is on disk.
  try {
    XxxWriteFileAtomic(pszPath, bytes.data(), static_cast<int>(bytes.size()));
  } catch (CVrnFileException&) {
    // File failures are translated, so their own code and path do not reach the caller.
    throw lxmlw::CException(kSaveFailed);
  }
}

void CXmlDocument::SaveToMemory(std::vector<char>& buffer) { Serialize(buffer, nullptr); }

void CXmlDocument::Free() {
  if (m_pDocument != nullptr) xmlFreeDoc(m_pDocument);
  m_pDocument = nullptr;
}

xmlNodePtr CXmlDocument::GetRoot() const {
  return m_pDocument != nullptr ? xmlDocGetRootElement(m_pDocument) : nullptr;
}

// Returns what follows the last colon: "w:p" gives "p", and a name without a colon comes back
// whole. The result points into pszName and lives only as long as it does.
const char* CXmlDocument::LocalName(const char* pszName) {
  if (pszName == nullptr) return "";
  const char* colon = std::strrchr(pszName, ':');
  return colon != nullptr ? colon + 1 : pszName;
}

// Text and comment nodes do not match. Prefixes are ignored on both sides, so "x:row" equals "row"
// whatever namespaces they stand for.
bool CXmlDocument::IsElement(xmlNodePtr node, const char* pszName) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr && pszName != nullptr &&
         std::strcmp(LocalName(reinterpret_cast<const char*>(node->name)), LocalName(pszName)) == 0;
}

// Looks at direct children only, not deeper.
xmlNodePtr CXmlDocument::FindChild(xmlNodePtr node, const char* pszName) {
  if (node == nullptr) return nullptr;
  return FindNextSibling(node->children, pszName);
}

// The search starts with node itself. To go on after a match, pass its next pointer, or the same
// element is found again.
xmlNodePtr CXmlDocument::FindNextSibling(xmlNodePtr node, const char* pszName) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node, pszName)) return node;
  }
  return nullptr;
}

xmlNodePtr CXmlDocument::AddChild(xmlNodePtr node, const char* pszName) {
  // With a null namespace, libxml2 gives the child the namespace of its parent.
  xmlNodePtr child = xmlNewChild(node, nullptr, X(pszName), nullptr);
  if (child == nullptr) throw lxmlw::CException(kCreateFailed);
  return child;
}

xmlNodePtr CXmlDocument::AddTextChild(xmlNodePtr node, const char* pszName, const char* pszText) {
  // xmlNewTextChild escapes the text, so markup characters stay text.
  xmlNodePtr child = xmlNewTextChild(node, nullptr, X(pszName), X(pszText != nullptr ? pszText : ""));
  if (child == nullptr) throw lxmlw::CException(kCreateFailed);
  return child;
}

void CXmlDocument::SetProp(xmlNodePtr node, const char* pszName, const char* pszValue) {
  // Replaces the value if the attribute is already there; null is stored as an empty value.
  if (xmlSetProp(node, X(pszName), X(pszValue != nullptr ? pszValue : "")) == nullptr) {
    throw lxmlw::CException(kCreateFailed);
  }
}

CXxxString CXmlDocument::GetContent(xmlNodePtr node) {
  if (node == nullptr) return CXxxString();
  // For an element this joins the text of all its descendants, not just its own.
  return TakeXmlText(xmlNodeGetContent(node));
}

CXxxString CXmlDocument::GetProp(xmlNodePtr node, const char* pszName) {
  // A missing attribute and an empty one both give an empty text; HasProp tells them apart.
  xmlAttrPtr attr = FindAttribute(node, pszName);
  if (attr == nullptr) return CXxxString();
  return TakeXmlText(xmlNodeListGetString(node->doc, attr->children, 1));
}

bool CXmlDocument::HasProp(xmlNodePtr node, const char* pszName) { return FindAttribute(node, pszName) != nullptr; }
