// Scenario settings of entity types and the requirement conditions.
#include "gamedata/tables/ScenarioTypeSettings.h"

#include <algorithm>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/BuildVariant.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/Requirement.h"

namespace {

// The largest settings block a memory stream can hold.
constexpr DWORD kMaxSettingsSize = 0x7FFFFFFFu;

// The switch value a record has without settings: the flag bit reduced to 0 or 1, so any other
// stored value, such as 2, counts as a change.
BYTE DefaultSwitch(const SEntityType& type) { return (type.dwFlags & kEntityTypeFlagBit25) != 0 ? 1 : 0; }

// Comparing the lengths first keeps memcmp within both texts; the comparison is by bytes, so a
// change of case alone counts as a difference.
bool ShowNameDiffers(const SEntityType& type) {
  const CXxxString& a = type.szShowName;
  const CXxxString& b = type.strShowNameCopy;
  return a.GetLength() != b.GetLength() ||
         std::memcmp(a.GetText(), b.GetText(), static_cast<size_t>(a.GetLength())) != 0;
}

// Whether the item that ReadChunkHeader announced is a block: blocks report
// no data size but have bytes pending (at least their end marker).
bool IsBlock(const CChunkArchive& archive, DWORD dwDataSize) {
  return dwDataSize == 0 && archive.GetPendingSize() > 0;
}

// A fixed-size data chunk into value: false (and the item skipped) for a
// block or a chunk of another size.
template <class T>
bool ReadValue(CChunkArchive& archive, DWORD dwDataSize, T& value) {
  if (IsBlock(archive, dwDataSize) || dwDataSize != sizeof(T)) {
    archive.SkipChunk();
    return false;
  }
  BYTE bytes[sizeof(T)] = {};
  archive.ReadDataTo(bytes, sizeof(T));
  T result = 0;
  // The first byte is the lowest: the bytes 34 12 00 00 give 0x1234 whatever the byte order of the
  // machine.
  for (size_t i = 0; i < sizeof(T); ++i) result |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
  value = result;
  return true;
}

template <class T>
void WriteValue(CChunkArchive& archive, DWORD dwId, T value) {
  BYTE bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  archive.WriteChunk(dwId, bytes, sizeof(T));
}

}  // namespace

CEntityTypeScenarioSettings::CEntityTypeScenarioSettings(CEntityTypeTable* pTable, int iNumRecords)
    : m_pTable(pTable), m_iNumRecords(iNumRecords) {
  m_Scratch.SetGrowStep(32);
  m_ShellEnv.pEntityTypes = pTable;
}

CEntityTypeScenarioSettings::~CEntityTypeScenarioSettings() { FreeScratch(); }

// Bounds the walks over the table: with 500 records asked for and 480 present it gives 480, and
// without a table 0, so a loop limited by it never touches a null m_pTable.
int CEntityTypeScenarioSettings::GetRecordCount() const {
  if (m_pTable == nullptr || m_iNumRecords <= 0) return 0;
  return std::min(m_iNumRecords, m_pTable->GetCount());
}

// Deletes the conditions the array still owns. Null entries are ones BuildRequirementCondition has
// already handed on, so they are passed over.
void CEntityTypeScenarioSettings::FreeScratch() {
  for (_TgActElement* element : m_Scratch) {
    if (element != nullptr) element->Delete();
  }
  m_Scratch.DestroyAll();
}

// Requirements are copied by value into the current list, so later edits leave the default list
// intact; a type lacking either list keeps what it has.
void CEntityTypeScenarioSettings::ResetToDefaults(SEntityType& type) {
  if (type.AttackShell != nullptr) type.AttackShell->overrides.Reset(m_ShellEnv);
  type.bDwFlagsBit25 = DefaultSwitch(type);
  type.szShowName = type.strShowNameCopy;
  BuildNeedList* current = GetRequirements(type);
  const BuildNeedList* def = GetDefaultRequirements(type);
  if (current != nullptr && def != nullptr) {
    current->dwFlags = def->dwFlags;
    current->items = def->items;
  }
}

void CEntityTypeScenarioSettings::ResetAll() {
  const int n = GetRecordCount();
  for (int i = 0; i < n; ++i) ResetToDefaults(*m_pTable->GetAt(i));
}

// Settings hold only differences, so each record is first put back to its defaults; otherwise
// changes from an earlier call would survive wherever the new data is silent. Null or empty data
// therefore means plain defaults. A bad header throws after the reset but before any condition is
// built.
void CEntityTypeScenarioSettings::Apply(const void* pData, DWORD dwSize) {
  ResetAll();
  if (pData != nullptr && dwSize > 0) {
    if (dwSize > kMaxSettingsSize) throw CVrnException(XXX_E_BADFORMAT);
    CMemoryStream stream;
    stream.OpenRead(pData, static_cast<int>(dwSize));
    CChunkArchive archive(&stream);
    if (archive.ReadHeader()) throw CVrnException(XXX_E_BADFORMAT);
    DWORD dwDataSize = 0;
    for (DWORD id = archive.ReadChunkHeader(&dwDataSize); id != 0; id = archive.ReadChunkHeader(&dwDataSize)) {
      if (id == kTypeSettingsBlockId && IsBlock(archive, dwDataSize)) {
        ReadTypeBlock(archive);
      } else {
        archive.SkipChunk();
      }
    }
  }
  // The editor runs no requirement conditions: its build keeps the lists.
  if constexpr (kXxxEditorBuild) return;
  // Conditions come last because they are built from the lists as reset and then overridden; they
  // are built without settings data too, since default lists can hold requirements.
  const int n = GetRecordCount();
  for (int i = 0; i < n; ++i) BuildRequirementCondition(*m_pTable->GetAt(i));
}

