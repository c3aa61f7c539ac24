/*
 * Converts shells for gathering, sheltering, items and random types to keyed elements and back. A
 * WriteKeyed method emits fields under numeric ids, mostly leaving out values equal to their
 * default, and the matching ReadKeyed gives ReadElements a callback that switches on the same ids
 * and returns false for an unknown one. An absent element leaves its member untouched, so reading
 * expects a freshly constructed shell. Ids, writer defaults and the initialisers in the header
 * therefore have to agree. Ids are local to their block, so one number can mean different things
 * at different depths.
 */
#include "gamedata/entities/EconomyShells.h"

namespace {

// The position in this table is the resource number: GetWorkTime and GetWorkSpace index the same
// arrays that the columns fill, so id 30 stands for element 2. The keys below must stay in the
// same order.
constexpr DWORD kResourceColumnIds[4] = {10, 20, 30, 40};
constexpr const char* kResourceColumnKeys[4] = {"Gold", "Wood", "Stone", "Mana"};

// Writes four floats as one block, leaving out a column that equals def. With def 1, the values
// {1, 2.5, 1, 1} give a block holding just id 20 with 2.5. The def passed must be the member's
// initial value, since ReadColumns does not fill the gaps.
void WriteColumns(IPropertyArchive& a, DWORD dwId, const char* pszKey, const float* values, float def) {
  a.BeginBlock(dwId, pszKey);
  for (int i = 0; i < 4; ++i) WriteFloatIf(a, kResourceColumnIds[i], kResourceColumnKeys[i], values[i], def);
  a.EndBlock();
}

// Fills the columns from the block the caller is currently in. The position is looked up by id
// rather than counted, so the columns may come in another order, and a missing one keeps what
// values held before.
void ReadColumns(SShellArchive& ar, float* values) {
  ReadElements(ar, [&](DWORD id) {
    for (int i = 0; i < 4; ++i) {
      if (id == kResourceColumnIds[i]) {
        values[i] = ar.Ar().ReadFloat();
        return true;
      }
    }
    return false;
  });
}

}  // namespace

// Gathering.

float HarvestShell::GetWorkTime(DWORD dwResource) const {
  // The cast comes before the range check, so higher bits are dropped: 0x102 becomes 2 and gives
  // WorkTime[2], while 4 to 255 give 0.
  const BYTE r = static_cast<BYTE>(dwResource);
  return r < 4 ? WorkTime[r] : 0.0f;
}

float HarvestShell::GetWorkSpace(DWORD dwResource) const {
  const BYTE r = static_cast<BYTE>(dwResource);
  return r < 4 ? WorkSpace[r] : 0.0f;
}

// adwRunTime is not stored. The ids follow neither the member order nor a rising sequence; they
// are what identifies a field in the data, so renumbering one needs the same change in ReadKeyed
// and leaves data already written under the old id unmatched.
void HarvestShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 3000, "cFlags", cFlags);
  vsHarvest.WriteBlock(ar, 4000, "vsHarvest");
  vsSpecialHarvest.WriteBlock(ar, 4010, "vsSpecialHarvest");
  vsCarryHarvest.WriteBlock(ar, 48, "vsCarryHarvest");
  vsCarryMove.WriteBlock(ar, 50, "vsCarryMove");
  vsCarryStand.WriteBlock(ar, 52, "vsCarryStand");
  vsCarryBuild.WriteBlock(ar, 54, "vsCarryBuild");
  vsCarryDeath.WriteBlock(ar, 56, "vsCarryDeath");
  WriteColumns(a, 10, "CarryableAmount", CarryableAmount, 0.0f);
  WriteColumns(a, 20, "WorkTime", WorkTime, 0.0f);
  // WorkSpace starts at 1 rather than 0, so 1 is what gets left out here, and a column set to 0 is
  // stored and read back as 0.
  WriteColumns(a, 30, "WorkSpace", WorkSpace, 1.0f);
}

