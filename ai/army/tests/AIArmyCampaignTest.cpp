// The campaign army's gathering, the army destination and the transporter
// destination over a running game server with units of the sample data.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyDestination.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/campaign/AILocation.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "ai/AIOrder.h"
#include "world/entities/EntityRefs.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "gamedata/entities/EconomyShells.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

constexpr DWORD kCampaignSwordsman = 12;
constexpr DWORD kCampaignPeasant = 15;
constexpr DWORD kCampaignClock = 20000;

// Gives each test a running world with one self-driven computer player that already has its
// military part. Objects put into m_Objects are deleted by TearDown; a test that deletes one
// itself has to take it out of the list first, or it would be deleted twice.
class AIArmyCampaign : public AIServerWorldTest {
 protected:
  void SetUp() override {
    AIServerWorldTest::SetUp();
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->m_dwClock = kCampaignClock;
    m_pPlayer->m_bThinking = 1;
    AIEnsureMilitary(m_pPlayer);
  }
  void TearDown() override {
    // The objects go while the player, the map side and the world they refer to still exist, so
    // this loop has to stay ahead of the calls below.
    for (CAIP* object : m_Objects) object->Delete();
    m_Objects.clear();
    RemoveGameMapSide();
    AIServerWorldTest::TearDown();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  // The cell is set first and the float coordinates are derived from it, so both forms of the
  // position name the same place.
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  // Spawns the entity and prepares the record that the tested player keeps of it. Units of the
  // enemy slot are also recorded with this player, because the tests look at them through its
  // eyes.
  SAIEntity* Unit(DWORD type, SHORT x, SHORT y, BYTE owner = kAITestSlot) {
    SEntity* entity = m_pWorld->SpawnOf(type, owner, x, y);
    EXPECT_NE(entity, nullptr);
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    return record;
  }
  // The swordsmen stand two cells apart along x, so Army(2, 10, 40) puts them at x 10 and 12. The
  // forced refresh gives the centre a value for the new members before the test reads it.
  CAIP_Army* Army(int n, SHORT x, SHORT y) {
    CAIP_Army* army = AIGetMilitary(m_pPlayer)->CreateArmy("Led");
    for (int i = 0; i < n; ++i) army->AddUnit(Unit(kCampaignSwordsman, static_cast<SHORT>(x + 2 * i), y));
    army->m_Center.Refresh(true);
    return army;
  }
  // The army's centre set by hand to the cell (and kept there).
  void Centre(CAIP_Army* army, SHORT x, SHORT y) {
    // The cell and the position are set together, so that a distance taken from either one agrees
    // with the other.
    army->m_Center.m_Center = CellPos{x, y, 0};
    army->m_Center.m_NearestPos = Pos(x, y);
    // Kept until the test moves it again.
    army->m_Center.m_Timer.m_dwLast = army->GetAIPlayer()->m_dwClock + 1000000;
  }
  // A destination over a straight path of n nodes along y = 40 from x = 10.
  CAIArmyDestination* Destination(CAIP_Army* army, int n) {
    // Node i lies at x = 10 + i, which lets the tests turn an index into a cell: node 30 is x 40,
    // and the last of 60 nodes is x 69. The object is registered in m_Objects here, so callers
    // must not add it again.
    auto* destination = AINew<CAIArmyDestination>(&Player(), &Player());
    m_Objects.push_back(destination);
    destination->m_hArmy = army->GetHandle();
    destination->m_fRadius = 20.0f;
    for (int i = 0; i < n; ++i) destination->m_Path.push_back(Pos(static_cast<SHORT>(10 + i), 40));
    destination->m_FromPos = destination->m_Path.front();
    destination->m_ToPos = destination->m_Path.back();
    // Counts as planned just now, so the wait of 7,500 ms before a new planning starts at this
    // moment and the hand-made path survives the first steps.
    destination->m_dwLastPlanTime = Player().m_dwClock;
    destination->m_bActive = 1;
    return destination;
  }
  // Moves the clock before the think. The default of 2,000 ms makes the think due, and the steps
  // of one test add up: three default steps after the destination was made are 6,000 ms.
  void Step(CAIArmyDestination* destination, DWORD ms = 2000) {
    Player().m_dwClock += ms;
    destination->Think();
  }
  // Returns the bytes an object writes. The check words are reset first, as LoadState does too, so
  // that writer and reader start from the same point.
  template <typename T>
  std::vector<BYTE> SaveState(T& object) {
    CXxxDArrayBase array;
    {
      // The stream lives in its own block so that it is finished with the array before the bytes
      // are copied out below.
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      object.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // Returns 0 for a record read to its last byte, 1 when bytes are left over, and otherwise the
  // code of the exception. After an exception the out pointer stays null, since the assignment
  // never happens; in the other cases the new object belongs to the caller. The bytes come by
  // value, so reading cannot disturb the caller's copy.
  template <typename T>
  DWORD LoadState(std::vector<BYTE> bytes, T** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    // The player points to the archive only while the load runs. The stream is a local, so the
    // pointer has to be taken back on the failing path as well, which is why that happens after
    // the catch and not inside the try.
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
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
  CAIPlayer* m_pPlayer = nullptr;
  std::vector<CAIP*> m_Objects;
};

TEST_F(AIArmyCampaign, TheCampaignArmyGathersOnlyFreeOwnMovers) {
  SAIEntity* free = Unit(kCampaignSwordsman, 40, 40);
  SAIEntity* enemy = Unit(kCampaignSwordsman, 41, 42, kAITestEnemySlot);
  SAIEntity* worker = Unit(kCampaignPeasant, 43, 42);
  SAIEntity* led = Unit(kCampaignSwordsman, 40, 43);
  // Membership in any other army is enough to make a unit unavailable, even though it has the
  // right owner and type.
  AIGetMilitary(m_pPlayer)->CreateArmy("Other")->AddUnit(led);
  EXPECT_TRUE(CAITactics_Campaign_Army::MayGather(Player(), free->pEntity));
  EXPECT_FALSE(CAITactics_Campaign_Army::MayGather(Player(), enemy->pEntity));
  EXPECT_FALSE(CAITactics_Campaign_Army::MayGather(Player(), worker->pEntity));
  EXPECT_FALSE(CAITactics_Campaign_Army::MayGather(Player(), led->pEntity));
  // The map is an entity too, but not a mover; it and the null pointer below have to be refused
  // without any record to look at.
  EXPECT_FALSE(CAITactics_Campaign_Army::MayGather(Player(), m_pWorld->MapEntity()));
  EXPECT_FALSE(CAITactics_Campaign_Army::MayGather(Player(), nullptr));
}

TEST_F(AIArmyCampaign, TheDestinationSendsTheArmyThirtyNodesOn) {
  CAIP_Army* army = Army(2, 10, 40);
  CAIArmyDestination* destination = Destination(army, 60);
  // Standing on the first node, the army goes on along the path: sent to
  // the node itself it would never leave the path's start.
  Centre(army, 10, 40);
  Step(destination);
  // The nearest node is 0, so the move node is 0 + 30 and the army's target is x 10 + 30 = 40.
  EXPECT_EQ(destination->m_iNearestNode, 0);
  EXPECT_EQ(destination->m_ePhase, CAIArmyDestination::kPhaseAdvance);
  EXPECT_EQ(destination->m_iMoveNode, 30);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 40);
  Centre(army, 20, 40);
  Step(destination);
  // The centre at x 20 is over node 10. The check leaves a little room below that, and the two
  // after it are therefore taken relative to the node actually found.
  EXPECT_GE(destination->m_iNearestNode, 8);
  EXPECT_EQ(destination->m_iMoveNode, destination->m_iNearestNode + 30);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 10 + destination->m_iMoveNode);
  // Near the end the cursor stops on the last node.
  Centre(army, 60, 40);
  Step(destination);
  // From x 60 the nearest node is about 50, and 50 + 30 = 80 would run past the path, so the
  // cursor is held at index 59.
  EXPECT_EQ(destination->m_iMoveNode, 59);
  // Not due: nothing changes.
  Centre(army, 20, 40);
  Step(destination, 100);
  // The centre is back at x 20, where a due think would give a move node of about 40; the
  // unchanged 59 shows that 100 ms were not enough for one.
  EXPECT_EQ(destination->m_iMoveNode, 59);
  std::string text;
  destination->GetDebugText(text);
  EXPECT_NE(text.find("Phase Advance  Rad "), std::string::npos);
}

TEST_F(AIArmyCampaign, OnAOneNodePathOrWithoutAPathTheArmyStaysPut) {
  CAIP_Army* army = Army(1, 10, 40);
  CAIArmyDestination* single = Destination(army, 1);
  Centre(army, 12, 40);
  Step(single);
  // With a single node, nearest and move node are both 0, and the army at x 12 is sent to that
  // node's cell at x 10.
  EXPECT_EQ(single->m_iNearestNode, 0);
  EXPECT_EQ(single->m_iMoveNode, 0);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 10);
  // Without a path (and no re-planning within 7.5 s) it is sent where
  // it stands.
  CAIArmyDestination* none = Destination(army, 1);
  // Only the path is emptied; the ends and the plan time stay, so the 2,000 ms of the next step
  // fall within the wait and no new path appears.
  none->m_Path.clear();
  Step(none);
  // An index of -1 stands for no nearest node, so nothing may use it to reach into the path. The
  // army's own centre, x 12, becomes its target instead.
  EXPECT_EQ(none->m_iNearestNode, -1);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 12);
}

