/*
 * Reads and writes "Game.orc" as nested blocks of ids. ReadRoot looks for the main block,
 * ReadSections handles the version items and ReadSection passes the other ids to their tables when
 * m_dwLoadFlags asks for them. A section is read into a fresh table and swapped in once complete,
 * so a failed read leaves the old records in use. Entity types point into the build phases and
 * slot-object lists, which is why section order is enforced and replaced tables of those two kinds
 * can be retired instead of freed. Texture and object paths collect in two lists with 1-based
 * indices.
 */
#include "gamedata/tables/GameDataTables.h"

#include <cstring>
#include <memory>
#include <vector>
#include <strings.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileStream.h"
#include "files/Stream.h"
#include "gamedata/tables/GameOrcSection.h"

// WriteKeyed writes these bytes, not the Build that was read from a file.
const BYTE g_GameOrcWrittenBuild[GAMEORC_BUILD_SIZE] = {0x00, 0x62, 0x00, 0x00, 0xCA, 0x0A, 0x00, 0x01};

namespace {

constexpr int kTexturePathBufferSize = 520;
constexpr char kSeasonTextures[] = "SEASON TEXTURES\\";
constexpr char kSeasonObjects[] = "SEASON OBJECTS\\";
constexpr char kParticleFolder[] = "particle\\";

// Reads a section into a fresh table and puts it in place of the old one
// only when the whole block has been read.
template <class Table, class Prepare>
void ReadFresh(const SGameDataArchiveContext& context, Table& table, Prepare prepare) {
  Table fresh;
  prepare(fresh);
  fresh.Read(context);
  // After the exchange the old records are in the local table and go with it on return. An
  // exception from Read skips this line and leaves the table as it was.
  table.Swap(fresh);
}

template <class Table>
void ReadFresh(const SGameDataArchiveContext& context, Table& table) {
  ReadFresh(context, table, [](Table&) {});
}

// ReadFresh for a table that entity types may point into: when they may, the
// replaced records move (at their addresses) into the retired list instead
// of being freed.
template <class Table>
void ReadFreshKeeping(const SGameDataArchiveContext& context, Table& table, bool bKeep,
                      std::vector<std::unique_ptr<Table>>& retired) {
  Table fresh;
  fresh.Read(context);
  // Everything that can fail comes before the exchange.
  std::unique_ptr<Table> kept;
  // An empty table has no records that a type could point to, so there is nothing to keep.
  if (bKeep && table.GetCount() > 0) {
    // With the room reserved, the push_back after the exchange does not have to allocate and so
    // cannot fail halfway.
    retired.reserve(retired.size() + 1);
    kept = std::make_unique<Table>();
  }
  table.Swap(fresh);
  if (!kept) return;
  // The old records went from the table into the local one with the first swap; this second swap
  // takes them on into the kept table before the local one is destroyed.
  kept->Swap(fresh);
  retired.push_back(std::move(kept));
}

}  // namespace

// Checks a record count from the file before anything is allocated for it. The stream loaders set
// the limit to the bytes left in the stream: with 1000 bytes left, a count of 5000 throws, while
// -3 becomes 0. The wide parameter lets a large unsigned 32-bit count arrive without turning
// negative.
int SGameDataArchiveContext::CheckCount(long long n) const {
  if (n <= 0) return 0;
  if (n > iMaxCount) throw CVrnException(XXX_E_BADFORMAT);
  return static_cast<int>(n);
}

CGameDataTables::CGameDataTables() = default;
CGameDataTables::~CGameDataTables() = default;

void CGameDataTables::Reset(DWORD dwLoadFlags) {
  m_dwLoadFlags = dwLoadFlags;
  m_pActionTreeBuilder = nullptr;
  dwVersion = GAMEORC_WRITTEN_VERSION;
  m_Races.Reset();
  m_FirstRDrFpList.Reset();
  m_SecondRDrFpList.Reset();
  m_Seasons.Reset();
  // The entity-type object stays installed and is only emptied; there may be none yet.
  if (m_pEntityTypes) m_pEntityTypes->Reset();
  m_Tilesets.Reset();
  m_Colors.Reset();
  m_SoundEvents.Reset();
  m_BuildPhases.Reset();
  m_SlotObjectLists.Reset();
  // Comes after the entity types were emptied, since they may point into the retired records.
  DropRetiredTables();
}

