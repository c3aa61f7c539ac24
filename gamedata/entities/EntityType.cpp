/*
 * Keeps the general part of an entity type: it writes and reads the fields that are not in a
 * separate shell, limits hit points and mana to their maximum, and drops the attached shells.
 * WriteGeneralShellKeyed mostly leaves out values that equal their default, and ReadGeneralShell
 * matches elements by id, leaving absent ones as they were. Once the elements are in, the reader
 * works out the members that depend on others: the copy of the shown name, the flag for bit 25 and
 * the race used for drawing.
 */
#include "gamedata/entities/EntityType.h"

#include <algorithm>
#include <cstring>

// Lowers Hp to a smaller maximum but does not raise it again. With Hp 100, a maximum of 80 gives
// 80, and a later maximum of 120 leaves it at 80.
void SEntityTypeHp::SetMaxHp(float value) {
  MaxHp = value;
  if (Hp > MaxHp) Hp = MaxHp;
}

// Same rule as SetMaxHp, applied to mana.
void SEntityTypeHp::SetMaxMana(float value) {
  MaxMana = value;
  if (Mana > MaxMana) Mana = MaxMana;
}

// Resets the shell pointers and leaves the general data, such as names, flags and fP, as it is.
// Resetting an empty pointer does nothing, so a second call is harmless. A newly added shell
// member needs its line here, or it stays attached after the call.
void SEntityType::ReleaseShells() {
  AttackShell.reset();
  BuildShell.reset();
  OnBuildShell.reset();
  DieShell.reset();
  GarrisonShell.reset();
  OnGarrisonShell.reset();
  HarvestShell.reset();
  OnHarvestShell.reset();
  MoveShell.reset();
  ProduceShell.reset();
  OnProduceShell.reset();
  OnShelterShell.reset();
  SelectShell.reset();
  SelfDestructShell.reset();
  SlotShell.reset();
  SquareBaseShell.reset();
  WorldMoveShell.reset();
  OnWorldShell.reset();
  TrackShell.reset();
  RandomEntityTypeShell.reset();
  PhysicsShell.reset();
  SightShell.reset();
  EntityItemType.reset();
}

