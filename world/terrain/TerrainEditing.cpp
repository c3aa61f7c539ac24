// The scenario editor's operations on the ground texture model: painting,
// replacing, finding and counting terrain types, saving and exchanging a
// rectangle of records for undo, and the overlay channels of a record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

// The weight below which a brush leaves a record alone.
constexpr float kPaintMinWeight = 1.1f / 255.0f;
// The header is the rectangle as x0, y0, x1, y1; the records follow directly.
constexpr std::size_t kSaveHeaderBytes = 4 * sizeof(std::int32_t);

bool ListHolds(const TerrainLayerList& list, const STerrain* type) { return list.Find(type) >= 0; }

// The other entries scaled so that the list sums to 1 with the kept entry's
// weight unchanged; entries are kept even when their weight becomes 0.
void RenormaliseAround(TerrainLayerList& list, int kept) {
  const DWORD count = list.Count();
  float others = 0.0f;
  for (DWORD i = 0; i < count; ++i)
    if (static_cast<int>(i) != kept) others += list.aEntries[i].fWeight;
  // Without other weight there is nothing to scale, and the division below would be by 0.
  if (others <= 0.0f) return;
  // With the kept entry at 0.6 and others at 0.5 and 0.3, the scale is 0.4 / 0.8 = 0.5, giving
  // 0.25 and 0.15.
  const float scale = (1.0f - list.aEntries[kept].fWeight) / others;
  for (DWORD i = 0; i < count; ++i)
    if (static_cast<int>(i) != kept) list.aEntries[i].fWeight *= scale;
}

}  // namespace

// Paints the update rectangle through a mask with one byte per cell, in rows of CellWidth. The
// type's slot decides the target: 0 the ground list, 1 the upper list, 2 and above an overlay
// channel. Changes are reported record by record and the dirty cells flushed once at the end.
void CTerrain::PaintTexture(const STerrain* type, const BYTE* mask, bool keepOther) {
  const int channel = TerrainSlotOf(type);
  if (channel < 0 || mask == nullptr || m_pVertices == nullptr) return;
  const LONG width = CellWidth();
  for (LONG y = m_iUpdateY0; y <= m_iUpdateY1; ++y)
    for (LONG x = m_iUpdateX0; x <= m_iUpdateX1; ++x) {
      if (!IsCellInside(x, y)) continue;
      const float w = static_cast<float>(mask[x + y * width]) / 255.0f;
      // A mask byte of 1 is below the limit; 2 is the smallest that paints.
      if (w < kPaintMinWeight) continue;
      TerrainVertex* record = GetVertex(x, y);
      // An upper list would hide the new ground when the cell is composed, so it is emptied unless
      // the caller keeps it.
      if (!keepOther && channel == 0) record->Upper.Clear();
      if (channel >= 2) {
        // An overlay gains a whole step whatever the brush strength; the mask only decides whether
        // the record is touched.
        record->afOverlay[channel - 2] += 1.0f;
        VertexChanged(x, y);
        continue;
      }
      TerrainLayerList& list = channel == 0 ? record->Ground : record->Upper;
      // The index must follow the painted entry, found or added, because its weight is the one
      // held fixed while the others shrink. When the list is full, Add puts the type in the place
      // of the weakest entry.
      int at = list.Find(type);
      if (at >= 0)
        list.aEntries[at].fWeight = std::min(list.aEntries[at].fWeight + w, 1.0f);
      else
        at = list.Add(type, w);
      // A single entry fills the record even under a weak brush, since the weights must sum to 1.
      if (list.Count() == 1)
        list.aEntries[0].fWeight = 1.0f;
      else
        RenormaliseAround(list, at);
      VertexChanged(x, y);
    }
  FlushDirtyCells();
}

