/*
 * Keeps two kinds of campaign base going through think tactics that hold their base by handle and
 * look it up again when needed. The maintained base takes in the player's buildings already
 * standing at a place and hands them to the passive rebuild; its think pass can add a further site
 * once the rebuild has nothing left to do. The head-room base founds an empty base and, when
 * capacity runs short, orders what the player's race uses to raise it. Both stand back while the
 * player's passive rebuild is busy. Saving and loading share one field order, so the two
 * directions must change together.
 */
#include "ai/campaign/AICampaignUpkeep.h"

#include <cstdio>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AITacticsResource.h"
#include "ai/production/AIWorkers.h"
#include "ai/player/AIEntityRecord.h"
#include "world/entities/Entity.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AIHeadRoomBaseCreator, CAITactics_Campaign_MaintainHeadRoomBase);
AI_DEFINE_CREATOR(g_AIMaintainBaseCreator, CAITactics_Campaign_MaintainBase);

constexpr signed char kAIBuildingKind = 2;
}  // namespace

// ---- The maintained base.

CAITactics_Campaign_MaintainBase* CAITactics_Campaign_MaintainBase::Make(CAIPlayer* player, const SOrder& order) {
  // A constructor cannot answer null, so it leaves its result in m_dwJoined, which is read here
  // right after construction. Zero means that nothing joined and the new tactic is deleted again.
  if (player == nullptr) return nullptr;
  auto* tactic = AINew<CAITactics_Campaign_MaintainBase>(player, player, order);
  if (tactic->m_dwJoined != 0) return tactic;
  // No building of the player stood there: the base and the passive
  // rebuild stay, the tactic goes.
  tactic->Delete();
  return nullptr;
}

CAITactics_Campaign_MaintainBase::CAITactics_Campaign_MaintainBase(CAIPlayer* player, const SOrder& order)
    : m_Location(order.location) {
  InitThink(player, kInterval);
  Activate();
  for (int i = 0; i < 3; ++i) m_alWorkers[i] = order.alWorkers[i];
  // The player's buildings standing in the place, in the order the query
  // walks them.
  std::vector<SAIEntity*> group;
  // The query is walked to its end and closed before any base is made; the records gathered here
  // are what the later loops work on.
  m_Location.StartQuery();
  for (SEntity* entity = m_Location.NextInQuery(); entity != nullptr; entity = m_Location.NextInQuery()) {
    if (entity->Id.kind != kAIBuildingKind || entity->Owner != player->GetSlot()) continue;
    SAIEntity* record = player->GetEntityRecord(entity);
    if (record == nullptr || !record->HoldsEntity()) continue;
    group.push_back(record);
  }
  m_Location.EndQuery();
  // The first building is the fallback founder. A later one replaces it when it is the first whose
  // element 0 is set: of three records where just the third has it, the third is the founder.
  SAIEntity* founder = group.empty() ? nullptr : group.front();
  for (SAIEntity* record : group) {
    if (record->apElements[0] != nullptr) {
      founder = record;
      break;
    }
  }
  auto* bases = dynamic_cast<CAIP_BaseList*>(player->GetBaseList());
  CAIP_Base* base = nullptr;
  if (bases != nullptr) {
    // The number is one above the present base count, so with two bases in the list the new one is
    // named with 3.
    char name[256];
    std::snprintf(name, sizeof(name), " %s %u.Base", player->GetPlayerName(),
                  static_cast<unsigned>(bases->GetBaseCount() + 1));
    base = bases->CreateBase(name, m_Location.GetCentre(), 0);
    if (base != nullptr) m_hBase = base->GetHandle();
  }
  CAITactics_PassiveRebuild* rebuild = CAITactics_PassiveRebuild::FindOrCreate(player);
  // Leaving here keeps m_dwJoined at 0, which is what Make tests; the base and the rebuild tactic
  // above have been made by then.
  if (group.empty()) return;
  for (SAIEntity* record : group) {
    // Without a base the buildings still go to the passive rebuild and still count as joined.
    if (base != nullptr) {
      CAIE_Building* building = bases->RegisterBuilding(record, false);
      // A building that already has a base stays with it: the continue also passes over the
      // rebuild site and the count, so a place full of such buildings gives 0 joined. The null
      // tests must come before GetBase.
      if (building == nullptr || building->GetMember() == nullptr || building->GetMember()->GetBase() != nullptr)
        continue;
      base->AddMember(building->GetMember());
      if (record == founder) base->m_pFounder = building;
    }
    rebuild->AddBuilding(record->pEntity);
    ++m_dwJoined;
  }
  // The lookup by class name keeps a second maintained base from making another resource tactic
  // for the same player.
  if (player->FindThinkNode(CAITactics_Resource1::AIClassName()) == nullptr)
    AINew<CAITactics_Resource1>(player, player);
}

