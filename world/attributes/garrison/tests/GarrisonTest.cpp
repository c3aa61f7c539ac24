/*
 * Drives a complete attribute world frame by frame and checks how units get into host entities,
 * wait there and come out again. The fixture builds the world, the tests give orders through the
 * garrison and host controllers, the command queue or the command services, and then either look
 * at once or run frames until a condition holds. Two pairs of records are watched together: the
 * unit's part, with its target, state and frame stamps, and the host's part, with its occupants,
 * coming units, partner and rally points. Player records, the current controllers and the path
 * finder are globals, so what a test changes there has to be put back. Later tests feed hand-made
 * byte records to the serializers and compare saves made before and after a load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/tests/HarvestRecordSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"

namespace {

// Soldiers and workers can enter hosts (garrison size 1); buildings of
// player 1 are hosts for four units of size type 0, admitting and letting
// out at once; archers are transports (they move) for two.
struct GarrisonTest : ::testing::Test {
  // Runs once, ahead of the first SetUp, so that the shape table exists before a world is built
  // and entities are placed in it.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // The order matters: the world comes first, then the map side, then its main container is made
  // current, because the tests reach the controllers through global pointers. The type shells are
  // filled in before a test creates its entities, since an entity only gets a garrison or host
  // part when its type has the matching shell.
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    for (WORD type : {TT_WORKER, TT_SOLDIER}) {
      SEntityType& unit = w->World().Type(type);
      unit.GarrisonShell = std::make_unique<GarrisonShell>();
      unit.GarrisonShell->cOccupiedSpace = 1;
      // Sets the speed of the walking units. The frame limits given to RunUntil, such as 400 for a
      // walk from cell 14 to a host at cell 30, have to leave enough time at this speed.
      unit.MoveShell->fPathUnitPerFrame = 0.5f;
    }
    OnGarrisonShell& building = *w->World().Type(TT_BUILDING).OnGarrisonShell;
    building.cEnterTypeFlags = kHostEnterSize0;
    building.cNumMaxGarrisoner = 4;
    SEntityType& archer = w->World().Type(TT_ARCHER);
    archer.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
    archer.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
    archer.OnGarrisonShell->cNumMaxGarrisoner = 2;
    // Starting at 100 instead of 0 leaves room to look back: frames are unsigned, and expressions
    // such as Frame() - 40 would wrap at the start of a game. It also lets a test use 0 for "has
    // not happened yet".
    w->SetFrame(100);
    // Only these five kinds reach the listener, so what Posted returns is limited to entering,
    // leaving, refusal for lack of room, and a host's first arrival and last departure.
    for (BYTE kind : {kGarrisonMsgEntered, kGarrisonMsgLeft, kGarrisonMsgNoRoom, kHostMsgFirstIn, kHostMsgLastOut})
      listener.Subscribe(w->Server()->m_pMessageControl, kind);
  }
  // The listener is a member that outlives the world, so it is cleared while the server and its
  // message control still exist. The map side is likewise removed before the world it belongs to
  // is destroyed.
  void TearDown() override {
    listener.Clear();
    // The player records are global and survive the world. An enemy relation set by one test would
    // otherwise make hosts refuse units in the next one.
    for (int a = 0; a < kPlayerSlotCount; ++a)
      for (int b = 0; b < kRelationPlayerCount; ++b) g_aPlayerRecords[a].aucRelations[b] = 0;
    RemoveGameMapSide();
    w.reset();
  }
  // Places an entity on level 0 of the map, for player 1 unless told otherwise. Anything with a
  // building part is finished on the spot, because a host below 100 progress admits nobody; tests
  // that need an unbuilt host lower the value afterwards. A failed creation gives null.
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    SEntity* e = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner,
                                                     nullptr, 0, nullptr, 0.0f);
    if (e != nullptr && g_pCAOnBuild->GetOnBuildPart(e) != nullptr) g_pCAOnBuild->GetOnBuildPart(e)->Progress = 100.0f;
    return e;
  }
  GarrisonPart* Part(const SEntity* e) { return g_pCAGarrison->GetGarrisonPart(e); }
  GarrisonHostPart* Host(const SEntity* e) { return g_pCAOnGarrison->GetHostPart(e); }
  // With the default flag the unit is inside when the call returns, wherever it stands, so most
  // tests need no frames to fill a host. Passing 0 for the flags makes it walk there and be
  // admitted on arrival. The result tells whether the order was taken, not whether the unit is in.
  bool Enter(SEntity* e, SEntity* host, BYTE kind = kGarrisonKindOrdinary, DWORD flags = kGarrisonFlagAtOnce) {
    return g_pCAGarrison->EnterHost(e, host, kind, flags, 0, nullptr, nullptr, nullptr, 0, 0);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }
  DWORD Frame() const { return static_cast<DWORD>(w->Server()->m_iServerFrame); }
  // Runs frames until the test holds (at most the limit); the frames run.
  template <typename F>
  int RunUntil(F done, int limit) {
    // The condition is tested before the first frame, so a condition that already holds costs no
    // frame and gives 0. Running into the limit is not reported as a failure, which is why the
    // callers check the condition again afterwards.
    int n = 0;
    while (!done() && n < limit) {
      Frames(1);
      ++n;
    }
    return n;
  }
  // Empties the listener's queue, so a second call reports just what was posted since the first. A
  // test can call it and drop the result to forget the messages of its preparation.
  std::vector<BYTE> Posted() {
    std::vector<BYTE> kinds;
    while (CMessage* message = listener.GetNextMessage(w->Server()->m_pMessageControl)) kinds.push_back(message->type);
    return kinds;
  }
  static bool Has(const std::vector<BYTE>& kinds, BYTE kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  }

  std::unique_ptr<CAttributeTestWorld> w;
  CMessageControl listener{"GarrisonListener"};
};

// The tables are in the order of the state numbers, and the comparison is by exact text, odd
// spellings included. The dump test further down looks for one of these names in its output as
// well.
TEST_F(GarrisonTest, StateNamesAreTheControllersOwn) {
  const char* const garrison[] = {"eThinkGoingToGarrison", "eThinkAtGarrisonPoint", "eThinkInGarrisoning",
                                  "eThinkGarrisoned",      "eThinkTeleporting",     "eThinkWantTorrrison",
                                  "eThinkUnGarrisoning",   "eThinkUnGarrisoned",    "eThinkGoingToRally"};
  for (BYTE s = 0; s < kGarrisonStateCount; ++s) EXPECT_STREQ(g_pCAGarrison->GetStateName(s), garrison[s]);
  // 9 is the first number past the nine garrison states and 4 the first past the four host states.
  // Both must fall back to the shared unknown name instead of reading beyond a table.
  EXPECT_STREQ(g_pCAGarrison->GetStateName(9), AttributeControl::kUnknownStateName);
  const char* const host[] = {"eThinkGeneral", "eThinkGoingToTarget", "eThinkLoading", "eThinkUnLoading"};
  for (BYTE s = 0; s < kHostStateCount; ++s) EXPECT_STREQ(g_pCAOnGarrison->GetStateName(s), host[s]);
  EXPECT_STREQ(g_pCAOnGarrison->GetStateName(4), AttributeControl::kUnknownStateName);
}

// Goes through the refusals of EnterHost one after the other. The order is tried with the at-once
// flag, so a wrongly accepted one would show up as a unit inside and not as a walk that comes to
// nothing later.
TEST_F(GarrisonTest, EnterHostRefusesWhatTheRulesRefuse) {
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  SEntity* building = Make(TT_BUILDING, 22, 20);
  SEntity* other = Make(TT_BUILDING, 30, 20);
  SEntity* tower = Make(TT_TOWER, 30, 30);
  SEntity* mine = nullptr;
  {
    // The mine's type gets its host shell before the mine is made, so the mine does have a host
    // part. The refusal checked below then comes from the order's kind and not from a missing
    // part.
    SEntityType& gold = w->World().Type(TT_GOLDMINE);
    gold.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
    gold.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
    gold.OnGarrisonShell->cNumMaxGarrisoner = 3;
    mine = Make(TT_GOLDMINE, 20, 30, 0);
  }
  ASSERT_NE(Host(mine), nullptr);
  EXPECT_FALSE(Enter(building, other)) << "no garrison part";
  EXPECT_FALSE(Enter(soldier, nullptr));
  EXPECT_FALSE(Enter(soldier, tower)) << "no host part";
  EXPECT_FALSE(Enter(soldier, soldier));
  EXPECT_FALSE(Enter(soldier, mine)) << "a resource takes kind 4 only";
  ASSERT_TRUE(Enter(soldier, building));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, building));
  EXPECT_FALSE(Enter(soldier, building)) << "its present host";
  // IsGarrisonedIn asks about one particular host: the soldier is inside a building here, and the
  // answer for another building is still no.
  EXPECT_FALSE(g_pCAGarrison->IsGarrisonedIn(soldier, other)) << "garrisoned elsewhere";

  SEntity* second = Make(TT_SOLDIER, 24, 24);
  // A non-zero DeadTime is what marks an entity as dead here. It is set back to 0 afterwards, so
  // the next refusal of the same building can only come from its hit points.
  other->DeadTime = 7;
  EXPECT_FALSE(Enter(second, other, kGarrisonKindTunnel)) << "dead host";
  other->DeadTime = 0;
  // A world-owned host admits nobody below 90 % of its hit points.
  other->Owner = kHostWorldOwner;
  other->fMaxHp = 100.0f;
  // With 100 as the maximum, 89.9 is just under the limit and refused, while 90 is exactly on it
  // and accepted: the lower bound belongs to the accepted range. The refused order must also leave
  // the unit idle, without a half-started walk.
  other->fHp = 89.9f;
  EXPECT_FALSE(Enter(second, other));
  EXPECT_TRUE(g_pCAGarrison->IsIdle(second));
  other->fHp = 90.0f;
  EXPECT_TRUE(Enter(second, other));
}

// One row of the table below. The mask goes into the host's part, the size type and layer are
// written over the unit's own values, and the type decides whether the unit counts as a harvester.
struct SAcceptCase {
  const char* what;
  // The rows use bits 0x01, 0x02 and 0x04 for size types 0 to 2, 0x20 for air units, 0x40 for
  // harvesters only and 0x80 for air units only. So 0x87 is air-only plus the three sizes, and
  // 0xA1 is air-only, air allowed and size 0.
  DWORD allowed;
  BYTE sizeType;
  // 0 stands for a unit on the ground and 1 for one in the air.
  BYTE layer;
  WORD type;
  bool accepted;
};

TEST_F(GarrisonTest, AcceptTestFollowsTheAllowedKinds) {
  const SAcceptCase cases[] = {
      {"ground unit, air-only host", 0x87, 0, 0, TT_SOLDIER, false},
      {"size 0 with bit 0", 0x01, 0, 0, TT_SOLDIER, true},
      {"size 1 without bit 1", 0x05, 1, 0, TT_SOLDIER, false},
      {"size 1 with bit 1", 0x02, 1, 0, TT_SOLDIER, true},
      {"size 2 with bit 2", 0x04, 2, 0, TT_SOLDIER, true},
      {"size 3 never", 0x07, 3, 0, TT_SOLDIER, false},
      {"harvesters only, a soldier", 0x41, 0, 0, TT_SOLDIER, false},
      {"harvesters only, a worker", 0x41, 0, 0, TT_WORKER, true},
      {"air unit without bit 5", 0x01, 0, 1, TT_SOLDIER, false},
      {"air unit, air-only host", 0xA1, 0, 1, TT_SOLDIER, true},
  };
  // One host serves the whole table. Its mask is rewritten for each row, while a new unit is made
  // each time, since size type and layer are changed on the unit itself.
  SEntity* host = Make(TT_BUILDING, 30, 30);
  for (const SAcceptCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* e = Make(c.type, 20, 20);
    e->cSizeType = c.sizeType;
    e->ucLayer = c.layer;
    Host(host)->m_dwAllowedKinds = c.allowed;
    // AcceptTest judges the host alone and CanAccept also asks a linked partner. This host has
    // none, so the two must agree in every row.
    EXPECT_EQ(g_pCAOnGarrison->AcceptTest(host, e), c.accepted);
    EXPECT_EQ(g_pCAOnGarrison->CanAccept(host, e), c.accepted);
  }
  SEntity* soldier = Make(TT_SOLDIER, 20, 22);
  Host(host)->m_dwAllowedKinds = kHostEnterSize0;
  // The first index is the player who looks and the second the one looked at. Only player 1's view
  // of player 2 is set, so the refusal rests on how the host's owner sees the unit's owner.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  SEntity* enemy = Make(TT_SOLDIER, 20, 24, 2);
  EXPECT_FALSE(g_pCAOnGarrison->AcceptTest(host, enemy)) << "the host's owner sees an enemy";
  // 99 is short of the 100 a finished building has, and that alone is enough for a refusal. The
  // value goes back to 100 before the next check, so the two causes are not mixed.
  g_pCAOnBuild->GetOnBuildPart(host)->Progress = 99.0f;
  EXPECT_FALSE(g_pCAOnGarrison->AcceptTest(host, soldier)) << "not ready";
  g_pCAOnBuild->GetOnBuildPart(host)->Progress = 100.0f;
  // The capacity is taken from the host's part, not from the 4 in its type's shell: clearing it
  // here closes this one host.
  Host(host)->m_ucCapacity = 0;
  EXPECT_FALSE(g_pCAOnGarrison->AcceptTest(host, soldier)) << "no capacity";
}

TEST_F(GarrisonTest, ATunnelAcceptsOnlyWhatItsLivePartnerAcceptsToo) {
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  SEntity* a = Make(TT_BUILDING, 30, 20);
  SEntity* b = Make(TT_BUILDING, 40, 20);
  // One call links both ends: the host points at its partner, the partner points back, and the
  // delay of 30 frames is kept for the trip.
  g_pCAOnGarrison->LinkPartner(a, b->Id, 30);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(a), b);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(b), a) << "the partner is stamped with the host";
  EXPECT_EQ(g_pCAOnGarrison->GetTunnelDelay(a), 30u);
  EXPECT_TRUE(g_pCAOnGarrison->CanAccept(a, soldier));
  // With an empty mask the far end takes nobody. AcceptTest on the near end still says yes because
  // it looks no further, and CanAccept says no because a unit going in could not use the other
  // end.
  Host(b)->m_dwAllowedKinds = 0;
  EXPECT_TRUE(g_pCAOnGarrison->AcceptTest(a, soldier));
  EXPECT_FALSE(g_pCAOnGarrison->CanAccept(a, soldier));
  // Without a partner, a live pending partner refuses too.
  SEntity* c = Make(TT_BUILDING, 30, 40);
  // The building named here still has the empty mask from above, which is why it refuses. Once the
  // pending id is emptied, this otherwise ordinary host accepts the soldier again.
  Host(c)->m_eidPendingPartner = b->Id;
  EXPECT_FALSE(g_pCAOnGarrison->CanAccept(c, soldier));
  Host(c)->m_eidPendingPartner = EntityId();
  EXPECT_TRUE(g_pCAOnGarrison->CanAccept(c, soldier));
}

TEST_F(GarrisonTest, FreeSpaceNeverGoesBelowZero) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  // Three units of size 1 are on their way to a host with room for 2. The free space would be 2 -
  // 3 = -1 and is given as 0. A missing host has no free space either.
  Host(host)->m_ucCapacity = 2;
  for (int i = 0; i < 3; ++i) g_pCAOnGarrison->AddComing(host, Make(TT_SOLDIER, 20, static_cast<SHORT>(20 + 2 * i)));
  // This soldier belongs to player 2 and the host to player 1, so the call must leave the list at
  // three entries.
  g_pCAOnGarrison->AddComing(host, Make(TT_SOLDIER, 20, 30, 2));
  EXPECT_EQ(Host(host)->m_Coming.GetCount(), 3) << "only the owner's entities come";
  EXPECT_EQ(g_pCAOnGarrison->GetComingSpace(host), 3);
  EXPECT_EQ(g_pCAOnGarrison->GetFreeSpace(host), 0);
  EXPECT_EQ(g_pCAOnGarrison->GetFreeSpace(nullptr), 0);
}

TEST_F(GarrisonTest, AUnitWalksInStaysInsideAndComesOutOnlyWhenToldTo) {
  SEntity* soldier = Make(TT_SOLDIER, 14, 20);
  SEntity* host = Make(TT_BUILDING, 30, 20);
  // Flags 0 ask for the real walk, from cell 14 to the host at cell 30. Being accepted only sets
  // the unit going; it announces itself to the host in its first frame and is moved from the
  // coming list to the occupants when it is admitted.
  ASSERT_TRUE(Enter(soldier, host, kGarrisonKindOrdinary, 0));
  EXPECT_TRUE(g_pCAGarrison->IsGoingToHost(soldier));
  Frames(1);
  EXPECT_TRUE(Host(host)->m_Coming.Contains(soldier)) << "it announced itself";
  RunUntil([&] { return g_pCAGarrison->GetGarrisonedFlag(soldier); }, 400);
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host));
  // Draining the queue here separates the messages of the entry from those of the exit, which a
  // second call collects near the end.
  const std::vector<BYTE> posted = Posted();
  EXPECT_TRUE(Has(posted, kGarrisonMsgEntered));
  EXPECT_TRUE(Has(posted, kHostMsgFirstIn));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1);
  EXPECT_FALSE(Host(host)->m_Coming.Contains(soldier));
  EXPECT_TRUE(g_pCAGarrison->IsIdle(soldier)) << "kind 0 stays inside, idle";
  EXPECT_FALSE(g_pCAGarrison->CanTakeOrders(soldier));
  EXPECT_TRUE(g_pCAGarrison->IsInStaticHost(soldier));
  // Twenty frames without an order and then the end of the order itself: neither brings the unit
  // out. Being inside is kept apart from having an order, and it takes LeaveHost to change it.
  Frames(20);
  g_pCAGarrison->EndOrder(soldier);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host)) << "ending the order leaves it inside";
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(soldier, 0));
  // Without the at-once flag the exit is only requested. The unit still counts as garrisoned while
  // it is leaving, so the flag has to be waited for.
  EXPECT_TRUE(g_pCAGarrison->IsLeaving(soldier));
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 100);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  Frames(2);
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
  EXPECT_TRUE(Has(Posted(), kGarrisonMsgLeft));
  EXPECT_EQ(g_pCAGarrison->GetHost(soldier), nullptr) << "the order is over";
  EXPECT_FALSE(g_pCAGarrison->LeaveHost(soldier, 0)) << "not inside any more";
  EXPECT_FALSE(g_pCAOnGarrison->HasHadOccupants(host)) << "emptied: the first-admission frame is cleared";
}

TEST_F(GarrisonTest, KindTwoPassesThroughUnlessTheRallyTargetIsTheHostItself) {
  SEntity* host = Make(TT_BUILDING, 30, 20);
  SEntity* through = Make(TT_SOLDIER, 26, 20);
  // Kind 2 goes in and is marked to leave again within the same call, so the unit is inside with
  // the want-to-leave state already set. One frame later it is out, and both messages have been
  // posted.
  ASSERT_TRUE(Enter(through, host, kGarrisonKindPassThrough));
  EXPECT_TRUE(g_pCAGarrison->GetGarrisonedFlag(through));
  EXPECT_EQ(Part(through)->m_ucActionState, eGarrisonWantToUnGarrison);
  Frames(1);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(through)) << "in and out again";
  std::vector<BYTE> posted = Posted();
  EXPECT_TRUE(Has(posted, kGarrisonMsgEntered));
  EXPECT_TRUE(Has(posted, kGarrisonMsgLeft));
  EXPECT_EQ(Host(host)->m_fOccupiedSpace, 0.0f) << "kind 2 takes no room";

  Complexid self;
  self.AssignEntity(host);
  // The last argument 0 makes this the only rally target. A host that rallies to itself tells
  // units passing through to stay, so the second soldier ends up idle inside where the first came
  // straight out.
  g_pCAOnGarrison->SetRally(host, self, 0);
  ASSERT_TRUE(g_pCAOnGarrison->RallyIsSelf(host));
  SEntity* stays = Make(TT_SOLDIER, 26, 22);
  ASSERT_TRUE(Enter(stays, host, kGarrisonKindPassThrough));
  Frames(2);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(stays, host));
  EXPECT_TRUE(g_pCAGarrison->IsIdle(stays));
}

TEST_F(GarrisonTest, AFullHostEndsTheOrderWithMessage30) {
  SEntity* host = Make(TT_BUILDING, 30, 20);
  Host(host)->m_ucCapacity = 1;
  SEntity* first = Make(TT_SOLDIER, 26, 20);
  ASSERT_TRUE(Enter(first, host));
  ASSERT_TRUE(g_pCAGarrison->GetGarrisonedFlag(first));
  // Throws away the messages of the first soldier's entry, so the check for the no-room message
  // can only be met by the second one.
  Posted();
  SEntity* second = Make(TT_SOLDIER, 26, 22);
  // The order is accepted although the only place is taken: EnterHost does not look at the room.
  // The refusal comes later, in the unit's own frames, and ends the order without leaving a host
  // behind as its target.
  ASSERT_TRUE(Enter(second, host, kGarrisonKindOrdinary, 0));
  RunUntil([&] { return g_pCAGarrison->IsIdle(second); }, 60);
  EXPECT_TRUE(g_pCAGarrison->IsIdle(second));
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(second));
  EXPECT_EQ(g_pCAGarrison->GetHost(second), nullptr);
  EXPECT_TRUE(Has(Posted(), kGarrisonMsgNoRoom));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1);
}

TEST_F(GarrisonTest, AHostAdmitsAtMostOneEntityPerIntervalTheOthersWaitInTenFrameSteps) {
  w->World().Type(TT_BUILDING).OnGarrisonShell->dwInPackTimeMs = 1000;  // 30 frames
  SEntity* host = Make(TT_BUILDING, 30, 20);
  SEntity* a = Make(TT_SOLDIER, 26, 20);
  SEntity* b = Make(TT_SOLDIER, 26, 22);
  // Puts the last admission 40 frames back, to frame 60. That is more than the interval of 30, so
  // the first of the two is not held up by an admission that never took place.
  Host(host)->m_dwLastAdmitFrame = Frame() - 40;
  ASSERT_TRUE(Enter(a, host, kGarrisonKindOrdinary, 0));
  ASSERT_TRUE(Enter(b, host, kGarrisonKindOrdinary, 0));
  // 0 means not yet inside, which cannot be mistaken for a real frame because the test starts at
  // frame 100.
  DWORD inA = 0;
  DWORD inB = 0;
  for (int i = 0; i < 120 && (inA == 0 || inB == 0); ++i) {
    Frames(1);
    if (inA == 0 && g_pCAGarrison->GetGarrisonedFlag(a)) inA = Frame();
    if (inB == 0 && g_pCAGarrison->GetGarrisonedFlag(b)) inB = Frame();
  }
  ASSERT_NE(inA, 0u);
  ASSERT_NE(inB, 0u);
  // Either soldier may be let in first, and the frames are unsigned, so the smaller one is taken
  // from the larger.
  const DWORD gap = inB > inA ? inB - inA : inA - inB;
  // The interval sets the lower bound of 30. The waiting unit looks only every 10 frames, so if
  // one try falls just short of the interval, the next comes up to 10 frames later: 30 + 10 gives
  // the upper bound of 40.
  EXPECT_GE(gap, 30u);
  EXPECT_LE(gap, 40u) << "the waiting one tries every 10 frames";
}

TEST_F(GarrisonTest, ALeaverWithoutAFreeCellStaysInsideAndTriesAgain) {
  SEntity* host = Make(TT_BUILDING, 30, 20);
  SEntity* soldier = Make(TT_SOLDIER, 26, 20);
  ASSERT_TRUE(Enter(soldier, host));
  // The path finder is a global that has to be put back. Until that happens only EXPECT checks are
  // used: a failing ASSERT would end the test at once, with the pointer still null.
  IPathFinder* finder = g_pPathFinder;
  g_pPathFinder = nullptr;  // no cell can be tested: every exit is refused
  // The call returns true although nobody can come out: the order to leave is taken and stays in
  // force. The unit keeps its place among the occupants and sleeps until its next try.
  EXPECT_TRUE(g_pCAGarrison->LeaveHost(soldier, kGarrisonFlagAtOnce));
  EXPECT_TRUE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_EQ(Part(soldier)->m_ucActionState, eGarrisonWantToUnGarrison);
  EXPECT_EQ(Part(soldier)->GetState(), CThinker::SLEEP);
  EXPECT_EQ(Part(soldier)->GetSleepFrames(), kGarrisonExitRetryFrames);
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1);
  g_pPathFinder = finder;
  // Nothing is ordered again here. With the path finder back, the sleeping part wakes by itself,
  // finds a cell and leaves.
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 40);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
}

TEST_F(GarrisonTest, AnExitTowardsAWishedPositionTakesTheNearestCell) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  ASSERT_TRUE(Enter(soldier, host));
  MapPos cell;
  // The cell found without a wish is the one to compare with. The search only names a cell and
  // leaves the soldier inside, so it can be repeated with a wish.
  ASSERT_TRUE(Host(host)->FindExitCell(soldier, nullptr, &cell));
  MapPos east = host->mpPos;
  east.sp.x = static_cast<SHORT>(east.sp.x + 12);
  // Only the cell was moved, 12 to the east; this brings the float half of the position along, so
  // that both describe the same place.
  east.FloatFromCell();
  MapPos towards;
  ASSERT_TRUE(Host(host)->FindExitCell(soldier, &east, &towards));
  EXPECT_GT(towards.sp.x, host->mpPos.sp.x);
  // The comparison is strict: the wished exit has to lie closer to the wish than the one chosen
  // without it, which shows that the wish changed the choice.
  EXPECT_LT(MapPos::CellDistance(towards, east), MapPos::CellDistance(cell, east));
  // The host lets the soldier out at that cell.
  Complexid wish;
  wish.AssignMapPos(east);
  // The ground has not changed since the search, so the real exit must end on the very cell that
  // FindExitCell named.
  ASSERT_TRUE(g_pCAOnGarrison->ExitOccupant(host, soldier, &wish, kGarrisonKindOrdinary));
  EXPECT_EQ(soldier->mpPos.sp.x, towards.sp.x);
  EXPECT_EQ(soldier->mpPos.sp.y, towards.sp.y);
  EXPECT_FALSE(g_pCAOnGarrison->ExitOccupant(host, Make(TT_SOLDIER, 20, 20), nullptr, 0)) << "not inside";
}

TEST_F(GarrisonTest, AnOwnerChangingHostPassesToEachOccupantsOwnerAndBackWhenEmptied) {
  // With this flag the host takes the owner of whoever comes in and falls back to the world when
  // it is empty. The buildings of the fixture otherwise keep their owner.
  w->World().Type(TT_BUILDING).OnGarrisonShell->dwFlags = kHostFlagChangesOwner;
  SEntity* host = Make(TT_BUILDING, 30, 30, kHostWorldOwner);
  SEntity* mine = Make(TT_SOLDIER, 26, 30, 1);
  SEntity* theirs = Make(TT_SOLDIER, 26, 34, 2);
  ASSERT_TRUE(Enter(mine, host));
  EXPECT_EQ(host->Owner, 1);
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(mine, kGarrisonFlagAtOnce));
  EXPECT_EQ(host->Owner, kHostWorldOwner);
  ASSERT_TRUE(Enter(theirs, host));
  EXPECT_EQ(host->Owner, 2);
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(theirs, kGarrisonFlagAtOnce));
  ASSERT_TRUE(Enter(mine, host));
  EXPECT_EQ(host->Owner, 1);
  // Player 1 came in twice and player 2 once. The mask has one bit for each player number, so it
  // ends as 2 | 4 = 6; it is not cleared when the host empties, and a second capture by the same
  // player changes nothing.
  EXPECT_EQ(Host(host)->m_dwCaptureMask, (1u << 1) | (1u << 2)) << "each player's capture counts once";
}

// Bit 0x10 of the host's flags is the owner change and nothing else: a
// host without it keeps its owner when another side's unit comes in, and
// neither host is linked to a partner by what comes in.
TEST_F(GarrisonTest, OnlyTheOwnerChangeBitHandsTheHostToItsOccupantsOwner) {
  // The two cases stand side by side on one map: hosts at cells 30 and 50, their soldiers four
  // cells to the west at 26 and 46.
  SHORT x = 30;
  for (const DWORD flags : {DWORD{0}, kHostFlagChangesOwner}) {
    SCOPED_TRACE(flags);
    w->World().Type(TT_BUILDING).OnGarrisonShell->dwFlags = flags;
    SEntity* host = Make(TT_BUILDING, x, 30, kHostWorldOwner);
    SEntity* soldier = Make(TT_SOLDIER, static_cast<SHORT>(x - 4), 30, 2);
    x = static_cast<SHORT>(x + 20);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(Enter(soldier, host));
    EXPECT_EQ(host->Owner, flags != 0 ? 2 : kHostWorldOwner);
    EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(host), nullptr);
    ASSERT_TRUE(g_pCAGarrison->LeaveHost(soldier, kGarrisonFlagAtOnce));
    // Holds in both cases for different reasons: one host never changed hands, the other was given
    // back to the world when its occupant left.
    EXPECT_EQ(host->Owner, kHostWorldOwner);
  }
}

TEST_F(GarrisonTest, AConvertedHostsOccupantsChangeSidesAndGoIntoTheNewHost) {
  SEntity* host = Make(TT_BUILDING, 30, 30, 1);
  SEntity* first = Make(TT_SOLDIER, 26, 30, 1);
  SEntity* second = Make(TT_SOLDIER, 26, 34, 1);
  ASSERT_TRUE(Enter(first, host));
  Frames(40);
  ASSERT_TRUE(Enter(second, host));
  ASSERT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 2);
  // The ids are copied while the soldiers exist. The conversion replaces them by new entities, so
  // afterwards an id can still be asked whether it resolves, while the old pointers are no longer
  // to be used.
  const EntityId oldIds[2] = {first->Id, second->Id};
  SEntity* made = g_pCADie->ConvertOwner(host, 3);
  ASSERT_NE(made, host);
  // Every occupant is a new entity of the new owner, on its way in.
  std::vector<SEntity*> converts;
  SEntitySlotIterator it(nullptr);
  // There is no list of the replacements, so the entity slots are searched for living soldiers of
  // player 3. The test made none for that player, so the two found must be the converted
  // occupants.
  while (SEntity* e = it.Next())
    if (e->wTypeIndex == TT_SOLDIER && e->Owner == 3 && e->DeadTime == 0) converts.push_back(e);
  ASSERT_EQ(converts.size(), 2u);
  for (SEntity* e : converts) EXPECT_EQ(g_pCAGarrison->GetHost(e), made);
  // The converts are not put inside the new host directly. They already have it as their target,
  // but they go in over the following frames, hence the wait.
  RunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(made) == 2; }, 400);
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(made), 2);
  for (SEntity* e : converts) EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(e, made));
  // The old host and its old occupants are gone.
  EXPECT_EQ(oldIds[0].Resolve(), nullptr);
  EXPECT_EQ(oldIds[1].Resolve(), nullptr);
}

TEST_F(GarrisonTest, ATunnelTripWaitsForTheBuiltPartnerThenTheDelay) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 20);
  SEntity* soldier = Make(TT_SOLDIER, 16, 20);
  ASSERT_TRUE(Enter(soldier, a));
  // The order was given as an ordinary one. The link of the host turns it into a tunnel trip, and
  // the unit is in the teleporting state as soon as it is in.
  EXPECT_EQ(Part(soldier)->GetGarrisonTarget()->type, kGarrisonKindTunnel) << "a linked host makes it kind 1";
  ASSERT_EQ(Part(soldier)->m_ucActionState, eGarrisonTeleporting);
  // Half finished, the far end cannot let anybody out. The unit stays inside, tries again after
  // each sleep, and every try moves its wait stamp forward.
  g_pCAOnBuild->GetOnBuildPart(b)->Progress = 50.0f;
  Frames(1);
  DWORD stamp = Part(soldier)->m_dwTunnelWaitFrame;
  EXPECT_EQ(Part(soldier)->GetState(), CThinker::SLEEP);
  EXPECT_EQ(Part(soldier)->GetSleepFrames(), kGarrisonRetryFrames);
  Frames(35);
  EXPECT_GT(Part(soldier)->m_dwTunnelWaitFrame, stamp) << "stamped again while the partner is unbuilt";
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, a));
  g_pCAOnBuild->GetOnBuildPart(b)->Progress = 100.0f;
  // Read again now that the partner is finished: the 20 frames of the link are counted from the
  // last stamp, not from the moment the unit went in.
  stamp = Part(soldier)->m_dwTunnelWaitFrame;
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 80);
  ASSERT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_GE(Frame(), stamp + 20);
  EXPECT_LT(MapPos::CellDistance(soldier->mpPos, b->mpPos), 8.0f) << "out at the partner";
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(a), 0);
  // The traveller is never an occupant of the far end: it leaves the near host's list and stands
  // in the world beside the partner.
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(b), 0);
}

TEST_F(GarrisonTest, ADestroyedMovingHostCostsHalfTheHitPointsAndKillsTheWeak) {
  SEntity* transport = Make(TT_ARCHER, 30, 30);
  SEntity* strong = Make(TT_SOLDIER, 28, 30);
  SEntity* weak = Make(TT_SOLDIER, 28, 32);
  for (SEntity* e : {strong, weak}) e->fMaxHp = 100.0f;
  strong->fHp = 100.0f;
  weak->fHp = 40.0f;
  ASSERT_TRUE(Enter(strong, transport));
  ASSERT_TRUE(Enter(weak, transport));
  ASSERT_EQ(g_pCAOnGarrison->GetOccupantCount(transport), 2);
  // The transport is not destroyed here. Clearing the part's target has the same effect for the
  // occupant as losing its host, without the rest of a death taking place.
  Part(strong)->m_pTarget->Clear();
  Part(weak)->m_pTarget->Clear();
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(strong));
  // The loss is half of the maximum and not of what is left: 100 - 50 leaves 50, and 40 - 50 falls
  // below zero, where half of the remaining 40 would have left 20.
  EXPECT_EQ(strong->fHp, 50.0f);
  EXPECT_LE(weak->fHp, 0.0f);
  EXPECT_TRUE(g_pCADie->IsDying(weak) || weak->DeadTime != 0);
  EXPECT_FALSE(g_pCADie->IsDying(strong));
}

TEST_F(GarrisonTest, CareSpendsTheHostsManaOnlyAboveOne) {
  OnGarrisonShell& shell = *w->World().Type(TT_BUILDING).OnGarrisonShell;
  shell.fHpRechargeRatio = 1.0f;
  shell.dwRechargeSpeed = 2;  // 0.02 mana a frame
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  soldier->fMaxHp = 100.0f;
  soldier->fHp = 50.0f;
  host->fMaxMana = 10.0f;
  // The host gives care only above 1 mana, so exactly 1 is the largest value at which nothing may
  // happen.
  host->fMana = 1.0f;
  ASSERT_TRUE(Enter(soldier, host));
  Frames(3);
  EXPECT_EQ(soldier->fHp, 50.0f) << "mana at 1 gives nothing";
  host->fMana = 5.0f;
  // Wakes the host's part so that the next frame does a step of care. Exactly one frame then gives
  // one step: 0.02 mana is spent and, at a ratio of 1, 0.02 hit points are gained, so 50 becomes
  // 50.02 and 5 becomes 4.98.
  Host(host)->Activate();
  Frames(1);
  EXPECT_FLOAT_EQ(soldier->fHp, 50.02f);
  EXPECT_FLOAT_EQ(host->fMana, 4.98f);
}

TEST_F(GarrisonTest, TheHostsOwnOrdersLoadAndUnload) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* a = Make(TT_SOLDIER, 26, 30);
  SEntity* b = Make(TT_SOLDIER, 26, 32);
  Complexid target;
  target.AssignEntity(a);
  // For loading, the target is the unit to fetch, and the host makes it come in. For unloading
  // further down, the host names itself as the target and lets everyone out.
  ASSERT_TRUE(g_pCAOnGarrison->SetHostOrder(host, target, kHostOrderLoad, 0));
  Frames(2);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(a, host));
  ASSERT_TRUE(Enter(b, host));
  target.AssignEntity(host);
  ASSERT_TRUE(g_pCAOnGarrison->SetHostOrder(host, target, kHostOrderUnload, 0));
  RunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(host) == 0; }, 30);
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
  // One more frame lets the host notice that nobody is left and return to its general state.
  Frames(1);
  EXPECT_EQ(Host(host)->m_ucActionState, eHostGeneral);
  EXPECT_FALSE(g_pCAOnGarrison->SetHostOrder(a, target, kHostOrderLoad, 0)) << "no host part";
}

TEST_F(GarrisonTest, SetRallyRespectsTheNoRallyFlagAndAppends) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  Complexid p1 = w->World().CellTarget(10, 10);
  Complexid p2 = w->World().CellTarget(12, 10);
  g_pCAOnGarrison->SetRally(host, p1, 0);
  // The last argument chooses between adding and replacing: 1 puts the point behind the first, and
  // the 0 used further down throws both away and leaves one.
  g_pCAOnGarrison->SetRally(host, p2, 1);
  // BeginTargetList and NextTarget walk the list with a position kept for the host. The walk ends
  // with an invalid target, not with a return to the first.
  EXPECT_TRUE(g_pCAOnGarrison->BeginTargetList(host).Equals(p1));
  EXPECT_TRUE(g_pCAOnGarrison->NextTarget(host).Equals(p2));
  EXPECT_FALSE(g_pCAOnGarrison->NextTarget(host).IsValid());
  g_pCAOnGarrison->SetRally(host, p2, 0);
  EXPECT_EQ(Host(host)->m_Rally.size(), 1u);
  SEntity* locked = Make(TT_BUILDING, 40, 40);
  Host(locked)->m_Rally.clear();
  // The flag is set on the shell behind the part, which the part hands out as const. The shell
  // belongs to the type and not to this one building, so the flags are put back to 0 at the end.
  const_cast<OnGarrisonShell*>(Host(locked)->GetShell())->dwFlags = kHostFlagNoRally;
  g_pCAOnGarrison->SetRally(locked, p1, 0);
  EXPECT_TRUE(Host(locked)->m_Rally.empty());
  const_cast<OnGarrisonShell*>(Host(locked)->GetShell())->dwFlags = 0;
}

TEST_F(GarrisonTest, OccupantsMayShootWhenTheirAttackKindsMeetTheHosts) {
  OnGarrisonShell& shell = *w->World().Type(TT_BUILDING).OnGarrisonShell;
  // The host allows kind 0x02 and the unit has 0x06. One common bit is enough: 0x02 & 0x06 is
  // 0x02, so the occupant may shoot.
  shell.cAttackTypeFlags = 0x02;
  GarrisonShell& unit = *w->World().Type(TT_SOLDIER).GarrisonShell;
  unit.cAttackTypeFlags = 0x06;
  unit.cAttackPower = 3;
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  ASSERT_TRUE(Enter(soldier, host));
  EXPECT_TRUE(g_pCAOnGarrison->OccupantCanShoot(host, soldier));
  EXPECT_TRUE(GetCommandServices()->OccupantCanShoot(host, soldier));
  host->PauseCount = 1;
  EXPECT_FALSE(g_pCAOnGarrison->OccupantCanShoot(host, soldier));
  // Each obstacle is taken away before the next one is set, so every refusal has exactly one
  // cause. The last of them is a unit without attack power.
  host->PauseCount = 0;
  shell.dwFlags = kHostFlagNoShooting;
  EXPECT_FALSE(g_pCAOnGarrison->OccupantCanShoot(host, soldier));
  shell.dwFlags = 0;
  unit.cAttackPower = 0;
  EXPECT_FALSE(g_pCAOnGarrison->OccupantCanShoot(host, soldier));
}

TEST_F(GarrisonTest, AWorkerEntersAGoldMineWorksInsideAndComesOutTowardsHome) {
  SEntityType& worker = w->World().Type(TT_WORKER);
  for (int k = 0; k < kHarvestKindCount; ++k) {
    worker.HarvestShell->CarryableAmount[k] = 10.0f;
    // Together with the mine's speed of 4 this gives 2 gold a frame, so a full load of 10 takes
    // about five frames. The check on the frames spent inside allows one less.
    worker.HarvestShell->WorkTime[k] = kHarvestRateFactor / 2.0f;
  }
  SEntityType& gold = w->World().Type(TT_GOLDMINE);
  gold.fP.Hp = 0.0f;
  gold.OnHarvestShell->fResourceAmount = 500.0f;
  gold.OnHarvestShell->fHarvestSpeed = 4.0f;
  gold.OnHarvestShell->cResourceType = kResourceKindGold;
  gold.OnHarvestShell->cWorkSpace = 3;
  gold.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  gold.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
  gold.OnGarrisonShell->cNumMaxGarrisoner = 3;
  SEntity* home = Make(TT_BUILDING, 14, 20);
  // The bit 8 shifted by the resource kind marks a building as a place where that kind may be
  // delivered. Without it the miner would have nowhere to take the gold.
  home->dwFlags2 |= 8u << kResourceKindGold;
  SEntity* mine = Make(TT_GOLDMINE, 30, 20, 0);
  // Next to the mine: the walk to a resource ends at the weapon's range.
  SEntity* miner = Make(TT_WORKER, 29, 20);
  // The stock is global and is not reset between tests, so only the difference counts.
  const float before = g_aPlayerRecords[1].afResources[kResourceKindGold];
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(miner, mine, 0, 0, 0));
  bool wasInside = false;
  int inside = 0;
  // Runs until the load has been paid in. While the miner is inside, it must be the mine's one
  // occupant in every frame, and not merely a unit standing next to it.
  for (int i = 0; i < 1500 && g_aPlayerRecords[1].afResources[kResourceKindGold] == before; ++i) {
    Frames(1);
    if (g_pCAGarrison->IsGarrisonedIn(miner, mine)) {
      wasInside = true;
      ++inside;
      EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(mine), 1);
    }
  }
  EXPECT_TRUE(wasInside);
  EXPECT_GE(inside, 4) << "10 gold at 2 a frame";
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(miner));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(mine), 0);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindGold] - before, 10.0f);
  // What the mine lost is what the player gained: 500 - 10 leaves 490, and nothing was taken twice
  // or lost on the way.
  EXPECT_EQ(g_pCAOnGather->GetAmount(mine), 490.0f);
}

TEST_F(GarrisonTest, TheTrackMarksTheEntryAndTheExitAndSleepsWhileInside) {
  auto shell = std::make_unique<TrackShell>();
  shell->dwNumMaxNode = 16;
  shell->dwMaxLifeTime = 100000;
  // Set before the soldier is made, because the track part is created from the type's shell
  // together with the entity.
  w->World().Type(TT_SOLDIER).TrackShell = std::move(shell);
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  CTrackPart* track = g_pCATrack->GetTrackPart(soldier);
  ASSERT_NE(track, nullptr);
  const DWORD before = track->GetNodeCount();
  ASSERT_TRUE(Enter(soldier, host));
  const DWORD inside = track->GetNodeCount();
  EXPECT_GE(inside, before + 1) << "a node and an empty node at the entry";
  // Wakes the track by hand to show that thinking inside a host adds no node: it only goes back to
  // sleep for 10 frames.
  track->Activate();
  Frames(1);
  EXPECT_EQ(track->GetState(), CThinker::SLEEP);
  EXPECT_EQ(track->GetSleepFrames(), 10);
  EXPECT_EQ(track->GetNodeCount(), inside) << "nothing is added inside";
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(soldier, kGarrisonFlagAtOnce));
  EXPECT_EQ(track->GetNodeCount(), inside + 1) << "the exit adds a node";
}

TEST_F(GarrisonTest, AResourceHostHasRoomWhileItsOccupantsAreFewerThanItsPlaces) {
  SEntityType& gold = w->World().Type(TT_GOLDMINE);
  // The mine has one place to work but room for three as a host. The smaller number decides: with
  // one worker inside, the second is refused although two host places are free.
  gold.OnHarvestShell->cWorkSpace = 1;
  gold.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  gold.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
  gold.OnGarrisonShell->cNumMaxGarrisoner = 3;
  SEntity* mine = Make(TT_GOLDMINE, 30, 30, 0);
  SEntity* first = Make(TT_WORKER, 28, 30);
  SEntity* second = Make(TT_WORKER, 28, 32);
  EXPECT_TRUE(g_pCAOnGather->HasRoomFor(mine, first));
  ASSERT_TRUE(Enter(first, mine, kGarrisonKindResource));
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(first, mine));
  EXPECT_FALSE(g_pCAOnGather->HasRoomFor(mine, second)) << "one place, one occupant";
  EXPECT_FALSE(g_pCAOnGarrison->CanEnterNow(mine, second, kGarrisonKindResource));
}

TEST_F(GarrisonTest, EjectBringsAnOccupantOutAtOnceAndEndsTheOrder) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  ASSERT_TRUE(Enter(soldier, host));
  // No frame runs between the call and the checks: the exit, the idle state and the emptied target
  // are all the work of Eject itself. LeaveHost without the at-once flag only makes the request.
  g_pCAGarrison->Eject(soldier);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_TRUE(g_pCAGarrison->IsIdle(soldier));
  EXPECT_EQ(g_pCAGarrison->GetHost(soldier), nullptr);
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
  // Everyone out: the host's own eject.
  SEntity* a = Make(TT_SOLDIER, 26, 32);
  SEntity* b = Make(TT_SOLDIER, 26, 34);
  ASSERT_TRUE(Enter(a, host));
  Frames(1);
  ASSERT_TRUE(Enter(b, host));
  g_pCAOnGarrison->EjectAll(host);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(a));
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(b));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
}

TEST_F(GarrisonTest, PartnersMoveToANewHostAndAKilledHostTakesItsPartnerAlong) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 40, 40);
  SEntity* c = Make(TT_BUILDING, 20, 40);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 12);
  g_pCAOnGarrison->SetRally(a, w->World().CellTarget(5, 5), 0);
  // The new host comes first, the old one second. The links are moved and not copied: the partner
  // points back at the new host, and the old one is left without partner and without rally points.
  g_pCAOnGarrison->TransferLinks(c, a);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(c), b);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(b), c);
  EXPECT_EQ(g_pCAOnGarrison->GetTunnelDelay(c), 12u);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(a), nullptr);
  EXPECT_EQ(Host(c)->m_Rally.size(), 1u);
  EXPECT_TRUE(Host(a)->m_Rally.empty());
  // Kills the entity at the other end and spares the host it is called for.
  g_pCAOnGarrison->KillPartner(c, 0, 1, nullptr);
  EXPECT_TRUE(g_pCADie->IsDying(b) || b->DeadTime != 0);
  EXPECT_FALSE(g_pCADie->IsDying(c));
}

TEST_F(GarrisonTest, TheNearestBuiltDropSiteOfTheOwnerTakesTheKind) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* near = Make(TT_BUILDING, 26, 20);
  SEntity* far = Make(TT_BUILDING, 40, 20);
  // Closer to the worker than the building called far, and marked for wood like the other two, but
  // owned by player 2. It must not be chosen even when the nearest site of the worker's owner
  // drops out.
  SEntity* foreign = Make(TT_BUILDING, 22, 24, 2);
  for (SEntity* e : {near, far, foreign}) e->dwFlags2 |= 8u << kResourceKindWood;
  EXPECT_EQ(g_pCAOnGarrison->FindNearestDropSite(worker, kResourceKindWood), near);
  EXPECT_EQ(g_pCAOnGarrison->FindNearestDropSite(worker, kResourceKindGold), nullptr);
  // Halfway built, the nearest site no longer counts, and the search goes on to the next one, 20
  // cells away, instead of giving up.
  g_pCAOnBuild->GetOnBuildPart(near)->Progress = 50.0f;
  EXPECT_EQ(g_pCAOnGarrison->FindNearestDropSite(worker, kResourceKindWood), far);
}

TEST_F(GarrisonTest, TheDumpsShowStateOccupantsAndComing) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  SEntity* coming = Make(TT_SOLDIER, 10, 10);
  ASSERT_TRUE(Enter(soldier, host));
  g_pCAOnGarrison->AddComing(host, coming);
  std::string text;
  g_pCAOnGarrison->DumpHost(host, text);
  // The searched texts include the line break and the indentation, so the layout of the dump is
  // part of what is checked.
  EXPECT_NE(text.find("\n OnGarrison"), std::string::npos);
  EXPECT_NE(text.find("\n    ActionState:   eThinkGeneral"), std::string::npos);
  EXPECT_NE(text.find("\n    Garrisoners num:  1"), std::string::npos);
  EXPECT_NE(text.find("\n      Garrisoner:  eid: " + std::to_string(soldier->Id.wId) + " name: "), std::string::npos);
  EXPECT_NE(text.find("\n      Coming    :  eid: " + std::to_string(coming->Id.wId) + " name: "), std::string::npos);
  // An idle part shows only its base; a busy one its state and flag.
  std::string idle;
  Part(soldier)->Dump(idle);
  EXPECT_EQ(idle.find("Garrisoned"), std::string::npos);
  // Without the at-once flag the soldier is still inside but no longer idle, which is the state in
  // which the dump shows both the action state and the garrisoned flag as 1.
  g_pCAGarrison->LeaveHost(soldier, 0);
  std::string busy;
  Part(soldier)->Dump(busy);
  EXPECT_NE(busy.find("\n    ActionState:   eThinkWantTorrrison\n    Garrisoned 1"), std::string::npos);
}

TEST_F(GarrisonTest, AUnitSavedInATunnelKeepsItsTunnelWaitAndLeavesAfterTheDelayFromIt) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 40);
  SEntity* soldier = Make(TT_SOLDIER, 16, 20);
  ASSERT_TRUE(Enter(soldier, a));
  g_pCAOnBuild->GetOnBuildPart(b)->Progress = 50.0f;
  // More than a retry sleep passes while the partner is unfinished, so the wait stamp moves past
  // the frame in which the unit went in. The two values must differ, or a load that mixed them up
  // would go unnoticed.
  Frames(31);
  g_pCAOnBuild->GetOnBuildPart(b)->Progress = 100.0f;
  Frames(3);
  const DWORD stamp = Part(soldier)->m_dwTunnelWaitFrame;
  const DWORD switched = Part(soldier)->m_dwSwitchFrame;
  ASSERT_GT(stamp, switched) << "stamped again while the partner was unbuilt";
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // The game goes on elsewhere; then the save comes back.
  Part(soldier)->m_dwTunnelWaitFrame = 0;
  Part(soldier)->m_dwSwitchFrame = 0;
  // Both stamps were cleared on the living unit after the save, so the values found after this
  // call can only come from the saved bytes.
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  EXPECT_EQ(Part(soldier)->m_dwTunnelWaitFrame, stamp);
  EXPECT_EQ(Part(soldier)->m_dwSwitchFrame, switched);
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 100);
  ASSERT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_GE(Frame(), stamp + 40);
  // The unit only looks when it wakes, so it may be late by one retry sleep, but not by more.
  // Counted from the moment of the load, the wait would come out longer.
  EXPECT_LE(Frame(), stamp + 40 + kGarrisonRetryFrames);
}

TEST_F(GarrisonTest, ALoadedHostLinksItsTunnelAgain) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 15);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  Host(a)->m_eidPartner = EntityId();
  Host(b)->m_eidPartner = EntityId();
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  // A load does not link the two ends directly. It leaves the saved partner as a pending id and
  // wakes the host, whose next frame makes the link in both directions again.
  EXPECT_EQ(Host(a)->m_eidPendingPartner.Resolve(), b);
  EXPECT_NE(Host(a)->GetState(), CThinker::IDLE) << "woken to link again";
  Frames(1);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(a), b);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(b), a);
  EXPECT_EQ(Host(a)->m_eidPendingPartner.Resolve(), nullptr) << "forgotten from frame 3 on";
}

TEST_F(GarrisonTest, AnOccupantWhoseHostIsGoneDiesAndOneOnItsWayGivesUp) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* inside = Make(TT_SOLDIER, 26, 30);
  SEntity* walking = Make(TT_SOLDIER, 10, 30);
  ASSERT_TRUE(Enter(inside, host));
  ASSERT_TRUE(Enter(walking, host, kGarrisonKindOrdinary, 0));
  // Both targets name a slot that holds another entity now.
  for (SEntity* e : {inside, walking}) {
    // The id now has another unique number than the entity in that slot, so it no longer resolves,
    // although the building itself is untouched.
    Part(e)->m_pTarget->target.eid.uqId += 1000;
    Part(e)->Activate();
  }
  // Copied before the frame runs, because the soldier inside may be gone afterwards and its
  // pointer must not be read. Resolving the id gives null in that case.
  const EntityId insideId = inside->Id;
  Frames(1);
  // A forced kill of an entity out of the world takes it at once.
  SEntity* left = insideId.Resolve();
  EXPECT_TRUE(left == nullptr || g_pCADie->IsDying(left) || left->DeadTime != 0);
  EXPECT_FALSE(g_pCADie->IsDying(walking));
  EXPECT_TRUE(g_pCAGarrison->IsIdle(walking));
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(walking));
}

TEST_F(GarrisonTest, GarrisonAndUngarrisonOrdersRunThroughTheCommandQueue) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 24, 30);
  CEntityRefArray alone;
  alone.Add(NEntityRefs::ToRef(soldier->Id));
  CommandContainer* commands = w->Server()->GetCommandContainer();
  commands->IssueGarrison(alone, 1, 0, 0, CommandContainer::TargetOf(host));
  RunUntil([&] { return g_pCAGarrison->GetGarrisonedFlag(soldier); }, 200);
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host));
  // The unit is inside before its order is removed from the queue; two further frames let the
  // command side see this and drop the finished order.
  Frames(2);
  EXPECT_EQ(g_pACommand->GetQueueLength(soldier), 0u) << "the garrison order finished when it was inside";
  // The empty target means no wished position: the unit comes out wherever the host finds a cell.
  commands->IssueUnGarrison(alone, 1, 0, 0, Complexid());
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 100);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  Frames(2);
  EXPECT_EQ(g_pACommand->GetQueueLength(soldier), 0u) << "the ungarrison order finished when it was out";
}

TEST_F(GarrisonTest, AnOccupantLeavingGoesOnToTheHostsRallyTargetsAsOrders) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* next = Make(TT_BUILDING, 44, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  ASSERT_TRUE(Enter(soldier, host));
  Complexid self;
  self.AssignEntity(host);
  Complexid other;
  other.AssignEntity(next);
  g_pCAOnGarrison->SetRally(host, w->World().CellTarget(30, 44), 0);
  // The host itself stands between the two other targets, so skipping it must not end the walk
  // through the list. The first call replaces the rally list and the later two append to it.
  g_pCAOnGarrison->SetRally(host, self, 1);
  g_pCAOnGarrison->SetRally(host, other, 1);
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(soldier, kGarrisonFlagAtOnce));
  ASSERT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  Frames(3);
  // The position becomes a move, the host itself is skipped, and the
  // host that accepts it a garrison order.
  EXPECT_EQ(g_pACommand->CountOfType(soldier, eCmdMove), 1u);
  EXPECT_EQ(g_pACommand->CountOfType(soldier, eCmdGarrison), 1u);
  EXPECT_EQ(g_pACommand->GetQueueLength(soldier), 2u);
}

// ---------------------------------------------------------------- records

// The hand-made record of a garrisoned soldier's part: thinker (sleep 0,
// IDLE), the target's base record (58 zero bytes: no host), approach flags
// 0x21, no rally (37 zero bytes), action frame 9, state 3, then garrisoned
// 1, in/out frame 200, tunnel-wait frame 215, entry flag 0, shell values
// 1, 7, 8.
std::vector<BYTE> GarrisonRecordFixture() {
  // The fields are appended in the order in which the part is read. The sizes add up to 2 for the
  // thinker, 58 and 41 for the target, 5 for action frame and state and 26 for the part's own
  // fields, 132 bytes together.
  std::vector<BYTE> bytes = {0, 0};
  bytes.resize(bytes.size() + kAttributeTargetRecordSize, 0);
  PutU32(bytes, 0x21);
  bytes.resize(bytes.size() + 37, 0);
  PutU32(bytes, 9);
  bytes.push_back(3);
  bytes.push_back(1);
  PutU32(bytes, 200);
  PutU32(bytes, 215);
  bytes.push_back(0);
  PutU32(bytes, 1);
  PutU32(bytes, 7);
  PutU32(bytes, 8);
  PutU32(bytes, 0xFFFFFFFFu);  // no place among the thinkers: resting
  return bytes;
}

TEST_F(GarrisonTest, TheGarrisonRecordKeepsTheTunnelWaitStamp) {
  const std::vector<BYTE> bytes = GarrisonRecordFixture();
  ASSERT_EQ(bytes.size(), 2 + kAttributeTargetRecordSize + kGarrisonTargetExtraSize + 5 + kGarrisonPartFieldsSize);
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCAGarrison->SerializeEntityData(soldier, in);
  // Nothing may be left over: a field read too short would shift everything behind it, and the
  // trailing bytes would show it.
  EXPECT_EQ(in.GetRemaining(), 0u);
  const GarrisonPart* part = Part(soldier);
  EXPECT_EQ(part->m_bGarrisoned, 1);
  EXPECT_EQ(part->m_dwSwitchFrame, 200u);
  EXPECT_EQ(part->m_dwTunnelWaitFrame, 215u);
  // Frames are turned into milliseconds at 30 a second and cut to a whole number: 215 * 33.333332
  // is about 7166.67 and gives 7166.
  EXPECT_EQ(g_pCAGarrison->GetTunnelWaitTime(soldier), static_cast<DWORD>(215 * 33.333332f));
  EXPECT_EQ(part->GetGarrisonTarget()->m_dwApproachFlags, 0x21u);
  EXPECT_EQ(part->m_adwShellValues[1], 7u);
  EXPECT_EQ(part->m_adwShellValues[2], 8u);
  EXPECT_EQ(part->m_ucActionState, eGarrisonGarrisoned);
  ExpectHarvestRecordBytes(g_pCAGarrison, soldier, Make(TT_SOLDIER, 30, 30), bytes);
  // States 0 to 8 are read; 9 is refused.
  std::vector<BYTE> bad = bytes;
  // 2 + 58 + 41 + 4 = 105: the state byte lies behind the thinker, both parts of the target and
  // the four bytes of the action frame. The check below makes sure the fixture's 3 is really found
  // there.
  const std::size_t stateAt = 2 + kAttributeTargetRecordSize + kGarrisonTargetExtraSize + 4;
  ASSERT_EQ(bad[stateAt], 3);
  bad[stateAt] = 8;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAGarrison, Make(TT_SOLDIER, 32, 30), bad.data(), bad.size()), 0u);
  bad[stateAt] = 9;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAGarrison, Make(TT_SOLDIER, 34, 30), bad.data(), bad.size()), XXX_E_BADFORMAT);
}

// A host record: thinker, empty target (58 zero bytes), action frame 4,
// state 0; mask 1, capacity 4, delay 99999, spare 0, admission 120, exit
// 130, lock 0, occupied 1.0, care 0, first admission 120, capture 2, shell
// byte 0; one occupant; one unit on its way in; no partner, no pending
// one; one rally point; no place among the thinkers.
std::vector<BYTE> HostRecordFixture(const EntityId& occupant, const EntityId& coming, const MapPos& rally) {
  // The fixed fields come to 39 bytes. With 2 + 58 + 5 in front, two lists of one id (12 each),
  // two empty ids (16), the rally count (4), one point (37) and the closing 4, the record has 189
  // bytes.
  std::vector<BYTE> bytes = {0, 0};
  bytes.resize(bytes.size() + kAttributeTargetRecordSize, 0);
  PutU32(bytes, 4);
  bytes.push_back(0);
  PutU32(bytes, 1);
  bytes.push_back(4);
  PutU32(bytes, 99999);
  PutU32(bytes, 0);
  PutU32(bytes, 120);
  PutU32(bytes, 130);
  PutU32(bytes, 0);
  // The bits of the float 1.0, the room taken by the one occupant.
  PutU32(bytes, 0x3F800000u);
  bytes.push_back(0);
  PutU32(bytes, 120);
  PutU32(bytes, 2);
  bytes.push_back(0);
  // A list is its count followed by eight bytes for each id: the kind, a zero byte, the 16-bit
  // slot number low byte first, and the unique number.
  PutU32(bytes, 1);
  bytes.push_back(static_cast<BYTE>(occupant.kind));
  bytes.push_back(0);
  bytes.push_back(static_cast<BYTE>(occupant.wId));
  bytes.push_back(static_cast<BYTE>(occupant.wId >> 8));
  PutU32(bytes, occupant.uqId);
  PutU32(bytes, 1);
  bytes.push_back(static_cast<BYTE>(coming.kind));
  bytes.push_back(0);
  bytes.push_back(static_cast<BYTE>(coming.wId));
  bytes.push_back(static_cast<BYTE>(coming.wId >> 8));
  PutU32(bytes, coming.uqId);
  // Two empty ids of eight bytes each, for the partner and the pending partner.
  bytes.resize(bytes.size() + 16, 0);
  PutU32(bytes, 1);
  // One rally point takes 37 bytes: 1 for the kind, 8 for the map's id, 6 for the three cell
  // values, 2 of filling, 12 for the three floats and 8 zero bytes at the end.
  bytes.push_back(Complexid::KIND_MAPPOS);
  const EntityId& map = rally.eidMap;
  bytes.push_back(static_cast<BYTE>(map.kind));
  bytes.push_back(0);
  bytes.push_back(static_cast<BYTE>(map.wId));
  bytes.push_back(static_cast<BYTE>(map.wId >> 8));
  PutU32(bytes, map.uqId);
  for (SHORT v : {rally.sp.x, rally.sp.y, rally.sp.level}) {
    bytes.push_back(static_cast<BYTE>(v));
    // Turned into an unsigned value before the shift, so the upper byte is taken from the plain
    // bit pattern, for a negative cell value too.
    bytes.push_back(static_cast<BYTE>(static_cast<WORD>(v) >> 8));
  }
  bytes.resize(bytes.size() + 2, 0);
  for (float f : {rally.fp.x, rally.fp.y, rally.fp.z}) {
    DWORD bits = 0;
    // Copies the float's bits into an integer of the same size; a cast would convert the number
    // instead of keeping its pattern.
    std::memcpy(&bits, &f, 4);
    PutU32(bytes, bits);
  }
  bytes.resize(bytes.size() + 8, 0);
  PutU32(bytes, 0xFFFFFFFFu);  // no place among the thinkers: resting
  return bytes;
}

// The code of a read of the controller's record in a game's load (mode 3,
// with the load's remap in place), 0 when it is read whole.
DWORD GarrisonLoadCode(AttributeControl* control, SEntity* entity, const std::vector<BYTE>& bytes) {
  // The global points at this local table only during the read. A refused record ends in the catch
  // below, so the old pointer is put back in that case too and does not stay on a table that is
  // about to vanish.
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  CWorldStream in(3, bytes.data(), bytes.size());
  DWORD code = 0;
  try {
    control->SerializeEntityData(entity, in);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  g_pLoadRemap = before;
  return code;
}

// Read from a game's save, an occupant's switch and tunnel-wait frames may
// not lie after the save's frame, and a host's tunnel delay stays within
// the frame range: each at its limit and one past.
TEST_F(GarrisonTest, FramesAndTheTunnelDelayOfALoadedRecordAreInRange) {
  // Later than the stamps written by the two fixtures, which reach up to frame 215. Without this,
  // the records would already be refused for the values that the cases leave alone.
  w->SetFrame(300);
  const DWORD now = XxxGetGameServerFrame();
  std::vector<BYTE> occupant = GarrisonRecordFixture();
  // 2 + 58 + 41 + 5 = 106 is the garrisoned byte, the first of the part's own fields. The switch
  // frame follows at 107 and the tunnel wait at 111.
  const std::size_t base = 2 + kAttributeTargetRecordSize + kGarrisonTargetExtraSize + 5;
  occupant[base] = 0;  // not inside a host: the frames alone are read
  const struct {
    const char* name;
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"switch at the save's frame", base + 1, now, 0},
      {"switch one after it", base + 1, now + 1, XXX_E_BADFORMAT},
      {"tunnel wait at the save's frame", base + 5, now, 0},
      {"tunnel wait one after it", base + 5, now + 1, XXX_E_BADFORMAT},
  };
  SHORT x = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = occupant;
    // Overwrites the four bytes of one stamp, lowest byte first, in a copy of the record, so each
    // case differs from the good record in a single field.
    for (int i = 0; i < 4; ++i) bytes[c.at + static_cast<std::size_t>(i)] = static_cast<BYTE>(c.value >> (8 * i));
    EXPECT_EQ(GarrisonLoadCode(g_pCAGarrison, Make(TT_SOLDIER, x, 20), bytes), c.code);
    x = static_cast<SHORT>(x + 4);
  }
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  SEntity* walker = Make(TT_SOLDIER, 10, 10);
  const std::vector<BYTE> host = HostRecordFixture(soldier->Id, walker->Id, w->World().CellTarget(12, 14).mpPos);
  // 2 + 58 + 5 leads to the fixed fields; 4 for the mask and 1 for the capacity are skipped, which
  // gives 70. There the check below finds 0x9F, the lowest byte of 99999 (0x1869F).
  const std::size_t delayAt = 2 + kAttributeTargetRecordSize + 5 + 4 + 1;
  ASSERT_EQ(host[delayAt], 0x9F) << "the fixture's delay, 99999";
  for (const auto& [delay, code] :
       {std::pair{kSavedFrameSpanLimit, 0u}, std::pair{kSavedFrameSpanLimit + 1, XXX_E_BADFORMAT}}) {
    // The limit itself is still read and the next higher value is refused, so the limit belongs to
    // the accepted range.
    std::vector<BYTE> bytes = host;
    for (int i = 0; i < 4; ++i) bytes[delayAt + static_cast<std::size_t>(i)] = static_cast<BYTE>(delay >> (8 * i));
    EXPECT_EQ(GarrisonLoadCode(g_pCAOnGarrison, Make(TT_BUILDING, x, 40), bytes), code) << delay;
    x = static_cast<SHORT>(x + 10);
  }
}

TEST_F(GarrisonTest, TheHostRecordReadsByItsLayoutAndRefusesCutAndOverlongLists) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  SEntity* walker = Make(TT_SOLDIER, 10, 10);
  const MapPos rally = w->World().CellTarget(12, 14).mpPos;
  const std::vector<BYTE> bytes = HostRecordFixture(soldier->Id, walker->Id, rally);
  ASSERT_EQ(bytes.size(), 2 + kAttributeTargetRecordSize + 5 + kHostPartFixedSize + 12 + 12 + 16 + 4 + 37 + 4);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCAOnGarrison->SerializeEntityData(host, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  const GarrisonHostPart* part = Host(host);
  EXPECT_EQ(part->m_ucCapacity, 4);
  EXPECT_EQ(part->m_dwLastAdmitFrame, 120u);
  EXPECT_EQ(part->m_dwLastExitFrame, 130u);
  EXPECT_EQ(part->m_fOccupiedSpace, 1.0f);
  EXPECT_EQ(part->m_dwCaptureMask, 2u);
  // The two ids were written into separate lists, and the checks make sure that the occupant and
  // the walker did not end up in each other's list.
  EXPECT_TRUE(part->m_Garrisoner.Contains(soldier));
  EXPECT_TRUE(part->m_Coming.Contains(walker));
  EXPECT_FALSE(part->m_Coming.Contains(soldier));
  ASSERT_EQ(part->m_Rally.size(), 1u);
  EXPECT_EQ(part->m_Rally[0].mpPos.sp.x, 12);
  EXPECT_TRUE(g_pCAOnGarrison->GetRallyTarget(host).IsValid());
  ExpectHarvestRecordBytes(g_pCAOnGarrison, host, Make(TT_BUILDING, 40, 40), bytes);
  // States 0 to 3 are read; 4 is refused.
  std::vector<BYTE> bad = bytes;
  // 2 + 58 + 4 = 64: behind the thinker, the target and the action frame.
  const std::size_t stateAt = 2 + kAttributeTargetRecordSize + 4;
  bad[stateAt] = 3;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAOnGarrison, Make(TT_BUILDING, 50, 40), bad.data(), bad.size()), 0u);
  bad[stateAt] = 4;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAOnGarrison, Make(TT_BUILDING, 50, 50), bad.data(), bad.size()),
            XXX_E_BADFORMAT);
  // A rally count the bytes left cannot hold fails before anything is read.
  std::vector<BYTE> overlong = bytes;
  // Counted from the end: the closing 4 bytes, the one point of 37 and the count's own 4, so 189 -
  // 45 = 144.
  const std::size_t countAt = bytes.size() - 4 - 37 - 4;
  // Two points would need 74 bytes, but only 41 are left after the count.
  overlong[countAt] = 2;
  SEntity* other = Make(TT_BUILDING, 40, 30);
  EXPECT_EQ(HarvestRecordReadCode(g_pCAOnGarrison, other, overlong.data(), overlong.size()), XXX_E_STREAMREAD);
  // With its lowest and highest byte set, the count is over four billion. It has to be refused by
  // comparing it with the bytes left, before room for that many points is asked for.
  overlong[countAt] = 0xFF;
  overlong[countAt + 3] = 0xFF;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAOnGarrison, other, overlong.data(), overlong.size()), XXX_E_STREAMREAD);
  EXPECT_TRUE(Host(other)->m_Rally.empty()) << "the refused list left the part's own";
}

TEST_F(GarrisonTest, AGarrisonedUnitSavedAndLoadedStaysInsideAndLeavesAsBefore) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  ASSERT_TRUE(Enter(soldier, host));
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1);
  // Saving again must give the same bytes as before the load, which also covers fields that this
  // test does not look at.
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
  ASSERT_TRUE(g_pCAGarrison->LeaveHost(soldier, kGarrisonFlagAtOnce));
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
}

// A unit on its way into a host is one of the host's coming units after a
// load too: the host keeps its room taken and the pick-up finds it.
TEST_F(GarrisonTest, AUnitOnItsWayInIsStillComingAfterALoad) {
  // The unit is entered in the coming list directly and does not walk, so the list alone is under
  // test and no frame can change it.
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* walker = Make(TT_SOLDIER, 10, 10);
  g_pCAOnGarrison->AddComing(host, walker);
  const LONG coming = g_pCAOnGarrison->GetComingSpace(host);
  ASSERT_GT(coming, 0);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // Takes the unit off the list after the save, so the room found taken after the load has to come
  // from the saved record.
  g_pCAOnGarrison->RemoveComing(host, walker);
  ASSERT_EQ(g_pCAOnGarrison->GetComingSpace(host), 0);
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  EXPECT_EQ(g_pCAOnGarrison->GetComingSpace(host), coming);
  EXPECT_TRUE(Host(host)->m_Coming.Contains(walker));
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
}

TEST_F(GarrisonTest, TheCommandsServicesAnswerThroughTheControllers) {
  ICommandServices* services = GetCommandServices();
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 26, 30);
  EXPECT_TRUE(services->IsGarrisonHost(host));
  EXPECT_FALSE(services->IsGarrisonHost(soldier));
  EXPECT_TRUE(services->CanAccept(host, soldier));
  EXPECT_TRUE(services->CanEnter(host, soldier));
  // The value 2 is handed on unchanged as the approach flags. This way in does not admit the unit
  // at once, so frames have to run before it is inside.
  ASSERT_TRUE(services->EnterHost(soldier, host, 2, nullptr));
  EXPECT_EQ(Part(soldier)->GetGarrisonTarget()->m_dwApproachFlags, 2u);
  RunUntil([&] { return services->IsGarrisonedIn(soldier); }, 60);
  EXPECT_TRUE(services->GetGarrisonedFlag(soldier));
  EXPECT_EQ(services->GetOccupantCount(host), 1);
  EXPECT_EQ(services->GetOccupant(host, 0), soldier);
  // An index past the last occupant gives null, so a caller can count upwards until nothing comes
  // back.
  EXPECT_EQ(services->GetOccupant(host, 1), nullptr);
  EXPECT_EQ(services->GetOccupiedRoom(host), 1);
  // Cancelling is meant for a unit on its way. For one that is already inside it must do nothing,
  // and ReleaseOccupants is needed to bring it out.
  services->CancelGarrisonEntry(soldier);
  EXPECT_TRUE(services->IsGarrisonedIn(soldier)) << "an entity inside stays inside";
  ASSERT_TRUE(services->ReleaseOccupants(host, Complexid()));
  RunUntil([&] { return !services->IsGarrisonedIn(soldier); }, 30);
  EXPECT_FALSE(services->IsGarrisonedIn(soldier));
  services->SetRallyPoint(host, w->World().CellTarget(5, 5), false);
  EXPECT_EQ(Host(host)->m_Rally.size(), 1u);
}

}  // namespace

namespace {

TEST_F(GarrisonTest, ABuilderSentToItsSiteEntersItAsAPassThroughHostAtOnce) {
  SEntity* worker = Make(TT_WORKER, 26, 20);
  SEntity* host = Make(TT_BUILDING, 30, 20);
  ASSERT_FALSE(g_pCAGarrison->GetGarrisonedFlag(worker));
  // No frame is run: the builder is inside as soon as the call returns. It goes in as kind 2, so
  // it is already marked to leave and takes no room from the host.
  g_pCAOnBuild->SendBuilder(worker, host);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(worker, host));
  EXPECT_EQ(Part(worker)->m_ucActionState, eGarrisonWantToUnGarrison) << "kind 2 goes out again";
  EXPECT_EQ(Host(host)->m_fOccupiedSpace, 0.0f);
  // Nothing happens without a site.
  SEntity* other = Make(TT_WORKER, 26, 24);
  g_pCAOnBuild->SendBuilder(other, nullptr);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(other));
}

TEST_F(GarrisonTest, ABuilderInATunnelLeavesItOnceTheTravelTimeHasPassed) {
  SEntity* worker = Make(TT_WORKER, 26, 20);
  SEntity* host = Make(TT_BUILDING, 30, 20);
  ASSERT_TRUE(Enter(worker, host));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(worker, host));
  CBuildPart* build = g_pCABuild->GetBuildPart(worker);
  ASSERT_NE(build, nullptr);
  build->m_dwTravelTime = 30;
  // Entered in this very frame, so none of the 30 frames have passed. The step is called by hand,
  // which keeps the frame number still and the elapsed time exact.
  build->m_dwTunnelEntered = Frame();
  build->SetActionState(eBuildTunnel);
  // Still travelling: it stays inside.
  build->Step();
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(worker, host));
  EXPECT_FALSE(g_pCAGarrison->IsLeaving(worker));
  // Moves the entry 30 frames back instead of running them. The elapsed time now equals the travel
  // time, and that already counts as arrived.
  build->m_dwTunnelEntered = Frame() - 30;
  build->SetActionState(eBuildTunnel);
  build->Step();
  // The step may only have asked for the exit or may already have carried it out; both are
  // accepted, and the wait that follows settles it.
  EXPECT_TRUE(g_pCAGarrison->IsLeaving(worker) || !g_pCAGarrison->GetGarrisonedFlag(worker));
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(worker); }, 100);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(worker));
}

}  // namespace

namespace {

TEST_F(GarrisonTest, AHostThatEjectsWhenDamagedLetsEveryoneOutBelowATenthOfItsHitPoints) {
  SEntity* soldier = Make(TT_SOLDIER, 26, 20);
  SEntity* host = Make(TT_BUILDING, 30, 20);
  ASSERT_TRUE(Enter(soldier, host));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host));
  // Without the shell's flag nothing happens.
  host->SetHp(host->fMaxHp * 0.05f);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(soldier, host));
  EXPECT_FALSE(g_pCAGarrison->IsLeaving(soldier));
  // Back to full, so the next loss starts above the limit again and has to cross it.
  host->SetHp(host->fMaxHp);
  // Adds the bit to the mask and keeps the size bits. It is set on the type's shell, and the host
  // that already stands follows it.
  w->World().Type(TT_BUILDING).OnGarrisonShell->cEnterTypeFlags |= kHostEnterEjectWhenDamaged;
  host->SetHp(host->fMaxHp * 0.11f);
  EXPECT_FALSE(g_pCAGarrison->IsLeaving(soldier)) << "above a tenth it stays";
  // 0.11 and 0.09 lie just to either side of a tenth of the maximum. Only the drop below it sends
  // the occupants out, and they come out alive.
  host->SetHp(host->fMaxHp * 0.09f);
  EXPECT_TRUE(g_pCAGarrison->IsLeaving(soldier) || !g_pCAGarrison->GetGarrisonedFlag(soldier));
  RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(soldier); }, 100);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(soldier));
  EXPECT_EQ(soldier->DeadTime, 0u);
}

TEST_F(GarrisonTest, CancellingEverythingOfATunnelKillsItsPartner) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  SEntity* killer = Make(TT_SOLDIER, 16, 20, 2);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 20);
  // The call is made for one end of the tunnel, yet it is the other end that dies: the host's own
  // death is left to whoever cancels it.
  w->Main()->CancelAll(a, 8, 0, killer);
  EXPECT_TRUE(g_pCADie->IsDead(b));
  EXPECT_FALSE(g_pCADie->IsDead(a));
  // A host without a partner kills nothing.
  SEntity* lone = Make(TT_BUILDING, 20, 40);
  w->Main()->CancelAll(lone, 8, 0, killer);
  EXPECT_FALSE(g_pCADie->IsDead(lone));
}

TEST_F(GarrisonTest, AConvertedTunnelKeepsItsPartnerAndRallyPoints) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  g_pCAOnGarrison->LinkPartner(a, b->Id, 20);
  g_pCAOnGarrison->SetRally(a, w->World().CellTarget(10, 10), 0);
  SEntity* converted = g_pCADie->ConvertOwner(a, 2);
  ASSERT_NE(converted, nullptr);
  ASSERT_NE(converted, a);
  ASSERT_NE(Host(converted), nullptr);
  // The converted building is a new entity, so partner, delay and rally point must have been
  // handed over from the old one. The old end going away must not take the partner with it.
  EXPECT_EQ(Host(converted)->m_eidPartner.Resolve(), b);
  EXPECT_EQ(g_pCAOnGarrison->GetTunnelDelay(converted), 20u);
  EXPECT_EQ(Host(converted)->m_Rally.size(), 1u);
  EXPECT_FALSE(g_pCADie->IsDead(b)) << "the partner lives on";
}

// The occupant trigger: a host holds the trigger of a set item once while
// an occupant carries one, and loses it when the last carrier is out.
TEST_F(GarrisonTest, AHostHoldsTheOccupantTriggerWhileACarrierSitsInside) {
  SEntityType& item = w->World().Type(TT_TREE);
  item.EntityItemType = std::make_unique<EntityItemType>();
  item.EntityItemType->SettleType = 3;
  const DWORD id = item.etiIndex.dwUniqueId;
  // The table of trigger items is global. The old entry is kept here and put back at the end,
  // together with the removal of the item type given to the tree.
  const DWORD kept = g_adwOccupantTriggerItems[1];
  g_adwOccupantTriggerItems[1] = id;
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* plain = Make(TT_SOLDIER, 26, 30);
  SEntity* carriers[2] = {Make(TT_SOLDIER, 26, 34), Make(TT_SOLDIER, 26, 26)};
  for (SEntity* c : carriers) ASSERT_NE(g_pCAOnTrigger->AddItemTrigger(c, &item, c->Id, nullptr, nullptr), nullptr);
  // The soldier without the item goes in first and stays to the end. That shows the trigger
  // depends on carriers and not on the host being occupied.
  ASSERT_TRUE(Enter(plain, host));
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(host, id), nullptr);
  for (SEntity* c : carriers) {
    ASSERT_TRUE(Enter(c, host));
    Frames(1);
  }
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(host, id), 1) << "held once, not once per carrier";
  for (SEntity* c : carriers) {
    ASSERT_TRUE(g_pCAGarrison->LeaveHost(c, kGarrisonFlagAtOnce));
    RunUntil([&] { return !g_pCAGarrison->GetGarrisonedFlag(c); }, 100);
    ASSERT_FALSE(g_pCAGarrison->GetGarrisonedFlag(c));
    // When the first carrier leaves, the second still holds the trigger in place; the count falls
    // to 0 with the second one, although a plain soldier is still inside.
    EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(host, id), c == carriers[0] ? 1 : 0);
  }
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(plain, host));
  g_adwOccupantTriggerItems[1] = kept;
  item.EntityItemType.reset();
}

// A linked tunnel stands an entry item in its world for each entry point of
// its partner, sector by sector; linking again makes them anew.
TEST_F(GarrisonTest, LinkingATunnelPlacesAnEntryItemForEachOfThePartnersEntryPoints) {
  SEntity* a = Make(TT_BUILDING, 20, 20);
  SEntity* b = Make(TT_BUILDING, 44, 44);
  // Removes the entry points the building got when it was made, so the three added below, all in
  // sector 2, are the only ones.
  for (auto& sector : Host(b)->m_aEntryPoints) sector.clear();
  for (SHORT i = 0; i < 3; ++i) {
    MapPos at = b->mpPos;
    at.sp.x = static_cast<SHORT>(at.sp.x + 3);
    at.sp.y = static_cast<SHORT>(at.sp.y + i);
    at.FloatFromCell();
    Host(b)->m_aEntryPoints[2].push_back(at);
  }
  // The second round links the same pair again. The old items have to be replaced, or the sector
  // would hold six instead of three.
  for (int link = 0; link < 2; ++link) {
    SCOPED_TRACE(link);
    g_pCAOnGarrison->LinkPartner(a, b->Id, 10);
    for (int sector = 0; sector < kHostSectorCount; ++sector)
      EXPECT_EQ(Host(a)->m_aEntryItems[static_cast<std::size_t>(sector)].size(), sector == 2 ? 3u : 0u) << sector;
    for (std::size_t i = 0; i < Host(a)->m_aEntryItems[2].size(); ++i) {
      const EntryPointItem& entry = *Host(a)->m_aEntryItems[2][i];
      // An item stands for the near host but describes an entry of the far one: it carries the
      // near host's id and the sector, number, total and position of the partner's entry point.
      EXPECT_TRUE(entry.m_eidHost.SameEntity(a->Id));
      EXPECT_EQ(entry.m_ucSector, 2);
      EXPECT_EQ(entry.m_dwPartnerIndex, i);
      EXPECT_EQ(entry.m_dwPartnerCount, 3u);
      EXPECT_EQ(entry.m_mpEntry.sp.y, Host(b)->m_aEntryPoints[2][i].sp.y);
      EXPECT_NE(entry.m_Item.m_Link.pWorld, nullptr) << "standing in the item grid";
    }
  }
  // Linked to nothing, the host has no items left.
  g_pCAOnGarrison->LinkPartner(a, EntityId(), 10);
  EXPECT_TRUE(Host(a)->m_aEntryItems[2].empty());
}

// Linking a tunnel of race 2 gives the open ground of its shape and the
// cells up to 8 around it the tunnel's cell kind 3; closed cells stay
// closed, far cells stay open; another race, or a host made with creation
// kind 7, leaves the ground as it is.
TEST_F(GarrisonTest, LinkingATunnelOfRaceTwoMarksTheOpenGroundAroundIt) {
  SEntityType& building = w->World().Type(TT_BUILDING);
  const DWORD race = building.dwRaceUniqueId;
  // Gives the kind of the cell at an offset from the host, or -1 where there is no cell, so a
  // place off the map cannot pass for open ground of kind 0.
  auto kindAt = [](const SEntity* host, LONG dx, LONG dy) -> int {
    const SMapGridCell* cell = host->mpPos.GetMapGrid()->GetCell(0, host->mpPos.sp.x + dx, host->mpPos.sp.y + dy);
    return cell != nullptr ? cell->ucTerrainClass : -1;
  };
  struct Case {
    const char* what;
    DWORD race;
    BYTE createKind;
    bool marked;
  };
  const Case cases[] = {{"race 2", kHostTunnelGroundRace, 1, true},
                        {"race 0", 0, 1, false},
                        {"race 2 made with kind 7", kHostTunnelGroundRace, kHostTunnelGroundSkipCreateKind, false}};
  // The hosts stand 20 cells apart, so the ground marked up to 8 cells around the first does not
  // reach the cells checked for the next.
  SHORT x = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    building.dwRaceUniqueId = c.race;
    SEntity* host = Make(TT_BUILDING, x, 20);
    SEntity* partner = Make(TT_BUILDING, x, 50);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(partner, nullptr);
    x = static_cast<SHORT>(x + 20);
    // Written after the host was made but before it is linked, because the link is the moment at
    // which the creation kind is looked at.
    host->ucCreateKind = c.createKind;
    CMapGrid* grid = host->mpPos.GetMapGrid();
    ASSERT_NE(grid, nullptr);
    // Makes sure the ground is open before the link; a kind found afterwards is then the link's
    // doing.
    ASSERT_EQ(kindAt(host, 0, 0), 0);
    ASSERT_EQ(kindAt(host, 3, 0), 0);
    // A closed cell beside the host.
    SetCellCode(grid, host->mpPos.sp.x - 2, host->mpPos.sp.y, kTerrainClosed, 0);
    g_pCAOnGarrison->LinkPartner(host, partner->Id, 10);
    const int open = c.marked ? kHostTunnelGroundKind : 0;
    EXPECT_EQ(kindAt(host, 0, 0), open);
    EXPECT_EQ(kindAt(host, 3, 0), open);
    EXPECT_EQ(kindAt(host, 0, 5), open);
    EXPECT_EQ(kindAt(host, -2, 0), kTerrainClosed);
    EXPECT_EQ(kindAt(host, 0, 14), 0) << "beyond the range";
  }
  building.dwRaceUniqueId = race;
}

}  // namespace

namespace {

// The host stands in a closed box: the cells around it inside the box are
// free but cramped (room below 5), the cells outside the box roomy. Without
// a wished position only a roomy cell is taken; with one, a cramped cell's
// distance counts 50 times, so it wins only when no roomy cell scores
// better.
TEST_F(GarrisonTest, AnExitTakesARoomyCellUnlessACrampedOneScoresBetterTowardsTheWish) {
  SEntity* host = Make(TT_BUILDING, 30, 30);
  SEntity* soldier = Make(TT_SOLDIER, 20, 30);
  // The soldier goes in before the ring is closed around the host; from here on only the choice of
  // the exit is of interest.
  ASSERT_TRUE(Enter(soldier, host));
  ASSERT_EQ(g_pCASquareBase->GetSizeX(host), 1);
  // The box: a closed ring two cells around the host.
  for (SHORT d = -2; d <= 2; ++d)
    for (const CellPos& c : {CellPos{static_cast<SHORT>(30 + d), 28, 0}, CellPos{static_cast<SHORT>(30 + d), 32, 0},
                             CellPos{28, static_cast<SHORT>(30 + d), 0}, CellPos{32, static_cast<SHORT>(30 + d), 0}}) {
      const MapPos at = w->World().CellTarget(c.x, c.y).mpPos;
      SetCellCode(at.GetMapGrid(), c.x, c.y, kTerrainClosed, 0);
    }
  // Changed cells are collected first and only then passed on, so the path finder has to see the
  // closed ring before it is asked for room and placement.
  PendingGridUpdates::Flush();
  const MapPos inside = w->World().CellTarget(29, 30).mpPos;
  // Confirms the setup: the cell beside the host can hold the soldier, so it is a real candidate,
  // but its open radius is small enough to make it cramped.
  ASSERT_TRUE(g_pPathFinder->CanPlaceEntity(soldier, inside, false));
  ASSERT_LE(g_pPathFinder->OpenRadius(soldier, inside, 6.0f), 5.0f);
  // The three by three cells around the host, which is what the ring at distance 2 leaves open.
  auto inBox = [](const MapPos& p) { return std::abs(p.sp.x - 30) <= 1 && std::abs(p.sp.y - 30) <= 1; };
  // No wish: a roomy cell outside the box.
  MapPos cell;
  // The cramped cells are nearer to the host, and still the exit has to lie beyond the ring:
  // without a wish they are not taken at all.
  ASSERT_TRUE(Host(host)->FindExitCell(soldier, nullptr, &cell));
  EXPECT_FALSE(inBox(cell)) << cell.sp.x << "," << cell.sp.y;
  EXPECT_GT(g_pPathFinder->OpenRadius(soldier, cell, 6.0f), 5.0f);
  // Wished on the host's own cell: the cramped cells lie 1 away (50), the
  // roomy ones 3 (3): a roomy cell wins.
  MapPos wish = host->mpPos;
  ASSERT_TRUE(Host(host)->FindExitCell(soldier, &wish, &cell));
  EXPECT_FALSE(inBox(cell)) << cell.sp.x << "," << cell.sp.y;
  // Wished on a cramped cell: its distance 0 beats every roomy cell.
  wish = inside;
  // The factor of 50 does nothing to a distance of 0, so this cell scores 0, while the nearest
  // cell beyond the ring is at least one cell away and scores more.
  ASSERT_TRUE(Host(host)->FindExitCell(soldier, &wish, &cell));
  EXPECT_EQ(cell.sp.x, 29);
  EXPECT_EQ(cell.sp.y, 30);
}

}  // namespace
