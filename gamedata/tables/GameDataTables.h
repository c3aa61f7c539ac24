// The tables of "Game.orc": races, the two R_Dr_Fp lists, damage
// resistances, seasons, build phases, slot-object lists, tilesets, colours,
// sound events, and the entity types, read section by section under the
// load flags and written back through any IPropertyArchive.
//
// The file: one chunk archive whose top level holds the block 0x1000000
// "Main"; inside it the version chunks 303, 333, 555 and the section blocks.
// A section is read into a fresh table that replaces the old one only when
// the whole section has been read, so a truncated or damaged file never
// leaves a half-built table behind.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/DamageResistanceTable.h"
#include "gamedata/tables/RDrFpList.h"
#include "gamedata/tables/RaceTable.h"
#include "gamedata/tables/SeasonTable.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32Types.h"

class CStream;
class CActionTreeBuilder;
class CGameDataTables;

// Section identifiers inside "Main".
inline constexpr DWORD GAMEORC_MAIN_BLOCK = 0x1000000u;
inline constexpr DWORD GAMEORC_VERSION = 303;
inline constexpr DWORD GAMEORC_VERSION_WHAT_CAN_LOAD_US = 333;
inline constexpr DWORD GAMEORC_BUILD = 555;
inline constexpr DWORD GAMEORC_SECTION_RACES = 1500;
inline constexpr DWORD GAMEORC_SECTION_FIRST_RDRFP = 2000;
inline constexpr DWORD GAMEORC_SECTION_SECOND_RDRFP = 3000;
inline constexpr DWORD GAMEORC_SECTION_DAMAGE_RESISTANCES = 4001;
inline constexpr DWORD GAMEORC_SECTION_SEASONS = 4500;
inline constexpr DWORD GAMEORC_SECTION_BUILD_PHASES = 4750;
inline constexpr DWORD GAMEORC_SECTION_SLOT_OBJECT_LISTS = 4800;
inline constexpr DWORD GAMEORC_SECTION_SOUND_EVENTS = 5000;
inline constexpr DWORD GAMEORC_SECTION_COLORS = 0x1020000u;
inline constexpr DWORD GAMEORC_SECTION_TILESETS = 0x1040000u;
inline constexpr DWORD GAMEORC_SECTION_ENTITY_TYPES = 0x1080000u;

// Load flags (m_dwLoadFlags): which sections the next read takes.
inline constexpr DWORD GAMEDATA_LOAD_RACES = 0x40;
inline constexpr DWORD GAMEDATA_LOAD_FIRST_RDRFP = 0x80;
inline constexpr DWORD GAMEDATA_LOAD_SECOND_RDRFP = 0x100;
inline constexpr DWORD GAMEDATA_LOAD_DAMAGE_RESISTANCES = 0x200;
inline constexpr DWORD GAMEDATA_LOAD_SEASONS = 0x400;
inline constexpr DWORD GAMEDATA_LOAD_BUILD_PHASES = 0x800;
inline constexpr DWORD GAMEDATA_LOAD_SLOT_OBJECT_LISTS = 0x1000;
inline constexpr DWORD GAMEDATA_LOAD_ENTITY_TYPES = 0x2000;
inline constexpr DWORD GAMEDATA_LOAD_TILESETS = 0x4000;
inline constexpr DWORD GAMEDATA_LOAD_COLORS = 0x8000;
inline constexpr DWORD GAMEDATA_LOAD_SOUND_EVENTS = 0x10000;
// No section of its own: the entity-type section builds the action trees
// of the entity types only when it is set.
inline constexpr DWORD GAMEDATA_LOAD_ACTION_TREES = 0x20000;
// Every section but the entity types, and the entity types alone.
inline constexpr DWORD GAMEDATA_LOAD_TABLES = 0x3DFC0;
inline constexpr DWORD GAMEDATA_LOAD_ENTITY_TYPES_ONLY = 0x2000;