TEST_F(AIArmyCampaign, AFightPastTheLeashTurnsBackAndBackEndsAtFive) {
  CAIP_Army* army = Army(1, 10, 40);
  CAIArmyDestination* destination = Destination(army, 60);
  SAIEntity* foe = Unit(kCampaignSwordsman, 12, 45, kAITestEnemySlot);
  SAIEntity* member = army->FirstMember()->GetRecord();
  // A fight needs a member in a formation and an enemy set as its attack target. Both are arranged
  // by hand below, and the last assertion confirms the formation counts as ready to engage before
  // any distance is tried.
  CAttackPart* attack = CAAttack::GetAttackPart(member->pEntity);
  ASSERT_NE(attack, nullptr);
  army->SetFormation(kAIFormationTight);
  ASSERT_GE(army->GetFormationCount(), 0u);
  // Makes a formation only when SetFormation has left the army without one, as the member joins
  // the front entry on the next line.
  if (army->GetFormationCount() == 0) army->NewFormation();
  army->FirstMember()->JoinFormation(army->m_Formations.front());
  attack->m_pTarget->SetTargetEntity(foe->pEntity, kAttackAutomatic, 0);
  ASSERT_TRUE(army->m_Formations.front()->IsReadyToEngage(nullptr));
  // The army's distance from its nearest node decides: at the leash it
  // walks back, just inside it fights on.
  Centre(army, 10, 60);
  // The centre at (10, 60) is straight across from node 0 at (10, 40), so the front node is the
  // nearest one. The leash is then set from the army's own measure, which puts the comparison
  // exactly on its boundary.
  const float distance = army->xmGetCenterDistFromPos(destination->m_Path.front());
  destination->m_fRadius = distance;
  Step(destination);
  EXPECT_EQ(destination->m_ePhase, CAIArmyDestination::kPhaseBackPath);
  EXPECT_TRUE(army->IsHeldBack());
  EXPECT_EQ(army->GetTargetMapPos().sp.x, destination->m_Path[destination->m_iNearestNode].sp.x);
  // The phase is put back by hand so that this think starts from the same state as the last one
  // and only the leash, now 0.1 longer, differs.
  destination->m_ePhase = CAIArmyDestination::kPhaseAdvance;
  destination->m_fRadius = distance + 0.1f;
  Step(destination);
  EXPECT_EQ(destination->m_ePhase, CAIArmyDestination::kPhaseAdvance);
  EXPECT_FALSE(army->IsHeldBack());
  // Walking back: more than 5 away ends the think, exactly 5 goes on.
  attack->m_pTarget->Clear();
  // The attack target is cleared first; with the fight over, the distance from the path decides
  // alone whether the walk back has ended.
  destination->m_ePhase = CAIArmyDestination::kPhaseBackPath;
  for (SHORT y = 41; y < 60; ++y) {
    Centre(army, 10, y);
    // The distance is asked of the army for each row and not worked out from y, so the limit of 5
    // is compared with the same figure the think uses. Rows closer than that are skipped, and
    // meeting 5 exactly ends the loop.
    const float d = army->xmGetCenterDistFromPos(destination->m_Path.front());
    if (d < 5.0f) continue;
    Step(destination);
    if (d == 5.0f) {
      EXPECT_EQ(destination->m_ePhase, CAIArmyDestination::kPhaseAdvance) << y;
      break;
    }
    EXPECT_EQ(destination->m_ePhase, CAIArmyDestination::kPhaseBackPath) << y;
    destination->m_ePhase = CAIArmyDestination::kPhaseBackPath;
  }
}

