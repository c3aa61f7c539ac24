// The dimension gate tactic with armies of the attack test world: the
// buildings it orders one at a time, the three armies it makes, the mana
// tests, the swap of the gate units, the boarding, the worm's ride and
// its unloading, the joint opening of the gate, the spot search, and the
// saved fields in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/objects/AISave.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/tactics/AIDimensionGate.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"

namespace {

// What the tests answer for the gate.
struct SGateFacts {
  struct SOrder {
    SEntity* unit;
    Complexid target;
    // The kind of order, as the tests read it: 1 sends the worm to a map position, 2 makes it
    // unload, 3 boards the exit unit onto the worm.
    DWORD first;
    DWORD second;
    BYTE flag;
  };
  struct SActivation {
    int count;
    DWORD weapon;
  };
  // All state here is static because the table of facts holds plain function pointers: its lambdas
  // can capture nothing, so they can reach only static data. Nothing resets itself between tests,
  // which is why the fixture calls Clear in both SetUp and TearDown.
  static inline std::map<int, const SEntityType*> types;
  static inline std::map<int, DWORD> counts;
  static inline std::map<int, DWORD> finished;
  static inline std::map<int, DWORD> pending;
  static inline std::vector<int> built;
  static inline std::vector<int> produced;
  static inline std::vector<SOrder> orders;
  static inline std::vector<SActivation> activations;
  static inline std::vector<const SEntity*> busy;
  static inline std::vector<const SEntity*> slotOrders;
  static inline std::map<const SAIEntity*, SEntity*> orderTargets;
  // The walk of the spot search: its cells and their scores.
  static inline std::vector<std::pair<MapPos, float>> walk;
  // The index of the next cell to hand out, and so also the number of cells read: a walk that
  // stops at its third cell leaves 3 here.
  static inline size_t walkAt = 0;
  // Goes up when a walk opens and down when it is released, so 0 after a search proves that the
  // walk was given back. walksOpened only counts up and tells how many searches ran.
  static inline int walksOpen = 0;
  static inline int walksOpened = 0;
  static inline std::vector<std::pair<SHORT, SHORT>> refused;
  static inline bool throwInAreaTest = false;
  static inline bool scoreByTable = true;
  static void Clear() {
    types.clear();
    counts.clear();
    finished.clear();
    pending.clear();
    built.clear();
    produced.clear();
    orders.clear();
    activations.clear();
    busy.clear();
    slotOrders.clear();
    orderTargets.clear();
    walk.clear();
    walkAt = 0;
    walksOpen = 0;
    walksOpened = 0;
    refused.clear();
    throwInAreaTest = false;
    scoreByTable = true;
  }
  // Turns a type back into its entry number by comparing addresses. A type outside the table gives
  // -1, a key that no test fills, so Of then answers 0.
  static int EntryOf(const SEntityType* type) {
    for (const auto& [entry, t] : types)
      if (t == type) return entry;
    return -1;
  }
  static DWORD Of(const std::map<int, DWORD>& table, const SEntityType* type) {
    const auto it = table.find(EntryOf(type));
    return it != table.end() ? it->second : 0;
  }
  static bool Listed(const std::vector<const SEntity*>& list, const SEntity* entity) {
    for (const SEntity* e : list)
      if (e == entity) return true;
    return false;
  }
  // The table through which the tactic asks about the world and gives its orders. Questions are
  // answered from the static maps and lists above. Orders are only recorded, so a think changes no
  // count by itself: a test must set the new state before the next think.
  static const SAIGateFacts& Facts() {
    static const SAIGateFacts s_Facts = {
        .pfnRaceType =
            [](const CAIPlayer*, int entry) -> const SEntityType* {
              const auto it = types.find(entry);
              return it != types.end() ? it->second : nullptr;
            },
        .pfnCount = [](const CAIPlayer*, const SEntityType* type) { return Of(counts, type); },
        .pfnFinished = [](const CAIPlayer*, const SEntityType* type) { return Of(finished, type); },
        .pfnPending = [](const CAIPlayer*, const SEntityType* type) { return Of(pending, type); },
        .pfnPlanProduction = [](CAIPlayer*, const SEntityType* type) { produced.push_back(EntryOf(type)); },
        .pfnPlanBuilding = [](CAIPlayer*, const SEntityType* type) { built.push_back(EntryOf(type)); },
        .pfnHasCommands = [](const SEntity* entity) { return Listed(busy, entity); },
        .pfnHasSlotOrder = [](const SEntity* entity) { return Listed(slotOrders, entity); },
        .pfnOrderTarget =
            [](const SAIEntity* record) -> SEntity* {
              const auto it = orderTargets.find(record);
              return it != orderTargets.end() ? it->second : nullptr;
            },
        .pfnHasGateTrigger = [](const SEntity*) { return false; },
        .pfnQueueOrder =
            [](CAIPlayer*, SEntity* unit, const Complexid& target, DWORD first, DWORD second, BYTE flag) {
              orders.push_back({unit, target, first, second, flag});
            },
        .pfnWeaponId = [](const SEntity*, BYTE number) { return 7000u + number; },
        .pfnActivateWeapon =
            [](CAIPlayer*, const CEntityRefArray& entities, DWORD weapon) {
              // Only the count and the weapon are kept, not the entities. The weapon ids are 7000
              // plus the number asked for, so a recorded 7002 shows that the tactic asked for
              // weapon number 2.
              activations.push_back({entities.GetCount(), weapon});
            },
        .pfnAreaFree =
            [](const CAIPlayer*, const MapPos& pos, void*) {
              if (throwInAreaTest) throw CXxxException(0x80040001u);
              for (const auto& [x, y] : refused)
                if (pos.sp.x == x && pos.sp.y == y) return false;
              return true;
            },
        .pfnWalkOpen =
            [](const MapPos&) -> void* {
              // The centre is ignored: every walk runs over the same list from its start. The
              // position in the list is shared, so two walks open at once would disturb each
              // other.
              ++walksOpen;
              ++walksOpened;
              walkAt = 0;
              return &walk;
            },
        .pfnWalkNext =
            [](void*, MapPos* out) {
              if (walkAt >= walk.size()) return false;
              *out = walk[walkAt++].first;
              return true;
            },
        .pfnWalkRelease = [](void*) { --walksOpen; },
        .pfnScore =
            [](const CAIPlayer*, const MapPos& pos) {
              // Cells are matched by x and y alone, and the first match wins. A cell that is not
              // in the walk scores 999, so a low score must be listed on purpose.
              for (const auto& [at, score] : walk)
                if (at.sp.x == pos.sp.x && at.sp.y == pos.sp.y) return score;
              return 999.0f;
            },
    };
    return s_Facts;
  }
};

// The player's composition control, as the think list finds it by name.
class CAIGateTestControl : public CAITactics, public IAICompositionControl {
 public:
  explicit CAIGateTestControl(CAIPlayer* player) {
    InitThink(player, 1000);
    Activate();
  }
  AI_DECLARE_CLASS(CAIGateTestControl, "CAITactics_ArmyCompositionControl")
  void AddComposition(CAIArmyComposition* composition) override { m_Handles.push_back(composition->GetHandle()); }
  // Compositions are matched by handle id, not by address. The result tells whether an entry
  // really went, so removing the same composition twice gives true and then false.
  bool RemoveComposition(CAIArmyComposition* composition) override {
    const auto before = m_Handles.size();
    std::erase_if(m_Handles, [&](const CXxxObjectHandle& h) { return h.id == composition->GetHandle().id; });
    return m_Handles.size() != before;
  }
  CAIArmyComposition* GetServedComposition() const override { return nullptr; }
  std::vector<CXxxObjectHandle> m_Handles;
};

class AIDimensionGateTest : public AIArmy {
 protected:
  void SetUp() override {
    AIArmy::SetUp();
    SGateFacts::Clear();
    // The facts are installed before the gate is made, so the tactic has its answers from the
    // start. Clear must come before the types are filled in below, because it empties that table
    // too.
    AISetGateFacts(&SGateFacts::Facts());
    CAttributeTestWorld& w = game.w;
    // Ordinary types of the test world stand behind the entry numbers. Only the identity of a type
    // counts here: entry 42, the gate building, is the tree type, and entry 62, the support unit,
    // is the gold mine type.
    SGateFacts::types = {{CAITactics_DimensionGate::kGateUnitEntry, &w.World().Type(TT_SOLDIER)},
                         {CAITactics_DimensionGate::kWormEntry, &w.World().Type(TT_ARCHER)},
                         {33, &w.World().Type(TT_BUILDING)},
                         {34, &w.World().Type(TT_TOWER)},
                         {35, &w.World().Type(TT_WORKER)},
                         {42, &w.World().Type(TT_TREE)},
                         {62, &w.World().Type(TT_GOLDMINE)}};
    gate = AINew<CAITactics_DimensionGate>(&Player(), &Player());
  }
  void TearDown() override {
    // Only shells that a test added itself are listed here, so a type that already had one keeps
    // it.
    for (WORD type : m_Produced) game.w.World().Type(type).OnProduceShell.reset();
    m_Produced.clear();
    // The gate is deleted while the facts and the world still exist, since its destruction can
    // still reach its armies and compositions. It is null when a test has already deleted it.
    if (gate != nullptr) gate->Delete();
    gate = nullptr;
    AISetGateFacts(nullptr);
    SGateFacts::Clear();
    AIArmy::TearDown();
  }
  // The gate building finished: the think goes on with the armies.
  void Ready() {
    // Entries 33 to 35 stay unfinished: a finished 42 alone is enough for the think to go past the
    // buildings. The pending 62 keeps the think from ordering a support unit as well.
    SGateFacts::finished[42] = 1;
    SGateFacts::pending[62] = 1;
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(game.w.World().MapEntity()->Id, x, y);
    return pos;
  }
  // A unit of the type joins the army, with its mana.
  SAIEntity* Join(CAIP_Army* army, WORD type, float mana, SHORT x = 20, SHORT y = 20) {
    SAIEntity* record = Unit(type, x, y);
    // The maximum is raised far above the values that the tests use, up to 250, so the mana given
    // is never more than the unit can hold.
    record->pEntity->fMaxMana = 1000.0f;
    record->pEntity->fMana = mana;
    AIArmyElementOf(record, true)->JoinArmy(army);
    return record;
  }
  // Ready, the armies made by one think, each manned: Enter and Exit a
  // gate unit with the mana, Worm a worm; go with a target far away.
  void Manned(float enterMana, float exitMana) {
    Ready();
    // The armies exist only after this think, so it must come before the joins. The three pointers
    // name units, not roles: after a swap, enter can lead the Exit army.
    gate->Think();
    enter = Join(gate->GetEnterArmy(), TT_SOLDIER, enterMana);
    exit = Join(gate->GetExitArmy(), TT_SOLDIER, exitMana);
    worm = Join(gate->GetWormArmy(), TT_ARCHER, 0.0f);
    gate->SetGo(true);
    // Written straight into the field, so later thinks have a valid target and need no spot
    // search. The units stand at 20,20, far enough away that the worm has to ride.
    gate->m_GateTarget = Cell(50, 50);
  }
  // The orders of the first kind given so far.
  size_t OrdersOf(DWORD first) const {
    size_t n = 0;
    for (const auto& order : SGateFacts::orders) n += order.first == first ? 1 : 0;
    return n;
  }