// The base class reads its part first, then SaveLoad the rest. The joined count is not in the
// record, so it is 0 after loading; Make needs it just at creation.
CAITactics_Campaign_MaintainBase::CAITactics_Campaign_MaintainBase(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  SaveLoad(stream);
}

CAIClassRegistration* CAITactics_Campaign_MaintainBase::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_MaintainBase::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

CAIP* CAITactics_Campaign_MaintainBase::GetBase() const { return AIObjectOf(m_hBase); }

void CAITactics_Campaign_MaintainBase::Think() {
  CAIPlayer* player = m_pAIPlayer;
  auto* base = dynamic_cast<CAIP_Base*>(GetBase());
  // The cast also gives null when the handle yields no base, so a lost base ends the pass here. A
  // base without members gets no new site either.
  if (player == nullptr || base == nullptr || base->GetMemberCount() == 0) return;
  // The base's buildings against the wanted number (which no trigger
  // raises above 0).
  if (base->GetMemberCount() >= m_dwWantedBuildings) return;
  auto* rebuild =
      dynamic_cast<CAITactics_PassiveRebuild*>(player->FindThinkNode(CAITactics_PassiveRebuild::AIClassName()));
  // Lost buildings come before added ones: no new site is asked for until the rebuild has caught
  // up. Without a rebuild tactic there is nobody to take the site, so the pass ends too.
  if (rebuild == nullptr || !rebuild->HasNothingToRebuild()) return;
  // The table is indexed by race number, so its entries must stand in the order of the race
  // constants. A race number past its end is treated as Human.
  static constexpr int kEntries[kAIRaceCount] = {kHumanAddedEntry, kHordeAddedEntry, kDaravezazAddedEntry};
  const int race = player->GetRace() < kAIRaceCount ? player->GetRace() : kAIRaceHuman;
  const SEntityType* type = AIRaceType(player, race, kEntries[race]);
  auto* bases = dynamic_cast<CAIP_BaseList*>(player->GetBaseList());
  if (type == nullptr || bases == nullptr) return;
  MapPos at;
  CAIP_Base* found = nullptr;
  // The search can answer a place belonging to another base; such a place is dropped and the next
  // pass searches again.
  if (bases->FindBuildingPlace(&at, &found, type, 0, base) && found == base) rebuild->AddSite(at, type);
}

void CAITactics_Campaign_MaintainBase::PrintGoal(std::string& text) const {
  const auto* base = dynamic_cast<const CAIP_Base*>(GetBase());
  char line[160];
  std::snprintf(line, sizeof(line), "(UId %d) Num buildings ,%d (Worker %d,%d,%d)",
                static_cast<int>(m_hBase.id), base != nullptr ? static_cast<int>(base->GetMemberCount()) : 0,
                static_cast<int>(m_alWorkers[0]), static_cast<int>(m_alWorkers[1]), static_cast<int>(m_alWorkers[2]));
  text += line;
}

int CAITactics_Campaign_MaintainBase::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  std::string text;
  PrintGoal(text);
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
  // snprintf answers the length of the whole text even when it cuts it, so the result is held to
  // what was written: 40 characters into a buffer of 16 give 15.
  return length < 0 ? 0 : (length < size ? length : size - 1);
}

// Runs for both saving and loading, so the order of these calls is the record's layout.
void CAITactics_Campaign_MaintainBase::SaveLoad(CXxxMemStream& stream) {
  m_Location.SerializeState(stream);
  SerializeReference(stream, m_hBase);
  SerializeValue(stream, m_dwWantedBuildings);
  for (LONG& workers : m_alWorkers) SerializeValue(stream, workers);
}

void CAITactics_Campaign_MaintainBase::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Campaign_MaintainBase::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_MaintainBase>(stream);
}

// ---- The head-room base.

CAITactics_Campaign_MaintainHeadRoomBase::CAITactics_Campaign_MaintainHeadRoomBase(CAIPlayer* player,
                                                                                   const CAILocation& location)
    : m_Location(location) {
  InitThink(player, kInterval);
  Activate();
  // Without a base list the handle stays empty and the tactic still thinks; its building requests
  // then carry whatever GetBase answers for an empty handle.
  if (auto* bases = dynamic_cast<CAIP_BaseList*>(player->GetBaseList())) {
    char name[256];
    std::snprintf(name, sizeof(name), " %s Headroom base", player->GetPlayerName());
    if (CAIP_Base* base = bases->CreateBase(name, m_Location.GetCentre(), kBaseFlags)) m_hBase = base->GetHandle();
  }
}

