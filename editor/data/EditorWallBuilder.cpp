/*
 * Plans a wall between two points in half cells and turns the plan into entities on the grid. Both
 * ends are first pulled onto nearby wall ends of the same owner, then the placement object lays
 * out area box records, and Build creates one entity per record. A separate path swaps an existing
 * post for a wall piece that inherits its record.
 */
#include "editor/data/EditorWallBuilder.h"

#include <cmath>

#include "world/entities/EntityTypes.h"

CEditorWallBuilder::CEditorWallBuilder(CEditorWorld& world, DimensionGrid& grid, BYTE owner)
    : m_World(world), m_Grid(grid), m_ucOwner(owner) {}

namespace {

// Compared squared: the fast root's last bits would let a point just at the
// snap distance snap.
bool NearWallEnd(float x, float y, const Vec3& end) {
  const float dx = end.x - x, dy = end.y - y;
  // With a reach of 3.3 the limit is 10.89: offsets 3 and 1 give 10 and snap, 3 and 1.5 give 11.25
  // and do not.
  return dx * dx + dy * dy < kWallSnapDistance * kWallSnapDistance;
}

}  // namespace

Vec3 CEditorWallBuilder::SnapToWallEnd(float x, float y, float height) const {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      // The offsets are half cells, so x = 7 tries columns 3, 3 and 4. The first end found within
      // reach wins, even if a later one is nearer.
      const LONG column = static_cast<LONG>((x + static_cast<float>(dx)) / 2.0f);
      const LONG row = static_cast<LONG>((y + static_cast<float>(dy)) / 2.0f);
      if (!m_Grid.IsOnGrid(column, row)) continue;
      for (SCellNode* node = m_Grid.GetCellHead(column, row); node != nullptr; node = node->pNext) {
        SEntity* entity = node->pEntity;
        if (entity == nullptr || entity->Owner != m_ucOwner) continue;
        const CEntityAreaBox* box = m_World.GetAreaBox(entity);
        if (box == nullptr) continue;
        if (box->ucKind == CEntityAreaBox::KIND_POST) {
          if (NearWallEnd(x, y, box->fpCenter)) return box->fpCenter;
          continue;
        }
        const Vec3 start = box->GetEnd(0);
        if (NearWallEnd(x, y, start)) return start;
        const Vec3 end = box->GetEnd(1);
        if (NearWallEnd(x, y, end)) return end;
      }
    }
  }
  return {x, y, height};
}

SEntity* CEditorWallBuilder::FindWallPost(DWORD packedCell) const {
  const LONG column = static_cast<SHORT>(packedCell & 0xFFFFu);
  // The cast to signed makes the shift keep the row's sign: 0xFFFF0005 is column 5, row -1.
  const LONG row = static_cast<LONG>(packedCell) >> 16;
  return m_World.FindWallPostAt(&m_Grid, column, row, m_ucOwner);
}

SEntity* CEditorWallBuilder::ReplaceWallPost(DWORD packedCell, WORD pieceType) {
  SEntity* post = FindWallPost(packedCell);
  if (post == nullptr) return nullptr;
  // Copied by value because the post, and its record with it, goes away below. The post is removed
  // last, so a failed creation leaves it standing.
  CEntityAreaBox copy = *m_World.GetAreaBox(post);
  copy.ucKind = kWallReplacedPostKind;
  const CellPos cell = post->spPos;
  const float height = post->fpPos.z, facing = post->Dir;
  SEntity* piece = m_World.CreateEntityAt(&m_Grid, cell, pieceType, m_ucOwner, nullptr, height, facing);
  if (piece == nullptr) return nullptr;
  m_World.SetAreaBox(piece, copy);
  m_World.RemoveEntity(post);
  return piece;
}

void CEditorWallBuilder::Plan(const Vec3& start, const Vec3& end) {
  const Vec3 from = SnapToWallEnd(start.x, start.y, start.z);
  const Vec3 to = SnapToWallEnd(end.x, end.y, end.z);
  m_Placement.Init(static_cast<SWorld*>(&m_Grid), from, m_ucOwner, m_dwWallTypeId);
  m_Placement.SetEnd(to.x, to.y, to.z);
  m_Placement.Layout(from, to);
}

namespace {

// Half cells to the cell of a planned record: ((round(v) - 1) / 2).
LONG WallRecordCell(float halfCells) {
  // Half cells 7 and 8 both give cell 3; the small extra term lifts values just under a rounding
  // boundary over it.
  const LONG rounded = static_cast<LONG>(std::floor(halfCells + 0.5f + 1.0f / 2046.0f));
  return (rounded - 1) / 2;
}

}  // namespace

int CEditorWallBuilder::Build() {
  int created = 0;
  if (IsStarted()) {
    Plan(m_Start, m_End);
    const WORD type = GetEntityTypeIndexByUniqueId(m_dwWallTypeId);
    const SAreaBoxArray& plan = m_Placement.aSegments;
    for (int i = 0; i < plan.iCount && type != 0; ++i) {
      const CEntityAreaBox record = plan.pItems[i];
      CellPos cell;
      cell.x = static_cast<SHORT>(WallRecordCell(record.fpCenter.x));
      cell.y = static_cast<SHORT>(WallRecordCell(record.fpCenter.y));
      SEntity* entity = m_World.CreateEntityAt(&m_Grid, cell, type, m_ucOwner, nullptr, record.fpCenter.z, 0.0f);
      if (entity == nullptr) continue;
      // Back from half cells to cells: a centre at 7.0 lies in cell 3 and puts the entity at 3.5.
      entity->fpPos.x = record.fpCenter.x / 2.0f;
      entity->fpPos.y = record.fpCenter.y / 2.0f;
      m_World.SetAreaBox(entity, record);
      m_Created.push_back(entity->Id);
      ++created;
    }
  }
  // Only x marks a point as unset, which is what IsStarted tests. The list of created ids is not
  // emptied here and grows over several builds.
  m_Start.x = -1.0f;
  m_End.x = -1.0f;
  m_Placement.Clear();
  return created;
}