TEST_F(AIArmyCampaign, AVanishedMoveMapLogsOnceAndDropsThePath) {
  CAIP_Army* army = Army(1, 20, 40);
  CAIArmyDestination* destination = Destination(army, 60);
  // Every node loses its map and only the front one gets it back. Thirty nodes on from whichever
  // node is nearest is then a place on no map.
  for (MapPos& node : destination->m_Path) node.eidMap = EntityId();
  destination->m_Path.front().eidMap = m_pWorld->MapEntity()->Id;
  destination->m_FromPos = destination->m_Path.front();
  Centre(army, 20, 40);
  const DWORD before = g_dwAIDestinationMissingMaps;
  Step(destination);
  // One step raises the global counter by one, empties the path and sets the flag that marks the
  // loss as logged. The counter is compared with its value before the step because it is shared by
  // all destinations.
  EXPECT_EQ(g_dwAIDestinationMissingMaps, before + 1);
  EXPECT_TRUE(destination->m_Path.empty());
  EXPECT_EQ(destination->m_bMapLogged, 1);
  // A dead army: the think returns and the text is empty.
  army->Delete();
  // The step of 8,000 ms is longer than both the think interval and the planning wait, so it is
  // the missing army alone that keeps the move node unchanged.
  const DWORD node = destination->m_iMoveNode;
  Step(destination, 8000);
  EXPECT_EQ(destination->m_iMoveNode, node);
  std::string text;
  destination->GetDebugText(text);
  EXPECT_TRUE(text.empty());
}

