/*
 * Holds a scenario's version of a weapon as a full set of values filled from its base shell,
 * stores only the values that differ from that base, and puts the set onto a weapon. InitFromBase
 * links an override to its base; Differs and Write compare against that same base, and Read
 * refills from it before taking in stored values. A list keeps the overrides of one attack shell
 * and, after reading, may replace the shell's weapons with private copies made from them. Sounds,
 * buttons and items are looked up through the environment, whose tables may be absent.
 */
#include "gamedata/entities/WeaponOverride.h"

#include <cstring>

#include "core/system/BuildVariant.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponShell.h"

namespace {

// Resource slots kept by an override: the third resource is not part of it.
constexpr int kOverrideResourceSlots[3] = {0, 1, 3};

// Shifts put the low byte first whatever the machine's byte order: 0x100 goes out as 00 01 00 00.
// ReadDword joins the bytes the same way, so the two must change together.
void WriteDword(CChunkArchive& archive, DWORD dwId, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  archive.WriteChunk(dwId, bytes, 4);
}

void WriteFloatChunk(CChunkArchive& archive, DWORD dwId, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  WriteDword(archive, dwId, bits);
}

// The length sent is one more than the text's, to include the closing zero, so an empty text still
// makes a chunk of one byte.
void WriteText(CChunkArchive& archive, DWORD dwId, const CXxxString& text) {
  archive.WriteChunk(dwId, text.GetText(), static_cast<DWORD>(text.GetLength()) + 1);
}

// A value chunk of exactly dwSize bytes into the buffer; a chunk of another
// size is passed over and the member keeps its value.
bool ReadExact(CChunkArchive& archive, DWORD dwSize, void* pBuffer) {
  if (archive.GetPendingSize() != dwSize) {
    archive.SkipChunk();
    return false;
  }
  archive.ReadData(pBuffer);
  return true;
}

void ReadDword(CChunkArchive& archive, DWORD& value) {
  BYTE bytes[4];
  if (ReadExact(archive, 4, bytes)) {
    value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
            (static_cast<DWORD>(bytes[3]) << 24);
  }
}

// Starts from the member's present bits, because ReadDword leaves them alone when the chunk has
// the wrong size; starting from 0 would then wipe the value.
void ReadFloatChunk(CChunkArchive& archive, float& value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  ReadDword(archive, bits);
  std::memcpy(&value, &bits, 4);
}

// Weapons hold a sound's table position, overrides its id. Position 0 means no sound and gives id
// 0, and so does a missing table.
DWORD SoundId(const SWeaponOverrideEnv& env, WORD wPosition) {
  return wPosition != 0 && env.pTables != nullptr ? env.pTables->GetSoundId(wPosition) : 0;
}

WORD SoundPosition(const SWeaponOverrideEnv& env, DWORD dwId) {
  return dwId != 0 && env.pTables != nullptr ? env.pTables->GetSoundPosition(dwId) : 0;
}

const SEntityCommandButton* FindButton(const SWeaponOverrideEnv& env, DWORD dwUniqueId) {
  return env.pEntityTypes != nullptr ? env.pEntityTypes->FindCommandButton(dwUniqueId) : nullptr;
}

const SVisualItem* FindItem(const SWeaponOverrideEnv& env, DWORD dwUniqueId) {
  return env.pEntityTypes != nullptr ? env.pEntityTypes->FindVisualItem(dwUniqueId) : nullptr;
}

// The values of an override that the stored form and the comparison go
// through, one row each.
struct SOverrideFloatRow {
  DWORD dwId;
  float SWeaponOverride::*pMember;
  float WeaponShell::*pWeaponMember;
};

// InitFromBase, Differs, Read and ApplyTo pick up a new row by themselves, but Write selects by
// id: 30 and 40 in its first pass, 70 and up in its second. A row with id 55 would be compared and
// read yet not written. Ids must also stay clear of those in Read's switch, since rows are tried
// first.
constexpr SOverrideFloatRow kFloatRows[] = {
    {30, &SWeaponOverride::fRange, &WeaponShell::fRange},
    {40, &SWeaponOverride::fMinRange, &WeaponShell::fMinRange},
    {70, &SWeaponOverride::fReloadTime, &WeaponShell::fReloadTime},
    {80, &SWeaponOverride::fAttackTime, &WeaponShell::fAttackTime},
    {90, &SWeaponOverride::fLaunchTime, &WeaponShell::fLaunchTime},
    {100, &SWeaponOverride::fShotAngle, &WeaponShell::fShotAngle},
    {110, &SWeaponOverride::fMana, &WeaponShell::fMana},
};
// Indexed like afResourceCost: index 2 is chunk 140 and, through kOverrideResourceSlots, the
// weapon's resource slot 3.
constexpr DWORD kResourceRowIds[3] = {120, 130, 140};

}  // namespace

