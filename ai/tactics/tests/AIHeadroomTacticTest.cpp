// The headroom tactic on units of the attack test world: its set-up, the
// rule for more headroom, one unit at a time, the hand-over of new units,
// the ground keeping that stops at the first unit without a place, its
// debug line and its record; and the auto-cast tactic's owner, skips and
// interval.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "ai/AIComponent.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/bases/AIBaseList.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/tactics/AIAutoCast.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/objects/VirtualClassType.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The world's answers of the ground keeping, by cell.
struct SGround {
  // Cells the ground check accepts, keyed by x and y alone: the type, the third cell value and the
  // BYTE argument play no part in the answer.
  static inline std::set<std::pair<SHORT, SHORT>> accepted;
  // The positions a unit's search hands out, in this order. A unit without an entry gets an empty
  // list, so its search ends at the first call.
  static inline std::map<const SEntity*, std::vector<MapPos>> places;
  static inline std::set<const SEntity*> moving;
  // Counts the searches opened since Clear(), while open rises on opening and falls on release:
  // open at 0 after a run means that no search was left unreleased.
  static inline int searches = 0;
  static inline int open = 0;
  struct SSearch {
    std::vector<MapPos> list;
    std::size_t next = 0;
  };
  // The members are static and outlive a test, so SetUp and TearDown both call this to keep one
  // test's cells and units out of the next.
  static void Clear() {
    accepted.clear();
    places.clear();
    moving.clear();
    searches = open = 0;
  }
  // The table is a function-local static because AISetGroundFacts is given its address, which must
  // stay valid after this call returns. Its lambdas capture nothing, so they convert to plain
  // function pointers and reach the state through the static members.
  static const SAIGroundFacts& Facts() {
    static const SAIGroundFacts s_Facts = {
        .pfnTouchesAccepted = [](const SEntityType*, const MapPos& pos,
                                 BYTE) { return accepted.count({pos.sp.x, pos.sp.y}) != 0; },
        .pfnSearchOpen =
            [](SEntity* unit) -> void* {
              ++searches;
              ++open;
              auto* search = new SSearch;
              // Copies the list, so the search walks its own positions and a test may change
              // places afterwards.
              search->list = places[unit];
              return search;
            },
        .pfnSearchNext =
            [](void* s, MapPos* out) {
              auto* search = static_cast<SSearch*>(s);
              // At the end of the list the output position is left as it was.
              if (search->next >= search->list.size()) return false;
              *out = search->list[search->next++];
              return true;
            },
        .pfnSearchRelease =
            [](void* s) {
              --open;
              delete static_cast<SSearch*>(s);
            },
        .pfnIsMoving = [](const SEntity* unit) { return moving.count(unit) != 0; },
    };
    return s_Facts;
  }
};

// The tactic with the soldier type of the test world as its headroom type.
class CTestHeadroom : public CAITactics_Daravezaz_HeadRoom {
 public:
  CTestHeadroom(CAIPlayer* player, const SEntityType* type) : CAITactics_Daravezaz_HeadRoom(player), m_pType(type) {}
  const SEntityType* HeadroomType() const override { return m_pType; }
  const SEntityType* ProviderType() const override { return m_pType; }
  const SEntityType* FollowUpType() const override { return nullptr; }
  const SEntityType* m_pType;
};

class AIHeadroom : public AIArmy {
 protected:
  // The base set-up runs first, since the soldier type and the player come from its world. It ends
  // with 0 of 100 used, so a test that wants a shortage must set one itself.
  void SetUp() override {
    AIArmy::SetUp();
    SGround::Clear();
    AISetGroundFacts(&SGround::Facts());
    soldier = GetPlayerEntityType(TT_SOLDIER, kArmySlot);
    Player().m_ucRace = 0;
    Headroom(0, 100);
  }
  void TearDown() override {
    // The tactic goes while its player still stands. A test that deletes it itself must set the
    // pointer to null, or it would be deleted twice here.
    if (tactic != nullptr) tactic->Delete();
    tactic = nullptr;
    AISetGroundFacts(nullptr);
    SGround::Clear();
    // The player records are global, so the amounts are put back to 0 for the tests that follow.
    Headroom(0, 0);
    AIArmy::TearDown();
  }
  void Headroom(LONG used, LONG provided) {
    g_aPlayerRecords[kArmySlot].aiHeadroomUsed[0] = used;
    g_aPlayerRecords[kArmySlot].aiHeadroomProvided[0] = provided;
  }
  void MainBase() {
    MapPos pos;
    pos.sp = CellPos{20, 20, 0};
    AIGetBaseList(&Player())->CreateBase("Main", pos, 0);
  }
  // Takes the tactic past its set-up: the base must exist before the think, because a think
  // without a main base makes no armies. Later thinks can then order units.
  CTestHeadroom* Ready() {
    tactic = AINew<CTestHeadroom>(&Player(), &Player(), soldier);
    MainBase();
    tactic->Think();
    return tactic;
  }
  MapPos At(SHORT x, SHORT y) {
    MapPos pos;
    pos.sp = CellPos{x, y, 0};
    return pos;
  }
  // Collects the formation orders from the player's event pool. Nothing is removed from the pool,
  // so a second call finds the earlier orders again.
  std::vector<CAIOrder*> Moves() const {
    std::vector<CAIOrder*> found;
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == eAIOrderFormation) found.push_back(events.GetAt(i));
    return found;
  }

  std::vector<BYTE> SaveState(CAIThink& node) {
    CXxxDArrayBase array;
    {
      // The inner block ends the stream's life before the array is read. The check words are reset
      // first so that two saves of equal state can be compared byte for byte.
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      node.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }

  const SEntityType* soldier = nullptr;
  CTestHeadroom* tactic = nullptr;
};

