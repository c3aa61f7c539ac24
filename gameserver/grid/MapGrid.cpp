#include "gameserver/grid/MapGrid.h"

#include <cstring>
#include <vector>

#include "core/MemoryControl.h"
#include "core/ThinkerControl.h"
#include "core/ResultCodes.h"
#include "core/XxxException.h"
#include "core/XxxMemStream.h"
#include "game/PlayerRecords.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/map/Map.h"

namespace {

void* GridAlloc(std::size_t size) {
  return XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
}

}  // namespace

LONG g_lVisibilityMode = kVisibilityModeNormal;

CPlayerMapView::CPlayerMapView(DWORD dwWidth, DWORD dwHeight, bool bAllSeen)
    : m_dwWidth(dwWidth), m_dwHeight(dwHeight), m_pExplored(nullptr), m_pCells(nullptr) {
  const std::size_t count = static_cast<std::size_t>(dwWidth) * dwHeight;
  m_pExplored = static_cast<BYTE*>(GridAlloc((count + 7) / 8));
  try {
    m_pCells = static_cast<SVisibilityCell*>(GridAlloc(count * sizeof(SVisibilityCell)));
  } catch (...) {
    XxxFree(m_pExplored);
    throw;
  }
  if (bAllSeen) std::memset(m_pExplored, 0xFF, (count + 7) / 8);
}

CPlayerMapView::~CPlayerMapView() {
  XxxFree(m_pCells);
  XxxFree(m_pExplored);
}

namespace {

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

// The exploration bits of a view read from its record, row after row.
std::vector<BYTE> ReadViewBits(CXxxMemStream& stream, DWORD width, DWORD height) {
  const DWORD rows = ReadDword(stream);
  const DWORD bitsPerRow = ReadDword(stream);
  if (rows != height || bitsPerRow != width) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<BYTE> bits((static_cast<std::size_t>(width) * height + 7) / 8, 0);
  const DWORD words = (width + 31) / 32;
  for (DWORD y = 0; y < rows; ++y) {
    if (ReadDword(stream) != width) throw CXxxException(XXX_E_BADFORMAT);
    for (DWORD w = 0; w < words; ++w) {
      const DWORD word = ReadDword(stream);
      for (DWORD b = 0; b < 32 && w * 32 + b < width; ++b)
        if ((word & (1u << b)) != 0) {
          const std::size_t bit = static_cast<std::size_t>(y) * width + w * 32 + b;
          bits[bit >> 3] = static_cast<BYTE>(bits[bit >> 3] | (1u << (bit & 7)));
        }
    }
  }
  return bits;
}

}  // namespace

void CPlayerMapView::Serialize(CXxxMemStream& stream) {
  if (stream.IsLoading()) {
    const std::vector<BYTE> bits = ReadViewBits(stream, m_dwWidth, m_dwHeight);
    std::memcpy(m_pExplored, bits.data(), bits.size());
    return;
  }
  WriteDword(stream, m_dwHeight);
  WriteDword(stream, m_dwWidth);
  const DWORD words = (m_dwWidth + 31) / 32;
  for (DWORD y = 0; y < m_dwHeight; ++y) {
    WriteDword(stream, m_dwWidth);
    for (DWORD w = 0; w < words; ++w) {
      DWORD word = 0;
      for (DWORD b = 0; b < 32 && w * 32 + b < m_dwWidth; ++b)
        if (IsExplored(w * 32 + b, y)) word |= 1u << b;
      WriteDword(stream, word);
    }
  }
}

bool CPlayerMapView::IsExplored(DWORD x, DWORD y) const {
  if (x >= m_dwWidth || y >= m_dwHeight) return false;
  const std::size_t bit = static_cast<std::size_t>(y) * m_dwWidth + x;
  return (m_pExplored[bit >> 3] & (1u << (bit & 7))) != 0;
}

void CPlayerMapView::MarkExplored(DWORD x, DWORD y) {
  if (x >= m_dwWidth || y >= m_dwHeight) return;
  const std::size_t bit = static_cast<std::size_t>(y) * m_dwWidth + x;
  m_pExplored[bit >> 3] = static_cast<BYTE>(m_pExplored[bit >> 3] | (1u << (bit & 7)));
}

SVisibilityCell* CPlayerMapView::GetCell(DWORD x, DWORD y) {
  if (x >= m_dwWidth || y >= m_dwHeight) return nullptr;
  return &m_pCells[static_cast<std::size_t>(y) * m_dwWidth + x];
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
    XxxFree(m_ppRowTable);
    XxxFree(m_pppLayerRows);
    XxxFree(m_pCells);
    throw;
  }
  for (std::size_t l = 0; l < layers; ++l) {
    m_pppLayerRows[l] = m_ppRowTable + l * m_dwRows;
    for (DWORD r = 0; r < m_dwRows; ++r)
      m_pppLayerRows[l][r] = m_pCells + l * m_dwCellsPerLayer + static_cast<std::size_t>(r) * m_dwColumns;
  }
  map->m_pMapGrid = this;
}

CMapGrid::~CMapGrid() {
  for (int i = 0; i < kMapGridViewCount; ++i) ReleasePlayerView(i);
  for (CPlayerMapView*& view : m_apViews) view = nullptr;
  delete m_pDefaultView;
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
    delete this;
  }
}

