// The army tactics: the army tactic's attaching and reinforcing, the
// campaign army's gathering and composition, the composition control, the
// kamikaze attack and the heal army, on the attack test world.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ai/AIPlayerHolder.h"
#include "ai/army/AIArmyCompositionControl.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/army/AITacticsKamikaze.h"
#include "ai/campaign/AILocation.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIPReference.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "world/entities/EntityTypes.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"

namespace {

// A tactic that counts the armies it was asked to make and makes one.
class CCountingArmyTactic : public CAITactics_Army {
 public:
  // The army for the base class and the one kept in m_pOwn are separate, so a test can start the
  // tactic with a null army and still have one ready for CreateOwnArmy to attach.
  CCountingArmyTactic(CAIPlayer* player, CAIP_Army* army, CAIP_Army* own)
      : CAITactics_Army(player, army, 1000), m_pOwn(own) {}
  void CreateOwnArmy() override {
    // Counted before the null check, so the number tells how often the hook was called, even when
    // there is no army to attach.
    ++m_nCreated;
    if (m_pOwn != nullptr) AttachArmy(m_pOwn);
  }
  CAIP_Army* m_pOwn;
  int m_nCreated = 0;
};

// The fixture owns the tactics made through Tactic() and deletes them in TearDown. A tactic that
// dies earlier, by the test's own Delete or as a side effect of another call, has to be taken out
// with ForgetTactic first, or TearDown would delete it through a dangling pointer.
class AITacticsArmy : public AIArmy {
 protected:
  void TearDown() override {
    for (CAIThink* tactic : m_Tactics) tactic->Delete();
    m_Tactics.clear();
    AIArmy::TearDown();
  }
  template <typename T, typename... Args>
  T* Tactic(Args&&... args) {
    // AINew takes the player as its own first argument. The constructor's arguments follow it,
    // which is why the tests pass &Player() once more.
    T* tactic = AINew<T>(&Player(), std::forward<Args>(args)...);
    m_Tactics.push_back(tactic);
    return tactic;
  }
  void ForgetTactic(CAIThink* tactic) { std::erase(m_Tactics, tactic); }
  CAIP_Army* ArmyOf(int n, WORD type, SHORT x, SHORT y, const char* name) {
    CAIP_Army* army = Army(name);
    // The units stand in a row, two cells apart: n = 3 from x = 30 gives 30, 32 and 34. With n = 0
    // the army is still made, but stays empty.
    for (int i = 0; i < n; ++i) AIArmyElementOf(Unit(type, static_cast<SHORT>(x + 2 * i), y), true)->JoinArmy(army);
    return army;
  }
  // The state of an AI object as its player's save writes it.
  std::vector<BYTE> SaveState(CAIChainElement& object) {
    // The array outlives the stream, whose scope ends before the bytes are copied out. SaveState
    // and LoadState both reset the check words first, so a record is read from the same starting
    // state it was written in.
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      object.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // Reads the state into a new object; the code thrown, 0 when read and
  // nothing is left over, 1 when bytes are left.
  template <typename T>
  DWORD LoadState(std::vector<BYTE> bytes, T** out) {
    // The bytes come by value because Open takes a pointer to data it may change; the copy lives
    // as long as the stream reads from it. The loaded object is not put into m_Tactics: the caller
    // has to add it there or delete it.
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
    // When the constructor throws, *out keeps the null set above. With code 1 the object exists
    // all the same and belongs to the caller. Catching the exception here lets the archive and
    // stream player be cleared on this path too.
    try {
      *out = AINew<T>(&Player(), kAILoad, stream);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }
  std::vector<CAIThink*> m_Tactics;
};

// ---- The army tactic.

TEST_F(AITacticsArmy, TheHooksAnswerTheirDefaults) {
  auto* tactic = Tactic<CAITactics_Army>(&Player(), nullptr, 1000u);
  EXPECT_TRUE(tactic->CanReleaseUnits());
  EXPECT_FALSE(tactic->IsWithdrawing());
  EXPECT_FALSE(tactic->IsHealArmy());
  EXPECT_EQ(tactic->GetArmyRole(), 1u);
  // The base version of the hook makes nothing, so the army is still null afterwards.
  // CCountingArmyTactic overrides it to supply one.
  tactic->CreateOwnArmy();
  EXPECT_EQ(tactic->GetArmy(), nullptr);
  // Without an army its position is cleared and its radius 0.
  EXPECT_EQ(tactic->xmGetRadius(), 0.0f);
}

TEST_F(AITacticsArmy, AttachingAnArmyLedByAnotherTacticDeletesThatTactic) {
  CAIP_Army* army = ArmyOf(1, TT_SOLDIER, 10, 10, "Led");
  auto* first = Tactic<CAITactics_Army>(&Player(), army, 1000u);
  // Taken while the first tactic lives: after the attachment its pointer may no longer be used,
  // and only the handle can show that the object is gone.
  const CXxxObjectHandle firstHandle = first->GetHandle();
  EXPECT_EQ(army->GetOrder(), first);
  // Has to come before AttachArmy below, which deletes this tactic.
  ForgetTactic(first);
  auto* second = Tactic<CAITactics_Army>(&Player(), nullptr, 1000u);
  EXPECT_EQ(second->AttachArmy(army), army);
  EXPECT_EQ(army->GetOrder(), second);
  EXPECT_EQ(firstHandle.GetObject(), nullptr);
  // The tactic answers its army's position.
  PlaceCentre(army, 10, 10, 3.0f);
  CellPos cell;
  second->xmGetPos(&cell);
  EXPECT_EQ(cell.x, 10);
  EXPECT_EQ(second->xmGetRadius(), army->xmGetRadius());
}

TEST_F(AITacticsArmy, ReinforceFromByTimeCountAndPower) {
  struct SCase {
    const char* name;
    int sourceUnits;
    DWORD minCount;
    DWORD elapsed;
    DWORD expectMoved;
    bool restarts;
  };
  // The delay is 1000 and the power asked for, 1.0e9, is out of reach, so only count and time
  // decide. Two units at 500 stay, three at 500 go, and two at exactly 1000 go, so the end of the
  // delay counts as passed. With no units and a count of 0 nothing moves, yet the time starts
  // again.
  const SCase cases[] = {
      {"inside the delay and below the count", 2, 3, 500, 0, false},
      {"the count reached inside the delay", 3, 3, 500, 3, true},
      {"the delay passed", 2, 3, 1000, 2, true},
      {"no unit of the classes restarts only", 0, 0, 500, 0, true},
  };
  SHORT y = 10;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The armies of earlier cases stay in the world, so each case gets its own row, four cells
    // further in y.
    CAIP_Army* own = ArmyOf(1, TT_SOLDIER, 10, y, "Main");
    CAIP_Army* source = ArmyOf(c.sourceUnits, TT_SOLDIER, 30, y, "Source");
    y = static_cast<SHORT>(y + 4);
    auto* tactic = Tactic<CAITactics_Army>(&Player(), own, 1000u);
    // The last reinforcement is set to now and the clock moved on afterwards, which makes the time
    // since then exactly c.elapsed, whatever earlier cases added to the clock.
    tactic->m_dwLastReinforceTime = Player().m_dwClock;
    Player().m_dwClock += c.elapsed;
    tactic->ReinforceFrom(source->GetHandle(), c.minCount, 1.0e9f, 1000, CAITactics_Army::kClassAll);
    // A restart writes the present clock. Otherwise the old value stays, which is the clock less
    // the elapsed time.
    EXPECT_EQ(tactic->m_dwLastReinforceTime, c.restarts ? Player().m_dwClock : Player().m_dwClock - c.elapsed);
    EXPECT_EQ(source->GetMemberCount(), static_cast<DWORD>(c.sourceUnits) - c.expectMoved);
    // Moved units do not join the main army itself. They come in a new supply army of it, so its
    // own member count is not what changes.
    EXPECT_EQ(own->GetSupplyArmies().count, c.expectMoved != 0 ? 1 : 0);
    if (c.expectMoved != 0) {
      auto* supply = dynamic_cast<CAIP_Army*>(static_cast<CAIPReference*>(own->GetSupplyArmies().head)->GetTarget());
      ASSERT_NE(supply, nullptr);
      // The name holds the parent's name and a number. Each case has a new main army, so the
      // number is 1 in both cases that move units.
      EXPECT_STREQ(supply->GetName(), " Main  1.SupplyArmy");
      EXPECT_EQ(supply->GetMemberCount(), c.expectMoved);
    }
  }
}

TEST_F(AITacticsArmy, WithoutAnArmyTheTacticMakesItsOwnFirst) {
  CAIP_Army* own = Army("Own");
  CAIP_Army* source = ArmyOf(2, TT_SOLDIER, 30, 10, "Source");
  auto* tactic = Tactic<CCountingArmyTactic>(&Player(), nullptr, own);
  // The tactic has no army yet, so it calls CreateOwnArmy, which attaches own, and then moves the
  // units. They go straight into the empty army, not into a supply army, and the result is the
  // number moved.
  EXPECT_EQ(tactic->AbsorbArmy(source), 2u);
  EXPECT_EQ(tactic->m_nCreated, 1);
  EXPECT_EQ(own->GetMemberCount(), 2u);
  // A source without class-1 units moves nothing and makes nothing.
  EXPECT_EQ(tactic->AbsorbArmy(Army("Empty")), 0u);
  EXPECT_EQ(tactic->m_nCreated, 1);
}

TEST_F(AITacticsArmy, ARecordByHandLoadsAndSavesTheSameBytes) {
  CAIP_Army* army = Army("Saved");
  // With the next id at 60, the ids 55 to 57 used below count as given out, while 500 lies above
  // it and names no object.
  Player().GetObjectIdTable().nextId = 60;
  // Builds the record field by field in the order it is saved. The cut drops bytes from the end,
  // and the id differs from load to load because the tactics loaded before are still alive under
  // theirs.
  auto hand = [&](DWORD armyId, std::size_t cut, DWORD id = 55) {
    CArmyBytes b;
    b.Check();
    b.U32(id);  // the tactic's id
    b.Check();
    b.U32(7000);  // created
    b.U32(3);     // thinks
    b.U32(0);
    b.U16(0);
    b.U8(0);  // not active
    b.Timer(1000, 9000);
    b.U32(8500);  // last reinforcement
    b.U32(armyId);
    b.m_Bytes.resize(b.Size() - cut);
    return b.m_Bytes;
  };
  CAITactics_Army* loaded = nullptr;
  ASSERT_EQ(LoadState(hand(army->GetHandle().id, 0), &loaded), 0u);
  m_Tactics.push_back(loaded);
  EXPECT_EQ(loaded->GetHandle().id, 55u);
  EXPECT_EQ(loaded->m_dwLastReinforceTime, 8500u);
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(SaveState(*loaded), hand(army->GetHandle().id, 0));
  // A dead army saves 0; an id the table never gave loads as none.
  Forget(army);
  army->Delete();
  // The tactic outlives its army here; only the army's id in the record turns to 0.
  EXPECT_EQ(SaveState(*loaded), hand(0, 0));
  CAITactics_Army* other = nullptr;
  EXPECT_EQ(LoadState(hand(500, 0, 56), &other), 0u);
  ASSERT_NE(other, nullptr);
  m_Tactics.push_back(other);
  EXPECT_EQ(other->GetArmy(), nullptr);
  // Bytes that end early.
  CAITactics_Army* cut = nullptr;
  // The army id is the last field, so two bytes less leave half of it. The load throws, cut stays
  // null and there is nothing to add to m_Tactics.
  EXPECT_EQ(LoadState(hand(0, 2, 57), &cut), XXX_E_STREAMREAD);
}

// ---- The location.

TEST_F(AITacticsArmy, ALocationHalvesThePlacesSizeInIntegers) {
  SAILocationEntry entry;
  entry.mpPos.sp = CellPos{20, 20, 0};
  struct SCase {
    LONG size;
    float radius;
  } cases[] = {{5, 2.0f}, {4, 2.0f}, {1, 0.0f}, {0, 0.0f}};
  // The division is done on whole numbers before the result becomes a float: 5 gives 2, not 2.5,
  // and 1 gives 0.
  for (const SCase& c : cases) {
    entry.iRadius = c.size;
    EXPECT_EQ(CAILocation(entry).GetRadius(), c.radius) << c.size;
  }
  // Radius 0: a query of -0.5 finds nothing, not even a unit at the centre.
  Unit(TT_SOLDIER, 20, 20);
  entry.iRadius = 1;
  CAILocation none(entry);
  none.StartQuery();
  EXPECT_EQ(none.NextInQuery(), nullptr);
  none.EndQuery();
}

TEST_F(AITacticsArmy, ALocationSavedAndLoadedKeepsCentreRadiusAndMap) {
  CArmyBytes b;
  b.Pos(12, 14, 12.5f, 14.5f);
  b.F32(3.0f);
  // No ground-distance table.
  b.U8(0);
  CAILocation location;
  {
    // SerializeState both reads and writes, and the stream's mode decides which. Here it fills the
    // default location; further down the same call writes it out again.
    CXxxMemStream stream;
    // A copy is handed to the stream, so b.m_Bytes stays untouched for the comparison at the end.
    std::vector<BYTE> bytes = b.m_Bytes;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    location.SerializeState(stream);
    EXPECT_EQ(stream.GetRemaining(), 0u);
  }
  EXPECT_EQ(location.GetRadius(), 3.0f);
  EXPECT_EQ(location.GetCentre().sp.x, 12);
  EXPECT_EQ(location.GetCentre().sp.y, 14);
  EXPECT_EQ(location.GetCentre().fp.y, 14.5f);
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    location.SerializeState(stream);
  }
  EXPECT_EQ(std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount()), b.m_Bytes);
}