// The mark is set last because InitFromBase clears the flags. Any flag makes Differs true for an
// unlocked base, so a marked override counts as changed even with the base's own values.
SWeaponOverride::SWeaponOverride(const WeaponShell* base, bool bMark, const SWeaponOverrideEnv& env) {
  InitFromBase(base, false, env);
  if (bMark) dwFlags |= kOverrideMarked;
}

// The copy constructor runs through here as well, so a member added to the struct must be added
// here or copies lose it. Base, button and item records are shared by pointer; only the target
// action is duplicated, as each override owns its own.
SWeaponOverride& SWeaponOverride::operator=(const SWeaponOverride& other) {
  if (&other == this) return *this;
  pBase = other.pBase;
  dwFlags = other.dwFlags;
  szName = other.szName;
  strTooltip = other.strTooltip;
  fRange = other.fRange;
  fMinRange = other.fMinRange;
  cBreakMedia = other.cBreakMedia;
  cAutoTargetType = other.cAutoTargetType;
  fReloadTime = other.fReloadTime;
  fAttackTime = other.fAttackTime;
  fLaunchTime = other.fLaunchTime;
  fShotAngle = other.fShotAngle;
  fMana = other.fMana;
  std::memcpy(afResourceCost, other.afResourceCost, sizeof(afResourceCost));
  dwLaunchSoundId = other.dwLaunchSoundId;
  dwHitSoundId = other.dwHitSoundId;
  pButton = other.pButton;
  cButtonPosition = other.cButtonPosition;
  items = other.items;
  pTargetAction = other.pTargetAction != nullptr ? other.pTargetAction->Copy() : nullptr;
  return *this;
}

void SWeaponOverride::InitFromBase(const WeaponShell* base, bool bKeepFlag, const SWeaponOverrideEnv& env) {
  pBase = base;
  // With bKeepFlag only the mark survives; kOverrideSetFlag100 is dropped either way.
  dwFlags = bKeepFlag ? (dwFlags & kOverrideMarked) : 0;
  // For a null or locked base the remaining members keep what they held, so they say nothing about
  // the base. The other methods test for both cases before they use them.
  if (base == nullptr || base->IsLocked()) return;
  szName = base->szName;
  strTooltip = base->strTooltip;
  for (const SOverrideFloatRow& row : kFloatRows) this->*row.pMember = base->*row.pWeaponMember;
  cBreakMedia = base->cBreakMedia;
  cAutoTargetType = base->cAutoTargetType;
  for (int i = 0; i < 3; ++i) afResourceCost[i] = base->resources.af[kOverrideResourceSlots[i]];
  dwLaunchSoundId = SoundId(env, base->Client.wLaunchSound);
  dwHitSoundId = SoundId(env, base->Client.wHitSound);
  pButton = FindButton(env, base->Client.EntityCommandButton.dwUniqueId);
  // The position is narrowed to a byte here and again on the base's side in Differs and Write, so
  // a base value that does not fit is not taken for a change.
  cButtonPosition = static_cast<BYTE>(base->Client.EntityCommandButton.iPosition);
  RebuildItems(env);
  pTargetAction = env.pfnCreateTargetAction != nullptr ? env.pfnCreateTargetAction(base->Shot.pTgAC_TargetAction)
                                                       : nullptr;
}

