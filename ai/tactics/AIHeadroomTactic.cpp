/*
 * Keeps a player's headroom above what is used by ordering headroom units, settling them on
 * accepted ground and planning follow-up production with them. Think drives everything: until the
 * main base handle resolves it only runs SetUp, which makes the two armies and ties the
 * composition to one of them. After that a pass moves misplaced static units, hands over new ones,
 * plans production and then decides on one more unit. The composition's wanted count links the
 * steps: Think raises it, GatherNew clears it, and Supply counts it as headroom to come. World
 * queries go through a replaceable table of function pointers.
 */
#include "ai/tactics/AIHeadroomTactic.h"

#include <algorithm>
#include <cstdio>

#include "ai/AIComponent.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIProducer.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldIds.h"
#include "world/shapes/ShapeIterator.h"

namespace {
AI_DEFINE_CREATOR(g_AIHeadroomCreator, CAITactics_Daravezaz_HeadRoom);

// The place search of the ground keeping: a wave of kind 3.
constexpr BYTE kHeadroomSearchKind = 3;
constexpr BYTE kHeadroomSearchPolicy = 2;
constexpr float kHeadroomSearchRadius = 30.0f;
constexpr BYTE kHeadroomSearchCrossing = 1;
// The home kind of the Headroom army and its target kind (itself).
constexpr BYTE kHeadroomArmyHomeKind = 5;
constexpr BYTE kHeadroomArmyTargetKind = 4;
constexpr BYTE kHeadroomArmyFormation = 3;
// The unit class that goes over to the static army.
constexpr DWORD kHeadroomGatherClass = 1;

bool HeadroomTouchesAccepted(const SEntityType* type, const MapPos& pos, BYTE owner) {
  return type != nullptr && ShapeTouchesFlaggedCell(type, pos, true);
}

// Hands the search out as an opaque pointer. A null unit, or an Init that throws or gives nothing,
// yields null, which KeepOnGround treats like a search that found no place.
void* HeadroomSearchOpen(SEntity* unit) {
  if (unit == nullptr) return nullptr;
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  // Set before Start, to the same 5000 that bounds the loop in KeepOnGround.
  search->m_iNodeLimit = static_cast<LONG>(CAITactics_Daravezaz_HeadRoom::kMostPlaces);
  search->Start(kHeadroomSearchKind, unit->mpPos, unit, nullptr, 0, 0, kHeadroomSearchPolicy, kHeadroomSearchRadius, kHeadroomSearchCrossing,
                nullptr);
  return search;
}

bool HeadroomSearchNext(void* search, MapPos* out) { return static_cast<CPlasmaPos*>(search)->Next(out); }

void HeadroomSearchRelease(void* search) { CPlasmaPos::Release(static_cast<CPlasmaPos*>(search)); }

const SAIGroundFacts kHeadroomGameGroundFacts = {
    .pfnTouchesAccepted = &HeadroomTouchesAccepted,
    .pfnSearchOpen = &HeadroomSearchOpen,
    .pfnSearchNext = &HeadroomSearchNext,
    .pfnSearchRelease = &HeadroomSearchRelease,
    .pfnIsMoving = &AIIsUnitMoving,
};
// The tactic calls the entries without testing them for null, so an installed table has to fill
// all five.
const SAIGroundFacts* g_pAIGroundFacts = &kHeadroomGameGroundFacts;

// The move target's flag of a unit under way.
constexpr DWORD kHeadroomMovingFlag = 0x02;

// The searches of one walk are given back however it ends.
struct SHeadroomSearchGuard {
  // May be null when the search could not be opened. The release goes through the table installed
  // at that moment, so the table must not be exchanged while a search is open.
  void* pSearch;
  ~SHeadroomSearchGuard() {
    if (pSearch != nullptr) g_pAIGroundFacts->pfnSearchRelease(pSearch);
  }
};
}  // namespace

// Keeps the pointer and copies nothing: a caller's table has to live for as long as it is
// installed.
void AISetGroundFacts(const SAIGroundFacts* facts) { g_pAIGroundFacts = facts != nullptr ? facts : &kHeadroomGameGroundFacts; }

const SAIGroundFacts& AIGetGroundFacts() { return *g_pAIGroundFacts; }

// A unit without move data or without a move target counts as standing, so KeepOnGround and
// PromoteUnits go on to deal with it.
bool AIIsUnitMoving(const SEntity* unit) {
  if (unit == nullptr || unit->apData[ED_MOVE] == nullptr) return false;
  const auto* part = static_cast<const MovePart*>(unit->apData[ED_MOVE]);
  const MoveTarget* target = part->GetMoveTarget();
  return target != nullptr && (target->flags & kHeadroomMovingFlag) != 0;
}