// ---- The campaign army.

TEST_F(AITacticsArmy, ACampaignArmyOfAPlaceWithoutAreaIsEmptyAndNamed) {
  // Called before the tactic is built, because the constructor makes the army at once. The
  // no-gather test, where no army is made, goes without this call.
  AIEnsureMilitary(&Player());
  CAILocation place;
  place.SetCentre(MapPos());
  auto* tactic = Tactic<CAITactics_Campaign_Army>(&Player(), place, nullptr, "North", 0u);
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_EQ(army->GetMemberCount(), 0u);
  // The name is put together from the player's name, the word Campaign and the name given to the
  // tactic.
  EXPECT_EQ(std::string(army->GetName()), std::string(Player().GetPlayerName()) + " Campaign North");
  EXPECT_EQ(army->m_dwMoveFlags, 1u);
  EXPECT_EQ(army->m_nFormation, kAIFormationTight);
  EXPECT_EQ(army->GetOrder(), tactic);
  char text[2048];
  tactic->GetDebugText(text, sizeof text);
  EXPECT_NE(std::strstr(text, "NoArmyComposition"), nullptr);
}

// A moving host is gathered with up to five occupants aboard, not with six.
TEST_F(AITacticsArmy, AHostWithFiveOccupantsIsGatheredOneWithSixIsNot) {
  // The shells are set on the player's type, which may be missing, and on the world's type, before
  // the host is placed. A soldier takes one space and the archer holds eight, so six and seven
  // occupants still fit and the limit of five comes from MayGather, not from the host.
  for (int p = 0; p < kTestPlayerCount; ++p) {
    for (SEntityType* t : {GetPlayerEntityType(TT_SOLDIER, p), &game.w.World().Type(TT_SOLDIER)}) {
      if (t == nullptr) continue;
      t->GarrisonShell = std::make_unique<GarrisonShell>();
      t->GarrisonShell->cOccupiedSpace = 1;
    }
    for (SEntityType* t : {GetPlayerEntityType(TT_ARCHER, p), &game.w.World().Type(TT_ARCHER)}) {
      if (t == nullptr) continue;
      t->OnGarrisonShell = std::make_unique<OnGarrisonShell>();
      t->OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0 | kHostEnterSize1 | kHostEnterSize2;
      t->OnGarrisonShell->cNumMaxGarrisoner = 8;
    }
  }
  SAIEntity* host = Unit(TT_ARCHER, 30, 30);
  ASSERT_NE(host, nullptr);
  ASSERT_NE(g_pCAOnGarrison, nullptr);
  ASSERT_TRUE(g_pCAOnGarrison->HasHostField(host->pEntity));
  struct Case {
    LONG occupants;
    bool gathered;
  };
  // Occupants stay aboard from case to case, so the loop only adds the difference: four, then one
  // each time. The cases must therefore be in rising order; a smaller number after a larger one
  // would fail the occupant count below.
  LONG inside = 0;
  for (const Case c : {Case{0, true}, Case{4, true}, Case{5, true}, Case{6, false}, Case{7, false}}) {
    while (inside < c.occupants) {
      SEntity* occupant = game.Place(TT_SOLDIER, 31, 30, kArmySlot);
      ASSERT_NE(occupant, nullptr);
      ASSERT_TRUE(g_pCAOnGarrison->TryEnter(host->pEntity, occupant, kGarrisonKindOrdinary)) << inside;
      ++inside;
    }
    ASSERT_EQ(g_pCAOnGarrison->GetOccupantCount(host->pEntity), c.occupants);
    EXPECT_EQ(CAITactics_Campaign_Army::MayGather(Player(), host->pEntity), c.gathered) << c.occupants;
  }
}