// Works on the ground and upper lists of every record; overlay weights stay as they are. Both
// types must be of the same layer, so the new one belongs in the list where the old one stood.
void CTerrain::ReplaceTexture(const STerrain* from, const STerrain* to) {
  if (from == nullptr || to == nullptr || from == to || from->ucLayer != to->ucLayer || m_pVertices == nullptr) return;
  for (LONG i = 0; i < m_iColumns * m_iRows; ++i)
    for (TerrainLayerList* list : {&m_pVertices[i].Ground, &m_pVertices[i].Upper}) {
      // Stores the count that Find goes by, because the code below uses dwCount directly as the
      // end of the list.
      list->dwCount = list->Count();
      // The replaced type alone at a usable weight: the other type alone at
      // full weight, as the merge and renormalising below leave it.
      const float lone = list->aEntries[0].fWeight;
      if (list->dwCount == 1 && list->aEntries[0].pTerrain == from && std::isfinite(lone) && lone >= kTerrainMinWeight) {
        list->aEntries[0] = {to, 1.0f};
        continue;
      }
      bool found = false;
      float weight = 0.0f;
      // Repeats because a type may stand in a list more than once. The last entry fills each gap,
      // so the order can change. If the old type had 0.3 and the new one 0.5, the new one ends at
      // 0.8 before normalising.
      for (int at = list->Find(from); at >= 0; at = list->Find(from)) {
        found = true;
        weight += list->aEntries[at].fWeight;
        list->aEntries[at] = list->aEntries[list->dwCount - 1];
        --list->dwCount;
      }
      if (!found) continue;
      const int target = list->Find(to);
      if (target >= 0)
        list->aEntries[target].fWeight = std::min(list->aEntries[target].fWeight + weight, 1.0f);
      else
        list->Add(to, weight);
      list->Normalise(-1, 0.0f);
    }
  // Any record may have changed, so the whole map is flagged instead of marking single cells.
  m_bRecomposeAll = 1;
  if (m_pMap != nullptr) m_pMap->m_bChanged = 1;
}

// Tests only the record at the cell's own x and y. Bytes of other cells are left alone, so calls
// for several types add up in one mask and the caller must clear it first.
void CTerrain::MarkCellsWithTexture(const STerrain* type, BYTE* mask) const {
  if (mask == nullptr || m_pVertices == nullptr) return;
  for (LONG y = 0; y < CellHeight(); ++y)
    for (LONG x = 0; x < CellWidth(); ++x) {
      const TerrainVertex* record = GetVertex(x, y);
      if (ListHolds(record->Ground, type) || ListHolds(record->Upper, type)) mask[x + y * CellWidth()] = 255;
    }
}

// Searches row by row, the start cell included. To find the next match, pass the found column plus
// one: a column equal to the width runs on into the next row, so with width 10, column 10 of row 2
// is column 0 of row 3. Without a match both outputs are -1.
bool CTerrain::FindCellWithTexture(const STerrain* type, LONG startColumn, LONG startRow, LONG* column,
                                   LONG* row) const {
  *column = *row = -1;
  if (m_pVertices == nullptr || startRow < 0 || startColumn < 0) return false;
  const LONG width = CellWidth();
  const LONG end = width * CellHeight();
  for (LONG at = startColumn + startRow * width; at < end; ++at) {
    const TerrainVertex* record = GetVertex(at % width, at / width);
    if (ListHolds(record->Ground, type) || ListHolds(record->Upper, type)) {
      *column = at % width;
      *row = at / width;
      return true;
    }
  }
  return false;
}

// Records sit on cell corners, so each side needs one more than its cells. Cells 2 to 4 by 5 to 5
// take 4 x 2 = 8 records. An empty rectangle needs the header only.
DWORD CTerrain::SaveAreaSize() const {
  if (m_iUpdateX1 < m_iUpdateX0 || m_iUpdateY1 < m_iUpdateY0) return static_cast<DWORD>(kSaveHeaderBytes);
  const std::size_t records = static_cast<std::size_t>(m_iUpdateX1 - m_iUpdateX0 + 2) *
                              static_cast<std::size_t>(m_iUpdateY1 - m_iUpdateY0 + 2);
  return static_cast<DWORD>(records * sizeof(TerrainVertex) + kSaveHeaderBytes);
}