// The items act on the record chosen by the latest kTypeSettingsUniqueId, so that identifier has
// to come before the values it governs. Until a known type is named, and after an unknown one,
// type and list are null and the other items are skipped.
void CEntityTypeScenarioSettings::ReadTypeBlock(CChunkArchive& archive) {
  SEntityType* type = nullptr;
  BuildNeedList* list = nullptr;
  bool bListEmptied = false;
  DWORD dwDataSize = 0;
  for (DWORD id = archive.ReadChunkHeader(&dwDataSize); id != 0; id = archive.ReadChunkHeader(&dwDataSize)) {
    switch (id) {
      case kTypeSettingsUniqueId: {
        DWORD dwUniqueId = 0;
        if (!ReadValue(archive, dwDataSize, dwUniqueId)) break;
        SEntityType* found = m_pTable->FindByUniqueId(dwUniqueId);
        type = found != nullptr && found->etiIndex.dwUniqueId != 0 ? found : nullptr;
        list = type != nullptr ? GetRequirements(*type) : nullptr;
        bListEmptied = false;
        break;
      }
      case kTypeSettingsSwitch: {
        BYTE value = 0;
        if (type == nullptr) {
          archive.SkipChunk();
        } else if (ReadValue(archive, dwDataSize, value)) {
          type->bDwFlagsBit25 = value;
        }
        break;
      }
      case kTypeSettingsRequirementFlags: {
        DWORD dwFlags = 0;
        if (list == nullptr) {
          archive.SkipChunk();
        } else if (ReadValue(archive, dwDataSize, dwFlags)) {
          list->dwFlags = dwFlags;
        }
        break;
      }
      case kTypeSettingsRequirement: {
        DWORD dwUniqueId = 0;
        if (list == nullptr) {
          archive.SkipChunk();
          break;
        }
        if (!ReadValue(archive, dwDataSize, dwUniqueId)) break;
        // The first requirement replaces the default list instead of extending it, and later ones
        // append: defaults A and B with stored C and D end as C and D. A stored 0 empties the list
        // and adds nothing.
        if (!bListEmptied) {
          list->items.clear();
          bListEmptied = true;
        }
        SEntityType* required = dwUniqueId != 0 ? m_pTable->FindByUniqueId(dwUniqueId) : nullptr;
        if (required != nullptr && required->etiIndex.dwUniqueId != 0) list->items.push_back(required->etiIndex);
        break;
      }
      case kTypeSettingsShell:
        if (type != nullptr && type->AttackShell != nullptr && IsBlock(archive, dwDataSize)) {
          type->AttackShell->overrides.Read(archive, m_ShellEnv);
        } else {
          archive.SkipChunk();
        }
        break;
      case kTypeSettingsShowName:
        if (type != nullptr && !IsBlock(archive, dwDataSize)) {
          archive.ReadString(type->szShowName);
        } else {
          archive.SkipChunk();
        }
        break;
      default:
        archive.SkipChunk();
        break;
    }
  }
}

// Decides whether a record is stored at all. The tests match the ones WriteType makes, so a new
// setting has to be added to both, or a record differing only in it is never written.
bool CEntityTypeScenarioSettings::DiffersFromDefaults(SEntityType& type) const {
  const BuildNeedList* current = GetRequirements(type);
  const BuildNeedList* def = GetDefaultRequirements(type);
  if (current != nullptr && def != nullptr && !RequirementsEqual(*current, *def)) return true;
  if (type.bDwFlagsBit25 != DefaultSwitch(type)) return true;
  if (type.AttackShell != nullptr && type.AttackShell->overrides.Differs(m_ShellEnv)) return true;
  return ShowNameDiffers(type);
}

void CEntityTypeScenarioSettings::Write(CStream* pStream) {
  CChunkArchive archive(pStream);
  archive.WriteHeader();
  const int n = GetRecordCount();
  for (int i = 0; i < n; ++i) {
    SEntityType& type = *m_pTable->GetAt(i);
    if (DiffersFromDefaults(type)) WriteType(archive, type);
  }
  archive.Close();
}