TEST_F(AIArmyCampaign, ReplanningWaitsAndKeepsAPathWhoseEndsAreNear) {
  CAIP_Army* army = Army(1, 10, 40);
  CAIArmyDestination* destination = Destination(army, 20);
  Centre(army, 10, 40);
  const DWORD planned = destination->m_dwLastPlanTime;
  // Ends within 4 cells: never re-planned.
  destination->m_FromPos = Pos(12, 40);
  // The start (12, 40) is two cells from the path's first node at (10, 40). The 8,000 ms have
  // outlasted the wait, so nothing but the nearness of the ends prevents a new planning.
  Step(destination, 8000);
  EXPECT_EQ(destination->m_dwLastPlanTime, planned);
  // The start moved away: re-planned once, and not again within 7500 ms.
  destination->m_FromPos = Pos(10, 60);
  // Now the start is 20 cells from the first node and the wait is over, so the plan time moves to
  // the current clock, 20,000 + 2 x 8,000 = 36,000.
  Step(destination, 8000);
  const DWORD replanned = destination->m_dwLastPlanTime;
  EXPECT_EQ(replanned, Player().m_dwClock);
  // Two steps make 4,000 ms since that planning, still less than 7,500.
  Step(destination, 2000);
  Step(destination, 2000);
  EXPECT_EQ(destination->m_dwLastPlanTime, replanned);
}

TEST_F(AIArmyCampaign, ADestinationRecordLoadsAndSavesTheSameBytesAndRefusesABadPhase) {
  CAIP_Army* army = Army(1, 10, 40);
  CAIArmyDestination* destination = Destination(army, 5);
  destination->m_ePhase = CAIArmyDestination::kPhaseBackPath;
  destination->m_iNearestNode = 2;
  destination->m_iMoveNode = 4;
  std::vector<BYTE> bytes = SaveState(*destination);
  // The original leaves the list and is deleted before the load, so that the loaded destination
  // takes its place and does not stand beside it.
  std::erase(m_Objects, destination);
  destination->Delete();
  CAIArmyDestination* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  m_Objects.push_back(loaded);
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(loaded->m_Path.size(), 5u);
  // Saving the loaded object and comparing all bytes covers every field of the record, including
  // those without a check of their own.
  EXPECT_EQ(SaveState(*loaded), bytes);
  std::erase(m_Objects, loaded);
  loaded->Delete();
  // The phase word follows the handle (12 bytes), radius, nodes (4 each)
  // and the active byte.
  const std::size_t phase = 12 + 12 + 1;
  // The offset is 12 + 12 + 1 = 25, the low byte of the phase word. The value 3 is the first one
  // refused.
  bytes[phase] = 3;
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_BADFORMAT);
  // The phase is made valid again before the record is cut short, so the error comes from the
  // missing bytes and not from the phase check.
  bytes[phase] = 2;
  bytes.resize(bytes.size() - 3);
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_STREAMREAD);
}

// ---- The transporter destination.

TEST(AITransport, TheWantedTransportersRoundUp) {
  // Capacity is divided by the places per transporter and rounded up: 16 by 4 gives 4, and 17 by 4
  // gives 5. No capacity needs no transporter, and a transporter without places gives 0 instead of
  // a division by zero.
  struct SCase {
    LONG capacity, per, wanted;
  } cases[] = {{14, 4, 4}, {16, 4, 4}, {17, 4, 5}, {4, 4, 1}, {1, 4, 1}, {0, 4, 0}, {8, 0, 0}};
  for (const SCase& c : cases)
    EXPECT_EQ(AITransportersWanted(c.capacity, c.per), c.wanted) << c.capacity << "/" << c.per;
}

TEST(AITransport, ThePhaseNamesAreTheTwelveTexts) {
  EXPECT_STREQ(CAIArmyTransporterDestination::PhaseName(0), "ePhase_Idle");
  EXPECT_STREQ(CAIArmyTransporterDestination::PhaseName(5), "ePhase_MovingToPos");
  EXPECT_STREQ(CAIArmyTransporterDestination::PhaseName(11), "ePhase_TransportersEscaped");
  // The phases run from 0 to 11. The first number beyond them gives an empty text and not a null
  // pointer, so callers may append it unchecked.
  EXPECT_STREQ(CAIArmyTransporterDestination::PhaseName(12), "");
}

TEST_F(AIArmyCampaign, ATransportWithoutATransporterTypeStaysIdle) {
  auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
  m_Objects.push_back(transport);
  // The skip returns from the test body at once. The transport is already in m_Objects by then, so
  // TearDown still deletes it.
  if (AITransportType(&Player()) != nullptr) GTEST_SKIP() << "the sample race has a transporter";
  transport->Init(Army(1, 10, 40), nullptr);
  transport->SetTransport(Pos(50, 50), 0, nullptr);
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_Idle);
}