void CMapGrid::Serialize(CXxxMemStream& stream) {
  // Players of type 2 keep their own view in the record.
  auto savesView = [this](int player) {
    return player < kPlayerSlotCount && g_aPlayerRecords[player].ucKind == 2 && m_apViews[player] != nullptr &&
           m_apViews[player] != m_pDefaultView;
  };
  if (m_pDefaultView == nullptr) InitPlayerViews(0);
  if (stream.IsSaving()) {
    m_pDefaultView->Serialize(stream);
    for (int i = 0; i < kMapGridViewCount; ++i)
      if (savesView(i)) m_apViews[i]->Serialize(stream);
    const SPlayableRect& r = m_pMap->m_PlayRect;
    for (LONG v : {r.x0, r.y0, r.x1, r.y1}) WriteDword(stream, static_cast<DWORD>(v));
    return;
  }
  std::vector<std::vector<BYTE>> read;
  read.push_back(ReadViewBits(stream, m_dwWidth, m_dwHeight));
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (savesView(i)) read.push_back(ReadViewBits(stream, m_dwWidth, m_dwHeight));
  SPlayableRect rect;
  rect.x0 = static_cast<LONG>(ReadDword(stream));
  rect.y0 = static_cast<LONG>(ReadDword(stream));
  rect.x1 = static_cast<LONG>(ReadDword(stream));
  rect.y1 = static_cast<LONG>(ReadDword(stream));
  std::size_t n = 0;
  std::memcpy(m_pDefaultView->m_pExplored, read[n].data(), read[n].size());
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (savesView(i)) {
      ++n;
      std::memcpy(m_apViews[i]->m_pExplored, read[n].data(), read[n].size());
    }
  m_pMap->SetPlayableRect(rect);
}

void SerializeMapGrids(ThinkerControl* control, CXxxMemStream& stream) {
  if (control == nullptr) return;
  for (CThinker* t = control->GetFirstThinker(); t != nullptr; t = t->GetNextInControl())
    if (CMapGrid* grid = dynamic_cast<CMapGrid*>(t)) grid->Serialize(stream);
}

static_assert(kMapGridClearanceLayers == kClearanceLayerCount);

BYTE CMapGrid::GetCornerFlags(int clearanceLayer, LONG column, LONG row) const {
  if (m_pCornerFlags == nullptr || clearanceLayer < 0 || clearanceLayer >= kClearanceLayerCount ||
      !IsInside(column, row))
    return 0;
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
  const std::size_t stride = static_cast<std::size_t>(width) + 1;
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
  for (int i = 0; i < kMapGridViewCount && i < 32; ++i)
    if ((dwPlayersWithViews & (1u << i)) != 0 && m_apViews[i] == nullptr) CreatePlayerView(i);
  if (m_pDefaultView == nullptr) m_pDefaultView = new CPlayerMapView(m_dwWidth, m_dwHeight, true);
  for (CPlayerMapView*& view : m_apViews)
    if (view == nullptr) view = m_pDefaultView;
}

void CMapGrid::DestroyView(CPlayerMapView* view) {
  if (view == nullptr || view == m_pDefaultView) return;
  for (CPlayerMapView* held : m_apViews)
    if (held == view) return;
  delete view;
}

void CMapGrid::ReleasePlayerView(int player) {
  if (player < 0 || player >= kMapGridViewCount || m_apViews[player] == nullptr) return;
  CPlayerMapView* old = m_apViews[player];
  m_apViews[player] = m_pDefaultView;
  DestroyView(old);
}

void CMapGrid::CreatePlayerView(int player) {
  if (player < 0 || player >= kMapGridViewCount) return;
  const bool explored = g_lVisibilityMode == kVisibilityModeExplored || g_lVisibilityMode == kVisibilityModeAllVisible;
  CPlayerMapView* view = new CPlayerMapView(m_dwWidth, m_dwHeight, explored);
  if (g_lVisibilityMode == kVisibilityModeAllVisible)
    for (DWORD i = 0; i < m_dwWidth * m_dwHeight; ++i) view->m_pCells[i] = SVisibilityCell{1, 0, 0};
  m_apViews[player] = view;
}

int CMapGrid::CountViewSharers(int player) const {
  if (player < 0 || player >= kMapGridViewCount) return 0;
  int count = 0;
  for (int i = 0; i < kMapGridViewCount; ++i)
    if (i != player && m_apViews[i] == m_apViews[player]) ++count;
  return count;
}

void CMapGrid::SharePlayerView(int player, int source) {
  if (player < 0 || player >= kMapGridViewCount) return;
  if (source == 255) {
    ReleasePlayerView(player);
    return;
  }
  if (source < 0 || source >= kMapGridViewCount || m_apViews[source] == m_pDefaultView) return;
  if (source == player) {
    if (CountViewSharers(player) > 0) {
      ReleasePlayerView(player);
      CreatePlayerView(player);
    }
    return;
  }
  if (m_apViews[player] == m_apViews[source]) return;
  ReleasePlayerView(player);
  m_apViews[player] = m_apViews[source];
}

void CMapGrid::MergePlayerView(int player, int source) {
  CPlayerMapView* target = GetPlayerView(player);
  CPlayerMapView* from = GetPlayerView(source);
  if (target == nullptr || from == nullptr || target == from) return;
  for (DWORD y = 0; y < m_dwHeight; ++y)
    for (DWORD x = 0; x < m_dwWidth; ++x) {
      if (!from->IsExplored(x, y) || target->IsExplored(x, y)) continue;
      target->MarkExplored(x, y);
      const BYTE stamp = from->GetCell(x, y)->ucStamp;
      if (stamp != 0) target->GetCell(x, y)->ucStamp = stamp;
    }
}

void CMapGrid::MarkViewCell(int player, DWORD x, DWORD y) {
  CPlayerMapView* view = GetPlayerView(player);
  if (view != nullptr) view->MarkExplored(x, y);
}

CPlayerMapView* CMapGrid::GetPlayerView(int player) const {
  if (player < 0 || player >= kMapGridViewCount) return nullptr;
  return m_apViews[player];
}