TEST_F(AITacticsArmy, NoGatherBitKeepsNoArmyAndTheTextShowsSerialZero) {
  auto* tactic = Tactic<CAITactics_Campaign_Army>(&Player(), CAILocation(), nullptr, "Later",
                                                  CAITactics_Campaign_Army::kFlagNoGather);
  EXPECT_EQ(tactic->GetArmy(), nullptr);
  char text[2048];
  tactic->GetDebugText(text, sizeof text);
  char expected[128];
  std::snprintf(expected, sizeof expected, "\n(pid,%d) (UId,%d/0) (Pos,0,0,0) (Rad, 0) \nNoArmyComposition",
                static_cast<int>(kArmySlot), static_cast<int>(tactic->GetHandle().id));
  EXPECT_STREQ(text, expected);
  // A buffer too small for the first line keeps what fits, never more.
  char small[8];
  // The result is the number of characters kept, here just the newline. The piece after it does
  // not fit into the eight bytes and is left out whole instead of being cut in the middle.
  EXPECT_EQ(tactic->GetDebugText(small, sizeof small), 1);
  EXPECT_STREQ(small, "\n");
}

TEST_F(AITacticsArmy, AnOwnedCompositionGoesWithTheTacticASharedOneStays) {
  AIEnsureMilitary(&Player());
  // Flag 0 hands the composition to the tactic, the shared flag leaves it with the test. In both
  // cases the tactic's constructor gives the composition its army and registers it.
  for (DWORD flags : {DWORD{0}, CAITactics_Campaign_Army::kFlagSharedComposition}) {
    auto* composition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 0.0f, nullptr, BYTE{0}, DWORD{0});
    const CXxxObjectHandle handle = composition->GetHandle();
    auto* tactic = Tactic<CAITactics_Campaign_Army>(&Player(), CAILocation(), composition, "C", flags);
    EXPECT_EQ(composition->GetArmy(), tactic->GetArmy());
    EXPECT_TRUE(composition->IsRegistered());
    // Saved and loaded, and saved again: the same bytes.
    const std::vector<BYTE> bytes = SaveState(*tactic);
    ForgetTactic(tactic);
    tactic->Delete();
    // The handle still finds the composition only with the shared flag; without it, deleting the
    // tactic deleted the composition too.
    EXPECT_EQ(handle.GetObject() != nullptr, flags != 0) << flags;
    if (flags == 0) {
      // A record broken off in its last check word, after the composition:
      // refused, and the composition it read is gone with it.
      CAITactics_Campaign_Army* broken = nullptr;
      EXPECT_EQ(LoadState(std::vector<BYTE>(bytes.begin(), bytes.end() - 2), &broken), XXX_E_STREAMREAD);
      EXPECT_EQ(broken, nullptr);
      EXPECT_EQ(handle.GetObject(), nullptr);
      CAITactics_Campaign_Army* loaded = nullptr;
      // The whole record loads right after the refused one, and it brings back a composition of
      // its own, since the first was deleted with its tactic.
      ASSERT_EQ(LoadState(bytes, &loaded), 0u);
      m_Tactics.push_back(loaded);
      ASSERT_NE(loaded->GetComposition(), nullptr);
      EXPECT_EQ(SaveState(*loaded), bytes);
    } else {
      // A shared composition outlives the tactic, so the test has to delete it itself.
      composition->Delete();
    }
  }
}

