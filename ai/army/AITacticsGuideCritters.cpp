/*
 * Sends creatures off to new destinations, one StepCritter for each record that Think gathers. A
 * heap of handles fixes the order of stepping and saving, and a map keyed by record pointer holds
 * each creature's state. StepCritter has the installed search fill the scratch CAICritterReach,
 * draws one index from the shared random stream and turns just that cell into a position for the
 * move controller. Creatures of two type ids need neither search nor state and go to the map's
 * edge. Draws must keep their number and order, or peers drift apart.
 */
#include "ai/army/AITacticsGuideCritters.h"

#include <algorithm>
#include <cmath>

#include "ai/AIComponent.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AINeutralMonsters.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/math/Vectors.h"

namespace {
AI_DEFINE_CREATOR(g_AIGuideCrittersCreator, CAITactics_GuideCritters);

// A saved critter state: the next-move time and the 28-byte position.
constexpr DWORD kCritterStateBytes = 4 + 28;

}  // namespace

void CAICritterReach::Clear() {
  m_Runs.clear();
  m_Positions.clear();
  m_dwCount = 0;
}

void CAICritterReach::AddPos(const MapPos& pos) {
  m_Runs.push_back({m_dwCount, 0, 0, 0, 0, static_cast<DWORD>(m_Positions.size()), nullptr});
  m_Positions.push_back(pos);
  ++m_dwCount;
}

void CAICritterReach::AddNode(const CMapGrid* map, SHORT x, SHORT y, SHORT z, WORD side) {
  // A side of 0 would make At read the node as a stored position, and the run would share its
  // first index with the next one.
  if (side == 0) return;
  m_Runs.push_back({m_dwCount, x, y, z, side, 0, map});
  m_dwCount += static_cast<DWORD>(side) * side;
}

// Runs start at rising indices, so a binary search finds the one holding the index. With a cell at
// 0 and a 4 x 4 block starting at 1, index 7 lands in the block at offset 6: column 6 % 4 = 2, row
// 6 / 4 = 1. An index past the end is not caught here.
MapPos CAICritterReach::At(DWORD index) const {
  // The last run that starts at or before the index.
  auto after = std::upper_bound(m_Runs.begin(), m_Runs.end(), index,
                                [](DWORD i, const SRun& run) { return i < run.dwFirst; });
  if (after == m_Runs.begin()) return MapPos();
  const SRun& run = *(after - 1);
  if (run.wSide == 0) return m_Positions[run.dwPos];
  if (run.wSide == 1) return PosOnGrid(run.pMap, run.x, run.y, run.z);
  const DWORD offset = index - run.dwFirst;
  return PosOnGrid(run.pMap, run.x + static_cast<LONG>(offset % run.wSide),
                   run.y + static_cast<LONG>(offset / run.wSide));
}