void HarvestShell::ReadKeyed(SShellArchive& ar) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 3000: cFlags = ar.Ar().ReadUInt8(); return true;
      case 4000: vsHarvest.ReadKeyed(ar); return true;
      case 4010: vsSpecialHarvest.ReadKeyed(ar); return true;
      case 48: vsCarryHarvest.ReadKeyed(ar); return true;
      case 50: vsCarryMove.ReadKeyed(ar); return true;
      case 52: vsCarryStand.ReadKeyed(ar); return true;
      case 54: vsCarryBuild.ReadKeyed(ar); return true;
      case 56: vsCarryDeath.ReadKeyed(ar); return true;
      // Here 10, 20 and 30 name whole blocks, while inside ReadColumns the same numbers name
      // single columns. The nested ReadElements call has its own callback, so the two meanings do
      // not clash.
      case 10: ReadColumns(ar, CarryableAmount); return true;
      case 20: ReadColumns(ar, WorkTime); return true;
      case 30: ReadColumns(ar, WorkSpace); return true;
      default: return false;
    }
  });
}

// Resource sources.

void OnHarvestShell::WriteKeyed(SShellArchive& ar) const {
  // The numeric members start at 0 in the header, so none of the calls below passes a default of
  // its own.
  IPropertyArchive& a = ar.Ar();
  WriteUInt32If(a, 900, "dwFlags", dwFlags);
  WriteFloatIf(a, 1000, "fResourceAmount", fResourceAmount);
  WriteFloatIf(a, 2000, "fHarvestSpeed", fHarvestSpeed);
  WriteFloatIf(a, 2002, "fDepletedHarvestSpeed", fDepletedHarvestSpeed);
  WriteUInt8If(a, 3000, "cResourceType", cResourceType);
  WriteUInt8If(a, 4000, "cWorkSpace", cWorkSpace);
  vsFull66.WriteBlock(ar, 45, "vsFull66");
  vsFull33.WriteBlock(ar, 50, "vsFull33");
  vsDepleted.WriteBlock(ar, 60, "vsDepleted");
  WriteUInt16If(a, 70, "wHarvestSound_Beast", wHarvestSound_Beast);
  WriteUInt16If(a, 80, "wHarvestSound_Empire", wHarvestSound_Empire);
  WriteUInt16If(a, 90, "wHarvestSound_Fallen", wHarvestSound_Fallen);
}

void OnHarvestShell::ReadKeyed(SShellArchive& ar) {
  // Both names lead to the same archive: plain values are read through a, while the visual sets
  // take ar because they read nested elements themselves.
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 900: dwFlags = a.ReadUInt32(); return true;
      case 1000: fResourceAmount = a.ReadFloat(); return true;
      case 2000: fHarvestSpeed = a.ReadFloat(); return true;
      case 2002: fDepletedHarvestSpeed = a.ReadFloat(); return true;
      case 3000: cResourceType = a.ReadUInt8(); return true;
      case 4000: cWorkSpace = a.ReadUInt8(); return true;
      case 45: vsFull66.ReadKeyed(ar); return true;
      case 50: vsFull33.ReadKeyed(ar); return true;
      case 60: vsDepleted.ReadKeyed(ar); return true;
      case 70: wHarvestSound_Beast = a.ReadUInt16(); return true;
      case 80: wHarvestSound_Empire = a.ReadUInt16(); return true;
      case 90: wHarvestSound_Fallen = a.ReadUInt16(); return true;
      default: return false;
    }
  });
}

// Garrisons.

void GarrisonShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 1000, "cFlags", cFlags);
  WriteUInt8If(a, 3000, "cAttackTypeFlags", cAttackTypeFlags);
  // A value of 1 is the default and is left out; 0 differs from it and is stored, so it does not
  // come back as 1.
  WriteUInt8If(a, 4000, "cOccupiedSpace", cOccupiedSpace, 1);
  WriteUInt8If(a, 5000, "cAttackPower", cAttackPower);
  WriteUInt16If(a, 60, "wGarrisonSound", wGarrisonSound);
  WriteUInt16If(a, 70, "wUngarrisonSound", wUngarrisonSound);
}

// Ids belong to one shell and cannot be carried over to another: 3000 is cAttackTypeFlags here,
// but cShelterType in OnGarrisonShell and cFlags in OnShelterShell.
void GarrisonShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cFlags = a.ReadUInt8(); return true;
      case 3000: cAttackTypeFlags = a.ReadUInt8(); return true;
      case 4000: cOccupiedSpace = a.ReadUInt8(); return true;
      case 5000: cAttackPower = a.ReadUInt8(); return true;
      case 60: wGarrisonSound = a.ReadUInt16(); return true;
      case 70: wUngarrisonSound = a.ReadUInt16(); return true;
      default: return false;
    }
  });
}

