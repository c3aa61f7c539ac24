/*
 * Restores campaign modules from their kind byte and sets up a computer player's production,
 * attacks, upgrades and extra buildings. A general does most of its work in its constructor: it
 * turns race table places into unit queues, hands them to a producer, and hands the producer to a
 * military module. The upgrade and build modules then act by themselves in Think, reading the
 * player's clock, stock and buildings afresh instead of remembering what they started. Trigger
 * times arrive in seconds and become milliseconds once, in the generals' constructors.
 */
#include "ai/campaign/AICampaignModules.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIResMgr.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/math/WorldIds.h"

namespace {
constexpr DWORD kAIModuleInterval = 1000;
constexpr DWORD kAIMsPerSecond = 1000;
// The share limit every general's queue entry is set with.
constexpr float kAIGeneralShareLimit = 100.0f;
}  // namespace

// For the campaign classes the byte is what GetSaveKind returns, so a new kind needs a case here
// as well as the override. The plain producer is built through its SWithWords constructor and
// needs the player found beforehand. A byte without a case throws, so the caller gets no object
// for a record it can't read.
_VirtualStruct* AICreateTacticsOfKind(BYTE kind, CXxxMemStream& stream) {
  CAIPlayer* player = AIRequireStreamPlayer(stream);
  switch (kind) {
    case kAITacticsKindProduce:
      return AINew<CAITactics_Produce>(player, kAILoad, stream, CAITactics_Produce::SWithWords{});
    case kAITacticsKindBuildingUpgrade:
      return AICreateFromStream<CAITactics_HC1_BuildingUpgrade>(stream);
    case kAITacticsKindHC1General:
      return AICreateFromStream<CAITactics_HC1_General>(stream);
    case kAITacticsKindDaravezazCampaign:
      return AICreateFromStream<CAITactics_DaravezazCampaign1>(stream);
    default:
      throw CXxxException(XXX_E_BADFORMAT);
  }
}

_VirtualStruct* AICreateBuildOfKind(BYTE kind, CXxxMemStream& stream) {
  if (kind == kAIBuildKindHC1Build) return AICreateFromStream<CAITactics_HC1_Build>(stream);
  throw CXxxException(XXX_E_BADFORMAT);
}

// ---- The Horde build module.

CAITactics_HC1_Build::CAITactics_HC1_Build(CAIPlayer* player) {
  InitThink(player, kAIModuleInterval);
  Activate();
}

// Without a resource manager or depot register the count is 0, which leaves the stock as the way
// past EconomyAllows. Slot counts of 4 and 2 give 6, just enough; a sum of 65536 would wrap to 0.
DWORD CAITactics_HC1_Build::CountGatheringPlaces(const CAIPlayer* player) {
  const CAIP_ResMgr* resources = AIGetResMgr(player);
  const CAIP_DropOffRegister* depots = resources != nullptr ? resources->GetDropOffRegister() : nullptr;
  if (depots == nullptr) return 0;
  const SAIDropOffSummaryRow& row = depots->GetSummary().aRows[0];
  // Summed in 16 bits, as the depots count them.
  return static_cast<WORD>(row.aSlots[0].wSources + row.aSlots[1].wSources);
}

void CAITactics_HC1_Build::Think() {
  CAIPlayer* player = m_pAIPlayer;
  CAIP_ResMgr* resources = AIGetResMgr(player);
  if (player == nullptr || resources == nullptr) return;
  // Either condition is enough: 6 places with no stock pass, and so do 0 places with a stock of
  // 100.0, while 5 places with 99.0 do not.
  if (!EconomyAllows(CountGatheringPlaces(player), resources->GetFreeStock(0))) return;
  // Nothing more is requested while a build is in progress. If the player has no produce check,
  // this test is left out and the request can go ahead.
  if (const CAIP_ProduceCheck* check = AIGetProduceCheck(player))
    if (check->CountBuildsInProgress(nullptr) != 0) return;
  const SEntityType* type = AIRaceType(player, kAIRaceHorde, kBuildingEntry);
  const CAIP_DropOffRegister* depots = resources->GetDropOffRegister();
  if (type == nullptr || depots == nullptr) return;
  MapPos at;
  // When no place is found nothing is stored, so the next think starts the whole search again.
  if (depots->FindSourcePlace(type, &at)) RequestBuilding(type, false, &at, false);
}

// ---- The Horde headquarters' upgrade.

CAITactics_HC1_BuildingUpgrade::CAITactics_HC1_BuildingUpgrade(CAIPlayer* player, DWORD secondLevelTime,
                                                               DWORD thirdLevelTime)
    : m_dwSecondLevelTime(secondLevelTime), m_dwThirdLevelTime(thirdLevelTime) {
  InitThink(player, kAIModuleInterval);
  Activate();
}

