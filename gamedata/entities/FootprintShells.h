// How an entity type sits on the map: its footprint and radii on the grid
// (SquareBaseShell), its footprint as a map object (OnWorldShell) and the
// groups of slot objects placed on it (SlotShell).
#pragma once

#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"

class CGridShape;

struct SRadius {
  float fX = 0;
  float fZ = 0;
  float fRadius = 0;
};

struct SquareBaseShell {
  BYTE cHearDistance = 0;
  BYTE cPlaceType = 0;
  BYTE acSpare[2] = {0, 0};
  LONG cSizeId = 0;
  LONG iWidth = 0;
  LONG iHeight = 0;
  CXxxString strMapName;
  signed char HeadRoom[3] = {0, 0, 0};
  DWORD dwRunTime = 0;
  float fGroundRadius = 1.0f;
  float fAirRadius = 0;
  DWORD flAttribs = 0;
  DWORD dwSpare = 0;
  SVisualSet vsCollision;
  std::vector<SRadius> radii;

  // The footprint: the generated box of iHeight by iWidth cells at the
  // angle when cSizeId is 99, else shape cSizeId; null for a number outside
  // the shape table or when the table cannot take another box. Found among
  // the world's grid shapes (world/shapes/ShellFootprints.cpp).
  CGridShape* GetFootprintShape(float fAngle) const;
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct OnWorldShell {
  float fRadius = 0;
  float fYCliffHack = 0;
  LONG cSizeId = 0;
  LONG iWidth = 0;
  LONG iHeight = 0;
  // The centre offset on the ground: x, then the second ground axis (our
  // y), then the vertical offset (the OnWorld attribute's height word).
  float fpCenterOffsetX = 0;
  float fpCenterOffsetZ = 0;
  float fpCenterOffsetThird = 0;
  std::vector<BYTE> runTimeEntries;

  // As the square base's (world/shapes/ShellFootprints.cpp).
  CGridShape* GetFootprintShape(float fAngle) const;
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SSlotGroup {
  BYTE ucFlags = 0;
  // The game data's slot object lists; null for a list that was not found.
  std::vector<SSlotObjectList*> lists;

  void WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SlotShell {
  std::vector<SSlotGroup> slotGroups;
  std::vector<SSlotGroup> destroySlotGroups;

  void WriteKeyed(SShellArchive& ar) const;
  // Adds the groups of the block to those already held.
  void ReadKeyed(SShellArchive& ar);
};
