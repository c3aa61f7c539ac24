#include "world/attributes/tracks/TrackController.h"

#include <cmath>
#include <cstdio>

#include "core/system/FloatRounding.h"
#include "core/errors/XxxLog.h"
#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "world/worldgrid/OnWorld.h"

CATrack* g_pCATrack = nullptr;
CMeasure* g_pTrackThinkMeasure = nullptr;
bool (*g_pfnFootprintSoftCell)(const CMap* map, LONG x, LONG y) = nullptr;
bool (*g_pfnFootprintMarkedCell)(const CMap* map, LONG x, LONG y) = nullptr;

namespace {

DWORD TrackGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

}  // namespace

// ---------------------------------------------------------------- nodes

CTrackNode::CTrackNode(const SInit& init)
    : m_cIdKind(init.id.kind),
      m_wSlot(init.id.wId),
      m_dwUniqueId(init.id.uqId),
      m_fHalfX(init.x * 0.5f),
      m_fHalfY(init.y * 0.5f),
      m_fHalfHeight(init.height),
      m_fX(init.x),
      m_fY(init.y),
      m_fHeight(init.height),
      m_fDir(init.dir),
      m_fHeadDir(init.headDir),
      m_dwTime(init.time),
      m_dwOwner(init.owner),
      m_pWorld(init.pWorld) {
  m_Item.m_dwRef = 0;
  if (m_pWorld != nullptr)
    CWorldAttribute::LinkItem(m_pWorld, PackCell(static_cast<LONG>(m_fHalfX), static_cast<LONG>(m_fHalfY)), 0,
                              &m_Item.m_Link);
}

CTrackNode::CTrackNode(const CTrackNode& other)
    : _VirtualStruct(other),
      m_cIdKind(other.m_cIdKind),
      m_wSlot(other.m_wSlot),
      m_dwUniqueId(other.m_dwUniqueId),
      m_Item(other.m_Item),
      m_fHalfX(other.m_fHalfX),
      m_fHalfY(other.m_fHalfY),
      m_fHalfHeight(other.m_fHalfHeight),
      m_fX(other.m_fX),
      m_fY(other.m_fY),
      m_fHeight(other.m_fHeight),
      m_fDir(other.m_fDir),
      m_fHeadDir(other.m_fHeadDir),
      m_dwTime(other.m_dwTime),
      m_dwOwner(other.m_dwOwner),
      m_pWorld(other.m_pWorld) {}

CTrackNode::~CTrackNode() {
  if (m_pNext != nullptr || m_pPrev != nullptr) {
    XxxAssert("a track node is destroyed while it is still chained", __FILE__, __LINE__);
    if (m_pPrev != nullptr) m_pPrev->m_pNext = m_pNext;
    if (m_pNext != nullptr) m_pNext->m_pPrev = m_pPrev;
    m_pNext = m_pPrev = nullptr;
  }
}

const BYTE* CTrackNode::ViewCell(int player) const {
  CMap* map = m_pWorld != nullptr ? GetPlacementMap(m_pWorld) : nullptr;
  CMapGrid* grid = map != nullptr ? map->m_pMapGrid : nullptr;
  CPlayerVisibilityLayer* view = grid != nullptr ? grid->GetPlayerView(player) : nullptr;
  if (view == nullptr) return nullptr;
  const LONG x = XxxFloatToInt(m_fHalfX);
  const LONG y = XxxFloatToInt(m_fHalfY);
  if (x < 0 || y < 0) return nullptr;
  return reinterpret_cast<const BYTE*>(view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y)));
}

bool CTrackNode::CellByteIsZero(int player) const {
  const BYTE* cell = ViewCell(player);
  return cell != nullptr && cell[0] == 0;
}

bool CTrackNode::CellTestFails(int player) const { return ViewCell(player) == nullptr; }

bool CTrackNode::IsCellSet(int player) const { return !CellByteIsZero(player) && !CellTestFails(player); }

// ---------------------------------------------------------------- part

LONG FootprintStepEvery(LONG members) {
  if (members <= 4) return 1;
  return static_cast<LONG>(std::lrintf(kXxxRoundDownBias + 0.2f * static_cast<float>(members)));
}

CTrackPart::CTrackPart(SEntity* entity, AttributeControl* control, const TrackShell* shell)
    : CAttributePart(entity, control, shell),
      m_fDistLimit(shell->fDistLimit * 2.0f),
      m_fDirLimit(shell->fDirLimit),
      m_dwTimeLimit(shell->dwTimeLimit),
      m_dwNodeLimit(shell->dwNumMaxNode),
      m_dwNodeLifetime(shell->dwMaxLifeTime),
      m_dwFlags(shell->dwFlags) {}

CTrackPart::~CTrackPart() {
  while (m_pFirst != nullptr) RemoveOldestNode();
}

void CTrackPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  // Read whole before anything is taken: a cut record leaves the part as it
  // was.
  float distLimit = m_fDistLimit, dirLimit = m_fDirLimit;
  DWORD timeLimit = m_dwTimeLimit, nodeLimit = m_dwNodeLimit, lifetime = m_dwNodeLifetime, flags = m_dwFlags;
  BYTE foot = m_ucFoot;
  stream.SerializeFloat(distLimit);
  stream.SerializeFloat(dirLimit);
  stream.SerializeU32(timeLimit);
  stream.SerializeU32(nodeLimit);
  stream.SerializeU32(lifetime);
  stream.SerializeU8(foot);
  stream.SerializeU32(flags);
  SerializeThinkerPlace(stream);
  m_fDistLimit = distLimit;
  m_fDirLimit = dirLimit;
  m_dwTimeLimit = timeLimit;
  m_dwNodeLimit = nodeLimit;
  m_dwNodeLifetime = lifetime;
  m_ucFoot = foot;
  m_dwFlags = flags;
}

void CTrackPart::AppendNode(const CTrackNode::SInit& init) {
  if (m_dwNodeLimit < m_dwNodeCount) RemoveOldestNode();
  CTrackNode* node = XxxNewStruct<CTrackNode>(0, init);
  node->m_pPrev = m_pLast;
  if (m_pLast != nullptr) m_pLast->m_pNext = node;
  m_pLast = node;
  if (m_pFirst == nullptr) m_pFirst = node;
  ++m_dwNodeCount;
}

void CTrackPart::RemoveOldestNode() {
  CTrackNode* node = m_pFirst;
  if (node == nullptr) return;
  m_pFirst = node->m_pNext;
  if (m_pFirst != nullptr) m_pFirst->m_pPrev = nullptr;
  if (m_pLast == node) m_pLast = nullptr;
  node->m_pNext = node->m_pPrev = nullptr;
  --m_dwNodeCount;
  node->Delete();
}

CTrackNode::SInit CTrackPart::NodeHere() const {
  const SEntity* e = m_pEntity;
  CTrackNode::SInit init;
  init.pWorld = GetEntityWorld(e);
  init.x = e->fpCenterPos.x;
  init.y = e->fpCenterPos.y;
  init.height = e->fpCenterPos.z;
  init.dir = e->Dir;
  init.headDir = e->HDir;
  init.time = TrackGameTime();
  init.owner = e->Owner;
  init.id = e->Id;
  return init;
}

void CTrackPart::AddNode() { AppendNode(NodeHere()); }

void CTrackPart::AddEmptyNode() {
  CTrackNode::SInit init = NodeHere();
  init.x = init.y = init.height = -1.0f;
  AppendNode(init);
}

void CTrackPart::Rest() {
  SetActionState(0);
  SetIdle();
}

void CTrackPart::Activate() {
  if (m_pFirst == nullptr) AddNode();
  SetActionState(1);
}

void CTrackPart::StopOrKeep() {
  if ((m_dwFlags & kTrackKeepWhileStanding) != 0)
    AddNode();
  else
    Rest();
}

void CTrackPart::Mark() {
  AddNode();
  if ((m_dwFlags & kTrackKeepWhileStanding) != 0)
    AddNode();
  else
    Rest();
}

void CTrackPart::Step() {
  SEntity* e = m_pEntity;
  const DWORD now = TrackGameTime();
  if (m_pFirst != nullptr && now >= m_pFirst->m_dwTime + m_dwNodeLifetime) RemoveOldestNode();
  if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(e, nullptr)) {
    Sleep(10);
    return;
  }
  if (m_pLast == nullptr) {
    const bool idle = g_pCAMove == nullptr || g_pCAMove->IsIdle(e);
    if (idle && (m_dwFlags & kTrackKeepWhileStanding) == 0)
      Rest();
    else
      AddNode();
    return;
  }
  const CTrackNode& newest = *m_pLast;
  bool due = false;
  if (m_dwTimeLimit != 0 && now >= newest.m_dwTime + m_dwTimeLimit) due = true;
  if (!due && m_fDirLimit != 0.0f && std::fabs(AddAngles(e->Dir, -newest.m_fDir)) > m_fDirLimit) due = true;
  if (!due && m_fDistLimit != 0.0f) {
    const float dx = e->fpCenterPos.x - newest.m_fX;
    const float dy = e->fpCenterPos.y - newest.m_fY;
    const float dz = e->fpCenterPos.z - newest.m_fHeight;
    due = std::sqrt(dx * dx + dy * dy + dz * dz) > m_fDistLimit;
  }
  if (!due) return;
  AddNode();
  const SEntityType* type = e->pType;
  if (e->ucLayer == 0 && type != nullptr && (type->dwFlagsExtra & kTypeLeavesFootprints) != 0 &&
      g_pCAMove != nullptr && g_pCAMove->IsMoving(e) && !g_pCAMove->IsAdjustingHeight(e))
    LeaveFootprint();
}