// Pushes one entry per base item, null where the record is unknown, so that indexes keep matching
// the base's list; ItemsDiffer and ApplyTo go by them. pBase must not be null.
void SWeaponOverride::RebuildItems(const SWeaponOverrideEnv& env) {
  items.clear();
  for (const SVisualItem& item : pBase->Client.VisualShell.items) items.push_back(FindItem(env, item.dwUniqueId));
}

// Compares place by place, so the same items in another order count as different. Callers check
// pBase first.
bool SWeaponOverride::ItemsDiffer(const SWeaponOverrideEnv& env) const {
  const std::vector<SVisualItem>& baseItems = pBase->Client.VisualShell.items;
  if (items.size() != baseItems.size()) return true;
  for (size_t i = 0; i < items.size(); ++i) {
    // An entry whose record is unknown stands for the base's own item when
    // the base's item is unknown too.
    if (items[i] == nullptr ? FindItem(env, baseItems[i].dwUniqueId) != nullptr
                            : items[i]->dwUniqueId != baseItems[i].dwUniqueId) {
      return true;
    }
  }
  return false;
}

// A missing or locked base means no difference, whatever the members hold. Floats are compared
// exactly, which works because untouched values are plain copies of the base's.
bool SWeaponOverride::Differs(const SWeaponOverrideEnv& env) const {
  if (pBase == nullptr || pBase->IsLocked()) return false;
  if (dwFlags != 0) return true;
  if (std::strcmp(szName, pBase->szName) != 0 || std::strcmp(strTooltip, pBase->strTooltip) != 0) return true;
  for (const SOverrideFloatRow& row : kFloatRows) {
    if (this->*row.pMember != pBase->*row.pWeaponMember) return true;
  }
  if (cBreakMedia != pBase->cBreakMedia || cAutoTargetType != pBase->cAutoTargetType) return true;
  for (int i = 0; i < 3; ++i) {
    if (afResourceCost[i] != pBase->resources.af[kOverrideResourceSlots[i]]) return true;
  }
  if (dwLaunchSoundId != SoundId(env, pBase->Client.wLaunchSound)) return true;
  if (dwHitSoundId != SoundId(env, pBase->Client.wHitSound)) return true;
  // A null button means the record was not found, which is no change: Write then stores nothing
  // and ApplyTo keeps the weapon's button.
  if (pButton != nullptr && pButton->dwUniqueId != pBase->Client.EntityCommandButton.dwUniqueId) return true;
  if (cButtonPosition != static_cast<BYTE>(pBase->Client.EntityCommandButton.iPosition)) return true;
  if (ItemsDiffer(env)) return true;
  return pTargetAction != nullptr && !pTargetAction->IsUnchanged();
}

// Unlike Differs, this answers true without a base, and also when the shell has no weapon with the
// base's id. The match is by id, so a different object carrying the same id counts.
bool SWeaponOverride::DiffersFor(const AttackShell& shell, const SWeaponOverrideEnv& env) const {
  if (pBase == nullptr) return true;
  for (const SAttackWeapon& entry : shell.weapons) {
    if (entry.pWeapon != nullptr && entry.pWeapon->dwUniqueId == pBase->dwUniqueId) return Differs(env);
  }
  return true;
}