CAITactics_Campaign_MaintainHeadRoomBase::CAITactics_Campaign_MaintainHeadRoomBase(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  // These reads repeat the order in SerializeState and must be changed with it.
  m_Location.SerializeState(stream);
  SerializeReference(stream, m_hBase);
}

CAIClassRegistration* CAITactics_Campaign_MaintainHeadRoomBase::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_MaintainHeadRoomBase::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

CAIP* CAITactics_Campaign_MaintainHeadRoomBase::GetBase() const { return AIObjectOf(m_hBase); }

bool CAITactics_Campaign_MaintainHeadRoomBase::NeedsHeadroom(float provided, float used) {
  // The fixed floor decides for small armies, the margin for large ones. With 20 provided and 17
  // used, 3 free is below 4 and counts as short. With 150 provided, 139 used asks for 149.4 and
  // suffices, while 140 used asks for 150.5 and is short.
  const float free = provided - used;
  // Short when the provided head-room does not pass the used one by the
  // margin (a test of provided against free x 1.075 would call 150 of 150
  // free short and 3 free of 150 enough).
  return free <= 0.0f || free < kLeastFree || provided < used * kMargin;
}

bool CAITactics_Campaign_MaintainHeadRoomBase::NeedsHeadroom() const {
  if (m_pAIPlayer == nullptr) return false;
  // The capacity includes what is already requested, so head-room on order counts and is not
  // ordered a second time.
  return NeedsHeadroom(static_cast<float>(m_pAIPlayer->GetCapacity(true)),
                       static_cast<float>(m_pAIPlayer->GetUsedCapacity()));
}

// Hands the worker manager a request tied to this tactic's base. A null type is refused here, so
// callers may pass a race table lookup on unchecked.
bool CAITactics_Campaign_MaintainHeadRoomBase::OrderBuilding(const SEntityType* type) {
  CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer);
  if (type == nullptr || workers == nullptr) return false;
  SAIBuildingRequest request;
  request.pType = type;
  request.pBase = GetBase();
  return workers->PlanBuilding(request);
}

void CAITactics_Campaign_MaintainHeadRoomBase::Think() {
  CAIPlayer* player = m_pAIPlayer;
  if (player == nullptr) return;
  // Unlike the maintained base, a player without a passive rebuild is not held up here; the same
  // goes for a missing produce check below.
  if (auto* rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(
          player->FindThinkNode(CAITactics_PassiveRebuild::AIClassName())))
    if (!rebuild->HasNothingToRebuild()) return;
  if (const CAIP_ProduceCheck* check = AIGetProduceCheck(player))
    if (check->CountBuildsInProgress(nullptr) != 0) return;
  if (!NeedsHeadroom()) return;
  switch (player->GetRace()) {
    case kAIRaceHuman:
      OrderBuilding(AIRaceType(player, kAIRaceHuman, kHumanHousingEntry));
      break;
    case kAIRaceHorde: {
      const SEntityType* building = AIRaceType(player, kAIRaceHorde, kHordeSupplyBuildingEntry);
      // The Horde needs its supply building first; once the player owns one, further head-room
      // comes from supply units. A type that was not found falls to the other branch, where
      // OrderBuilding refuses it.
      if (building != nullptr && player->CountOwned(building) != 0) {
        if (CAIP_Production* production = AIGetProduction(player))
          production->PlanProduction(AIRaceType(player, kAIRaceHorde, kHordeSupplyUnitEntry), nullptr,
                                     kHordeQueueFlags, nullptr, nullptr);
      } else {
        OrderBuilding(building);
      }
      break;
    }
    // Any race other than Human and Horde ends here. The work is left to a separate tactic, made
    // once and found again by its class name on later passes.
    default:
      if (player->FindThinkNode(CAITactics_Daravezaz_HeadRoom::AIClassName()) == nullptr)
        AINew<CAITactics_Daravezaz_HeadRoom>(player, player);
      break;
  }
}

void CAITactics_Campaign_MaintainHeadRoomBase::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  m_Location.SerializeState(stream);
  SerializeReference(stream, m_hBase);
}

_VirtualStruct* CAITactics_Campaign_MaintainHeadRoomBase::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_MaintainHeadRoomBase>(stream);
}
