/*
 * Runs the resource side of harvesting in a test world and checks the stored amounts, the posted
 * messages and the codes that waiting thinkers are released with. The fixture prepares tree and
 * gold mine types, a message listener and a list of waiters; the tests then make entities and call
 * g_pCAOnGather directly. Consume changes the amount and posts its messages at once, while the
 * release after running out and the readiness after a fall come only when Frames lets the server
 * think. The last two tests pass a part through its byte record. Type values are written before
 * the entities that depend on them are made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/tests/HarvestRecordSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Waits on a resource part and keeps the codes it is released with.
class ResourceWaiter : public CThinker {
 public:
  explicit ResourceWaiter(ThinkerControl* control) : CThinker(control) {}
  // Each release appends one code, so comparing the whole list with a one-element vector also
  // proves that the waiter was released exactly once.
  void OnWaitEnd(CThinker*, DWORD_PTR argument) override { codes.push_back(static_cast<DWORD>(argument)); }
  std::vector<DWORD> codes;
};

// Trees (wood, 100 units, 2 places) and gold mines (gold, 500 units) on the
// running game's map side; a worker works 1.0 of a place for every kind.
struct OnGatherTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    OnHarvestShell& tree = *w->World().Type(TT_TREE).OnHarvestShell;
    tree.fResourceAmount = 100.0f;
    tree.fHarvestSpeed = 4.0f;
    tree.cResourceType = kResourceKindWood;
    tree.cWorkSpace = 2;
    // Given in milliseconds: the fall test counts frames of 33 ms against this 100.
    w->World().Type(TT_TREE).DieShell->dwDieDuration = 100;
    OnHarvestShell& mine = *w->World().Type(TT_GOLDMINE).OnHarvestShell;
    mine.fResourceAmount = 500.0f;
    mine.fHarvestSpeed = 4.0f;
    mine.cResourceType = kResourceKindGold;
    mine.cWorkSpace = 3;
    // The frame stays at 10 until Frames runs, which is why the consume test expects 10 as the
    // first harvest frame after several takes.
    w->SetFrame(10);
    listener.Subscribe(w->Server()->m_pMessageControl, kResourceFirstHarvestMessage);
    listener.Subscribe(w->Server()->m_pMessageControl, kResourceLowMessage);
    listener.Subscribe(w->Server()->m_pMessageControl, kResourceEmptyMessage);
  }
  void TearDown() override {
    // The subscriptions refer to the message control of the server inside w, and the waiters wait
    // on parts of its entities, so both are dropped while that world still exists. w goes last.
    listener.Clear();
    waiters.clear();
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 1, nullptr, 0,
                                               nullptr, 0.0f);
  }
  ResourcePart* Part(const SEntity* e) { return g_pCAOnGather->GetResourcePart(e); }
  // The kinds of the messages posted since the last call.
  std::vector<BYTE> Posted() {
    // Takes messages until the listener has none left, so a second call returns only what was
    // posted in between. Calling it and ignoring the result clears the queue.
    std::vector<BYTE> kinds;
    while (CMessage* message = listener.GetNextMessage(w->Server()->m_pMessageControl))
      kinds.push_back(message->type);
    return kinds;
  }
  ResourceWaiter& WaitOn(SEntity* e) {
    // The vector holds pointers, not the waiters themselves, so a returned reference stays valid
    // when a later WaitOn makes the vector grow. The run-out test holds two such references at
    // once.
    waiters.push_back(std::make_unique<ResourceWaiter>(g_pCAOnGather));
    waiters.back()->WaitFor(Part(e));
    return *waiters.back();
  }
  void Frames(int n) {
    // One Think is one server frame, which moves the game time on by 33 ms in these tests.
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }

  std::unique_ptr<CAttributeTestWorld> w;
  CMessageControl listener{"ResourceListener"};
  std::vector<std::unique_ptr<ResourceWaiter>> waiters;
};

struct SConsumeCase {
  const char* name;
  // Runs in parallel with messages: entry i there belongs to take i, so both need the same length.
  // A take that posts nothing still needs its empty list.
  std::vector<float> takes;
  std::vector<std::vector<BYTE>> messages;  // after each take
  float left;
};

TEST_F(OnGatherTest, ConsumePostsFirstLowAndEmptyOnce) {
  // Message 26 belongs to the step from a fifth or more to less than a fifth, with 20 of 100 units
  // as the border. Taking 50 and then 40 goes from 50 to 10 and posts it. Taking 80 stops at
  // exactly 20 and posts only 25; the next take starts at 20, not above it, so going down to 19
  // posts nothing. Taking 150 from 100 leaves 0, not -50.
  const std::vector<SConsumeCase> cases = {
      {"one take empties a full tree", {100.0f}, {{25, 26, 27}}, 0.0f},
      {"more than is left", {150.0f}, {{25, 26, 27}}, 0.0f},
      {"exactly a fifth left posts no 26", {80.0f, 1.0f, 19.0f}, {{25}, {}, {27}}, 0.0f},
      {"from above a fifth to below it", {50.0f, 40.0f, 10.0f, 5.0f}, {{25}, {26}, {27}, {}}, 0.0f},
      {"a take of an untouched amount only", {10.0f, 10.0f}, {{25}, {}}, 80.0f},
  };
  SHORT x = 8;
  for (const SConsumeCase& c : cases) {
    SEntity* tree = Make(TT_TREE, x, 20);
    // Moves the next tree 8 cells on, so the cases do not share a place on the map.
    x = static_cast<SHORT>(x + 8);
    ASSERT_NE(Part(tree), nullptr) << c.name;
    // Throws away whatever making the tree may have posted, so the first comparison sees only the
    // first take.
    Posted();
    for (std::size_t i = 0; i < c.takes.size(); ++i) {
      g_pCAOnGather->Consume(tree, c.takes[i]);
      EXPECT_EQ(Posted(), c.messages[i]) << c.name << " take " << i;
    }
    EXPECT_EQ(g_pCAOnGather->GetAmount(tree), c.left) << c.name;
    EXPECT_EQ(g_pCAOnGather->GetFirstHarvestFrame(tree), 10u) << c.name;
  }
}

TEST_F(OnGatherTest, ATakeFromAnEmptyResourceChangesNothing) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  // Sets the amount directly instead of consuming it, so the take below meets a resource that is
  // already empty and must post neither a first harvest nor another empty message.
  g_pCAOnGather->SetAmount(mine, 0.0f);
  g_pCAOnGather->Consume(mine, 5.0f);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(g_pCAOnGather->GetAmount(mine), 0.0f);
  EXPECT_EQ(Part(mine)->m_ucActionState, eResourceShaking);
  EXPECT_TRUE(g_pCAOnGather->IsEmpty(mine));
  EXPECT_EQ(g_pCAOnGather->GetEmptyRatio(mine), 0.0f) << "third value 0 over second 4";
}

TEST_F(OnGatherTest, AResourceWithoutHitPointsIsReadyAtOnceAFelledOneAfterItsFall) {
  // Must come before Make, because the new entity gets its hit points from the type; the assert
  // below confirms that it did.
  w->World().Type(TT_GOLDMINE).fP.Hp = 0.0f;
  SEntity* mine = Make(TT_GOLDMINE, 10, 10);
  ASSERT_EQ(mine->fHp, 0.0f);
  EXPECT_TRUE(g_pCAOnGather->IsReady(mine));
  SEntity* tree = Make(TT_TREE, 20, 20);
  ASSERT_GT(tree->fHp, 0.0f);
  EXPECT_FALSE(g_pCAOnGather->IsReady(tree));
  ResourceWaiter& waiter = WaitOn(tree);
  // Any value but 0 would do: it makes the later check for 0 show that DeadTime was really
  // cleared.
  tree->DeadTime = 1234;
  const LONG felled = w->Server()->m_iGameTime;
  g_pCAOnGather->FellDown(tree);
  EXPECT_EQ(g_pCAOnGather->GetFallStamp(tree), static_cast<DWORD>(felled));
  EXPECT_EQ(Part(tree)->m_ucActionState, eResourceFallDown);
  // 100 ms is three frames of 33 ms and one more.
  Frames(3);
  EXPECT_FALSE(g_pCAOnGather->IsReady(tree)) << w->Server()->m_iGameTime - felled << " ms";
  EXPECT_TRUE(waiter.codes.empty());
  // Three frames make 99 ms, one short of the 100 ms fall; the fourth brings 132 ms and the part
  // becomes ready.
  Frames(1);
  EXPECT_TRUE(g_pCAOnGather->IsReady(tree));
  EXPECT_EQ(tree->DeadTime, 0u);
  EXPECT_EQ(waiter.codes, std::vector<DWORD>{kResourceReady});
  EXPECT_TRUE(g_pCAOnGather->IsIdle(tree));
}

TEST_F(OnGatherTest, RunningOutReleasesWaitersAndActsByKind) {
  SEntity* tree = Make(TT_TREE, 20, 20);
  SEntity* mine = Make(TT_GOLDMINE, 40, 20);
  ResourceWaiter& treeWaiter = WaitOn(tree);
  ResourceWaiter& mineWaiter = WaitOn(mine);
  ASSERT_NE(GetOnWorld(tree), nullptr);
  // Checked beforehand so that the 0 expected after the frame is a change and not the state the
  // tree began in.
  ASSERT_NE(GetOnWorld(tree)->m_bInCells, 0);
  g_pCAOnGather->Consume(tree, 100.0f);
  g_pCAOnGather->Consume(mine, 500.0f);
  EXPECT_EQ(Part(tree)->m_ucActionState, eResourceRunOut);
  // The id is copied while the mine is alive. After the frame the pointer must not be read any
  // more, and only the id can tell that the entity is gone.
  const EntityId mineId = mine->Id;
  Frames(1);
  EXPECT_EQ(treeWaiter.codes, std::vector<DWORD>{kResourceRanOut});
  EXPECT_EQ(mineWaiter.codes, std::vector<DWORD>{kResourceRanOut});
  // Wood leaves the ground but lives; gold dies.
  EXPECT_EQ(GetOnWorld(tree)->m_bInCells, 0);
  EXPECT_FALSE(g_pCADie->IsDead(tree));
  EXPECT_EQ(mineId.Resolve(), nullptr) << "killed and released in the frame";
}

TEST_F(OnGatherTest, ARunOutResourceOfAnotherKindStays) {
  // Reuses the mine type with a kind that is neither wood nor gold, so running out has no action
  // to take on the entity. SetUp writes the gold kind again before the next test.
  w->World().Type(TT_GOLDMINE).OnHarvestShell->cResourceType = kResourceKindMana;
  SEntity* well = Make(TT_GOLDMINE, 20, 20);
  g_pCAOnGather->Consume(well, 500.0f);
  Frames(1);
  EXPECT_FALSE(g_pCADie->IsDead(well));
  EXPECT_NE(GetOnWorld(well)->m_bInCells, 0);
  EXPECT_TRUE(g_pCAOnGather->IsIdle(well));
}

TEST_F(OnGatherTest, EntryPointsWithoutDataAndTheRoomOfTheWorkers) {
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  // A kind of -1 means no resource at all; an entity without a part and a null pointer give the
  // same answer.
  EXPECT_EQ(g_pCAOnGather->GetResourceKind(soldier), -1);
  EXPECT_EQ(g_pCAOnGather->GetResourceKind(nullptr), -1);
  EXPECT_TRUE(g_pCAOnGather->IsEmpty(soldier));
  EXPECT_FALSE(g_pCAOnGather->IsHarvestable(soldier));
  EXPECT_EQ(g_pCAOnGather->GetEmptyRatio(soldier), 1.0f);
  EXPECT_EQ(g_pCAOnGather->WorkerLeft(soldier, soldier), soldier) << "the resource without a part";

  SEntity* tree = Make(TT_TREE, 20, 20);
  SEntity* worker = Make(TT_WORKER, 24, 20);
  ASSERT_NE(g_pCAHarvest->GetHarvestPart(worker), nullptr);
  EXPECT_EQ(g_pCAOnGather->GetResourceKind(tree), kResourceKindWood);
  EXPECT_EQ(g_pCAOnGather->GetWorkerPlaces(tree), 2);
  EXPECT_FALSE(g_pCAOnGather->HasRoomFor(tree, soldier)) << "no harvest data";
  // Sets the workload by hand. A tree has 2 places and this worker needs 1.0, so 1.5 leaves too
  // little room, while 1.0 below leaves exactly enough: an exact fit is accepted.
  Part(tree)->m_fNumOnHarvesting = 1.5f;
  EXPECT_FALSE(g_pCAOnGather->HasRoomFor(tree, worker)) << "1.0 > 2 - 1.5";
  Part(tree)->m_fNumOnHarvesting = 1.0f;
  EXPECT_TRUE(g_pCAOnGather->HasRoomFor(tree, worker)) << "1.0 <= 2 - 1.0";
  ResourceWaiter& waiter = WaitOn(tree);
  // Adds the worker's 1.0 to the 1.0 set above, giving 2.0; leaving takes the same share off
  // again.
  g_pCAOnGather->WorkerJoined(tree, worker);
  EXPECT_EQ(g_pCAOnGather->GetWorkload(tree), 2.0f);
  EXPECT_EQ(g_pCAOnGather->WorkerLeft(tree, worker), worker);
  EXPECT_EQ(g_pCAOnGather->GetWorkload(tree), 1.0f);
  // No frame has run since WaitOn, so this release happens inside WorkerLeft itself, unlike the
  // one after running out.
  EXPECT_EQ(waiter.codes, std::vector<DWORD>{kResourceWorkerLeft});
  EXPECT_STREQ(g_pCAOnGather->GetStateName(2), "eThinkRunOut");
  EXPECT_STREQ(g_pCAOnGather->GetStateName(3), AttributeControl::kUnknownStateName);
}

// The hand-made record of a tree part: thinker (sleep 0, IDLE), action frame
// 77, state 1, first harvest 12, initial 100, left 40, ready 1, efficiency
// 0.5, fall stamp 990, spare 1, workload 1.5.
std::vector<BYTE> ResourceRecordFixture() {
  // The order and widths here are the record format: 2 + 4 + 1 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 4
  // makes 37 bytes. A field added to the part's record must be added here in the same place.
  std::vector<BYTE> bytes = {0, 0};
  PutU32(bytes, 77);
  bytes.push_back(1);
  PutU32(bytes, 12);
  PutU32(bytes, 0x42C80000u);  // 100.0
  PutU32(bytes, 0x42200000u);  // 40.0
  bytes.push_back(1);
  PutU32(bytes, 0x3F000000u);  // 0.5
  PutU32(bytes, 990);
  bytes.push_back(1);
  PutU32(bytes, 0x3FC00000u);  // 1.5
  PutU32(bytes, 0xFFFFFFFFu);  // no place among the thinkers: resting
  return bytes;
}

TEST_F(OnGatherTest, TheRecordReadsFromItsBytesAndEveryCutIsRefused) {
  SEntity* tree = Make(TT_TREE, 20, 20);
  const std::vector<BYTE> bytes = ResourceRecordFixture();
  // Guards the hand-made bytes first, so a changed record size fails here and not as a row of
  // wrong field values.
  ASSERT_EQ(bytes.size(), kResourcePartRecordSize);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCAOnGather->SerializeEntityData(tree, in);
  // Nothing left over means that the reader consumed the whole record, including the final thinker
  // place.
  EXPECT_EQ(in.GetRemaining(), 0u);
  const ResourcePart* part = Part(tree);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(part->m_dwActionFrame, 77u);
  EXPECT_EQ(part->m_ucActionState, 1);
  EXPECT_EQ(part->m_dwFirstHarvestFrame, 12u);
  EXPECT_EQ(part->m_fInitialAmount, 100.0f);
  EXPECT_EQ(part->m_fResourceAmount, 40.0f);
  EXPECT_EQ(part->m_bReadyForHarvest, 1);
  EXPECT_EQ(part->m_fOnWorkersEfficiency, 0.5f);
  EXPECT_EQ(part->m_dwFallStamp, 990u);
  EXPECT_EQ(part->m_ucSpare, 1);
  EXPECT_EQ(part->m_fNumOnHarvesting, 1.5f);
  ExpectHarvestRecordBytes(g_pCAOnGather, tree, Make(TT_TREE, 30, 30), bytes);
}

TEST_F(OnGatherTest, AUsedUpTreeLoadedAgainLeavesTheGroundAndTakesItsStumps) {
  // Lets the flyer type pass as the stump type by giving it the unique id that the loading code
  // looks for.
  w->World().Type(TT_FLYER).etiIndex.dwUniqueId = kResourceStumpTypeUniqueId;
  SEntity* tree = Make(TT_TREE, 20, 20);
  SEntity* stump = Make(TT_FLYER, 20, 20);
  // The far stump has the right type but the wrong place, and the soldier the right place but the
  // wrong type. Both must survive, so the test covers each condition on its own.
  SEntity* farStump = Make(TT_FLYER, 40, 40);
  SEntity* soldier = Make(TT_SOLDIER, 20, 20);
  ASSERT_NE(stump, nullptr);
  g_pCAOnGather->SetAmount(tree, 0.0f);
  // Mode 1 writes; the same bytes are then read twice below, so only the stream's mode differs
  // between the two reads.
  CWorldStream out(1);
  g_pCAOnGather->SerializeEntityData(tree, out);
  // Read in place (mode 0): nothing more happens.
  CWorldStream inPlace(0, out.GetBuffer().data(), out.GetBuffer().size());
  g_pCAOnGather->SerializeEntityData(tree, inPlace);
  EXPECT_FALSE(g_pCADie->IsDead(stump));
  // Made again from a save (mode 3).
  CWorldStream loading(3, out.GetBuffer().data(), out.GetBuffer().size());
  g_pCAOnGather->SerializeEntityData(tree, loading);
  EXPECT_TRUE(g_pCADie->IsDead(stump));
  EXPECT_FALSE(g_pCADie->IsDead(farStump));
  EXPECT_FALSE(g_pCADie->IsDead(soldier));
  EXPECT_FALSE(g_pCADie->IsDead(tree));
}

}  // namespace
