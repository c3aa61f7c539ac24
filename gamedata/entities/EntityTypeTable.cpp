/*
 * Reads, writes and links the table of entity types together with its weapon shells. Read empties
 * the old side data, takes blocks by id until id 0 and fills m_Types from record 3 on.
 * LinkLevelUps and RegisterTypes then run over the result, even when the read ended with an error
 * code. WriteKeyed emits the same ids, so every id here has a partner on the other side that must
 * change with it. The IGameDataSection overloads wrap both in a CGameDataShellTables, through
 * which shells reach names, build phases and slot object lists.
 */
#include "gamedata/entities/EntityTypeTable.h"

#include <unordered_map>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/tables/GameData.h"

namespace {

// Reads a shell block into a new shell; a repeated block replaces the
// shell read before (which is freed), except where bAddToExisting is set.
template <class S>
void ReadShell(SShellArchive& ar, std::unique_ptr<S>& shell, bool bAddToExisting = false) {
  // With bAddToExisting a second block is read over the first shell, so members that it does not
  // mention keep their earlier values. Without it the second block starts from a newly made shell.
  if (shell == nullptr || !bAddToExisting) shell = std::make_unique<S>();
  shell->ReadKeyed(ar);
}

// A null shell writes no block at all, and that absence is what leaves the pointer null when the
// data is read into a new record.
template <class S>
void WriteShell(SShellArchive& ar, const std::unique_ptr<S>& shell, DWORD dwId, const char* pszKey) {
  if (shell == nullptr) return;
  ar.Ar().BeginBlock(dwId, pszKey);
  shell->WriteKeyed(ar);
  ar.Ar().EndBlock();
}

// Shell ids that the editor program's reader passes over.
bool EditorSkips(DWORD dwId) {
  switch (dwId) {
    case 7000: case 11000: case 13000: case 17000: case 18000: case 20000:
    case 22000: case 24000: case 27000: case 30000: case 31000: case 32000: case 33000:
      return true;
    default:
      return false;
  }
}

// Indexed by position in afScale, hence 5000 before 4000: id 4000 matches at i = 2 and lands in
// afScale[2], where WriteVisualObject took it from. Sorting the ids would swap the last two
// components on load.
constexpr DWORD kVisualObjectScaleIds[3] = {3000, 5000, 4000};

void WriteVisualObject(SShellArchive& ar, const SVisualObject& v) {
  IPropertyArchive& a = ar.Ar();
  a.BeginBlock(2000, "VisualObject");
  WriteUInt32If(a, 1000, "dwType", v.dwType);
  WriteUInt32If(a, 2000, "dwColor", v.dwColor);
  // Ids 3000 "x", 4000 "y" (the third component), 5000 "z" (the second).
  WriteFloatIf(a, 3000, "x", v.afScale[0], 1.0f);
  WriteFloatIf(a, 4000, "y", v.afScale[2], 1.0f);
  WriteFloatIf(a, 5000, "z", v.afScale[1], 1.0f);
  WriteVectorBlock(ar, 6000, "Correct", v.afCorrect, kVectorIds1000);
  a.EndBlock();
}

// Elements that are absent leave v as it was, so a new record keeps the scale of 1 and the zero
// correction it was made with.
void ReadVisualObject(SShellArchive& ar, SVisualObject& v) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    if (id == 1000) {
      v.dwType = a.ReadUInt32();
      return true;
    }
    if (id == 2000) {
      v.dwColor = a.ReadUInt32();
      return true;
    }
    if (id == 6000) {
      ReadVectorBlock(ar, v.afCorrect, kVectorIds1000);
      return true;
    }
    for (int i = 0; i < 3; ++i) {
      if (id == kVisualObjectScaleIds[i]) {
        v.afScale[i] = a.ReadFloat();
        return true;
      }
    }
    return false;
  });
}

}  // namespace

// Both registries must exist for the whole life of the table, because ClearRegistries,
// RegisterTypes and the look-ups dereference them unchecked. The placeholder takes index 0, so the
// first real text gets index 1.
CEntityTypeTable::CEntityTypeTable()
    : m_pCommandButtons(std::make_unique<CCommandButtonRegistry>()),
      m_pWeaponAnimations(std::make_unique<CWeaponAnimationRegistry>()) {
  m_ActionChainTexts.Add(CXxxString(kNoActionChainText));
}

CEntityTypeTable::~CEntityTypeTable() = default;