TEST_F(AIArmyCampaign, ATransportRecordRefusesAPhaseOutsideItsRange) {
  auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
  CAIP_Army* army = Army(1, 10, 40);
  transport->m_hArmy = army->GetHandle();
  transport->m_ePhase = CAIArmyTransporterDestination::ePhase_ArmyOnPos;
  transport->m_DestPos = Pos(30, 30);
  std::vector<BYTE> bytes = SaveState(*transport);
  // Deleting the transport leaves the carried army standing, which the loaded transport relies on
  // when it finds the same army again through the saved handle.
  transport->Delete();
  CAIArmyTransporterDestination* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_TRUE(loaded->IsArmyOnPos());
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(SaveState(*loaded), bytes);
  loaded->Delete();
  // The phase word follows the handle (12 bytes), the capacity and flags.
  const std::size_t phase = 12 + 8;
  // The offset is 12 + 8 = 20, and 12 is the first value past the last phase.
  bytes[phase] = 12;
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_BADFORMAT);
  // The last valid phase, 11, passes the range check. A length of 30 leaves the phase word at
  // bytes 20 to 23 whole and ends the record six bytes later.
  bytes[phase] = 11;
  bytes.resize(30);
  EXPECT_EQ(LoadState(bytes, &loaded), XXX_E_STREAMREAD);
}

TEST_F(AIArmyCampaign, ATransportRecordBrokenOffAfterItsCompositionLeavesNoComposition) {
  auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
  // The composition belongs to the transport that holds it: deleting the transport deletes it too,
  // which the assertion below confirms before any load is tried. The handle is kept apart to ask
  // about it afterwards.
  auto* composition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 0.0f, nullptr, BYTE{0}, DWORD{0});
  const CXxxObjectHandle handle = composition->GetHandle();
  transport->m_hComposition = CAIHandle<CAIArmyComposition>(composition);
  std::vector<BYTE> bytes = SaveState(*transport);
  transport->Delete();
  ASSERT_EQ(handle.GetObject(), nullptr);
  CAIArmyTransporterDestination* loaded = nullptr;
  // The last bytes are the later phases' fields, after the composition.
  EXPECT_EQ(LoadState(std::vector<BYTE>(bytes.begin(), bytes.end() - 2), &loaded), XXX_E_STREAMREAD);
  // The failed load had already read a composition by the time the bytes ran out. Nothing may
  // answer to the saved handle now, or each broken record would leave an object behind.
  EXPECT_EQ(handle.GetObject(), nullptr);
  // The complete record loads right after the broken one, so the failure has left nothing in its
  // way.
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  ASSERT_NE(loaded->m_hComposition.Get(), nullptr);
  EXPECT_EQ(SaveState(*loaded), bytes);
  loaded->Delete();
}

}  // namespace

namespace {

constexpr DWORD kCampaignGlider = 75880018;

// An all-air army meets, loads and flies in one think, and one think
// passes at most five further phases.
TEST_F(AIArmyCampaign, AnAirArmyPassesMeetingAndLoadingInOneThinkOfAtMostSixPhases) {
  CAIP_Army* carried = AIGetMilitary(m_pPlayer)->CreateArmy("Flyers");
  for (SHORT i = 0; i < 2; ++i) carried->AddUnit(Unit(kCampaignGlider, static_cast<SHORT>(30 + 2 * i), 30));
  carried->m_Center.Refresh(true);
  // The premise of the test: the shortcut through meeting and loading is for an army of flying
  // units.
  ASSERT_TRUE(AIIsAirUnit(carried->FirstMember()->GetRecord()));
  CAIP_Army* transporters = AIGetMilitary(m_pPlayer)->CreateArmy("Transporter");
  auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
  m_Objects.push_back(transport);
  transport->m_hArmy = carried->GetHandle();
  transport->m_hTransporters = transporters->GetHandle();
  transport->m_ePhase = CAIArmyTransporterDestination::ePhase_MeetingArmies;
  // The clock stands still throughout this test. Without the flag, the unloading phase would hold
  // until 1,000 ms had passed and the think could not reach the end.
  transport->m_dwTransportFlags = CAIArmyTransporterDestination::kFlagNoUnloadWait;
  transport->m_fLandingRadius = CAIArmyTransporterDestination::kLandingRadius;
  MapPos here;
  carried->GetMapPos(&here);
  // The destination is where the army already is, so the moving phase finds itself arrived in the
  // same think.
  transport->m_DestPos = here;
  transport->Think();
  // Meeting, loading, starting, moving (arrived at once), starting to
  // unload and unloading: six phases, and the think stops at Unloaded.
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_Unloaded);
  // Loading has moved the flyers into the transporters' army. The carried army is empty at this
  // point but still exists, as the next think fills it again.
  EXPECT_EQ(carried->GetMemberCount(), 0u);
  EXPECT_EQ(transporters->GetMemberCount(), 2u);
  EXPECT_EQ(transporters->m_bRole, kAIArmyRoleMove);
  transport->Think();
  EXPECT_TRUE(transport->IsArmyOnPos());
  // The gliders carry nothing: they went back to the carried army.
  EXPECT_EQ(carried->GetMemberCount(), 2u);
  EXPECT_EQ(transporters->GetMemberCount(), 0u);
  // The transporters' army has just given its units back, so it gets a new one to escape with, 30
  // cells from the escape point on each axis.
  SAIEntity* carrier = Unit(kCampaignGlider, 60, 60);
  transporters->AddUnit(carrier);
  transporters->m_Center.Refresh(true);
  // Without a home army and bit 3 clear the transporters fly to the escape
  // point, then are done within 5 of it.
  transport->Escape(Pos(90, 90));
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_EscapeTransporters);
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_EscapeTransporters);
  // The goal is moved to the carrier instead of flying the carrier to the goal, which makes the
  // distance zero for the next think.
  transport->m_DestPos = carrier->pEntity->mpPos;
  transport->Think();
  EXPECT_TRUE(transport->IsFinished());
  EXPECT_EQ(transport->GetTransporters(), nullptr);
}

