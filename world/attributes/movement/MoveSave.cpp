// The Move part's saved record and its dump. The record is the part record
// (thinker, move target with its ranges, action frame and state), the
// anchored byte, then what a move in progress continues from; the layout is
// in docs/formats-saves.md.
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

// The stepping order of a block of Move parts. Saving: each awake or
// sleeping thinker's place in its chain (and the frames it still sleeps),
// each stepping area's place in the Area controller's active chain.
// Loading: what each part read, put back once the block is read.
struct SMoveBlockOrder : SThinkerPlaces {
  struct SLoaded {
    MovePart* part = nullptr;
    DWORD partRank = kAreaNoPlace;
    DWORD followRank = kAreaNoPlace;
    bool hasArea = false;
    DWORD listIndex = kAreaNoPlace;
    DWORD areaRank = kAreaNoPlace;
  };

  std::unordered_map<const CWorldArea*, DWORD> areaRanks;
  std::unordered_map<const CWorldArea*, DWORD> areaIndices;
  std::vector<SLoaded> loaded;

  void TakeAreas(AArea& areas) {
    DWORD rank = 0;
    for (CXxxLinkItem* item = areas.GetActiveChain().GetHead(); item != nullptr; item = item->next)
      if (auto* area = dynamic_cast<CWorldArea*>(static_cast<CThinker*>(item))) areaRanks[area] = rank++;
    const CWorldAreaSet& set = areas.GetAreas();
    for (int i = 0; i < set.GetCount(); ++i) areaIndices[set.GetAt(i)] = static_cast<DWORD>(i);
  }
  DWORD AreaRank(const CWorldArea* area) const {
    const auto it = areaRanks.find(area);
    return it != areaRanks.end() ? it->second : kAreaNoPlace;
  }
  DWORD AreaIndex(const CWorldArea* area) const {
    const auto it = areaIndices.find(area);
    return it != areaIndices.end() ? it->second : kAreaNoPlace;
  }
};

namespace {

// The 2-byte record of a plain thinker (the Follow thinker).
void MoveSaveThinker(CWorldStream& stream, CThinker& thinker) {
  BYTE record[2] = {0, 0};
  CXxxMemStream thinkerStream;
  if (stream.IsWriting()) {
    thinkerStream.Open(CXxxMemStream::kModeWrite, sizeof record, record);
    thinker.Serialize(thinkerStream);
    stream.Write(record, sizeof record);
  } else {
    stream.Read(record, sizeof record);
    thinkerStream.Open(static_cast<DWORD>(stream.GetMode()), sizeof record, record);
    thinker.Serialize(thinkerStream);
  }
}

void MoveSaveFloat2(CWorldStream& stream, float* v) {
  stream.SerializeFloat(v[0]);
  stream.SerializeFloat(v[1]);
}

}  // namespace