// ---- The composition control.

class AICompositionControl : public AITacticsArmy {
 protected:
  void SetUp() override {
    AITacticsArmy::SetUp();
    game.w.World().Type(TT_SOLDIER).OnProduceShell = std::make_unique<OnProduceShell>();
    if (SEntityType* type = GetPlayerEntityType(TT_SOLDIER, kArmySlot))
      type->OnProduceShell = std::make_unique<OnProduceShell>();
    m_pControl = AINew<CAITactics_ArmyCompositionControl>(&Player(), &Player());
  }
  // The compositions go before the control, and both before the tactics and the world. A test that
  // deletes a composition itself must erase it from m_Compositions first.
  void TearDown() override {
    for (CAIArmyComposition* c : m_Compositions) c->Delete();
    m_pControl->Delete();
    AITacticsArmy::TearDown();
  }
  // The composition asks for the given number of soldiers and is then registered, which is what
  // makes the control see it. The order of the calls is the order of registration, which settles
  // ties.
  CAIArmyComposition* Composition(float priority, LONG soldiers, CAIP_Army* army = nullptr) {
    auto* c = AINew<CAIArmyComposition>(&Player(), &Player(), priority, 0.0f, army, BYTE{0}, DWORD{0});
    c->AddUnitType(Type(), soldiers, 0.0f);
    c->Register();
    m_Compositions.push_back(c);
    return c;
  }
  const SEntityType* Type() {
    const SEntityType* type = GetPlayerEntityType(TT_SOLDIER, kArmySlot);
    return type != nullptr ? type : &game.w.World().Type(TT_SOLDIER);
  }
  CAITactics_ArmyCompositionControl* m_pControl = nullptr;
  std::vector<CAIArmyComposition*> m_Compositions;
};