// Call this only when no entity type is left that points into the build phases or slot-object
// lists. Clearing the flag lets the next read free replaced tables directly again.
void CGameDataTables::DropRetiredTables() {
  m_RetiredBuildPhases.clear();
  m_RetiredSlotObjectLists.clear();
  m_bTypesMayPointIntoTables = false;
}

void CGameDataTables::Release() {
  m_pActionTreeBuilder = nullptr;
  m_Races.Release();
  m_FirstRDrFpList.Release();
  m_SecondRDrFpList.Release();
  m_Seasons.Release();
  if (m_pEntityTypes) m_pEntityTypes->Release();
  m_Tilesets.Release();
  m_Colors.Release();
  m_SoundEvents.Release();
  m_BuildPhases.Release();
  m_SlotObjectLists.Release();
  DropRetiredTables();
}

// Checks both directions: the file's data version must not be older than this reader supports, and
// the version the file demands of its reader must not be newer than this one. The first test uses
// the dwVersion member, so the version item has to come before this one in the file, as WriteKeyed
// writes it.
DWORD CGameDataTables::CheckVersion(DWORD dwVersionWhatCanLoadUs) {
  if (dwVersion < GAMEORC_OLDEST_DATA_VERSION) return XXX_E_VERSIONTOOOLD;
  if (dwVersionWhatCanLoadUs > GAMEORC_WRITTEN_VERSION) return XXX_E_VERSIONTOONEW;
  return 0;
}

DWORD CGameDataTables::LoadFromArchive(IPropertyArchive* pArchive, int iMaxCount, bool* pbNotArchive) {
  if (pbNotArchive != nullptr) *pbNotArchive = false;
  // A true result from BeginRead means that the data is no archive. The return value is 0 even
  // then, so a caller who needs to know must pass pbNotArchive.
  if (pArchive->BeginRead()) {
    if (pbNotArchive != nullptr) *pbNotArchive = true;
    return 0;
  }
  return ReadRoot(pArchive, iMaxCount);
}

// Data that is no archive also gives 0 here, with no table changed; LoadFromStreamChecked reports
// it as XXX_E_BADFORMAT.
DWORD CGameDataTables::LoadFromStream(CStream* pStream) {
  CBinPropertyArchive archive(pStream);
  const int iMaxCount = pStream->GetRemaining();
  DWORD result = LoadFromArchive(&archive, iMaxCount);
  archive.Close();
  return result;
}

DWORD CGameDataTables::LoadFromStreamChecked(CStream* pStream) {
  CBinPropertyArchive archive(pStream);
  const int iMaxCount = pStream->GetRemaining();
  bool bNotArchive = false;
  DWORD result = LoadFromArchive(&archive, iMaxCount, &bNotArchive);
  archive.Close();
  return bNotArchive ? XXX_E_BADFORMAT : result;
}

DWORD CGameDataTables::LoadFromFile(const char* pszPath) {
  try {
    CFileStream stream(pszPath);
    stream.Open(STREAM_READ);
    return LoadFromStreamChecked(&stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

DWORD CGameDataTables::ReadRoot(IPropertyArchive* pArchive, int iMaxCount) {
  // The order rule in ReadSection applies within one load. A later load may replace the build
  // phases again, and m_bTypesMayPointIntoTables then makes it keep the old ones.
  m_bEntityTypesRead = false;
  // An id of 0 ends the block. Other top-level blocks are skipped whole, so the next id read is
  // that of a neighbour and not of something inside them.
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    if (id != GAMEORC_MAIN_BLOCK) {
      pArchive->Skip();
      continue;
    }
    SGameDataArchiveContext context;
    context.pArchive = pArchive;
    context.pActionTreeBuilder = m_pActionTreeBuilder;
    context.pTables = this;
    context.iMaxCount = iMaxCount;
    DWORD result = ReadSections(context);
    if (result != 0) return result;
  }
  return 0;
}

DWORD CGameDataTables::ReadSections(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case GAMEORC_VERSION:
        dwVersion = pArchive->ReadUInt32();
        break;
      case GAMEORC_VERSION_WHAT_CAN_LOAD_US: {
        DWORD result = CheckVersion(pArchive->ReadUInt32());
        // Failure codes have the top bit set and are negative as a signed number, 0x80048806 for
        // example; other values let the load go on.
        if (static_cast<LONG>(result) < 0) return result;
        break;
      }
      case GAMEORC_BUILD: {
        // Read into a local copy first, so that Build is not left half filled when the data ends
        // early.
        BYTE build[GAMEORC_BUILD_SIZE] = {};
        pArchive->ReadData(build, GAMEORC_BUILD_SIZE);
        std::memcpy(Build, build, GAMEORC_BUILD_SIZE);
        break;
      }
      default:
        ReadSection(context, id);
        break;
    }
  }
  return 0;
}

