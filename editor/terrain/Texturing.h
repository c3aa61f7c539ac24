// The terrain texturing tool of the texturing page (command 1205): a drag
// with the texture brush blends the terrain type chosen in the "Terrains"
// tree into the texture records of the vertices under the brush, one undo
// action "Terrain texturing" per drag. The tree lists the usable terrain
// types of the map's tileset sorted by name, or only the favourite ones; a
// right click adds a terrain to the favourites (or, with them shown,
// removes it).
//
// One undo block per painted step: the terrain's saved area (CTerrain::
// SaveArea), a rectangle x0, y0, x1, y1 of 32-bit values followed by the
// texture record of every vertex x0..x1 + 1 by y0..y1 + 1, column by
// column; a replay exchanges the records with the live ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/tools/EditAction.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Types.h"

class BrushWeightMap;
class CMap;
class CTerrain;
struct STerrainTexture;
class CTilesetTable;
struct STerrain;
struct STileset;

inline constexpr int kTexturingToolButton = 1205;
inline constexpr int kTexturingGroup = 1202;
inline constexpr int kTexturingCaption = 1206;
inline constexpr int kTexturingKeepUpperBox = 1337;
inline constexpr int kTexturingFavouritesBox = 1338;
// The tree's state images: 14 pixels wide each.
inline constexpr int kTexturingStateImages = 368;
inline constexpr int kTexturingStateImageWidth = 14;
inline constexpr std::uint32_t kTexturingToolFlags = 0x152011;
inline constexpr int kTexturingBorderRadius = 5;
inline constexpr char kTexturingStrokeName[] = "Terrain texturing";
inline constexpr char kTexturingCaptionText[] = "Terrains:";
inline constexpr char kTexturingCaptionSuffix[] = " terrains:";
// The most favourites the settings keep.
inline constexpr std::size_t kFavouriteTerrainMax = 256;

// The tags of the texturing sheet (block 20, sheet 70) the tool keeps.
namespace texturing_settings {
inline constexpr std::uint32_t kKeepUpperLayers = 60;
inline constexpr std::uint32_t kShowFavourites = 70;
inline constexpr std::uint32_t kFavourites = 75;
}  // namespace texturing_settings

struct STexturingOptions {
  bool keepUpperLayers = false;
  bool showFavourites = false;
};
STexturingOptions& TexturingOptions();
// The defaults, the favourites emptied.
void ResetTexturingOptions();
// The two boxes from the settings and back into them. The favourites live
// in the settings' list itself; loading passes it through
// FavouriteTerrainsFromWords.
void LoadTexturingOptionsFromSettings();
void StoreTexturingOptionsInSettings();
// The favourite terrain ids (dwId), each once: the settings' list.
std::vector<DWORD>& FavouriteTerrains();

// The favourites of stored words: each id once in the order first seen, 0
// left out, cut at kFavouriteTerrainMax.
std::vector<DWORD> FavouriteTerrainsFromWords(const std::vector<std::uint32_t>& words);
// The words of stored bytes (little-endian, 4 bytes each); false, and the
// list empty, when the size is not a multiple of 4.
bool FavouriteWordsFromBytes(const BYTE* data, std::size_t size, std::vector<std::uint32_t>* words);
// Appends the id unless it is listed or the list is full; true when added.
bool AddFavouriteTerrain(std::vector<DWORD>& list, DWORD id);
// True when the id was listed.
bool RemoveFavouriteTerrain(std::vector<DWORD>& list, DWORD id);
// The ids that are no usable terrain of the tileset leave the list.
void DropUnknownFavourites(std::vector<DWORD>& list, const STileset* tileset);

// Whether the tree lists the terrain type: a record with an id (a type
// whose layer the terrain has no list for paints nothing).
bool TerrainUsableInTree(const STerrain* terrain);

// Where the tool finds the map's tileset and the terrain table its indexes
// count in: a tileset and table installed by a test, else the game data's
// tileset of the map and its table. Installing null, null goes back.
void SetTexturingTerrainSource(const STileset* tileset, CTilesetTable* table);
const STileset* TexturingTilesetOf(const CMap* map);
CTilesetTable& TexturingTerrainTable();

// The terrain's update rectangle set to the brush's weighted vertices
// (above 1), its low corner one vertex further out; false when none.
bool SetTextureAreaOfWeights(CTerrain& terrain, const BrushWeightMap& weights);
// The type painted over the update rectangle with the brush's weights
// (mask: the buffer of cell weights the terrain reads, resized to the map).
void PaintTextureArea(CTerrain& terrain, const BrushWeightMap& weights, const STerrain* type, bool keepUpperLayers,
                      std::vector<BYTE>& mask);

// The size of a saved texture area block by its rectangle (the header
// alone for an empty one); 0 for a rectangle the terrain cannot hold.
std::size_t SavedTextureAreaSize(const CTerrain& terrain, const void* block);

class CTerrainTexturingTool final : public CEditTool {
 public:
  CTerrainTexturingTool();
  void Shutdown() override;
  void ResetOptions() override;
  void InitPalette() override;
  void RegisterVariables() override { LoadTexturingOptionsFromSettings(); }
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void OnTilesetChanged(CEditorView* view) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // The tree of the page (null before the page exists).
  HWND Tree() const;
  // Empties the tree and lists the terrains again, the selection kept.
  void FillTree(CEditorView* view);
  // The selected item's terrain becomes the chosen one; with tree events
  // on, the minimap previews and the tool becomes current.
  void SelectTerrainFromTree();
  // The right click at a client point of the tree.
  void ToggleFavouriteAt(POINT client);
  // One painted step with the brush stamped; false when the undo buffer
  // refused its block or the terrain could not be brought up to date.
  bool Paint(CEditorView* view);
  // The chosen terrain's index in the terrain table (-1: none).
  int TerrainIndex() const { return terrainIndex_; }
  // The chosen terrain's main texture (null with none chosen).
  const STerrainTexture* ChosenTexture() const;
  void SetTerrainIndex(int index) { terrainIndex_ = index; }
  bool Painted() const { return painted_; }

 private:
  void SetVertexPicking();
  void SelectTreeItemOfIndex(int index);

  int terrainIndex_ = -1;
  LONG cursorX_ = -1;
  LONG cursorY_ = -1;
  void* undoData_ = nullptr;
  bool painted_ = false;
  bool treeEvents_ = true;
  HIMAGELIST imageList_ = nullptr;
  // The brush weights of the cells, row by row, as the terrain paints them.
  std::vector<BYTE> mask_;
};
CTerrainTexturingTool& TerrainTexturingTool();