TEST_F(AIHeadroom, TheFirstThinkWithoutAMainBaseOnlySetsUp) {
  tactic = AINew<CTestHeadroom>(&Player(), &Player(), soldier);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1000u);
  // With 99 of 100 used more headroom would be due, so the wanted count of 0 below shows that this
  // think stopped before ordering.
  Headroom(99, 100);
  tactic->Think();
  CAIP_Military* military = AIGetMilitary(&Player());
  EXPECT_EQ(military->FindArmy("Headroom"), nullptr);
  EXPECT_EQ(tactic->WantedCount(), 0);
  MainBase();
  tactic->Think();
  CAIP_Army* headroom = military->FindArmy("Headroom");
  CAIP_Army* stat = military->FindArmy("Headroom static");
  ASSERT_NE(headroom, nullptr);
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(tactic->GetHeadroomArmy(), headroom);
  EXPECT_EQ(tactic->GetStaticArmy(), stat);
  for (CAIP_Army* army : {headroom, stat}) {
    EXPECT_EQ(army->m_nFormation, 3);
    EXPECT_EQ(army->m_bAggression, 0);
  }
  EXPECT_EQ(stat->m_Home.ucKind, 0);
  EXPECT_EQ(stat->m_Target.ucKind, 0);
  EXPECT_EQ(headroom->m_Home.ucKind, 5);
  EXPECT_EQ(headroom->m_Target.ucKind, 4);
  // The headroom army's target is the army itself, by its own handle.
  EXPECT_EQ(headroom->m_Target.hObject.id, headroom->GetHandle().id);
  EXPECT_EQ(tactic->GetComposition()->GetArmy(), headroom);
  // The set-up think ordered nothing yet.
  EXPECT_EQ(tactic->WantedCount(), 0);
}

// The share alone decides 95 of 100: 95 * 1.075 = 102.125 is above 100, so more is needed, while
// 90 * 1.075 = 96.75 is not. For 0 of 3 the share would say no, as 0 is below 3, yet the answer is
// yes: a very small free amount counts by itself.
TEST_F(AIHeadroom, MoreHeadroomWhenSupplyIsLessThanSevenAndAHalfPercentAboveUse) {
  Ready();
  struct SCase {
    LONG used, provided;
    bool more;
  } cases[] = {
      {97, 100, true},   // free 3
      {95, 100, true},   // free 5, 100 < 102.125
      {90, 100, false},  // free 10
      {5, 100, false},   // free 95
      {100, 100, true},  // none free
      {120, 100, true},  // over the limit
      {0, 3, true},
  };
  for (const SCase& c : cases) {
    Headroom(c.used, c.provided);
    EXPECT_EQ(tactic->NeedMore(), c.more) << c.used << " of " << c.provided;
  }
}

TEST_F(AIHeadroom, OneUnitIsWantedAtATime) {
  Ready();
  Headroom(97, 100);
  tactic->Think();
  EXPECT_EQ(tactic->WantedCount(), 1);
  // The shortage still stands, but the unit wanted by the think before has not come, so the count
  // stays at 1.
  tactic->Think();
  EXPECT_EQ(tactic->WantedCount(), 1);
  char text[96];
  tactic->GetDebugText(text, sizeof(text));
  // Sup shows the amount provided, 100, and not the 97 used.
  EXPECT_STREQ(text, "Sup,100 Comp,1 Army,0 Stat,0");
}