TEST_F(AICompositionControl, TheNeediestByPriorityTheFirstOfEqualOnes) {
  CAIArmyComposition* low = Composition(2.0f, 1);
  CAIArmyComposition* high = Composition(5.0f, 1);
  EXPECT_EQ(m_pControl->GetNeediest(), high);
  CAIArmyComposition* same = Composition(5.0f, 1);
  EXPECT_EQ(m_pControl->GetNeediest(), high);
  // Adding the same type again with 0 replaces the wanted number, so this composition needs
  // nothing more and drops out of the choice. The choice then moves from high to same, to low and
  // at last to none.
  high->AddUnitType(Type(), 0, 0.0f);
  EXPECT_EQ(m_pControl->GetNeediest(), same);
  same->AddUnitType(Type(), 0, 0.0f);
  EXPECT_EQ(m_pControl->GetNeediest(), low);
  char text[128];
  m_pControl->GetDebugText(text, sizeof text);
  // Num stays at 3 because satisfied compositions remain registered. The target is the unit type
  // of the one that still needs units, and is empty once none does.
  EXPECT_STREQ(text, "Num,3 Master,1  Target,Soldier");
  low->AddUnitType(Type(), 0, 0.0f);
  m_pControl->GetDebugText(text, sizeof text);
  EXPECT_STREQ(text, "Num,3 Master,0  Target,");
}

