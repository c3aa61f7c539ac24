// Converts "Game.orc" between its binary form and its readable XML form:
//   orctool to-xml <Game.orc> <Game.xml>
//   orctool to-bin <Game.xml> <Game.orc>
// The file is read through one archive form and written through the other.
// Sections this program has no table for are carried over unchanged: in the
// XML form a block of that kind holds its bytes as one "Raw" value.
#include <cstdio>
#include <cstring>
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

template <class Reader, class Writer>
int Convert(const char* pszIn, const char* pszOut) {
  COrcConverter tables;
  tables.Reset(kAllSections);
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  CFileStream input(pszIn);
  input.Open(STREAM_READ);
  Reader reader(&input);
  bool bNotArchive = false;
  DWORD result = tables.LoadFromArchive(&reader, input.GetRemaining(), &bNotArchive);
  reader.Close();
  input.Close();
  if (bNotArchive) result = XXX_E_BADFORMAT;
  if (result != 0) {
    std::fprintf(stderr, "orctool: cannot read %s: %#08x\n", pszIn, result);
    return 1;
  }
  CFileStream output(pszOut);
  output.Open(STREAM_WRITE);
  Writer writer(&output);
  writer.BeginWrite();
  tables.WriteKeyed(&writer);
  writer.Close();
  output.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "to-xml") != 0 && std::strcmp(argv[1], "to-bin") != 0)) {
    std::fprintf(stderr, "usage: orctool to-xml <Game.orc> <Game.xml>\n       orctool to-bin <Game.xml> <Game.orc>\n");
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "to-xml") == 0) return Convert<CBinPropertyArchive, CXmlPropertyArchive>(argv[2], argv[3]);
    return Convert<CXmlPropertyArchive, CBinPropertyArchive>(argv[2], argv[3]);
  } catch (CXxxException& e) {
    std::fprintf(stderr, "orctool: %#08x %s\n", e.GetCode(), e.GetText());
    return 1;
  }
}
