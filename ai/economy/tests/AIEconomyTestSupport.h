// What the economy's tests share: the world's answers set entity by
// entity (resources, workers, buildings, producers, lands and the player's
// means), the fixture world with one computer player in slot 1 and its
// resource manager, registers and base list, and records bound by hand
// with the economy's elements.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/math/FastMath.h"

// The answers of the world, by entity; what a test leaves unset answers
// "none", 0 or false.
struct SAITestEconomy {
  struct SResource {
    LONG kind = -1;
    float amount = 0.0f;
    bool gatherData = true;
    LONG places = 0;
    float most = 0.0f;
    float base = 0.0f;
    bool busy = false;
    bool host = false;
  };
  struct SWorker {
    std::set<LONG> canHarvest;
    LONG harvesting = -1;
    int phase = -1;
    float capacity = 0.0f;
    float workTime = 0.0f;
    float amount = 0.0f;
    bool harvestData = true;
  };
  struct SProducer {
    LONG freePlaces = 0;
    LONG queued = 0;
    float remaining = 0.0f;
    std::set<DWORD> makes;
  };
  static inline std::map<const SEntity*, SResource> resources;
  static inline std::map<const SEntity*, SWorker> workers;
  static inline std::map<const SEntity*, SProducer> producers;
  static inline std::map<const SEntity*, LONG> lands;
  // The land of a map position by its cell (0 when unset).
  static inline std::map<std::pair<SHORT, SHORT>, LONG> landsAt;
  static inline std::map<const SEntity*, float> progress;
  // Entities an area query around any centre finds, in this order.
  static inline std::vector<SEntity*> near;
  static inline bool canPlace = true;
  static inline bool canAfford = true;
  static inline bool headroom = true;
  static inline float stock[4] = {0, 0, 0, 0};

  static void Clear() {
    resources.clear();
    workers.clear();
    producers.clear();
    lands.clear();
    landsAt.clear();
    progress.clear();
    near.clear();
    canPlace = canAfford = headroom = true;
    for (float& value : stock) value = 0.0f;
  }
  static const SResource* R(const SEntity* e) {
    auto it = resources.find(e);
    return it != resources.end() ? &it->second : nullptr;
  }
  static const SWorker* W(const SEntity* e) {
    auto it = workers.find(e);
    return it != workers.end() ? &it->second : nullptr;
  }
  static const SProducer* P(const SEntity* e) {
    auto it = producers.find(e);
    return it != producers.end() ? &it->second : nullptr;
  }
  // The cell distance of the two positions.
  static float Distance(const SEntity* a, const SEntity* b) {
    const float dx = static_cast<float>(a->spPos.x - b->spPos.x);
    const float dy = static_cast<float>(a->spPos.y - b->spPos.y);
    return std::sqrt(dx * dx + dy * dy);
  }