void SWeaponOverride::Write(CChunkArchive& archive, const SWeaponOverrideEnv& env) const {
  if (pBase == nullptr) return;
  // The base id has to come first, because Read skips values that arrive before it. For a locked
  // base it is the only chunk.
  WriteDword(archive, 10, pBase->dwUniqueId);
  if (pBase->IsLocked()) return;
  if (dwFlags != 0) WriteDword(archive, 15, dwFlags);
  if (std::strcmp(szName, pBase->szName) != 0) WriteText(archive, 20, szName);
  if (std::strcmp(strTooltip, pBase->strTooltip) != 0) WriteText(archive, 25, strTooltip);
  // The float rows go out in two passes so that chunks 50 and 60 fall between them and the ids
  // rise through the block.
  for (const SOverrideFloatRow& row : kFloatRows) {
    if (row.dwId == 40 || row.dwId == 30) {
      if (this->*row.pMember != pBase->*row.pWeaponMember) WriteFloatChunk(archive, row.dwId, this->*row.pMember);
    }
  }
  if (cBreakMedia != pBase->cBreakMedia) archive.WriteChunk(50, &cBreakMedia, 1);
  if (cAutoTargetType != pBase->cAutoTargetType) archive.WriteChunk(60, &cAutoTargetType, 1);
  for (const SOverrideFloatRow& row : kFloatRows) {
    if (row.dwId >= 70 && this->*row.pMember != pBase->*row.pWeaponMember) {
      WriteFloatChunk(archive, row.dwId, this->*row.pMember);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (afResourceCost[i] != pBase->resources.af[kOverrideResourceSlots[i]]) {
      WriteFloatChunk(archive, kResourceRowIds[i], afResourceCost[i]);
    }
  }
  if (dwLaunchSoundId != SoundId(env, pBase->Client.wLaunchSound)) WriteDword(archive, 150, dwLaunchSoundId);
  if (dwHitSoundId != SoundId(env, pBase->Client.wHitSound)) WriteDword(archive, 160, dwHitSoundId);
  if (pButton != nullptr && pButton->dwUniqueId != pBase->Client.EntityCommandButton.dwUniqueId) {
    WriteDword(archive, 165, pButton->dwUniqueId);
  }
  if (cButtonPosition != static_cast<BYTE>(pBase->Client.EntityCommandButton.iPosition)) {
    archive.WriteChunk(168, &cButtonPosition, 1);
  }
  // One changed item stores the whole list of known items, not just the change, since Read
  // collects them into an emptied list.
  if (ItemsDiffer(env)) {
    // Unknown entries name nothing that could be stored.
    for (const SVisualItem* item : items) {
      if (item != nullptr) WriteDword(archive, 170, item->dwUniqueId);
    }
  }
  // Two nested blocks: 180 marks the target action, the inner id its kind. Read takes the data
  // only if that kind equals the one built from the base.
  if (pTargetAction != nullptr && !pTargetAction->IsUnchanged()) {
    archive.BeginBlock(180);
    archive.BeginBlock(pTargetAction->TypeId());
    pTargetAction->Write(archive);
    archive.EndBlock();
    archive.EndBlock();
  }
}

bool SWeaponOverride::Read(CChunkArchive& archive, const SWeaponOverrideEnv& env) {
  bool bAppended = false;
  // Id 0 ends the block. Each pass has to consume or skip its chunk before the next header is
  // read.
  for (DWORD id = archive.ReadChunkHeader(nullptr); id != 0; id = archive.ReadChunkHeader(nullptr)) {
    if (id == 10) {
      DWORD dwBaseId = 0;
      ReadDword(archive, dwBaseId);
      const WeaponShell* base = env.pEntityTypes != nullptr ? env.pEntityTypes->FindWeaponByUniqueId(dwBaseId) : nullptr;
      // The rest of the block is passed over before giving up, so that the list's Read continues
      // at the next override.
      if (base == nullptr) {
        while (archive.ReadChunkHeader(nullptr) != 0) archive.SkipChunk();
        return false;
      }
      // Values not stored were equal to the base's, so all of them are filled in before later
      // chunks replace some.
      InitFromBase(base, false, env);
      // Item chunks append, so the base's items must go first; they come back at the end if no
      // stored item was accepted.
      items.clear();
      continue;
    }
    if (pBase == nullptr || pBase->IsLocked()) {
      // Values before the base id, or of a locked base, change nothing.
      archive.SkipChunk();
      continue;
    }
    bool bFloat = false;
    for (const SOverrideFloatRow& row : kFloatRows) {
      if (row.dwId == id) {
        ReadFloatChunk(archive, this->*row.pMember);
        bFloat = true;
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (kResourceRowIds[i] == id) {
        ReadFloatChunk(archive, afResourceCost[i]);
        bFloat = true;
      }
    }
    if (bFloat) continue;
    switch (id) {
      case 15: ReadDword(archive, dwFlags); break;
      case 20: archive.ReadString(szName); break;
      case 25: archive.ReadString(strTooltip); break;
      case 50: ReadExact(archive, 1, &cBreakMedia); break;
      case 60: ReadExact(archive, 1, &cAutoTargetType); break;
      case 150: ReadDword(archive, dwLaunchSoundId); break;
      case 160: ReadDword(archive, dwHitSoundId); break;
      case 165: {
        DWORD dwButtonId = 0;
        ReadDword(archive, dwButtonId);
        pButton = FindButton(env, dwButtonId);
        // An unknown button id falls back to the base's button, which may itself be unknown and
        // leave null.
        if (pButton == nullptr) pButton = FindButton(env, pBase->Client.EntityCommandButton.dwUniqueId);
        break;
      }
      case 168: ReadExact(archive, 1, &cButtonPosition); break;
      case 170: {
        DWORD dwItemId = 0;
        ReadDword(archive, dwItemId);
        const SVisualItem* item = FindItem(env, dwItemId);
        if (item != nullptr) {
          items.push_back(item);
          bAppended = true;
        }
        break;
      }
      case 180:
        // Without an action built from the base there is nothing to read into, so the whole block
        // is skipped.
        if (pTargetAction == nullptr) {
          archive.SkipChunk();
          break;
        }
        for (DWORD inner = archive.ReadChunkHeader(nullptr); inner != 0; inner = archive.ReadChunkHeader(nullptr)) {
          if (inner == pTargetAction->TypeId()) {
            pTargetAction->Read(archive);
          } else {
            archive.SkipChunk();
          }
        }
        break;
      default: archive.SkipChunk(); break;
    }
  }
  // No base id came, so there is nothing the values could belong to, and the caller drops the
  // override.
  if (pBase == nullptr) return false;
  // Covers both a block without item chunks and one whose item ids are all unknown. If one of two
  // ids is known, the list is that single item.
  if (!pBase->IsLocked() && !bAppended) RebuildItems(env);
  return true;
}

// Sets the values whether or not they differ from the base, so the weapon's earlier ones are
// replaced.
void SWeaponOverride::ApplyTo(WeaponShell& weapon, const SWeaponOverrideEnv& env) const {
  if (pBase == nullptr || pBase->IsLocked()) return;
  // The weapon flag is only ever added here, not removed; kOverrideMarked has no effect on the
  // weapon.
  if ((dwFlags & kOverrideSetFlag100) != 0) weapon.dwFlags |= kWeaponFlagOverridden;
  if (std::strcmp(szName, weapon.szName) != 0) weapon.szName = szName;
  if (std::strcmp(strTooltip, weapon.strTooltip) != 0) weapon.strTooltip = strTooltip;
  for (const SOverrideFloatRow& row : kFloatRows) weapon.*row.pWeaponMember = this->*row.pMember;
  weapon.cBreakMedia = cBreakMedia;
  weapon.cAutoTargetType = cAutoTargetType;
  for (int i = 0; i < 3; ++i) weapon.resources.af[kOverrideResourceSlots[i]] = afResourceCost[i];
  // Converts back to a position only when the ids differ. With no sound table both ids are 0, and
  // a weapon at position 7 keeps 7 instead of being set to 0.
  if (dwLaunchSoundId != SoundId(env, weapon.Client.wLaunchSound)) {
    weapon.Client.wLaunchSound = SoundPosition(env, dwLaunchSoundId);
  }
  if (dwHitSoundId != SoundId(env, weapon.Client.wHitSound)) weapon.Client.wHitSound = SoundPosition(env, dwHitSoundId);
  // Without a known button record the weapon keeps its own button.
  if (pButton != nullptr) weapon.Client.EntityCommandButton = *pButton;
  // Must follow the copy of the button record, which brings its own position along.
  weapon.Client.EntityCommandButton.iPosition = cButtonPosition;
  // Unknown entries keep the weapon's own item at their place.
  std::vector<SVisualItem> fresh;
  const std::vector<SVisualItem>& own = weapon.Client.VisualShell.items;
  // With items X, null, null and a weapon holding A, B, the result is X, B: the second null has no
  // item at its place and is dropped. The list is built aside because the weapon's own items are
  // still being read.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] != nullptr) {
      fresh.push_back(*items[i]);
    } else if (i < own.size()) {
      fresh.push_back(own[i]);
    }
  }
  weapon.Client.VisualShell.items.swap(fresh);
  if (pTargetAction != nullptr && !pTargetAction->IsUnchanged()) {
    pTargetAction->ApplyToChain(weapon.Shot.pTgAC_TargetAction);
  }
}

