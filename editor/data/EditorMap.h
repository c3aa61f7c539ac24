// A map of the open scenario as the editor keeps it: the game's map with the
// terrain height split into the layers the tools paint (base, cliff, base
// offset, base level), the cliff tools' arrays and the cliff-piece grid. The
// shown heights are rebuilt from the layers after every edit; the black
// frame fades the map's edge; a map can be resized with its content moved.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/terrain/CliffModel.h"
#include "world/map/Map.h"
#include "world/math/WorldIds.h"

class CCliffFitter;
class CEditorDocument;
struct CEntityAreaBox;
struct SEntityType;
struct SMapLocation;
struct SStartLocation;
struct STerrain;

// An inclusive rectangle of cells, and one of image pixels.
struct CellRect {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using PixelRect = CellRect;

// Editor-property flag of a placed entity: it keeps its own height.
inline constexpr DWORD kEditorEntityKeepsHeight = 0x10;
// Type flags the map's entity walk reads.
inline constexpr DWORD kEditorTypeCliffElement = 0x4000;
inline constexpr DWORD kEditorTypeFlatBase = 0x10000;
inline constexpr DWORD kEditorWalkSkipMask = 0x6C000;
// The black frame's colour and intensity, and the values of the boundary
// mask.
inline constexpr DWORD kEditorFrameColor = 0xFF000000u;
inline constexpr BYTE kEditorFrameIntensity = 100;
inline constexpr BYTE kBoundaryMaskOutside = 0;
inline constexpr BYTE kBoundaryMaskBand = 127;
inline constexpr BYTE kBoundaryMaskInside = 255;
// The scenario file version from which cliffs are of the current kind.
inline constexpr DWORD kScenarioVersionCurrentCliffs = 16;
// The message of a map found holding cliffs of the old kind.
inline constexpr const char* kLegacyCliffsText = "Map \"%s\" holds cliffs of an old scenario version.";

// What the map's placed entities tell the height rebuild.
struct SEditorEntityProps {
  DWORD dwFlags = 0;
  float fHeightOffset = 0.0f;
};

// The map's ties to the rest of the editor: the entity world, the building
// bases of the object tools, the placed entities' properties, the light
// tool and the view. The program installs the real one; tests a fake.
class IEditorMapSite {
 public:
  virtual ~IEditorMapSite() = default;
  // The entities standing on the map, in slot order.
  virtual void CollectEntities(CEditorMap& map, std::vector<SEntity*>& out) = 0;
  // The type's square-base footprint for the direction index (cell
  // offsets); false for none.
  virtual bool GetFootprint(const SEntityType* type, int direction, std::vector<CellPos>& cells) = 0;
  virtual bool HasBuildingBase(const SEntityType* type) = 0;
  // Applies the type's building base to the map; the ground height.
  virtual float ApplyBuildingBase(CEditorMap& map, SEntity* entity, LONG column, LONG row, int direction,
                                  float height) = 0;
  // The wall piece record the entity carries, or null.
  virtual CEntityAreaBox* GetShapePlacement(const SEntity* entity) = 0;
  virtual SEditorEntityProps GetEditorProperties(const SEntity* entity) = 0;
  virtual int GetDirectionIndex(const SEntity* entity) = 0;
  // Sets the entity's height (plus its fly height for flying types) and
  // places it again at the same x and y so that its centre follows.
  virtual void SetEntityHeight(SEntity* entity, float height) = 0;
  // The world's move of the map's entities by (dx, dy) after a resize.
  virtual void MoveEntities(CEditorMap& map, LONG width, LONG height, LONG dx, LONG dy) = 0;
  virtual void DeselectLights(CEditorMap& map) = 0;
  // The active view's refresh after the map changed shape.
  virtual void RefreshView(CEditorMap& map) = 0;
};

// The editor's site (null: none; the operations that need it do nothing
// with entities).
void SetEditorMapSite(IEditorMapSite* site);
IEditorMapSite* GetEditorMapSite();

// The document side of a resize: its undo history, its locations and the
// shared buffers of the editor.
class IEditorMapDocument {
 public:
  virtual ~IEditorMapDocument() = default;
  virtual CEditorDocument* GetUndoBuffer() = 0;
  virtual std::vector<SMapLocation>* GetMapLocations() = 0;
  // The 14 start locations.
  virtual SStartLocation* GetStartLocations() = 0;
  virtual void CheckStartLocations(bool ask) = 0;
  // Grows the shared cursor-cell buffer to at least count bytes.
  virtual void ReserveCursorCells(DWORD count) = 0;
  // The first terrain texture of the map's terrain set (its tile set and
  // terrain type), nulls for none.
  virtual void GetFirstTerrain(CEditorMap& map, const STextureTileSet** tiles, const STerrain** terrain) = 0;
};

// The terrain palette's option "Edit camera height".
void SetEditCameraHeight(bool on);
bool IsEditCameraHeightOn();
// Height strokes change camera heights: the option is on and the map is a
// camera height map.
bool IsCameraHeightEditing(const CMap* map);

// Where the editor's allocations of a map go: a test makes the nth one from
// now fail (0: none fails).
void SetEditorMapAllocFailure(int nth);

// The terrain tools' record of a map.
struct SEditorTerrainToolRecord {
  LONG iWidth = 0;
  LONG iHeight = 0;
  CEditorMap* pMap = nullptr;
};

class CEditorMap : public CMap {
 public:
  CEditorMap(LONG width, LONG height, SMapChainOwner* scenario);
  CEditorMap(const CEditorMap&) = delete;
  CEditorMap& operator=(const CEditorMap&) = delete;
  ~CEditorMap() override;