// Drops the records and the editor's list values only. Weapons, action-chain texts and registries
// stay until the next Read, which empties them itself.
void CEntityTypeTable::Reset() {
  iTopIndex = 0;
  iCursorY = 0;
  m_Types.clear();
}

// Swapping the buffer out moves no record, so pointers to records stay valid as long as the caller
// keeps the returned vector.
std::vector<SEntityType> CEntityTypeTable::Forget() {
  std::vector<SEntityType> taken;
  taken.swap(m_Types);
  return taken;
}

void CEntityTypeTable::ClearRegistries() {
  m_pCommandButtons->Clear();
  m_pWeaponAnimations->Clear();
}

LONG CEntityTypeTable::AddActionChainText(const CXxxString& text) {
  m_ActionChainTexts.Add(text);
  return m_ActionChainTexts.GetCount() - 1;
}

// Index 0 gives null just like an index out of range, so the placeholder text is never handed out
// here.
const char* CEntityTypeTable::GetActionChainText(LONG iIndex) const {
  if (iIndex < 1 || iIndex >= m_ActionChainTexts.GetCount()) return nullptr;
  return m_ActionChainTexts[iIndex].GetText();
}

// Linear search in which the first record with the id wins. The pointer goes stale once Read
// rebuilds m_Types.
SEntityType* CEntityTypeTable::FindByUniqueId(DWORD dwUniqueId) {
  for (SEntityType& type : m_Types) {
    if (type.etiIndex.dwUniqueId == dwUniqueId) return &type;
  }
  return nullptr;
}

// The index is only a shortcut. For a reference with index 5 and id 87, record 5 is returned if it
// carries id 87; otherwise the whole table is searched for 87. Id 0 means no type and is refused
// first, so it cannot match a record that happens to carry 0.
SEntityType* CEntityTypeTable::Resolve(const SEntityTypeRef& ref) {
  if (ref.dwUniqueId == 0) return nullptr;
  SEntityType* byIndex = GetAt(ref.index);
  if (byIndex != nullptr && byIndex->etiIndex.dwUniqueId == ref.dwUniqueId) return byIndex;
  return FindByUniqueId(ref.dwUniqueId);
}

WeaponShell* CEntityTypeTable::FindWeaponByUniqueId(DWORD dwUniqueId) {
  for (std::unique_ptr<WeaponShell>& weapon : m_Weapons) {
    if (weapon->dwUniqueId == dwUniqueId) return weapon.get();
  }
  return nullptr;
}

// Reading.

DWORD CEntityTypeTable::Read(SShellArchive& ar, int iNumDamageTypes) {
  // A table can be read more than once, so the side data starts over here. The records themselves
  // are replaced later, when the count block arrives.
  m_ActionChainTexts.RemoveAll();
  m_ActionChainTexts.Add(CXxxString(kNoActionChainText));
  m_Weapons.clear();
  ClearRegistries();
  // Gives the nested shell readers access to this table through the archive.
  ar.pEntityTypes = this;
  IPropertyArchive& a = ar.Ar();
  size_t next = kReservedEntityTypes;
  bool bCounted = false;
  DWORD result = XXX_OK;
  try {
    for (DWORD id = a.ReadNextId(); id != 0; id = a.ReadNextId()) {
      switch (id) {
        case 50: {
          // The weapon joins the list before it is read, so an exception in ReadKeyed leaves it
          // there partly filled.
          m_Weapons.push_back(std::make_unique<WeaponShell>());
          m_Weapons.back()->ReadKeyed(ar);
          break;
        }
        case 1000: {
          // The count makes that many default records before any is read,
          // so like every item count it is held to the read's budget: a
          // writer writes a block for every record.
          const LONG n = a.ReadInt32();
          // A second count is refused because it would wipe the types already read. The sign is
          // tested before the cast to size_t. A count of 10 makes 13 records, of which 3 to 12 can
          // be filled; the limit of 65532 keeps the total within 0xFFFF.
          if (bCounted || n < 0 || n > kMaxEntityTypes || n > ar.llItemBudget) throw CVrnException(XXX_E_BADFORMAT);
          ar.llItemBudget -= n;
          bCounted = true;
          m_Types.clear();
          m_Types.resize(static_cast<size_t>(n) + kReservedEntityTypes);
          next = kReservedEntityTypes;
          break;
        }
        case 5000: {
          // A type before the count or beyond it has no record to go to.
          if (next >= m_Types.size()) throw CVrnException(XXX_E_BADFORMAT);
          SEntityType& type = m_Types[next];
          // The position is set before the read because a SelectShell block may copy etiIndex
          // while the type is being read. It is set again afterwards so that the index equals the
          // record's position whatever the blocks stored in it.
          type.etiIndex.index = static_cast<LONG>(next);
          ReadEntityType(ar, type, iNumDamageTypes);
          type.etiIndex.index = static_cast<LONG>(next);
          ++next;
          break;
        }
        case 6000:
          if (!m_bKeepEverything) {
            // The block has to be consumed even when its values are not wanted, or the next
            // ReadNextId would not start at the following block.
            a.Skip();
            break;
          }
          ReadElements(ar, [&](DWORD field) {
            if (field == 3000) iTopIndex = a.ReadInt32();
            else if (field == 4000) iCursorY = a.ReadInt32();
            else return false;
            return true;
          });
          break;
        default:
          // Unknown ids are passed over rather than treated as damage, so data with additional
          // blocks still loads.
          a.Skip();
          break;
      }
    }
  } catch (CXxxException& e) {
    result = e.GetCode();
    // An exception that carries a success code must not make a broken read look complete.
    if (XxxSucceeded(result)) result = XXX_E_BADFORMAT;
  }
  // The links need every record in place, because etiLevelUp may name a type that comes later in
  // the data. After an error both passes still cover the records that exist.
  LinkLevelUps();
  RegisterTypes();
  return result;
}