// ---- The tactic.

CAITactics_Daravezaz_HeadRoom::CAITactics_Daravezaz_HeadRoom(CAIPlayer* player) {
  InitThink(player, kInterval);
  // The composition belongs to this tactic, whose destructor deletes it. It has no army until
  // SetUp calls SetArmy.
  m_pComposition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, BYTE{0}, kCompositionKind);
  Activate();
}

// Reads in the order SaveLoad writes: the base constructor takes the think fields, then comes the
// composition, then the handles.
CAITactics_Daravezaz_HeadRoom::CAITactics_Daravezaz_HeadRoom(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  m_pComposition = CVirtualClassType::LoadObjectAs<CAIArmyComposition>(stream);
  // The other methods tolerate a null composition, but saving calls it without a test, so a stream
  // that yields none is refused here.
  if (m_pComposition == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  try {
    SaveLoad(stream);
  } catch (...) {
    // An exception leaving a constructor skips this class's destructor, so the composition has to
    // be deleted by hand before the rethrow.
    m_pComposition->Delete();
    m_pComposition = nullptr;
    throw;
  }
}

CAITactics_Daravezaz_HeadRoom::~CAITactics_Daravezaz_HeadRoom() {
  if (m_pComposition != nullptr) m_pComposition->Delete();
  m_pComposition = nullptr;
}

CAIClassRegistration* CAITactics_Daravezaz_HeadRoom::GetAIClassRegistration() const {
  // Looked up by class name on the first call and kept for all later ones.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Daravezaz_HeadRoom::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Daravezaz_HeadRoom::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Daravezaz_HeadRoom>(stream);
}

CAIThink* CAITactics_Daravezaz_HeadRoom::New(CAIPlayer* player) {
  return AINew<CAITactics_Daravezaz_HeadRoom>(player, player);
}

void CAITactics_Daravezaz_HeadRoom::SaveLoad(CXxxMemStream& stream) {
  // Only saving passes here. When loading, the constructor has already consumed both parts, and
  // reading them again would shift the stream before the handles.
  if (stream.IsSaving()) {
    SerializeThink(stream);
    m_pComposition->Serialize(stream);
  }
  SerializeReference(stream, m_hHeadroomArmy);
  SerializeReference(stream, m_hStaticArmy);
  SerializeReference(stream, m_hMainBase);
}

const SEntityType* CAITactics_Daravezaz_HeadRoom::HeadroomType() const {
  return AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kHeadroomUnitEntry);
}

const SEntityType* CAITactics_Daravezaz_HeadRoom::ProviderType() const {
  return AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kProviderEntry);
}

const SEntityType* CAITactics_Daravezaz_HeadRoom::FollowUpType() const {
  return AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kFollowUpEntry);
}

CAIP_Army* CAITactics_Daravezaz_HeadRoom::GetHeadroomArmy() const { return CAIHandle<CAIP_Army>(m_hHeadroomArmy).Get(); }

CAIP_Army* CAITactics_Daravezaz_HeadRoom::GetStaticArmy() const { return CAIHandle<CAIP_Army>(m_hStaticArmy).Get(); }

LONG CAITactics_Daravezaz_HeadRoom::WantedCount() const {
  return m_pComposition != nullptr ? m_pComposition->GetWanted(HeadroomType()) : 0;
}

// Count goes in for both trailing values of the entry, and WantedCount reads it back under the
// same type. Nothing changes when the race table gives no headroom type.
void CAITactics_Daravezaz_HeadRoom::SetWanted(LONG count) {
  const SEntityType* type = HeadroomType();
  if (m_pComposition == nullptr || type == nullptr) return;
  m_pComposition->m_Queue.SetEntry(type, 0.0f, 0, SAICompositionQueue::kDefaultLimit, count, count);
}

void CAITactics_Daravezaz_HeadRoom::Think() {
  if (m_pAIPlayer == nullptr) return;
  // 1. Set up once there is a main base.
  if (AIObjectOf(m_hMainBase) == nullptr) {
    SetUp();
    return;
  }
  // 3. The units.
  KeepOnGround();
  GatherNew();
  PromoteUnits();
  // 4. One more headroom unit when needed and none is wanted yet.
  if (!NeedMore()) return;
  // One unit at a time: while a wanted unit is outstanding no second is asked for, so the count
  // set below is 1. GatherNew puts it back to 0 once a unit has arrived.
  if (WantedCount() >= 1) return;
  SetWanted(WantedCount() + 1);
  if (m_pComposition != nullptr) m_pComposition->Register();
}

