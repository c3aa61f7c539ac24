/*
 * Builds a map's cell grid and keeps what each player slot has explored of the map. Grid cells are
 * half map cells, so the grid has twice the map's columns and rows, while the views hold one entry
 * per map cell. Several slots may point at one view, and slots without their own share a default
 * view, so a view is deleted only after its slot has been pointed elsewhere and no other slot
 * holds it. Loading reads and checks everything into buffers before it changes a view or the map.
 */
#include "gameserver/grid/MapGrid.h"

#include <cstring>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/thinkers/ThinkerControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"

namespace {

// Asks for at least one byte. Callers rely on the zero fill: new views start with no explored bits
// and no running fades.
void* GridAlloc(std::size_t size) {
  return XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
}

}  // namespace

LONG g_lVisibilityMode = kVisibilityModeNormal;

// A row of the bitmap belongs to one x and holds one bit per y, rounded up to whole words: a
// height of 40 takes (40 + 31) / 32 = 2 words.
CPlayerVisibilityLayer::CPlayerVisibilityLayer(DWORD dwWidth, DWORD dwHeight, bool bAllSeen)
    : m_dwWidth(dwWidth), m_dwHeight(dwHeight), m_dwWordsPerRow((dwHeight + 31) / 32), m_pExplored(nullptr),
      m_pCells(nullptr) {
  const std::size_t count = static_cast<std::size_t>(dwWidth) * dwHeight;
  const std::size_t words = static_cast<std::size_t>(dwWidth) * m_dwWordsPerRow;
  m_pExplored = static_cast<DWORD*>(GridAlloc(words * sizeof(DWORD)));
  try {
    m_pCells = static_cast<SVisibilityCell*>(GridAlloc(count * sizeof(SVisibilityCell)));
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the first array must be freed
    // here.
    XxxFree(m_pExplored);
    throw;
  }
  if (bAllSeen)
    for (DWORD x = 0; x < dwWidth; ++x)
      for (DWORD y = 0; y < dwHeight; ++y) SetExplored(static_cast<LONG>(x), static_cast<LONG>(y));
}

CPlayerVisibilityLayer::~CPlayerVisibilityLayer() {
  XxxFree(m_pCells);
  XxxFree(m_pExplored);
}

namespace {

// Assembled byte by byte, lowest first, so the record does not depend on the byte order of the
// machine.
DWORD ReadDword(CXxxMemStream& stream) {
  BYTE b[4];
  stream.Read(b, 4);
  return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
         (static_cast<DWORD>(b[3]) << 24);
}

void WriteDword(CXxxMemStream& stream, DWORD value) {
  const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
  stream.Write(b, 4);
}

// The bits of the last word of a row that stand for cells.
DWORD VisibilityLastWordMask(DWORD height) {
  const DWORD used = height % 32;
  // A full last word needs its own case, because (1 << 0) - 1 would mask away all 32 cells. A
  // height of 40 uses 8 bits and gives 0xFF.
  return used == 0 ? 0xFFFFFFFFu : (1u << used) - 1;
}

}  // namespace

std::size_t CPlayerVisibilityLayer::RecordSize(DWORD width, DWORD height) {
  // Two leading counts, then for each x a repeated bit count and its words: 64 x 40 takes 8 + 64 *
  // (4 + 8) = 776 bytes.
  return 8 + static_cast<std::size_t>(width) * (4 + 4 * static_cast<std::size_t>((height + 31) / 32));
}

std::vector<DWORD> CPlayerVisibilityLayer::ReadRecord(CXxxMemStream& stream, DWORD width, DWORD height) {
  const DWORD rows = ReadDword(stream);
  const DWORD bitsPerRow = ReadDword(stream);
  // Checked before anything is allocated: the counts must be the layer's,
  // and the stream must hold every row they announce.
  if (rows != width || bitsPerRow != height) throw CXxxException(XXX_E_STREAMREAD);
  // The two leading counts are already consumed, hence the 8 bytes less.
  if (stream.GetRemaining() < RecordSize(width, height) - 8) throw CXxxException(XXX_E_STREAMREAD);
  const DWORD words = (height + 31) / 32;
  std::vector<DWORD> bits(static_cast<std::size_t>(width) * words, 0);
  for (DWORD x = 0; x < rows; ++x) {
    if (ReadDword(stream) != height) throw CXxxException(XXX_E_STREAMREAD);
    for (DWORD w = 0; w < words; ++w) {
      DWORD word = ReadDword(stream);
      // Bits past the height are dropped because NoteExploringPlayers tests whole words and would
      // take a stray one for an explored cell.
      if (w + 1 == words) word &= VisibilityLastWordMask(height);
      bits[static_cast<std::size_t>(x) * words + w] = word;
    }
  }
  return bits;
}

