#include "files/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/AtomicFile.h"
#include "platform/win32/Win32Error.h"
#include "files/XmlArchive.h"

namespace {

constexpr DWORD kCreateFailed = 0x80048805u;
constexpr DWORD kSaveFailed = 0x8004880Du;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

CXxxString TakeXmlText(xmlChar* text) {
  CXxxString result(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  if (text != nullptr) xmlFree(text);
  return result;
}

int WriteToVector(void* context, const char* buffer, int length) {
  auto* out = static_cast<std::vector<char>*>(context);
  out->insert(out->end(), buffer, buffer + length);
  return length;
}

int CloseVector(void*) { return 0; }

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

}  // namespace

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

lxmlw::CException::CException(DWORD code, const char* pszText) : CXxxException(code), m_bOwnText(true) {
  std::snprintf(text, sizeof(text), "%s", pszText);
}

void lxmlw::CException::UpdateText() {
  if (m_bOwnText) {
    SetLastError(code);
    return;
  }
  CXxxException::UpdateText();
}

void CXmlDocument::ParseMemory(const void* pData, int iSize) {
  Free();
  if (pData == nullptr || iSize <= 0) throw lxmlw::CException(XXX_E_BADROOTKEY);
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) throw lxmlw::CException(XXX_E_OUTOFMEMORY);
  if (m_bLineNumbers) context->linenumbers = 1;
  CXmlFirstParserError first(context);
  // The library's own messages stay silent; a failure is reported by code.
  const int options = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;
  xmlDocPtr document = xmlCtxtReadMemory(context, static_cast<const char*>(pData), iSize, nullptr, nullptr, options);
  const bool wellFormed = context->wellFormed != 0;
  const std::string found = wellFormed ? std::string() : first.Finding();
  xmlFreeParserCtxt(context);
  if (document == nullptr || !wellFormed || xmlDocGetRootElement(document) == nullptr) {
    if (document != nullptr) xmlFreeDoc(document);
    if (found.empty()) throw lxmlw::CException(XXX_E_BADFORMAT);
    throw lxmlw::CException(XXX_E_BADFORMAT, found.c_str());
  }
  m_pDocument = document;
}

// The indented document into buffer; pszEncoding null keeps the
// document's own.
void CXmlDocument::Serialize(std::vector<char>& buffer, const char* pszEncoding) {
  buffer.clear();
  if (m_pDocument == nullptr) throw lxmlw::CException(kSaveFailed);
  std::vector<char> collected;
  xmlCharEncodingHandlerPtr encoder = nullptr;
  if (pszEncoding != nullptr) {
    encoder = xmlFindCharEncodingHandler(pszEncoding);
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
  Serialize(bytes, "utf-8");
  // The old file stays whole until the new one is on disk.
  try {
    XxxWriteFileAtomic(pszPath, bytes.data(), static_cast<int>(bytes.size()));
  } catch (CVrnFileException&) {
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

const char* CXmlDocument::LocalName(const char* pszName) {
  if (pszName == nullptr) return "";
  const char* colon = std::strrchr(pszName, ':');
  return colon != nullptr ? colon + 1 : pszName;
}

bool CXmlDocument::IsElement(xmlNodePtr node, const char* pszName) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr && pszName != nullptr &&
         std::strcmp(LocalName(reinterpret_cast<const char*>(node->name)), LocalName(pszName)) == 0;
}

xmlNodePtr CXmlDocument::FindChild(xmlNodePtr node, const char* pszName) {
  if (node == nullptr) return nullptr;
  return FindNextSibling(node->children, pszName);
}

xmlNodePtr CXmlDocument::FindNextSibling(xmlNodePtr node, const char* pszName) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node, pszName)) return node;
  }
  return nullptr;
}

xmlNodePtr CXmlDocument::AddChild(xmlNodePtr node, const char* pszName) {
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
  if (xmlSetProp(node, X(pszName), X(pszValue != nullptr ? pszValue : "")) == nullptr) {
    throw lxmlw::CException(kCreateFailed);
  }
}

CXxxString CXmlDocument::GetContent(xmlNodePtr node) {
  if (node == nullptr) return CXxxString();
  return TakeXmlText(xmlNodeGetContent(node));
}

CXxxString CXmlDocument::GetProp(xmlNodePtr node, const char* pszName) {
  xmlAttrPtr attr = FindAttribute(node, pszName);
  if (attr == nullptr) return CXxxString();
  return TakeXmlText(xmlNodeListGetString(node->doc, attr->children, 1));
}

bool CXmlDocument::HasProp(xmlNodePtr node, const char* pszName) { return FindAttribute(node, pszName) != nullptr; }
