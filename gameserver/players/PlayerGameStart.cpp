/*
 * Builds the starting state of a game in g_aPlayerRecords and then places the scenario's entities.
 * StartScenarioPlayers has to run first: it marks the slots that take part and gives them races,
 * relations, entity types and headroom, which LoadScenarioEntities and NeededTypesOfScenario rely
 * on. A loaded game wraps this in a CSavedTypeTablesLoad, whose stream reaches
 * StartScenarioPlayers through g_pLoadingTypeTables. That one stream is consumed in two stages,
 * tables during the player start and counters through ReadCounters at the end, so reads must
 * follow the order WriteSavedTypeTables wrote.
 */
#include "gameserver/players/PlayerGameStart.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/textmaps/StartUnits.h"

CWorldStream* g_pLoadingTypeTables = nullptr;
bool g_bLoadingResearchGrants = false;

// The stream is opened with 1 here and with 0 over the saved bytes in CSavedTypeTablesLoad, so the
// same Serialize functions serve both directions. A block added here must also be read at the same
// place on loading.
std::vector<BYTE> WriteSavedTypeTables() {
  CWorldStream tables(1);
  DWORD result = SerializePlayerEntityTypeTables(tables);
  if (result == XXX_OK) result = SerializePlayerResearchGrants(tables);
  if (result != XXX_OK) throw CXxxException(result);
  SerializePlayerTypeCounters(tables);
  return tables.GetBuffer();
}

CSavedTypeTablesLoad::CSavedTypeTablesLoad(const BYTE* data, std::size_t size, bool bResearchGrants)
    : m_Stream(0, data, size) {
  // The global points into this object, which is why the class cannot be copied and must outlive
  // the start.
  g_pLoadingTypeTables = &m_Stream;
  g_bLoadingResearchGrants = bResearchGrants;
}

void CSavedTypeTablesLoad::EndStart() {
  // Only the load whose stream is published clears the globals. The destructor's call after an
  // explicit EndStart, or after another load took over, therefore changes nothing.
  if (g_pLoadingTypeTables != &m_Stream) return;
  g_pLoadingTypeTables = nullptr;
  g_bLoadingResearchGrants = false;
}