// The fixture's transport of a carried swordsman by gliders at x 30 and 85.
class AIArmyTransport : public AIArmyCampaign {
 protected:
  // dy moves the whole scene (for a second one beside the first).
  CAIArmyTransporterDestination* Transport(CAIArmyTransporterDestination::EPhase phase, SHORT dy = 0) {
    // Each call builds a new scene and overwrites the four members below, so they describe the
    // latest scene only. The transport returned is not in m_Objects; the caller has to register or
    // delete it.
    m_pCarried = Army(1, 40, static_cast<SHORT>(30 + dy));
    m_pTransporters = AIGetMilitary(m_pPlayer)->CreateArmy("Transporter");
    m_pNear = Unit(kCampaignGlider, 30, static_cast<SHORT>(30 + dy));
    m_pFar = Unit(kCampaignGlider, 85, static_cast<SHORT>(30 + dy));
    for (SAIEntity* glider : {m_pNear, m_pFar}) {
      m_pTransporters->AddUnit(glider);
      // Marks the glider as taken by a transport. The tests of release check that this mark is
      // back at 0.
      glider->ucReserved = 1;
    }
    m_pTransporters->m_Center.Refresh(true);
    auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
    transport->m_hArmy = m_pCarried->GetHandle();
    transport->m_hTransporters = m_pTransporters->GetHandle();
    transport->m_ePhase = phase;
    transport->m_fLandingRadius = CAIArmyTransporterDestination::kLandingRadius;
    // The destination is the near glider's own cell, while the far one is 55 cells away: one has
    // arrived and the other has not.
    transport->m_DestPos = Pos(30, static_cast<SHORT>(30 + dy));
    return transport;
  }
  CAIP_Army* m_pCarried = nullptr;
  CAIP_Army* m_pTransporters = nullptr;
  SAIEntity* m_pNear = nullptr;
  SAIEntity* m_pFar = nullptr;
};