// Returns whether the id was taken. ReadEntityType passes false on to ReadElements as an element
// nobody handled.
bool CEntityTypeTable::ReadShellBlock(SShellArchive& ar, SEntityType& t, DWORD dwId) {
  switch (dwId) {
    case 6000:
      ReadShell(ar, t.AttackShell);
      return true;
    case 7000: ReadShell(ar, t.BuildShell); return true;
    case 8000: ReadShell(ar, t.OnBuildShell); return true;
    case 9000: ReadShell(ar, t.DieShell); return true;
    case 11000: ReadShell(ar, t.GarrisonShell); return true;
    case 12000: ReadShell(ar, t.OnGarrisonShell); return true;
    case 13000: ReadShell(ar, t.HarvestShell); return true;
    case 14000: ReadShell(ar, t.OnHarvestShell); return true;
    case 17000: ReadShell(ar, t.MoveShell); return true;
    case 18000: ReadShell(ar, t.ProduceShell); return true;
    case 19000: ReadShell(ar, t.OnProduceShell); return true;
    case 20000: ReadShell(ar, t.OnShelterShell); return true;
    case 21000:
      ReadShell(ar, t.SelectShell);
      // A selection shell that names no type stands for its own type. This copies etiIndex as it
      // is at this moment, so the block that supplies the unique id has to come earlier; the
      // writer puts GeneralShell first.
      if (t.SelectShell->etiSelect.dwUniqueId == 0) t.SelectShell->etiSelect = t.etiIndex;
      return true;
    case 22000: ReadShell(ar, t.SelfDestructShell); return true;
    // Slot groups are appended on reading, so two blocks with 2 and 1 groups give a shell with 3.
    case 22500: ReadShell(ar, t.SlotShell, true); return true;
    case 23000: ReadShell(ar, t.SquareBaseShell, true); return true;
    case 24000: ReadShell(ar, t.WorldMoveShell); return true;
    case 25000: ReadShell(ar, t.OnWorldShell); return true;
    case 27000: ReadShell(ar, t.TrackShell); return true;
    case 28000:
      // Only the editor program holds random entity type shells.
      if (!m_bEditorReader && !m_bKeepEverything) return false;
      ReadShell(ar, t.RandomEntityTypeShell);
      return true;
    case 30000: ReadShell(ar, t.PhysicsShell); return true;
    case 31000: ReadShell(ar, t.SightShell); return true;
    case 32000: ReadShell(ar, t.EntityItemType); return true;
    default: return false;
  }
}

