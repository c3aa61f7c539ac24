#include "gamedata/tables/GameOrcConverter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileMemory.h"
#include "files/AtomicFile.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/StringBuffer.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"

namespace {

constexpr DWORD kRawValueId = 1;
constexpr DWORD kAllSections = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES;
constexpr DWORD kOrcOpenBlockSize = 0xFFFFFFFFu;

// What went wrong, for the message; the code is thrown beside it.
struct SConvertError {
  std::string strMessage;
};

[[noreturn]] void Refuse(SConvertError* pError, std::string message) {
  if (pError != nullptr && pError->strMessage.empty()) pError->strMessage = std::move(message);
  throw CVrnException(XXX_E_BADFORMAT);
}

bool IsPlainText(const char* pszText, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(pszText[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The XML form as the converter reads and writes it (see the header): texts
// of any bytes, exact floats, numbers checked against their fields.
class COrcXmlArchive final : public CXmlPropertyArchive {
 public:
  COrcXmlArchive(CStream* pStream, const char* pszName, DWORD dwInputSize, SConvertError* pError)
      : CXmlPropertyArchive(pStream), m_dwInputSize(dwInputSize) {
    GetArchive().SetName(pszName != nullptr ? pszName : "Game.xml");
    // The readers of some tables turn exceptions into codes: the refusal's
    // text is kept beside them.
    if (pError != nullptr) GetArchive().SetRefusalNote(&pError->strMessage);
  }

  void WriteFloat(DWORD dwId, const char* pszKey, float value) override {
    char text[32];
    XxxFormatFloatC(text, sizeof(text), "%g", value);
    float back = 0;
    const auto parsed = std::from_chars(text, text + std::strlen(text), back);
    if (parsed.ec != std::errc() || std::memcmp(&back, &value, sizeof(float)) != 0) {
      XxxFormatFloatC(text, sizeof(text), "%.9g", value);
    }
    GetArchive().WriteValue(dwId, pszKey, text);
  }
  void WriteString(DWORD dwId, const char* pszKey, const CXxxString& text) override {
    WriteText(dwId, pszKey, text.GetText(), static_cast<size_t>(text.GetLength()));
  }
  void WriteString(DWORD dwId, const char* pszKey, const char* pszText) override {
    if (pszText == nullptr) pszText = "";
    WriteText(dwId, pszKey, pszText, std::strlen(pszText));
  }

  bool ReadBool() override { return GetArchive().ReadInteger(0, 1, "a boolean (0 or 1)") != 0; }
  BYTE ReadUInt8() override {
    return static_cast<BYTE>(GetArchive().ReadInteger(0, 0xFF, "an 8-bit unsigned number"));
  }
  signed char ReadInt8() override {
    return static_cast<signed char>(GetArchive().ReadInteger(-0x80, 0x7F, "an 8-bit signed number"));
  }
  WORD ReadUInt16() override {
    return static_cast<WORD>(GetArchive().ReadInteger(0, 0xFFFF, "a 16-bit unsigned number"));
  }
  SHORT ReadInt16() override {
    return static_cast<SHORT>(GetArchive().ReadInteger(-0x8000, 0x7FFF, "a 16-bit signed number"));
  }
  DWORD ReadUInt32() override {
    return static_cast<DWORD>(GetArchive().ReadInteger(0, 0xFFFFFFFFll, "a 32-bit unsigned number"));
  }
  LONG ReadInt32() override {
    return static_cast<LONG>(GetArchive().ReadInteger(-0x80000000ll, 0x7FFFFFFFll, "a 32-bit signed number"));
  }

  void ReadString(CXxxString& text) override {
    const std::string value = ReadTextValue();
    text = CXxxString(value.data(), static_cast<int>(value.size()));
  }
  void ReadStringBuffer(CStringBuffer& buffer) override {
    const std::string value = ReadTextValue();
    buffer.Assign(value.data(), static_cast<int>(value.size()));
  }
  void ReadText(char* pBuffer, int iBufferSize) override {
    const std::string value = ReadTextValue();
    if (pBuffer == nullptr || iBufferSize <= 0) return;
    const size_t n = value.size() < static_cast<size_t>(iBufferSize - 1) ? value.size() : static_cast<size_t>(iBufferSize - 1);
    std::memcpy(pBuffer, value.data(), n);
    pBuffer[n] = '\0';
  }
  DWORD ReadAllocated(void** ppData) override {
    const std::string value = ReadTextValue();
    char* block = static_cast<char*>(XxxFileAlloc(value.size() + 1, "char[iLength+1]"));
    std::memcpy(block, value.data(), value.size());
    block[value.size()] = '\0';
    *ppData = block;
    return static_cast<DWORD>(value.size()) + 1;
  }

  // Whether the element just announced is a block (not a value).
  bool StandsOnBlock() {
    xmlNodePtr node = GetArchive().GetCurrentElement();
    return node != nullptr && xmlHasProp(node, reinterpret_cast<const xmlChar*>("pid")) != nullptr;
  }

  // The "length" of a binary value, checked against what the document can
  // hold before anything is made for it.
  DWORD CheckedDataSize() {
    const DWORD length = GetArchive().ReadBinaryLength();
    if (static_cast<QWORD>(length) * 2 > m_dwInputSize) {
      GetArchive().RefuseElement("a length of " + std::to_string(length) + " bytes is more than the file holds");
    }
    return length;
  }

 private:
  void WriteText(DWORD dwId, const char* pszKey, const char* pszText, size_t length) {
    if (IsPlainText(pszText, length)) {
      GetArchive().WriteValue(dwId, pszKey, pszText);
    } else {
      GetArchive().WriteBinary(dwId, pszKey, pszText, static_cast<DWORD>(length));
    }
  }

  // A text value: as it stands, or its bytes when it carries a "length".
  std::string ReadTextValue() {
    const DWORD length = CheckedDataSize();
    if (length == 0) {
      std::string text = ValueText();
      GetArchive().NextElement();
      return text;
    }
    std::string bytes(length, '\0');
    GetArchive().ReadBinary(bytes.data(), length);
    return bytes;
  }

  // The "value" text as it stands: the converter's texts carry their own
  // form (hexadecimal with a "length").
  std::string ValueText() {
    xmlNodePtr node = GetArchive().GetCurrentElement();
    if (node == nullptr) throw CVrnException(XXX_E_BADFORMAT);
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>("value"));
    std::string text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    if (value != nullptr) xmlFree(value);
    return text;
  }

  DWORD m_dwInputSize;
};

struct SRawSection {
  DWORD dwId = 0;
  bool bBlock = false;
  std::vector<BYTE> bytes;  // a block's bytes include its end marker
};

struct SItemHeader {
  bool bFound = false;
  bool bBlock = false;
  DWORD dwSize = 0;  // as it stands in the file
};

// Finds the header of the item whose identifier was just read, with the
// pending size the archive reports for it.
SItemHeader FindItemHeader(CStream* pStream, DWORD dwId, DWORD dwPending) {
  SItemHeader found;
  const int position = pStream->Tell();
  for (int k = 3; k <= 9 && k <= position && !found.bFound; ++k) {
    pStream->Seek(position - k, STREAM_SEEK_SET);
    BYTE header[9] = {};
    pStream->Read(header, k);
    const int type = header[0] & 3;
    const int idWidth = ((header[0] >> 2) & 3) + 1;
    const int sizeWidth = ((header[0] >> 4) & 3) + 1;
    if ((header[0] & 0xC0) != 0 || type > 1 || 1 + idWidth + sizeWidth != k) continue;
    DWORD id = 0, size = 0;
    for (int i = 0; i < idWidth; ++i) id |= static_cast<DWORD>(header[1 + i]) << (8 * i);
    for (int i = 0; i < sizeWidth; ++i) size |= static_cast<DWORD>(header[1 + idWidth + i]) << (8 * i);
    const bool bOpen = type == 1 && size == kOrcOpenBlockSize && dwPending == 0;
    if (id == dwId && (size == dwPending || bOpen)) {
      found.bFound = true;
      found.bBlock = type == 1;
      found.dwSize = size;
    }
  }
  pStream->Seek(position, STREAM_SEEK_SET);
  return found;
}

// The tables of one file with the sections they do not know kept as bytes.
class COrcConverter : public CGameDataTables {
 public:
  explicit COrcConverter(SConvertError* pError) : m_pError(pError) {}

  std::vector<SRawSection> m_RawSections;

 protected:
  void ReadUnknownSection(const SGameDataArchiveContext& context, DWORD dwId) override {
    IPropertyArchive* pArchive = context.pArchive;
    SRawSection raw;
    raw.dwId = dwId;
    if (auto* pBin = dynamic_cast<CBinPropertyArchive*>(pArchive)) {
      CStream* pStream = pBin->GetArchive().GetStream();
      const DWORD size = pArchive->GetDataSize();
      const SItemHeader header = FindItemHeader(pStream, dwId, size);
      if (header.bBlock && header.dwSize == kOrcOpenBlockSize) {
        Refuse(m_pError, "section " + std::to_string(dwId) + " is a block without its size");
      }
      if (size > static_cast<DWORD>(pStream->GetRemaining())) {
        Refuse(m_pError, "section " + std::to_string(dwId) + " announces " + std::to_string(size) +
                             " bytes, more than are left");
      }
      raw.bBlock = header.bBlock;
      raw.bytes.resize(size);
      if (size > 0) pArchive->ReadData(raw.bytes.data(), size);
    } else {
      auto* pXml = dynamic_cast<COrcXmlArchive*>(pArchive);
      if (pXml == nullptr) throw CVrnException(XXX_E_BADFORMAT);
      if (!pXml->StandsOnBlock()) {
        raw.bytes.resize(pXml->CheckedDataSize());
        if (!raw.bytes.empty()) pArchive->ReadData(raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()));
        else pArchive->Skip();
      } else {
        // A block carried over holds exactly one "Raw" value.
        raw.bBlock = true;
        if (pArchive->ReadNextId() != kRawValueId) Refuse(m_pError, "a carried section holds one \"Raw\" value");
        raw.bytes.resize(pXml->CheckedDataSize());
        if (!raw.bytes.empty()) pArchive->ReadData(raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()));
        if (pArchive->ReadNextId() != 0) Refuse(m_pError, "a carried section holds one \"Raw\" value");
      }
    }
    m_RawSections.push_back(std::move(raw));
  }

  // A carried section goes where its own writer would have put it; sections
  // of unknown identifiers go at the end of "Main".
  void WriteExtraSections(IPropertyArchive* pArchive, DWORD dwAfterSectionId) override {
    for (const SRawSection& raw : m_RawSections) {
      const bool bKnownPlace = raw.dwId == GAMEORC_SECTION_ENTITY_TYPES;
      if ((bKnownPlace && raw.dwId == dwAfterSectionId) || (!bKnownPlace && dwAfterSectionId == 0)) {
        WriteRaw(pArchive, raw);
      }
    }
  }

 private:
  static void WriteRaw(IPropertyArchive* pArchive, const SRawSection& raw) {
    const DWORD size = static_cast<DWORD>(raw.bytes.size());
    auto* pXml = dynamic_cast<COrcXmlArchive*>(pArchive);
    if (!raw.bBlock) {
      // In the XML form an empty raw value is an empty text, as the
      // tables have always stored it.
      if (pXml != nullptr && size == 0) pXml->GetArchive().WriteValue(raw.dwId, "Raw", "");
      else pArchive->WriteData(raw.dwId, "Raw", raw.bytes.data(), size);
      return;
    }
    if (auto* pBin = dynamic_cast<CBinPropertyArchive*>(pArchive)) {
      // The block goes out as it came in: its size and its bytes, end
      // marker included, whatever they hold.
      CChunkArchive& chunks = pBin->GetArchive();
      chunks.WriteChunkHeader(CHUNK_TYPE_BLOCK, raw.dwId, size);
      if (size > 0) chunks.GetStream()->Write(raw.bytes.data(), static_cast<int>(size));
      return;
    }
    pArchive->BeginBlock(raw.dwId, "RawSection");
    if (pXml != nullptr && size == 0) pXml->GetArchive().WriteValue(kRawValueId, "Raw", "");
    else pArchive->WriteData(kRawValueId, "Raw", raw.bytes.data(), size);
    pArchive->EndBlock();
  }

  SConvertError* m_pError;
};

// Runs the body on an archive of the form asked for over the stream. Only
// that one archive is made: an archive left unused may still write to its
// stream when it goes.
template <class Body>
auto WithArchive(CStream* pStream, EGameOrcForm eForm, const char* pszName, DWORD dwInputSize,
                 SConvertError* pError, const Body& body) {
  if (eForm == EGameOrcForm::Xml) {
    COrcXmlArchive xml(pStream, pszName, dwInputSize, pError);
    return body(static_cast<IPropertyArchive&>(xml));
  }
  CBinPropertyArchive bin(pStream);
  return body(static_cast<IPropertyArchive&>(bin));
}

// Reads the whole input into memory first, so that every size in it is
// checked against what is there, and reading past its end means the input
// was cut short.
DWORD ReadTables(COrcConverter& tables, CStream* pInput, EGameOrcForm eInput, const char* pszName,
                 SConvertError* pError) {
  const int size = pInput->GetRemaining();
  std::vector<BYTE> bytes(static_cast<size_t>(size > 0 ? size : 0));
  if (!bytes.empty()) pInput->Read(bytes.data(), size);
  CMemoryStream input;
  input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  tables.Reset(kAllSections);
  auto types = std::make_unique<CEntityTypeTable>();
  types->m_bKeepEverything = true;
  tables.SetEntityTypes(std::move(types));
  try {
    return WithArchive(&input, eInput, pszName, static_cast<DWORD>(bytes.size()), pError,
                       [&](IPropertyArchive& reader) {
                         bool bNotArchive = false;
                         DWORD result = tables.LoadFromArchive(&reader, static_cast<int>(bytes.size()), &bNotArchive);
                         reader.Close();
                         if (result == 0 && bNotArchive) result = XXX_E_BADFORMAT;
                         return result;
                       });
  } catch (CXmlReadException& e) {
    // A document that does not parse: what the parser found, and where.
    Refuse(pError, e.GetText());
  } catch (CXxxException& e) {
    // The memory stream refuses a read past its end: the input is cut short.
    throw CVrnException(e.GetCode() == XXX_E_FAIL ? XXX_E_BADFORMAT : e.GetCode());
  }
}

void WriteTables(COrcConverter& tables, CStream* pOutput, EGameOrcForm eOutput) {
  WithArchive(pOutput, eOutput, nullptr, 0, nullptr, [&](IPropertyArchive& writer) {
    writer.BeginWrite();
    tables.WriteKeyed(&writer);
    writer.Close();
  });
}

void GiveMessage(const SConvertError& error, std::string* pMessage) {
  if (pMessage != nullptr) *pMessage = error.strMessage;
}

}  // namespace

