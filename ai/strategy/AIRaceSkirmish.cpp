/*
 * Runs the skirmish play of computer players, with one tactic class for each of three races.
 * AINewRaceSkirmishTactic picks the class; its constructor makes the helper tactics, subscribes to
 * new-base events and fills the strategy slots. From then on Think drives the shared skirmish
 * logic plus race steps such as upgrades and extra buildings, while OnNewBase adds defenders for a
 * base. Loading takes another path: the constructors that take a stream read the state and
 * subscribe again, but make no helpers and choose no strategies.
 */
#include "ai/strategy/AIRaceSkirmish.h"

#include "ai/AIComponent.h"
#include "ai/army/AITacticsDropControl.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/AIProducer.h"
#include "ai/expansion/AIBaseTactics.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AITacticsResource.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "ai/tactics/AIWorkerProtect.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

// The drop control is made by name; this reference links its source (and
// its factory) wherever the race tactics are.
extern PFN_AINEWTHINKNODE const g_pfnAIDropControlLink;
// A const at namespace scope is private to its source in C++; the extern declaration before it
// gives this one external linkage, so other sources can refer to it.
PFN_AINEWTHINKNODE const g_pfnAIDropControlLink = &CAITactics_DropControl::New;

namespace {
AI_DEFINE_CREATOR(g_AIHumanMultiCreator, CAITactics_Human_Multi5);
AI_DEFINE_CREATOR(g_AIHordeMultiCreator, CAITactics_Horde_Multi1);
AI_DEFINE_CREATOR(g_AIDaravezazMultiCreator, CAITactics_Daravezaz_Multi1);

// The skirmish tactics of the army parts, made by name: each that the AI
// has is made (and enters the think list by itself). The worker manager is
// made directly.
CAIThink* RaceMakeByName(CAIPlayer* player, const char* className) { return AICreateThinkNode(player, className); }

CAIP_Base* RaceBaseOf(CXxxObjectHandle base) { return CAIHandle<CAIP_Base>(base).Get(); }

template <typename T>
CAIClassRegistration* RaceRegistration() {
  // The static exists once for each T, so the lookup by name runs on the first call only. A null
  // result would be kept as well, so the class has to be registered before that call.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(T::AIClassName());
  return s_pRegistration;
}

template <typename T>
CVirtualClassType* RaceClassType() {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(T::AIClassName());
  return s_pClassType;
}

// The types the race steps name by id.
constexpr DWORD kHumanTownHall = 40;
constexpr DWORD kHumanFarm = 41;
constexpr DWORD kHumanTownHallUpgrade = 272030063;
constexpr DWORD kHumanKeepUpgrade = 213420013;
constexpr DWORD kDaravezazFlyBuilding = 89;
constexpr DWORD kDaravezazFlyUpgrade = 208980142;

// The player's own type of the id; none.
const SEntityType* RaceOwnType(const CAIPlayer* player, DWORD uniqueId) {
  // Null means either no strategy center or no such type for this player, so callers have to test
  // the result before they use it.
  const CAIStrategyCenter* center = AIGetStrategyCenter(player);
  return center != nullptr ? center->PlayerType(uniqueId) : nullptr;
}

// The player's completed entities of the type (those no longer under
// construction).
DWORD RaceCountCompleted(const CAIPlayer* player, const SEntityType* type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  const DWORD owned = player->CountOwned(type);
  const DWORD building = check != nullptr ? check->CountBuildsInProgress(type) : 0;
  // Owned entities include those still being built: 3 owned with 1 in progress give 2. The
  // comparison keeps the unsigned subtraction from wrapping when more builds than entities are
  // counted, so 1 owned and 2 in progress give 0. Without a produce check all owned ones count as
  // completed.
  return owned > building ? owned - building : 0;
}

LONG RaceDifficulty(const CAIPlayer* player) {
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  // Level 2 is the fallback when no difficulty function is set or there is no player. It passes
  // the Human constructor's test for the heal temple tactic.
  return facts.pfnDifficulty != nullptr && player != nullptr ? facts.pfnDifficulty(player->GetSlot()) : 2;
}
}  // namespace