void CEntityTypeTable::ReadEntityType(SShellArchive& ar, SEntityType& type, int iNumDamageTypes) {
  ReadElements(ar, [&](DWORD id) {
    // This test comes before the switch, so it also drops block 33000, the action chain, which is
    // not handled by ReadShellBlock.
    if (m_bEditorReader && EditorSkips(id)) return false;
    switch (id) {
      case 1000: type.ReadGeneralShell(ar); return true;
      case 2000: ReadVisualObject(ar, type.VisualObject); return true;
      case 3000: type.vsDefault.ReadKeyed(ar); return true;
      case 4000: type.vsHead.ReadKeyed(ar); return true;
      case 45: type.vsSummon.ReadKeyed(ar); return true;
      case 50: type.vsLiving.ReadKeyed(ar); return true;
      case 5000:
        // The number of damage types comes from outside this section, so it is applied before the
        // block's own values are read.
        type.onDamage.SizeResistances(iNumDamageTypes);
        type.onDamage.ReadKeyed(ar);
        return true;
      case 33000: type.pTgActionChain.ReadKeyed(ar); return true;
      default: return ReadShellBlock(ar, type, id);
    }
  });
}

// Writing.

void CEntityTypeTable::WriteEntityTypeKeyed(SShellArchive& ar, const SEntityType& t, int iNumDamageTypes) const {
  IPropertyArchive& a = ar.Ar();
  // Must stay the first block, since the reader's fallback for SelectShell uses the identity
  // already read by then.
  a.BeginBlock(1000, "GeneralShell");
  t.WriteGeneralShellKeyed(ar);
  a.EndBlock();
  WriteVisualObject(ar, t.VisualObject);
  t.vsDefault.WriteBlock(ar, 3000, "vsDefault");
  t.vsHead.WriteBlock(ar, 4000, "vsHead");
  t.vsSummon.WriteBlock(ar, 45, "vsSummon");
  t.vsLiving.WriteBlock(ar, 50, "vsLiving");
  // Without resistances no block is written, and the reader then never calls SizeResistances for
  // the type.
  if (t.onDamage.bHasResistances) {
    a.BeginBlock(5000, "OnDamage");
    t.onDamage.WriteKeyed(ar, iNumDamageTypes);
    a.EndBlock();
  }
  // The ids must match the cases in ReadShellBlock; an id without a case there would be lost on
  // the next read.
  WriteShell(ar, t.AttackShell, 6000, "AttackShell");
  WriteShell(ar, t.BuildShell, 7000, "BuildShell");
  WriteShell(ar, t.OnBuildShell, 8000, "OnBuildShell");
  WriteShell(ar, t.DieShell, 9000, "DieShell");
  WriteShell(ar, t.GarrisonShell, 11000, "GarrisonShell");
  WriteShell(ar, t.OnGarrisonShell, 12000, "OnGarrisonShell");
  WriteShell(ar, t.HarvestShell, 13000, "HarvestShell");
  WriteShell(ar, t.OnHarvestShell, 14000, "OnHarvestShell");
  WriteShell(ar, t.MoveShell, 17000, "MoveShell");
  WriteShell(ar, t.ProduceShell, 18000, "ProduceShell");
  WriteShell(ar, t.OnProduceShell, 19000, "OnProduceShell");
  WriteShell(ar, t.OnShelterShell, 20000, "OnShelterShell");
  WriteShell(ar, t.SelectShell, 21000, "SelectShell");
  WriteShell(ar, t.SelfDestructShell, 22000, "SelfDestructShell");
  WriteShell(ar, t.SlotShell, 22500, "SlotShell");
  WriteShell(ar, t.SquareBaseShell, 23000, "SquareBaseShell");
  WriteShell(ar, t.WorldMoveShell, 24000, "WorldMoveShell");
  WriteShell(ar, t.OnWorldShell, 25000, "OnWorldShell");
  WriteShell(ar, t.TrackShell, 27000, "TrackShell");
  WriteShell(ar, t.RandomEntityTypeShell, 28000, "RandomEntityTypeShell");
  WriteShell(ar, t.PhysicsShell, 30000, "PhysicsShell");
  WriteShell(ar, t.SightShell, 31000, "SightShell");
  WriteShell(ar, t.EntityItemType, 32000, "EntityItemType");
  t.pTgActionChain.WriteKeyed(ar, 33000, "pTgActionChain");
}

