/*
 * Writes the combat, damage, death and self-destruction parts of an entity type as numbered
 * archive elements and reads them back. An id has meaning only within its block, and WriteKeyed
 * and ReadKeyed of a type must agree on it. The readers pass ReadElements a callback that gets
 * each id, consumes the value and returns true, or returns false for an element it does not take.
 * Members whose element is absent keep the value they had. Weapons and build phases are stored as
 * ids and looked up again through the tables that the archive points to.
 */
#include "gamedata/entities/CombatShells.h"

#include "gamedata/entities/EntityTypeTable.h"

// Attack shells.

void SAttackWeapon::TakePrivateCopy(const WeaponShell& weapon, SWeaponOverride* pFrom) {
  // The new copy is complete before the assignment frees an earlier one, so weapon may even refer
  // to the copy this entry already owns.
  pOwnedWeapon = std::make_unique<WeaponShell>(weapon);
  // CarriesWeapon and WriteKeyed use pWeapon whether the weapon is shared or owned. It points at
  // the heap object, so it stays right when the vector moves the entry.
  pWeapon = pOwnedWeapon.get();
  pOverride = pFrom;
}

// Compares addresses, not unique ids: a private copy does not count as the shared weapon it was
// made from, and null matches an entry whose weapon was not found.
bool AttackShell::CarriesWeapon(const WeaponShell* pWeapon) const {
  for (const SAttackWeapon& entry : weapons) {
    if (entry.pWeapon == pWeapon) return true;
  }
  return false;
}

// The run-time members, wSpare and the overrides are not written. Of a weapon only the unique id
// goes out, so values changed in a private copy are not stored here.
void AttackShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 1000, "cFlags", cFlags);
  // The 30 repeats the member's initial value in AttackShell. Keep the two the same, as a newly
  // made shell stays at its own default when the element is absent.
  WriteInt32If(a, 15, "iAutoTargetCustomUpdateRate", iAutoTargetCustomUpdateRate, 30);
  a.WriteUInt8(2000, "cNumWeapons", static_cast<BYTE>(weapons.size()));
  for (size_t i = 0; i < weapons.size() && i < 0xFF; ++i) {
    // An entry whose weapon was not found is written as unique id 0, which
    // names no weapon and reads back as such an entry.
    a.BeginBlock(30, "WeaponShellItem");
    a.WriteUInt32(10, "dwWeaponShellUniqueId", weapons[i].pWeapon != nullptr ? weapons[i].pWeapon->dwUniqueId : 0);
    a.EndBlock();
  }
  WriteSoundBlock(ar, 4000, "Client", 1001, "wCommandSound", wCommandSound);
  WriteUInt32If(a, 58, "dwAttackGroundWeaponUId", dwAttackGroundWeaponUId);
  etixpPool.WriteKeyed(ar, 55, "etixpPool");
  if (!levelUps.empty()) {
    a.WriteInt32(60, "iNumLevelUps", static_cast<LONG>(levelUps.size()));
    for (const SLevelUp& levelUp : levelUps) {
      a.BeginBlock(70, "LevelUp");
      WriteFloatIf(a, 10, "xpValue", levelUp.xpValue);
      levelUp.pTgAction.WriteKeyed(ar, 20, "pTgAction");
      a.EndBlock();
    }
  }
}

void AttackShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // These positions live outside the callback because it runs once per element and must remember
  // which entry comes next.
  size_t nextWeapon = 0;
  size_t nextLevelUp = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cFlags = a.ReadUInt8(); return true;
      case 15: iAutoTargetCustomUpdateRate = a.ReadInt32(); return true;
      case 2000: {
        const BYTE n = a.ReadUInt8();
        // A count of 0 leaves the vector as it is; any other count sizes it before the item blocks
        // arrive.
        if (n != 0) ResizeForCount(ar, weapons, n);
        nextWeapon = 0;
        return true;
      }
      case 30:
        ReadNextItem(ar, weapons, nextWeapon, [&](SAttackWeapon& entry) {
          DWORD uid = 0;
          ReadElements(ar, [&](DWORD item) {
            if (item != 10) return false;
            uid = a.ReadUInt32();
            return true;
          });
          // The lookup happens at once, so the table's weapons must be in place before attack
          // shells are read. An entry without id 10 looks up 0, and without a table the weapon is
          // null; the entry itself stays in the list.
          entry.pWeapon = ar.pEntityTypes != nullptr ? ar.pEntityTypes->FindWeaponByUniqueId(uid) : nullptr;
        });
        return true;
      case 4000:
        ReadSoundBlock(ar, 1001, wCommandSound);
        return true;
      case 58: dwAttackGroundWeaponUId = a.ReadUInt32(); return true;
      case 55: etixpPool.ReadKeyed(ar); return true;
      case 60: {
        const LONG n = a.ReadInt32();
        if (n != 0) ResizeForCount(ar, levelUps, n);
        nextLevelUp = 0;
        return true;
      }
      case 70:
        ReadNextItem(ar, levelUps, nextLevelUp, [&](SLevelUp& levelUp) {
          ReadElements(ar, [&](DWORD item) {
            if (item == 10) {
              levelUp.xpValue = a.ReadFloat();
            } else if (item == 20) {
              levelUp.pTgAction.ReadKeyed(ar);
            } else {
              return false;
            }
            return true;
          });
        });
        return true;
      default: return false;
    }
  });
}

// Armour.

void OnDamage::SizeResistances(int n) {
  // Replaces all entries, so old values are lost. A negative n counts as 0: n = 4 gives four zero
  // entries and true, n = -1 an empty vector and false.
  resistances.assign(static_cast<size_t>(n > 0 ? n : 0), SDamageResistance());
  bHasResistances = n > 0;
}

void OnDamage::WriteKeyed(SShellArchive& ar, int iNumTypes) const {
  IPropertyArchive& a = ar.Ar();
  a.WriteString(1000, "strName", strName);
  a.BeginBlock(2000, "pDamageResistance");
  a.WriteInt32(1000, "iNumTypes", iNumTypes);
  for (int i = 0; i < iNumTypes; ++i) {
    // The caller's iNumTypes decides how many items go out, not the vector: with 3 entries and
    // iNumTypes 5, items 3 and 4 are written as zeros, and entries past iNumTypes are left out.
    const SDamageResistance r =
        static_cast<size_t>(i) < resistances.size() ? resistances[static_cast<size_t>(i)] : SDamageResistance();
    // The block is written even when all three values are zero, since an item carries no index and
    // the reader knows it only by its place.
    a.BeginBlock(2000, "pDamageResistance_Item");
    WriteFloatIf(a, 1000, "fHitPercentage", r.fHitPercentage);
    WriteFloatIf(a, 2000, "fArmour", r.fArmour);
    WriteFloatIf(a, 3000, "fImpression", r.fImpression);
    a.EndBlock();
  }
  a.EndBlock();
  WriteFloatIf(a, 3000, "fStr", fStr);
}

void OnDamage::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: a.ReadString(strName); return true;
      case 3000: fStr = a.ReadFloat(); return true;
      case 2000: {
        size_t next = 0;
        ReadElements(ar, [&](DWORD item) {
          if (item != 2000) return false;  // "iNumTypes" is not needed
          ReadNextItem(ar, resistances, next, [&](SDamageResistance& r) {
            ReadElements(ar, [&](DWORD v) {
              switch (v) {
                case 1000: r.fHitPercentage = a.ReadFloat(); return true;
                case 2000: r.fArmour = a.ReadFloat(); return true;
                case 3000: r.fImpression = a.ReadFloat(); return true;
                default: return false;
              }
            });
          });
          return true;
        });
        return true;
      }
      default: return false;
    }
  });
}

// Death.

namespace {

void WriteBuildPhase(SShellArchive& ar, DWORD dwId, const char* pszKey, const SBuildPhase* pPhase) {
  // Phases are stored by id, as a pointer means nothing in an archive. Without a phase or without
  // tables no element is written, and a later read leaves its pointer alone.
  if (pPhase != nullptr && ar.pTables != nullptr) ar.Ar().WriteUInt32(dwId, pszKey, ar.pTables->GetBuildPhaseId(pPhase));
}

const SBuildPhase* ReadBuildPhase(SShellArchive& ar) {
  // The id is read before the tables are checked, so the value is consumed even when it cannot be
  // looked up.
  const DWORD id = ar.Ar().ReadUInt32();
  return ar.pTables != nullptr ? ar.pTables->FindBuildPhase(id) : nullptr;
}

}  // namespace

void DieShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 1000, "cMode", cMode);
  WriteUInt8If(a, 1100, "cFlags", cFlags);
  WriteSoundBlock(ar, 2000, "Client", 1001, "wDieSound", wDieSound);
  // These ids are local to the block: 4000 in here is the visual set of the morph form, while 4000
  // outside is pTgAction.
  a.BeginBlock(3000, "MorphForm");
  WriteUInt8If(a, 1000, "cFlags", MorphForm.cFlags);
  WriteUInt16If(a, 2000, "wEntityType", MorphForm.wEntityType);
  WriteFloatIf(a, 3000, "fLength", MorphForm.fLength);
  MorphForm.VisualShell.WriteBlock(ar, 4000, "VisualShell");
  a.EndBlock();
  pTgAction.WriteKeyed(ar, 4000, "pTgAction");
  VisualShell.WriteBlock(ar, 5000, "VisualShell");
  vsSummon.WriteBlock(ar, 6000, "vsSummon");
  vsBlood.WriteBlock(ar, 100, "vsBlood");
  vsIce.WriteBlock(ar, 111, "vsIce");
  vsSplash.WriteBlock(ar, 121, "vsSplash");
  vsSpecial.WriteBlock(ar, 131, "vsSpecial");
  WriteUInt32If(a, 60, "dwDieDuration", dwDieDuration);
  WriteBuildPhase(ar, 70, "pRuin", pRuin);
  WriteBuildPhase(ar, 75, "pDieByFire", pDieByFire);
  WriteFloatIf(a, 76, "fXpValue", fXpValue);
  // Every value is written, zeros too, because the elements all share id 77 and the reader assigns
  // them by order; skipping one would shift the rest.
  for (float value : afGiveResource.af) a.WriteFloat(77, "afGiveResource", value);
  if (!dieItems.empty()) {
    a.WriteUInt8(80, "ucNumDieItems", static_cast<BYTE>(dieItems.size()));
    for (size_t i = 0; i < dieItems.size() && i < 0xFF; ++i) {
      const SDieItem& item = dieItems[i];
      a.BeginBlock(90, "DieItem");
      WriteUInt32If(a, 10, "dwFlags", item.dwFlags);
      WriteFloatIf(a, 20, "fHpPercentage", item.fHpPercentage);
      // The 1.0f, and the 5000 on the next line, match the initial values in SDieItem, which an
      // item keeps when the element is absent.
      WriteFloatIf(a, 30, "fPossibility", item.fPossibility, 1.0f);
      WriteUInt32If(a, 50, "dwLifeTimeMs", item.dwLifeTimeMs, 5000);
      item.eti.WriteKeyed(ar, 40, "Eti");
      a.EndBlock();
    }
  }
}

void DieShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  int nextResource = 0;
  size_t nextItem = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cMode = a.ReadUInt8(); return true;
      case 1100: cFlags = a.ReadUInt8(); return true;
      case 2000:
        ReadSoundBlock(ar, 1001, wDieSound);
        return true;
      case 3000:
        ReadElements(ar, [&](DWORD item) {
          switch (item) {
            case 1000: MorphForm.cFlags = a.ReadUInt8(); return true;
            case 2000: MorphForm.wEntityType = a.ReadUInt16(); return true;
            case 3000: MorphForm.fLength = a.ReadFloat(); return true;
            case 4000: MorphForm.VisualShell.ReadKeyed(ar); return true;
            default: return false;
          }
        });
        return true;
      case 4000: pTgAction.ReadKeyed(ar); return true;
      case 5000: VisualShell.ReadKeyed(ar); return true;
      case 6000: vsSummon.ReadKeyed(ar); return true;
      case 100: vsBlood.ReadKeyed(ar); return true;
      case 111: vsIce.ReadKeyed(ar); return true;
      case 121: vsSplash.ReadKeyed(ar); return true;
      case 131: vsSpecial.ReadKeyed(ar); return true;
      case 60: dwDieDuration = a.ReadUInt32(); return true;
      case 70: pRuin = ReadBuildPhase(ar); return true;
      case 75: pDieByFire = ReadBuildPhase(ar); return true;
      case 76: fXpValue = a.ReadFloat(); return true;
      case 77:
        // Keeps the index inside the fixed array: once kMaxResourceTypes values are stored, a
        // further one is left unread and the element is declined.
        if (nextResource >= kMaxResourceTypes) return false;
        afGiveResource.af[nextResource++] = a.ReadFloat();
        return true;
      case 80:
        ResizeForCount(ar, dieItems, a.ReadUInt8());
        nextItem = 0;
        return true;
      case 90:
        ReadNextItem(ar, dieItems, nextItem, [&](SDieItem& item) {
          ReadElements(ar, [&](DWORD v) {
            switch (v) {
              case 10: item.dwFlags = a.ReadUInt32(); return true;
              case 20: item.fHpPercentage = a.ReadFloat(); return true;
              case 30: item.fPossibility = a.ReadFloat(); return true;
              case 50: item.dwLifeTimeMs = a.ReadUInt32(); return true;
              case 40: item.eti.ReadKeyed(ar); return true;
              default: return false;
            }
          });
        });
        return true;
      default: return false;
    }
  });
}