  CAITactics_DimensionGate* gate = nullptr;
  std::vector<WORD> m_Produced;
  SAIEntity* enter = nullptr;
  SAIEntity* exit = nullptr;
  SAIEntity* worm = nullptr;
};

TEST_F(AIDimensionGateTest, TheBuildingsAreOrderedOneAtATimeAndNoArmyIsMadeBefore) {
  struct SCase {
    std::map<int, DWORD> counts;
    std::map<int, DWORD> finished;
    int built;
  };
  // Each row is one step of the chain 33, 34, 35, 42. An entry that is counted but not finished
  // blocks the next: with 33 counted only, nothing is ordered, and once it is finished, 34 is. In
  // the last row 42 is still being built, so the think waits.
  const SCase cases[] = {
      {{}, {}, 33},
      {{{33, 1}}, {}, 0},
      {{{33, 1}}, {{33, 1}}, 34},
      {{{33, 1}, {34, 1}}, {{33, 1}, {34, 1}}, 35},
      {{{33, 1}, {34, 1}, {35, 1}}, {{33, 1}, {34, 1}, {35, 1}}, 42},
      {{{33, 1}, {34, 1}, {35, 1}, {42, 1}}, {{33, 1}, {34, 1}, {35, 1}}, 0},
  };
  for (const SCase& c : cases) {
    SGateFacts::counts = c.counts;
    SGateFacts::finished = c.finished;
    SGateFacts::built.clear();
    // Two thinks on unchanged counts give the same order twice, so a row expects for example {33,
    // 33}. The tactic goes by the counts and does not remember what it has ordered.
    gate->Think();
    gate->Think();
    if (c.built != 0)
      EXPECT_EQ(SGateFacts::built, (std::vector<int>{c.built, c.built}));
    else
      EXPECT_TRUE(SGateFacts::built.empty());
    EXPECT_TRUE(SGateFacts::produced.empty());
    EXPECT_EQ(gate->m_bForcesMade, 0);
    EXPECT_EQ(gate->GetEnterArmy(), nullptr);
  }
}

TEST_F(AIDimensionGateTest, WithTheGateBuildingTheSupportIsOrderedOnceAndTheArmiesAreMade) {
  // The control must exist before the think that makes the armies, because the compositions
  // register with it there.
  CAIGateTestControl* control = AINew<CAIGateTestControl>(&Player(), &Player());
  // The gate unit and the worm are trained units.
  for (WORD type : {TT_SOLDIER, TT_ARCHER})
    if (game.w.World().Type(type).OnProduceShell == nullptr) {
      game.w.World().Type(type).OnProduceShell = std::make_unique<OnProduceShell>();
      m_Produced.push_back(type);
    }
  SGateFacts::finished[42] = 1;
  SGateFacts::pending[62] = 1;
  gate->Think();
  EXPECT_TRUE(SGateFacts::produced.empty());
  EXPECT_TRUE(SGateFacts::built.empty());
  ASSERT_NE(gate->GetEnterArmy(), nullptr);
  ASSERT_NE(gate->GetExitArmy(), nullptr);
  ASSERT_NE(gate->GetWormArmy(), nullptr);
  EXPECT_STREQ(gate->GetEnterArmy()->GetName(), "Enter");
  EXPECT_STREQ(gate->GetExitArmy()->GetName(), "Exit");
  EXPECT_STREQ(gate->GetWormArmy()->GetName(), "Worm");
  EXPECT_EQ(gate->GetExitArmy()->GetOrder(), gate);
  EXPECT_EQ(gate->m_pEnterComposition->GetArmy(), gate->GetEnterArmy());
  // Empty armies: their compositions ask for units.
  EXPECT_TRUE(gate->m_pWormComposition->IsRegistered());
  EXPECT_TRUE(gate->m_pEnterComposition->IsRegistered());
  // Nothing produced: one support unit is ordered.
  SGateFacts::pending[62] = 0;
  gate->Think();
  EXPECT_EQ(SGateFacts::produced, (std::vector<int>{62}));
  // A manned army's composition stops.
  Join(gate->GetWormArmy(), TT_ARCHER, 0.0f);
  gate->Think();
  EXPECT_FALSE(gate->m_pWormComposition->IsRegistered());
  EXPECT_TRUE(gate->m_pExitComposition->IsRegistered());
  // Three compositions were registered and the worm's has left, so two handles remain.
  EXPECT_EQ(control->m_Handles.size(), 2u);
  // Each composition wants one unit of its army's type.
  EXPECT_EQ(gate->m_pEnterComposition->GetWanted(&game.w.World().Type(TT_SOLDIER)), 1);
  EXPECT_EQ(gate->m_pWormComposition->GetWanted(&game.w.World().Type(TT_ARCHER)), 1);
  // Deleted by hand, before the control, to see that the remaining compositions sign off from it.
  // The pointer is then cleared so that TearDown does not delete the gate again.
  gate->Delete();
  gate = nullptr;
  EXPECT_TRUE(control->m_Handles.empty());
  control->Delete();
}

TEST_F(AIDimensionGateTest, IsPreparedWantsOneLeaderAbove140AndTheOtherAbove199) {
  struct SCase {
    float enter, exit;
    bool prepared, board;
  };
  // Both limits are strict: 141 with 200 passes, while 140 with 250 and 141 with 199 fail. Being
  // prepared does not depend on which unit has more, but boarding does: 200 with 150 is prepared,
  // yet the exit unit lacks the mana to board.
  const SCase cases[] = {{150, 200, true, true},   {200, 150, true, false}, {150, 150, false, false},
                         {141, 199, false, false}, {141, 200, true, true},  {140, 250, false, false}};
  // No think runs after this one, so the two units are not swapped between the rows and each row
  // tests exactly the mana it names.
  Manned(0.0f, 0.0f);
  for (const SCase& c : cases) {
    enter->pEntity->fMana = c.enter;
    exit->pEntity->fMana = c.exit;
    EXPECT_EQ(gate->IsPrepared(), c.prepared) << c.enter << " " << c.exit;
    EXPECT_EQ(gate->IsReadyToBoard(), c.board) << c.enter << " " << c.exit;
  }
}

TEST_F(AIDimensionGateTest, TheGateUnitWithMoreManaBecomesTheExit) {
  // Neither unit is above 199, so the tactic is not prepared and gives no order. The swap happens
  // all the same: it depends only on which unit has more mana.
  Manned(180.0f, 160.0f);
  gate->Think();
  EXPECT_EQ(gate->GetExitArmy()->FirstMember()->GetRecord(), enter);
  EXPECT_EQ(gate->GetEnterArmy()->FirstMember()->GetRecord(), exit);
  EXPECT_TRUE(SGateFacts::orders.empty());
}

TEST_F(AIDimensionGateTest, TheExitBoardsTheWormAtOnceWithEnoughManaAndOnlyThen) {
  Manned(120.0f, 250.0f);
  gate->Think();
  EXPECT_TRUE(SGateFacts::orders.empty());
  EXPECT_EQ(gate->GetExitArmy()->FirstMember()->GetRecord(), exit);
  // Exactly 140 is still too little, as the limit is strict. The exit unit's 250 was enough all
  // along, so only the enter unit holds the boarding back.
  enter->pEntity->fMana = 140.0f;
  gate->Think();
  EXPECT_TRUE(SGateFacts::orders.empty());
  enter->pEntity->fMana = 150.0f;
  gate->Think();
  ASSERT_EQ(SGateFacts::orders.size(), 1u);
  EXPECT_EQ(SGateFacts::orders[0].unit, exit->pEntity);
  EXPECT_EQ(SGateFacts::orders[0].target.kind, Complexid::KIND_ENTITY);
  EXPECT_TRUE(SGateFacts::orders[0].target.eid.SameEntity(worm->pEntity->Id));
  EXPECT_EQ(SGateFacts::orders[0].first, 3u);
  // Bound for the worm: no order again.
  SGateFacts::orderTargets[exit] = worm->pEntity;
  gate->Think();
  EXPECT_EQ(SGateFacts::orders.size(), 1u);
}

TEST_F(AIDimensionGateTest, TheWormIsSentAtMostEvery2000MsAndOnlyWhileNoExitUnitHasAnOrder) {
  Manned(150.0f, 250.0f);
  // The exit unit rode in: the worm is the Exit army's first unit.
  AIArmyElementOf(exit, true)->JoinArmy(gate->GetEnterArmy());
  AIArmyElementOf(worm, true)->JoinArmy(gate->GetExitArmy());
  Join(gate->GetWormArmy(), TT_ARCHER, 0.0f);
  Player().m_dwClock = 20000;
  gate->Think();
  ASSERT_EQ(OrdersOf(1), 1u);
  EXPECT_EQ(SGateFacts::orders.back().unit, worm->pEntity);
  EXPECT_EQ(SGateFacts::orders.back().target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(SGateFacts::orders.back().target.mpPos.sp.x, 50);
  EXPECT_EQ(SGateFacts::orders.back().target.mpPos.fp.x, 50.0f);
  EXPECT_EQ(gate->GetExitArmy()->m_bRole, 1);
  EXPECT_EQ(gate->m_dwLastOrderTime, 20000u);
  // 1999 ms after the order at 20000 is too early, while 2000 ms is enough. At 22000 the slot
  // order alone blocks the worm.
  Player().m_dwClock = 21999;
  gate->Think();
  EXPECT_EQ(OrdersOf(1), 1u);
  Player().m_dwClock = 22000;
  SGateFacts::slotOrders = {worm->pEntity};
  gate->Think();
  EXPECT_EQ(OrdersOf(1), 1u);
  SGateFacts::slotOrders.clear();
  // The clock still shows 22000, and the order goes out now. So the blocked think before it did
  // not restart the 2000 ms wait.
  gate->Think();
  EXPECT_EQ(OrdersOf(1), 2u);
}

TEST_F(AIDimensionGateTest, AtTheTargetTheWormUnloadsUntilTheGateUnitIsFirstThenTheGateOpensOnce) {
  Manned(150.0f, 250.0f);
  AIArmyElementOf(exit, true)->JoinArmy(gate->GetEnterArmy());
  AIArmyElementOf(worm, true)->JoinArmy(gate->GetExitArmy());
  Join(gate->GetWormArmy(), TT_ARCHER, 0.0f);
  gate->m_GateTarget = Cell(20, 20);
  // The tactic judges arrival by the army's centre, so the centre is set along with the target.
  // Changing the members can upset it, which is why it is placed again after the gate unit
  // returns.
  PlaceCentre(gate->GetExitArmy(), 20, 20, 1.0f);
  // Both thinks run at the same clock and each gives an unload order: the 2000 ms wait holds for
  // the ride only.
  gate->Think();
  gate->Think();
  ASSERT_EQ(OrdersOf(2), 2u);
  EXPECT_EQ(SGateFacts::orders.back().unit, worm->pEntity);
  EXPECT_TRUE(SGateFacts::orders.back().target.eid.SameEntity(worm->pEntity->Id));
  EXPECT_EQ(SGateFacts::orders.back().flag, 1);
  EXPECT_TRUE(SGateFacts::activations.empty());
  // The leader still has commands queued: not at the target yet.
  SGateFacts::busy = {worm->pEntity};
  gate->Think();
  EXPECT_EQ(OrdersOf(2), 2u);
  SGateFacts::busy.clear();
  // Out again: the gate unit is first (the worm leaves the Exit army).
  AIArmyElementOf(worm, true)->JoinArmy(gate->GetWormArmy());
  AIArmyElementOf(exit, true)->JoinArmy(gate->GetExitArmy());
  PlaceCentre(gate->GetExitArmy(), 20, 20, 1.0f);
  gate->Think();
  ASSERT_EQ(SGateFacts::activations.size(), 1u);
  EXPECT_EQ(SGateFacts::activations[0].count, 2);
  EXPECT_EQ(SGateFacts::activations[0].weapon, 7002u);
  // Opening the gate clears the go flag, and that is why the next think activates nothing.
  EXPECT_EQ(gate->m_bGo, 0);
  EXPECT_EQ(gate->GetExitArmy()->m_bRole, 3);
  gate->Think();
  EXPECT_EQ(SGateFacts::activations.size(), 1u);
}

TEST_F(AIDimensionGateTest, TheGateWaitsForBothGateUnitsAbove140) {
  // The exit unit is already at the target, so no ride is needed and only the enter unit's mana
  // holds the gate back. The go flag stays set meanwhile, so a later think tries again.
  Manned(130.0f, 250.0f);
  gate->m_GateTarget = Cell(20, 20);
  PlaceCentre(gate->GetExitArmy(), 20, 20, 1.0f);
  gate->Think();
  EXPECT_TRUE(SGateFacts::activations.empty());
  EXPECT_EQ(gate->m_bGo, 1);
  enter->pEntity->fMana = 141.0f;
  gate->Think();
  EXPECT_EQ(SGateFacts::activations.size(), 1u);
}

TEST_F(AIDimensionGateTest, WithNoGateUnitAliveTheGateIsNotOpenedAndStaysWanted) {
  Manned(250.0f, 250.0f);
  enter->pEntity->DeadTime = 100;
  exit->pEntity->DeadTime = 100;
  // OpenGate is called directly, which leaves out the mana and position tests of the think. With
  // both units dead there is none whose weapon could be used, and go stays set for another try.
  gate->OpenGate();
  EXPECT_TRUE(SGateFacts::activations.empty());
  EXPECT_EQ(gate->m_bGo, 1);
  // One alive: its weapon opens the gate for both.
  enter->pEntity->DeadTime = 0;
  gate->OpenGate();
  ASSERT_EQ(SGateFacts::activations.size(), 1u);
  // The dead unit is still in the array: the count is 2 although only one unit is alive.
  EXPECT_EQ(SGateFacts::activations[0].count, 2);
  EXPECT_EQ(gate->m_bGo, 0);
  exit->pEntity->DeadTime = 0;
}

TEST_F(AIDimensionGateTest, AnInvalidSearchCentreKeepsTheTacticIdle) {
  Manned(150.0f, 250.0f);
  // Neither a target nor a search centre is valid now. The think needs a target before it gives
  // orders and a centre before it searches, so it does nothing.
  gate->m_GateTarget = MapPos();
  gate->Think();
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 0);
  EXPECT_EQ(gate->m_bGo, 1);
  EXPECT_TRUE(SGateFacts::orders.empty());
  // A centre starts the search.
  SGateFacts::walk = {{Cell(30, 30), 999.0f}};
  gate->SetGateArea(Cell(30, 30));
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 1);
  EXPECT_EQ(gate->m_GateTarget.sp.x, 30);
}