// The numeric fields rely on their initialisers being 0. If cMode were to start at 1 in the
// header, a 0 would still be left out here and would read back as 1, so such a change needs the
// new default passed to the writer as well.
void OnGarrisonShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  vsInGarrisoning.WriteBlock(ar, 900, "vsInGarrisoning");
  vsOutGarrisoning.WriteBlock(ar, 950, "vsOutGarrisoning");
  vsEffect.WriteBlock(ar, 960, "vsEffect");
  WriteUInt8If(a, 1000, "cNumMaxGarrisoner", cNumMaxGarrisoner);
  WriteUInt32If(a, 2001, "dwFlags", dwFlags);
  WriteUInt8If(a, 3000, "cShelterType", cShelterType);
  WriteUInt8If(a, 4000, "cMode", cMode);
  WriteUInt8If(a, 6000, "cEnterTypeFlags", cEnterTypeFlags);
  WriteUInt8If(a, 7000, "cAttackTypeFlags", cAttackTypeFlags);
  WriteFloatIf(a, 80, "fShotRangeModify", fShotRangeModify);
  WriteFloatIf(a, 90, "fAttackSpeed", fAttackSpeed);
  WriteUInt32If(a, 95, "dwInPackTimeMs", dwInPackTimeMs);
  WriteUInt32If(a, 100, "dwUnPackTimeMs", dwUnPackTimeMs);
  WriteUInt32If(a, 105, "dwRechargeSpeed", dwRechargeSpeed);
  WriteFloatIf(a, 110, "fHpRechargeRatio", fHpRechargeRatio);
  WriteFloatIf(a, 120, "fManaRechargeRatio", fManaRechargeRatio);
  WriteFloatIf(a, 130, "fXpRechargeRatio", fXpRechargeRatio);
}

// Fields are matched by id, so their order in the data does not matter, and a plain value that
// occurs twice ends up with the later one.
void OnGarrisonShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 900: vsInGarrisoning.ReadKeyed(ar); return true;
      case 950: vsOutGarrisoning.ReadKeyed(ar); return true;
      case 960: vsEffect.ReadKeyed(ar); return true;
      case 1000: cNumMaxGarrisoner = a.ReadUInt8(); return true;
      case 2001: dwFlags = a.ReadUInt32(); return true;
      case 3000: cShelterType = a.ReadUInt8(); return true;
      case 4000: cMode = a.ReadUInt8(); return true;
      case 6000: cEnterTypeFlags = a.ReadUInt8(); return true;
      case 7000: cAttackTypeFlags = a.ReadUInt8(); return true;
      case 80: fShotRangeModify = a.ReadFloat(); return true;
      case 90: fAttackSpeed = a.ReadFloat(); return true;
      case 95: dwInPackTimeMs = a.ReadUInt32(); return true;
      case 100: dwUnPackTimeMs = a.ReadUInt32(); return true;
      case 105: dwRechargeSpeed = a.ReadUInt32(); return true;
      case 110: fHpRechargeRatio = a.ReadFloat(); return true;
      case 120: fManaRechargeRatio = a.ReadFloat(); return true;
      case 130: fXpRechargeRatio = a.ReadFloat(); return true;
      default: return false;
    }
  });
}

// dwSpare takes no part in writing or reading, so it is still 0 after a new shell has been read.
void OnShelterShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt16If(a, 1000, "wType", wType);
  WriteUInt8If(a, 2000, "cMode", cMode);
  WriteUInt8If(a, 3000, "cFlags", cFlags);
}

void OnShelterShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: wType = a.ReadUInt16(); return true;
      case 2000: cMode = a.ReadUInt8(); return true;
      case 3000: cFlags = a.ReadUInt8(); return true;
      default: return false;
    }
  });
}

// Items.