// What the writer puts into chunks 303, 333 and 555, and the newest data
// version this program reads.
inline constexpr DWORD GAMEORC_WRITTEN_VERSION = 60;
inline constexpr DWORD GAMEORC_WRITTEN_VERSION_WHAT_CAN_LOAD_US = 56;
inline constexpr DWORD GAMEORC_OLDEST_DATA_VERSION = 54;
inline constexpr int GAMEORC_BUILD_SIZE = 8;
extern const BYTE g_GameOrcWrittenBuild[GAMEORC_BUILD_SIZE];

// The record every section reader and writer receives.
struct SGameDataArchiveContext {
  IPropertyArchive* pArchive = nullptr;
  CActionTreeBuilder* pActionTreeBuilder = nullptr;  // may be null
  CGameDataTables* pTables = nullptr;                // may be null for a table read on its own
  // The largest item count a section of this read may announce: every item
  // takes at least one byte of the input, so a count above the input's size
  // is damage, not data. Writers leave it as it is.
  int iMaxCount = 0x7FFFFFFF;

  // The count read from a count chunk made usable: below 0 gives 0, above
  // iMaxCount throws CVrnException 0x80048811.
  int CheckCount(long long n) const;
};

// The numbers of records the entity-type section is read and written
// against: the damage-resistance types and the items of both R_Dr_Fp lists,
// as they stand when the section is met.
struct SGameDataSectionCounts {
  int iNumDamageResistances = 0;
  int iNumFirstRDrFp = 0;
  int iNumSecondRDrFp = 0;
};

// ---------------------------------------------------------------------------
// THE ENTITY-TYPE SECTION PLUGS IN HERE.
//
// The entity-type table (section 0x1080000, load flag 0x2000) lives in its
// own files. It implements IGameDataSection and is installed with
// CGameDataTables::SetEntityTypes (CGameData does this when it is built; a
// test installs its own). Until a table is installed the section is unknown
// here and skipped like any other unknown block.
//
// The load reads a section into a table made by CreateEmpty() and then
// calls Swap() with the installed table, so a damaged file leaves the old
// table in place. Read() may throw (the archive's CVrnException, the memory
// exception 0x80048008); the half-read fresh table is then destroyed.
// ---------------------------------------------------------------------------
class IGameDataSection {
 public:
  virtual ~IGameDataSection() = default;
  // A new empty table of the same kind (the load reads into it).
  virtual std::unique_ptr<IGameDataSection> CreateEmpty() const = 0;
  // Exchanges the whole contents with another table of the same kind.
  virtual void Swap(IGameDataSection& other) = 0;
  // CGameDataTables::Reset and CGameDataTables::Release.
  virtual void Reset() = 0;
  virtual void Release() = 0;
  // The archive stands inside the section block (its identifier was read);
  // reads until the block ends. context.pTables is the object being loaded
  // (its path lists take the paths met), context.pActionTreeBuilder the
  // builder of the action trees (may be null; build them only when
  // pTables->m_dwLoadFlags has GAMEDATA_LOAD_ACTION_TREES).
  virtual void Read(const SGameDataArchiveContext& context, const SGameDataSectionCounts& counts) = 0;
  // Writes the whole section block, beginning with BeginBlock(dwSectionId,
  // "EntityTypes") and ending with its EndBlock.
  virtual void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId,
                          const SGameDataSectionCounts& counts) = 0;
};

class CGameDataTables {
 public:
  CGameDataTables();
  CGameDataTables(const CGameDataTables&) = delete;
  CGameDataTables& operator=(const CGameDataTables&) = delete;
  virtual ~CGameDataTables();

  // Stores the load flags, drops the builder, sets dwVersion to 60 and
  // empties every table but the damage resistances, the levels and terrains
  // and the path lists.
  virtual void Reset(DWORD dwLoadFlags);
  virtual void Release();
  // 0 when data with this "dwVersionWhatCanLoadUs" may be used, else
  // 0x80048815 (dwVersion 53 or lower) or 0x80048816 (value above 60).
  virtual DWORD CheckVersion(DWORD dwVersionWhatCanLoadUs);

