/*
 * Reads and writes the shells that describe the space an entity type takes up: its size, radii and
 * head room, its map offsets and its slot groups. Each ReadKeyed takes the ids that the matching
 * WriteKeyed emits and leaves members without an element unchanged. The table reads repeated
 * square-base and slot blocks into the same shell, so for those two a later block adds to or
 * overrides an earlier one. Slot object lists are stored as unique ids and become pointers again
 * through ar.pTables.
 */
#include "gamedata/entities/FootprintShells.h"

#include "gamedata/tables/SlotObjectListTable.h"

// Square bases.

void SquareBaseShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 2000, "cHearDistance", cHearDistance);
  // Always written and stored as a single byte, so only values from 0 to 255 survive.
  a.WriteUInt8(3000, "cSizeId", static_cast<BYTE>(cSizeId));
  WriteInt32If(a, 34, "iWidth", iWidth);
  WriteInt32If(a, 35, "iHeight", iHeight);
  WriteUInt8If(a, 4000, "cPlaceType", cPlaceType);
  a.WriteString(50, "strMapName", strMapName);
  WriteFloatIf(a, 10, "fGroundRadius", fGroundRadius, 1.0f);
  WriteFloatIf(a, 20, "fAirRadius", fAirRadius);
  WriteUInt32If(a, 40, "flAttribs", flAttribs);
  // All items share id 1000 and are told apart by order alone, so zeros must be written too;
  // leaving one out would shift those behind it.
  a.BeginBlock(6000, "HeadRoom");
  for (signed char value : HeadRoom) a.WriteInt8(1000, "HeadRoomItem", value);
  a.EndBlock();
  vsCollision.WriteBlock(ar, 65, "vsCollision");
  if (!radii.empty()) {
    // The count is stored in one byte. With 300 radii, 255 are written with a matching count;
    // casting 300 directly would announce 44.
    const size_t count = radii.size() < 0xFF ? radii.size() : 0xFF;
    a.WriteUInt8(60, "ucNumRadius", static_cast<BYTE>(count));
    for (size_t i = 0; i < count; ++i) {
      a.BeginBlock(70, "Radius");
      WriteFloatIf(a, 10, "fX", radii[i].fX);
      WriteFloatIf(a, 20, "fZ", radii[i].fZ);
      WriteFloatIf(a, 30, "fRadius", radii[i].fRadius);
      a.EndBlock();
    }
  }
}

void SquareBaseShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // Position of the next radius to fill, shared by the count and radius cases below and starting
  // over with each call.
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 2000: cHearDistance = a.ReadUInt8(); return true;
      case 3000: cSizeId = a.ReadUInt8(); return true;
      case 34: iWidth = a.ReadInt32(); return true;
      case 35: iHeight = a.ReadInt32(); return true;
      case 4000: cPlaceType = a.ReadUInt8(); return true;
      case 50: a.ReadString(strMapName); return true;
      case 10: fGroundRadius = a.ReadFloat(); return true;
      case 20: fAirRadius = a.ReadFloat(); return true;
      // Bits accumulate: blocks with 0x1 and 0x4 leave 0x5, and a later block cannot clear a bit.
      case 40: flAttribs |= a.ReadUInt32(); return true;
      case 6000: {
        // Starts at 0 for every HeadRoom block, so a repeated block overwrites from the first
        // slot.
        int slot = 0;
        ReadElements(ar, [&](DWORD v) {
          // The bound is tested before the write, so a fourth item is refused instead of landing
          // past the third slot.
          if (v != 1000 || slot >= 3) return false;
          HeadRoom[slot++] = a.ReadInt8();
          return true;
        });
        return true;
      }
      case 65: vsCollision.ReadKeyed(ar); return true;
      case 60:
        ResizeForCount(ar, radii, a.ReadUInt8());
        // After a new count the radius blocks fill the array from the front again.
        next = 0;
        return true;
      case 70:
        ReadNextItem(ar, radii, next, [&](SRadius& r) {
          ReadElements(ar, [&](DWORD v) {
            switch (v) {
              case 10: r.fX = a.ReadFloat(); return true;
              case 20: r.fZ = a.ReadFloat(); return true;
              case 30: r.fRadius = a.ReadFloat(); return true;
              default: return false;
            }
          });
        });
        return true;
      default: return false;
    }
  });
}