// Loading sends the largest units first: the first transporter (room 4)
// takes a size-4 mortar, the second one (room 3) is passed over for the
// other mortar and takes the swordsman of size 1.
TEST_F(AIArmyTransport, TheLargestBoardFirstAndARoomOfThreeIsPassedOverForSizeFour) {
  constexpr DWORD kMortar = 30;
  for (const auto& [type, size] : {std::pair{kCampaignSwordsman, 1}, std::pair{kMortar, 4}}) {
    SEntityType& unit = m_pWorld->TypeOf(type);
    // Both types get a new shell with the size the test needs, so the result does not depend on
    // the sample data.
    unit.GarrisonShell = std::make_unique<GarrisonShell>();
    unit.GarrisonShell->cOccupiedSpace = static_cast<BYTE>(size);
  }
  SEntityType& glider = m_pWorld->TypeOf(kCampaignGlider);
  glider.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  glider.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0 | kHostEnterSize1 | kHostEnterSize2;
  glider.OnGarrisonShell->cNumMaxGarrisoner = 4;
  CAIArmyTransporterDestination* transport = Transport(CAIArmyTransporterDestination::ePhase_LoadingArmy);
  m_Objects.push_back(transport);
  ASSERT_NE(g_pCAOnGarrison, nullptr);
  // The type allows four places for each glider; only the far one is cut to three, which makes it
  // too small for a mortar.
  g_pCAOnGarrison->SetCapacity(m_pFar->pEntity, 3);
  ASSERT_EQ(g_pCAOnGarrison->GetFreePlaces(m_pNear->pEntity), 4);
  ASSERT_EQ(g_pCAOnGarrison->GetFreePlaces(m_pFar->pEntity), 3);
  SAIEntity* sword = m_pCarried->FirstMember()->GetRecord();
  SAIEntity* first = Unit(kMortar, 44, 30);
  SAIEntity* second = Unit(kMortar, 46, 30);
  // The mortars join after the swordsman, so the army's own order would board him first. Orders
  // that begin with a mortar show that size decides.
  m_pCarried->AddUnit(first);
  m_pCarried->AddUnit(second);
  ASSERT_EQ(AITransportSize(sword), 1);
  ASSERT_EQ(AITransportSize(first), 4);
  // Events already queued by the set-up are left out by starting the later count here.
  const std::size_t before = Player().GetEvents().GetCount();
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_LoadingArmy);
  std::vector<std::pair<const SEntity*, const SEntity*>> orders;
  // Turns an order's id back into one of the five units in the scene; any other id gives null and
  // fails the comparison.
  const auto entityOf = [&](const EntityId& id) -> const SEntity* {
    for (const SAIEntity* r : {sword, first, second, m_pNear, m_pFar})
      if (id.SameEntity(r->pEntity->Id)) return r->pEntity;
    return nullptr;
  };
  for (std::size_t i = before; i < Player().GetEvents().GetCount(); ++i) {
    const CAIOrder* event = Player().GetEvents().GetAt(i);
    if (event->ucKind != eAIOrderGarrison) continue;
    orders.emplace_back(NEntityRefs::FirstValid(event->Units), entityOf(event->eidSecond));
  }
  using Order = std::pair<const SEntity*, const SEntity*>;
  // The first mortar fills the near glider, 4 - 4 = 0. The second does not fit into 3 places, so
  // the far glider takes the swordsman and keeps 2 free. That mortar is still waiting, which is
  // why the phase stays at loading.
  EXPECT_EQ(orders, (std::vector<Order>{{first->pEntity, m_pNear->pEntity}, {sword->pEntity, m_pFar->pEntity}}));
}

// Unloading is done no sooner than 1,000 ms after the carriers were told.
TEST_F(AIArmyTransport, UnloadingEndsNoSoonerThanASecondAfterTheOrder) {
  CAIArmyTransporterDestination* transport = Transport(CAIArmyTransporterDestination::ePhase_StartUnload);
  m_Objects.push_back(transport);
  // The clock is read before the think because the order is stamped with the think's own time, and
  // the limits below are counted from it.
  const DWORD ordered = Player().m_dwClock;
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_Unloading);
  EXPECT_EQ(transport->m_dwUnloadOrderTime, ordered);
  // At 999 ms the phase holds and at 1,000 ms it ends, so the limit itself counts as waited.
  Player().m_dwClock = ordered + 999;
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_Unloading);
  Player().m_dwClock = ordered + 1000;
  transport->Think();
  // Unloaded, and at once on to the army on its position.
  EXPECT_TRUE(transport->IsArmyOnPos());
}

// With a target object the landing distance is the farthest transporter's.
TEST_F(AIArmyTransport, ArrivalIsMeasuredFromTheFarthestTransporter) {
  CAIArmyTransporterDestination* transport = Transport(CAIArmyTransporterDestination::ePhase_MovingToPos);
  m_Objects.push_back(transport);
  CAIP_Army* target = Army(1, 30, 34);
  transport->m_hTarget = target->GetHandle();
  CAIE_Army* nearMember = AIArmyElementOf(m_pNear, false);
  CAIE_Army* farMember = AIArmyElementOf(m_pFar, false);
  ASSERT_NE(nearMember, nullptr);
  ASSERT_NE(farMember, nullptr);
  const float nearDistance = nearMember->xmGetCenterDistFromAnother(*target);
  const float farDistance = farMember->xmGetCenterDistFromAnother(*target);
  // One transporter has to be inside the landing radius and the other outside it. Only then does
  // staying in the phase show that the near one's arrival is not enough.
  ASSERT_LT(nearDistance, CAIArmyTransporterDestination::kLandingRadius);
  ASSERT_GT(farDistance, CAIArmyTransporterDestination::kLandingRadius);
  transport->Think();
  EXPECT_EQ(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_MovingToPos);
  EXPECT_EQ(transport->GetLandingDistance(), farDistance);
  // A landing radius just past the farthest: arrived.
  transport->m_fLandingRadius = farDistance + 0.5f;
  transport->Think();
  // Compared with at least, because one think may pass through several phases once the
  // transporters have arrived.
  EXPECT_GE(transport->m_ePhase, CAIArmyTransporterDestination::ePhase_StartUnload);
}