// Records are stored column by column, the order in which SwapArea reads them. They are raw copies
// including their terrain pointers, so a buffer is of use only while the same tables stay loaded.
bool CTerrain::SaveArea(BYTE* buffer, std::size_t size) const {
  if (buffer == nullptr || size < SaveAreaSize() || m_pVertices == nullptr) return false;
  const std::int32_t rect[4] = {m_iUpdateX0, m_iUpdateY0, m_iUpdateX1, m_iUpdateY1};
  std::memcpy(buffer, rect, sizeof(rect));
  BYTE* out = buffer + kSaveHeaderBytes;
  if (m_iUpdateX1 < m_iUpdateX0 || m_iUpdateY1 < m_iUpdateY0) return true;
  for (LONG x = m_iUpdateX0; x <= m_iUpdateX1 + 1; ++x)
    for (LONG y = m_iUpdateY0; y <= m_iUpdateY1 + 1; ++y) {
      std::memcpy(out, GetVertex(x, y), sizeof(TerrainVertex));
      out += sizeof(TerrainVertex);
    }
  return true;
}

// Exchanges instead of restoring: afterwards the buffer holds what the map had, so a second call
// with it brings that back. The rectangle comes from the buffer, not from the current update
// rectangle.
bool CTerrain::SwapArea(BYTE* buffer, std::size_t size) {
  if (buffer == nullptr || size < kSaveHeaderBytes || m_pVertices == nullptr) return false;
  std::int32_t rect[4];
  std::memcpy(rect, buffer, sizeof(rect));
  const LONG x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  if (x1 < x0 || y1 < y0) return size == kSaveHeaderBytes;
  // The rectangle grown by one must lie inside the records.
  if (x0 < 0 || y0 < 0 || x1 + 1 >= m_iColumns || y1 + 1 >= m_iRows) return false;
  const std::size_t records =
      static_cast<std::size_t>(x1 - x0 + 2) * static_cast<std::size_t>(y1 - y0 + 2);
  // The size must match exactly. All tests come before the first exchange, so a refused buffer
  // leaves the map unchanged.
  if (size != records * sizeof(TerrainVertex) + kSaveHeaderBytes) return false;
  BYTE* at = buffer + kSaveHeaderBytes;
  for (LONG x = x0; x <= x1 + 1; ++x)
    for (LONG y = y0; y <= y1 + 1; ++y) {
      // Goes through a local copy because the byte buffer need not be aligned for a record.
      TerrainVertex saved;
      std::memcpy(&saved, at, sizeof(TerrainVertex));
      std::memcpy(at, GetVertex(x, y), sizeof(TerrainVertex));
      *GetVertex(x, y) = saved;
      at += sizeof(TerrainVertex);
      VertexChanged(x, y);
    }
  FlushDirtyCells();
  return true;
}

// Makes one overlay the only one on a record. Ground and upper types, whose slots are below 2, are
// refused.
void CTerrain::SetCellChannel(const STerrain* type, LONG column, LONG row) {
  const int channel = TerrainSlotOf(type);
  if (channel < 2 || !IsVertexInside(column, row)) return;
  TerrainVertex* record = GetVertex(column, row);
  for (float& weight : record->afOverlay) weight = 0.0f;
  VertexChanged(column, row);
  record->afOverlay[channel - 2] += 1.0f;
  VertexChanged(column, row);
  VertexChanged(column, row);
}

void CTerrain::ApplyDecalCell(LONG column, LONG row, int channel, float weight) {
  if (channel < 2 || channel > 5 || !IsCellInside(column, row)) return;
  float& value = GetVertex(column, row)->afOverlay[channel - 2];
  value += weight;
  // A negative weight takes a decal off again. A remainder under the limit becomes exactly 0, so
  // rounding leaves no faint overlay. There is no upper cap, which lets overlapping decals be
  // removed one by one.
  if (value < kTerrainPresentWeight) value = 0.0f;
  VertexChanged(column, row);
}

