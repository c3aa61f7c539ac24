/*
 * Writes and reads a libxml2 tree through a stack of cursors. While writing, the stack holds the
 * root and the open blocks, new elements go under its top, and EndWrite dumps the whole tree to
 * the stream. While reading, each entry is the reader's position at one level, null once that
 * level is used up. ReadNextId announces an element; a reader such as ReadUInt then takes its
 * value and moves on through NextElement. BeginWrite or BeginRead has to come first, as they
 * create the tree and the stack.
 */
#include "files/XmlArchive.h"

#include <locale.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include <libxml/parser.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ExcelXml.h"
#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/Stream.h"
#include "platform/win32/Win32Error.h"
#include "files/StringBuffer.h"
#include "files/XmlDocument.h"

namespace {

// The attribute that marks an escaped "value".
const char* const kEscaped = "escaped";

// A mark, not an address to follow: ReadNextId puts it into a block's _private when it returns the
// block's "pid", so that the next call enters the block instead of returning it again.
void* const kAnnouncedBlock = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

[[noreturn]] void BadDocument() { throw CVrnException(XXX_E_BADFORMAT); }

xmlNodePtr FirstElement(xmlNodePtr node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

xmlNodePtr NextElementOf(xmlNodePtr node) { return node != nullptr ? FirstElement(node->next) : nullptr; }

locale_t CLocale() {
  // Made once, on first use, and kept until the process ends, so callers must not free it.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The whole text as a decimal number within [min, max]: digits, led by a
// '-' only where min is below zero; nothing before or after them.
bool ParseWholeInteger(const char* begin, const char* end, long long min, long long max, long long* pValue) {
  // from_chars takes a minus sign for a signed type, so "-0" would otherwise pass as 0 in a range
  // that starts at 0.
  if (begin == end || (min >= 0 && *begin == '-')) return false;
  const auto parsed = std::from_chars(begin, end, *pValue);
  // The check against end refuses a tail, as in "12a"; a number too large even for long long shows
  // up in ec.
  return parsed.ec == std::errc() && parsed.ptr == end && *pValue >= min && *pValue <= max;
}

// Parses a whole unsigned decimal attribute; false when it is missing or
// not a number.
bool ParseIdentifier(xmlChar* text, DWORD* pValue) {
  if (text == nullptr) return false;
  const char* s = reinterpret_cast<const char*>(text);
  long long value = 0;
  const bool ok = ParseWholeInteger(s, s + std::strlen(s), 0, 0xFFFFFFFFll, &value);
  // The string came from xmlGetProp and belongs to this function, so it is freed whether or not it
  // parsed. The value counts only when the result is true.
  xmlFree(text);
  *pValue = static_cast<DWORD>(value);
  return ok;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the character at p when an XML document holds it as it is:
// tab, line feed, carriage return, any other character from the space on in
// its shortest UTF-8 form, neither a surrogate nor 0xFFFE or 0xFFFF. 0 for
// anything else (other control characters, bytes of a code page, broken
// sequences).
int StorableLength(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  int length = 0;
  const DWORD value = DecodeUtf8(p, &length);
  static const DWORD kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // The length test comes first because it guards the table index. A value below its entry was
  // written with too many bytes: three bytes that decode to 0x7FF fall below 0x800 and give 0.
  if (length < 2 || length > 4 || value < kShortest[length] || value > 0x10FFFF) return 0;
  if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;
  return length;
}

// A backslash alone does not ask for escaping: "C:\dir" is stored unchanged and unmarked, and
// ValueText returns it without unescaping.
bool NeedsEscaping(const char* text) {
  for (const char* p = text; *p != '\0';) {
    const int n = StorableLength(p);
    if (n == 0) return true;
    p += n;
  }
  return false;
}

// The escaped form of a text that an XML document cannot hold as it is: a
// backslash doubled, every byte that cannot stand as "\x" and two hex
// digits, everything else unchanged (so the text stays readable).
std::string EscapeText(const char* text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char* p = text; *p != '\0';) {
    const int n = StorableLength(p);
    // Doubling keeps a backslash of the text apart from one that starts an escape. The bytes 'a',
    // 0x01, '\' become "a\x01\\".
    if (*p == '\\') {
      out += "\\\\";
      ++p;
    } else if (n > 0) {
      out.append(p, static_cast<size_t>(n));
      p += n;
    } else {
      // Takes one byte only, so that after a broken sequence the test starts afresh at the very
      // next byte.
      const unsigned char c = static_cast<unsigned char>(*p++);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reverses EscapeText; false for an escape it never writes.
bool UnescapeText(const char* text, std::string* out) {
  // The looks ahead cannot pass the terminating zero: HexDigit gives -1 for it and the conditions
  // stop there. "\x00" is refused because EscapeText ends at a zero byte and so cannot have
  // written it.
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '\\') {
      *out += *p;
    } else if (p[1] == '\\') {
      *out += '\\';
      ++p;
    } else if (p[1] == 'x' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0 && (HexDigit(p[2]) | HexDigit(p[3])) != 0) {
      *out += static_cast<char>(HexDigit(p[2]) * 16 + HexDigit(p[3]));
      // An escape such as "\x1b" is four characters long: three are skipped here, the fourth by
      // the loop.
      p += 3;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int XxxFormatFloatC(char* pBuffer, int iSize, const char* pszFormat, double value) {
  // uselocale changes the calling thread only, and the old locale is put back below. In a locale
  // with a decimal comma, 1.5 would otherwise become "1,5", which ReadFloat refuses. The result is
  // snprintf's: the full length, even if the buffer was too small for it.
  locale_t old = uselocale(CLocale());
  int n = std::snprintf(pBuffer, static_cast<size_t>(iSize), pszFormat, value);
  uselocale(old);
  return n;
}

CXmlReadException::CXmlReadException(const std::string& message) : CXxxException(XXX_E_BADFORMAT) {
  // A message longer than the buffer is cut.
  std::snprintf(text, sizeof(text), "%s", message.c_str());
}

// Leaves out the base version so that the constructor's message stays in place; only the thread's
// last error is set again.
void CXmlReadException::UpdateText() { SetLastError(code); }

CXmlArchive::~CXmlArchive() { FreeDocument(); }

void CXmlArchive::FreeDocument() {
  if (m_pDocument != nullptr) xmlFreeDoc(m_pDocument);
  m_pDocument = nullptr;
  // The cursors point into the tree just freed, so they have to go with it.
  m_cursors.clear();
}

void CXmlArchive::BeginWrite() {
  FreeDocument();
  m_bReading = false;
  m_pDocument = xmlNewDoc(X("1.0"));
  xmlNodePtr root = xmlNewDocNode(m_pDocument, nullptr, X("root"), nullptr);
  xmlDocSetRootElement(m_pDocument, root);
  // The root stays at the bottom of the stack until the document is freed, as the parent of the
  // top-level elements.
  m_cursors.push_back(root);
}

// The new element becomes the parent of what follows until EndBlock. An identifier of 0 is written
// without complaint, but ReadNextId refuses it.
void CXmlArchive::BeginBlock(DWORD dwId, const char* pszKey) {
  if (m_cursors.empty()) BadDocument();
  xmlNodePtr node = xmlNewChild(m_cursors.back(), nullptr, X(pszKey), nullptr);
  char id[32];
  std::snprintf(id, sizeof(id), "%u", dwId);
  xmlSetProp(node, X("pid"), X(id));
  m_cursors.push_back(node);
}

void CXmlArchive::EndBlock() {
  // The root is not popped, so a surplus EndBlock does nothing and later values go under the root.
  if (m_cursors.size() > 1) m_cursors.pop_back();
}

// Returns the new element so that a caller can add attributes, as WriteBinary does with "length".
// The element is not pushed, since values have no children.
xmlNodePtr CXmlArchive::WriteValue(DWORD dwId, const char* pszKey, const char* pszText) {
  if (m_cursors.empty()) BadDocument();
  xmlNodePtr node = xmlNewChild(m_cursors.back(), nullptr, X(pszKey), nullptr);
  char id[32];
  std::snprintf(id, sizeof(id), "%u", dwId);
  xmlSetProp(node, X("nid"), X(id));
  if (pszText == nullptr) pszText = "";
  // A text the document cannot hold as it is (control characters, bytes of
  // the system's code page) is stored escaped and marked, so that it reads
  // back byte for byte; every other text is stored as it is.
  if (NeedsEscaping(pszText)) {
    xmlSetProp(node, X("value"), X(EscapeText(pszText).c_str()));
    xmlSetProp(node, X(kEscaped), X("1"));
  } else {
    xmlSetProp(node, X("value"), X(pszText));
  }
  return node;
}

void CXmlArchive::WriteUInt(DWORD dwId, const char* pszKey, DWORD value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%u", value);
  WriteValue(dwId, pszKey, text);
}

void CXmlArchive::WriteInt(DWORD dwId, const char* pszKey, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  WriteValue(dwId, pszKey, text);
}

void CXmlArchive::WriteFloat(DWORD dwId, const char* pszKey, float value) {
  char text[32];
  // "%g" keeps six significant digits: 1234567 is stored as "1.23457e+06" and reads back as
  // 1234570.
  XxxFormatFloatC(text, sizeof(text), "%g", value);
  WriteValue(dwId, pszKey, text);
}

// An empty value is written too (an empty text with length 0), so that a
// reader finds every value the writer wrote.
void CXmlArchive::WriteBinary(DWORD dwId, const char* pszKey, const void* pData, DWORD dwLength) {
  static const char kHex[] = "0123456789abcdef";
  // The length is widened before it is doubled, so the product does not wrap where size_t has 64
  // bits.
  CFileBlock hex(static_cast<size_t>(dwLength) * 2 + 1, "char[2*dwLength+1]");
  const BYTE* bytes = static_cast<const BYTE*>(pData);
  char* out = static_cast<char*>(hex.Get());
  for (DWORD i = 0; i < dwLength; ++i) {
    // The high digit comes first, so byte 0x4F gives "4f"; ReadBinary joins the pairs in the same
    // order.
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 15];
  }
  xmlNodePtr node = WriteValue(dwId, pszKey, out);
  char length[32];
  std::snprintf(length, sizeof(length), "%u", dwLength);
  xmlSetProp(node, X("length"), X(length));
}

// Does nothing while reading or without a document. Blocks still open need no EndBlock for the
// output, because the whole tree is dumped.
void CXmlArchive::EndWrite() {
  if (m_bReading || m_pDocument == nullptr) return;
  xmlChar* text = nullptr;
  int size = 0;
  // The indent setting belongs to the library and not to this document, so it is restored right
  // after the dump.
  int oldIndent = xmlIndentTreeOutput;
  xmlIndentTreeOutput = 1;
  xmlDocDumpFormatMemory(m_pDocument, &text, &size, 1);
  xmlIndentTreeOutput = oldIndent;
  // The text was allocated by the library and would leak if the stream threw. In that case the
  // tree stays until the next BeginWrite or BeginRead, or the destructor.
  try {
    m_pStream->Write(text, size);
  } catch (...) {
    xmlFree(text);
    throw;
  }
  xmlFree(text);
  FreeDocument();
}

void CXmlArchive::BeginRead() {
  FreeDocument();
  m_bReading = true;
  // The document is taken to be all that remains in the stream from its current position.
  int size = m_pStream->GetRemaining();
  if (size <= 0) BadDocument();
  {
    // The inner scope releases the raw text once it is parsed; the tree does not need it.
    CFileBlock text(static_cast<size_t>(size), "char[iSize]");
    m_pStream->Read(text.Get(), size);
    // The library prints nothing; what it found first goes into the refusal.
    std::string found;
    m_pDocument = XmlReadDocument(text.Get(), size, false, &found);
    if (m_pDocument == nullptr) {
      // XmlReadDocument leaves the finding empty only when it could not create a parser, so this
      // is no fault of the document.
      if (found.empty()) throw CVrnException(XXX_E_OUTOFMEMORY);
      throw CXmlReadException(DocumentName() + ":" + found);
    }
  }
  xmlNodePtr root = xmlDocGetRootElement(m_pDocument);
  // Only documents this archive wrote are read: the root must be "root".
  if (root == nullptr || xmlStrcmp(root->name, X("root")) != 0) {
    FreeDocument();
    BadDocument();
  }
  // For an empty root this pushes null, and the first ReadNextId then returns 0.
  m_cursors.push_back(FirstElement(root->children));
}

// Guards the value readers: at the end of a level there is no element to read, which counts as a
// bad document.
xmlNodePtr CXmlArchive::Current() {
  if (m_cursors.empty() || m_cursors.back() == nullptr) BadDocument();
  return m_cursors.back();
}

// Returns the identifier of the next element, or 0 at the end of a level. A root with one block
// (pid 1) that holds one value (nid 7) gives 1, then 7, and after the value is read 0 for the
// block and 0 for the root. A value that is neither read nor skipped with NextElement is returned
// again.
DWORD CXmlArchive::ReadNextId() {
  if (m_cursors.empty()) return 0;
  xmlNodePtr cursor = m_cursors.back();
  // The level is used up: drop it and move the level above past the block it belonged to. Once the
  // root level is gone the stack is empty, and further calls return 0.
  if (cursor == nullptr) {
    m_cursors.pop_back();
    if (m_cursors.empty()) return 0;
    m_cursors.back() = NextElementOf(m_cursors.back());
    return 0;
  }
  if (cursor->_private == kAnnouncedBlock) {
    xmlNodePtr child = FirstElement(cursor->children);
    // An empty block has no level to push, so its end is reported at once; the caller sees the
    // same 0 as after a filled block.
    if (child == nullptr) {
      m_cursors.back() = NextElementOf(cursor);
      return 0;
    }
    m_cursors.push_back(child);
    cursor = child;
  }
  DWORD id = 0;
  // "pid" decides that the element is a block, even if "nid" is there too. With neither,
  // ParseIdentifier gets null and the document is refused.
  if (xmlHasProp(cursor, X("pid")) != nullptr) {
    if (!ParseIdentifier(xmlGetProp(cursor, X("pid")), &id)) BadDocument();
    cursor->_private = kAnnouncedBlock;
  } else {
    if (!ParseIdentifier(xmlGetProp(cursor, X("nid")), &id)) BadDocument();
    cursor->_private = nullptr;
  }
  // Identifier 0 means the end of a level; an element cannot carry it.
  if (id == 0) BadDocument();
  return id;
}

// Called right after a block was announced, it skips the block with all its content, and no 0
// follows for that block. At the end of a level it does nothing; leaving the level is up to
// ReadNextId.
void CXmlArchive::NextElement() {
  if (m_cursors.empty() || m_cursors.back() == nullptr) return;
  m_cursors.back() = NextElementOf(m_cursors.back());
}

// Does not move the cursor, so a reader that refuses the text can still name the element it came
// from.
CXxxString CXmlArchive::ValueText() {
  xmlNodePtr node = Current();
  xmlChar* value = xmlGetProp(node, X("value"));
  CXxxString text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
  if (value != nullptr) xmlFree(value);
  if (xmlHasProp(node, X(kEscaped)) == nullptr) return text;
  xmlChar* marker = xmlGetProp(node, X(kEscaped));
  const bool escaped = marker != nullptr && xmlStrcmp(marker, X("1")) == 0;
  if (marker != nullptr) xmlFree(marker);
  std::string bytes;
  // A marker other than "1" is refused as well, not read as plain text.
  if (!escaped || !UnescapeText(text.GetText(), &bytes)) BadDocument();
  return CXxxString(bytes.data(), static_cast<int>(bytes.size()));
}

// Leaves the cursor in place, so a caller can size its buffer before ReadBinary. A missing
// "length" counts as 0.
DWORD CXmlArchive::ReadBinaryLength() {
  DWORD length = 0;
  xmlNodePtr node = Current();
  if (xmlHasProp(node, X("length")) == nullptr) return 0;
  if (!ParseIdentifier(xmlGetProp(node, X("length")), &length)) BadDocument();
  return length;
}

DWORD CXmlArchive::ReadBinary(void* pBuffer, DWORD dwBufferSize) {
  DWORD length = ReadBinaryLength();
  CXxxString hex = ValueText();
  // Widened to 64 bits because a length of 0x80000000 doubled in 32 bits would be 0 and pass.
  // Surplus digits are ignored.
  if (static_cast<QWORD>(length) * 2 > static_cast<QWORD>(hex.GetLength())) BadDocument();
  // With a length of 3 and a buffer of 2, two bytes are stored, 2 is returned and the third is
  // skipped with the element.
  DWORD n = length < dwBufferSize ? length : dwBufferSize;
  BYTE* out = static_cast<BYTE*>(pBuffer);
  const char* text = hex.GetText();
  for (DWORD i = 0; i < n; ++i) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) BadDocument();
    out[i] = static_cast<BYTE>(high * 16 + low);
  }
  NextElement();
  return n;
}

std::string CXmlArchive::DocumentName() const {
  if (!m_strName.empty()) return m_strName;
  // Without a stream the cast gives null too, which leads to the general name.
  const auto* file = dynamic_cast<const CFileStream*>(m_pStream);
  return file != nullptr && file->GetPath()[0] != '\0' ? file->GetPath() : "XML document";
}

std::string CXmlArchive::ElementPlace() const {
  std::string place = DocumentName();
  xmlNodePtr node = GetCurrentElement();
  if (node != nullptr) {
    place += ":" + std::to_string(xmlGetLineNo(node)) + ": <" + reinterpret_cast<const char*>(node->name);
    // Only values carry "nid", so for a block the place shows the element name alone.
    xmlChar* id = xmlGetProp(node, X("nid"));
    if (id != nullptr) {
      place += std::string(" nid=\"") + reinterpret_cast<const char*>(id) + "\"";
      xmlFree(id);
    }
    place += ">";
  }
  return place;
}

void CXmlArchive::RefuseElement(const std::string& what) {
  const std::string message = ElementPlace() + ": " + what;
  // Stored before the throw and from the full message, as the exception's own text may be cut.
  // Later refusals leave the first note in place.
  if (m_pRefusalNote != nullptr && m_pRefusalNote->empty()) *m_pRefusalNote = message;
  throw CXmlReadException(message);
}

void CXmlArchive::RefuseValue(const CXxxString& text, const char* pszWhat) {
  RefuseElement(std::string("\"") + text.GetText() + "\" is not " + pszWhat);
}

long long CXmlArchive::ReadInteger(long long min, long long max, const char* pszWhat) {
  const CXxxString text = ValueText();
  long long value = 0;
  if (!ParseWholeInteger(text.GetText(), text.GetText() + text.GetLength(), min, max, &value)) {
    // Does not return. The cursor moves only after a good value, so the message still names the
    // refused element.
    RefuseValue(text, pszWhat);
  }
  NextElement();
  return value;
}

DWORD CXmlArchive::ReadUInt() {
  return static_cast<DWORD>(ReadInteger(0, 0xFFFFFFFFll, "an unsigned 32-bit number"));
}

int CXmlArchive::ReadInt() {
  // The ll suffix makes the limit a signed 64-bit number, so its negation is -2147483648.
  return static_cast<int>(ReadInteger(-0x80000000ll, 0x7FFFFFFFll, "a signed 32-bit number"));
}

float CXmlArchive::ReadFloat() {
  const CXxxString text = ValueText();
  const char* begin = text.GetText();
  const char* end = begin + text.GetLength();
  float value = 0;
  // from_chars ignores the locale, matching WriteFloat, and also takes the "inf" and "nan" that
  // "%g" can produce.
  const auto parsed = std::from_chars(begin, end, value);
  // Out of range: the writer never gives such a text.
  if (begin == end || parsed.ec != std::errc() || parsed.ptr != end) RefuseValue(text, "a number");
  NextElement();
  return value;
}

void CXmlArchive::ReadText(char* pBuffer, int iBufferSize) {
  CXxxString text = ValueText();
  // Without a usable buffer the value is just skipped. "abcdef" read into 4 bytes gives "abc" and
  // the zero.
  if (pBuffer != nullptr && iBufferSize > 0) {
    int n = text.GetLength() < iBufferSize - 1 ? text.GetLength() : iBufferSize - 1;
    std::memcpy(pBuffer, text.GetText(), static_cast<size_t>(n));
    pBuffer[n] = '\0';
  }
  NextElement();
}

int CXmlArchive::ReadAllocatedText(char** ppText) {
  // Read before the allocation: if this throws, there is no block to release and *ppText is
  // unchanged.
  CXxxString text = ValueText();
  int length = text.GetLength();
  char* block = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(length) + 1, "char[iLength+1]"));
  std::memcpy(block, text.GetText(), static_cast<size_t>(length));
  *ppText = block;
  NextElement();
  return length;
}

void CXmlArchive::ReadStringBuffer(CStringBuffer& buffer) {
  CXxxString text = ValueText();
  buffer.Assign(text.GetText(), text.GetLength());
  NextElement();
}

void CXmlArchive::ReadString(CXxxString& text) {
  text = ValueText();
  NextElement();
}