namespace {
// On in the game: every self-playing computer player takes its race's
// tactic on its first think. Tests of parts that play without one switch
// it off for their own run. Scenario-driven players never take a race
// tactic: the keepers of the spell, sorcery, grimoire, research and rule
// proving grounds and of Cinder Ford are scenario-driven, so that their
// trials and story stay as written (the melee trial's keeper plays its
// race strategy: its trial is the skirmish rules).
bool g_bAIRaceTacticsEnabled = true;
}  // namespace

// The switch is shared by all players and is read when a tactic is about to be made; tactics that
// already exist go on thinking.
void AISetRaceTacticsEnabled(bool enabled) { g_bAIRaceTacticsEnabled = enabled; }
bool AIRaceTacticsEnabled() { return g_bAIRaceTacticsEnabled; }

CAITactics_SkirmishRace* AINewRaceSkirmishTactic(CAIPlayer* player, BYTE race) {
  // Callers must expect null: it is returned without a player, with race tactics switched off, and
  // for a race above 2.
  if (player == nullptr || !g_bAIRaceTacticsEnabled) return nullptr;
  switch (race) {
    case 0:
      // The first argument is for AINew itself, the second goes to the tactic's constructor; that
      // is why the player appears twice.
      return AINew<CAITactics_Human_Multi5>(player, player);
    case 1:
      return AINew<CAITactics_Horde_Multi1>(player, player);
    case 2:
      return AINew<CAITactics_Daravezaz_Multi1>(player, player);
    default:
      return nullptr;
  }
}

// ---- The shared part.

CAITactics_SkirmishRace::~CAITactics_SkirmishRace() { m_NewBaseLink.Unsubscribe(); }

// The link hands the listener list a plain pointer to this object, so the destructor has to
// unsubscribe before the object goes.
void CAITactics_SkirmishRace::Subscribe() { m_NewBaseLink.Subscribe(kAIListenerNewBase, this, nullptr); }

void CAITactics_SkirmishRace::SerializeState(CXxxMemStream& stream) {
  // Reading is left to the loading constructors, so a call with a reading stream must consume
  // nothing.
  if (!stream.IsSaving()) return;
  CAITactics_Skirmish::SerializeState(stream);
  SerializeReference(stream, m_hReserved);
}

void CAITactics_SkirmishRace::ReadRacePart(CXxxMemStream& stream) {
  // The subscription is not part of the saved record and has to be renewed for a loaded tactic.
  Subscribe();
  // This read mirrors SerializeState, which writes the reference right after the skirmish state.
  // Loading constructors therefore call ReadRacePart before they read fields of their own.
  SerializeReference(stream, m_hReserved);
}

bool CAITactics_SkirmishRace::HasMainBase() const {
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  return bases != nullptr && bases->GetLargestBase() != nullptr;
}

void CAITactics_SkirmishRace::ThinkWithMainBase() {
  // The qualified call reaches the skirmish version directly. An unqualified one would go back to
  // the derived Think that called this method and recurse.
  if (HasMainBase()) CAITactics_Skirmish::Think();
}

void CAITactics_SkirmishRace::FillSlots(int antiAir, bool antiAirFlag, int drop, int lateGame) {
  CAIStrategyCenter* center = AIGetStrategyCenter(m_pAIPlayer);
  if (center == nullptr) return;
  // The ground slot takes the strategy the center selects, while the other three are built from
  // recipes the race names. Without a center the slots stay as they are.
  SetStrategy(center->SelectStrategy(), kGround);
  SetStrategy(center->MakeRecipe(static_cast<EAIStrategyRecipe>(antiAir), antiAirFlag), kAntiAir);
  SetStrategy(center->MakeRecipe(static_cast<EAIStrategyRecipe>(drop), false), kDrop);
  // Slot constants lie one above their array index, hence the subtraction.
  m_apSlots[kLateGame - 1] = center->MakeRecipe(static_cast<EAIStrategyRecipe>(lateGame), false);
}

// ---- Human.