TEST_F(AIDimensionGateTest, TheSpotSearchKeepsTheFirstClearEnoughCellThatTheAreaTestAccepts) {
  // The first cell has the best score but an odd x, so it is passed over. 1.0 is below the 2.0
  // limit and is only remembered, 3.0 ends the walk, and 5.0 is never read although it is higher.
  SGateFacts::walk = {{Cell(11, 10), 50.0f}, {Cell(10, 10), 1.0f}, {Cell(12, 10), 3.0f}, {Cell(14, 10), 5.0f}};
  MapPos spot = gate->FindGateSpot(Cell(10, 10));
  EXPECT_EQ(spot.sp.x, 12);
  // The walk stopped at the 3.0 cell.
  EXPECT_EQ(SGateFacts::walkAt, 3u);
  EXPECT_EQ(SGateFacts::walksOpen, 0);
  SGateFacts::refused = {{12, 10}};
  spot = gate->FindGateSpot(Cell(10, 10));
  EXPECT_EQ(spot.sp.x, 14);
  // Only cells below 2.0 that pass: the best of them, the walk to its end.
  SGateFacts::walk = {{Cell(10, 10), 1.0f}, {Cell(12, 10), 1.5f}, {Cell(14, 10), 0.5f}};
  SGateFacts::refused.clear();
  spot = gate->FindGateSpot(Cell(10, 10));
  EXPECT_EQ(spot.sp.x, 12);
  EXPECT_EQ(SGateFacts::walkAt, 3u);
  // Nothing above 0: an all-zero position.
  SGateFacts::walk = {{Cell(10, 10), 0.0f}, {Cell(12, 10), -1.0f}};
  EXPECT_FALSE(gate->FindGateSpot(Cell(10, 10)).IsValid());
  EXPECT_EQ(SGateFacts::walksOpen, 0);
  // An invalid centre opens no walk.
  const int opened = SGateFacts::walksOpened;
  EXPECT_FALSE(gate->FindGateSpot(MapPos()).IsValid());
  EXPECT_EQ(SGateFacts::walksOpened, opened);
}