void CGameDataTables::ReadSection(const SGameDataArchiveContext& context, DWORD dwId) {
  struct SSectionFlag {
    DWORD dwId;
    DWORD dwFlag;
  };
  // Pairs each section id with the load flag that asks for it. An id missing from this list keeps
  // flag 0 and is treated as unknown, so a new section needs an entry here as well as a case in
  // the switch below.
  static const SSectionFlag kSections[] = {
      {GAMEORC_SECTION_RACES, GAMEDATA_LOAD_RACES},
      {GAMEORC_SECTION_FIRST_RDRFP, GAMEDATA_LOAD_FIRST_RDRFP},
      {GAMEORC_SECTION_SECOND_RDRFP, GAMEDATA_LOAD_SECOND_RDRFP},
      {GAMEORC_SECTION_DAMAGE_RESISTANCES, GAMEDATA_LOAD_DAMAGE_RESISTANCES},
      {GAMEORC_SECTION_SEASONS, GAMEDATA_LOAD_SEASONS},
      {GAMEORC_SECTION_BUILD_PHASES, GAMEDATA_LOAD_BUILD_PHASES},
      {GAMEORC_SECTION_SLOT_OBJECT_LISTS, GAMEDATA_LOAD_SLOT_OBJECT_LISTS},
      {GAMEORC_SECTION_ENTITY_TYPES, GAMEDATA_LOAD_ENTITY_TYPES},
      {GAMEORC_SECTION_TILESETS, GAMEDATA_LOAD_TILESETS},
      {GAMEORC_SECTION_COLORS, GAMEDATA_LOAD_COLORS},
      {GAMEORC_SECTION_SOUND_EVENTS, GAMEDATA_LOAD_SOUND_EVENTS},
  };
  DWORD dwFlag = 0;
  for (const SSectionFlag& section : kSections) {
    if (section.dwId == dwId) dwFlag = section.dwFlag;
  }
  // Entity types also count as unknown as long as no table for them is installed.
  if (dwFlag == 0 || (dwId == GAMEORC_SECTION_ENTITY_TYPES && !m_pEntityTypes)) {
    ReadUnknownSection(context, dwId);
    return;
  }
  // The block still has to be skipped, or the next id would be read from the middle of it.
  if ((m_dwLoadFlags & dwFlag) == 0) {
    context.pArchive->Skip();
    return;
  }
  // The entity types read before hold pointers into these tables: a
  // writer writes them first, and replacing them now would leave the types
  // pointing into freed records.
  if (m_bEntityTypesRead && (dwId == GAMEORC_SECTION_BUILD_PHASES || dwId == GAMEORC_SECTION_SLOT_OBJECT_LISTS))
    throw CVrnException(XXX_E_BADFORMAT);
  // Paths met by a section that fails are dropped with it.
  const int nTexturePaths = m_TexturePaths.GetCount();
  // The list lengths before the section are the marks to which a failure cuts both lists back.
  const int nObjectPaths = m_ObjectPaths.GetCount();
  try {
    switch (dwId) {
      case GAMEORC_SECTION_RACES: ReadFresh(context, m_Races); break;
      case GAMEORC_SECTION_FIRST_RDRFP: ReadFresh(context, m_FirstRDrFpList); break;
      case GAMEORC_SECTION_SECOND_RDRFP: ReadFresh(context, m_SecondRDrFpList); break;
      // The fresh table starts as a copy of the current one, so the existing records can be read
      // over without touching the table in use: if the read fails, only the copy is lost.
      case GAMEORC_SECTION_DAMAGE_RESISTANCES:
        // An equal count reads over the existing records.
        ReadFresh(context, m_DamageResistances,
                  [this](CDamageResistanceTable& fresh) { fresh.CopyFrom(m_DamageResistances); });
        break;
      case GAMEORC_SECTION_SEASONS: ReadFresh(context, m_Seasons); break;
      case GAMEORC_SECTION_BUILD_PHASES:
        // When entity types may still point to the old records, these are retired; otherwise they
        // are freed with the exchange. The slot-object lists follow the same rule.
        ReadFreshKeeping(context, m_BuildPhases, m_bTypesMayPointIntoTables, m_RetiredBuildPhases);
        break;
      case GAMEORC_SECTION_SLOT_OBJECT_LISTS:
        ReadFreshKeeping(context, m_SlotObjectLists, m_bTypesMayPointIntoTables, m_RetiredSlotObjectLists);
        break;
      case GAMEORC_SECTION_TILESETS: ReadFresh(context, m_Tilesets); break;
      case GAMEORC_SECTION_COLORS: ReadFresh(context, m_Colors); break;
      case GAMEORC_SECTION_SOUND_EVENTS: ReadFresh(context, m_SoundEvents); break;
      case GAMEORC_SECTION_ENTITY_TYPES: {
        // The installed table makes an empty one of its own kind, so this class need not know the
        // concrete type.
        std::unique_ptr<IGameDataSection> fresh = m_pEntityTypes->CreateEmpty();
        // The counts are those of the tables as they stand now, so the damage resistances and both
        // RDrFp lists must come earlier in the file or from an earlier load.
        fresh->Read(context, GetSectionCounts());
        m_pEntityTypes->Swap(*fresh);
        // This flag guards the section order for the rest of the current load. The next one lasts
        // across loads, until DropRetiredTables, and decides whether replaced tables are kept.
        m_bEntityTypesRead = true;
        m_bTypesMayPointIntoTables = true;
        break;
      }
      default: break;
    }
  } catch (...) {
    while (m_TexturePaths.GetCount() > nTexturePaths) m_TexturePaths.RemoveAt(m_TexturePaths.GetCount() - 1);
    while (m_ObjectPaths.GetCount() > nObjectPaths) m_ObjectPaths.RemoveAt(m_ObjectPaths.GetCount() - 1);
    // The section's old table is still in use. Only the tail of the path lists was removed, so
    // indices given out before this section still name the same paths.
    throw;
  }
}