// Lists.

void SWeaponOverrideList::Reset(const SWeaponOverrideEnv& env) {
  // Destroys the old overrides, so pointers from Contains or FindByBaseId end here, even when
  // there is no shell to refill from.
  chain.clear();
  if (pShell == nullptr) return;
  for (const SAttackWeapon& entry : pShell->weapons) {
    if (entry.pWeapon != nullptr) chain.push_back(std::make_unique<SWeaponOverride>(entry.pWeapon, false, env));
  }
}

bool SWeaponOverrideList::Differs(const SWeaponOverrideEnv& env) const {
  if (pShell == nullptr) return false;
  // The count includes entries without a weapon, for which Reset makes no override, so a shell
  // with such an entry counts as different.
  if (chain.size() != pShell->weapons.size()) return true;
  for (const SAttackWeapon& entry : pShell->weapons) {
    if (entry.pWeapon == nullptr || FindByBaseId(entry.pWeapon->dwUniqueId) == nullptr) return true;
  }
  for (const std::unique_ptr<SWeaponOverride>& o : chain) {
    if (o->DiffersFor(*pShell, env)) return true;
  }
  return false;
}

void SWeaponOverrideList::Write(CChunkArchive& archive, const SWeaponOverrideEnv& env) const {
  for (const std::unique_ptr<SWeaponOverride>& o : chain) {
    // Unchanged overrides leave no trace in the archive, and neither do those of locked weapons.
    if (!o->Differs(env)) continue;
    archive.BeginBlock(10);
    o->Write(archive, env);
    archive.EndBlock();
  }
}