TEST_F(AIHeadroom, NewUnitsGoOverToASupplyArmyOfTheStaticArmy) {
  Ready();
  Headroom(97, 100);
  tactic->Think();
  EXPECT_EQ(tactic->WantedCount(), 1);
  SAIEntity* a = Unit(TT_SOLDIER, 30, 30);
  SAIEntity* b = Unit(TT_SOLDIER, 31, 30);
  CAIP_Army* headroom = tactic->GetHeadroomArmy();
  // The units are put into the army by hand, in place of production. Two arrive for one wanted,
  // and the count must end at 0, not below it.
  headroom->AddUnit(a);
  headroom->AddUnit(b);
  tactic->GatherNew();
  EXPECT_EQ(headroom->GetMemberCount(), 0u);
  CAIP_Army* stat = tactic->GetStaticArmy();
  // Both units share one supply army, and the static army's own count includes them.
  EXPECT_EQ(stat->GetSupplyArmies().count, 1);
  EXPECT_EQ(stat->CountUnits(soldier), 2u);
  EXPECT_EQ(tactic->WantedCount(), 0);
}

// The order of joining matters. The first unit stands on an accepted cell, the second is refused
// (33, 33) and sent to (40, 40), and the third is passed over because it moves. The fourth finds
// no place and ends the pass, so the fifth is never searched for, although (41, 41) would take it:
// two searches, one move.
TEST_F(AIHeadroom, StraysAreOrderedBackUntilOneFindsNoPlace) {
  Ready();
  CAIP_Army* stat = tactic->GetStaticArmy();
  SAIEntity* home = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* stray = Unit(TT_SOLDIER, 12, 10);
  SAIEntity* walking = Unit(TT_SOLDIER, 14, 10);
  SAIEntity* lost = Unit(TT_SOLDIER, 16, 10);
  SAIEntity* later = Unit(TT_SOLDIER, 18, 10);
  for (SAIEntity* unit : {home, stray, walking, lost, later}) stat->AddUnit(unit);
  SGround::accepted = {{10, 10}, {40, 40}, {41, 41}};
  SGround::moving = {walking->pEntity};
  SGround::places[stray->pEntity] = {At(33, 33), At(40, 40)};
  SGround::places[lost->pEntity] = {At(34, 34)};
  SGround::places[later->pEntity] = {At(41, 41)};
  Player().m_dwPassStamp = 77;
  // Cleared first, so that the 6000 found later must come from this pass.
  AIGetBaseList(&Player())->m_adwValues[3] = 0;
  Player().m_dwThinkTime = 6000;
  tactic->KeepOnGround();
  const std::vector<CAIOrder*> moves = Moves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0]->Target.mpPos.sp.x, 40);
  EXPECT_EQ(SGround::searches, 2);
  // The search that found no place is released as well.
  EXPECT_EQ(SGround::open, 0);
  EXPECT_EQ(tactic->m_dwGroundShortStamp, 77u);
  // The bases note the shortage at the think's time.
  EXPECT_EQ(AIGetBaseList(&Player())->m_adwValues[3], 6000u);
  EXPECT_TRUE(AIGetBaseList(&Player())->IsEyeTowerWanted());
}

TEST_F(AIHeadroom, ThePlaceSearchTakesAtMostItsLimit) {
  Ready();
  CAIP_Army* stat = tactic->GetStaticArmy();
  SAIEntity* stray = Unit(TT_SOLDIER, 12, 10);
  stat->AddUnit(stray);
  std::vector<MapPos>& list = SGround::places[stray->pEntity];
  // Fills the whole limit with refused cells, which puts the good cell (50, 50) one place beyond
  // it.
  for (DWORD i = 0; i < CAITactics_Daravezaz_HeadRoom::kMostPlaces; ++i) list.push_back(At(1, 1));
  list.push_back(At(50, 50));
  SGround::accepted = {{50, 50}};
  tactic->KeepOnGround();
  EXPECT_TRUE(Moves().empty());
  // At the limit the last one is still taken.
  list.erase(list.begin());
  // With one refused cell gone, (50, 50) is the last position within the limit.
  tactic->KeepOnGround();
  EXPECT_EQ(Moves().size(), 1u);
}