void CEntityTypeTable::WriteKeyed(SShellArchive& ar, DWORD dwSectionId, int iNumDamageTypes) const {
  IPropertyArchive& a = ar.Ar();
  // The archive holds a non-const pointer, hence the cast; this method itself changes no member of
  // the table.
  ar.pEntityTypes = const_cast<CEntityTypeTable*>(this);
  a.BeginBlock(dwSectionId, "EntityTypes");
  for (const std::unique_ptr<WeaponShell>& weapon : m_Weapons) {
    // Weapons go out ahead of the types, so m_Weapons is complete before the first type is read
    // back.
    a.BeginBlock(50, "WeaponShell");
    weapon->WriteKeyed(ar);
    a.EndBlock();
  }
  // The reserved records are not stored: the reader makes them again.
  const size_t count = m_Types.size() > kReservedEntityTypes ? m_Types.size() - kReservedEntityTypes : 0;
  // Has to precede the type blocks, because Read rejects a type that comes before the count. With
  // 13 records 10 is written; a table with fewer than three records writes 0 instead of letting
  // the unsigned subtraction wrap.
  a.WriteInt32(1000, "iNumEntityTypes", static_cast<LONG>(count));
  // Order matters: types carry no position here, and the reader numbers them as they arrive, so
  // record 7 returns as record 7.
  for (size_t i = kReservedEntityTypes; i < m_Types.size(); ++i) {
    a.BeginBlock(5000, "EntityType");
    WriteEntityTypeKeyed(ar, m_Types[i], iNumDamageTypes);
    a.EndBlock();
  }
  a.BeginBlock(6000, "EditorAfter");
  a.WriteInt32(3000, "iTopIndex", iTopIndex);
  a.WriteInt32(4000, "iCursorY", iCursorY);
  a.EndBlock();
  a.EndBlock();
}

// Passes after reading.

void CEntityTypeTable::LinkLevelUps() {
  // Walks the level-up chain from every record. With A levelling up to B and B to C, the walk from
  // A sets B's predecessor to A and C's to B. If two types level up into the same one, the last
  // walk to reach it decides.
  const size_t count = m_Types.size();
  for (size_t r = 0; r < count; ++r) {
    SEntityTypeRef predecessor = m_Types[r].etiIndex;
    SEntityType* current = &m_Types[r];
    // A chain can visit each record at most once; a longer walk is a loop.
    for (size_t steps = 0; steps < count && current->etiLevelUp.dwUniqueId != 0; ++steps) {
      SEntityTypeRef next = current->etiLevelUp;
      SEntityType* target = Resolve(next);
      // A reference to a missing type ends this walk; links already made stay.
      if (target == nullptr) break;
      target->etiLevelUpFrom = predecessor;
      // The full etiIndex is kept, position included, so Resolve can later find the predecessor
      // without a search.
      predecessor = target->etiIndex;
      current = target;
    }
  }
}

// Covers the reserved records too. The registries must have been emptied before, as Read does
// through ClearRegistries.
void CEntityTypeTable::RegisterTypes() {
  for (const SEntityType& type : m_Types) {
    m_pCommandButtons->RegisterEntityType(type);
    m_pWeaponAnimations->RegisterEntityType(type);
  }
}

// Bits are only set, never cleared. The map saves a table search for each list entry, but if two
// records share an id the last one is flagged, whereas FindByUniqueId returns the first. The
// stored pointers hold because nothing here resizes m_Types.
void CEntityTypeTable::FlagBuildableTypes() {
  std::unordered_map<DWORD, SEntityType*> byId;
  for (SEntityType& type : m_Types) byId[type.etiIndex.dwUniqueId] = &type;
  auto flag = [&](DWORD dwUniqueId) {
    auto it = byId.find(dwUniqueId);
    // List entries that name a type the table does not have are ignored.
    if (it != byId.end()) it->second->dwFlags2 |= kEntityTypeBuildable;
  };
  for (SEntityType& type : m_Types) {
    if (type.ProduceShell != nullptr) {
      for (const SProduceableType& item : type.ProduceShell->produceableTypes) flag(item.eti.dwUniqueId);
    }
    if (type.BuildShell != nullptr) {
      for (const SBuildableType& item : type.BuildShell->buildableTypes) flag(item.eti.dwUniqueId);
    }
  }
}

// The game-data section.

std::unique_ptr<IGameDataSection> CEntityTypeTable::CreateEmpty() const {
  // The reader switches are copied so that a read into the new table keeps and drops the same
  // blocks as this one would. It has no records, not even the reserved ones, until a count is
  // read.
  auto fresh = std::make_unique<CEntityTypeTable>();
  fresh->m_bEditorReader = m_bEditorReader;
  fresh->m_bKeepEverything = m_bKeepEverything;
  return fresh;
}