TEST_F(AICompositionControl, ADeadHandleInTheMiddleHidesNothingAfterIt) {
  Composition(2.0f, 1);
  CAIArmyComposition* gone = Composition(1.0f, 1);
  CAIP_Army* army = Army("Kept");
  CAIArmyComposition* after = Composition(5.0f, 1, army);
  // The middle one goes without unregistering.
  gone->m_bRegistered = 0;
  std::erase(m_Compositions, gone);
  gone->Delete();
  EXPECT_EQ(m_pControl->GetCompositions().count, 3);
  EXPECT_EQ(m_pControl->GetNeediest(), after);
  // Its waiting unit is handed over all the same.
  SAIEntity* unit = Unit(TT_SOLDIER, 20, 20);
  // AddMember only puts the unit on the waiting list; it gets an army when HandOver runs.
  after->AddMember(unit);
  m_pControl->HandOver();
  EXPECT_EQ(after->GetWaitingCount(), 0u);
  ASSERT_NE(AIArmyElementOf(unit, false), nullptr);
  CAIP_Army* supply = AIArmyElementOf(unit, false)->GetArmy();
  ASSERT_NE(supply, nullptr);
  EXPECT_EQ(supply->m_hParent.id, army->GetHandle().id);
}

TEST_F(AICompositionControl, WaitingUnitsStayWhileTheArmyIsGoneAndJoinTheNearSupplyArmy) {
  CAIP_Army* army = Army("Short");
  CAIArmyComposition* c = Composition(1.0f, 4, army);
  SAIEntity* a = Unit(TT_SOLDIER, 20, 20);
  SAIEntity* b = Unit(TT_SOLDIER, 22, 20);
  SAIEntity* far = Unit(TT_SOLDIER, 50, 20);
  c->AddMember(a);
  Forget(army);
  army->Delete();
  m_pControl->HandOver();
  // HandOver finds no army to give the unit to, so it keeps waiting and is not dropped.
  EXPECT_EQ(c->GetWaitingCount(), 1u);
  // A new army: both near units in one supply army, the far one in another.
  CAIP_Army* replaced = Army("Replaced");
  c->SetArmy(replaced);
  // Unit b stands two cells from a, and far stands thirty cells away, so the hand-over makes two
  // supply armies instead of one.
  c->AddMember(b);
  c->AddMember(far);
  // The clock moves on so that the time written by this hand-over differs from that of the earlier
  // one.
  Player().m_dwClock += 1000;
  m_pControl->HandOver();
  EXPECT_EQ(c->m_dwLastHandOver, Player().m_dwClock);
  EXPECT_EQ(c->GetWaitingCount(), 0u);
  CAIP_Army* first = AIArmyElementOf(a, false)->GetArmy();
  ASSERT_NE(first, nullptr);
  first->m_Center.Refresh(true);
  EXPECT_EQ(replaced->GetSupplyArmies().count, 2);
  EXPECT_EQ(AIArmyElementOf(far, false)->GetArmy() != first, true);
}

