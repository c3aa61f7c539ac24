// Numbered values inside numbered blocks as an XML document: the root
// element "root"; a block is an element with "pid", a value an element with
// "nid" and "value" (and "length" for binary data). Element names are the
// callers' key names; the reader goes by order and identifiers only.
#pragma once

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "core/containers/XxxString.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Types.h"

class CStream;
class CStringBuffer;

// A document or a value the reader refuses: code 0x80048811 and a text that
// names the document and the line: "<name>:<line>: <what the XML parser
// found>" for a document that does not parse, "<name>:<line>: <key
// nid="<id>">: <what>" for a value. The text stays when the code is asked
// for.
class CXmlReadException : public CXxxException {
 public:
  explicit CXmlReadException(const std::string& message);
  void UpdateText() override;
};

class CXmlArchive {
 public:
  explicit CXmlArchive(CStream* pStream = nullptr) : m_pStream(pStream) {}
  CXmlArchive(const CXmlArchive&) = delete;
  CXmlArchive& operator=(const CXmlArchive&) = delete;
  ~CXmlArchive();

  void SetStream(CStream* pStream) { m_pStream = pStream; }
  // The name of the document in the messages of refused values; without
  // one, the path of a file stream, else "XML document".
  void SetName(const char* pszName) { m_strName = pszName != nullptr ? pszName : ""; }
  CStream* GetStream() const { return m_pStream; }
  bool IsReading() const { return m_bReading; }

  // Writing.
  void BeginWrite();
  void BeginBlock(DWORD dwId, const char* pszKey);
  void EndBlock();
  xmlNodePtr WriteValue(DWORD dwId, const char* pszKey, const char* pszText);
  xmlNodePtr WriteValue(DWORD dwId, const char* pszKey, const CXxxString& text) {
    return WriteValue(dwId, pszKey, text.GetText());
  }
  void WriteUInt(DWORD dwId, const char* pszKey, DWORD value);
  void WriteInt(DWORD dwId, const char* pszKey, int value);
  void WriteFloat(DWORD dwId, const char* pszKey, float value);
  void WriteBinary(DWORD dwId, const char* pszKey, const void* pData, DWORD dwLength);
  void EndWrite();

  // Reading. A document that does not parse throws CXmlReadException; one
  // whose root is not "root", or whose elements lack their identifiers,
  // throws CVrnException 0x80048811.
  void BeginRead();
  DWORD ReadNextId();
  void NextElement();
  DWORD ReadBinaryLength();
  // Decodes the value's bytes into the buffer (at most dwBufferSize of
  // them); a "length" that the hex text does not hold throws 0x80048811.
  DWORD ReadBinary(void* pBuffer, DWORD dwBufferSize);
  // A number is the whole value text: decimal digits (with a sign for
  // ReadInt) in the field's range, or a float in the C locale's form; any
  // other text (also an empty one) throws CXmlReadException.
  DWORD ReadUInt();
  int ReadInt();
  float ReadFloat();
  // A whole decimal number from min to max (a sign only where min is below
  // zero); any other text throws CXmlReadException with pszWhat: "\"<text>\"
  // is not <what>".
  long long ReadInteger(long long min, long long max, const char* pszWhat);
  // Copies the value's text into the buffer, cut to fit iBufferSize with
  // its terminating zero.
  void ReadText(char* pBuffer, int iBufferSize);
  // A new block (XxxFileFree) holding the text and its zero; returns the length.
  int ReadAllocatedText(char** ppText);
  void ReadStringBuffer(CStringBuffer& buffer);
  void ReadString(CXxxString& text);
  // The element the reader stands on (null at the end of a level), for the
  // messages of a caller that refuses its value.
  xmlNodePtr GetCurrentElement() const {
    return m_cursors.empty() ? nullptr : m_cursors.back();
  }
  // Where the current element stands: "<name>:<line>: <key nid="<id>">"
  // (the name alone at the end of a level).
  std::string ElementPlace() const;
  // Throws CXmlReadException "<place>: <what>" for the current element.
  [[noreturn]] void RefuseElement(const std::string& what);
  // While set, the first refusal of a value also goes into *pNote (when it
  // is still empty), whole, for callers whose readers turn exceptions into
  // codes.
  void SetRefusalNote(std::string* pNote) { m_pRefusalNote = pNote; }

 private:
  void FreeDocument();
  xmlNodePtr Current();
  // The "value" text of the current element (empty when it has none).
  CXxxString ValueText();
  // Refuses the current element's value: "\"<text>\" is not <what>".
  [[noreturn]] void RefuseValue(const CXxxString& text, const char* pszWhat);
  // The document's name in the messages.
  std::string DocumentName() const;

  bool m_bReading = false;
  xmlDocPtr m_pDocument = nullptr;
  std::vector<xmlNodePtr> m_cursors;
  CStream* m_pStream = nullptr;
  std::string m_strName;
  std::string* m_pRefusalNote = nullptr;
};

// Numbers in the C locale, whatever the user's locale is.
int XxxFormatFloatC(char* pBuffer, int iSize, const char* pszFormat, double value);
