// The ground-texture model of one map: per vertex the terrain types that
// cover the ground and their weights, composed per cell into up to four
// texture entries of the map's cell records. Run-time changes of the ground
// (building bases, spreading ground, ground-forcing objects) end in the
// dirty-cell queue, which the game server's frame flushes.
#pragma once

#include <cstddef>
#include <memory>

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/terrain/TerrainLayers.h"

class CChunkArchive;
class CMap;
class CTilesetTable;
struct SEntity;
struct SEntityType;
struct STerrain;
struct STerrainTexture;
struct SBorderTextureList;

// States of a terrain.
inline constexpr DWORD TERRAIN_STATE_NONE = 0;
inline constexpr DWORD TERRAIN_STATE_CONSTRUCTED = 1;
inline constexpr DWORD TERRAIN_STATE_FILLING = 2;
inline constexpr DWORD TERRAIN_STATE_READY = 3;
inline constexpr DWORD TERRAIN_STATE_COMPOSING = 4;

inline constexpr int kTerrainScratchCapacity = 50;
inline constexpr DWORD kTerrainSpreadListCapacity = 40000;
inline constexpr int kTerrainSpreadRadii = 26;
inline constexpr int kTerrainBuildingBaseTerrains = 5;
// The game control's flag that keeps building bases off the ground.
inline constexpr DWORD kTerrainGameFlagNoBases = 0x20000;
// The game's visibility setting that shows everything.
inline constexpr int kTerrainVisibilityAll = 2;

// The spread radius (in cells) of a radius index 0 to 25.
float TerrainSpreadRadius(int index);

// The visual generator of texture and variant choices: 0 to 32767. It is
// never the synchronised stream; tests install their own.
using PFNTERRAINRANDOM = int (*)();
int TerrainRandom();
// Installs a generator (null: ours); returns the one installed before.
PFNTERRAINRANDOM SetTerrainRandom(PFNTERRAINRANDOM generator);
void SeedTerrainRandom(DWORD seed);

// The terrain types the model looks up by id: the game data's table unless
// another one is installed (null: the game data's). Returns the one before.
CTilesetTable* SetTerrainTypeTable(CTilesetTable* table);
const STerrain* FindTerrainType(DWORD dwId);

// What the running game tells the ground that lives outside it: the game
// control's flag word and visibility setting (0 hides the terrain, 1 shows
// the explored map, 2 shows everything). Set by the game's control; the
// defaults are those of a game without them.
struct STerrainGameState {
  DWORD dwGameControlFlags = 0;
  int iVisibility = 1;
};
extern STerrainGameState g_TerrainGameState;

struct STerrainCellPos {
  WORD x;
  WORD y;
};

struct STerrainScratchEntry {
  const STerrain* pTerrain;
  const STerrainTexture* pTexture;
  float afWeight[4];
  BYTE ucMask;
};

class FootprintPool;
struct TerrainVertex;

// The editor's counts of a terrain's types: counts emptied, then 1 added at
// a type's index for every list of every record that names it.
void CountTextureUse(const CTerrain& terrain, std::vector<DWORD>& counts);
// Both texture lists of one record copied to another.
void CopyCellTextureLists(TerrainVertex& target, const TerrainVertex& source);

class CTerrain {
 public:
  explicit CTerrain(CMap* map);
  // A terrain for a new map: filled with one terrain, then the source's
  // vertices pasted whole at the offset (dx, dy); ready afterwards.
  CTerrain(CMap* map, const STerrain* fill, const CTerrain& source, LONG dx, LONG dy);
  CTerrain(const CTerrain&) = delete;
  CTerrain& operator=(const CTerrain&) = delete;
  ~CTerrain();

  void Release();

  // Set-up.
  void ResolveFixedTerrains();
  void FillWithTerrain(const STerrain* terrain);
  void BuildFromCells();
  void ImportFromCells();
  void PasteVertices(const CTerrain& source, LONG x0, LONG y0, LONG x1, LONG y1, LONG dx, LONG dy);
  void ResetSpread();
  void ChooseCellVariants();
  // Resolve the fixed terrains, reset the spread, state 3.
  void ReSetup();
  // The update rectangle from a per-vertex byte array (bytes above 1).
  void SetUpdateRectFromBytes(const BYTE* vertexBytes);
  void SetUpdateRect(LONG x0, LONG y0, LONG x1, LONG y1);

