// Section 0x1040000 "Tileset" of "Game.orc": the levels (heights with their
// cliff pieces and ramp rules), the terrains (ground textures with their
// border textures) and the tilesets that group them.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class IPropertyArchive;
struct SGameDataArchiveContext;
struct STerrain;
class CW3Texture;

inline constexpr int TERRAIN_BORDER_LISTS = 14;
inline constexpr int LEVEL_CLIFF_LISTS = 6;
inline constexpr int LEVEL_CLIFF_SET_NAMES = 32;
inline constexpr DWORD TILESET_DEFAULT_CLIFF_MINIMAP_COLOR = 0xFF8C4740u;

// The border list that the k-th "BorderTexture" block of a terrain fills.
extern const int g_TerrainBorderListOrder[TERRAIN_BORDER_LISTS];

struct STerrainTexture {
  STerrain* pTerrain = nullptr;
  WORD wRuntime = 0;
  float fX = 0.0f;
  float fY = 0.0f;
  float fWidth = 1.0f;
  float fHeight = 1.0f;
  float fWorkX = 0.0f;
  float fWorkY = 0.0f;
  float fWorkWidth = 1.0f;
  float fWorkHeight = 1.0f;
  BYTE ucBorderList = 0;  // 1 to 14, 0 for the main texture
  BYTE ucItemIndex = 0;
  BYTE ucRuntime = 0;
  int iTextureIndex = 0;  // 1-based index into the texture path list
  CW3Texture* pTexture = nullptr;  // loaded, not stored

  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const;
};

struct SBorderTextureItem {
  float fChance = 1.0f;
  STerrainTexture Texture;
  DWORD dwId = 0;
};

struct SBorderTextureList {
  CXxxDArray<SBorderTextureItem> Items;
  int GetCount() const { return Items.GetCount(); }
};

struct STerrain {
  DWORD dwId = 0;
  CXxxString pszName;
  BYTE ucLayer = 0;
  WORD wSqrWidth = 0;
  WORD wSqrHeight = 0;
  STerrainTexture Texture;
  DWORD dwSummerFlags = 0;
  DWORD dwWinterFlags = 0;
  BYTE ucSquareFlags = 0;
  BYTE ucHasBorder = 0;
  BYTE ucBorderTextureSize = 1;
  SBorderTextureList BorderTextures[TERRAIN_BORDER_LISTS];
  WORD wIndex = 0;
  WORD wRuntime = 0;
  DWORD dwRuntime[2] = {0, 0};

  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const;
};

// A reference to an entity type: a value only the reader sets and the
// type's identifier. Block "Eti" with 1000 "dwUniqueId".
struct SCliffEntityTypeRef {
  DWORD dwValue = 0;
  DWORD dwUniqueId = 0;
};

struct SCliffItem {
  float fChance = 1.0f;
  SCliffEntityTypeRef Eti;
  DWORD dwCliffSetFlags = 0;
};

struct SCliffList {
  DWORD dwRuntime = 0;
  CXxxDArray<SCliffItem> Items;
  int GetCount() const { return Items.GetCount(); }
  void CopyFrom(const SCliffList& other) { Items.Assign(other.Items); }
  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const;
};

struct SLevel {
  DWORD dwId = 0;
  CXxxString pszName;
  float fHeight = 0.0f;
  float fMiddleHeight = 0.0f;
  DWORD dwRuntime = 0;
  DWORD dwFlags = 0;
  SCliffList CliffLists[LEVEL_CLIFF_LISTS];
  CXxxString strCliffSetName[LEVEL_CLIFF_SET_NAMES];
  bool bHaveRamp = false;
  signed char cRampDefaultLength = 8;
  signed char cRampMinLength = 2;
  signed char cRampMaxLength = 16;
  signed char cRampStartDefaultLength = 0;
  signed char cRampStartMinLength = 0;
  signed char cRampStartMaxLength = 14;

  bool HasCliffSetName(int iSlot) const;
  int GetLastCliffSetName() const;
  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const;
};

struct STileset {
  DWORD dwId = 0;
  CXxxString pszName;
  DWORD dwFlags = 0;
  BYTE ucInSeason = 0;
  DWORD dwCliffMinimapColor = TILESET_DEFAULT_CLIFF_MINIMAP_COLOR;
  BYTE ucRuntime[2] = {0, 0};
  CXxxDArray<SLevel*> LevelReferences;
  CXxxDArray<STerrain*> TerrainReferences;
};

class CTilesetTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  // Tilesets emptied; levels and terrains kept.
  void Reset() { m_Tilesets.DestroyAndFree(); }
  void Release() { m_Tilesets.DestroyAndFree(); }
  // Exchanges all three arrays (records keep their addresses).
  void Swap(CTilesetTable& other);

  int GetNumTilesets() const { return m_Tilesets.GetCount(); }
  int GetNumTerrains() const { return m_Terrains.GetCount(); }
  int GetNumLevels() const { return m_Levels.GetCount(); }
  STileset* GetTileset(int i) { return i >= 0 && i < GetNumTilesets() ? &m_Tilesets[i] : nullptr; }
  STerrain* GetTerrain(int i) { return i >= 0 && i < GetNumTerrains() ? &m_Terrains[i] : nullptr; }
  SLevel* GetLevel(int i) { return i >= 0 && i < GetNumLevels() ? &m_Levels[i] : nullptr; }
  // Count changes destroy the old records and make new default ones; the
  // tilesets must not refer to the records while they change.
  void SetNumLevels(int n);
  void SetNumTerrains(int n);
  void SetNumTilesets(int n);

  STileset* FindTileset(DWORD dwId);
  SLevel* FindLevel(DWORD dwId);
  STerrain* FindTerrain(DWORD dwId);
  int GetLevelIndex(const SLevel* pLevel) const;
  int GetTerrainIndex(const STerrain* pTerrain) const;
  // Gives every terrain its index, and every texture of a terrain its
  // terrain and its corner mask (0 for the main texture, k + 1 for an item
  // of border list k) with its item index.
  void LinkTerrains();

 private:
  void ReadTileset(const SGameDataArchiveContext& context, STileset& tileset);
  void WriteTileset(IPropertyArchive* pArchive, const STileset& tileset) const;

  CXxxDArray<STileset> m_Tilesets;
  CXxxDArray<STerrain> m_Terrains;
  CXxxDArray<SLevel> m_Levels;
};