  // Every per-vertex array sized to the vertex count and zeroed.
  void ResetLayers();
  // The shown heights from the layers, buildings flattening the ground and
  // entities following it; the cells recomputed (only those whose corners
  // changed when the previous heights are given); the static lights on the
  // cells under them. Returns the number of static light records.
  int RebuildHeights(bool recalcCells, const CellRect* rect, const float* previousHeights);
  // The same after an edit that changed the base and cliff layers only at
  // the corners of the cells (clamped to the map) since the last rebuild:
  // the layers summed and the entities placed again only where that can
  // change anything (the vertices of the cells and the footprints of the
  // entities that stand on them), their cells recomputed; every other
  // vertex, cell and entity is left as the whole map's rebuild leaves it.
  // An entity with a building base makes it the whole map's rebuild with
  // the cells of those corners recomputed. Returns
  // the number of static light records.
  int RebuildHeightsIn(const CellRect& cells);
  // Forgets what the bounded rebuild keeps per entity type (its building
  // base, its footprint's extent per direction); every whole-map rebuild
  // does it too.
  void ForgetFootprintExtents() {
    m_FootprintExtents.clear();
    m_TypeBases.clear();
  }
  // Flattens the shown ground under the type's footprint to the base
  // layer's average there; returns the average of base and cliff layers (an
  // empty footprint, or one wholly off the map, changes nothing and returns
  // the base and cliff height of the placement vertex).
  float FlattenUnderFootprint(const SEntityType* type, LONG column, LONG row, int direction);
  // The bilinear base + cliff height at a point (vertex indices held inside
  // the grid).
  float GetLayeredGroundHeight(float x, float y) const;
  float GetVertexGroundHeight(DWORD vertex) const;
  void ClampBoundaries();
  void MarkChanged() { m_bChanged = 1; }
  void RegisterWithCliffPlacement();

  // The black frame on the four outermost vertex rows and columns.
  void ApplyEdgeFrame();
  // Clears the frame of a colour array of columns x rows vertices; nothing
  // on a map without the frame unless forced.
  void ClearEdgeFrame(SMapVertexColor* colors, LONG columns, LONG rows, bool force) const;
  // Clears the mask bytes of the rectangle (row by row, the rectangle's
  // width) that lie in the frame.
  void ClipToFrame(const CellRect& rect, BYTE* mask) const;
  // The dimming mask of the boundaries: the source cells sampled onto the
  // target pixels of an 8-bit image.
  void RenderBoundaryMask(const CellRect& source, BYTE* image, LONG pitch, LONG imageHeight,
                          const PixelRect& target) const;
  // After loading: marks old-kind cliffs (warning through the status bar
  // and the log) and rebuilds the footprint grid.
  void CheckLegacyCliffs(DWORD fileVersion);