  static const SAIEconomyFacts& Facts() {
    static const SAIEconomyFacts s_Facts = {
        .pfnResourceKind = [](const SEntity* e) { return R(e) != nullptr ? R(e)->kind : -1; },
        .pfnResourceAmount = [](const SEntity* e) { return R(e) != nullptr ? R(e)->amount : 0.0f; },
        .pfnHasGatherData = [](const SEntity* e) { return R(e) != nullptr && R(e)->gatherData; },
        .pfnGatherPlaces = [](const SEntity* e) { return R(e) != nullptr ? R(e)->places : 0; },
        .pfnMaxGatherers = [](const SEntity* e) { return R(e) != nullptr ? R(e)->most : 0.0f; },
        .pfnBaseHarvestValue = [](const SEntity* e) { return R(e) != nullptr ? R(e)->base : 0.0f; },
        .pfnGatherBusy = [](const SEntity* e) { return R(e) != nullptr && R(e)->busy; },
        .pfnIsGarrisonHost = [](const SEntity* e) { return R(e) != nullptr && R(e)->host; },
        .pfnHasHarvestData = [](const SEntity* e) { return W(e) != nullptr && W(e)->harvestData; },
        .pfnCanHarvestKind = [](const SEntity* e, LONG k) { return W(e) != nullptr && W(e)->canHarvest.count(k) != 0; },
        .pfnHarvestingKind = [](const SEntity* e) { return W(e) != nullptr ? W(e)->harvesting : -1; },
        .pfnHarvestPhase = [](const SEntity* e) { return W(e) != nullptr ? W(e)->phase : -1; },
        .pfnCarryCapacity = [](const SEntity* e, LONG) { return W(e) != nullptr ? W(e)->capacity : 0.0f; },
        .pfnHarvestWorkTime = [](const SEntity* e, LONG) { return W(e) != nullptr ? W(e)->workTime : 0.0f; },
        .pfnHarvestAmount = [](const SEntity* e) { return W(e) != nullptr ? W(e)->amount : 0.0f; },
        .pfnHarvestHome = [](const SEntity*) -> SEntity* { return nullptr; },
        .pfnIsInsideBuilding = [](const SEntity*) { return false; },
        .pfnHarvestFactors =
            [](BYTE, LONG, float* first, float* second) {
              *first = 1.0f;
              *second = 1.0f;
            },
        .pfnFootprintDistance = [](const SEntity* a, const SEntity* b) { return Distance(a, b); },
        .pfnLandId =
            [](const SEntity* e) {
              auto it = lands.find(e);
              return it != lands.end() ? it->second : 0;
            },
        .pfnLandAt =
            [](const MapPos& pos) {
              auto it = landsAt.find({pos.sp.x, pos.sp.y});
              return it != landsAt.end() ? it->second : 0;
            },
        .pfnForEachNear =
            [](const SEntity*, LONG, void (*visit)(SEntity*, void*), void* context) {
              for (SEntity* e : near) visit(e, context);
            },
        .pfnConstructionProgress =
            [](const SEntity* e) {
              auto it = progress.find(e);
              return it != progress.end() ? it->second : -1.0f;
            },
        .pfnIsBuilt =
            [](const SEntity* e) {
              auto it = progress.find(e);
              return it == progress.end() || it->second >= 100.0f;
            },
        .pfnCanPlace = [](const SEntityType*, const MapPos&, BYTE) { return canPlace; },
        .pfnCanAfford = [](BYTE, const SEntityType*, bool) { return canAfford; },
        .pfnHasHeadroom = [](BYTE, const SEntityType*) { return headroom; },
        .pfnStock = [](BYTE, int kind) { return kind >= 0 && kind < 4 ? stock[kind] : 0.0f; },
        .pfnHasProduceData = [](const SEntity* e) { return P(e) != nullptr; },
        .pfnFreeProducePlaces = [](const SEntity* e) { return P(e) != nullptr ? P(e)->freePlaces : 0; },
        .pfnQueuedProductions = [](const SEntity* e) { return P(e) != nullptr ? P(e)->queued : 0; },
        .pfnQueueRemaining = [](const SEntity* e) { return P(e) != nullptr ? P(e)->remaining : 0.0f; },
        .pfnCanProduceType =
            [](SEntity* e, const SEntityType* type, bool, bool, bool) {
              return P(e) != nullptr && type != nullptr && P(e)->makes.count(type->etiIndex.dwUniqueId) != 0;
            },
        .pfnIsProducingType = [](const SEntity*, const SEntityType*) { return false; },
        .pfnRallyPoint = [](const SEntity*, MapPos*) { return false; },
    };
    return s_Facts;
  }
};

// The type ids of the fixture world the economy's tests use.
inline constexpr DWORD kAIEcoPeasant = 15;
inline constexpr DWORD kAIEcoBarracks = 27;
inline constexpr DWORD kAIEcoTownHall = 98;
inline constexpr DWORD kAIEcoSwordsman = 12;
inline constexpr DWORD kAIEcoTower = 46;