// Runs from Think whenever the main base handle does not resolve, so also after the base is lost.
// Without a main base the handle stays empty and the next think tries again.
void CAITactics_Daravezaz_HeadRoom::SetUp() {
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIP* main = bases != nullptr ? bases->GetMainBase() : nullptr;
  m_hMainBase = main != nullptr ? main->GetHandle() : CXxxObjectHandle();
  if (main == nullptr) return;
  if (m_pComposition != nullptr) m_pComposition->m_Queue.dwSerial = 0;
  CAIP_Military* military = AIEnsureMilitary(m_pAIPlayer);
  if (military == nullptr) return;
  CAIP_Army* stat = military->CreateTacticArmy(kStaticArmyName);
  CAIP_Army* headroom = military->CreateTacticArmy(kHeadroomArmyName);
  m_hStaticArmy = stat != nullptr ? stat->GetHandle() : CXxxObjectHandle();
  m_hHeadroomArmy = headroom != nullptr ? headroom->GetHandle() : CXxxObjectHandle();
  if (headroom != nullptr) {
    headroom->SetFormation(kHeadroomArmyFormation);
    headroom->SetAggression(0);
    headroom->m_Home.ucKind = kHeadroomArmyHomeKind;
    // The army's target is the army itself, so the handle can only be filled in once the army
    // exists.
    headroom->m_Target.hObject = headroom->GetHandle();
    headroom->m_Target.ucKind = kHeadroomArmyTargetKind;
  }
  if (stat != nullptr) {
    stat->SetFormation(kHeadroomArmyFormation);
    stat->SetAggression(0);
    stat->m_Home.hObject = CXxxObjectHandle();
    stat->m_Home.ucKind = 0;
    // Copied after the home has been cleared, which leaves the target without object and kind as
    // well.
    stat->m_Target = stat->m_Home;
  }
  // Ties the composition to the headroom army, the one GatherNew empties.
  if (m_pComposition != nullptr) m_pComposition->SetArmy(headroom);
}

// Present capacity plus the headroom expected from this tactic's units. With a capacity of 50, 8
// per unit, one wanted, none in the headroom army and two static ones it gives 50 + 8 * (1 + 2) =
// 74.
LONG CAITactics_Daravezaz_HeadRoom::Supply() const {
  if (m_pAIPlayer == nullptr) return 0;
  LONG supply = m_pAIPlayer->GetCapacity(true);
  const SEntityType* provider = ProviderType();
  const BYTE race = m_pAIPlayer->GetRace();
  // The race indexes the headroom bytes, so it is checked first. With no provider type, no shell
  // or a race of 3 or more, the units add nothing.
  const LONG perUnit = provider != nullptr && provider->SquareBaseShell && race < 3
                           ? static_cast<LONG>(provider->SquareBaseShell->HeadRoom[race])
                           : 0;
  const SEntityType* type = HeadroomType();
  const CAIP_Army* headroom = GetHeadroomArmy();
  const CAIP_Army* stat = GetStaticArmy();
  // A null type must not reach CountUnits here: GetDebugText passes null for its army totals,
  // while this sum is about the headroom type alone.
  const LONG inHeadroom = headroom != nullptr && type != nullptr ? static_cast<LONG>(headroom->CountUnits(type)) : 0;
  const LONG inStatic = stat != nullptr && type != nullptr ? static_cast<LONG>(stat->CountUnits(type)) : 0;
  // A unit that has reached the headroom army may still be in the wanted count. Taking the larger
  // of the two counts it once: 1 wanted and 1 arrived give 1, not 2.
  return supply + perUnit * (std::max(WantedCount(), inHeadroom) + inStatic);
}

bool CAITactics_Daravezaz_HeadRoom::NeedMore() const {
  if (m_pAIPlayer == nullptr) return false;
  const float used = static_cast<float>(m_pAIPlayer->GetUsedCapacity());
  const float supply = static_cast<float>(Supply());
  // Small populations are ruled by the fixed reserve of 4, larger ones by the factor, with the
  // change at about 53 used. With 40 used, a supply of 43 leaves 3 and asks for more, while 44 is
  // enough. With 100 used, 107 is below 107.5 and asks for more, while 108 is enough.
  const float free = supply - used;
  // Supply kept at least 7.5 % above what is used (the housing rule).
  return free <= 0.0f || free < kLeastFree || supply < kMargin * used;
}