// ---- The kamikaze attack.

TEST_F(AITacticsArmy, KamikazeReachAndTheChoiceOfBaseOrBlock) {
  EXPECT_EQ(CAITactics_Army_KamikazeAttack::Reach(5.0f), 28.0f);
  EXPECT_EQ(CAITactics_Army_KamikazeAttack::Reach(12.0f), 32.0f);
  struct SCase {
    float block, base;
    bool baseWins;
  } cases[] = {{30.0f, 20.0f, true},   {30.0f, 21.0f, false}, {30.0f, 30.0f, false},
               {-1.0f, 50.0f, true},   {30.0f, -1.0f, false}};
  // Against a block at 30 the base wins at 20 but no longer at 21, so being a little nearer is not
  // enough. A value of -1 means there is no such target: the other one is then taken, even a base
  // at 50.
  for (const SCase& c : cases)
    EXPECT_EQ(CAITactics_Army_KamikazeAttack::BaseWins(c.block, c.base), c.baseWins) << c.block << " " << c.base;
  EXPECT_STREQ(CAITactics_Army_KamikazeAttack::StateName(2), "Attacking");
  EXPECT_STREQ(CAITactics_Army_KamikazeAttack::StateName(4), "Invalid");
}

TEST_F(AITacticsArmy, KamikazeWithoutAnyEnemyIsIdleAndWithoutArmyEnds) {
  AIEnsureMilitary(&Player());
  CAIP_Army* army = ArmyOf(2, TT_SOLDIER, 10, 10, "Kamikaze");
  // Without the retreat option it never turns home, whatever the rate.
  auto* tactic = Tactic<CAITactics_Army_KamikazeAttack>(&Player(), army, 0u);
  EXPECT_EQ(army->m_dwArmyFlags2 & kAIArmy2RemoveEmpty, kAIArmy2RemoveEmpty);
  EXPECT_EQ(army->m_dwArmyFlags, 2u);
  EXPECT_TRUE(tactic->IsActive());
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_Army_KamikazeAttack::kStateIdle);
  EXPECT_EQ(army->m_bRole, 0);
  // Once retreating it stays so (no weaker enemy brings it back).
  tactic->m_dwState = CAITactics_Army_KamikazeAttack::kStateRetreating;
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_Army_KamikazeAttack::kStateRetreating);
  EXPECT_TRUE(tactic->IsWithdrawing());
  // The army removed takes its tactic with it.
  const CXxxObjectHandle handle = tactic->GetHandle();
  // The tactic is deleted together with its army below, so it leaves the list first.
  ForgetTactic(tactic);
  Forget(army);
  army->Delete();
  EXPECT_EQ(handle.GetObject(), nullptr);
}

TEST_F(AITacticsArmy, KamikazeRetreatingCutsItsSupplyArmiesLoose) {
  CAIP_Military* military = AIEnsureMilitary(&Player());
  CAIP_Army* army = military->CreateTacticArmy("Kamikaze");
  AIArmyElementOf(Unit(TT_SOLDIER, 10, 10), true)->JoinArmy(army);
  CAIP_Army* supply = army->CreateSupplyArmy();
  CAIP_Army* stranger = military->CreateArmy("Stranger");
  // This army has the supply role but was not made by the kamikaze army, so it is not one of that
  // army's supply armies. It is here to show that the role alone does not draw it in.
  stranger->m_bRole = kAIArmyRoleSupply;
  auto* tactic = Tactic<CAITactics_Army_KamikazeAttack>(&Player(), army, CAITactics_Army_KamikazeAttack::kOptionRetreat);
  // Set to 0 so that the rate checked below can only come from Think.
  tactic->m_fEnemyRate = 0.0f;
  tactic->Think();
  // Nothing of the own side stands against the enemy's: outmatched.
  ASSERT_GE(tactic->m_fEnemyRate, CAITactics_Army_KamikazeAttack::kRetreatRate);
  EXPECT_EQ(tactic->m_dwState, CAITactics_Army_KamikazeAttack::kStateRetreating);
  EXPECT_EQ(supply->m_Target.hObject.GetObject(), nullptr);
  EXPECT_EQ(stranger->m_Target.hObject.id, 0u);
  ForgetTactic(tactic);
}

