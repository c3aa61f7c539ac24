/*
 * Stores in the keyed archive what an entity type can build and produce, and what building or
 * producing it takes. OnBuildShell and OnProduceShell each hold a BuildNeedList and write it under
 * an id of their own, 50 and 30. The lists of buildable and produceable types go out as a one-byte
 * count with one block per item, and on reading the count must come before the items it makes room
 * for. Elements are matched by id, so an absent one leaves its member unchanged.
 */
#include "gamedata/entities/ConstructionShells.h"

#include <algorithm>

// Need lists.

void BuildNeedList::WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  IPropertyArchive& a = ar.Ar();
  a.BeginBlock(dwId, pszKey);
  WriteUInt32If(a, 10, "dwFlags", dwFlags);
  WriteInt32If(a, 20, "iNumItems", static_cast<LONG>(items.size()));
  for (const SEntityTypeRef& item : items) item.WriteKeyed(ar, 30, "Item");
  a.EndBlock();
}

void BuildNeedList::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: dwFlags = a.ReadUInt32(); return true;
      case 20: {
        // Only reserves room; the items come one per block.
        const LONG n = a.ReadInt32();
        // The limit keeps a wrong count from asking for a huge allocation. It does not limit the
        // list: with a count of 70000 nothing is reserved, yet every item is still appended below.
        if (n > 0 && n <= 0xFFFF) items.reserve(static_cast<size_t>(n));
        return true;
      }
      case 30: {
        // Only the unique id is filled in and index keeps its initial value, so FindFirstWord
        // depends on the indexes being set after reading.
        SEntityTypeRef item;
        ReadElements(ar, [&](DWORD v) {
          if (v != 1000) return false;
          item.dwUniqueId = a.ReadUInt32();
          return true;
        });
        // Appends without clearing first, so reading into a list that already has items adds to
        // it.
        items.push_back(item);
        return true;
      }
      default: return false;
    }
  });
}

bool BuildNeedList::Equals(const BuildNeedList& other) const {
  // Compares flags and unique ids, not indexes, and the order does not matter: {3, 7} equals {7,
  // 3}. The size check is needed because the loop only looks for this list's items in the other
  // one and would miss extra ones there.
  if (dwFlags != other.dwFlags || items.size() != other.items.size()) return false;
  for (const SEntityTypeRef& item : items) {
    const bool found = std::any_of(other.items.begin(), other.items.end(),
                                   [&](const SEntityTypeRef& o) { return o.dwUniqueId == item.dwUniqueId; });
    if (!found) return false;
  }
  return true;
}

// Searches by index, not by unique id, and returns the position of the first match, or -1 when
// there is none.
int BuildNeedList::FindFirstWord(LONG value) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].index == value) return static_cast<int>(i);
  }
  return -1;
}

// Building.

void BuildShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 1000, "cFlags", cFlags);
  // The count is stored in one byte, so it is capped before the cast: 300 types give 255, where a
  // plain cast would give 44. The loop below uses the same count, so the count and the blocks
  // agree.
  const BYTE count = static_cast<BYTE>(std::min<size_t>(buildableTypes.size(), 0xFF));
  WriteUInt8If(a, 2000, "cNumBuildableTypes", count);
  for (size_t i = 0; i < count; ++i) {
    a.BeginBlock(10, "BuildableTypes_Item");
    buildableTypes[i].eti.WriteKeyed(ar, 10, "eti");
    WriteInt32If(a, 20, "iIconPosition", buildableTypes[i].iIconPosition);
    a.EndBlock();
  }
  VisualShell.WriteBlock(ar, 4000, "VisualShell");
  WriteFloatIf(a, 5000, "fBuildUnitPerFrame", fBuildUnitPerFrame);
  WriteFloatIf(a, 5500, "fBuildSpace", fBuildSpace, 1.0f);
  WriteFloatIf(a, 5600, "fRepairSpace", fRepairSpace);
  WriteUInt32If(a, 6000, "dwWeaponId", dwWeaponId);
}

void BuildShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // Kept outside the callback, which runs once per element, so that each item block fills the
  // entry after the last one.
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cFlags = a.ReadUInt8(); return true;
      case 2000: {
        const BYTE n = a.ReadUInt8();
        if (n != 0) ResizeForCount(ar, buildableTypes, n);
        next = 0;
        return true;
      }
      case 10:
        ReadNextItem(ar, buildableTypes, next, [&](SBuildableType& item) {
          ReadElements(ar, [&](DWORD v) {
            if (v == 10) {
              item.eti.ReadKeyed(ar);
            } else if (v == 20) {
              item.iIconPosition = a.ReadInt32();
            } else {
              return false;
            }
            return true;
          });
        });
        return true;
      case 4000: VisualShell.ReadKeyed(ar); return true;
      case 5000: fBuildUnitPerFrame = a.ReadFloat(); return true;
      case 5500: fBuildSpace = a.ReadFloat(); return true;
      case 5600: fRepairSpace = a.ReadFloat(); return true;
      case 6000: dwWeaponId = a.ReadUInt32(); return true;
      default: return false;
    }
  });
}

// Being built.

void OnBuildShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 1000, "cFlags", cFlags);
  WriteFloatIf(a, 2000, "fBuildTime", fBuildTime);
  // The inner id 1000 must be the one that ReadKeyed passes to resources; the same holds in
  // OnProduceShell.
  resources.WriteBlock(ar, 3000, "fResourceCost", 1000);
  pTgAC_Condition.WriteKeyed(ar, 4000, "pTgAC_Condition");
  // The button goes into a Client block here. ReadKeyed also accepts it directly as element 5000,
  // which this writer does not produce.
  a.BeginBlock(6000, "Client");
  EntityCommandButton.WriteBlock(ar, 1000, "EntityCommandButton");
  a.EndBlock();
  // Only true is written and false is expressed by absence, so reading into a shell whose flag is
  // already set can leave it set.
  if (bNeedEyeTower) a.WriteBool(10, "bNeedEyeTower", true);
  WriteFloatIf(a, 20, "fEyeTowerRange", fEyeTowerRange);
  WriteFloatIf(a, 25, "fOnBuildSpace", fOnBuildSpace, 1.0f);
  WriteFloatIf(a, 2100, "fStartPercentage", fStartPercentage, 10.0f);
  WriteFloatIf(a, 27, "fOnRepairSpace", fOnRepairSpace, 1.0f);
  // A phase is stored by its id, which only the tables can give; without them the element is left
  // out.
  if (pBuildPhase != nullptr && ar.pTables != nullptr) {
    a.WriteUInt32(30, "pBuildPhase", ar.pTables->GetBuildPhaseId(pBuildPhase));
  }
  etiTunnelOtherEnd.WriteKeyedUnlessNone(ar, 40, "etiTunnelOtherEnd");
  needs.WriteKeyed(ar, 50, "BuildNeedList");
}

void OnBuildShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cFlags = a.ReadUInt8(); return true;
      case 2000: fBuildTime = a.ReadFloat(); return true;
      case 3000: resources.ReadKeyed(ar, 1000); return true;
      case 4000: pTgAC_Condition.ReadKeyed(ar); return true;
      case 5000: EntityCommandButton.ReadKeyed(ar); return true;
      case 6000:
        ReadElements(ar, [&](DWORD v) {
          if (v != 1000) return false;
          EntityCommandButton.ReadKeyed(ar);
          return true;
        });
        return true;
      case 10: bNeedEyeTower = a.ReadBool(); return true;
      case 20: fEyeTowerRange = a.ReadFloat(); return true;
      case 25: fOnBuildSpace = a.ReadFloat(); return true;
      case 2100: fStartPercentage = a.ReadFloat(); return true;
      case 27: fOnRepairSpace = a.ReadFloat(); return true;
      case 30: {
        const DWORD phase = a.ReadUInt32();
        pBuildPhase = ar.pTables != nullptr ? ar.pTables->FindBuildPhase(phase) : nullptr;
        return true;
      }
      case 40: etiTunnelOtherEnd.ReadKeyed(ar); return true;
      case 50: needs.ReadKeyed(ar); return true;
      default: return false;
    }
  });
}

// Producing.

void ProduceShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 800, "cFlags", cFlags);
  WriteFloatIf(a, 900, "fCostModifier", fCostModifier, 1.0f);
  WriteUInt8If(a, 1000, "cMaxNumParallelProduces", cMaxNumParallelProduces);
  WriteUInt8If(a, 1100, "cStartingLevel", cStartingLevel, 1);
  // Capped at 255 as in BuildShell. The count goes out here and the item blocks only after the
  // visual sets, which works because the reader's position changes only on ids 2000 and 30.
  const BYTE count = static_cast<BYTE>(std::min<size_t>(produceableTypes.size(), 0xFF));
  WriteUInt8If(a, 2000, "cNumProduceableTypes", count);
  WriteUInt8If(a, 40, "ucMaxQueue", ucMaxQueue, 5);
  vsStart.WriteBlock(ar, 50, "vsStart");
  vsEnd.WriteBlock(ar, 60, "vsEnd");
  vsIdle.WriteBlock(ar, 70, "vsIdle");
  vsEffect.WriteBlock(ar, 80, "vsEffect");
  for (size_t i = 0; i < count; ++i) {
    const SProduceableType& item = produceableTypes[i];
    // Ids 30 and 40 mean something else in here than outside, where 30 is the item block itself
    // and 40 is ucMaxQueue.
    a.BeginBlock(30, "ProduceableTypes_Item");
    item.eti.WriteKeyed(ar, 10, "eti");
    WriteInt32If(a, 20, "iIconPosition", item.iIconPosition);
    WriteInt32If(a, 30, "iStartingAmount", item.iStartingAmount);
    WriteInt32If(a, 40, "iMaxAmount", item.iMaxAmount);
    a.EndBlock();
  }
}

void ProduceShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 800: cFlags = a.ReadUInt8(); return true;
      case 900: fCostModifier = a.ReadFloat(); return true;
      case 1000: cMaxNumParallelProduces = a.ReadUInt8(); return true;
      case 1100: cStartingLevel = a.ReadUInt8(); return true;
      case 2000: {
        const BYTE n = a.ReadUInt8();
        if (n != 0) ResizeForCount(ar, produceableTypes, n);
        next = 0;
        return true;
      }
      case 40: ucMaxQueue = a.ReadUInt8(); return true;
      case 50: vsStart.ReadKeyed(ar); return true;
      case 60: vsEnd.ReadKeyed(ar); return true;
      case 70: vsIdle.ReadKeyed(ar); return true;
      case 80: vsEffect.ReadKeyed(ar); return true;
      case 30:
        ReadNextItem(ar, produceableTypes, next, [&](SProduceableType& item) {
          ReadElements(ar, [&](DWORD v) {
            switch (v) {
              case 10: item.eti.ReadKeyed(ar); return true;
              case 20: item.iIconPosition = a.ReadInt32(); return true;
              case 30: item.iStartingAmount = a.ReadInt32(); return true;
              case 40: item.iMaxAmount = a.ReadInt32(); return true;
              default: return false;
            }
          });
        });
        return true;
      default: return false;
    }
  });
}

// Being produced.

void OnProduceShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt32If(a, 10, "dwMinTimeToProduce", dwMinTimeToProduce);
  WriteUInt8If(a, 1000, "cFlags", cFlags);
  WriteFloatIf(a, 2000, "fBuildTime", fBuildTime);
  resources.WriteBlock(ar, 3000, "fResourceCost", 1000);
  pTg_Condition.WriteKeyed(ar, 4000, "pTg_Condition");
  // The block is written whether or not an action or a sound is set; its ids 1000 and 20 count
  // only inside it.
  a.BeginBlock(5000, "OnFinish");
  OnFinish.pTgAction.WriteKeyed(ar, 1000, "pTgAction");
  WriteUInt16If(a, 20, "wBirthSound", OnFinish.wBirthSound);
  a.EndBlock();
  // Written directly under 6000, while OnBuildShell nests its button as element 1000 in a Client
  // block with that id, so the two layouts cannot be swapped.
  EntityCommandButton.WriteBlock(ar, 6000, "EntityCommandButton");
  needs.WriteKeyed(ar, 30, "BuildNeedList");
}

void OnProduceShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: dwMinTimeToProduce = a.ReadUInt32(); return true;
      case 1000: cFlags = a.ReadUInt8(); return true;
      case 2000: fBuildTime = a.ReadFloat(); return true;
      case 3000: resources.ReadKeyed(ar, 1000); return true;
      case 4000: pTg_Condition.ReadKeyed(ar); return true;
      case 5000:
        ReadElements(ar, [&](DWORD v) {
          if (v == 1000) {
            OnFinish.pTgAction.ReadKeyed(ar);
          } else if (v == 20) {
            OnFinish.wBirthSound = a.ReadUInt16();
          } else {
            return false;
          }
          return true;
        });
        return true;
      case 6000: EntityCommandButton.ReadKeyed(ar); return true;
      case 30: needs.ReadKeyed(ar); return true;
      default: return false;
    }
  });
}