void CEntityTypeScenarioSettings::WriteType(CChunkArchive& archive, SEntityType& type) const {
  archive.BeginBlock(kTypeSettingsBlockId);
  WriteValue<DWORD>(archive, kTypeSettingsUniqueId, type.etiIndex.dwUniqueId);
  if (type.bDwFlagsBit25 != DefaultSwitch(type)) WriteValue<BYTE>(archive, kTypeSettingsSwitch, type.bDwFlagsBit25);
  if (ShowNameDiffers(type)) {
    // The length plus one stores the closing zero, so an empty name is still a chunk of one byte
    // and cannot be taken for a block, which reports size 0.
    archive.WriteChunk(kTypeSettingsShowName, type.szShowName.GetText(),
                       static_cast<DWORD>(type.szShowName.GetLength()) + 1);
  }
  const BuildNeedList* current = GetRequirements(type);
  const BuildNeedList* def = GetDefaultRequirements(type);
  if (current != nullptr && def != nullptr && !RequirementsEqual(*current, *def)) {
    if (current->dwFlags != def->dwFlags) WriteValue<DWORD>(archive, kTypeSettingsRequirementFlags, current->dwFlags);
    // A difference stores the whole list, even when only the flags changed. A list emptied from
    // defaults A and B has no items to store, so a single 0 makes the reader clear it.
    for (const SEntityTypeRef& ref : current->items) WriteValue<DWORD>(archive, kTypeSettingsRequirement, ref.dwUniqueId);
    if (current->items.empty()) WriteValue<DWORD>(archive, kTypeSettingsRequirement, 0);
  }
  if (type.AttackShell != nullptr && type.AttackShell->overrides.Differs(m_ShellEnv)) {
    archive.BeginBlock(kTypeSettingsShell);
    type.AttackShell->overrides.Write(archive, m_ShellEnv);
    archive.EndBlock();
  }
  archive.EndBlock();
}

// Turns flags and required types into one chain, joined pairwise: with kRequireNoEntityOfType and
// the types A and B, the scratch array holds three conditions, and the result is
// Both(Both(Not(self), A), B). A single condition is used as it is.
void CEntityTypeScenarioSettings::BuildRequirementCondition(SEntityType& type) {
  BuildNeedList* needs = nullptr;
  SActionTreeRef* place = GetRequirementConditionPlace(type, &needs);
  if (place == nullptr || needs == nullptr) return;
  if (needs->dwFlags == 0 && needs->items.empty()) return;
  FreeScratch();
  const SEntityTypeRef& self = type.etiIndex;
  auto collect = [&](_TgActionChain* condition) {
    if (condition == nullptr) return;
    // Until Add succeeds nothing else holds the condition, so a failing Add deletes it here;
    // afterwards FreeScratch is responsible.
    try {
      m_Scratch.Add(condition);
    } catch (...) {
      condition->Delete();
      throw;
    }
  };
  _TgActionChain* result = nullptr;
  try {
    if ((needs->dwFlags & kRequireNotUnderResearch) != 0) {
      collect(CreateReferenceCondition(kConditionNotUnderResearchId, self));
    }
    if ((needs->dwFlags & kRequireNotUnderResearch2) != 0) {
      collect(CreateReferenceCondition(kConditionNotUnderResearch2Id, self));
    }
    if ((needs->dwFlags & kRequireNoEntityOfType) != 0) {
      collect(CreateWrappedCondition(kConditionNotId, CreateReferenceCondition(kConditionHasEntity2Id, self)));
    }
    for (const SEntityTypeRef& required : needs->items) {
      collect(CreateReferenceCondition(kConditionHasEntityId, required));
    }
    // Combine left to right; the scratch array gives each condition up as
    // it is handed on.
    for (int i = 0; i < m_Scratch.GetCount(); ++i) {
      _TgActionChain* next = static_cast<_TgActionChain*>(m_Scratch[i]);
      m_Scratch[i] = nullptr;
      if (result == nullptr) {
        result = next;
      } else {
        _TgActionChain* first = result;
        // Cleared before the call because first is being handed over: if the call throws, the
        // handler must not delete it through result.
        result = nullptr;
        result = CreateBothConditions(first, next);
      }
    }
  } catch (...) {
    if (result != nullptr) result->Delete();
    FreeScratch();
    throw;
  }
  m_Scratch.DestroyAll();
  place->pChain = result;
}

// Pairs each override record with the first weapon entry that points back to it and has a weapon.
// A locked weapon is left unchanged, and the search for that record still ends there.
void CEntityTypeScenarioSettings::ApplyShellOverrides() {
  const int n = GetRecordCount();
  for (int i = 0; i < n; ++i) {
    AttackShell* shell = m_pTable->GetAt(i)->AttackShell.get();
    if (shell == nullptr) continue;
    for (const std::unique_ptr<SWeaponOverride>& record : shell->overrides.chain) {
      for (SAttackWeapon& entry : shell->weapons) {
        if (entry.pOverride != record.get() || entry.pWeapon == nullptr) continue;
        if (!entry.pWeapon->IsLocked()) record->ApplyTo(*entry.pWeapon, m_ShellEnv);
        break;
      }
    }
  }
}