TEST_F(AIDimensionGateTest, WithoutArmedBlocksEveryCellScores999AndTheFirstEvenFreeCellIsTaken) {
  SGateFacts::scoreByTable = false;
  // The game's score: no power part, no block: 999 everywhere.
  static const SAIGateFacts s_Game = [] {
    SAIGateFacts facts = SGateFacts::Facts();
    facts.pfnScore = nullptr;
    return facts;
  }();
  AISetGateFacts(&s_Game);
  EXPECT_EQ(gate->ScoreGateSpot(Cell(10, 10)), 999.0f);
  // The zeros in the list are no longer read as scores, for otherwise no cell would be taken. 9 is
  // odd, 10 is refused, and 12 is the first that passes.
  SGateFacts::walk = {{Cell(9, 10), 0.0f}, {Cell(10, 10), 0.0f}, {Cell(12, 10), 0.0f}};
  SGateFacts::refused = {{10, 10}};
  const MapPos spot = gate->FindGateSpot(Cell(10, 10));
  EXPECT_EQ(spot.sp.x, 12);
  EXPECT_EQ(SGateFacts::walkAt, 3u);
}

TEST_F(AIDimensionGateTest, TheWalkGoesBackWhenTheAreaTestThrows) {
  SGateFacts::walk = {{Cell(10, 10), 3.0f}};
  SGateFacts::throwInAreaTest = true;
  // The exception must reach the caller, yet the open count is back at 0: the walk is released
  // while the stack unwinds.
  EXPECT_THROW(gate->FindGateSpot(Cell(10, 10)), CXxxException);
  EXPECT_EQ(SGateFacts::walksOpen, 0);
}

