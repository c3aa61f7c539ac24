/*
 * Shows the sight data of the map on a debug page, as text and as drawings. Update takes the
 * selected entity and the cursor from the page source and passes them to the parts that are
 * visible. The selection decides whose view is read, and the cursor decides which map and which
 * cells. Drawings go through BeginDrawing, which picks the canvas and wipes the old content;
 * single cells are read through SightPageCell, which answers null where there is nothing to read.
 */
#include "world/attributes/sight/SightDebugNode.h"

#include <cstdio>

#include "core/system/FloatRounding.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/worldgrid/WorldGrid.h"

CSightDebugNode* g_pSightDebugNode = nullptr;

namespace {

// While this is set it takes the place of the node's own canvas; null switches back to that one.
IDebugPageCanvas* g_pSightPageCanvas = nullptr;

// Player flags that mark an observer (the slot exists and watches).
constexpr DWORD kSightPageObserverFlags = 0x104;

// Turns a missing text into an empty one, because the result is printed with %s.
const char* SightPageName(const SEntity* entity) {
  const char* text = entity->strName.GetText();
  return text != nullptr ? text : "";
}

// A sight cell is 2 world units wide: 7.0 gives cell 3. Rounding down sends -0.5 to cell -1, which
// SightPageCell rejects, where cutting off the fraction would give cell 0.
LONG SightPageCellOf(float worldCoordinate) { return XxxFloatToIntDown(worldCoordinate / 2.0f); }

// The player whose view the node shows: the selected entity's owner, else 0.
int SightPagePlayer(const SEntity* selected) { return selected != nullptr ? selected->Owner : 0; }

// The view record of a sight cell in the player's own view of the layers
// (null without one, or outside the map).
const SVisibilityCell* SightPageCell(const SSightLayers& layers, int player, LONG x, LONG y) {
  const CPlayerVisibilityLayer* view = layers.IsValid() ? layers.pGrid->GetOwnPlayerView(player) : nullptr;
  // Negative cells must stop here, since the cast to DWORD below would make huge indices of them.
  if (view == nullptr || x < 0 || y < 0) return nullptr;
  return view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
}

// The grid of the primary map: the first level of the game with one.
const CMapGrid* SightPagePrimaryGrid() {
  for (CWorldAttribute* world : GetWorldAttributes()) {
    const SSightLayers layers = GetSightLayers(world);
    if (layers.IsValid()) return layers.pGrid;
  }
  return nullptr;
}

}  // namespace

void SetSightPageCanvas(IDebugPageCanvas* canvas) { g_pSightPageCanvas = canvas; }

// Sets a bit for each player slot that uses the same view object as the given player. If players 1
// and 3 share one view, both get 0x2 + 0x8 = 0xA. The answer is 0 without a grid or a view.
DWORD GetSightGroupWord(const CMapGrid* grid, int player) {
  const CPlayerVisibilityLayer* view = grid != nullptr ? grid->GetPlayerView(player) : nullptr;
  if (view == nullptr) return 0;
  DWORD word = 0;
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (grid->GetPlayerView(i) == view) word |= 1u << i;
  return word;
}

// The order counts: a drawing's index selects its name here, its element and its place on the
// canvas.
const char* const CSightDebugNode::kDrawingNames[kDrawingCount] = {"Range", "SightSet", "Fog", "DetectorFog"};

CSightDebugNode::CSightDebugNode(CDebugNode* parentNode)
    : CDebugNode("Sight", parentNode),
      m_Info("TextInfo", this, false, kInfoLines),
      m_Groups("SightGroups", this, false, kGroupLines) {
  for (int i = 0; i < kDrawingCount; ++i) {
    m_apDrawings[i] = new CDebugGfxElement(kDrawingNames[i], this, false);
    // The canvas gets the same pointers that the array holds, under the same indices, so a drawing
    // call with an index reaches the element of that name.
    m_Canvas.SetElement(i, m_apDrawings[i]);
  }
}