class AIEconomy : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // The distance table is made from the fast square roots: without their
    // table first, a test run alone would measure other distances than one
    // run after a test that made it.
    InitFastMathTables();
    InitDistanceTable();
    SAITestEconomy::Clear();
    AISetEconomyFacts(&SAITestEconomy::Facts());
    SAITestActivity::Clear();
    AISetEntityActivity(&SAITestActivity::Answers());
    AIInstallPlanBuilderLinks();
    player = &NewPlayer(kAITestSlot);
    AIEnsureResMgr(player);
    AIEnsureWorkers(player);
    AIEnsureProduction(player);
    bases = AINew<CAIP_BaseList>(player, player);
    // In place of the list the player made.
    if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
    player->m_pBaseList = bases;
    // The peasant may build the barracks and the tower.
    for (DWORD id : {kAIEcoBarracks, kAIEcoTower}) {
      SBuildableType buildable;
      buildable.eti.dwUniqueId = id;
      world.TypeOf(kAIEcoPeasant).BuildShell->buildableTypes.push_back(buildable);
    }
  }
  void TearDown() override {
    DeleteAIPlayers();
    m_Players.clear();
    for (SEntity* entity : m_Marked)
      for (void*& data : entity->apData)
        if (data == &m_Marker) data = nullptr;
    AISetEconomyFacts(nullptr);
    AISetEntityActivity(nullptr);
    SAITestActivity::Clear();
    SAITestEconomy::Clear();
    AITest::TearDown();
  }

  SAIEntity& Bind(SEntity* entity) { return AIBindTestRecord(*player, entity); }
  // The entity carries the controller data (a marker, never read).
  void Give(SEntity* entity, int data) {
    entity->apData[data] = &m_Marker;
    m_Marked.push_back(entity);
  }
  CAIE_Source* Source(SHORT x, SHORT y, LONG kind, float amount, BYTE owner = kAITestNeutralSlot) {
    SEntity* entity = world.SpawnOf(kAIEcoTower, owner, x, y);
    SAITestEconomy::resources[entity].kind = kind;
    SAITestEconomy::resources[entity].amount = amount;
    SAIEntity& record = Bind(entity);
    auto* source = static_cast<CAIE_Source*>(AICreateSourceElement(*player, record, entity));
    record.apElements[eAIElementResourceSource] = source;
    return source;
  }
  CAIE_Gatherer* Gatherer(SHORT x, SHORT y, BYTE owner = kAITestSlot) {
    SEntity* entity = world.SpawnOf(kAIEcoPeasant, owner, x, y);
    SAITestEconomy::workers[entity].canHarvest = {0, 1, 3};
    SAIEntity& record = Bind(entity);
    auto* gatherer = static_cast<CAIE_Gatherer*>(AICreateGathererElement(*player, record, entity));
    record.apElements[eAIElementHarvester] = gatherer;
    return gatherer;
  }
  // A peasant with its builder element in the register (and its gatherer).
  CAIE_Builder* Worker(SHORT x, SHORT y, BYTE owner = kAITestSlot) {
    CAIE_Gatherer* gatherer = Gatherer(x, y, owner);
    SEntity* entity = gatherer->GetEntity();
    Give(entity, ED_BUILD);
    SAIEntity& record = *gatherer->GetRecord();
    auto* builder = static_cast<CAIE_Builder*>(AICreateRegisteredBuilder(*player, record, entity));
    record.apElements[eAIElementBuilder] = builder;
    return builder;
  }
  CAIE_Depot* Depot(SHORT x, SHORT y) {
    SEntity* entity = world.SpawnOf(kAIEcoTownHall, kAITestSlot, x, y);
    SAIEntity& record = Bind(entity);
    auto* depot = static_cast<CAIE_Depot*>(AICreateDepotElement(*player, record, entity));
    record.apElements[eAIElementDropOff] = depot;
    return depot;
  }
  CAIE_Producer* Producer(SHORT x, SHORT y, LONG freePlaces, std::set<DWORD> makes) {
    SEntity* entity = world.SpawnOf(kAIEcoBarracks, kAITestSlot, x, y);
    SAITestEconomy::producers[entity].freePlaces = freePlaces;
    SAITestEconomy::producers[entity].makes = std::move(makes);
    SAIEntity& record = Bind(entity);
    auto* producer = static_cast<CAIE_Producer*>(AICreateProducerElement(*player, record, entity));
    record.apElements[eAIElementProducer] = producer;
    return producer;
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // One think of the player's think nodes at the AI time.
  void RunNodes(DWORD time) {
    player->m_dwClock = time;
    player->m_dwThinkTime = time;
    player->m_bThinking = 1;
    player->RunThinkNodes();
    player->m_bThinking = 0;
  }

  // The object's record as the player's save writes it (class id first).
  std::vector<BYTE> Save(CAIChainElement* object) {
    return Bytes([&](CXxxMemStream& stream) {
      AISetStreamPlayer(&stream, player);
      player->m_pCurrentArchive = &stream;
      object->Serialize(stream);
      player->m_pCurrentArchive = nullptr;
      AISetStreamPlayer(nullptr, nullptr);
    });
  }
  // The object read from the bytes by its class's creator, as the player's
  // load does, joined to the think nodes when it is one; the code thrown
  // (0 when none) in code.
  CAIThink* Load(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    CAIThink* node = nullptr;
    *code = 0;
    try {
      CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
      node = type != nullptr && type->creator != nullptr ? dynamic_cast<CAIThink*>(type->creator(stream)) : nullptr;
      if (node == nullptr) *code = XXX_E_FAIL;
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    if (node != nullptr && node->m_bActive != 0) player->m_pThinkNodes->AddTail(node);
    return node;
  }
  // A worker's entity and its record's builder element.
  static CAIE_Builder* BuilderOf(SAIEntity* record) {
    return dynamic_cast<CAIE_Builder*>(record->apElements[eAIElementBuilder]);
  }
  // The build orders of the player's event list, oldest first.
  std::vector<CAIOrder*> Orders(BYTE kind) const {
    std::vector<CAIOrder*> found;
    const CAIOrderPool& events = player->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == kind) found.push_back(events.GetAt(i));
    return found;
  }
  // The player's think nodes of a class: how many, and the first.
  template <typename T>
  int CountThinkNodes() const {
    int count = 0;
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (dynamic_cast<T*>(node) != nullptr) ++count;
    return count;
  }
  template <typename T>
  T* FirstThinkNode() const {
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (auto* found = dynamic_cast<T*>(node)) return found;
    return nullptr;
  }

  CAITestWorld world;
  CAIPlayer* player = nullptr;
  CAIP_BaseList* bases = nullptr;
  int m_Marker = 0;
  std::vector<SEntity*> m_Marked;
};