CAITactics_Human_Multi5::CAITactics_Human_Multi5(CAIPlayer* player) : CAITactics_SkirmishRace(player) {
  // The helpers are made in this constructor only, so loading a saved tactic does not make a
  // second set. The returned pointers are dropped because the helpers enter the think list by
  // themselves.
  Activate();
  AINew<CAITactics_Resource1>(player, player);
  RaceMakeByName(player, "CAITactics_Military_Skirmish2");
  AINew<CAITactics_SkirmishExpand1>(player, player);
  Subscribe();
  AINew<CAITactics_DetectorControl>(player, player);
  // Difficulty levels compare unsigned: a negative level counts as high.
  if (static_cast<DWORD>(RaceDifficulty(player)) >= 2u) RaceMakeByName(player, "CAITactics_Army_HealTemple");
  FillSlots(eAIHumanAlmaRanger, true, eAIHumanAlmaAllAir, eAIHumanAlmaBalanced);
}

CAITactics_Human_Multi5::CAITactics_Human_Multi5(SAILoad, CXxxMemStream& stream) : CAITactics_SkirmishRace(kAILoad, stream) {
  ReadRacePart(stream);
}

CAIClassRegistration* CAITactics_Human_Multi5::GetAIClassRegistration() const { return RaceRegistration<CAITactics_Human_Multi5>(); }
CVirtualClassType* CAITactics_Human_Multi5::GetClassType() const { return RaceClassType<CAITactics_Human_Multi5>(); }
_VirtualStruct* CAITactics_Human_Multi5::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Human_Multi5>(stream);
}

void CAITactics_Human_Multi5::Think() {
  // Without a main base the whole think is skipped, upgrades and extra buildings included.
  if (!HasMainBase()) return;
  CAITactics_Skirmish::Think();
  // An active strategy that keeps to its plan gets no extra orders from the steps below.
  if (m_pActive != nullptr && m_pActive->m_bKeepToPlan != 0) return;
  // Upgrades go first because a pending town hall upgrade is the blocker in the town hall request
  // below, so upgrading wins over building another hall.
  UpgradeTownHalls();
  const SEntityType* keep = RaceOwnType(m_pAIPlayer, kHumanKeepUpgrade);
  // Two town halls while the keep upgrade is missing, any number after.
  const bool keepDone = keep != nullptr && m_pAIPlayer->CountOwned(keep) > 0;
  AddBuildingIfIdle(RaceOwnType(m_pAIPlayer, kHumanTownHall), keepDone ? 0 : 2, RaceOwnType(m_pAIPlayer, kHumanTownHallUpgrade));
  AddBuildingIfIdle(RaceOwnType(m_pAIPlayer, kHumanFarm), 0, nullptr);
}

void CAITactics_Human_Multi5::UpgradeTownHalls() {
  const SEntityType* upgrade = RaceOwnType(m_pAIPlayer, kHumanTownHallUpgrade);
  if (upgrade == nullptr) return;
  const BYTE slot = m_pAIPlayer->GetSlot();
  for (SAIEntity* record = m_pAIPlayer->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext) {
    const SEntity* entity = record->pEntity;
    // Bound records may lack an entity or hold one of another owner or type; only this player's
    // plain town halls go further.
    if (entity == nullptr || entity->Owner != slot || entity->pType == nullptr ||
        entity->pType->etiIndex.dwUniqueId != kHumanTownHall)
      continue;
    CAIE_Producer* producer = AIProducerOf(record);
    // A hall qualifies only with an empty queue. The walk does not stop after an order, so two
    // idle halls that pass the tests can both receive a plan in the same think.
    if (producer == nullptr || producer->GetEntries() != 0 || producer->IsProducing(upgrade)) continue;
    if (!producer->CanProduce(upgrade, false, false, false, nullptr)) continue;
    (void)m_pAIPlayer->NewProducePlan(upgrade, nullptr, CAIPlan_Produce::kFlagRelaxed, record);
  }
}