TEST_F(AIDimensionGateTest, ASearchRunsAtMostEvery8000Ms) {
  Manned(150.0f, 250.0f);
  gate->m_GateTarget = MapPos();
  // No spot found: every think that the timer allows searches.
  SGateFacts::walk = {{Cell(30, 30), 0.0f}};
  gate->SetGateArea(Cell(30, 30));
  Player().m_dwClock = 50000;
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 1);
  Player().m_dwClock = 57999;
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 1);
  Player().m_dwClock = 58000;
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 2);
  // A new area searches at once.
  gate->SetGateArea(Cell(30, 30));
  gate->Think();
  EXPECT_EQ(SGateFacts::walksOpened, 3);
}

// ---- The saved fields: three handles, three 26-byte positions, the
// search timer, the time of the last worm order, the two bytes.

std::vector<BYTE> GateFieldBytes(const EntityId& map, BYTE go) {
  // The record is 108 bytes: the handles at 0, the positions at 12, 38 and 64, the timer at 90,
  // the order time at 102, and the two bytes at 106 and 107. The tests below change or cut bytes
  // at these offsets.
  CArmyBytes b;
  b.U32(0);
  b.U32(0);
  b.U32(0);
  // One position: 8 bytes of map id, three 16-bit cell values, and three floats, 26 bytes in all.
  // Cell and float values can disagree, as in 12,14 with 0.0, so a load that worked out one from
  // the other would not write the same bytes back.
  const auto pos = [&](SHORT x, SHORT y, float fx) {
    b.U8(static_cast<BYTE>(map.kind));
    b.U8(0);
    b.U16(map.wId);
    b.U32(map.uqId);
    b.U16(static_cast<WORD>(x));
    b.U16(static_cast<WORD>(y));
    b.U16(0);
    b.F32(fx);
    b.F32(0.0f);
    b.F32(0.0f);
  };
  pos(30, 31, 30.0f);
  pos(12, 14, 0.0f);
  pos(5, 6, 5.5f);
  b.Timer(8000, 123456);
  b.U32(98765);
  b.U8(1);
  b.U8(go);
  return b.m_Bytes;
}