void SEntityType::WriteGeneralShellKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteImageName(ar, 5, "iHeadImage", iHeadImage);
  WriteImageName(ar, 6, "iMinimapImage", iMinimapImage);
  WriteFloatIf(a, 10, "fEntityHeight", fEntityHeight, 2.0f);
  WriteFloatIf(a, 1000, "fFlyHeight", fFlyHeight);
  WriteFloatIf(a, 110, "fNightLightRadius", fNightLightRadius, 4.0f);
  a.WriteString(2000, "szName", szName);
  // Stored when it adds something: an empty shown name, or one equal to szName, is left out, and
  // the reader then takes szName instead. An empty shown name therefore reads back as the name.
  if (!szShowName.IsEmpty() && std::strcmp(szShowName, szName) != 0) a.WriteString(2200, "szShowName", szShowName);
  WriteStringIf(a, 2400, "strGroupName", strGroupName);
  WriteStringIf(a, 250, "strTooltip", strTooltip);
  if (bShowGroupInScenarioEditor != 0) a.WriteBool(2600, "bShowGroupInScenarioEditor", true);
  WriteUInt32If(a, 3000, "dwFlags", dwFlags);
  WriteUInt32If(a, 31, "dwFlags2", dwFlags2);
  WriteUInt32If(a, 3010, "dwFlagsExtra", dwFlagsExtra);
  etiIndex.WriteKeyed(ar, 5000, "etiIndex");
  WriteUInt8If(a, 6000, "cTerrainIndex", cTerrainIndex);
  WriteUInt8If(a, 7000, "cSizeType", cSizeType);
  WriteUInt8If(a, 8000, "cType", cType);
  // Hp is written ahead of MaxHp, and Mana ahead of MaxMana, because the reader applies the limit
  // when the maximum arrives.
  a.BeginBlock(9000, "fP");
  WriteFloatIf(a, 1000, "Hp", fP.Hp);
  WriteFloatIf(a, 2000, "MaxHp", fP.MaxHp);
  WriteFloatIf(a, 3000, "Mana", fP.Mana);
  WriteFloatIf(a, 4000, "MaxMana", fP.MaxMana);
  a.EndBlock();
  WriteUInt32If(a, 10000, "dwTypeFlags", dwTypeFlags);
  // Written when it differs from its default, so that a colour of 0 comes
  // back as 0.
  WriteUInt32If(a, 12000, "dwMinimapColor", dwMinimapColor, 0xFFFFFF);
  WriteUInt32If(a, 13000, "dwRaceUniqueId", dwRaceUniqueId);
  WriteUInt32If(a, 13010, "dwDrawRaceUniqueId", dwDrawRaceUniqueId);
  WriteUInt16If(a, 140, "wAmbientSound1", wAmbientSound1);
  WriteUInt16If(a, 150, "wAmbientSound2", wAmbientSound2);
  WriteUInt16If(a, 160, "wAmbientSound3", wAmbientSound3);
  WriteInt32If(a, 180, "iRandomRotate_Delta", iRandomRotate_Delta, 1);
  WriteInt32If(a, 190, "iRandomRotate_RangeMin", iRandomRotate_RangeMin);
  WriteInt32If(a, 200, "iRandomRotate_RangeMax", iRandomRotate_RangeMax);
  etiLevelUp.WriteKeyedUnlessNone(ar, 170, "etiLevelUp");
  // An empty list writes no element. Otherwise the values are packed into bytes with the lowest
  // byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03 02 01.
  if (!adwInTileset.empty()) {
    std::vector<BYTE> bytes(adwInTileset.size() * 4);
    for (size_t i = 0; i < adwInTileset.size(); ++i) {
      for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<size_t>(b)] = static_cast<BYTE>(adwInTileset[i] >> (8 * b));
    }
    a.WriteData(210, "adwInTileset", bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  WriteFloatIf(a, 220, "fInfoLineWidth", fInfoLineWidth, 40.0f);
  WriteFloatIf(a, 230, "fInfoLinePosDist", fInfoLinePosDist, 1.0f);
  WriteFloatIf(a, 240, "fRankDistance", fRankDistance, 1.0f);
  WriteFloatIf(a, 20, "fRankHeight", fRankHeight, 1.0f);
  WriteImageName(ar, 30, "iFootstepImage", iFootstepImage);
  WriteFloatIf(a, 40, "fFootstepSize", fFootstepSize, 1.0f);
  WriteFloatIf(a, 50, "fFootstepDistance", fFootstepDistance, 0.2f);
}

namespace {

// The largest tileset list a type may carry.
constexpr DWORD kMaxTilesetBytes = 4 * 0x10000;

void ReadTilesets(IPropertyArchive& a, std::vector<DWORD>& list) {
  const DWORD size = a.GetDataSize();
  // The size is checked before the buffer is allocated, so a damaged size cannot ask for a huge
  // one. The limit is 262144 bytes, which is 65536 values.
  if (size > kMaxTilesetBytes) {
    a.Skip();
    ThrowBadShellData();
  }
  // Rounds down to whole values, so a size of 10 reads 8 bytes and gives two. The extra 4 bytes
  // keep the buffer from being empty when the size is below 4.
  std::vector<BYTE> bytes(size / 4 * 4 + 4);
  const DWORD n = a.ReadData(bytes.data(), size / 4 * 4);
  // Sized by what was actually read, and zeroed because the loop below builds each value by OR-ing
  // its bytes in.
  list.assign(n / 4, 0);
  for (size_t i = 0; i < list.size(); ++i) {
    for (int b = 0; b < 4; ++b) list[i] |= static_cast<DWORD>(bytes[i * 4 + static_cast<size_t>(b)]) << (8 * b);
  }
}

}  // namespace