bool CAITactics_Human_Multi5::AddBuildingIfIdle(const SEntityType* type, LONG minimum, const SEntityType* blocker) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer);
  if (type == nullptr || check == nullptr || workers == nullptr) return false;
  // Asked without a type, so a pending build of another kind also holds this one back; extra
  // buildings go up one at a time.
  if (check->CountPendingBuilds(nullptr) != 0) return false;
  // Despite its name, minimum works as a ceiling. With 2, a player who owns 1 may add another and
  // one who owns 2 may not; with 0 there is no ceiling.
  const LONG owned = m_pAIPlayer->CountOwned(type);
  // Never the first of a type: only more of what the player has.
  if (owned == 0 || (minimum != 0 && owned >= minimum)) return false;
  if (m_pAIPlayer->CountOwnedGoals(type) != 0 || (blocker != nullptr && m_pAIPlayer->CountOwnedGoals(blocker) != 0))
    return false;
  // A goal and a running build are counted separately, so both have to be ruled out before another
  // is ordered.
  if (check->IsBuildInProgress(type) != nullptr) return false;
  if (!check->MeetsBuildRequirements(type) || !check->CanAffordBuild(type, false)) return false;
  SAIBuildingRequest request;
  request.pType = type;
  return workers->PlanBuilding(request);
}

// Nothing here remembers which bases were handled, so each event must stand for a base not seen
// before; a repeated event would make a second set of defenders.
void CAITactics_Human_Multi5::OnNewBase(CXxxObjectHandle base) {
  CAIP_Base* own = RaceBaseOf(base);
  AINew<CAITactics_BaseDefense>(m_pAIPlayer, m_pAIPlayer, own, kBaseDefenseInterval);
  AINew<CAITactics_Army_BaseDefend1>(m_pAIPlayer, m_pAIPlayer, nullptr, own);
  AINew<CAITactics_HumanWorkerProtect>(m_pAIPlayer, m_pAIPlayer, own);
}

// ---- Horde.

CAITactics_Horde_Multi1::CAITactics_Horde_Multi1(CAIPlayer* player) : CAITactics_SkirmishRace(player) {
  Activate();
  AINew<CAITactics_Resource1>(player, player);
  RaceMakeByName(player, "CAITactics_Military_Skirmish2");
  AINew<CAITactics_SkirmishExpand1>(player, player);
  Subscribe();
  AINew<CAITactics_DetectorControl>(player, player);
  // The draw happens once, when the tactic is first made, and decides for good whether this player
  // gets a drop control. A draw exactly equal to kDropControlDraw makes none.
  m_fDraw = player->RandomFloat(0.0f, 100.0f);
  if (m_fDraw > kDropControlDraw) RaceMakeByName(player, CAITactics_DropControl::AIClassName());
  FillSlots(eAIHordeAlmaLizzard, true, eAIHordeAlmaAllAir, eAIHordeAlmaBalanced);
}

CAITactics_Horde_Multi1::CAITactics_Horde_Multi1(SAILoad, CXxxMemStream& stream) : CAITactics_SkirmishRace(kAILoad, stream) {
  ReadRacePart(stream);
}

CAIClassRegistration* CAITactics_Horde_Multi1::GetAIClassRegistration() const { return RaceRegistration<CAITactics_Horde_Multi1>(); }
CVirtualClassType* CAITactics_Horde_Multi1::GetClassType() const { return RaceClassType<CAITactics_Horde_Multi1>(); }
_VirtualStruct* CAITactics_Horde_Multi1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Horde_Multi1>(stream);
}

// This race gets the two defence tactics for a base but no worker protection, unlike the other
// two.
void CAITactics_Horde_Multi1::OnNewBase(CXxxObjectHandle base) {
  CAIP_Base* own = RaceBaseOf(base);
  AINew<CAITactics_Army_BaseDefend1>(m_pAIPlayer, m_pAIPlayer, nullptr, own);
  AINew<CAITactics_BaseDefense>(m_pAIPlayer, m_pAIPlayer, own, kBaseDefenseInterval);
}

// ---- Daravezaz.