void CEntityTypeTable::Swap(IGameDataSection& other) {
  // The pointer form of the cast gives null for another kind of section, and the call then changes
  // nothing.
  CEntityTypeTable* table = dynamic_cast<CEntityTypeTable*>(&other);
  if (table == nullptr || table == this) return;
  m_ActionChainTexts.Swap(table->m_ActionChainTexts);
  m_Types.swap(table->m_Types);
  m_Weapons.swap(table->m_Weapons);
  // The registries were filled from the records, so they have to change tables together with
  // m_Types.
  m_pCommandButtons.swap(table->m_pCommandButtons);
  m_pWeaponAnimations.swap(table->m_pWeaponAnimations);
  std::swap(iTopIndex, table->iTopIndex);
  std::swap(iCursorY, table->iCursorY);
  std::swap(m_bEditorReader, table->m_bEditorReader);
  std::swap(m_bKeepEverything, table->m_bKeepEverything);
}

void CEntityTypeTable::Read(const SGameDataArchiveContext& context, const SGameDataSectionCounts& counts) {
  // Lives on the stack like the archive that points to it, so no shell may keep ar.pTables beyond
  // this call.
  CGameDataShellTables tables(context.pTables, counts.iNumFirstRDrFp);
  SShellArchive ar;
  ar.pArchive = context.pArchive;
  ar.pBuilder = context.pActionTreeBuilder;
  ar.pTables = &tables;
  // Upper bound for announced items; the type count is checked against it and then deducted.
  ar.llItemBudget = context.iMaxCount;
  const DWORD result = Read(ar, counts.iNumDamageResistances);
  // The section interface reports failure by exception. By now both passes have run, and whatever
  // was read remains in the table.
  if (XxxFailed(result)) throw CVrnException(result);
}

void CEntityTypeTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId,
                                  const SGameDataSectionCounts& counts) {
  CGameDataShellTables tables(context.pTables, counts.iNumFirstRDrFp);
  SShellArchive ar;
  ar.pArchive = context.pArchive;
  ar.pBuilder = context.pActionTreeBuilder;
  ar.pTables = &tables;
  WriteKeyed(ar, dwSectionId, counts.iNumDamageResistances);
}

// The shell tables of a CGameDataTables.

CW3ObjectInstance* CGameDataShellTables::LoadObjectInstance(const char* pszName, LONG iAnimIndex) {
  // Goes to the global game data, not to m_pTables, so it does not depend on the tables given to
  // the constructor.
  return g_GameData.LoadObjectInstance(pszName, iAnimIndex);
}

DWORD CGameDataShellTables::GetLoadFlags() const {
  // Without tables the shells are read as if only entity types were being loaded.
  return m_pTables != nullptr ? m_pTables->m_dwLoadFlags : kLoadEntityTypes;
}

int CGameDataShellTables::AddObjectName(const char* pszName) {
  // The shell readers have cut the name to its stored form already.
  if (m_pTables == nullptr) return 0;
  m_pTables->m_ObjectPaths.Add(CXxxString(pszName));
  // The position is the count after adding, so positions start at 1 and 0 remains free for the
  // case without tables.
  return m_pTables->m_ObjectPaths.GetCount();
}

const char* CGameDataShellTables::GetObjectName(int iPosition) const {
  return m_pTables != nullptr ? m_pTables->GetObjectPath(iPosition) : nullptr;
}

// Image names come here as well, so textures and images share one list and one numbering.
int CGameDataShellTables::AddTextureName(const char* pszName) {
  if (m_pTables == nullptr) return 0;
  m_pTables->m_TexturePaths.Add(CXxxString(pszName));
  return m_pTables->m_TexturePaths.GetCount();
}

const char* CGameDataShellTables::GetTextureName(int iPosition) const {
  return m_pTables != nullptr ? m_pTables->GetTexturePath(iPosition) : nullptr;
}

const SBuildPhase* CGameDataShellTables::FindBuildPhase(DWORD dwId) const {
  return m_pTables != nullptr ? m_pTables->m_BuildPhases.FindByUniqueId(dwId) : nullptr;
}

DWORD CGameDataShellTables::GetBuildPhaseId(const SBuildPhase* pPhase) const {
  // Counterpart of FindBuildPhase for writing; no phase is stored as id 0.
  return pPhase != nullptr ? pPhase->dwUniqueId : 0;
}

SSlotObjectList* CGameDataShellTables::FindSlotObjectList(DWORD dwUniqueId) const {
  return m_pTables != nullptr ? m_pTables->m_SlotObjectLists.FindByUniqueId(dwUniqueId) : nullptr;
}