void SWeaponOverrideList::Read(CChunkArchive& archive, const SWeaponOverrideEnv& env) {
  for (DWORD id = archive.ReadChunkHeader(nullptr); id != 0; id = archive.ReadChunkHeader(nullptr)) {
    if (id != 10) {
      archive.SkipChunk();
      continue;
    }
    SWeaponOverride fresh;
    // A dropped override has already used up its block, so the loop can go straight on. After
    // success pBase is set.
    if (!fresh.Read(archive, env)) continue;
    SWeaponOverride* existing = FindByBaseId(fresh.pBase->dwUniqueId);
    // A later block for the same base replaces the earlier one in place, so the list keeps one
    // override per base id and its order.
    if (existing != nullptr) {
      *existing = fresh;
    } else {
      chain.push_back(std::make_unique<SWeaponOverride>(fresh));
    }
  }
  if (pShell == nullptr) return;
  // Nothing usable was stored, so the shell keeps its weapons and each gets an override equal to
  // its base.
  if (chain.empty()) {
    Reset(env);
    return;
  }
  // The editor keeps the overrides as records and the attack shell's
  // weapons as loaded.
  if constexpr (kXxxEditorBuild) return;
  // The shell ends up with exactly one weapon per override, in the list's order. The copies are
  // finished before the swap, so the old entries stay in place until then. Each entry receives a
  // plain pointer to its override, which the list goes on owning.
  std::vector<SAttackWeapon> weapons(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) weapons[i].TakePrivateCopy(*chain[i]->pBase, chain[i].get());
  pShell->weapons.swap(weapons);
}

// Matches the base by address; another shell with the same id is not found here but is by
// FindByBaseId. The result still belongs to the list.
SWeaponOverride* SWeaponOverrideList::Contains(const WeaponShell* pWeapon) const {
  for (const std::unique_ptr<SWeaponOverride>& o : chain) {
    if (o->pBase == pWeapon) return o.get();
  }
  return nullptr;
}

SWeaponOverride* SWeaponOverrideList::FindByBaseId(DWORD dwUniqueId) const {
  for (const std::unique_ptr<SWeaponOverride>& o : chain) {
    if (o->pBase != nullptr && o->pBase->dwUniqueId == dwUniqueId) return o.get();
  }
  return nullptr;
}