  // A new size with the old content at (dx, dy). Every new buffer is made
  // first: an allocation failure throws the memory control's exception and
  // leaves the map and the document's history as they were.
  void Resize(IEditorMapDocument& document, LONG width, LONG height, LONG dx, LONG dy);

  // The whole map's cell summaries and vertex normals, as
  // RecalcCells(nullptr, nullptr) gives them, byte for byte; a cell whose
  // triangles face straight up skips the square roots.
  void RecalcAllCells();
  // The cells with a corner whose height differs from the previous heights
  // (a NaN on either side counts as different) recomputed, in row order.
  void RecalcChangedCells(const float* previousHeights);

  // The entities the height rebuild walks, in slot order.
  void WalkEntities(std::vector<SEntity*>& out);
  // Whether the walk takes the entity.
  static bool WalkTakes(const SEntity* entity, IEditorMapSite* site);

  std::unique_ptr<SEditorTerrainToolRecord> m_pTerrainTool;
  std::vector<float> m_BaseHeights;
  std::vector<float> m_CliffHeights;
  std::vector<float> m_BaseOffsets;
  std::vector<float> m_BaseLevels;
  std::vector<DWORD> m_CliffToolA;
  std::vector<DWORD> m_CliffToolB;
  std::unique_ptr<CCliffFootprintGrid> m_pFootprints;
  // One per cell: the cliff squares, the general selection and the cliff
  // selection mask (0 or 255 each). A resize starts them empty.
  std::vector<SCliffSquare> m_CliffSquares;
  std::vector<BYTE> m_GeneralSelection;
  std::vector<BYTE> m_CliffSelectionMask;
  // Set by CheckLegacyCliffs.
  bool m_bLegacyCliffs = false;
  // The cliff fitter's ramps and vertex offsets (made on first use).
  std::unique_ptr<CCliffFitter> m_pCliffFitter;
  // The light tool's state of the map: the current light (shown in the
  // panel, carrying the manipulator) and the light under the cursor, as
  // indices into the light list (-1: none), and the placing preview.
  LONG m_lCurrentLight = -1;
  LONG m_lHoverLight = -1;
  MapLight m_LightPreview;
  bool m_bLightPreviewShown = false;

 private:
  // An inclusive box of vertices (empty when x0 > x1).
  struct SVertexBox {
    LONG x0;
    LONG y0;
    LONG x1;
    LONG y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
    bool Meets(const SVertexBox& o) const {
      return !Empty() && !o.Empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
    bool Holds(LONG x, LONG y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  };
  // The cell offsets' extent of a type's footprint in one direction.
  struct SFootprintExtent {
    const SEntityType* type;
    int direction;
    bool any;
    LONG dx0;
    LONG dy0;
    LONG dx1;
    LONG dy1;
  };
  // An entity the bounded rebuild looks at: the vertices its ground is read
  // from and those it writes.
  struct SEntityReach {
    SEntity* entity;
    CEntityAreaBox* shape;
    SVertexBox reads;
    SVertexBox writes;
  };
  float FlattenClipped(const SEntityType* type, LONG column, LONG row, int direction, const SVertexBox* clip);
  const SFootprintExtent& FootprintExtent(IEditorMapSite* site, const SEntityType* type, int direction);
  // Whether the type has a building base (asked of the site once a type).
  bool TypeHasBase(IEditorMapSite* site, const SEntityType* type);
  int PlaceStaticLights();

  std::vector<SEntity*> m_WalkBuffer;
  std::vector<CellPos> m_FootprintBuffer;
  std::vector<SFootprintExtent> m_FootprintExtents;
  std::vector<std::pair<const SEntityType*, bool>> m_TypeBases;
  IEditorMapSite* m_pExtentSite = nullptr;
  std::vector<SEntityReach> m_ReachBuffer;
  // Scratch of the cell recomputations, kept between calls: per cell its
  // diagonal and flat bits with kCellFacesUp when both triangle normals are
  // exactly (0, 1, 0) up to the sign of 0, and the two normals of the
  // others.
  static constexpr BYTE kCellFacesUp = 0x80;
  struct SCellNormals {
    Vec3 n[2];
  };
  std::vector<BYTE> m_CellKinds;
  std::vector<SCellNormals> m_CellNormals;
  std::vector<BYTE> m_VertexMoved;
};