void SEntityType::ReadGeneralShell(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 5: iHeadImage = ReadImageName(ar); return true;
      case 6: iMinimapImage = ReadImageName(ar); return true;
      case 30: iFootstepImage = ReadImageName(ar); return true;
      case 10: fEntityHeight = a.ReadFloat(); return true;
      case 1000: fFlyHeight = a.ReadFloat(); return true;
      case 110: fNightLightRadius = a.ReadFloat(); return true;
      case 2000:
        a.ReadString(szName);
        // Fallback for data without a shown name. Element 2200 has to come after 2000, as the
        // writer puts it, or this copy would overwrite it.
        szShowName = szName;
        return true;
      case 2200: a.ReadString(szShowName); return true;
      case 2400: a.ReadString(strGroupName); return true;
      case 250: a.ReadString(strTooltip); return true;
      case 2600: bShowGroupInScenarioEditor = a.ReadBool() ? 1 : 0; return true;
      case 3000: dwFlags = a.ReadUInt32(); return true;
      case 31: dwFlags2 = a.ReadUInt32(); return true;
      case 3010: dwFlagsExtra = a.ReadUInt32(); return true;
      case 5000: etiIndex.ReadKeyed(ar); return true;
      case 6000: cTerrainIndex = a.ReadUInt8(); return true;
      case 7000: cSizeType = a.ReadUInt8(); return true;
      case 8000: cType = a.ReadUInt8(); return true;
      case 9000:
        ReadElements(ar, [&](DWORD v) {
          switch (v) {
            case 1000: fP.Hp = a.ReadFloat(); return true;
            // Goes through the setter so that an Hp read earlier is limited: Hp 120 followed by
            // MaxHp 100 leaves Hp at 100.
            case 2000: fP.SetMaxHp(a.ReadFloat()); return true;
            case 3000: fP.Mana = a.ReadFloat(); return true;
            case 4000: fP.SetMaxMana(a.ReadFloat()); return true;
            default: return false;
          }
        });
        return true;
      case 10000: dwTypeFlags = a.ReadUInt32(); return true;
      case 12000: dwMinimapColor = a.ReadUInt32(); return true;
      case 13000: dwRaceUniqueId = a.ReadUInt32(); return true;
      case 13010: dwDrawRaceUniqueId = a.ReadUInt32(); return true;
      case 140: wAmbientSound1 = a.ReadUInt16(); return true;
      case 150: wAmbientSound2 = a.ReadUInt16(); return true;
      case 160: wAmbientSound3 = a.ReadUInt16(); return true;
      case 180: iRandomRotate_Delta = a.ReadInt32(); return true;
      case 190: iRandomRotate_RangeMin = a.ReadInt32(); return true;
      case 200: iRandomRotate_RangeMax = a.ReadInt32(); return true;
      case 170: etiLevelUp.ReadKeyed(ar); return true;
      case 210: ReadTilesets(a, adwInTileset); return true;
      case 220: fInfoLineWidth = a.ReadFloat(); return true;
      case 230: fInfoLinePosDist = a.ReadFloat(); return true;
      case 240: fRankDistance = a.ReadFloat(); return true;
      case 20: fRankHeight = a.ReadFloat(); return true;
      case 40: fFootstepSize = a.ReadFloat(); return true;
      case 50: fFootstepDistance = a.ReadFloat(); return true;
      default: return false;
    }
  });
  // Done after the loop, since the shown name may come from element 2000 or be replaced by 2200.
  strShowNameCopy = szShowName;
  // Derived from dwFlags and not stored on its own, so it is worked out again on each read.
  bDwFlagsBit25 = (dwFlags & kEntityTypeFlagBit25) != 0 ? 1 : 0;
  // The writer leaves out a 0, so 0 here means that no separate race was given: with
  // dwRaceUniqueId 7 it becomes 7. This has to wait until both elements have been seen.
  if (dwDrawRaceUniqueId == 0) dwDrawRaceUniqueId = dwRaceUniqueId;
}