void CGameDataTables::ReadUnknownSection(const SGameDataArchiveContext& context, DWORD dwId) {
  context.pArchive->Skip();
}

// Writes nothing here. WriteKeyed calls it after each section with that section's id, and a last
// time with 0 before the block is closed.
void CGameDataTables::WriteExtraSections(IPropertyArchive* pArchive, DWORD dwAfterSectionId) {}

SGameDataSectionCounts CGameDataTables::GetSectionCounts() const {
  SGameDataSectionCounts counts;
  counts.iNumDamageResistances = m_DamageResistances.GetCount();
  counts.iNumFirstRDrFp = m_FirstRDrFpList.GetCount();
  counts.iNumSecondRDrFp = m_SecondRDrFpList.GetCount();
  return counts;
}

// The order of the sections matters to the reader: build phases and slot-object lists have to
// precede the entity types, or ReadSection refuses the file. The tables whose counts the entity
// types need also come before them.
void CGameDataTables::WriteKeyed(IPropertyArchive* pArchive) {
  SGameDataArchiveContext context;
  context.pArchive = pArchive;
  context.pActionTreeBuilder = m_pActionTreeBuilder;
  context.pTables = this;
  pArchive->BeginBlock(GAMEORC_MAIN_BLOCK, "Main");
  // The version written is the constant of this writer, not the dwVersion that an earlier read
  // left in the member.
  pArchive->WriteUInt32(GAMEORC_VERSION, "dwVersion", GAMEORC_WRITTEN_VERSION);
  pArchive->WriteUInt32(GAMEORC_VERSION_WHAT_CAN_LOAD_US, "dwVersionWhatCanLoadUs",
                        GAMEORC_WRITTEN_VERSION_WHAT_CAN_LOAD_US);
  pArchive->WriteData(GAMEORC_BUILD, "Build", g_GameOrcWrittenBuild, GAMEORC_BUILD_SIZE);
  m_Races.WriteKeyed(context, GAMEORC_SECTION_RACES);
  WriteExtraSections(pArchive, GAMEORC_SECTION_RACES);
  m_FirstRDrFpList.WriteKeyed(context, GAMEORC_SECTION_FIRST_RDRFP);
  WriteExtraSections(pArchive, GAMEORC_SECTION_FIRST_RDRFP);
  m_SecondRDrFpList.WriteKeyed(context, GAMEORC_SECTION_SECOND_RDRFP);
  WriteExtraSections(pArchive, GAMEORC_SECTION_SECOND_RDRFP);
  m_DamageResistances.WriteKeyed(context, GAMEORC_SECTION_DAMAGE_RESISTANCES);
  WriteExtraSections(pArchive, GAMEORC_SECTION_DAMAGE_RESISTANCES);
  m_Seasons.WriteKeyed(context, GAMEORC_SECTION_SEASONS);
  WriteExtraSections(pArchive, GAMEORC_SECTION_SEASONS);
  m_BuildPhases.WriteKeyed(context, GAMEORC_SECTION_BUILD_PHASES);
  WriteExtraSections(pArchive, GAMEORC_SECTION_BUILD_PHASES);
  m_SlotObjectLists.WriteKeyed(context, GAMEORC_SECTION_SLOT_OBJECT_LISTS);
  WriteExtraSections(pArchive, GAMEORC_SECTION_SLOT_OBJECT_LISTS);
  if (m_pEntityTypes) m_pEntityTypes->WriteKeyed(context, GAMEORC_SECTION_ENTITY_TYPES, GetSectionCounts());
  WriteExtraSections(pArchive, GAMEORC_SECTION_ENTITY_TYPES);
  m_Tilesets.WriteKeyed(context, GAMEORC_SECTION_TILESETS);
  WriteExtraSections(pArchive, GAMEORC_SECTION_TILESETS);
  m_Colors.WriteKeyed(context, GAMEORC_SECTION_COLORS);
  WriteExtraSections(pArchive, GAMEORC_SECTION_COLORS);
  m_SoundEvents.WriteKeyed(context, GAMEORC_SECTION_SOUND_EVENTS);
  WriteExtraSections(pArchive, GAMEORC_SECTION_SOUND_EVENTS);
  WriteExtraSections(pArchive, 0);
  pArchive->EndBlock();
}