  // Reads the binary form from a stream opened for reading. 0 on success
  // (also when the stream is no chunk archive: nothing is read then, see
  // LoadFromStreamChecked), or the version failure code; stream and archive
  // errors propagate as exceptions.
  DWORD LoadFromStream(CStream* pStream);
  // As LoadFromStream, but a stream that is no chunk archive gives
  // 0x80048811.
  DWORD LoadFromStreamChecked(CStream* pStream);
  // Opens the file, reads it, closes it; exceptions become their codes, a
  // file that is no chunk archive gives 0x80048811.
  DWORD LoadFromFile(const char* pszPath);
  // Reads through an archive already opened for reading (either form);
  // true when the binary form found no chunk archive.
  DWORD LoadFromArchive(IPropertyArchive* pArchive, int iMaxCount, bool* pbNotArchive = nullptr);

  DWORD ReadRoot(IPropertyArchive* pArchive, int iMaxCount = 0x7FFFFFFF);
  DWORD ReadSections(const SGameDataArchiveContext& context);
  // Writes "Main" with every table into an archive opened for writing.
  void WriteKeyed(IPropertyArchive* pArchive);

  // Path lists: append and give the 1-based index.
  int ReadTexturePath(const SGameDataArchiveContext& context);
  int AddObjectPath(const char* pszPath);
  // The text of a 1-based index; empty for 0 or an index out of range.
  const char* GetTexturePath(int iIndex) const;
  const char* GetObjectPath(int iIndex) const;

  // The entity-type section (see IGameDataSection above).
  void SetEntityTypes(std::unique_ptr<IGameDataSection> pEntityTypes);
  IGameDataSection* GetEntityTypes() const { return m_pEntityTypes.get(); }
  SGameDataSectionCounts GetSectionCounts() const;

  DWORD m_dwLoadFlags = 0;
  CXxxDArray<CXxxString> m_TexturePaths;
  CXxxDArray<CXxxString> m_ObjectPaths;
  CRDrFpList m_FirstRDrFpList;
  CRDrFpList m_SecondRDrFpList;
  CDamageResistanceTable m_DamageResistances;
  CBuildPhaseTable m_BuildPhases;
  CSlotObjectListTable m_SlotObjectLists;
  std::unique_ptr<IGameDataSection> m_pEntityTypes;
  CTilesetTable m_Tilesets;
  CColorTable m_Colors;
  CSoundEventTable m_SoundEvents;
  CRaceTable m_Races;
  CSeasonTable m_Seasons;
  DWORD dwVersion = GAMEORC_WRITTEN_VERSION;
  BYTE Build[GAMEORC_BUILD_SIZE] = {};
  CActionTreeBuilder* m_pActionTreeBuilder = nullptr;

 protected:
  // A section that no table here reads (or the entity types while none is
  // installed); the archive stands after its identifier. Skips it.
  virtual void ReadUnknownSection(const SGameDataArchiveContext& context, DWORD dwId);
  // Called by WriteKeyed after each known section (with its identifier) and
  // once more with 0 before "Main" ends; writes nothing here.
  virtual void WriteExtraSections(IPropertyArchive* pArchive, DWORD dwAfterSectionId);

 private:
  void ReadSection(const SGameDataArchiveContext& context, DWORD dwId);
  // Frees the records kept by later reads (Reset and Release).
  void DropRetiredTables();
  // Whether this read has put an entity-type section in place: the types
  // point into the build phases and slot object lists, so neither may be
  // replaced after them.
  bool m_bEntityTypesRead = false;
  // Whether entity types have been read since the last Reset or Release:
  // they (or the record arrays handed over from them) may still point into
  // the build phases and slot object lists. A later read that replaces
  // either keeps the replaced records here until the next Reset or
  // Release, so that no type points at a freed record.
  bool m_bTypesMayPointIntoTables = false;
  std::vector<std::unique_ptr<CBuildPhaseTable>> m_RetiredBuildPhases;
  std::vector<std::unique_ptr<CSlotObjectListTable>> m_RetiredSlotObjectLists;
};