void CTerrain::AddTypeDecal(const SEntity* entity) {
  if (entity == nullptr) return;
  AddSpreadSource(entity);
  SettleSpread();
}

void CTerrain::RemoveTypeDecal(const SEntity* entity) {
  if (entity == nullptr) return;
  RemoveSpreadSourceAndSettle(entity);
}

void CTerrain::SettleSpread() {
  if (m_dwState != TERRAIN_STATE_COMPOSING) return;
  // The bound grows with the map's edges and makes the loop end even if the lists never empty. A
  // map of 100 x 100 records allows 2448 steps.
  const LONG bound = 6 * (2 * (m_iColumns + m_iRows) + 8);
  for (LONG i = 0; i < bound && !(m_aSpread[0].empty() && m_aSpread[2].empty()); ++i) SpreadStep();
}

// Derives all overlay weights again from the cell objects and the given buildings; the ground and
// upper lists are not touched. Old weights, locks and pending spreading must go first, or they
// would mix with the new result.
void CTerrain::RebuildChannels(const std::vector<const SEntity*>& buildings) {
  if (m_pVertices == nullptr) return;
  m_bRecomposeAll = 1;
  if (m_pMap != nullptr) m_pMap->m_bChanged = 1;
  for (LONG i = 0; i < m_iColumns * m_iRows; ++i) {
    TerrainVertex& record = m_pVertices[i];
    for (float& weight : record.afOverlay) weight = 0.0f;
    record.sSpreadTarget = 0;
    record.bBorder = 0;
    record.bSpreadLock = 0;
    record.pOverride = nullptr;
  }
  for (auto& list : m_aSpread) list.clear();
  for (LONG y = 0; y < CellHeight(); ++y)
    for (LONG x = 0; x < CellWidth(); ++x) EvaluateCellObjects(x, y);
  for (LONG y = 0; y < m_iRows; ++y)
    for (LONG x = 0; x < m_iColumns; ++x) VertexChanged(x, y);
  for (const SEntity* entity : buildings)
    if (entity != nullptr && entity->pType != nullptr && entity->pType->cType == 2) ApplyDecal(entity, 1, 1.0f, 0);
  // The decals' spreading to its end, whatever the state.
  const LONG bound = 6 * (2 * (m_iColumns + m_iRows) + 8);
  for (LONG i = 0; i < bound && !(m_aSpread[0].empty() && m_aSpread[2].empty()); ++i) SpreadStep();
  // Comes after the spreading, when the weights no longer change.
  for (LONG i = 0; i < m_iColumns * m_iRows; ++i) UpdatePresenceFlags(&m_pVertices[i]);
  FlushDirtyCells();
}

// Counts by wIndex, one record per cell, leaving out the last row and column of records. The
// vector grows only to the highest index met: if that is 5 it has 6 elements, so callers must
// check the size before looking up a type.
void CountTextureUse(const CTerrain& terrain, std::vector<DWORD>& counts) {
  counts.clear();
  for (LONG y = 0; y + 1 < terrain.m_iRows; ++y)
    for (LONG x = 0; x + 1 < terrain.m_iColumns; ++x) {
      const TerrainVertex* record = terrain.GetVertex(x, y);
      for (const TerrainLayerList* list : {&record->Ground, &record->Upper}) {
        // Once per list that names a type.
        for (DWORD i = 0; i < list->Count(); ++i) {
          const STerrain* type = list->aEntries[i].pTerrain;
          if (type == nullptr) continue;
          bool earlier = false;
          for (DWORD j = 0; j < i; ++j) earlier = earlier || list->aEntries[j].pTerrain == type;
          if (earlier) continue;
          if (counts.size() <= type->wIndex) counts.resize(std::size_t(type->wIndex) + 1, 0);
          ++counts[type->wIndex];
        }
      }
    }
}

// Overlay weights and spreading state stay the target's own. No change is reported here; the
// caller must mark the cells.
void CopyCellTextureLists(TerrainVertex& target, const TerrainVertex& source) {
  target.Ground = source.Ground;
  target.Upper = source.Upper;
}