// Self-destruction.

void SelfDestructShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteSoundBlock(ar, 1000, "Client", 1001, "wDestructSound", wDestructSound);
  WriteFloatIf(a, 2000, "fRangeToExplode", fRangeToExplode);
  WriteUInt8If(a, 3000, "cThreatType", cThreatType);
  WriteUInt8If(a, 4000, "cAreaRange", cAreaRange);
  WriteUInt8If(a, 5000, "cType", cType);
  WriteUInt8If(a, 6000, "cFlags", cFlags);
  // The block and its cNum are written even without bounces, unlike the die items of DieShell,
  // which are left out when there are none.
  a.BeginBlock(7000, "Bounces");
  WriteUInt8If(a, 1000, "cFlags", Bounces.cFlags);
  a.WriteUInt8(2000, "cNum", static_cast<BYTE>(Bounces.bounces.size()));
  for (size_t i = 0; i < Bounces.bounces.size() && i < 0xFF; ++i) {
    const SBounce& b = Bounces.bounces[i];
    a.BeginBlock(3000, "pBounce");
    WriteUInt8If(a, 1000, "cToRelation", b.cToRelation);
    WriteUInt8If(a, 2000, "cRange", b.cRange);
    WriteUInt8If(a, 3000, "cFlags", b.cFlags);
    WriteFloatIf(a, 40, "fStandardDamageMul", b.fStandardDamageMul, 0.5f);
    a.EndBlock();
  }
  a.EndBlock();
  pTgActionChain.WriteKeyed(ar, 8000, "pTgActionChain");
}

void SelfDestructShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000:
        ReadSoundBlock(ar, 1001, wDestructSound);
        return true;
      case 2000: fRangeToExplode = a.ReadFloat(); return true;
      case 3000: cThreatType = a.ReadUInt8(); return true;
      case 4000: cAreaRange = a.ReadUInt8(); return true;
      case 5000: cType = a.ReadUInt8(); return true;
      case 6000: cFlags = a.ReadUInt8(); return true;
      case 8000: pTgActionChain.ReadKeyed(ar); return true;
      case 7000: {
        size_t next = 0;
        ReadElements(ar, [&](DWORD item) {
          switch (item) {
            case 1000: Bounces.cFlags = a.ReadUInt8(); return true;
            case 2000: {
              const BYTE n = a.ReadUInt8();
              if (n != 0) ResizeForCount(ar, Bounces.bounces, n);
              // A new count starts the filling again at the first bounce, so the count has to
              // precede the pBounce blocks.
              next = 0;
              return true;
            }
            case 3000:
              ReadNextItem(ar, Bounces.bounces, next, [&](SBounce& b) {
                ReadElements(ar, [&](DWORD v) {
                  switch (v) {
                    case 1000: b.cToRelation = a.ReadUInt8(); return true;
                    case 2000: b.cRange = a.ReadUInt8(); return true;
                    case 3000: b.cFlags = a.ReadUInt8(); return true;
                    case 40: b.fStandardDamageMul = a.ReadFloat(); return true;
                    default: return false;
                  }
                });
              });
              return true;
            default: return false;
          }
        });
        return true;
      }
      default: return false;
    }
  });
}