class AIDimensionGateSave : public AIDimensionGateTest {
 protected:
  // Returns 0 when the load used up every byte, 1 when some were left over, and otherwise the code
  // of the exception. A record that is read too short therefore fails as well.
  DWORD Read(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, &Player());
    DWORD code = 0;
    try {
      gate->SaveLoad(stream);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    // Reached after a refused load too, since the exception is caught above, so the stream's
    // player does not outlast the stream.
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }
  std::vector<BYTE> Write() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AIResetCheckWords(stream);
      AISetStreamPlayer(&stream, &Player());
      gate->SaveLoad(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
};

TEST_F(AIDimensionGateSave, AHandMadeRecordLoadsAndIsWrittenBackByteForByte) {
  const EntityId map = game.w.World().MapEntity()->Id;
  const std::vector<BYTE> bytes = GateFieldBytes(map, 1);
  ASSERT_EQ(bytes.size(), 12u + 3u * 26u + 12u + 4u + 2u);
  ASSERT_EQ(Read(bytes), 0u);
  EXPECT_EQ(gate->m_SearchCentre.sp.x, 30);
  EXPECT_EQ(gate->m_SearchCentre.sp.y, 31);
  EXPECT_EQ(gate->m_GateTarget.sp.y, 14);
  EXPECT_EQ(gate->m_RallyPos.fp.x, 5.5f);
  EXPECT_EQ(gate->m_SearchTimer.m_dwLast, 123456u);
  EXPECT_EQ(gate->m_dwLastOrderTime, 98765u);
  EXPECT_EQ(gate->m_bForcesMade, 1);
  EXPECT_EQ(gate->m_bGo, 1);
  // The three handles are zero, so there is no army even though the record says that the forces
  // were made.
  EXPECT_EQ(gate->GetEnterArmy(), nullptr);
  EXPECT_EQ(Write(), bytes);
}

TEST_F(AIDimensionGateSave, ShortBytesAndAPositionOfNoEntityKindAreRefused) {
  const EntityId map = game.w.World().MapEntity()->Id;
  std::vector<BYTE> bytes = GateFieldBytes(map, 0);
  // One byte short, at every boundary of the record.
  for (size_t cut : {bytes.size() - 1, size_t{11}, size_t{12 + 25}, size_t{12 + 78 + 11}}) {
    std::vector<BYTE> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_EQ(Read(shorter), 0x80048005u) << cut;
  }
  // The kind byte of the second position: 8 is the last entity kind, 9
  // and a negative kind name none.
  for (BYTE kind : {BYTE{9}, BYTE{0x80}, BYTE{0xFF}}) {
    std::vector<BYTE> bad = bytes;
    bad[12 + 26] = kind;
    EXPECT_EQ(Read(bad), XXX_E_BADFORMAT) << static_cast<int>(kind);
  }
  std::vector<BYTE> last = bytes;
  last[12 + 26] = 8;
  EXPECT_EQ(Read(last), 0u);
  // A handle the table never gave.
  std::vector<BYTE> handle = bytes;
  // Bytes 4 and 5 belong to the second handle. It is then not zero, which would mean no army, but
  // a value that stands for no object.
  handle[4] = 0xFF;
  handle[5] = 0xFF;
  EXPECT_EQ(Read(handle), XXX_E_BADFORMAT);
}

TEST_F(AIDimensionGateSave, TheDebugLineNamesTheCentreAndTheTarget) {
  gate->m_SearchCentre = Cell(30, 31);
  gate->m_GateTarget = Cell(12, 14);
  char buffer[256];
  gate->GetDebugText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "CAITactics_DimensionGate  (tgt,30 31) Attack 12 14\n");
  char tiny[8];
  // The result counts the characters kept, 7 plus the closing zero in 8 bytes, and not the full
  // length of the text as snprintf would.
  EXPECT_EQ(gate->GetDebugText(tiny, sizeof tiny), 7);
  EXPECT_STREQ(tiny, "CAITact");
}

}  // namespace