// Appends to out without clearing it. A null entity or a wave that cannot be had leaves out
// untouched, which StepCritter, having cleared it, takes as nothing reachable.
void AICritterReachOfGame(SEntity* entity, BYTE mode, float radius, CAICritterReach& out) {
  if (entity == nullptr) return;
  CPlasmaPos* wave = nullptr;
  try {
    wave = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (const CXxxException&) {
    return;
  }
  if (wave == nullptr) return;
  struct SRelease {
    CPlasmaPos* p;
    ~SRelease() { CPlasmaPos::Release(p); }
  } release{wave};
  const BYTE moveClass = entity->pType != nullptr && entity->pType->cTerrainIndex != 0 ? 2 : 1;
  wave->Start(mode, entity->mpPos, entity, nullptr, moveClass, entity->ucLayer, 0, radius, 0, nullptr);
  // Whole nodes, in the order the wave hands out their cells.
  SPlasmaNode* node = nullptr;
  while (wave->NextNode(&node)) {
    // A block's x and y count in units of its level and are shifted up to cells: x 5 on level 2
    // becomes cell 20. A single cell is taken as it is, with its z.
    if (node->kind == kNodeBlock)
      out.AddNode(node->map, static_cast<SHORT>(node->x << node->level), static_cast<SHORT>(node->y << node->level),
                  0, static_cast<WORD>(kPathBlockSize[node->level]));
    else
      out.AddNode(node->map, node->x, node->y, node->z, 1);
  }
}

namespace {
PFN_AICRITTERREACH g_pfnCritterReach = &AICritterReachOfGame;
PFN_AICRITTERNETWORK g_pfnCritterNetwork = nullptr;

// Without the stream the draw is 0: a ground critter then takes the first cell found and pauses
// for exactly kGroundPause.
DWORD CritterDraw() { return g_pSyncRand != nullptr ? g_pSyncRand->Next() : 0; }

float CritterDrawRange(float lo, float hi) { return SyncRandomRange(g_pSyncRand, lo, hi); }

bool CritterFlies(const SEntity* entity) { return entity->pType != nullptr && entity->pType->cTerrainIndex != 0; }
}  // namespace

void AISetCritterReachSearch(PFN_AICRITTERREACH search) {
  g_pfnCritterReach = search != nullptr ? search : &AICritterReachOfGame;
}

void AISetCritterNetworkCheck(PFN_AICRITTERNETWORK check) { g_pfnCritterNetwork = check; }

bool AICritterNetworkGame() { return g_pfnCritterNetwork != nullptr && g_pfnCritterNetwork(); }

CAITactics_GuideCritters::CAITactics_GuideCritters(CAIPlayer* player) : m_Critters(player) {
  InitThink(player, kThinkInterval);
  Activate();
}

CAITactics_GuideCritters::CAITactics_GuideCritters(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream), m_Critters(AIRequireStreamPlayer(stream)) {
  // The heap has to be read before the states: they carry no id and belong to its entries by
  // position alone.
  m_Critters.Serialize(stream);
  SerializeValue(stream, m_nFound);
  const DWORD states = AISerializeCount(stream, 0, kMostCritters, kCritterStateBytes, XXX_E_STREAMREAD);
  if (states != m_Critters.GetCount()) throw CXxxException(XXX_E_BADFORMAT);
  for (CAIEntityIdHeapEntry* entry = m_Critters.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
    SCritterState state;
    SerializeValue(stream, state.dwNextMove);
    AISerializeMapPosition(stream, state.LastDestination);
    if (!std::isfinite(state.LastDestination.fp.x) || !std::isfinite(state.LastDestination.fp.y) ||
        !std::isfinite(state.LastDestination.fp.z))
      throw CXxxException(XXX_E_BADFORMAT);
    // The bytes are consumed even when the handle has no record, so that the next entry still
    // reads its own state.
    if (const SAIEntity* record = entry->m_Handle.GetRecord()) m_States[record] = state;
  }
}

CAITactics_GuideCritters::~CAITactics_GuideCritters() { m_Critters.Clear(); }

CAIClassRegistration* CAITactics_GuideCritters::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_GuideCritters::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAITactics_GuideCritters::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics::SerializeState(stream);
  // The heap's save drops the dead first: the states follow what it wrote.
  m_Critters.Serialize(stream);
  SerializeValue(stream, m_nFound);
  (void)AISerializeCount(stream, m_Critters.GetCount(), kMostCritters, kCritterStateBytes, XXX_E_STREAMREAD);
  // Walks the heap and not m_States, because the map is sorted by pointer value, which can differ
  // from run to run. A critter without a state gets a fresh one from StateOf, so the states
  // written match the count.
  for (CAIEntityIdHeapEntry* entry = m_Critters.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
    SCritterState state = StateOf(entry->m_Handle.GetRecord());
    SerializeValue(stream, state.dwNextMove);
    AISerializeMapPosition(stream, state.LastDestination);
  }
}

CAIThink* CAITactics_GuideCritters::New(CAIPlayer* player) {
  if (player == nullptr || player->GetSlot() != kSpecialPlayerKindA || player->GetCurrentArchive() != nullptr)
    return nullptr;
  return AINew<CAITactics_GuideCritters>(player, player);
}

void CAITactics_GuideCritters::AddCritter(SAIEntity* record) {
  if (record == nullptr || m_Critters.Contains(record)) return;
  m_Critters.Add(record, 0);
  // Assignment replaces a state still kept under this pointer: the purge in Think works on the
  // heap alone, so an old time and destination could otherwise be passed on.
  m_States[record] = SCritterState();
}

bool CAITactics_GuideCritters::IsEdgeWalker(const SEntity* entity) {
  const DWORD id = entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0;
  return id == kEdgeWalkerIds[0] || id == kEdgeWalkerIds[1];
}