// Map objects.

void OnWorldShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  a.WriteUInt8(1000, "cSizeId", static_cast<BYTE>(cSizeId));
  WriteInt32If(a, 10, "iWidth", iWidth);
  WriteInt32If(a, 20, "iHeight", iHeight);
  WriteFloatIf(a, 2000, "fpCenterOffsetX", fpCenterOffsetX);
  WriteFloatIf(a, 3000, "fpCenterOffsetX", fpCenterOffsetThird);
  WriteFloatIf(a, 4000, "fpCenterOffsetZ", fpCenterOffsetZ);
  WriteFloatIf(a, 5000, "fRadius", fRadius);
  WriteFloatIf(a, 60, "fYCliffHack", fYCliffHack);
}

void OnWorldShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // The table makes a new shell for each of these blocks, so a missing element means the member's
  // initial value.
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: cSizeId = a.ReadUInt8(); return true;
      case 10: iWidth = a.ReadInt32(); return true;
      case 20: iHeight = a.ReadInt32(); return true;
      case 2000: fpCenterOffsetX = a.ReadFloat(); return true;
      case 3000: fpCenterOffsetThird = a.ReadFloat(); return true;
      case 4000: fpCenterOffsetZ = a.ReadFloat(); return true;
      case 5000: fRadius = a.ReadFloat(); return true;
      case 60: fYCliffHack = a.ReadFloat(); return true;
      default: return false;
    }
  });
}

// Slots.

void SSlotGroup::WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  IPropertyArchive& a = ar.Ar();
  a.BeginBlock(dwId, pszKey);
  WriteUInt8If(a, 10, "ucFlags", ucFlags);
  for (const SSlotObjectList* list : lists) {
    // A null list is still written, under the id for none, so the lists after it keep their
    // positions.
    a.WriteUInt32(20, "dwSlotObjectListUniqueId", list != nullptr ? list->dwUniqueId : kNoEntityTypeId);
  }
  a.EndBlock();
}

void SSlotGroup::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: ucFlags = a.ReadUInt8(); return true;
      case 20: {
        const DWORD uid = a.ReadUInt32();
        // An unknown id, or an archive without tables, adds a null entry, so users of lists must
        // check for null. The pointers belong to the slot object list table, which has to be
        // filled before this read and outlive the group.
        lists.push_back(ar.pTables != nullptr ? ar.pTables->FindSlotObjectList(uid) : nullptr);
        return true;
      }
      default: return false;
    }
  });
}

namespace {

void WriteGroups(SShellArchive& ar, const std::vector<SSlotGroup>& groups, DWORD dwCountId, const char* pszCountKey,
                 DWORD dwGroupId, const char* pszGroupKey) {
  // The count only helps the reader to reserve memory; the groups themselves are counted by their
  // blocks.
  WriteInt32If(ar.Ar(), dwCountId, pszCountKey, static_cast<LONG>(groups.size()));
  for (const SSlotGroup& group : groups) group.WriteKeyed(ar, dwGroupId, pszGroupKey);
}

void ReserveGroups(std::vector<SSlotGroup>& groups, LONG n) {
  // Adds to the present size because groups may remain from an earlier block: 2 present and 3
  // announced reserve 5. A count outside 1 to 65535 is ignored, which costs nothing but later
  // reallocations.
  if (n > 0 && n <= 0xFFFF) groups.reserve(groups.size() + static_cast<size_t>(n));
}

}  // namespace

void SlotShell::WriteKeyed(SShellArchive& ar) const {
  WriteGroups(ar, slotGroups, 10, "iNumSlotGroups", 20, "SlotGroup");
  WriteGroups(ar, destroySlotGroups, 30, "iDestroyNumSlotGroups", 40, "DestroySlotGroup");
}

void SlotShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      // The number has to be read even if ReserveGroups ignores it, so that the archive moves on
      // to the next element.
      case 10: ReserveGroups(slotGroups, a.ReadInt32()); return true;
      case 30: ReserveGroups(destroySlotGroups, a.ReadInt32()); return true;
      // The group is read in place at the end of the vector; the reference is used before another
      // group can be added and move it.
      case 20: slotGroups.emplace_back().ReadKeyed(ar); return true;
      case 40: destroySlotGroups.emplace_back().ReadKeyed(ar); return true;
      default: return false;
    }
  });
}
