#include "gamedata/GameOrcConverter.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/ResultCodes.h"
#include "core/XxxException.h"
#include "files/FileStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/EntityTypeTable.h"
#include "gamedata/GameDataTables.h"

namespace {

constexpr DWORD kRawValueId = 1;
constexpr DWORD kAllSections = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES;

struct SRawSection {
  DWORD dwId = 0;
  bool bBlock = false;
  std::vector<BYTE> bytes;  // a block's bytes include its end marker
};

// Finds the header of the item whose identifier and size were just read and
// tells whether it opened a block.
bool WasBlockHeader(CStream* pStream, DWORD dwId, DWORD dwSize) {
  const int position = pStream->Tell();
  for (int k = 3; k <= 9 && k <= position; ++k) {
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
    if (id == dwId && size == dwSize) {
      pStream->Seek(position, STREAM_SEEK_SET);
      return type == 1;
    }
  }
  pStream->Seek(position, STREAM_SEEK_SET);
  return false;
}

// The tables of one file with the sections they do not know kept as bytes.
class COrcConverter : public CGameDataTables {
 public:
  std::vector<SRawSection> m_RawSections;

 protected:
  void ReadUnknownSection(const SGameDataArchiveContext& context, DWORD dwId) override {
    IPropertyArchive* pArchive = context.pArchive;
    SRawSection raw;
    raw.dwId = dwId;
    if (auto* pBin = dynamic_cast<CBinPropertyArchive*>(pArchive)) {
      const DWORD size = pArchive->GetDataSize();
      raw.bBlock = WasBlockHeader(pBin->GetArchive().GetStream(), dwId, size);
      raw.bytes.resize(size);
      if (size > 0) pArchive->ReadData(raw.bytes.data(), size);
    } else if (const DWORD size = pArchive->GetDataSize(); size > 0) {
      raw.bytes.resize(size);
      pArchive->ReadData(raw.bytes.data(), size);
    } else {
      // A block carried over holds exactly one "Raw" value.
      raw.bBlock = true;
      if (pArchive->ReadNextId() != kRawValueId) throw CVrnException(XXX_E_BADFORMAT);
      raw.bytes.resize(pArchive->GetDataSize());
      if (!raw.bytes.empty()) pArchive->ReadData(raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()));
      if (pArchive->ReadNextId() != 0) throw CVrnException(XXX_E_BADFORMAT);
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
    if (!raw.bBlock) {
      pArchive->WriteData(raw.dwId, "Raw", raw.bytes.data(), size);
      return;
    }
    if (auto* pBin = dynamic_cast<CBinPropertyArchive*>(pArchive)) {
      // The bytes already end with the block's end marker, which EndBlock writes.
      pArchive->BeginBlock(raw.dwId, "RawSection");
      const int body = size > 0 && raw.bytes[size - 1] == CHUNK_TYPE_END ? static_cast<int>(size) - 1 : static_cast<int>(size);
      if (body > 0) pBin->GetArchive().GetStream()->Write(raw.bytes.data(), body);
      pArchive->EndBlock();
      return;
    }
    pArchive->BeginBlock(raw.dwId, "RawSection");
    pArchive->WriteData(kRawValueId, "Raw", raw.bytes.data(), size);
    pArchive->EndBlock();
  }
};

// Runs the body on an archive of the form asked for over the stream. Only
// that one archive is made: an archive left unused may still write to its
// stream when it goes.
template <class Body>
auto WithArchive(CStream* pStream, EGameOrcForm eForm, const Body& body) {
  if (eForm == EGameOrcForm::Xml) {
    CXmlPropertyArchive xml(pStream);
    return body(static_cast<IPropertyArchive&>(xml));
  }
  CBinPropertyArchive bin(pStream);
  return body(static_cast<IPropertyArchive&>(bin));
}

DWORD ReadTables(COrcConverter& tables, CStream* pInput, EGameOrcForm eInput) {
  tables.Reset(kAllSections);
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  return WithArchive(pInput, eInput, [&](IPropertyArchive& reader) {
    bool bNotArchive = false;
    DWORD result = tables.LoadFromArchive(&reader, pInput->GetRemaining(), &bNotArchive);
    reader.Close();
    if (result == 0 && bNotArchive) result = XXX_E_BADFORMAT;
    return result;
  });
}

void WriteTables(COrcConverter& tables, CStream* pOutput, EGameOrcForm eOutput) {
  WithArchive(pOutput, eOutput, [&](IPropertyArchive& writer) {
    writer.BeginWrite();
    tables.WriteKeyed(&writer);
    writer.Close();
  });
}

}  // namespace

DWORD GameOrcConvert(CStream* pInput, EGameOrcForm eInput, CStream* pOutput, EGameOrcForm eOutput) {
  try {
    COrcConverter tables;
    const DWORD result = ReadTables(tables, pInput, eInput);
    if (result != 0) return result;
    WriteTables(tables, pOutput, eOutput);
    return 0;
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

DWORD GameOrcConvertFile(const char* pszInput, EGameOrcForm eInput, const char* pszOutput,
                         EGameOrcForm eOutput) {
  try {
    COrcConverter tables;
    CFileStream input(pszInput);
    input.Open(STREAM_READ);
    const DWORD result = ReadTables(tables, &input, eInput);
    input.Close();
    if (result != 0) return result;
    CFileStream output(pszOutput);
    output.Open(STREAM_WRITE);
    WriteTables(tables, &output, eOutput);
    output.Close();
    return 0;
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}