CSightDebugNode::~CSightDebugNode() {
  // The global may already point to the node of another controller, which must stay.
  if (g_pSightDebugNode == this) g_pSightDebugNode = nullptr;
  for (CDebugGfxElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

// Answers null for a hidden drawing, so callers skip the work. Otherwise the element is cleared
// first, and each update draws afresh.
IDebugPageCanvas* CSightDebugNode::BeginDrawing(int index) {
  if (!m_apDrawings[index]->IsVisible()) return nullptr;
  IDebugPageCanvas* canvas = g_pSightPageCanvas != nullptr ? g_pSightPageCanvas : &m_Canvas;
  canvas->Clear(index);
  return canvas;
}

void CSightDebugNode::Update() {
  IShapePageSource* source = GetShapePageSource();
  const SEntity* selected = source != nullptr ? source->GetSelectedEntity() : nullptr;
  MapPos cursor;
  const bool hasCursor = source != nullptr && source->GetCursor(&cursor);
  if (m_Info.IsVisible()) UpdateInfo(selected, hasCursor ? &cursor : nullptr);
  // BeginDrawing runs before the selection is tested, so the old circle goes even when nothing is
  // selected any more.
  if (IDebugPageCanvas* canvas = BeginDrawing(kRange); canvas != nullptr && selected != nullptr) {
    const float range = g_pCASight != nullptr ? static_cast<float>(g_pCASight->GetSightRange(selected)) : 0.0f;
    // The range counts cells and the circle wants world units, so a range of 8 is drawn with a
    // radius of 16.
    canvas->Circle(kRange, selected->fpCenterPos, 2.0f * range, kRangeColour);
  }
  if (m_Groups.IsVisible()) UpdateGroups();
  // "SightSet" has nothing to draw.
  if (hasCursor)
    for (int element : {kFog, kDetectorFog}) DrawCells(element, selected, cursor);
}

// Prints the cell under the cursor first and then the selected entity; either can be missing
// without hiding the other. A cell without a view record prints zeros.
void CSightDebugNode::UpdateInfo(const SEntity* selected, const MapPos* cursor) {
  m_Info.Clear();
  const int player = SightPagePlayer(selected);
  if (cursor != nullptr) {
    const LONG x = SightPageCellOf(cursor->fp.x);
    const LONG y = SightPageCellOf(cursor->fp.y);
    const SVisibilityCell* cell = SightPageCell(GetEntitySightLayers(cursor->eidMap.Resolve()), player, x, y);
    m_Info.Printf("check pos %d %d for player %d seen %d  fog %d  detector %d", static_cast<int>(x),
                  static_cast<int>(y), player, cell != nullptr ? cell->ucLitCount : 0,
                  cell != nullptr ? cell->ucStamp : 0, cell != nullptr ? cell->GetDetectorCount() : 0);
  }
  if (selected == nullptr) return;
  m_Info.Printf("\nEntityID: %d  %s", static_cast<int>(selected->Id.wId), SightPageName(selected));
  const CSightPart* part = CASight::GetSightPart(selected);
  const CSightMarker* marker = part != nullptr ? part->m_pViewMarker.get() : nullptr;
  if (marker == nullptr || g_pCASight == nullptr) return;
  // The range is whole; the cast to double is there because %.2f requires one.
  m_Info.Printf("\nsight range: %.2f  base pos: %d %d", static_cast<double>(g_pCASight->GetSightRange(selected)),
                static_cast<int>(marker->m_sEyeX), static_cast<int>(marker->m_sEyeY));
  m_Info.Printf("\nshare vision:");
  for (BYTE group : part->m_aucGroups) {
    // The first free entry ends the list, so the shares have to stand together at its front.
    if (group == kSightGroupFree) break;
    m_Info.Printf("PlayerShare:  %d", static_cast<int>(group));
  }
}

void CSightDebugNode::UpdateGroups() {
  m_Groups.Clear();
  m_Groups.Printf("SightGroups on PrimaryMap: \n");
  const CMapGrid* grid = SightPagePrimaryGrid();
  // Slots past the player records have no flags to show them by.
  for (int player = 0; player < kRelationPlayerCount && player < kPlayerSlotCount; ++player) {
    const SPlayerRecord& record = g_aPlayerRecords[player];
    if ((record.dwFlags & kPlayerFlagExisting) == 0) continue;
    const DWORD word = GetSightGroupWord(grid, player);
    // A word other than 0 also proves that the grid exists, which the lines below rely on when
    // they use it without a test.
    if (word == 0) continue;
    // The default view is tested first, so an observer who uses it is listed as "All visible".
    if (grid->GetPlayerView(player) == grid->m_pDefaultView)
      m_Groups.Printf("%d player sightgroup: All visible", player);
    else if ((record.dwFlags & kSightPageObserverFlags) == kSightPageObserverFlags)
      m_Groups.Printf("%d player sightgroup: Observer", player);
    else
      m_Groups.Printf("%d player sightgroup: 0x%x", player, static_cast<unsigned>(word));
  }
}

// Writes the value of each cell in a square around the cursor. The player comes from the
// selection, but the layers come from the cursor's map.
void CSightDebugNode::DrawCells(int element, const SEntity* selected, const MapPos& cursor) {
  IDebugPageCanvas* canvas = BeginDrawing(element);
  if (canvas == nullptr) return;
  const SSightLayers layers = GetEntitySightLayers(cursor.eidMap.Resolve());
  const int player = SightPagePlayer(selected);
  const LONG x0 = SightPageCellOf(cursor.fp.x) - kFogSquare / 2;
  const LONG y0 = SightPageCellOf(cursor.fp.y) - kFogSquare / 2;
  for (LONG y = y0; y < y0 + kFogSquare; ++y)
    for (LONG x = x0; x < x0 + kFogSquare; ++x) {
      // The copy keeps the cursor's map, and only its cell changes. Positions count world units,
      // so sight cell 5 is tested at 10.
      MapPos at = cursor;
      at.sp.x = static_cast<SHORT>(2 * x);
      at.sp.y = static_cast<SHORT>(2 * y);
      if (!at.IsInPlayableArea(0)) continue;
      const SVisibilityCell* cell = SightPageCell(layers, player, x, y);
      if (cell == nullptr) continue;
      const int value = element == kFog ? cell->ucStamp : cell->GetDetectorCount();
      // Cells with 0 get no label, which keeps the page readable.
      if (value == 0) continue;
      char text[16];
      std::snprintf(text, sizeof text, "%d", value);
      // The label stands in the middle of the cell: cell 5 covers 10 to 12 and gets its label at
      // 11, at the height of the terrain.
      const Vec3 centre{2.0f * static_cast<float>(x) + 1.0f, 2.0f * static_cast<float>(y) + 1.0f,
                        layers.TerrainHeight(x, y)};
      canvas->Label(element, centre, text, 1.0f, element == kFog ? kFogColour : kDetectorColour);
    }
}