CAITactics_Daravezaz_Multi1::CAITactics_Daravezaz_Multi1(CAIPlayer* player) : CAITactics_SkirmishRace(player) {
  Activate();
  AINew<CAITactics_Daravezaz_HeadRoom>(player, player);
  AINew<CAITactics_Resource1>(player, player);
  RaceMakeByName(player, "CAITactics_Military_Skirmish2");
  AINew<CAITactics_SkirmishExpand1>(player, player);
  Subscribe();
  AINew<CAITactics_DetectorControl>(player, player);
  // The anti-air recipe is made with its flag off here, whereas the other two races pass true.
  FillSlots(eAIDarkGosuMassSpawner, false, eAIDarkAlmaAllAir, eAIDarkAlmaBalanced);
}

CAITactics_Daravezaz_Multi1::CAITactics_Daravezaz_Multi1(SAILoad, CXxxMemStream& stream)
    : CAITactics_SkirmishRace(kAILoad, stream) {
  ReadRacePart(stream);
  SerializeValue(stream, m_bFly);
  // Only 0 and 1 are valid. When this throws, the base class part is already complete, so its
  // destructor still runs and ends the subscription made in ReadRacePart.
  if (m_bFly > 1) throw CXxxException(XXX_E_BADFORMAT);
}

void CAITactics_Daravezaz_Multi1::SerializeState(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  // The shared part has to come first, since the loading constructor reads m_bFly after
  // ReadRacePart.
  CAITactics_SkirmishRace::SerializeState(stream);
  SerializeValue(stream, m_bFly);
}

CAIClassRegistration* CAITactics_Daravezaz_Multi1::GetAIClassRegistration() const {
  return RaceRegistration<CAITactics_Daravezaz_Multi1>();
}
CVirtualClassType* CAITactics_Daravezaz_Multi1::GetClassType() const { return RaceClassType<CAITactics_Daravezaz_Multi1>(); }
_VirtualStruct* CAITactics_Daravezaz_Multi1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Daravezaz_Multi1>(stream);
}

void CAITactics_Daravezaz_Multi1::Think() {
  // This step runs ahead of the main base test, so the flying building is still pursued when the
  // player has no main base.
  FlyStep();
  ThinkWithMainBase();
}

void CAITactics_Daravezaz_Multi1::FlyStep() {
  if (m_bFly == 0) return;
  const SEntityType* nest = RaceOwnType(m_pAIPlayer, kDaravezazFlyBuilding);
  if (nest == nullptr) return;
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  // A nest under construction takes neither path: with 1 owned and 1 in progress the completed
  // count is 0, so no upgrade is ordered, and the owned count of 1 then stops a second nest.
  if (RaceCountCompleted(m_pAIPlayer, nest) > 0) {
    const SEntityType* upgrade = RaceOwnType(m_pAIPlayer, kDaravezazFlyUpgrade);
    // Think comes here again and again, so the goal count is what keeps a pending upgrade from
    // being ordered twice.
    if (upgrade != nullptr && m_pAIPlayer->CountOwnedGoals(upgrade) == 0)
      (void)m_pAIPlayer->NewProducePlan(upgrade, nullptr, 0, nullptr);
    return;
  }
  // None at all, present or ordered: one.
  if (m_pAIPlayer->CountOwned(nest) != 0 || m_pAIPlayer->CountOwnedGoals(nest) != 0) return;
  if (check != nullptr && check->IsBuildInProgress(nest) != nullptr) return;
  // Unlike AddBuildingIfIdle, this asks the workers at once, with no test of cost, requirements or
  // other pending builds, and it may order the first building of its type.
  if (CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer)) {
    SAIBuildingRequest request;
    request.pType = nest;
    (void)workers->PlanBuilding(request);
  }
}

void CAITactics_Daravezaz_Multi1::OnNewBase(CXxxObjectHandle base) {
  CAIP_Base* own = RaceBaseOf(base);
  AINew<CAITactics_BaseDefense>(m_pAIPlayer, m_pAIPlayer, own, kBaseDefenseInterval);
  AINew<CAITactics_Army_BaseDefend1>(m_pAIPlayer, m_pAIPlayer, nullptr, own);
  AINew<CAITactics_DarkWorkerProtect>(m_pAIPlayer, m_pAIPlayer, own);
}