void CPlayerVisibilityLayer::Serialize(CXxxMemStream& stream) {
  if (stream.IsLoading()) {
    // Read into a separate buffer, so a record that fails halfway leaves the bitmap as it was.
    // Only explored bits are in the record, not the cells' stamps and flags.
    const std::vector<DWORD> bits = ReadRecord(stream, m_dwWidth, m_dwHeight);
    if (!bits.empty()) std::memcpy(m_pExplored, bits.data(), bits.size() * sizeof(DWORD));
    return;
  }
  WriteDword(stream, m_dwWidth);
  WriteDword(stream, m_dwHeight);
  for (DWORD x = 0; x < m_dwWidth; ++x) {
    WriteDword(stream, m_dwHeight);
    const DWORD* row = GetRowWords(x);
    for (DWORD w = 0; w < m_dwWordsPerRow; ++w) WriteDword(stream, row[w]);
  }
}

bool CPlayerVisibilityLayer::IsExplored(LONG x, LONG y) const {
  if (x < 0 || y < 0 || static_cast<DWORD>(x) >= m_dwWidth || static_cast<DWORD>(y) >= m_dwHeight) return false;
  // For y = 37 this is word 1 of the row for x, and the test below looks at bit 5.
  const DWORD word = GetRowWords(static_cast<DWORD>(x))[static_cast<DWORD>(y) / 32];
  return (word & (1u << (static_cast<DWORD>(y) % 32))) != 0;
}

void CPlayerVisibilityLayer::SetExplored(LONG x, LONG y) {
  if (x < 0 || y < 0 || static_cast<DWORD>(x) >= m_dwWidth || static_cast<DWORD>(y) >= m_dwHeight) return;
  DWORD* row = m_pExplored + static_cast<std::size_t>(x) * m_dwWordsPerRow;
  row[static_cast<DWORD>(y) / 32] |= 1u << (static_cast<DWORD>(y) % 32);
}

namespace {

BYTE VisibilityNowStamp() { return static_cast<BYTE>(XxxGetGameServerFrame() % 255); }

// d = (now - stamp + 1) as a byte.
BYTE VisibilityFadeAge(const SVisibilityCell* cell) {
  // A stamp set this frame has age 1; a stamp of 18 at frame stamp 20 has age 3.
  return static_cast<BYTE>(VisibilityNowStamp() - cell->ucStamp + 1);
}

// What is left of a running fade (0 without one); an ended one is cleared.
BYTE VisibilityFadeRemainder(SVisibilityCell* cell) {
  if (cell->ucStamp == 0) return 0;
  const BYTE d = VisibilityFadeAge(cell);
  if (d < kVisibilityFadeFrames) return d == 0 ? 0 : static_cast<BYTE>(kVisibilityFadeFrames - d);
  cell->ucStamp = 0;
  return 0;
}

// Dates the new stamp back by what was left of the old fade. A fade broken off at age d thus
// resumes at age kVisibilityFadeFrames - d + 1, the mirrored point, instead of starting over.
void VisibilityRenewStamp(SVisibilityCell* cell, BYTE remainder) {
  const BYTE stamp = static_cast<BYTE>(VisibilityNowStamp() - remainder);
  // 0 is reserved for "no fade", so a computed 0 becomes 255.
  cell->ucStamp = stamp == 0 ? 255 : stamp;
}

}  // namespace

BYTE CPlayerVisibilityLayer::GetFadeFrames(SVisibilityCell* cell) {
  if (cell == nullptr || cell->ucStamp == 0) return 0;
  const BYTE d = VisibilityFadeAge(cell);
  if (d < kVisibilityFadeFrames) return d;
  // Reading also clears an ended fade. The age is a byte and wraps, so a stamp left standing would
  // later look young again.
  cell->ucStamp = 0;
  return 0;
}