TEST_F(AITacticsArmy, KamikazeStateOutsideItsRangeIsRefused) {
  CAIP_Army* army = Army("Saved");
  auto* tactic = Tactic<CAITactics_Army_KamikazeAttack>(&Player(), army, 1u);
  tactic->m_dwState = 3;
  std::vector<BYTE> bytes = SaveState(*tactic);
  ForgetTactic(tactic);
  tactic->Delete();
  CAITactics_Army_KamikazeAttack* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_dwState, 3u);
  EXPECT_EQ(SaveState(*loaded), bytes);
  // Deleted before the next loads, because the changed bytes still carry the same tactic id.
  loaded->Delete();
  // The state word follows the army tactic's part (its 47 bytes) and the
  // options.
  const std::size_t state = 47 + 4;
  // The state's lowest byte comes first, at offset 51. State 3 was accepted above, so 4 is the
  // first value out of range.
  bytes[state] = 4;
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_BADFORMAT);
  // Only two of the state's four bytes are left, so the read fails before the range can be
  // checked.
  bytes.resize(state + 2);
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_STREAMREAD);
}

// ---- The heal army.

TEST_F(AITacticsArmy, HealedUnitsLeaveAtNinetyEightPercent) {
  CAIP_Army* army = Army("Heal");
  SAIEntity* at = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* below = Unit(TT_SOLDIER, 12, 10);
  for (SAIEntity* record : {at, below}) {
    record->pEntity->fMaxHp = 100.0f;
    AIArmyElementOf(record, true)->JoinArmy(army);
  }
  // With 100 as the maximum, 98.0 lies exactly on the limit and counts as healed, while 97.99 does
  // not.
  at->pEntity->fHp = 98.0f;
  below->pEntity->fHp = 97.99f;
  auto* tactic = Tactic<CAITactics_Army_Heal>(&Player(), army);
  EXPECT_TRUE(tactic->IsHealArmy());
  // A unit may have no attack part, in which case there is no heal count to compare. Where there
  // is one, leaving as healed adds exactly one to it.
  const DWORD before = CAAttack::GetAttackPart(at->pEntity) != nullptr ? CAAttack::GetAttackPart(at->pEntity)->m_dwHealCount : 0;
  tactic->ReleaseHealed(true);
  // No main base: the healed unit leaves and joins none.
  EXPECT_EQ(AIArmyElementOf(at, false)->GetArmy(), nullptr);
  EXPECT_EQ(AIArmyElementOf(below, false)->GetArmy(), army);
  if (CAttackPart* part = CAAttack::GetAttackPart(at->pEntity)) {
    EXPECT_EQ(part->m_dwHealCount, before + 1);
  }
}

TEST_F(AITacticsArmy, HealArmyTakesOnlyUnitsThatTakeDamage) {
  auto* tactic = Tactic<CAITactics_Army_Heal>(&Player(), nullptr);
  SAIEntity* unit = Unit(TT_SOLDIER, 10, 10);
  SEntityType* type = const_cast<SEntityType*>(unit->pEntity->pType);
  const float kept = type->onDamage.fStr;
  type->onDamage.fStr = 1.0f;
  // With a strength above 0 the answer depends on whether the entity has the damage data at all,
  // so the expectation is taken from the entity itself.
  EXPECT_EQ(tactic->CanTakeUnit(unit), AIHasData(unit->pEntity, ED_AONDAMAGE));
  type->onDamage.fStr = 0.0f;
  EXPECT_FALSE(tactic->CanTakeUnit(unit));
  // The type is shared by the other units of its kind, so its strength is put back. The checks
  // before this are EXPECTs, which do not end the test, so a failed one still reaches this line.
  type->onDamage.fStr = kept;
  EXPECT_FALSE(tactic->CanTakeUnit(nullptr));
}

}  // namespace