// Draws a point in the playable rectangle shrunk by kEdgeMargin, then pushes it to the border on
// the axis where it lies farther from the entity. With borders at 4 and 96, an entity at 50, 50
// and a draw of 80, 60 give dx 30 and dy 10, so the point becomes 96, 60. Equal distances push y.
bool CAITactics_GuideCritters::EdgePoint(const SEntity* entity, MapPos* out) {
  CMap* map = entity->mpPos.GetMap();
  SPlayableRect rect{};
  if (map == nullptr || GetWorldAccess() == nullptr || !GetWorldAccess()->GetPlayableRect(map, &rect)) return false;
  const float x0 = static_cast<float>(rect.x0) + kEdgeMargin;
  const float y0 = static_cast<float>(rect.y0) + kEdgeMargin;
  const float x1 = static_cast<float>(rect.x1) - kEdgeMargin;
  const float y1 = static_cast<float>(rect.y1) - kEdgeMargin;
  // x first, then y: the order of the draws is the same on every peer.
  float x = CritterDrawRange(x0, x1);
  float y = CritterDrawRange(y0, y1);
  const float dx = x - entity->mpPos.fp.x;
  const float dy = y - entity->mpPos.fp.y;
  if (std::fabs(dy) < std::fabs(dx))
    x = dx >= 0.0f ? x1 : x0;
  else
    y = dy >= 0.0f ? y1 : y0;
  *out = entity->mpPos;
  out->sp.x = static_cast<SHORT>(std::floor(x));
  out->sp.y = static_cast<SHORT>(std::floor(y));
  out->FloatFromCell();
  return true;
}

void CAITactics_GuideCritters::Think() {
  if (XxxGetGameServerFrame() < kFirstFrame) return;
  m_Critters.PurgeDead();
  // The walk goes over the heap as it stands now: a critter killed on the
  // way stays in it until the next purge.
  std::vector<SAIEntity*> critters;
  // The records are gathered before the first step, since a step may kill a critter and must not
  // disturb the walk over the heap.
  critters.reserve(m_Critters.GetCount());
  for (CAIEntityIdHeapEntry* entry = m_Critters.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry))
    critters.push_back(entry->m_Handle.Resolve());
  for (SAIEntity* record : critters)
    if (record != nullptr) StepCritter(record);
}

void CAITactics_GuideCritters::StepCritter(SAIEntity* record) {
  SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  if (entity == nullptr || entity->DeadTime != 0) return;
  MapPos destination;
  if (IsEdgeWalker(entity)) {
    if (AICritterNetworkGame()) {
      if (g_pCADie != nullptr) g_pCADie->ForceKill(entity, 0);
      return;
    }
    if (AINeutralMovingUnderOrder(entity)) return;
    if (!EdgePoint(entity, &destination)) return;
  } else {
    SCritterState& state = StateOf(record);
    const bool flying = CritterFlies(entity);
    const DWORD now = AIGameTime();
    BYTE mode = kGroundMode;
    float radius = kGroundRadius;
    if (!flying) {
      // Returning here makes no draw. Once its time has come, a ground critter draws twice, and a
      // third time for the cell if one was found. The first value is thrown away but still
      // advances the stream, so dropping that call would shift the draws that follow.
      if (now < state.dwNextMove) return;
      (void)CritterDraw();
      const DWORD r = CritterDraw();
      // The pause runs from 4000 to 7999: a draw of 9500 gives 4000 + 9500 % 4000 = 5500. It is
      // set before the search, so a critter that finds nothing waits as well.
      state.dwNextMove = now + kGroundPause + r % kGroundPauseRange;
    } else {
      // The distance is half the shaped cell distance already.
      if (state.dwNextMove != 0 && EntityToMapPosShapeDistance(entity, state.LastDestination) > kFlightArrival)
        return;
      // A flyer waits for its arrival and not for the clock: a zero time lets the first choice
      // through, a nonzero one leaves the decision to the distance above.
      state.dwNextMove = now + kFlightPause;
      mode = kFlightMode;
      radius = kFlightRadius;
    }
    m_nFound = 0;
    m_Scratch.Clear();
    g_pfnCritterReach(entity, mode, radius, m_Scratch);
    m_nFound = m_Scratch.GetCount();
    // Nothing reachable: nothing to pick, the critter waits for its next
    // time.
    if (m_nFound == 0) return;
    const DWORD r = CritterDraw();
    // A ground critter may get any cell, a flyer one from the second half of the list. With 9
    // cells, r % 9 runs from 0 to 8 and the flyer's index from 4 to 8, still below the count; with
    // 1 cell it is 0.
    const DWORD index = flying ? m_nFound / 2 + (r % m_nFound) / 2 : r % m_nFound;
    destination = m_Scratch.At(index);
    m_Scratch.Clear();
    destination.FloatFromCell();
    state.LastDestination = destination;
  }
  Complexid target;
  target.SetMapPos(destination);
  if (g_pCAMove != nullptr) (void)g_pCAMove->MoveTo(entity, target, kCritterMoveType, 0, nullptr, 0.0f, 0.0f);
}