void CTrackPart::LeaveFootprint() {
  SEntity* e = m_pEntity;
  CWorldAttribute* world = GetEntityWorld(e);
  CMap* map = world != nullptr ? GetPlacementMap(world) : nullptr;
  if (map == nullptr || map->m_pTerrain == nullptr) return;
  const CellPos cell = e->mpPos.GetHalfCell();
  if (cell.x < 0 || cell.y < 0 || cell.x >= map->m_iWidth || cell.y >= map->m_iHeight) return;
  const SMapCellRecord* record = map->GetCell(cell.x, cell.y);
  const bool water = record != nullptr && (record->ucFlags & kTerrainCellWater) != 0;
  const bool soft = g_pfnFootprintSoftCell != nullptr && g_pfnFootprintSoftCell(map, cell.x, cell.y);
  const bool marked = (e->pType->dwFlags & kTypeFootprintsOnMarkedCells) != 0 && g_pfnFootprintMarkedCell != nullptr &&
                      g_pfnFootprintMarkedCell(map, cell.x, cell.y);
  if (!soft && !water && !marked) return;
  if (FormationGroup* group = g_pCAMove->GetFormation(e)) {
    const DWORD step = ++group->m_dwFootstepCount;
    const LONG every = FootprintStepEvery(static_cast<LONG>(group->GetMembers().GetCount()));
    if (every > 1 && step % static_cast<DWORD>(every) != 0) return;
  }
  m_ucFoot = m_ucFoot == 0 ? 1 : 0;
  DWORD flags = m_ucFoot;
  if (water) flags |= kFootprintWater;
  if (soft) flags |= kFootprintSoft;
  if (marked) flags |= kFootprintMarked;
  map->m_pTerrain->GetFootprints().Add(flags, TrackGameTime(), e->pType, e->fpCenterPos.x * 0.5f,
                                       e->fpCenterPos.z, e->fpCenterPos.y * 0.5f, 180.0f - e->Dir);
}

void CTrackPart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  char line[160];
  std::snprintf(line, sizeof(line), "\n  Nodes: %u  Foot: %u  Flags: 0x%x", static_cast<unsigned>(m_dwNodeCount),
                static_cast<unsigned>(m_ucFoot), static_cast<unsigned>(m_dwFlags));
  text += line;
}

// ---------------------------------------------------------------- controller

CATrack::CATrack(AttributeContainer* container) : AttributeControl("Track", container) {
  if (measureNode != nullptr) m_pThinkMeasure = new CMeasure("ThinkTrack", measureNode, 0);
}

CATrack::~CATrack() {
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_TRACK] == part)
      part->m_pEntity->apData[ED_TRACK] = nullptr;
  // The parts (and their nodes) go before the measure they are timed under.
  DeleteAll();
  if (g_pTrackThinkMeasure == m_pThinkMeasure) g_pTrackThinkMeasure = nullptr;
  delete m_pThinkMeasure;
  if (g_pCATrack == this) g_pCATrack = nullptr;
}

void CATrack::MakeCurrent() {
  g_pCATrack = this;
  g_pTrackThinkMeasure = m_pThinkMeasure;
}

void CATrack::Think() {
  if (m_pThinkMeasure != nullptr) m_pThinkMeasure->Start();
  AttributeControl::Think();
  if (m_pThinkMeasure != nullptr) m_pThinkMeasure->Stop(1);
}

void CATrack::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->TrackShell == nullptr || entity->apData[ED_TRACK] != nullptr)
    return;
  entity->apData[ED_TRACK] = new CTrackPart(entity, this, type->TrackShell.get());
}

void CATrack::OnEntityEvent(SEntity* entity, const SEntityType*) {
  if (CTrackPart* part = GetTrackPart(entity)) part->StopOrKeep();
}

void CATrack::ReleaseEntityData(SEntity* entity) {
  CTrackPart* part = GetTrackPart(entity);
  if (part == nullptr) return;
  entity->apData[ED_TRACK] = nullptr;
  delete part;
}

void* CATrack::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_TRACK] : nullptr;
}

CAttributePart* CATrack::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CATrack::Activate(SEntity* entity) {
  if (CTrackPart* part = GetTrackPart(entity)) part->Activate();
}

void CATrack::Cancel(SEntity* entity) {
  if (CTrackPart* part = GetTrackPart(entity)) part->Mark();
}

void CATrack::AddNode(SEntity* entity) {
  if (CTrackPart* part = GetTrackPart(entity)) part->AddNode();
}

void CATrack::AddEmptyNode(SEntity* entity) {
  if (CTrackPart* part = GetTrackPart(entity)) part->AddEmptyNode();
}

CTrackNode* CATrack::GetNodes(const SEntity* entity) const {
  const CTrackPart* part = GetTrackPart(entity);
  return part != nullptr ? part->GetFirstNode() : nullptr;
}

void CATrack::Dump(const SEntity* entity, std::string& text) const {
  const CTrackPart* part = GetTrackPart(entity);
  if (part == nullptr) return;
  text += "\n Track";
  part->Dump(text);
}