// Deleting the transport: without a home the transporters' marks are
// cleared and their army removed; with one they join its supply army.
TEST_F(AIArmyTransport, DeletingTheTransportReleasesTheTransporters) {
  for (const bool home : {false, true}) {
    CAIArmyTransporterDestination* transport = Transport(CAIArmyTransporterDestination::ePhase_MovingToPos);
    CAIP_Army* homeArmy = home ? Army(1, 10, 10) : nullptr;
    if (homeArmy != nullptr) transport->SetHomeArmy(homeArmy);
    // The handle is taken before the delete, since the army goes with the transport and its
    // pointer must not be used afterwards.
    const CXxxObjectHandle transporters = m_pTransporters->GetHandle();
    transport->Delete();
    EXPECT_EQ(CAIHandle<CAIP_Army>(transporters).Get(), nullptr) << home;
    // The units outlive their army in both cases. With a home they belong to an army whose parent
    // is the home army, and without one they belong to none.
    for (SAIEntity* glider : {m_pNear, m_pFar}) {
      EXPECT_EQ(glider->ucReserved, 0) << home;
      CAIE_Army* member = AIArmyElementOf(glider, false);
      CAIP_Army* now = member != nullptr ? member->GetArmy() : nullptr;
      if (home) {
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->m_hParent.id, homeArmy->GetHandle().id);
      } else {
        EXPECT_EQ(now, nullptr);
      }
    }
  }
}

// A transport saved in any phase loads in that phase, saves the same bytes
// and goes on through the same phases as the same transport never saved
// (each run on a scene of its own).
TEST_F(AIArmyTransport, ASaveInEveryPhaseGoesOnLikeTheUninterruptedTransport) {
  const DWORD clock = Player().m_dwClock;
  // Thinks four times, a second apart, and notes the phase after each. The clock is put back at
  // the end so that the second run starts at the same time as the first; times kept in the record
  // would otherwise be older for one of them.
  const auto run = [&](CAIArmyTransporterDestination* transport) {
    std::vector<DWORD> phases;
    for (int think = 0; think < 4; ++think) {
      Player().m_dwClock += 1000;
      transport->Think();
      phases.push_back(transport->m_ePhase);
    }
    Player().m_dwClock = clock;
    return phases;
  };
  for (DWORD phase = 1; phase <= 10; ++phase) {
    const auto p = static_cast<CAIArmyTransporterDestination::EPhase>(phase);
    CAIArmyTransporterDestination* straight = Transport(p, 0);
    // Registered at once, so that a failed assertion later in the round, which returns from the
    // test, still leaves it to TearDown.
    m_Objects.push_back(straight);
    const std::vector<DWORD> expected = run(straight);
    // The second scene lies 40 rows further on, so its units do not share cells with the first
    // scene's.
    CAIArmyTransporterDestination* saved = Transport(p, 40);
    const std::vector<BYTE> bytes = SaveState(*saved);
    // The saved one goes without touching its armies.
    saved->m_hArmy = CXxxObjectHandle();
    // With the transporters' handle emptied, the delete has no army to release. The loaded
    // transport needs those gliders still in their army and still marked.
    saved->m_hTransporters = CXxxObjectHandle();
    saved->Delete();
    CAIArmyTransporterDestination* loaded = nullptr;
    ASSERT_EQ(LoadState(bytes, &loaded), 0u) << phase;
    m_Objects.push_back(loaded);
    EXPECT_EQ(loaded->m_ePhase, phase);
    // The bytes are compared before the run, because each think may change the state they hold.
    EXPECT_EQ(SaveState(*loaded), bytes) << phase;
    EXPECT_EQ(run(loaded), expected) << phase;
    // Both scenes out of the way of the next phase's.
    for (CAIArmyTransporterDestination* t : {straight, loaded}) {
      std::erase(m_Objects, t);
      t->Delete();
    }
  }
}

TEST_F(AIArmyCampaign, EscapeWithAHomeArmyReturnsTheTransportersAtOnce) {
  CAIP_Army* transporters = AIGetMilitary(m_pPlayer)->CreateArmy("Transporter");
  SAIEntity* glider = Unit(kCampaignGlider, 30, 30);
  transporters->AddUnit(glider);
  glider->ucReserved = 1;
  CAIP_Army* home = Army(1, 10, 10);
  auto* transport = AINew<CAIArmyTransporterDestination>(&Player(), &Player());
  m_Objects.push_back(transport);
  transport->m_hTransporters = transporters->GetHandle();
  transport->m_ePhase = CAIArmyTransporterDestination::ePhase_ArmyOnPos;
  transport->SetHomeArmy(home);
  transport->Escape(Pos(90, 90));
  // No think comes between Escape and this check: with a home army the call itself hands the
  // transporters over, and the point given to it is not flown to.
  EXPECT_TRUE(transport->IsFinished());
  EXPECT_EQ(glider->ucReserved, 0);
  CAIP_Army* supply = AIArmyElementOf(glider, false)->GetArmy();
  ASSERT_NE(supply, nullptr);
  EXPECT_EQ(supply->m_hParent.id, home->GetHandle().id);
}

}  // namespace