void CPlayerVisibilityLayer::MarkSeen(SVisibilityCell* cell, BYTE explored) {
  if (cell == nullptr) return;
  // Must be taken before the stamp is renewed, since it is worked out from the old one.
  const BYTE remainder = VisibilityFadeRemainder(cell);
  if (explored != 0)
    cell->ucFlags = static_cast<BYTE>(cell->ucFlags | kVisibilityExploredBefore);
  else
    cell->ucFlags = static_cast<BYTE>(cell->ucFlags & ~kVisibilityExploredBefore);
  VisibilityRenewStamp(cell, remainder);
}

void CPlayerVisibilityLayer::MarkUnseen(SVisibilityCell* cell) {
  if (cell == nullptr) return;
  // Only the stamp changes here; the explored-before flag stays as the last MarkSeen left it.
  VisibilityRenewStamp(cell, VisibilityFadeRemainder(cell));
}

void CMapGrid::Think() {
  try {
    if (m_pMap != nullptr && m_pMap->m_pTerrain != nullptr) m_pMap->m_pTerrain->Think();
  } catch (...) {
    // The flag is set before rethrowing, so whoever catches the exception already finds it raised.
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
}

CMapGrid::CMapGrid(CMap* map, ThinkerControl* parent) : CThinker(parent), m_pMap(map) {
  m_dwWidth = static_cast<DWORD>(map->m_iWidth);
  m_dwHeight = static_cast<DWORD>(map->m_iHeight);
  m_dwMapCellCount = m_dwWidth * m_dwHeight;
  m_eidMap = map->m_eidOwn;
  m_dwColumns = 2 * m_dwWidth;
  m_dwRows = 2 * m_dwHeight;
  m_dwCellsPerLayer = m_dwColumns * m_dwRows;
  m_aBounds[2] = static_cast<LONG>(m_dwColumns);
  m_aBounds[3] = static_cast<LONG>(m_dwRows);
  const std::size_t layers = m_ucLayerCount;
  try {
    m_pCells = static_cast<SMapGridCell*>(GridAlloc(layers * m_dwCellsPerLayer * sizeof(SMapGridCell)));
    m_pppLayerRows = static_cast<SMapGridCell***>(GridAlloc(layers * sizeof(SMapGridCell**)));
    m_ppRowTable = static_cast<SMapGridCell**>(GridAlloc(layers * m_dwRows * sizeof(SMapGridCell*)));
  } catch (...) {
    // As the destructor will not run after a throw here, the arrays are given back by hand.
    XxxFree(m_ppRowTable);
    XxxFree(m_pppLayerRows);
    XxxFree(m_pCells);
    throw;
  }
  // Builds the tables so that m_pppLayerRows[layer][row][column] reaches a cell of the one flat
  // array. A 4 x 3 map has 8 columns, 6 rows and 48 cells per layer, so row 2 of layer 1 starts at
  // cell 48 + 16 = 64.
  for (std::size_t l = 0; l < layers; ++l) {
    m_pppLayerRows[l] = m_ppRowTable + l * m_dwRows;
    for (DWORD r = 0; r < m_dwRows; ++r)
      m_pppLayerRows[l][r] = m_pCells + l * m_dwCellsPerLayer + static_cast<std::size_t>(r) * m_dwColumns;
  }
  // Done last, so the map never points at a grid whose allocation failed.
  map->m_pMapGrid = this;
}

CMapGrid::~CMapGrid() {
  // Each release moves a slot to the default view and deletes the old view once its last holder
  // has gone, so a shared view is deleted exactly once. The default view itself is deleted
  // separately, after the slots are emptied.
  for (int i = 0; i < kMapGridViewCount; ++i) ReleasePlayerView(i);
  for (CPlayerVisibilityLayer*& view : m_apViews) view = nullptr;
  delete m_pDefaultView;
  // The set holds a pointer to this grid, so it goes while the cell arrays still exist.
  delete m_pClearanceSet;
  m_pClearanceSet = nullptr;
  delete m_pSectorGraph;
  m_pSectorGraph = nullptr;
  XxxFree(m_pCellWords);
  XxxFree(m_pCells);
  XxxFree(m_ppRowTable);
  XxxFree(m_pppLayerRows);
  if (m_pMap != nullptr && m_pMap->m_pMapGrid == this) m_pMap->m_pMapGrid = nullptr;
}

void CMapGrid::ReleaseFromMap() {
  CMap* map = m_pMap;
  // The map lets go first: the grid is no longer this map's either way.
  if (map != nullptr && map->m_pMapGrid == this) map->m_pMapGrid = nullptr;
  if (m_pOwner != nullptr) {
    m_pOwner->ReleaseGrid(map);
  } else {
    // Without an owner the grid deletes itself, so the caller must not touch it afterwards.
    delete this;
  }
}

void CMapGrid::Serialize(CXxxMemStream& stream) {
  // Players of type 2 keep their own view in the record.
  auto savesView = [this](int player) {
    // Saving and loading choose views by this same test and the record names no players. The
    // player records and own views must therefore be in place before loading, or the views would
    // be read out of step. The slot limit is tested first to guard the array access.
    return player < kPlayerSlotCount && g_aPlayerRecords[player].ucKind == 2 && m_apViews[player] != nullptr &&
           m_apViews[player] != m_pDefaultView;
  };
  // The default view has to exist first: it leads the record, and the test above compares against
  // it.
  if (m_pDefaultView == nullptr) InitPlayerViews(0);
  if (stream.IsSaving()) {
    m_pDefaultView->Serialize(stream);
    for (int i = 0; i < kMapGridViewCount; ++i)
      if (savesView(i)) m_apViews[i]->Serialize(stream);
    const SPlayableRect& r = m_pMap->m_PlayRect;
    for (LONG v : {r.x0, r.y0, r.x1, r.y1}) WriteDword(stream, static_cast<DWORD>(v));
    return;
  }
  std::vector<std::vector<DWORD>> read;
  read.push_back(CPlayerVisibilityLayer::ReadRecord(stream, m_dwWidth, m_dwHeight));
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (savesView(i)) read.push_back(CPlayerVisibilityLayer::ReadRecord(stream, m_dwWidth, m_dwHeight));
  SPlayableRect rect;
  rect.x0 = static_cast<LONG>(ReadDword(stream));
  rect.y0 = static_cast<LONG>(ReadDword(stream));
  rect.x1 = static_cast<LONG>(ReadDword(stream));
  rect.y1 = static_cast<LONG>(ReadDword(stream));
  // The rectangle is kept in half cells: every bound lies on the map, as
  // the map's own record keeps it.
  const LONG across = 2 * m_pMap->m_iWidth;
  const LONG down = 2 * m_pMap->m_iHeight;
  // Bounds are inclusive at the far edge: a map 100 wide accepts 0 to 200.
  if (rect.x0 < 0 || rect.x0 > across || rect.x1 < 0 || rect.x1 > across || rect.y0 < 0 || rect.y0 > down ||
      rect.y1 < 0 || rect.y1 > down)
    throw CXxxException(XXX_E_BADFORMAT);
  std::size_t n = 0;
  auto take = [](CPlayerVisibilityLayer* view, const std::vector<DWORD>& bits) {
    // The sizes agree because ReadRecord insisted on the grid's own width and height, with which
    // the views were made.
    if (!bits.empty()) std::memcpy(view->m_pExplored, bits.data(), bits.size() * sizeof(DWORD));
  };
  take(m_pDefaultView, read[n]);
  // Must visit the slots in the order of the reading loop; entry 0 was the default view, so n is
  // raised before each use.
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (savesView(i)) take(m_apViews[i], read[++n]);
  m_pMap->SetPlayableRect(rect);
  // The bits were copied in directly, so the map's explored mask has to catch up.
  NoteExploringPlayers();
}

std::vector<CMapGrid*> GetControlMapGrids(ThinkerControl* control) {
  std::vector<CMapGrid*> grids;
  if (control == nullptr) return grids;
  // The chain's order fixes the order of records in a save, for the grids here and for their
  // clearance sets.
  for (CThinker* t = control->GetFirstThinker(); t != nullptr; t = t->GetNextInControl())
    if (auto* grid = dynamic_cast<CMapGrid*>(t)) grids.push_back(grid);
  return grids;
}

void SerializeMapGrids(ThinkerControl* control, CXxxMemStream& stream) {
  for (CMapGrid* grid : GetControlMapGrids(control)) grid->Serialize(stream);
}

// Corner flags are laid out by this count, so the build stops if the two constants part.
static_assert(kMapGridClearanceLayers == kClearanceLayerCount);

BYTE CMapGrid::GetCornerFlags(int clearanceLayer, LONG column, LONG row) const {
  if (m_pCornerFlags == nullptr || clearanceLayer < 0 || clearanceLayer >= kClearanceLayerCount ||
      !IsInside(column, row))
    return 0;
  // One plane per clearance layer, each row by row: with 48 cells per layer and 8 columns, layer
  // 2, column 3, row 1 is byte 96 + 8 + 3 = 107.
  return m_pCornerFlags[static_cast<std::size_t>(clearanceLayer) * m_dwCellsPerLayer +
                        static_cast<std::size_t>(row) * m_dwColumns + column];
}

BYTE CMapGrid::GetDisplayFlags(LONG column, LONG row) const {
  if (m_pDisplayPlane == nullptr || !IsInside(column, row)) return 0;
  return m_pDisplayPlane[static_cast<std::size_t>(row) * m_dwColumns + column];
}

bool CMapGrid::AreCornersSet(LONG x, LONG y) const {
  if (m_pMap == nullptr || m_pMap->m_pVertexValues == nullptr) return false;
  const LONG width = m_pMap->m_iWidth;
  const LONG height = m_pMap->m_iHeight;
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // There is one more vertex than cells each way. On a 4 x 3 map the stride is 5, and cell (3, 2)
  // looks at vertices 13, 14, 18 and 19.
  const std::size_t stride = static_cast<std::size_t>(width) + 1;
  // An array too short for the map answers false instead of being read past its end.
  if (m_pMap->m_dwVertexValueCount < stride * (static_cast<std::size_t>(height) + 1)) return false;
  const float* values = m_pMap->m_pVertexValues;
  for (LONG dy = 0; dy <= 1; ++dy)
    for (LONG dx = 0; dx <= 1; ++dx)
      if (values[static_cast<std::size_t>(y + dy) * stride + static_cast<std::size_t>(x + dx)] == 0.0f) return false;
  return true;
}

void CMapGrid::InitPlayerViews(DWORD dwPlayersWithViews) {
  if (m_pCellWords == nullptr)
    m_pCellWords = static_cast<DWORD*>(GridAlloc(static_cast<std::size_t>(m_dwMapCellCount) * sizeof(DWORD)));
  // Only empty slots get a view of their own. On a later call, a bit for a slot already on the
  // default view changes nothing. The limit of 32 keeps the shift within the mask.
  for (int i = 0; i < kMapGridViewCount && i < 32; ++i)
    if ((dwPlayersWithViews & (1u << i)) != 0 && m_apViews[i] == nullptr) CreatePlayerView(i);
  if (m_pDefaultView == nullptr) m_pDefaultView = new CPlayerVisibilityLayer(m_dwWidth, m_dwHeight, true);
  for (CPlayerVisibilityLayer*& view : m_apViews)
    if (view == nullptr) view = m_pDefaultView;
}

void CMapGrid::DestroyView(CPlayerVisibilityLayer* view) {
  if (view == nullptr || view == m_pDefaultView) return;
  // A view still held by a slot survives, so callers must repoint their own slot first.
  for (CPlayerVisibilityLayer* held : m_apViews)
    if (held == view) return;
  delete view;
}

void CMapGrid::ReleasePlayerView(int player) {
  if (player < 0 || player >= kMapGridViewCount || m_apViews[player] == nullptr) return;
  CPlayerVisibilityLayer* old = m_apViews[player];
  // Has to precede DestroyView, which would otherwise find the view still held and keep it. Before
  // the default view exists, the slot simply becomes null.
  m_apViews[player] = m_pDefaultView;
  DestroyView(old);
}

void CMapGrid::CreatePlayerView(int player) {
  if (player < 0 || player >= kMapGridViewCount) return;
  const bool explored = g_lVisibilityMode == kVisibilityModeExplored || g_lVisibilityMode == kVisibilityModeAllVisible;
  // The slot is overwritten without releasing its old view; the callers here make sure it is empty
  // or back on the default view.
  CPlayerVisibilityLayer* view = new CPlayerVisibilityLayer(m_dwWidth, m_dwHeight, explored);
  // Only the all-visible mode fills the cells; the explored mode sets the bits alone and leaves
  // the cells zeroed.
  if (g_lVisibilityMode == kVisibilityModeAllVisible)
    for (DWORD i = 0; i < m_dwWidth * m_dwHeight; ++i) view->m_pCells[i] = SVisibilityCell{1, 0, 0};
  m_apViews[player] = view;
  if (explored) NoteExploringPlayers();
}

// Slots on the default view count one another as sharers too.
int CMapGrid::CountViewSharers(int player) const {
  if (player < 0 || player >= kMapGridViewCount) return 0;
  int count = 0;
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (i != player && m_apViews[i] == m_apViews[player]) ++count;
  return count;
}

void CMapGrid::SharePlayerView(int player, int source) {
  if (player < 0 || player >= kMapGridViewCount) return;
  // 255 stands for no source and puts the player back on the default view.
  if (source == 255) {
    ReleasePlayerView(player);
    return;
  }
  if (source < 0 || source >= kMapGridViewCount || m_apViews[source] == m_pDefaultView) return;
  if (source == player) {
    // Naming oneself as source means leaving a shared view. The player gets a new view filled
    // according to the visibility mode, not a copy of the shared one; a view nobody shares is
    // kept.
    if (CountViewSharers(player) > 0) {
      ReleasePlayerView(player);
      CreatePlayerView(player);
    }
    return;
  }
  if (m_apViews[player] == m_apViews[source]) return;
  // This cannot delete the source's view, which its own slot still holds.
  ReleasePlayerView(player);
  m_apViews[player] = m_apViews[source];
}

void CMapGrid::MergePlayerView(int player, int source) {
  CPlayerVisibilityLayer* target = GetPlayerView(player);
  CPlayerVisibilityLayer* from = GetPlayerView(source);
  if (target == nullptr || from == nullptr || target == from) return;
  for (DWORD y = 0; y < m_dwHeight; ++y)
    for (DWORD x = 0; x < m_dwWidth; ++x) {
      const LONG lx = static_cast<LONG>(x);
      const LONG ly = static_cast<LONG>(y);
      // Cells the target already knows keep their own stamp. Only newly gained ones take over the
      // source's fade, and the source itself is unchanged, so the two views stay separate.
      if (!from->IsExplored(lx, ly) || target->IsExplored(lx, ly)) continue;
      target->MarkExplored(x, y);
      const BYTE stamp = from->GetCell(x, y)->ucStamp;
      if (stamp != 0) target->GetCell(x, y)->ucStamp = stamp;
    }
  NoteExploringPlayers();
}

void CMapGrid::NoteExploringPlayers() {
  if (m_pMap == nullptr) return;
  for (int i = 0; i < kMapGridViewCount && i < 32; ++i) {
    const CPlayerVisibilityLayer* view = m_apViews[i];
    // The default view is skipped because it starts fully explored and would mark every slot that
    // uses it.
    if (view == nullptr || view == m_pDefaultView || view->m_pExplored == nullptr) continue;
    const std::size_t words = static_cast<std::size_t>(view->m_dwWidth) * view->GetWordsPerRow();
    for (std::size_t w = 0; w < words; ++w)
      if (view->m_pExplored[w] != 0) {
        // Bits are only ever added here, so a player whose view is later replaced stays marked by
        // this method.
        m_pMap->m_dwExploredMask |= 1u << i;
        break;
      }
  }
}

void CMapGrid::MarkViewCell(int player, DWORD x, DWORD y) {
  // The view may be shared, in which case the mark shows for every slot that holds it.
  CPlayerVisibilityLayer* view = GetPlayerView(player);
  if (view != nullptr) view->MarkExplored(x, y);
}

CPlayerVisibilityLayer* CMapGrid::GetPlayerView(int player) const {
  if (player < 0 || player >= kMapGridViewCount) return nullptr;
  // May be the default view, or null before InitPlayerViews has filled the slots.
  return m_apViews[player];
}