DWORD GameOrcConvert(CStream* pInput, EGameOrcForm eInput, CStream* pOutput, EGameOrcForm eOutput,
                     const char* pszInputName, std::string* pMessage) {
  SConvertError error;
  try {
    COrcConverter tables(&error);
    const DWORD result = ReadTables(tables, pInput, eInput, pszInputName, &error);
    GiveMessage(error, pMessage);
    if (result != 0) return result;
    WriteTables(tables, pOutput, eOutput);
    return 0;
  } catch (CXxxException& e) {
    GiveMessage(error, pMessage);
    return e.GetCode();
  }
}

DWORD GameOrcConvertFile(const char* pszInput, EGameOrcForm eInput, const char* pszOutput,
                         EGameOrcForm eOutput, std::string* pMessage) {
  SConvertError error;
  try {
    COrcConverter tables(&error);
    CFileStream input(pszInput);
    input.Open(STREAM_READ);
    const DWORD result = ReadTables(tables, &input, eInput, pszInput, &error);
    input.Close();
    GiveMessage(error, pMessage);
    if (result != 0) return result;
    // The archive closes its stream when it ends, so the output is made in
    // memory and then replaces its file in one step: a failure leaves the
    // old one.
    CMemoryStream output;
    output.OpenWrite(0, 1 << 16);
    output.Open(STREAM_WRITE);
    WriteTables(tables, &output, eOutput);
    XxxWriteFileAtomic(pszOutput, output.GetBuffer(), output.GetSize());
    return 0;
  } catch (CXxxException& e) {
    GiveMessage(error, pMessage);
    return e.GetCode();
  }
}