namespace {

// The spot search's memo of cell verdicts answers as the place searches'
// area test does, also at the map's edges and beside standing units.
TEST_F(AIDimensionGateTest, TheSearchsAreaMemoAnswersAsTheAreaTest) {
  // Six soldiers on a slanted line from 10,12 to 45,37, with the building near the middle, give
  // the scan both free and blocked cells. They must stand before the context is taken and must not
  // move during the scan, or remembered verdicts would grow old.
  for (SHORT i = 0; i < 6; ++i) Unit(TT_SOLDIER, static_cast<SHORT>(10 + 7 * i), static_cast<SHORT>(12 + 5 * i));
  ASSERT_NE(game.Place(TT_BUILDING, 30, 30, kArmySlot), nullptr);
  const SAIPlaceContext context = AIPlaceContextOf(Player());
  CAIGateAreaCache cache(Cell(30, 30));
  int free = 0;
  int refused = 0;
  // The first pass fills the memo and the second asks for the same cells again, so both a fresh
  // and a remembered verdict are compared with the direct test.
  for (int pass = 0; pass < 2; ++pass)
    for (SHORT y = 0; y < 64; y = static_cast<SHORT>(y + 2))
      for (SHORT x = 0; x < 64; x = static_cast<SHORT>(x + 2)) {
        const bool expected = AIIsAreaFree(context, Cell(x, y), 2.0f, 11);
        EXPECT_EQ(cache.IsAreaFree(Player(), Cell(x, y)), expected) << x << " " << y << " pass " << pass;
        (expected ? free : refused) += 1;
      }
  // Both verdicts must occur, or a memo that gave one fixed answer could pass.
  EXPECT_GT(free, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