void CAITactics_Daravezaz_HeadRoom::GatherNew() {
  CAIP_Army* headroom = GetHeadroomArmy();
  CAIP_Army* stat = GetStaticArmy();
  // An empty headroom army ends the pass here, before the wanted count is cleared. Otherwise an
  // order still under way would be forgotten and Think would place another.
  if (headroom == nullptr || stat == nullptr || headroom->GetMemberCount() == 0) return;
  // New units go into a supply army made from the static army, not straight into the static army.
  CAIP_Army* supply = stat->CreateSupplyArmy();
  if (supply == nullptr) return;
  (void)headroom->TransferUnits(supply, 0.0f, kHeadroomGatherClass, false);
  // The wanted unit has arrived, so Think may ask for the next one when NeedMore says so.
  SetWanted(0);
}

bool CAITactics_Daravezaz_HeadRoom::OnAcceptedGround(const CAIE_Army* member) const {
  const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
  return entity != nullptr && g_pAIGroundFacts->pfnTouchesAccepted(entity->pType, entity->mpPos, entity->Owner);
}

// Sends each standing static unit that is off accepted ground to the first suitable place its
// search hands out. The first unit for which none is found ends the walk, and the units behind it
// wait for a later think.
void CAITactics_Daravezaz_HeadRoom::KeepOnGround() {
  CAIP_Army* stat = GetStaticArmy();
  if (stat == nullptr || m_pAIPlayer == nullptr) return;
  const SAIGroundFacts& facts = *g_pAIGroundFacts;
  for (const _VElement* node = stat->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    // A unit under way is left alone, so a move ordered in an earlier think is not replaced by a
    // new search.
    if (entity == nullptr || OnAcceptedGround(member) || facts.pfnIsMoving(entity)) continue;
    SHeadroomSearchGuard guard{facts.pfnSearchOpen(entity)};
    bool found = false;
    MapPos place;
    if (guard.pSearch != nullptr) {
      // The count is tested before the call, so at most 5000 places are drawn from one search.
      for (DWORD taken = 0; taken < kMostPlaces && facts.pfnSearchNext(guard.pSearch, &place); ++taken) {
        if (facts.pfnTouchesAccepted(entity->pType, place, entity->Owner)) {
          found = true;
          break;
        }
      }
    }
    if (!found) {
      // The failed search is noted with the pass stamp, and the bases
      // record the shortage of ground (the eye-tower schedule builds
      // more); the walk ends here.
      m_dwGroundShortStamp = m_pAIPlayer->GetPassStamp();
      // The request is repeated on later thinks for as long as a search keeps failing.
      if (CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer)) bases->RequestEyeTower();
      return;
    }
    CEntityRefArray units;
    units.Add(NEntityRefs::ToRef(entity->Id));
    Complexid target;
    target.AssignMapPos(place);
    (void)m_pAIPlayer->OrderMove(units, target, false, 0.0f, 0, nullptr);
  }
}

// Plans the follow-up type with each static unit that stands still on accepted ground and is able
// to produce it.
void CAITactics_Daravezaz_HeadRoom::PromoteUnits() {
  CAIP_Army* stat = GetStaticArmy();
  const SEntityType* type = HeadroomType();
  const SEntityType* next = FollowUpType();
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  if (stat == nullptr || type == nullptr || next == nullptr || production == nullptr) return;
  for (const _VElement* node = stat->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    // The static army can hold units of other types, and those are passed over. The comparison is
    // by pointer, against the type the race table gives for this player.
    if (entity == nullptr || entity->pType != type) continue;
    // Same two tests as in KeepOnGround, the other way round: a unit is either due for a move or
    // ready to produce, and one under way is neither.
    if (g_pAIGroundFacts->pfnIsMoving(entity) || !OnAcceptedGround(member)) continue;
    CAIE_Producer* producer = AIProducerOf(member->GetRecord());
    if (producer == nullptr || !producer->CanProduce(next, false, true, true, nullptr)) continue;
    (void)production->PlanProduction(next, producer, 0, nullptr, nullptr);
  }
}

int CAITactics_Daravezaz_HeadRoom::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const CAIP_Army* headroom = GetHeadroomArmy();
  const CAIP_Army* stat = GetStaticArmy();
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size), "Sup,%d Comp,%d Army,%d Stat,%d",
                                   static_cast<int>(Supply()), static_cast<int>(WantedCount()),
                                   headroom != nullptr ? static_cast<int>(headroom->CountUnits(nullptr)) : 0,
                                   stat != nullptr ? static_cast<int>(stat->CountUnits(nullptr)) : 0);
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // snprintf returns the full length even when it had to cut the text. With size 16 and a text of
  // 30 characters the buffer holds 15, and 15 is returned.
  return length < size ? length : size - 1;
}