void EntityItemType::WriteKeyed(SShellArchive& ar) const {
  // strRunTime, adwRunTime1, adwRunTime2 and dwRunTime3 are not stored; a newly constructed item
  // type still has their initial values after reading.
  IPropertyArchive& a = ar.Ar();
  // Written without a condition: the member starts as "Unnamed", so an empty name that was left
  // out would read back as "Unnamed".
  a.WriteString(10, "strName", strName);
  WriteUInt32If(a, 20, "dwCallFrequency", dwCallFrequency);
  WriteUInt32If(a, 30, "dwLifeTime", dwLifeTime);
  // The member starts at 3, so 3 is left out and a 0 is stored.
  WriteUInt8If(a, 40, "SettleType", SettleType, 3);
  pAction.WriteKeyed(ar, 50, "pAction");
  pOnPickupMe.WriteKeyed(ar, 55, "pOnPickupMe");
  pOnPickupPickuper.WriteKeyed(ar, 57, "pOnPickupPickuper");
  VisualShell.WriteBlock(ar, 60, "VisualShell");
  SmallIcon.WriteBlock(ar, 70, "SmallIcon");
  WriteUInt32If(a, 75, "dwEffectColor", dwEffectColor);
  WriteUInt32If(a, 80, "dwFlags", dwFlags);
  etiStack.WriteKeyed(ar, 90, "etiStack");
  WriteInt32If(a, 100, "iStackLevel", iStackLevel);
  WriteUInt32If(a, 110, "dwLightColor", dwLightColor);
  WriteFloatIf(a, 120, "fLightModTime", fLightModTime);
  WriteFloatIf(a, 130, "fLightModRate", fLightModRate);
}

void EntityItemType::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: a.ReadString(strName); return true;
      case 20: dwCallFrequency = a.ReadUInt32(); return true;
      case 30: dwLifeTime = a.ReadUInt32(); return true;
      case 40: SettleType = a.ReadUInt8(); return true;
      case 50: pAction.ReadKeyed(ar); return true;
      case 55: pOnPickupMe.ReadKeyed(ar); return true;
      case 57: pOnPickupPickuper.ReadKeyed(ar); return true;
      case 60: VisualShell.ReadKeyed(ar); return true;
      case 70: SmallIcon.ReadKeyed(ar); return true;
      case 75: dwEffectColor = a.ReadUInt32(); return true;
      case 80: dwFlags = a.ReadUInt32(); return true;
      case 90: etiStack.ReadKeyed(ar); return true;
      // Signed in both directions, so a negative level keeps its sign.
      case 100: iStackLevel = a.ReadInt32(); return true;
      case 110: dwLightColor = a.ReadUInt32(); return true;
      case 120: fLightModTime = a.ReadFloat(); return true;
      case 130: fLightModRate = a.ReadFloat(); return true;
      default: return false;
    }
  });
}

// Random placeholders.

void RandomEntityTypeShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  // The count is stored in 16 bits, so the list is cut to 65535 entries before the cast. For 70000
  // items a bare cast would store 4464. The loop uses the same limit, which keeps the stored count
  // equal to the number of blocks.
  const size_t count = items.size() < 0xFFFF ? items.size() : 0xFFFF;
  a.WriteUInt16(1000, "wNumItems", static_cast<WORD>(count));
  for (size_t i = 0; i < count; ++i) {
    // An entry gets its block even when its chance is 1.0 and left out, because the blocks have to
    // add up to the count.
    a.BeginBlock(2000, "pItems");
    WriteFloatIf(a, 1000, "fChance", items[i].fChance, 1.0f);
    items[i].eti.WriteKeyed(ar, 2000, "eti");
    a.EndBlock();
  }
}

void RandomEntityTypeShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // Entries arrive as separate blocks that share id 2000, so the fill position has to live outside
  // the callback to carry over from one block to the next.
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: {
        const WORD n = a.ReadUInt16();
        // The writer puts the count ahead of the entries, so the list is sized before they arrive.
        // A count of 0 skips the resize and leaves items as it was, which is empty in a new shell.
        if (n != 0) ResizeForCount(ar, items, n);
        next = 0;
        return true;
      }
      case 2000:
        ReadNextItem(ar, items, next, [&](SRandomEntityType& item) {
          ReadElements(ar, [&](DWORD v) {
            // One level up, 1000 and 2000 meant the count and an entry; inside an entry they are
            // its chance and its type.
            if (v == 1000) {
              item.fChance = a.ReadFloat();
            } else if (v == 2000) {
              item.eti.ReadKeyed(ar);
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