TEST_F(AIHeadroom, TheTacticReadsBackToTheSameBytes) {
  Ready();
  Headroom(97, 100);
  // Leaves one unit wanted, so the saved composition has a queue entry to bring back.
  tactic->Think();
  const std::vector<BYTE> bytes = SaveState(*tactic);
  // The load takes the ids again: the saved objects go first.
  const CXxxObjectHandle compositionHandle = tactic->GetComposition()->GetHandle();
  const CXxxObjectHandle tacticHandle = tactic->GetHandle();
  tactic->Delete();
  tactic = nullptr;
  // Reads a record into a new tactic and returns the code thrown, or 0. It takes the bytes by
  // value because the stream wants a writable buffer. The catch lies inside, so the archive and
  // the stream player are reset after a failed load too.
  auto load = [&](std::vector<BYTE> copy, CAITactics_Daravezaz_HeadRoom** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
    try {
      *out = AINew<CAITactics_Daravezaz_HeadRoom>(&Player(), kAILoad, stream);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  };
  // Cut short in the handles, and in the composition: refused, nothing
  // left standing (the ids are free for the whole record after it).
  CAITactics_Daravezaz_HeadRoom* loaded = nullptr;
  std::vector<BYTE> cut = bytes;
  // The handles stand at the end of the record, so two missing bytes cut into them; halving what
  // is left then cuts into the composition.
  cut.resize(cut.size() - 2);
  EXPECT_EQ(load(cut, &loaded), XXX_E_STREAMREAD);
  EXPECT_EQ(loaded, nullptr);
  cut.resize(cut.size() / 2);
  EXPECT_EQ(load(cut, &loaded), XXX_E_STREAMREAD);
  EXPECT_EQ(loaded, nullptr);
  // The full load takes the same ids after two failed ones, which works just when those gave their
  // ids back.
  ASSERT_EQ(load(bytes, &loaded), 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetHandle().id, tacticHandle.id);
  EXPECT_EQ(loaded->GetComposition()->GetHandle().id, compositionHandle.id);
  EXPECT_EQ(loaded->GetComposition()->m_Queue.entries.size(), 1u);
  EXPECT_NE(loaded->GetStaticArmy(), nullptr);
  EXPECT_EQ(SaveState(*loaded), bytes);
  // The fixture's pointer is null by now, so TearDown would not delete this one.
  loaded->Delete();
}

// ---- The auto-cast tactic.

using AIAutoCast = AIHeadroom;

TEST_F(AIAutoCast, OnlyThePlayerOfSlot12HasOne) {
  EXPECT_EQ(AICreateThinkNode(&Player(), "CAITactics_AutoCast"), nullptr);
  EXPECT_EQ(Player().FindThinkNode("CAITactics_AutoCast"), nullptr);
  // From here Player() is the player of slot 12, whose tactic is found without the test making it.
  UsePlayer(12);
  auto* cast = dynamic_cast<CAITactics_AutoCast*>(Player().FindThinkNode("CAITactics_AutoCast"));
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->m_Timer.m_dwInterval, 1500u);
  EXPECT_TRUE(cast->IsActive());
}

TEST_F(AIAutoCast, SkippedOwnersAndMovingUnitsGetNoStep) {
  SAIEntity* a = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* b = Unit(TT_SOLDIER, 12, 10);
  // Made directly, which passes by the slot rule of AICreateThinkNode.
  auto* cast = AINew<CAITactics_AutoCast>(&Player(), &Player());
  cast->Think();
  const DWORD all = cast->GetSteppedCount();
  // The world may hold further units, so the first count serves as the measure for the later ones.
  EXPECT_GE(all, 2u);
  SGround::moving = {b->pEntity};
  cast->Think();
  EXPECT_EQ(cast->GetSteppedCount(), all - 1);
  SGround::moving.clear();
  cast->Think();
  EXPECT_EQ(cast->GetSteppedCount(), all);
  // The owner's kind 6 or 3 with bit 2 of the flags.
  SPlayerRecord& owner = g_aPlayerRecords[kArmySlot];
  // The record is global and is put back after the cases.
  const BYTE kind = owner.ucKind;
  const DWORD flags = owner.dwFlags;
  struct SCase {
    BYTE kind;
    DWORD flags;
    bool skipped;
  } cases[] = {{6, 4, true}, {3, 4, true}, {6, 0, false}, {2, 4, false}, {3, 0x0B, false}};
  // Kind and flag must both match: 0x0B has bits 0, 1 and 3 but not the 4, so kind 3 is still
  // served, and kind 2 is served even with the 4 set.
  for (const SCase& c : cases) {
    owner.ucKind = c.kind;
    owner.dwFlags = c.flags;
    EXPECT_EQ(CAITactics_AutoCast::IsSkippedOwner(&owner), c.skipped) << int(c.kind) << " " << c.flags;
    cast->Think();
    // The count belongs to the latest think and does not add up, so a skipped owner gives 0 and
    // the next case can reach the full number again.
    EXPECT_EQ(cast->GetSteppedCount(), c.skipped ? 0u : all) << int(c.kind) << " " << c.flags;
  }
  owner.ucKind = kind;
  owner.dwFlags = flags;
  (void)a;
  cast->Delete();
}

}  // namespace