// Stores the path without its season prefix, so "SEASON TEXTURES\stone.tga" becomes "stone.tga";
// the prefix must match in case. The result is the count after adding, which is the new path's
// 1-based index and leaves 0 free for "none". Equal paths are not merged: reading one twice gives
// two indices.
int CGameDataTables::ReadTexturePath(const SGameDataArchiveContext& context) {
  char buffer[kTexturePathBufferSize];
  context.pArchive->ReadText(buffer, kTexturePathBufferSize);
  const size_t prefix = sizeof(kSeasonTextures) - 1;
  const char* text = std::strncmp(buffer, kSeasonTextures, prefix) == 0 ? buffer + prefix : buffer;
  m_TexturePaths.Add(CXxxString(text));
  return m_TexturePaths.GetCount();
}

int CGameDataTables::AddObjectPath(const char* pszPath) {
  if (pszPath == nullptr) pszPath = "";
  const size_t prefix = sizeof(kSeasonObjects) - 1;
  const char* text = std::strncmp(pszPath, kSeasonObjects, prefix) == 0 ? pszPath + prefix : pszPath;
  if (strncasecmp(text, kParticleFolder, sizeof(kParticleFolder) - 1) != 0) {
    const char* slash = std::strrchr(text, '\\');
    if (slash != nullptr) text = slash + 1;
  }
  m_ObjectPaths.Add(CXxxString(text));
  return m_ObjectPaths.GetCount();
}

namespace {

// Index 0, negative indices and those past the end give an empty text, so callers get no null for
// an index that names nothing. Index 1 is the first element, paths[0].
const char* PathAt(const CXxxDArray<CXxxString>& paths, int iIndex) {
  return iIndex >= 1 && iIndex <= paths.GetCount() ? paths[iIndex - 1].GetText() : "";
}

}  // namespace

const char* CGameDataTables::GetTexturePath(int iIndex) const { return PathAt(m_TexturePaths, iIndex); }

const char* CGameDataTables::GetObjectPath(int iIndex) const { return PathAt(m_ObjectPaths, iIndex); }

// Takes ownership. A table installed before is destroyed here, and pointers to it or to its
// records end with it.
void CGameDataTables::SetEntityTypes(std::unique_ptr<IGameDataSection> pEntityTypes) {
  m_pEntityTypes = std::move(pEntityTypes);
}

// Fills a text field of fixed size and always terminates it: with a size of 4, "stone" becomes
// "sto". strncpy pads a shorter text with zeros, so no old bytes remain behind it. Null counts as
// an empty text, and a size of 0 or less writes nothing.
void GameOrcCopyFixedText(char* pField, int iSize, const char* pszText) {
  if (iSize <= 0) return;
  if (pszText == nullptr) pszText = "";
  std::strncpy(pField, pszText, static_cast<size_t>(iSize) - 1);
  pField[iSize - 1] = '\0';
}