void MovePart::CheckRecord(const CWorldStream& stream) const {
  // The longest record: every point, the most waiters, an area record.
  constexpr std::size_t kLongest = 2 + kAttributeTargetRecordSize + 8 + 4 + 1 + 1 + kMoveContinuingRecordSize +
                                   12 * static_cast<std::size_t>(kAttackPathLimit) + 2 * 9 * kMoveMaxSavedWaiters +
                                   kMoveAreaRecordSize;
  const std::size_t window = stream.GetRemaining() < kLongest ? stream.GetRemaining() : kLongest;
  CWorldStream probe(stream.GetMode(), stream.GetBuffer().data() + stream.GetPosition(), window);
  // Thinker, the target's flags, type and unique id, its rise frame, the
  // rest of the target with its ranges, the action frame, the state and
  // the anchored byte.
  DWORD frame = 0;
  probe.SerializePadding(2 + 4 + 1 + 4);
  probe.SerializeU32(frame);
  CheckSavedPastFrame(probe, frame);
  probe.SerializePadding(kAttributeTargetRecordSize - 13 + 8);
  probe.SerializeU32(frame);
  CheckSavedPastFrame(probe, frame);
  probe.SerializePadding(1 + 1);
  const DWORD points = ReadSavedCount(probe, 12, static_cast<DWORD>(kAttackPathLimit));
  // The points, the break-point index, four bytes and the path's size.
  probe.SerializePadding(12 * static_cast<std::size_t>(points) + 4 + 4 + 4);
  probe.SerializeU32(frame);
  CheckSavedPastFrame(probe, frame);
  // Range, target, start, break point, centre break point, two step counts.
  probe.SerializePadding(4 + 37 + 26 + 26 + 8 + 4 + 4);
  for (int i = 0; i < 2; ++i) {
    probe.SerializeU32(frame);
    CheckSavedPastFrame(probe, frame);
  }
  DWORD wait = 0;
  probe.SerializePadding(4 + 4);
  probe.SerializeU32(wait);
  // Formation ids, the Follow thinker.
  probe.SerializePadding(4 + 4 + 2);
  BYTE mover = 0;
  probe.SerializeU8(mover);
  // Mover position and id, start, follow flags, centre offset, saved
  // position, attack-move destination.
  probe.SerializePadding(26 + 8 + 8 + 4 + 4 + 26 + 37);
  BYTE goOn = 0;
  BYTE stopValid = 0;
  float stopAngle = 0.0f;
  probe.SerializeU8(goOn);
  probe.SerializeU8(stopValid);
  probe.SerializePadding(37);
  probe.SerializeFloat(stopAngle);
  probe.SerializePadding(4 + 4 + 4);
  BYTE hurry = 0;
  BYTE needHeight = 0;
  probe.SerializeU8(hurry);
  probe.SerializePadding(1 + 1);
  probe.SerializeU8(needHeight);
  const bool angleOk = stopAngle == kMoveNoStopAngle || (stopAngle >= -360.0f && stopAngle <= 360.0f);
  if (wait > kSavedFrameSpanLimit || mover > 1 || goOn > 1 || stopValid > 1 || hurry > 1 || needHeight > 1 || !angleOk)
    throw CXxxException(XXX_E_BADFORMAT);
  // The flight values, the places of the part and its Follow thinker.
  probe.SerializePadding(16 + 5 + 5);
  for (int i = 0; i < 2; ++i) {
    WORD waiters = 0;
    probe.SerializeU16(waiters);
    if (waiters > kMoveMaxSavedWaiters) throw CXxxException(XXX_E_BADFORMAT);
    probe.SerializePadding(9 * static_cast<std::size_t>(waiters));
  }
  probe.SerializePadding(1 + 26);
  BYTE hasArea = 0;
  probe.SerializeU8(hasArea);
  if (hasArea > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (hasArea == 0) return;
  probe.SerializePadding(12);
  AreaEntity scratch;
  SerializeAreaRecordFields(probe, scratch);
}

void MovePart::SerializePart(CWorldStream& stream) {
  // A record with a value no game writes is refused before the part
  // takes any of it.
  if (!stream.IsWriting()) CheckRecord(stream);
  CAttributePart::SerializePart(stream);
  BYTE hold = HoldPosition;
  stream.SerializeU8(hold);
  HoldPosition = hold;
  // The route; a cut record leaves it as it was.
  GetPath()->Serialize(stream);
  MoveSaveFloat2(stream, CenterBreakPoint);
  stream.SerializeU32(NumPathSquare);
  stream.SerializeU32(StepCount);
  stream.SerializeU32(PathRequestFrame);
  stream.SerializeU32(LastPositionFrame);
  stream.SerializeU32(UpdateCount);
  stream.SerializeU32(NumPathFinding);
  stream.SerializeU32(WaitCountdown);
  stream.SerializeU32(FormationId);
  stream.SerializeU32(PathFormationId);
  // Follow data.
  MoveSaveThinker(stream, *m_pFollow);
  stream.SerializeU8(TargetIsMover);
  SerializeMapPos(stream, MoverPos);
  MoverId.Serialize(stream);
  MoveSaveFloat2(stream, TargetStart);
  stream.SerializeU32(FollowFlags);
  stream.SerializeFloat(CenterOffset);
  SerializeMapPos(stream, SavedPos);
  AttackDestination.Serialize(stream);
  stream.SerializeU8(GoOnAfterFight);
  // Stop data.
  stream.SerializeU8(StopDirValid);
  StopTarget.Serialize(stream);
  stream.SerializeFloat(StopAngle);
  // Speed and height.
  stream.SerializeFloat(Speed);
  stream.SerializeFloat(MoveSpeed);
  stream.SerializeFloat(MoveSpeed2);
  stream.SerializeU8(Hurry);
  stream.SerializeU8(PathFlag);
  stream.SerializeU8(PinCount);
  stream.SerializeU8(NeedFlightHeight);
  stream.SerializeFloat(Desired);
  stream.SerializeFloat(ClimbFactor);
  stream.SerializeFloat(ClimbStep);
  stream.SerializeFloat(FlightSpeedBase);
  SerializeContinuation(stream);
}

namespace {

// The parts of the container's controllers that wait for the thinker, in
// their order. A loaded game reads those back as acting (the thinker record
// keeps no awaited thinker) and puts them back to waiting: those read
// before the Move block once it is read, the others once every block is.
// Other thinkers are no parts: those are left out.
void MoveSaveWaiters(CWorldStream& stream, CThinker& awaited, const AttributeContainer* container,
                     std::vector<SMoveWaiter>& waiters) {
  if (stream.IsWriting()) {
    waiters.clear();
    for (CXxxLinkItem* item = awaited.GetWaitChain().GetHead(); item != nullptr; item = item->next) {
      const auto* part = dynamic_cast<const CAttributePart*>(static_cast<CThinker*>(item));
      const AttributeControl* control = part != nullptr ? part->GetAttributeControl() : nullptr;
      if (control == nullptr || part->m_pEntity == nullptr || control->GetContainer() != container) continue;
      for (int i = 0; i < kMoveWaiterControllers; ++i)
        if (container->GetController(i) == control) waiters.push_back({static_cast<BYTE>(i), part->m_pEntity->Id});
    }
    if (waiters.size() > kMoveMaxSavedWaiters) waiters.resize(kMoveMaxSavedWaiters);
  }
  WORD count = static_cast<WORD>(waiters.size());
  stream.SerializeU16(count);
  if (!stream.IsWriting()) {
    if (count > kMoveMaxSavedWaiters) throw CXxxException(XXX_E_BADFORMAT);
    waiters.assign(count, SMoveWaiter{});
  }
  for (SMoveWaiter& waiter : waiters) {
    stream.SerializeU8(waiter.controller);
    if (!stream.IsWriting() && waiter.controller >= kMoveWaiterControllers) throw CXxxException(XXX_E_BADFORMAT);
    waiter.id.Serialize(stream);
  }
}

// Frames left asleep: 0 (as the thinker record says) to a whole turn of
// the wheel.
void MoveSaveFramesLeft(CWorldStream& stream, BYTE& frames) {
  stream.SerializeU8(frames);
  if (!stream.IsWriting() && frames > ThinkerControl::kWheelSlots) throw CXxxException(XXX_E_BADFORMAT);
}

// A sleeping thinker sleeps the frames it had left when it was saved.
void MoveSaveSleepLeft(CThinker& thinker, BYTE frames) {
  if (frames != 0 && thinker.GetState() == CThinker::SLEEP) thinker.Sleep(frames);
}

}  // namespace

void MovePart::SerializeContinuation(CWorldStream& stream) {
  SMoveBlockOrder* order = static_cast<CAMove*>(GetAttributeControl())->GetBlockOrder();
  CWorldAreaSet* areas = g_pAArea != nullptr ? &g_pAArea->GetAreas() : nullptr;
  SMoveBlockOrder::SPlace part;
  SMoveBlockOrder::SPlace follow;
  AreaEntity* record = Area();
  BYTE hasArea = record != nullptr && record->pOwnerArea != nullptr ? 1 : 0;
  DWORD areaIndex = kAreaNoPlace;
  DWORD listIndex = kAreaNoPlace;
  DWORD areaRank = kAreaNoPlace;
  AreaEntity saved;
  // The footprint on the map grid: a walker moves it only now and then, so
  // it often stands off the entity's own cell; while it attacks the grid
  // may hold its lifted footprint. The byte is 0 without a footprint, else
  // 1 + the square-base part's footprint state.
  auto* onMap = static_cast<SOnMapData*>(m_pEntity->apData[ED_ONMAP]);
  CSquareBasePart* squareBase = g_pCASquareBase != nullptr ? g_pCASquareBase->GetSquareBasePart(m_pEntity) : nullptr;
  BYTE footprintPlaced = onMap != nullptr && onMap->iCellCount != 0 ? 1 : 0;
  MapPos footprint;
  if (stream.IsWriting()) {
    if (footprintPlaced != 0) footprint = onMap->mpStored;
    if (footprintPlaced != 0 && squareBase != nullptr)
      footprintPlaced = static_cast<BYTE>(1 + squareBase->GetFootprintKind());
    // A part saved on its own takes the places as a block would.
    SMoveBlockOrder own;
    const SMoveBlockOrder* places = order;
    if (places == nullptr) {
      auto* controller = static_cast<CAMove*>(GetAttributeControl());
      own.TakeThinkers(*controller);
      own.TakeThinkers(*controller->GetFollowControl());
      if (g_pAArea != nullptr) own.TakeAreas(*g_pAArea);
      places = &own;
    }
    part = places->PlaceOf(this);
    follow = places->PlaceOf(m_pFollow.get());
    if (hasArea != 0) {
      saved = *record;
      areaIndex = places->AreaIndex(record->pOwnerArea);
      areaRank = places->AreaRank(record->pOwnerArea);
      listIndex = AreaRecordListIndex(*record);
    }
  }
  MoveSaveFramesLeft(stream, part.framesLeft);
  stream.SerializeU32(part.rank);
  MoveSaveFramesLeft(stream, follow.framesLeft);
  stream.SerializeU32(follow.rank);
  const AttributeContainer* container = GetAttributeControl()->GetContainer();
  std::vector<SMoveWaiter> partWaiters;
  std::vector<SMoveWaiter> followWaiters;
  MoveSaveWaiters(stream, *this, container, partWaiters);
  MoveSaveWaiters(stream, *m_pFollow, container, followWaiters);
  stream.SerializeU8(footprintPlaced);
  if (!stream.IsWriting() && footprintPlaced > 1 + kSquareBaseLiftedOwnShape) throw CXxxException(XXX_E_BADFORMAT);
  SerializeMapPos(stream, footprint);
  stream.SerializeU8(hasArea);
  if (!stream.IsWriting() && hasArea > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (hasArea != 0) {
    stream.SerializeU32(areaIndex);
    stream.SerializeU32(listIndex);
    stream.SerializeU32(areaRank);
    SerializeAreaRecordFields(stream, saved);
  }
  if (stream.IsWriting()) return;
  CWorldArea* area = nullptr;
  if (hasArea != 0 && areas != nullptr && areaIndex != kAreaNoPlace) {
    if (areaIndex >= static_cast<DWORD>(areas->GetCount())) throw CXxxException(XXX_E_BADFORMAT);
    area = areas->GetAt(static_cast<int>(areaIndex));
  }
  // A lifted or shrunk footprint needs a square-base part that can take it.
  const BYTE footprintState = footprintPlaced > 1 ? static_cast<BYTE>(footprintPlaced - 1) : kSquareBaseNormal;
  if (footprintState != kSquareBaseNormal && (squareBase == nullptr || !squareBase->CanRestoreFootprint(footprintState)))
    throw CXxxException(XXX_E_BADFORMAT);
  // Read whole and checked: now the part takes it.
  MoveSaveSleepLeft(*this, part.framesLeft);
  MoveSaveSleepLeft(*m_pFollow, follow.framesLeft);
  // The area record and the order belong to a loaded game: an entity put
  // back on its own (elsewhere) keeps the record its placing gave it.
  if (order == nullptr || stream.GetMode() != 3) return;
  if (footprintPlaced != 0 && onMap != nullptr && squareBase != nullptr &&
      (squareBase->GetFootprintKind() != footprintState || onMap->iCellCount == 0 ||
       !footprint.Equals(onMap->mpStored))) {
    // The grid holds the footprint as it stood and the part takes its
    // state (a lifted one as well as the normal one, which a failed load
    // puts back); the entity keeps its own position.
    squareBase->RestoreFootprint(footprintState, footprint);
    PendingGridUpdates::Flush();
  } else if (footprintPlaced != 0 && onMap != nullptr && squareBase == nullptr && g_pCASquareBase != nullptr &&
             (onMap->iCellCount == 0 || !footprint.Equals(onMap->mpStored))) {
    // Placing a footprint takes its cell as the entity's position: the
    // entity keeps the one it was saved with.
    const MapPos pos = m_pEntity->mpPos;
    const CellPos cell = m_pEntity->spPos;
    g_pCASquareBase->RemoveFootprintNoFlush(m_pEntity);
    g_pCASquareBase->PlaceFootprintNoFlush(m_pEntity, footprint);
    PendingGridUpdates::Flush();
    m_pEntity->mpPos = pos;
    m_pEntity->spPos = cell;
  } else if (footprintPlaced == 0 && onMap != nullptr && onMap->iCellCount != 0 && g_pCASquareBase != nullptr) {
    // The saved grid held no footprint of it (a unit inside a host): the
    // one its placing gave it goes, and the entity keeps its position.
    const MapPos pos = m_pEntity->mpPos;
    const CellPos cell = m_pEntity->spPos;
    g_pCASquareBase->RemoveFootprintNoFlush(m_pEntity);
    PendingGridUpdates::Flush();
    m_pEntity->mpPos = pos;
    m_pEntity->spPos = cell;
  }
  // The grid's footprint stands where it stood: its position as saved too,
  // also where placing gave it the same cell.
  if (footprintPlaced != 0 && onMap != nullptr && onMap->iCellCount != 0 && footprint.Equals(onMap->mpStored))
    onMap->mpStored = footprint;
  if (hasArea != 0) {
    RestoreAreaRecord(m_pEntity, saved, area);
  } else if (AreaEntity* placed = AArea::GetRecord(m_pEntity); placed != nullptr && placed->pOwnerArea != nullptr) {
    // The saved game held no record of it in an area (a dead unit's went
    // with its death): the one its placing gave it goes too, before it
    // takes a place among the records that step.
    placed->RemoveFromArea();
    m_pEntity->pAreaEntity = nullptr;
  }
  order->loaded.push_back({this, part.rank, follow.rank, hasArea != 0, listIndex, areaRank});
  auto& waits = static_cast<CAMove*>(GetAttributeControl())->m_LoadedWaits;
  if (!partWaiters.empty()) waits.push_back({m_pEntity->Id, false, std::move(partWaiters)});
  if (!followWaiters.empty()) waits.push_back({m_pEntity->Id, true, std::move(followWaiters)});
}

void CAMove::RestoreLoadedWaits() {
  AttributeContainer* container = GetContainer();
  if (container == nullptr) return;
  for (const SMoveLoadedWaits& waits : m_LoadedWaits) {
    MovePart* part = GetMovePart(waits.entity.Resolve());
    if (part == nullptr) continue;
    CThinker* awaited = waits.follow ? part->GetFollow() : part;
    std::unordered_map<const CXxxLinkItem*, DWORD> ranks;
    for (std::size_t k = 0; k < waits.waiters.size(); ++k) {
      const SMoveWaiter& w = waits.waiters[k];
      AttributeControl* control = container->GetController(w.controller);
      SEntity* entity = w.id.Resolve();
      CAttributePart* waiter = control != nullptr && entity != nullptr ? control->GetPart(entity) : nullptr;
      if (waiter == nullptr || waiter == awaited) continue;
      if (waiter->GetState() != CThinker::WAITING) waiter->WaitFor(awaited);
      if (waiter->GetAwaited() == awaited) ranks[waiter] = static_cast<DWORD>(k);
    }
    OrderChainByRanks(awaited->GetWaitChain(), ranks);
  }
}

void CAMove::SerializeBlock(CWorldStream& stream, bool allEntities) {
  SMoveBlockOrder order;
  if (stream.IsWriting()) {
    order.TakeThinkers(*this);
    order.TakeThinkers(*m_pFollowControl);
    if (g_pAArea != nullptr) order.TakeAreas(*g_pAArea);
  }
  if (!stream.IsWriting()) m_LoadedWaits.clear();
  {
    const CBlockOrderScope<SMoveBlockOrder> scope(m_pBlockOrder, order);
    AttributeControl::SerializeBlock(stream, allEntities);
  }
  if (stream.IsWriting() || order.loaded.empty()) return;
  // The parts and their Follow thinkers step in their saved order, and so
  // do the records of each list and the areas that step them.
  std::unordered_map<const CXxxLinkItem*, DWORD> partRanks;
  std::unordered_map<const CXxxLinkItem*, DWORD> followRanks;
  std::unordered_map<const CXxxLinkItem*, DWORD> areaRanks;
  std::unordered_map<AreaEntityList*, std::unordered_map<const SEntity*, DWORD>> lists;
  for (const SMoveBlockOrder::SLoaded& l : order.loaded) {
    partRanks[l.part] = l.partRank;
    followRanks[l.part->GetFollow()] = l.followRank;
    AreaEntity* record = AArea::GetRecord(l.part->m_pEntity);
    if (!l.hasArea || record == nullptr || record->pOwnerArea == nullptr) continue;
    lists[&record->pOwnerArea->GetUnitList(record->ucKind)][l.part->m_pEntity] = l.listIndex;
    if (l.areaRank == kAreaNoPlace) continue;
    record->pOwnerArea->Activate();
    areaRanks[record->pOwnerArea] = l.areaRank;
  }
  OrderControlByRanks(*this, partRanks);
  OrderControlByRanks(*m_pFollowControl, followRanks);
  for (auto& [list, indices] : lists) OrderUnitListByIndices(*list, indices);
  if (g_pAArea != nullptr) OrderChainByRanks(g_pAArea->GetActiveChain(), areaRanks);
  RestoreLoadedWaits();
}

static_assert(kMoveWaiterControllers == AttributeContainer::kControllerCount);

void CAMove::OnBlocksLoaded() {
  RestoreLoadedWaits();
  m_LoadedWaits.clear();
}

void MovePart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n  Follow: ";
  CXxxString follow;
  m_pFollow->DumpState(follow);
  text.append(follow.GetText(), static_cast<std::size_t>(follow.GetLength()));
  const MoveTarget* mt = GetMoveTarget();
  text += "\n   ActionState:   ";
  text += static_cast<const CAMove*>(GetAttributeControl())->GetStateName(m_ucActionState);
  text += " at ";
  AppendDumpInt(text, static_cast<int>(m_dwActionFrame));
  text += "  StandingDuration: ";
  AppendDumpInt(text, static_cast<int>(XxxGetGameServerFrame() - LastPositionFrame));
  text += "     Type: ";
  text += CAMove::GetTypeName(mt->type);
  text += " MoveType: ";
  AppendDumpInt(text, mt->type);
  text += " moveflags: ";
  AppendDumpInt(text, static_cast<int>(mt->flags));
  const CAttackPath* path = m_pPath.get();
  text += "\n     PathLength: ";
  AppendDumpInt(text, path != nullptr ? path->GetPointCount() : 0);
  text += "  SuccessToTarget: ";
  AppendDumpInt(text, path != nullptr ? path->m_bSuccess : 0);
  text += "  NumPathSquare: ";
  AppendDumpInt(text, static_cast<int>(NumPathSquare));
  text += "  NumPathFinding: ";
  AppendDumpInt(text, static_cast<int>(NumPathFinding));
  text += "\n     Modifiers  Speed:";
  AppendDumpFloat(text, Speed);
  text += "  NeedFlightHeight:";
  AppendDumpInt(text, NeedFlightHeight);
  text += " Desired:";
  AppendDumpFloat(text, Desired);
  text += " stopdir valid:";
  AppendDumpInt(text, StopDirValid);
  text += " value:";
  AppendDumpFloat(text, StopAngle);
  text += "\n     Formation valid";
  AppendDumpInt(text, pFormation != nullptr ? 1 : 0);
  text += " uid:";
  AppendDumpInt(text, static_cast<int>(dwFormationUid));
  text += "  FormationId: ";
  AppendDumpInt(text, static_cast<int>(FormationId));
  text += "  PathFormationId: ";
  AppendDumpInt(text, static_cast<int>(PathFormationId));
  text += "   HoldPosition: ";
  AppendDumpInt(text, HoldPosition);
  if (path != nullptr && path->m_Breakpoint.IsValid()) {
    path->Dump(text);
    char line[160];
    text += "\n     BreakPointIndex ";
    AppendDumpInt(text, path->m_iBreakpointIndex);
    std::snprintf(line, sizeof line, "  CenterBreakPoint %.3f,%.3f", static_cast<double>(CenterBreakPoint[0]),
                  static_cast<double>(CenterBreakPoint[1]));
    text += line;
    text += " pathsize ";
    AppendDumpFloat(text, path->m_fSize);
    const Vec3 areaTarget = path->m_Breakpoint.GetWorldPos();
    std::snprintf(line, sizeof line, " AreaTarget  %.3f,%.3f", static_cast<double>(areaTarget.x + path->m_fSize),
                  static_cast<double>(areaTarget.y + path->m_fSize));
    text += line;
  }
}