CAITactics_HC1_BuildingUpgrade::CAITactics_HC1_BuildingUpgrade(SAILoad, CXxxMemStream& stream)
    : CAITactics_Produce(kAILoad, stream, SWithWords{}) {
  // The base constructor has already read the tactic part and its words, so these two reads must
  // stay in the order in which SerializeState writes them.
  SerializeValue(stream, m_dwSecondLevelTime);
  SerializeValue(stream, m_dwThirdLevelTime);
}

void CAITactics_HC1_BuildingUpgrade::SerializeState(CXxxMemStream& stream) {
  CAITactics_Produce::SerializeState(stream);
  SerializeValue(stream, m_dwSecondLevelTime);
  SerializeValue(stream, m_dwThirdLevelTime);
}

// Makes the plan at planEntry unless one already aims there or a building in the inclusive range
// firstAbsent to lastAbsent is owned. Both facts are asked of the player on each call, so no
// "started" flag has to be saved, and a plan that vanishes without leaving its building can be
// made again.
bool CAITactics_HC1_BuildingUpgrade::StartLevel(int planEntry, int firstAbsent, int lastAbsent) {
  CAIPlayer* player = m_pAIPlayer;
  const SEntityType* plan = AIRaceType(player, kAIRaceHorde, planEntry);
  if (player == nullptr || plan == nullptr) return false;
  // A started upgrade is seen through the plan that aims at it.
  if (player->CountOwnedGoals(plan) != 0) return false;
  for (int entry = firstAbsent; entry <= lastAbsent; ++entry) {
    const SEntityType* level = AIRaceType(player, kAIRaceHorde, entry);
    // A place the race table leaves empty doesn't block the plan.
    if (level != nullptr && player->CountOwned(level) != 0) return false;
  }
  (void)player->NewProducePlan(plan, nullptr, 0, nullptr);
  return true;
}

bool CAITactics_HC1_BuildingUpgrade::StartSecondLevel() {
  // The range covers places 31 and 32, so a headquarters already at the third level also stops the
  // second-level plan.
  return StartLevel(kSecondLevelEntry, kSecondLevelBuildingEntry, kThirdLevelBuildingEntry);
}

bool CAITactics_HC1_BuildingUpgrade::StartThirdLevel() {
  return StartLevel(kThirdLevelEntry, kThirdLevelBuildingEntry, kThirdLevelBuildingEntry);
}

void CAITactics_HC1_BuildingUpgrade::Think() {
  if (m_pAIPlayer == nullptr) return;
  const DWORD now = m_pAIPlayer->GetClock();
  // The comparison is strict: with a time of 600000 the level is first tried at clock 600001. A
  // successful start ends the think, so one think makes at most one plan. Once the second level is
  // planned or standing, StartSecondLevel returns false and the third gets its turn.
  if (m_dwSecondLevelTime < now && StartSecondLevel()) return;
  if (m_dwThirdLevelTime < now) StartThirdLevel();
}

// ---- The generals.

CAITactics_CampaignGeneralBase::CAITactics_CampaignGeneralBase(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  SaveLoad(stream);
}

// Serves both directions, so the order of these four lines is the layout of the record; changing
// it makes existing saves unreadable.
void CAITactics_CampaignGeneralBase::SaveLoad(CXxxMemStream& stream) {
  SerializeReference(stream, m_hProduction);
  SerializeReference(stream, m_hMilitary);
  SerializeReference(stream, m_hFirstQueue);
  SerializeReference(stream, m_hSecondQueue);
}

void CAITactics_CampaignGeneralBase::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  SaveLoad(stream);
}

CAIProduceQueue* CAITactics_CampaignGeneralBase::GetFirstQueue() const {
  // Callers must expect null: the cast yields it when the handle leads to no object or to one that
  // isn't a produce queue.
  return dynamic_cast<CAIProduceQueue*>(AIObjectOf(m_hFirstQueue));
}

CAIProduceQueue* CAITactics_CampaignGeneralBase::GetSecondQueue() const {
  return dynamic_cast<CAIProduceQueue*>(AIObjectOf(m_hSecondQueue));
}

// The two arrays run in parallel and must both hold at least count values. A skipped place takes
// its ratio with it, so the remaining pairs stay matched. Ownership of the result is settled
// later, in MakeModules.
CAIProduceQueue* CAITactics_CampaignGeneralBase::MakeQueue(int race, const int* entries, const float* ratios,
                                                           int count) {
  CAIPlayer* player = m_pAIPlayer;
  auto* queue = AINew<CAIProduceQueue>(player, player, 0u, nullptr, 0.0f);
  for (int i = 0; i < count; ++i)
    if (const SEntityType* type = AIRaceType(player, race, entries[i]))
      queue->SetItem(type, ratios[i], 0, kAIGeneralShareLimit, 0, 0);
  return queue;
}