// Reads from m_Stream directly and so still works after EndStart. The stream must already stand
// behind the tables, which StartScenarioPlayers reads.
void CSavedTypeTablesLoad::ReadCounters() {
  SerializePlayerTypeCounters(m_Stream);
  if (m_Stream.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
}

namespace {

// The slots of the twelve players and the two neutral ones.
constexpr int kGameStartPlayerSlots = 12;
constexpr int kGameStartNeutralSlots[2] = {12, 13};

bool IsPlayingSlotType(DWORD type) {
  return type == kPlayerTypeHuman || type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI ||
         type == kPlayerTypeHumanOnly;
}

// The slots the start relations treat apart: the passive and the hostile
// neutral player.
constexpr int kGameStartPassiveNeutral = 12;
constexpr int kGameStartHostileNeutral = 13;

std::vector<CScenarioForce> g_GameStartForces;

// The range test comes before the indexing because relation ids run to 26 while records exist only
// for 0 to 14.
bool GameStartTakesPart(int slot) { return slot >= 0 && slot < kPlayerSlotCount && g_aPlayerRecords[slot].IsActive(); }

bool AnyPlayerSetUp() {
  // Looks at slots 0 to 13; slot 14 has no say in whether the set-up is read.
  for (int slot = 0; slot < kPlayerSlotCount - 1; ++slot)
    if (g_aPlayerRecords[slot].IsActive()) return true;
  return false;
}

void JoinGame(SPlayerRecord& record, LONG race) {
  record.dwFlags |= kPlayerFlagActive | kPlayerFlagExisting;
  // A race not chosen is stored as -1 and becomes 0 here.
  record.iRaceNumber = std::max<LONG>(race, 0);
}

}  // namespace

const std::vector<CScenarioForce>& GetGameForces() { return g_GameStartForces; }

void ResetGameForces(const char* pszName) {
  g_GameStartForces.assign(1, CScenarioForce{});
  g_GameStartForces.front().m_strName = pszName != nullptr ? pszName : "";
}

BYTE GetStartRelation(int a, int b) {
  // The order of the tests decides the overlaps: slot 12 against slot 13 is neutral because the
  // passive test comes before the hostile one. Each test treats a and b alike, so the result is
  // the same in both directions.
  if (!GameStartTakesPart(a) || !GameStartTakesPart(b)) return kRelationNeutral;
  if (a == b) return kRelationAlly;
  if (a == kGameStartPassiveNeutral || b == kGameStartPassiveNeutral) return kRelationNeutral;
  if (a == kGameStartHostileNeutral || b == kGameStartHostileNeutral) return kRelationEnemy;
  return g_aPlayerRecords[a].setup.iForce == g_aPlayerRecords[b].setup.iForce ? kRelationAlly : kRelationEnemy;
}

void InitStartRelations() {
  for (int a = 0; a < kPlayerSlotCount; ++a) {
    SPlayerRecord& record = g_aPlayerRecords[a];
    for (int b = 0; b < kRelationPlayerCount; ++b) {
      const BYTE relation = GetStartRelation(a, b);
      record.aucRelations[b] = relation;
      // A slot that takes no part does not give vision even to itself, and ids 15 to 26 get
      // neutral and 0.
      const bool gives = GameStartTakesPart(a) && GameStartTakesPart(b) &&
                         (a == b || (a != kGameStartPassiveNeutral && a != kGameStartHostileNeutral &&
                                     relation == kRelationAlly));
      record.abVisionGives[b] = gives ? 1 : 0;
    }
  }
}

void InitPlayerHeadroom(SPlayerRecord& record, const CRaceTable* pRaces, bool bLoaded) {
  // The headroom kind doubles as the index of its race in the table.
  for (int kind = 0; kind < kHeadroomKindCount; ++kind) {
    const SRace* race = pRaces != nullptr ? pRaces->GetAt(kind) : nullptr;
    if (!bLoaded) {
      record.aiHeadroomUsed[kind] = 0;
      record.aiHeadroomProvided[kind] = race != nullptr ? static_cast<LONG>(race->dwDefaultSupportedHeadroom) : 0;
    }
    record.aiHeadroomMax[kind] = race != nullptr ? static_cast<LONG>(race->dwMaxHeadRoom) : 0;
  }
}

DWORD StartScenarioPlayers(const SScenarioGameStart& start) {
  DWORD result = XXX_OK;
  SPlayerSetupTable table(g_aPlayerRecords);
  table.pRaces = start.pRaces;
  table.iColorCount = start.iColorCount;
  g_GameStartForces.clear();
  if (start.pScenario != nullptr && !AnyPlayerSetUp()) {
    result = start.pScenario->ReadPlayerSetupInto(table, kPlayerSetupApplyNames | kPlayerSetupApplySetup);
    for (int slot = 0; slot < kGameStartPlayerSlots; ++slot) {
      SPlayerRecord& record = g_aPlayerRecords[slot];
      if (!IsPlayingSlotType(record.setup.dwType)) continue;
      // Joining sets the active flag that InitStartRelations tests below, so it has to come first.
      JoinGame(record, record.setup.iRace);
      if (record.setup.iColor >= 0) record.dwDisplayColor = PlayerColourOfIndex(record.setup.iColor);
    }
    for (int slot : kGameStartNeutralSlots) JoinGame(g_aPlayerRecords[slot], 0);
    // The forces stay with the game; the slots' force positions index them.
    g_GameStartForces = table.forces;
    InitStartRelations();
  }
  // The tables must exist before the scenario's type changes, and then the saved tables, are laid
  // over them.
  InitPlayerEntityTypes();
  if (start.pScenario != nullptr) {
    const DWORD types = start.pScenario->ReadPlayerSetupInto(table, kPlayerSetupApplyTypes);
    // The first failure is the one reported; a later one does not replace it.
    if (result == XXX_OK) result = types;
  }
  // A loaded game's tables as they stood at the save, over the scenario's:
  // a save that does not fit the tables stops the load.
  if (g_pLoadingTypeTables != nullptr) {
    DWORD loaded = SerializePlayerEntityTypeTables(*g_pLoadingTypeTables);
    if (loaded == XXX_OK && g_bLoadingResearchGrants) loaded = SerializePlayerResearchGrants(*g_pLoadingTypeTables);
    if (loaded != XXX_OK) throw CXxxException(loaded);
  }
  for (SPlayerRecord& record : g_aPlayerRecords)
    if (record.IsActive()) InitPlayerHeadroom(record, start.pRaces, false);
  return result;
}

void GiveScenarioStateValue(SEntity* entity, DWORD dwLeafId, DWORD dwBits) {
  // -1 stands for no match, since 0 is itself a resource kind.
  LONG kind = -1;
  if (dwLeafId == kScenarioResourceLeafKind0) kind = kResourceKindGold;
  if (dwLeafId == kScenarioResourceLeafKind1) kind = kResourceKindWood;
  if (dwLeafId == kScenarioResourceLeafKind3) kind = kResourceKindMana;
  if (kind < 0 || entity == nullptr || g_pCAOnGather == nullptr) return;
  // A leaf of another kind than the unit's resource names no amount of it.
  if (g_pCAOnGather->GetResourceKind(entity) != kind) return;
  // The value arrives as raw float bits: 0x42C80000 becomes 100.0f and is set, while a NaN pattern
  // or a negative number leaves the amount as it was.
  const float amount = std::bit_cast<float>(dwBits);
  if (!std::isfinite(amount) || amount < 0.0f) return;
  g_pCAOnGather->SetAmount(entity, amount);
}

DWORD LoadScenarioEntities(CEntityManager& manager, const SScenarioGameStart& start) {
  if (start.pScenario == nullptr) return XXX_OK;
  SPlacedEntityContext context;
  context.pManager = &manager;
  context.iColorCount = start.iColorCount;
  context.pfnSpawnStartUnits = &SpawnStartUnits;
  context.pfnStateValue = &GiveScenarioStateValue;
  // The context lives on this stack frame, so its pointers serve only for the duration of this
  // read.
  const DWORD result = start.pScenario->ReadPlacedEntitiesInto(context);
  // The game begins on the first map.
  start.pScenario->SetCurrentMap(start.pScenario->GetFirstMap());
  return result;
}

SNeededTypesStart NeededTypesOfScenario(const CScenario& scenario) {
  SNeededTypesStart start;
  // With no placed entities the stream pointer and size keep the defaults of SNeededTypesStart.
  if (!scenario.m_PlacedEntities.empty()) {
    start.pScenarioStream = scenario.m_PlacedEntities.data();
    start.dwScenarioSize = static_cast<DWORD>(scenario.m_PlacedEntities.size());
  }
  // Ties the length of abActive to the loop bound, so that changing one without the other fails to
  // compile instead of writing past the array.
  static_assert(sizeof(SNeededTypesStart::abActive) == kScenarioPlayerSlots * sizeof(bool));
  for (int slot = 0; slot < kScenarioPlayerSlots; ++slot) {
    start.abActive[slot] = g_aPlayerRecords[slot].IsActive();
    start.startUnits[slot] = scenario.m_aPlayerTypeIds[slot];
  }
  start.scenarioTypes = scenario.m_NeededTypeIds;
  return start;
}
