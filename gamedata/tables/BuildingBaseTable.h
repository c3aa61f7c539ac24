// The building bases of "BuildingBase.xml": per entity type and season the
// cells of overlay ground that a building lays down around itself, in four
// variants for the ways a building can sit on the cell grid, and which
// overlay terrain (by index) that ground is.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SEntityType;

inline constexpr const char* kBuildingBaseFileName = "BuildingBase.xml";
inline constexpr int kBuildingBaseSeasons = 4;   // Summer, Fall, Winter, Spring
inline constexpr int kBuildingBaseVariants = 4;  // Pos, PosX, PosY, PosXY
inline constexpr int kBuildingBaseKinds = 3;
inline constexpr DWORD kBuildingBaseDefaultTerrain = 1;

struct SBuildingBaseCell {
  SHORT x;
  SHORT y;
};

struct SBuildingBaseList {
  std::vector<SBuildingBaseCell> Cells;
  DWORD TerrainType = kBuildingBaseDefaultTerrain;

  int GetCount() const { return static_cast<int>(Cells.size()); }
  bool IsEmpty() const { return Cells.empty(); }
};

struct SBuildingBaseBlock {
  SBuildingBaseList aLists[kBuildingBaseVariants];
  bool IsEmpty() const;
};

struct SBuildingBaseItem {
  DWORD dwEntityTypeUniqueId = 0;
  SBuildingBaseBlock aSeasons[kBuildingBaseSeasons];
  bool IsEmpty() const;
};

class CBuildingBaseTable {
 public:
  CBuildingBaseTable() = default;
  CBuildingBaseTable(const CBuildingBaseTable&) = delete;
  CBuildingBaseTable& operator=(const CBuildingBaseTable&) = delete;

  // Fetches "BuildingBase.xml" (the data folder's own file, where the
  // editor saves it, before the archives') and appends its items. A missing file loads nothing and is no error;
  // otherwise the result of LoadFromMemory.
  DWORD LoadBuildingBases();
  // Appends the items of a document; XXX_OK, or 0x80048811 for a document
  // that does not parse (the table is then unchanged).
  DWORD LoadFromMemory(const void* data, DWORD size);
  // Writes the table as "BuildingBase.xml" in the folder (with or without a
  // trailing separator); the file layer's result code.
  DWORD SaveBuildingBases(const char* folder) const;
  // The document SaveBuildingBases writes.
  std::vector<BYTE> SaveToMemory() const;

  // Clears every type's references, then gives each type of the array that
  // an item names the item's block of the season (or the Summer block when
  // that one is empty). The references belong to the type's unique id, so a
  // player's own copy of a type (made from the array) finds the same bases.
  void AssignBuildingBases(const SEntityType* types, int count, int season);
  // The list of a building base of the type: kind 1, 2 or 3 take the type's
  // first, third or second reference; the variant's list when not empty,
  // else the block's "Pos" list; null without a reference or for another
  // kind.
  const SBuildingBaseList* FindTypeBase(const SEntityType* type, int kind, int variant) const;

  SBuildingBaseItem* FindBuildingBase(DWORD dwUniqueId);
  SBuildingBaseItem* Append(DWORD dwUniqueId);
  void Clear();
  int GetCount() const { return static_cast<int>(m_Items.size()); }
  SBuildingBaseItem* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  const SBuildingBaseItem* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  std::size_t GetCapacity() const { return m_Items.capacity(); }

 private:
  struct STypeBases {
    const SBuildingBaseBlock* apBlocks[kBuildingBaseKinds];
  };

  std::vector<SBuildingBaseItem> m_Items;
  // By the unique id of the types the last assignment gave a reference.
  std::unordered_map<DWORD, STypeBases> m_TypeBases;
};

extern CBuildingBaseTable g_BuildingBases;