  // Composition.
  void ComposeCell(LONG x, LONG y, BYTE force);
  void MarkCellDirty(LONG x, LONG y);
  void VertexChanged(LONG x, LONG y);
  void FlushDirtyCells();
  void RebuildAll();
  void Think();
  void EnterSaveMode();
  void LeaveSaveMode();
  void SetLiveView(bool live);

  // Vertex look-ups.
  TerrainVertex* GetVertex(LONG x, LONG y);
  const TerrainVertex* GetVertex(LONG x, LONG y) const;
  bool IsVertexInside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < m_iColumns && y < m_iRows; }
  bool IsCellInside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < m_iColumns - 1 && y < m_iRows - 1; }
  const TerrainLayerList* GetSlotList(const TerrainVertex* vertex, int slot) const;
  float GetSlotWeight(const TerrainVertex* vertex, int slot) const;
  // Recomputes the presence flags; true when they changed.
  bool UpdatePresenceFlags(TerrainVertex* vertex) const;
  // The flags other views read.
  BYTE GetShownFlags(const TerrainVertex* vertex) const;
  void UpdateBorderFlag(LONG x, LONG y);
  // The sight code: a cell the local player starts or stops seeing.
  void OnCellRevealed(LONG x, LONG y);
  void OnCellHidden(LONG x, LONG y);

  // The terrain chunk (sub-chunk 0x9010750 of the map block).
  void WriteChunk(CChunkArchive& ar);
  // Reads the current sub-chunk's payload, whose records cover a vertex
  // grid of fileColumns x fileRows (0: the terrain's own); a damaged
  // payload throws the format error 0x80048811 and leaves the terrain as it
  // was.
  void ReadChunk(CChunkArchive& ar, LONG fileColumns = 0, LONG fileRows = 0);
  // The payload itself; WritePayload normalises the lists first.
  std::vector<BYTE> WritePayload();
  // ReadPayload throws 0x80048811 for a payload shorter than its records
  // (the terrain then stays as it was). idsInUse, when given, collects the
  // palette's ids that it does not hold yet.
  void ReadPayload(const BYTE* data, std::size_t size, std::vector<DWORD>* idsInUse = nullptr, LONG fileColumns = 0,
                   LONG fileRows = 0);

  // Run-time ground.
  void ApplyAndFlush(const SEntity* entity, int baseKind, float delta, BYTE whole);
  void ApplyBuildingBase(const SEntity* entity, int baseKind, float delta, BYTE whole);
  void AddSpreadSource(const SEntity* entity);
  void RemoveSpreadSource(const SEntity* entity);
  // RemoveSpreadSource, then in state 4 spread steps until both waves end.
  void RemoveSpreadSourceAndSettle(const SEntity* entity);
  void SpreadStep();
  void EvaluateCellObjects(LONG x, LONG y);
  // One object of a type standing on the cell: a type with flag 0x4000
  // locks the corners and, by its name, forces the raised ones.
  void ApplyCellObject(LONG x, LONG y, const SEntityType* type);
  void OnCellObjectsChanged(LONG x, LONG y);
  void SetVertexOverride(LONG x, LONG y, const TerrainVertex* overrideVertex);
  void SetVertexLock(LONG x, LONG y, BYTE lock);
  void AddOverlayWeight(LONG x, LONG y, const STerrain* terrain, float delta);
  // Without a wave: +1 or -1 to target and current value over a source's
  // circle, or over the cells of a building-base list at the origin.
  void EditSpreadCircle(const SEntity* entity, int delta);
  void EditSpreadBase(const SEntity* entity, int baseKind, int delta);

  // Shared state.
  static const TerrainVertex* GetGroundOverride();
  static const TerrainVertex* GetUpperOverride();
  static const STerrain* GetFixedTerrain(int slot);
  static const STerrain* GetBaseTerrain(int index);
  static void SetNoBaseDraw(bool on);
  static bool GetNoBaseDraw();
  static int CountLiveTerrains();

  DWORD m_dwState = TERRAIN_STATE_NONE;
  CMap* m_pMap = nullptr;
  TerrainVertex* m_pVertices = nullptr;
  LONG m_iColumns = 0;
  LONG m_iRows = 0;
  LONG m_iUpdateX0 = 0;
  LONG m_iUpdateY0 = 0;
  LONG m_iUpdateX1 = 0;
  LONG m_iUpdateY1 = 0;
  BYTE m_bLiveView = 0;
  BYTE m_bRecomposeAll = 0;
  BYTE* m_pDirty = nullptr;
  std::vector<STerrainCellPos> m_DirtyList;
  BYTE* m_pVariants = nullptr;
  // Spread state: shrink (current, next), grow (current, next).
  std::vector<STerrainCellPos> m_aSpread[4];
  DWORD m_dwSpreadCountdown = 0;
  BYTE m_bDiagonal = 0;
  // Cells whose slot-2 texture changed: each one a redraw request for the
  // minimap's slot-2 layer.
  DWORD m_dwSlot2Changes = 0;

  // The editor's texture operations (TerrainEditing.cpp). Records are
  // addressed by column and row of the map's cells; masks hold one byte per
  // map cell, row by row.
  // Paints the type over the update rectangle with the mask's weights
  // (m / 255; below 1.1 / 255 nothing): a ground or upper type into its
  // list, renormalised around it; an overlay type adds 1 to its weight. A
  // ground stroke empties the upper list unless keepOther is set.
  void PaintTexture(const STerrain* type, const BYTE* mask, bool keepOther);
  // Every list entry of one type given to another of the same level.
  void ReplaceTexture(const STerrain* from, const STerrain* to);
  void MarkCellsWithTexture(const STerrain* type, BYTE* mask) const;
  // The first record at or after the start, row by row, listing the type;
  // false (and -1, -1) when none.
  bool FindCellWithTexture(const STerrain* type, LONG startColumn, LONG startRow, LONG* column, LONG* row) const;
  // The bytes SaveArea writes for the update rectangle grown by one column
  // and row: the rectangle and the records, column by column.
  DWORD SaveAreaSize() const;
  // False, and nothing written, when the buffer is smaller.
  bool SaveArea(BYTE* buffer, std::size_t size) const;
  // Exchanges the saved records with the terrain's (twice restores) and
  // rebuilds them. False, and nothing changed, for a buffer whose size or
  // rectangle does not fit this terrain.
  bool SwapArea(BYTE* buffer, std::size_t size);
  // An overlay type alone on its channel at one record.
  void SetCellChannel(const STerrain* type, LONG column, LONG row);
  // One record of a decal: the overlay channel's weight moved by the
  // weight, a result below 0.001 becoming 0.
  void ApplyDecalCell(LONG column, LONG row, int channel, float weight);
  // The building decal of a placed entity (its base of the mode, moved by
  // the weight); the flag is the game's and the editor's build does not
  // read it.
  void ApplyDecal(const SEntity* entity, int mode, float weight, BYTE flag) {
    ApplyBuildingBase(entity, mode, weight, flag);
  }
  // The spreading decal of an entity's type added or removed; in state 4
  // the spreading then settles.
  void AddTypeDecal(const SEntity* entity);
  void RemoveTypeDecal(const SEntity* entity);
  // Every overlay channel made again from the map: weights and spreading
  // cleared, the cells' objects evaluated, the decals of the map's
  // buildings applied, the spreading settled and the records' flags set.
  // The buildings are the entities the caller gives.
  void RebuildChannels(const std::vector<const SEntity*>& buildings);

  // The level's footprints, made at the first request (the map's size in
  // cells).
  FootprintPool& GetFootprints();
  // The level's footprints when they were made, else null (nothing made).
  FootprintPool* FindFootprints() const { return m_pFootprints.get(); }

 private:
  std::unique_ptr<FootprintPool> m_pFootprints;
  friend struct TerrainVertex;

  // The spreading stepped until both waves end (state 4 only).
  void SettleSpread();
  LONG CellWidth() const { return m_iColumns - 1; }
  LONG CellHeight() const { return m_iRows - 1; }
  bool ComposeOverlaySlot(LONG x, LONG y, int slot);
  const STerrainTexture* PickTextureItem(const SBorderTextureList* list, LONG x, LONG y) const;
  void ClearVertexRecords();
  void AppendSpread(int list, LONG x, LONG y);
  // +delta to target and current value of one vertex (direct edits).
  void EditSpreadVertex(LONG x, LONG y, int delta);
};