void CAITactics_CampaignGeneralBase::MakeModules(CAIProduceQueue* first, CAIProduceQueue* second,
                                                 DWORD firstResourceTime, DWORD resourceWaitTime,
                                                 DWORD attackInterval, float armyStrength) {
  // The pointers fix the order: the producer takes the queues and the military module takes the
  // producer. Either queue may be null; its handle then stays unset and its ownership flag
  // untouched.
  CAIPlayer* player = m_pAIPlayer;
  if (first != nullptr) m_hFirstQueue = first->GetHandle();
  if (second != nullptr) m_hSecondQueue = second->GetHandle();
  auto* production =
      AINew<CAITactics_Campaign_Produce1>(player, player, first, second, firstResourceTime, resourceWaitTime);
  // The producer keeps and saves the queues it was handed.
  if (first != nullptr) production->m_bOwnsQueue = 1;
  if (second != nullptr) production->m_bOwnsSecond = 1;
  m_hProduction = production->GetHandle();
  auto* military = AINew<CAITactics_Campaign_Military1>(player, player, production, attackInterval, armyStrength);
  m_hMilitary = military->GetHandle();
}

CAITactics_HC1_General::CAITactics_HC1_General(CAIPlayer* player, BYTE produceStyle, DWORD firstResourceSeconds,
                                               DWORD resourceWaitSeconds, DWORD attackIntervalSeconds,
                                               DWORD armyStrength, DWORD secondLevelSeconds,
                                               DWORD thirdLevelSeconds) {
  InitThink(player, kAIModuleInterval);
  CAIProduceQueue* first = nullptr;
  CAIProduceQueue* second = nullptr;
  // Styles 1 and 2 have queues. With another value both pointers stay null and the producer is
  // made without queues.
  if (produceStyle == 1) {
    static constexpr int kFirst[] = {15, 16, 17, 18};
    static constexpr float kFirstRatios[] = {3.0f, 3.0f, 3.0f, 2.0f};
    static constexpr int kSecond[] = {51, 54, 57, 52, 55, 58, 60, 61, 53, 56, 59};
    static constexpr float kSecondRatios[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // The last argument must equal the length of both arrays, since MakeQueue sees bare pointers
    // and can't check it.
    first = MakeQueue(kAIRaceHorde, kFirst, kFirstRatios, 4);
    second = MakeQueue(kAIRaceHorde, kSecond, kSecondRatios, 11);
  } else if (produceStyle == 2) {
    static constexpr int kFirst[] = {19};
    static constexpr int kSecond[] = {54};
    static constexpr float kRatioFirst[] = {3.0f};
    static constexpr float kRatioSecond[] = {1.0f};
    first = MakeQueue(kAIRaceHorde, kFirst, kRatioFirst, 1);
    second = MakeQueue(kAIRaceHorde, kSecond, kRatioSecond, 1);
  }
  MakeModules(first, second, firstResourceSeconds * kAIMsPerSecond, resourceWaitSeconds * kAIMsPerSecond,
              attackIntervalSeconds * kAIMsPerSecond, static_cast<float>(armyStrength));
  // The general keeps no handle to the modules made from here on, so unlike the producer and the
  // military module they can't be reached through it.
  AINew<CAITactics_HC1_BuildingUpgrade>(player, player, secondLevelSeconds * kAIMsPerSecond,
                                        thirdLevelSeconds * kAIMsPerSecond);
  AINew<CAITactics_HC1_Build>(player, player);
  CAITactics_PassiveRebuild::FindOrCreate(player);
}

// Acts on the think with count 1 and on no other. If the base list or a main building is missing
// at that moment, there is no second attempt.
void CAITactics_HC1_General::Think() {
  // The think count is already this run's.
  if (m_dwThinkCount != 1 || m_pAIPlayer == nullptr) return;
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (bases == nullptr) return;
  CAIE_BaseMember* mainBuilding = nullptr;
  if (bases->GetLargestBase(&mainBuilding) != nullptr && mainBuilding != nullptr) bases->AttachLooseBuildings();
}

CAITactics_DaravezazCampaign1::CAITactics_DaravezazCampaign1(CAIPlayer* player, BYTE produceStyle,
                                                             DWORD firstResourceSeconds, DWORD resourceWaitSeconds,
                                                             DWORD attackIntervalSeconds, DWORD armyStrength,
                                                             DWORD secondLevelSeconds, DWORD thirdLevelSeconds) {
  InitThink(player, kAIModuleInterval);
  (void)secondLevelSeconds;
  (void)thirdLevelSeconds;
  CAIProduceQueue* first = nullptr;
  // Style 3 is the one with a queue here; styles 1 and 2, which the Horde general knows, leave the
  // pointer null.
  if (produceStyle == 3) {
    static constexpr int kFirst[] = {17, 13, 15};
    static constexpr float kRatios[] = {5.0f, 2.0f, 1.0f};
    first = MakeQueue(kAIRaceDaravezaz, kFirst, kRatios, 3);
  }
  // The null second queue leaves m_hSecondQueue unset and the producer's m_bOwnsSecond untouched.
  MakeModules(first, nullptr, firstResourceSeconds * kAIMsPerSecond, resourceWaitSeconds * kAIMsPerSecond,
              attackIntervalSeconds * kAIMsPerSecond, static_cast<float>(armyStrength));
}
