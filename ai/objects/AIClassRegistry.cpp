// The AI class table: one record per registered AI class, built in this
// order (the order the profiler lists them in) when the table is first
// used, and at the latest while the program starts. One table in one
// source, so that no order of static initialisation between sources
// decides the list.
#include <cstring>
#include <new>

#include "ai/objects/AIClassRegistration.h"

namespace {

// The explicit bound makes a name too many a compile error, but a name too few leaves a null
// pointer at the end, which AIFindClassRegistration would hand to strcmp. Change the list and
// kAIClassRegistrationCount together. Lookup is by exact text, so nested classes need their full
// "Outer::Inner" spelling.
constexpr const char* kAIClassNames[kAIClassRegistrationCount] = {
    "CAITactics_SimulateBattle",
    "CAITactics_SimulateBattle::CTeam",
    "CAIP_Chat",
    "CAIP_Chat::CChatLine",
    "CAIP_Chat::CProChatLine",
    "CAIClass",
    "CAITactics_General_Campaign1",
    "CAITactics_Schedule",
    "CAISchedule_Research",
    "CAIArmyComposition",
    "CAITactics_Campaign_ArmyPatrol",
    "CAITactics_Campaign_ArmyPatrol::CLocation",
    "CAILocation",
    "CAITactics_PassiveRebuild",
    "CAITactics_Campaign_ArmyProtectGroup",
    "CAITactics_Campaign_MaintainBase",
    "CAITactics_Campaign_ArmyDefend",
    "CAITactics_Campaign_AttackArmy",
    "CAITactics_Campaign_MaintainHeadRoomBase",
    "CAITactics_Daravezaz_HeadRoom",
    "CAIP_Army",
    "CAIP_Military",
    "CAIThink",
    "CAIChain",
    "CAIChainElement",
    "CAIMassObject",
    "CAITactics",
    "CAIP_Team",
    "CAIPBasePlan",
    "CAIStrategyCenter",
    "CAIP_ResMgr",
    "CAIPlan_Build",
    "CAITactics_Daravezaz_Multi1",
    "CAITactics_Human_Multi5",
    "CAITactics_Horde_Multi1",
    "CAIPlan_Produce",
    "CAITactics_HumanWorkerProtect",
    "CAITactics_Army_BaseDefend1",
    "CAITactics_Army_Rush",
    "CAITactics_AutoCast",
    "CAIE_World::CPowersInRange::CNode",
    "CAITactics_Skirmish",
    "CAITactics_DimensionGate",
    "CAITactics_Build",
    "CAITactics_Campaign_Military1",
    "CAITactics_Campaign_Produce1",
    "CAIProduceQueue",
    "CAIProduceQueue::CNode",
    "CAISchedule_BuildingUpgrade",
    "CAISchedule_UpgradeLine",
    "CAISchedule_HumanHousing1",
    "CAISchedule_Build",
    "CAIP_Base",
    "CAIP_BasePlan",
    "CAIBasePlan",
    "CAIBasePlan::CNode",
    "CAISchedule_HordeSupply1",
    "CAISchedule",
    "CAITactics_ArmyCompositionControl",
    "CAIArmyTransporterDestination",
    "CAITactics_Army",
    "CAITactics_Campaign_Army",
    "CAIArmyDestination",
    "CAITactics_Resource1",
    "CAITactics_Campaign_ArmyDropAttack",
    "CAIPReference",
    "CAITactics_NeutralMonsterGroup",
    "CAITactics_NeutralMonsterGroup::CNode",
    "CAIStrategy",
    "CAISchedule_MaintainCapacity",
    "CAIFieldExpSpots::CSpot",
    "CAIFieldExpSpots::CSpot::CField",
    "CAIPlan",
    "CAITactics_IslandExp2",
    "CAITactics_DarkWorkerProtect",
    "CAITactics_BaseDefense",
    "CAITactics_DetectorControl",
    "CAITactics_SkirmishExpand1",
    "CAITactics_Military_Skirmish2",
    "CAITactics_Army_HealTemple",
    "CAITactics_DropControl",
    "CAISchedule_DaravEzazEyeTower",
    "CAISchedule_DaravezazSummoner",
    "CAITactics_Army_OccupyPNeutral",
    "CAITactics_Army_KamikazeAttack",
    "CAITactics_Military",
    "CAIP_BasePNeutral",
    "CAIP_BaseEnemy",
    "CAITactics_GuideCritters",
    "CAITactics_Resource",
    "CAITactics_ArmyDestination",
    "CAITactics_Army_Detector",
    "CResourceRequest",
    "CAITactics_Army_Strategic1",
    "CAITactics_Army_Heal",
    "CAITactics_Army_Drop",
    "CAITactics_PlaneShift",
    "CAITactics_CooperativeSpell",
};

// The records, built in table order on first use.
CAIClassRegistration* AIClassTable() {
  // Raw bytes are used because a record has no default constructor and cannot be copied, so each
  // one must be built in place with its name. No destructor is run for them, so pointers to these
  // records stay valid until the process ends.
  alignas(CAIClassRegistration) static unsigned char s_aStorage[kAIClassRegistrationCount]
                                                               [sizeof(CAIClassRegistration)];
  // The initialiser of a local static runs once, on the first call, and later calls only return
  // the pointer. A static object in another source can therefore ask for the registry before this
  // source's own initialisers have run.
  static CAIClassRegistration* const s_pFirst = [] {
    CAIClassRegistration* first = nullptr;
    for (DWORD i = 0; i < kAIClassRegistrationCount; ++i) {
      // The constructor appends the record to the global list, so the loop order becomes the list
      // order and no further linking is needed here.
      auto* record = new (s_aStorage[i]) CAIClassRegistration(kAIClassNames[i]);
      // Kept separately because GetFirst gives the head of the whole list, which need not be
      // element 0 of this table.
      if (first == nullptr) first = record;
    }
    return first;
  }();
  return s_pFirst;
}

// The table is there before main runs.
[[maybe_unused]] CAIClassRegistration* const g_pAIClassTableBuilt = AIClassTable();

}  // namespace

// Calls AIClassTable only for its effect: the records exist before the caller sees the registry.
const SAIClassRegistry& AIGetClassRegistry() {
  (void)AIClassTable();
  return g_AIClassRegistry;
}

// Returns the first record whose name matches exactly, case included, or null for a null or
// unknown name. "CAIChain" does not find "CAIChainElement". The search is linear, so keep the
// result when it is needed often.
CAIClassRegistration* AIFindClassRegistration(const char* name) {
  if (name == nullptr) return nullptr;
  // Going through AIGetClassRegistry builds the table first, so a lookup during static
  // initialisation works too.
  for (CAIClassRegistration* record = AIGetClassRegistry().pFirst; record != nullptr; record = record->GetNext())
    if (std::strcmp(record->GetClassName(), name) == 0) return record;
  return nullptr;
}
