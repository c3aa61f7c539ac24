// Entity morphing: identity, hit points, footprint, landing, what goes over
// to the new entity, and the refusal that leaves the entity untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/math/WorldStream.h"

#include "world/attributes/movement/EntityArea.h"
#include "gameserver/players/PlayerResources.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/entities/EntityTypes.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A target of another entity that aims at the morphing one.
class CMorphTestTarget : public CAttributeTarget {
 public:
  // The owner part must outlive the target; the test that uses the class declares the part first,
  // so the target is destroyed before it.
  explicit CMorphTestTarget(CAttributePart* owner) : CAttributeTarget("MorphTestTarget", owner) {}
  void Clear() override { ClearTarget(); }
};

// The morph tests' types: footprints as generated boxes (units 1 x 1,
// buildings 3 x 3), a flier on layer 1.
void MorphTestTypes(ProductionWorld& world) {
  for (WORD index : {TT_WORKER, TT_SOLDIER, TT_FLYER, TT_BUILDING, TT_TOWER}) {
    // The shell is dereferenced unchecked, so each of the five types listed must already have a
    // SquareBaseShell in the world's table.
    SquareBaseShell& shell = *world.Type(index).SquareBaseShell;
    shell.cSizeId = 99;
    // Both sizes are odd, so a morph between them can keep the centre by moving a whole number of
    // cells: (3 - 1) / 2 = 1.
    shell.iWidth = shell.iHeight = (index == TT_BUILDING || index == TT_TOWER) ? 3 : 1;
  }
  world.Type(TT_FLYER).cTerrainIndex = 1;
}

// Gives each test a fresh ProductionWorld, so the shells, ids and player records a test changes
// through it need no restoring. The footprints are set before the first entity is made.
class MorphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ProductionWorld>();
    MorphTestTypes(*world);
  }
  // Runs after the test body has returned, so parts and targets that are locals of a test are
  // destroyed while their world still stands.
  void TearDown() override { world.reset(); }

  // Entities belong to player 1 unless a test says otherwise, which is why the tests look at
  // g_aPlayerRecords[1]. The result is null where the type cannot stand, so callers test it before
  // use.
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) { return world->Make(type, x, y, owner); }
  DWORD Uid(WORD type) const { return TestTypeUniqueId(type); }
  CAttributeTestWorld* w() { return world->w.get(); }

  std::unique_ptr<ProductionWorld> world;
};

// The morph works on the entity in its own slot: the pointer, the id, the direction and the time
// counter stay, while the type changes. Code that holds a pointer or an id across a plain morph
// relies on this.
TEST_F(MorphTest, TheMorphedEntityKeepsItsIdAndSlot) {
  SEntity* worker = Make(TT_WORKER, 30, 30);
  ASSERT_NE(worker, nullptr);
  const EntityId id = worker->Id;
  worker->Dir = 90.0f;
  worker->BoreTime = 1234;
  SEntity* made = g_pCAMorph->MorphNow(worker, Uid(TT_SOLDIER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, worker);
  EXPECT_TRUE(made->Id.SameEntity(id));
  EXPECT_EQ(made->pType, &world->Type(TT_SOLDIER));
  EXPECT_EQ(made->Dir, 90.0f);
  EXPECT_EQ(made->BoreTime, 1234u);
  // No id stays reserved once the morph is over. The worker made next checks the same from
  // outside, by getting a unique number of its own.
  EXPECT_TRUE(w()->World().Manager().GetReservedId().wId == 0);
  // The next new entity gets a new slot and a new unique number.
  SEntity* other = Make(TT_WORKER, 40, 40);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->Id.uqId, id.uqId);
  // The whole list is compared, so a repeated message, or another one recorded while the two
  // workers were made, would fail here.
  EXPECT_EQ(world->PostedKinds(), std::vector<BYTE>{kMorphMsgMorphed});
}

TEST_F(MorphTest, ANewOwnerTakesTheMorphedEntityOverAndPlainManaGoesAlong) {
  SEntity* worker = Make(TT_WORKER, 30, 30);
  ASSERT_NE(worker, nullptr);
  // Without a mana maximum the plain value goes over.
  worker->fMana = 7.0f;
  // Counted after the worker was made, so he is included. The later check is against this count
  // less one and does not depend on what else the world holds.
  const WORD standing = GetEntityTypeCount(g_aPlayerRecords[1], TT_WORKER, kTypeCounterAlive);
  ASSERT_GE(standing, 1);
  const BYTE owner = 2;
  // The new owner is passed by address, and a null pointer asks for no change of owner, as in the
  // other tests.
  SEntity* made = g_pCAMorph->MorphNow(worker, Uid(TT_SOLDIER), &owner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Owner, 2);
  EXPECT_EQ(made->fMana, 7.0f);
  // The order matters: the change of owner is announced before the morph.
  EXPECT_EQ(world->PostedKinds(), (std::vector<BYTE>{kMorphMsgOwnerChanged, kMorphMsgMorphed}));
  // The old owner's worker no longer stands.
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_WORKER, kTypeCounterAlive), standing - 1);
}

struct SHpCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // characters that a test name allows.
  const char* name;
  float hp;
  float expected;
};

class MorphHpTest : public MorphTest, public ::testing::WithParamInterface<SHpCase> {};

TEST_P(MorphHpTest, HitPointsKeepTheirShareOfTheMaximum) {
  // A worker has 40 hit points at most, a soldier twice as many.
  SEntity* worker = Make(TT_WORKER, 30, 30);
  ASSERT_NE(worker, nullptr);
  // Set before the morph, because the share is taken from the old type's values: 16 of 40 is 0.4,
  // and 0.4 of the soldier's 80 is 32. For 0.2 of 40 the share gives 0.4, which is raised to 1 so
  // that the morph does not leave a living unit with less than one hit point.
  worker->SetHp(GetParam().hp);
  SEntity* made = g_pCAMorph->MorphNow(worker, Uid(TT_SOLDIER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->fMaxHp, 80.0f);
  EXPECT_FLOAT_EQ(made->fHp, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MorphHpTest,
                         ::testing::Values(SHpCase{"FortyPercent", 16.0f, 32.0f}, SHpCase{"Full", 40.0f, 80.0f},
                                           SHpCase{"AtLeastOne", 0.2f, 1.0f}),
                         [](const ::testing::TestParamInfo<SHpCase>& info) { return info.param.name; });

TEST_F(MorphTest, AOneCellUnitBecomingAThreeByThreeBuildingStaysCentred) {
  // The same unit at the same place morphing into another 1 x 1 type gives
  // the cell the position rounds to.
  SEntity* a = Make(TT_WORKER, 30, 30);
  ASSERT_NE(a, nullptr);
  SEntity* same = g_pCAMorph->MorphNow(a, Uid(TT_SOLDIER), nullptr);
  ASSERT_NE(same, nullptr);
  // Both values are copied out before the slot is released below; the entity must not be read
  // after that.
  const CellPos base = same->mpPos.sp;
  const float baseX = same->fpPos.x;
  // Frees the cell, so that the second worker can be made at exactly the same place and the two
  // results can be compared.
  w()->World().Manager().ReleaseEntitySlot(same);
  SEntity* b = Make(TT_WORKER, 30, 30);
  ASSERT_NE(b, nullptr);
  SEntity* building = g_pCAMorph->MorphNow(b, Uid(TT_TOWER), nullptr);
  ASSERT_NE(building, nullptr);
  // A footprint three cells wide starts one cell before its centre: around a base cell of 30 it
  // covers 29 to 31. The exact position moves by the same whole cell, so the two stay in step.
  EXPECT_EQ(building->mpPos.sp.x, base.x - 1);
  EXPECT_EQ(building->mpPos.sp.y, base.y - 1);
  EXPECT_EQ(building->fpPos.x, baseX - 1.0f);
}

TEST_F(MorphTest, AMorphThatCannotBePlacedIsRefusedWithTheEntityUntouched) {
  // The leftmost column a unit can stand on: the 3 x 3 footprint, moved one
  // cell to keep it centred, would leave the grid there.
  SEntity* worker = nullptr;
  // Tries the columns 0 to 3 and stops at the first that accepts a soldier, so the test does not
  // depend on how wide the map's unusable edge is.
  for (SHORT x = 0; x < 4 && worker == nullptr; ++x) worker = Make(TT_SOLDIER, x, 30);
  ASSERT_NE(worker, nullptr);
  worker->SetHp(10.0f);
  const EntityId id = worker->Id;
  // Remembered to show that a refusal neither replaces nor drops the command queue. The refusal
  // has to come before anything is taken from the old entity.
  CommandChainList* queue = g_pACommand->GetQueue(worker);
  EXPECT_EQ(g_pCAMorph->MorphNow(worker, Uid(TT_TOWER), nullptr), nullptr);
  EXPECT_TRUE(worker->Id.SameEntity(id));
  EXPECT_EQ(worker->pType, &world->Type(TT_SOLDIER));
  EXPECT_EQ(worker->fHp, 10.0f);
  EXPECT_EQ(g_pACommand->GetQueue(worker), queue);
  // A type that cannot be placed at all (it has no OnWorld shell), and an
  // unknown type, are refused the same way.
  world->Type(TT_ARCHER).OnWorldShell.reset();
  EXPECT_EQ(g_pCAMorph->MorphNow(worker, Uid(TT_ARCHER), nullptr), nullptr);
  EXPECT_EQ(g_pCAMorph->MorphNow(worker, 77777, nullptr), nullptr);
  // Checked again after all three refusals, since a later one could have changed the type or the
  // id after the first checks passed.
  EXPECT_EQ(worker->pType, &world->Type(TT_SOLDIER));
  EXPECT_TRUE(worker->Id.SameEntity(id));
}

TEST_F(MorphTest, AFlierLandsFirstAndMorphsInALaterFrame) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  ASSERT_EQ(flier->ucLayer, 1);
  // Both heights are set, to 2.0, so that the sinking takes a known number of frames.
  flier->fpCenterPos.z = flier->fpPos.z = 2.0f;
  const EntityId id = flier->Id;
  g_pCAMorph->QueueMorph(flier, Uid(TT_SOLDIER), 0);
  world->Frames(1);
  // After one frame the flier is still a flier: its request waits in the retry list while the
  // landing runs, and is tried again in later frames.
  EXPECT_EQ(flier->pType, &world->Type(TT_FLYER));
  EXPECT_TRUE(g_pCAMorph->IsLanding(flier));
  EXPECT_EQ(g_pCAMorph->GetRetryCount(), 1u);
  // It sinks 0.2 a frame and morphs once down.
  int frames = 1;
  float lowest = flier->fpCenterPos.z;
  // The limit of 40 frames turns a flier that does not come down into a failed check instead of an
  // endless loop.
  while (flier->pType == &world->Type(TT_FLYER) && frames < 40) {
    // Read before the frame runs, so the last value is the height the flier had just before the
    // frame that morphed it.
    lowest = std::min(lowest, flier->fpCenterPos.z);
    world->Frames(1);
    ++frames;
  }
  EXPECT_EQ(flier->pType, &world->Type(TT_SOLDIER));
  // From 2.0 at 0.2 a frame the sinking alone takes ten frames; the landing's earlier states, in
  // which the unit stops and arrives, come on top.
  EXPECT_GE(frames, 12);
  EXPECT_LE(lowest, 0.2f);
  EXPECT_TRUE(flier->Id.SameEntity(id));
  // The morph must clear up behind itself: the landing, the waiting request, the air layer and the
  // movement anchor are all gone. An anchor left behind would leave the new soldier still marked
  // as anchored.
  EXPECT_FALSE(g_pCAMorph->IsLanding(flier));
  EXPECT_EQ(g_pCAMorph->GetRetryCount(), 0u);
  EXPECT_EQ(flier->ucLayer, 0);
  EXPECT_FALSE(g_pCAMove->IsAnchored(flier));
}

TEST_F(MorphTest, AMarkerStandsAtTheLandingPlaceUntilTheFlierHasLanded) {
  // The gold mine type stands in for the marker type.
  world->Type(TT_GOLDMINE).etiIndex.dwUniqueId = kLandingMarkerTypeId;
  // The marker type's id was changed in the table after the world was built, so the global types
  // are set again from that table before the landing looks for the marker.
  SetGlobalEntityTypes(w()->World().Types().data(), kTestTypeCount);
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  g_pCAMorph->QueueMorph(flier, Uid(TT_SOLDIER), 0);
  world->Frames(1);
  SMorphLanding* landing = g_pCAMorph->FindLanding(flier);
  ASSERT_NE(landing, nullptr);
  SEntity* marker = landing->action->GetMarker().Resolve();
  ASSERT_NE(marker, nullptr);
  // The id is kept instead of the pointer, because the marker may be gone by the time it is looked
  // at again. Resolving the id then gives null or the entity.
  const EntityId markerId = marker->Id;
  EXPECT_EQ(marker->Owner, kLandingMarkerOwner);
  EXPECT_EQ(marker->pType, &world->Type(TT_GOLDMINE));
  EXPECT_GT(marker->fHp, 0.0f);
  for (int i = 0; i < 40 && flier->pType == &world->Type(TT_FLYER); ++i) world->Frames(1);
  ASSERT_EQ(flier->pType, &world->Type(TT_SOLDIER));
  const SEntity* after = markerId.Resolve();
  // It was killed: no hit points left (it dies over the next frames).
  EXPECT_TRUE(after == nullptr || after->fHp == 0.0f);
}

// ---- the saved lists ---------------------------------------------------------

// A flier landing to become a soldier, frame by frame: its type, its place
// and height, the landing's state and the requests waiting.
struct SMorphSaveRun {
  // One line of text for each frame, in order, so that two runs can be compared as whole lists and
  // a difference shows the frame where they part.
  std::vector<std::string> frames;
};

// Writes down what must agree between a loaded game and an uninterrupted one. The type index comes
// first and is followed by a space, which lets the save test cut it off the front of the line.
std::string MorphSaveFrame(SEntity* flier) {
  std::string text = std::to_string(flier->wTypeIndex) + " ";
  for (float v : {flier->fpCenterPos.x, flier->fpCenterPos.y, flier->fpCenterPos.z, flier->Dir}) {
    DWORD bits = 0;
    // The float's bits are written instead of its rounded decimal value, so the smallest drift
    // after loading makes the lines differ. Copying with memcpy reads them without breaking the
    // aliasing rules.
    std::memcpy(&bits, &v, 4);
    text += std::to_string(bits) + " ";
  }
  const SMorphLanding* landing = g_pCAMorph->FindLanding(flier);
  // A dash stands for no landing, which keeps that apart from the landing state with the value 0.
  text += landing != nullptr ? std::to_string(landing->action->GetState()) : "-";
  text += " " + std::to_string(g_pCAMorph->GetRetryCount());
  return text;
}

std::vector<BYTE> MorphSaveServer(ProductionWorld& world) {
  CXxxDArrayBase array;
  // The array is declared before the stream that writes into it, so it is destroyed after it. The
  // bytes are copied into the result before both go.
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  world.w->Server()->Serialize(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// The flier's whole landing; with saveAfter, the game's bytes after that
// frame.
SMorphSaveRun MorphLandingWhole(int frames, int saveAfter, std::vector<BYTE>* save, EntityId* flierId) {
  // The world lives only as long as this call, so a saving run is completely gone before the
  // caller builds the world that loads its bytes.
  ProductionWorld world;
  MorphTestTypes(world);
  SMorphSaveRun run;
  SEntity* flier = world.Make(TT_FLYER, 30, 30);
  EXPECT_NE(flier, nullptr);
  // The ASSERT macros return without a value and cannot be used in a function that returns one, so
  // the check is an EXPECT followed by an explicit return.
  if (flier == nullptr) return run;
  flier->fpCenterPos.z = flier->fpPos.z = 2.0f;
  g_pCAMorph->QueueMorph(flier, TestTypeUniqueId(TT_SOLDIER), 0);
  for (int frame = 0; frame < frames; ++frame) {
    world.Frames(1);
    run.frames.push_back(MorphSaveFrame(flier));
    // The loop counts from 0 and saveAfter counts finished frames, so 4 saves after the pass with
    // frame 3, and -1 matches no pass. A caller that gives save must give flierId too.
    if (frame + 1 == saveAfter && save != nullptr) {
      *save = MorphSaveServer(world);
      *flierId = flier->Id;
    }
  }
  return run;
}

// Saved while the flier sinks to its landing place (its request waiting in
// the retry list), the loaded game lands it and morphs it on the frame the
// uninterrupted game does.
TEST(MorphSave, AFlierSavedWhileItLandsMorphsOnTheSameFrame) {
  constexpr int kFrames = 40;
  // The uninterrupted run is the yardstick for both saves below. It must be long enough to contain
  // the morph, which the check of its last line confirms.
  const SMorphSaveRun whole = MorphLandingWhole(kFrames, -1, nullptr, nullptr);
  ASSERT_EQ(whole.frames.size(), static_cast<std::size_t>(kFrames));
  // It morphed within the run.
  EXPECT_EQ(whole.frames.back().substr(0, whole.frames.back().find(' ')), std::to_string(TT_SOLDIER));
  for (int saveAfter : {1, 4}) {
    SCOPED_TRACE(saveAfter);
    std::vector<BYTE> save;
    EntityId id;
    // Plays the same opening again in a world of its own and stops at the saved frame, so that the
    // later comparison rests on the loaded game alone.
    MorphLandingWhole(saveAfter, saveAfter, &save, &id);
    ProductionWorld world;
    // The type changes are made again before loading, so that the loading game has the same
    // footprints and flying layer as the one that saved.
    MorphTestTypes(world);
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(save.size()), save.data());
    ASSERT_NO_THROW(world.w->Server()->Serialize(stream));
    // Loading may give entities other ids than they had in the saved game. The saved id has to go
    // through the load's remap table before it can be resolved here.
    RemapEntityId(g_pLoadRemap, &id);
    SEntity* flier = id.Resolve();
    ASSERT_NE(flier, nullptr);
    // Loaded, the landing and the request wait as they did.
    EXPECT_EQ(MorphSaveFrame(flier), whole.frames[static_cast<std::size_t>(saveAfter - 1)]);
    std::vector<std::string> loaded;
    for (int frame = saveAfter; frame < kFrames; ++frame) {
      world.Frames(1);
      loaded.push_back(MorphSaveFrame(flier));
    }
    EXPECT_EQ(loaded, std::vector<std::string>(whole.frames.begin() + saveAfter, whole.frames.end()));
  }
}

// The lists behind the block's 8 zero bytes, made by hand from the layout:
// the tag, an immediate request, a retry request and a landing.
struct SMorphHandBytes {
  // Builds the bytes without the game's own writer, so that reading is checked against the layout
  // itself. A mistake made alike in writing and reading would pass a plain round trip.
  std::vector<BYTE> b;
  void u8(unsigned v) { b.push_back(static_cast<BYTE>(v)); }
  // The low byte goes first, so 0x1234 becomes 0x34, 0x12. The comma operator guarantees that the
  // left call runs before the right one.
  void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(DWORD v) { u16(v & 0xFFFF), u16(v >> 16); }
  void f32(float f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // Eight bytes: the kind, one padding byte of zero, the two-byte slot and the four-byte unique
  // number.
  void id(const EntityId& e) { u8(static_cast<BYTE>(e.kind)), u8(0), u16(e.wId), u32(e.uqId); }
  void request(const EntityId& e, DWORD type, DWORD word) { id(e), u32(type), u32(word); }
  // Fifty bytes: 8 for the entity, 4 for the state, 8 for the map, 6 for the cell, 12 for the
  // position, 4 for the height and 8 for an empty id. The height goes in twice, as the third
  // coordinate and on its own.
  void landing(const EntityId& e, DWORD state, const EntityId& map, float height) {
    id(e);
    u32(state);
    id(map);
    u16(31), u16(32), u16(0);
    f32(31.0f), f32(32.0f), f32(height);
    f32(height);
    id(EntityId());
  }
};

TEST_F(MorphTest, TheSavedListsReadFromAHandMadeBlockTail) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  SEntity* worker = Make(TT_WORKER, 20, 20);
  ASSERT_NE(worker, nullptr);
  const EntityId map = w()->World().MapEntity()->Id;
  SMorphHandBytes hand;
  for (BYTE t : {0xFF, 0xFF, 0x4D, 0x4F}) hand.u8(t);
  hand.u32(1), hand.request(worker->Id, Uid(TT_BUILDING), 7);
  hand.u32(1), hand.request(flier->Id, Uid(TT_SOLDIER), 9);
  hand.u32(1), hand.landing(flier->Id, CSpellAction_Landing::kStateDescend, map, 0.5f);
  // The tag takes 4 bytes, each request list a count of 4 and one request of 16, and the landing
  // list a count of 4 and one landing of 50. If this fails, the helper is wrong and not the
  // reader.
  ASSERT_EQ(hand.b.size(), 4u + 20u + 20u + 54u);
  CWorldStream in(3, hand.b.data(), hand.b.size());
  g_pCAMorph->SerializeBlockTail(in);
  // The reader must stop exactly at the end; anything left over would be taken as the start of
  // whatever follows in a real save.
  EXPECT_EQ(in.GetPosition(), hand.b.size());
  EXPECT_EQ(g_pCAMorph->GetImmediateCount(), 1u);
  EXPECT_EQ(g_pCAMorph->GetRetryCount(), 1u);
  const SMorphLanding* landing = g_pCAMorph->FindLanding(flier);
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(landing->action->GetState(), CSpellAction_Landing::kStateDescend);
  EXPECT_EQ(landing->action->GetPlace().sp.x, 31);
  EXPECT_EQ(landing->action->GetHeight(), 0.5f);
  EXPECT_TRUE(g_pCAMorph->IsLanding(flier));
  // Written again: the same bytes.
  CWorldStream out(1);
  g_pCAMorph->SerializeBlockTail(out);
  // Equal bytes show that no field was lost or altered on the way in, including those the checks
  // above do not look at.
  EXPECT_EQ(out.GetBuffer(), hand.b);
  // The next step morphs the worker at once.
  world->Frames(1);
  EXPECT_EQ(worker->pType, &world->Type(TT_BUILDING));
  EXPECT_EQ(g_pCAMorph->GetImmediateCount(), 0u);
}

// Bad lists are refused with the save's codes and leave the lists as they
// were; a block without the tag reads no lists.
TEST_F(MorphTest, BadSavedListsAreRefused) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  const EntityId map = w()->World().MapEntity()->Id;
  // Puts one request into the retry list before any bad data is read. The refused cases must leave
  // exactly this behind: one retry, no immediate request and no landing.
  g_pCAMorph->QueueMorph(flier, Uid(TT_SOLDIER), 3);
  // immediate count, retry count (with one request written), landing
  // count (with the landings written), the first landing's state, the
  // second landing's entity (none: only one).
  struct SCase {
    // The first three cases are refused for a count of 16001. The fourth announces two retries but
    // holds one, so the data runs out. Landing state 4 is out of range while 3 is accepted, and
    // the sixth case names the same entity in two landings.
    DWORD immediate, retry, landings, state;
    bool twice;
    // The code of the expected exception; 0 means that the lists are accepted.
    DWORD code;
  } const cases[] = {
      {16001, 0, 0, 0, false, XXX_E_BADFORMAT},
      {0, 16001, 0, 0, false, XXX_E_BADFORMAT},
      {0, 0, 16001, 0, false, XXX_E_BADFORMAT},
      {0, 2, 0, 0, false, XXX_E_STREAMREAD},
      {0, 1, 1, 4, false, XXX_E_BADFORMAT},
      {0, 1, 2, 0, true, XXX_E_BADFORMAT},
      {0, 1, 1, 3, false, 0},
  };
  for (const SCase& c : cases) {
    SMorphHandBytes hand;
    for (BYTE t : {0xFF, 0xFF, 0x4D, 0x4F}) hand.u8(t);
    hand.u32(c.immediate);
    hand.u32(c.retry);
    if (c.retry != 0) hand.request(flier->Id, Uid(TT_WORKER), 1);
    hand.u32(c.landings);
    // The case with 16001 landings writes the count alone, because the count must be refused
    // before any landing is read.
    if (c.landings != 0 && c.landings < 16001) hand.landing(flier->Id, c.state, map, 0.0f);
    if (c.twice) hand.landing(flier->Id, 0, map, 0.0f);
    CWorldStream in(3, hand.b.data(), hand.b.size());
    DWORD code = 0;
    try {
      g_pCAMorph->SerializeBlockTail(in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code) << c.immediate << " " << c.retry << " " << c.landings << " " << c.state;
    if (code != 0) {
      EXPECT_EQ(g_pCAMorph->GetRetryCount(), 1u);
      EXPECT_EQ(g_pCAMorph->GetImmediateCount(), 0u);
      EXPECT_EQ(g_pCAMorph->FindLanding(flier), nullptr);
    } else {
      // Reached by the last case only, which has to stay last: it installs a landing, and a
      // refused case after it would no longer find the lists as they were.
      EXPECT_NE(g_pCAMorph->FindLanding(flier), nullptr);
    }
  }
  // No tag: nothing read, nothing changed.
  const std::vector<BYTE> none(8, 0);
  CWorldStream in(3, none.data(), none.size());
  g_pCAMorph->SerializeBlockTail(in);
  EXPECT_EQ(in.GetPosition(), 0u);
  // Still one and not two, since the accepted lists replaced the request queued at the start
  // instead of being added to it.
  EXPECT_EQ(g_pCAMorph->GetRetryCount(), 1u);
  EXPECT_NE(g_pCAMorph->FindLanding(flier), nullptr);
}

TEST_F(MorphTest, ARequestWhoseEntityIsGoneIsDropped) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  g_pCAMorph->QueueMorph(flier, Uid(TT_SOLDIER), 0);
  world->Frames(1);
  // Takes the entity away directly, without a death, while its request waits. The next step must
  // notice that the id no longer leads to an entity and drop the request.
  w()->World().Manager().ReleaseEntitySlot(flier);
  world->Frames(1);
  EXPECT_EQ(g_pCAMorph->GetRetryCount(), 0u);
}

TEST_F(MorphTest, TargetsAimingAtTheEntityAimAtTheMorphedOne) {
  SEntity* worker = Make(TT_WORKER, 30, 30);
  SEntity* attacker = Make(TT_SOLDIER, 34, 30, 2);
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(attacker, nullptr);
  // Any part will do as the owner, as the test is about the target. It is declared before the
  // target, which refers to it and so has to be destroyed first.
  auto part = std::make_unique<CAttributePart>(attacker, g_pCAMorph, nullptr);
  auto target = std::make_unique<CMorphTestTarget>(part.get());
  target->SetTargetEntity(worker, 0, 0);
  ASSERT_TRUE(target->IsAttached());
  SEntity* made = g_pCAMorph->MorphNow(worker, Uid(TT_SOLDIER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(target->GetTargetEntity(), made);
  EXPECT_TRUE(target->IsAttached());
  // Exactly one link: the target was carried over once, neither lost nor attached a second time.
  // Destroying it afterwards must take it out of the morphed entity's chain.
  EXPECT_EQ(made->AttachChain.GetCount(), 1);
  target.reset();
  EXPECT_EQ(made->AttachChain.GetCount(), 0);
}

TEST_F(MorphTest, TheCommandQueueAndTheTriggersGoOverButNotTriggersMarked0x80400) {
  SEntity* worker = Make(TT_SOLDIER, 30, 30);
  ASSERT_NE(worker, nullptr);
  CommandChainList* queue = g_pACommand->GetQueue(worker);
  ASSERT_NE(queue, nullptr);
  auto* kept = new _EntityTriggerElement(nullptr, worker->Id);
  auto* dropped = new _EntityTriggerElement(nullptr, worker->Id);
  // One bit of the mask 0x80400 is enough to be left behind; the other trigger has neither bit and
  // goes over.
  dropped->m_dwFlags = 0x400;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(worker, kept, true));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(worker, dropped, true));
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(worker), 2);
  SEntity* made = g_pCAMorph->MorphNow(worker, Uid(TT_FLYER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(g_pACommand->GetQueue(made), queue);
  // The queue also points back at its entity, so handing it over has to update both directions.
  EXPECT_EQ(queue->m_pEntity, made);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(made), 1);
  CAOnTrigger::STriggerInfo info;
  ASSERT_TRUE(g_pCAOnTrigger->GetTriggerInfo(made, 0, &info));
  // Compares addresses only, to show which of the two triggers survived; the dropped one must not
  // be touched any more.
  EXPECT_EQ(info.pTrigger, kept);
}

TEST_F(MorphTest, TheProductionQueueGoesOverWithWhatTheNewTypeCanProduce) {
  world->Type(TT_TOWER).ProduceShell = std::make_unique<ProduceShell>();
  world->Type(TT_TOWER).ProduceShell->cMaxNumParallelProduces = 1;
  // The tower can make soldiers only, one at a time. Of the three orders below, both soldiers can
  // go over and the archer cannot.
  world->Type(TT_TOWER).ProduceShell->produceableTypes = {{ProductionRef(TT_SOLDIER), 0, 0, 0}};
  SEntity* producer = Make(TT_BUILDING, 30, 30);
  ASSERT_NE(producer, nullptr);
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_SOLDIER), producer, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_ARCHER), producer, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_SOLDIER), producer, 0, 0));
  world->Frames(1);
  // Copied before the morph, because the running item is reached through the old producer's part.
  // The work done must go over unchanged, hence the exact comparison.
  const float progress = g_pCAProduce->GetRunningItem(producer, 0)->fProgress;
  SEntity* made = g_pCAMorph->MorphNow(producer, Uid(TT_TOWER), nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(g_pCAProduce->GetRunningCount(made), 1u);
  EXPECT_EQ(g_pCAProduce->GetRunningItem(made, 0)->fProgress, progress);
  // The count takes in both chains: one soldier running and one waiting, as the tower's limit of
  // one keeps the second from starting.
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(made), 2u);
  // The research the tower cannot run left the queue; its commitment went.
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[1], 0.0f);
  // Only the waiting soldier's gold is still committed, although two soldiers are in the queue;
  // the running one no longer counts here.
  EXPECT_EQ(g_aPlayerRecords[1].afQueuedResources[0], ProductionWorld::kSoldierGold);
}

TEST_F(MorphTest, AWallPieceChangesItsTypeInPlaceAndStaysTheSameObject) {
  SEntity* piece = Make(TT_TOWER, 30, 30);
  ASSERT_NE(piece, nullptr);
  CEntityArea* area = CEntityArea::Create(GetEntityWorld(piece), 30.0f, 30.0f, 0.0f, 0.0f, 2.0f, 1, 0.0f, 0);
  area->Attach(piece);
  // The area is linked from both sides, by Attach and by the entity's own pointer. An entity with
  // such an area takes the path that changes the type in place.
  piece->pEntityArea = area;
  const EntityId id = piece->Id;
  SEntity* made = g_pCAMorph->MorphNow(piece, Uid(TT_BUILDING), nullptr);
  EXPECT_EQ(made, piece);
  EXPECT_TRUE(piece->Id.SameEntity(id));
  EXPECT_EQ(piece->pType, &world->Type(TT_BUILDING));
  EXPECT_EQ(GetEntityArea(piece), area);
  // Other tests order products at this building type, yet the piece gets no produce part: the
  // change in place swaps the type without giving the entity the new type's production.
  EXPECT_EQ(g_pCAProduce->GetProducePart(piece), nullptr);
}

TEST_F(MorphTest, ARunningProducerUpgradeMorphsTheProducerWhenItFinishes) {
  SEntityType& upgrade = world->Type(TT_WORKER);
  upgrade.cType = kProduceKindResearch;
  upgrade.OnProduceShell = std::make_unique<OnProduceShell>();
  // Less than the 33.333332 ms of work one frame adds, so the research finishes in its first
  // frame.
  upgrade.OnProduceShell->fBuildTime = 30.0f;
  auto* chain = NewTestElement<_TgActionChain>();
  chain->AddElement(NewTestElement<CTestMorphToType>(Uid(TT_TOWER)));
  upgrade.OnProduceShell->OnFinish.pTgAction.pChain = chain;
  // Has to come before Make, because a producer's part builds its table of products from the shell
  // when it is made.
  world->Type(TT_BUILDING).ProduceShell->produceableTypes.push_back({ProductionRef(TT_WORKER), 0, 0, 0});
  SEntity* producer = Make(TT_BUILDING, 30, 30);
  ASSERT_NE(producer, nullptr);
  const EntityId id = producer->Id;
  ASSERT_TRUE(g_pCAProduce->Order(producer, &upgrade, producer, 0, 0));
  // Right after the order the producer already shows what it will become, the tower, and not the
  // upgrade that was ordered.
  EXPECT_EQ(world->Part(producer)->m_ShownProduct, ProductionRef(TT_TOWER));
  world->Frames(1);
  EXPECT_EQ(producer->pType, &world->Type(TT_TOWER));
  EXPECT_TRUE(producer->Id.SameEntity(id));
  // The test made this chain and deletes it itself once the game no longer runs it.
  DeleteActionChain(&upgrade.OnProduceShell->OnFinish.pTgAction.pChain);
}

// Morphs the acting entity at once, inside the chain's run.
class CTestMorphNow : public _TgActElement {
 public:
  explicit CTestMorphNow(DWORD typeId) : m_dwTypeId(typeId) {}
  CTestMorphNow(const CTestMorphNow& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestMorphNow, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    // Runs in the middle of the producer's step. The morph takes away the produce part whose
    // finish chain is being run, so the step must not use that part once the chain returns.
    if (SEntity* caster = GetContextCaster(context)) g_pCAMorph->MorphNow(caster, m_dwTypeId, nullptr);
    return 0;
  }
  DWORD m_dwTypeId;
};

TEST_F(MorphTest, AFinishChainThatMorphsTheProducerAtOnceLeavesTheStepSound) {
  SEntityType& upgrade = world->Type(TT_WORKER);
  upgrade.cType = kProduceKindResearch;
  upgrade.OnProduceShell = std::make_unique<OnProduceShell>();
  upgrade.OnProduceShell->fBuildTime = 30.0f;
  auto* chain = NewTestElement<_TgActionChain>();
  chain->AddElement(NewTestElement<CTestMorphNow>(Uid(TT_TOWER)));
  upgrade.OnProduceShell->OnFinish.pTgAction.pChain = chain;
  world->Type(TT_BUILDING).ProduceShell->produceableTypes.push_back({ProductionRef(TT_WORKER), 0, 0, 0});
  // Two running slots let the soldier be under way beside the upgrade, so the morph meets an item
  // that is half done and already paid for.
  world->Type(TT_BUILDING).ProduceShell->cMaxNumParallelProduces = 2;
  SEntity* producer = Make(TT_BUILDING, 30, 30);
  ASSERT_NE(producer, nullptr);
  ASSERT_TRUE(g_pCAProduce->Order(producer, &upgrade, producer, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_SOLDIER), producer, 0, 0));
  // The first frame finishes the 30 ms upgrade and morphs the producer; the second shows that
  // stepping goes on without the part.
  world->Frames(2);
  EXPECT_EQ(producer->pType, &world->Type(TT_TOWER));
  // The tower has no ProduceShell in this test, so there is no queue that could adopt the soldier,
  // and the owner gets the full price back.
  EXPECT_EQ(g_pCAProduce->GetProducePart(producer), nullptr);
  // The soldier that was under way went back to the owner.
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 1000.0f);
  DeleteActionChain(&upgrade.OnProduceShell->OnFinish.pTgAction.pChain);
}

TEST_F(MorphTest, TheContainersCancelAllStopsTheCommands) {
  SEntity* soldier = Make(TT_SOLDIER, 30, 30);
  ASSERT_NE(soldier, nullptr);
  g_pACommand->QueueCommand(soldier, new CTestCmd(eCmdStop), 0);
  // Two commands, so that the cancel has to clear the waiting one as well as the one at the front.
  g_pACommand->QueueCommand(soldier, new CTestCmd(eCmdStop), 0);
  ASSERT_EQ(g_pACommand->GetQueueLength(soldier), 2u);
  w()->Main()->CancelAll(soldier, 0, 0, nullptr);
  EXPECT_EQ(g_pACommand->GetQueueLength(soldier), 0u);
  EXPECT_FALSE(g_pCAMove->IsMoving(soldier));
}

// The old entity's headroom goes with it and the new one takes its own, so
// what the owner uses after a morph is what a loaded game counts again.
TEST_F(MorphTest, AMorphGivesBackTheOldTypesHeadroomAndTakesTheNewOnes) {
  SPlayerRecord& owner = g_aPlayerRecords[1];
  // A negative value is room the type uses and a positive one room it provides: -1 uses one, -3
  // uses three and 5 provides five.
  world->Type(TT_WORKER).SquareBaseShell->HeadRoom[0] = -1;
  world->Type(TT_SOLDIER).SquareBaseShell->HeadRoom[0] = -3;
  world->Type(TT_TOWER).SquareBaseShell->HeadRoom[0] = 5;
  owner.aiHeadroomUsed[0] = 0;
  owner.aiHeadroomProvided[0] = 0;
  const LONG used = 0;
  const LONG provided = 0;
  SEntity* worker = Make(TT_WORKER, 30, 30);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(owner.aiHeadroomUsed[0], used + 1);
  SEntity* soldier = g_pCAMorph->MorphNow(worker, Uid(TT_SOLDIER), nullptr);
  ASSERT_NE(soldier, nullptr);
  // The worker's 1 is given back before the soldier's 3 is taken. Without the first step the total
  // would be 4.
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 3);
  // Back again, and into a type that provides room.
  SEntity* back = g_pCAMorph->MorphNow(soldier, Uid(TT_WORKER), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(owner.aiHeadroomUsed[0], used + 1);
  ASSERT_NE(g_pCAMorph->MorphNow(back, Uid(TT_TOWER), nullptr), nullptr);
  EXPECT_EQ(owner.aiHeadroomUsed[0], used);
  EXPECT_EQ(owner.aiHeadroomProvided[0], provided + 5);
  const LONG liveUsed = owner.aiHeadroomUsed[0];
  const LONG liveProvided = owner.aiHeadroomProvided[0];
  // Counts both totals afresh from the entities, as loading does. A morph that kept the books
  // wrongly would show as a jump here.
  CPlayerResources::RecountHeadroom(nullptr);
  EXPECT_EQ(owner.aiHeadroomUsed[0], liveUsed);
  EXPECT_EQ(owner.aiHeadroomProvided[0], liveProvided);
}

TEST_F(MorphTest, MorphSpaceCountsOnlyWhatTheNewTypeUsesMore) {
  world->Type(TT_WORKER).SquareBaseShell->HeadRoom[0] = -1;
  world->Type(TT_SOLDIER).SquareBaseShell->HeadRoom[0] = -3;
  // Filled with nines to show that the call writes the entries itself, including the zero for a
  // kind of room neither type uses.
  LONG space[3] = {9, 9, 9};
  CAMorph::GetMorphSpace(&world->Type(TT_WORKER), &world->Type(TT_SOLDIER), 1, 2, space);
  // Two soldiers use 2 * 3 = 6, less the 1 the worker already holds, which makes 5. Hence 95 used
  // still fits below (95 + 5 = 100) and 96 does not.
  EXPECT_EQ(space[0], 5);
  EXPECT_EQ(space[1], 0);
  g_aPlayerRecords[1].aiHeadroomUsed[0] = 95;
  EXPECT_TRUE(CAMorph::CanAffordMorph(&world->Type(TT_WORKER), &world->Type(TT_SOLDIER), 1, 2));
  g_aPlayerRecords[1].aiHeadroomUsed[0] = 96;
  EXPECT_FALSE(CAMorph::CanAffordMorph(&world->Type(TT_WORKER), &world->Type(TT_SOLDIER), 1, 2));
  // A type that provides room lets every morph through.
  world->Type(TT_SOLDIER).SquareBaseShell->HeadRoom[1] = 2;
  // The use is still 96, which was refused a moment ago; providing room of another kind is enough
  // to skip the test.
  EXPECT_TRUE(CAMorph::CanAffordMorph(&world->Type(TT_WORKER), &world->Type(TT_SOLDIER), 1, 2));
}

}  // namespace

// Soldiers and workers can enter hosts; buildings take in four of them.
class MorphHostTest : public MorphTest {
 protected:
  void SetUp() override {
    // The base class makes the world, so it has to run before any type is changed.
    MorphTest::SetUp();
    for (WORD index : {TT_WORKER, TT_SOLDIER}) {
      SEntityType& unit = world->Type(index);
      unit.GarrisonShell = std::make_unique<GarrisonShell>();
      unit.GarrisonShell->cOccupiedSpace = 1;
    }
    OpenHostType(TT_BUILDING);
  }
  void OpenHostType(WORD index) {
    SEntityType& type = world->Type(index);
    if (!type.OnGarrisonShell) type.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
    type.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
    type.OnGarrisonShell->cNumMaxGarrisoner = 4;
  }
  // Puts a new unit into the host without a walk, thanks to the at-once flag. The units start in
  // row 26, clear of a host at 20, and callers give different columns so that they do not share a
  // cell.
  SEntity* Garrisoned(WORD type, SEntity* host, SHORT x) {
    SEntity* unit = Make(type, x, 26);
    EXPECT_NE(unit, nullptr);
    if (unit == nullptr) return nullptr;
    EXPECT_TRUE(g_pCAGarrison->EnterHost(unit, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr,
                                         nullptr, 0, 0));
    EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(unit, host));
    return unit;
  }
};

TEST_F(MorphHostTest, AHostKeepsItsOccupantsThroughAMorphIntoAnotherHost) {
  OpenHostType(TT_TOWER);
  SEntity* host = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(host, nullptr);
  SEntity* a = Garrisoned(TT_SOLDIER, host, 26);
  SEntity* b = Garrisoned(TT_WORKER, host, 28);
  const float space = g_pCAOnGarrison->GetHostPart(host)->m_fOccupiedSpace;
  // Two occupants of one space each. The morphed host must show the same sum, neither emptied nor
  // counted twice.
  ASSERT_EQ(space, 2.0f);
  SEntity* made = g_pCAMorph->MorphNow(host, Uid(TT_TOWER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pType, &world->Type(TT_TOWER));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(made), 2);
  EXPECT_EQ(g_pCAOnGarrison->GetHostPart(made)->m_fOccupiedSpace, space);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(a, made));
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(b, made));
  // They can still leave their host.
  EXPECT_TRUE(g_pCAGarrison->LeaveHost(a, kGarrisonFlagAtOnce));
  EXPECT_FALSE(g_pCAGarrison->IsGarrisonedIn(a, made));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(made), 1);
}

TEST_F(MorphHostTest, AHostBecomingATypeThatHoldsNobodyPutsItsOccupantsOut) {
  // The case depends on the tower taking nobody in, so this is checked before the test relies on
  // it.
  ASSERT_FALSE(world->Type(TT_TOWER).OnGarrisonShell);
  SEntity* host = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(host, nullptr);
  SEntity* a = Garrisoned(TT_SOLDIER, host, 26);
  SEntity* made = g_pCAMorph->MorphNow(host, Uid(TT_TOWER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(g_pCAOnGarrison->GetHostPart(made), nullptr);
  EXPECT_FALSE(g_pCAGarrison->GetGarrisonedFlag(a));
  EXPECT_EQ(g_pCAGarrison->GetHost(a), nullptr);
}

TEST_F(MorphHostTest, AnOccupantThatMorphsGoesBackIntoItsHost) {
  SEntity* host = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(host, nullptr);
  SEntity* soldier = Garrisoned(TT_SOLDIER, host, 26);
  const EntityId id = soldier->Id;
  SEntity* made = g_pCAMorph->MorphNow(soldier, Uid(TT_WORKER), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Id.SameEntity(id));
  EXPECT_EQ(made->pType, &world->Type(TT_WORKER));
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(made, host));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1) << "in once, not twice";
  // The soldier's space was given back before the worker's was taken; otherwise two would be
  // occupied by one unit.
  EXPECT_EQ(g_pCAOnGarrison->GetHostPart(host)->m_fOccupiedSpace, 1.0f);
}

// ---- the landing action ---------------------------------------------------------------

struct SLandingHeightCase {
  // Measured from the landing's own ground height, so a negative value is below it.
  float aboveGround;
  DWORD stateAfter;
};

class LandingHeightTest : public MorphTest, public ::testing::WithParamInterface<SLandingHeightCase> {};

// The tolerance lies between 0.05 and 0.0625 and holds in both directions: a unit 0.0625 below the
// ground is not down either.
INSTANTIATE_TEST_SUITE_P(Heights, LandingHeightTest,
                         ::testing::Values(SLandingHeightCase{0.0625f, CSpellAction_Landing::kStateDescend},
                                           SLandingHeightCase{0.05f, CSpellAction_Landing::kStateLanded},
                                           SLandingHeightCase{-0.0625f, CSpellAction_Landing::kStateDescend}));

TEST_P(LandingHeightTest, TheUnitIsDownOnlyWithinTheToleranceOfTheGround) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  flier->fpCenterPos.z = flier->fpPos.z = 2.0f;
  CSpellAction_Landing landing;
  // The place is where the flier already is, so no frames of travel are needed and three direct
  // calls of Run go through the states.
  landing.SetLandingPlace(flier->mpPos);
  ASSERT_TRUE(landing.GetPlace().IsValid());
  landing.Run(flier);  // stops and is sent to the place, where it already is
  EXPECT_EQ(landing.GetState(), CSpellAction_Landing::kStateArrive);
  landing.Run(flier);  // anchored, sinking
  ASSERT_EQ(landing.GetState(), CSpellAction_Landing::kStateDescend);
  EXPECT_TRUE(g_pCAMove->IsAnchored(flier));
  // Overrides the height the sinking has reached, so the next Run judges exactly the distance of
  // the case.
  flier->fpCenterPos.z = landing.GetHeight() + GetParam().aboveGround;
  landing.Run(flier);
  EXPECT_EQ(landing.GetState(), GetParam().stateAfter);
  // The anchor holds for as long as the unit is sinking and is released on landing.
  EXPECT_EQ(g_pCAMove->IsAnchored(flier), GetParam().stateAfter != CSpellAction_Landing::kStateLanded);
}

TEST_F(MorphTest, ALandingWithoutAPlaceEndsItsUnit) {
  SEntity* flier = Make(TT_FLYER, 30, 30);
  ASSERT_NE(flier, nullptr);
  ASSERT_EQ(flier->DeadTime, 0u);
  CSpellAction_Landing landing;  // made without a place, as from its bare class id
  ASSERT_GT(flier->fHp, 0.0f);
  landing.Run(flier);
  EXPECT_EQ(flier->fHp, 0.0f);
  // The state does not advance: without a place the landing takes the unit's hit points in its
  // first state. The death itself is recorded by the next frame.
  EXPECT_EQ(landing.GetState(), CSpellAction_Landing::kStateMove);
  world->Frames(1);
  EXPECT_NE(flier->DeadTime, 0u) << "it dies";
}

struct SLandingPlaceCase {
  SHORT x, y;  // where the search starts
  bool found;
  SHORT foundX, foundY;
};

class LandingPlaceTest : public MorphTest, public ::testing::WithParamInterface<SLandingPlaceCase> {};

// The free-place search of distance 33: the place itself when the type fits
// there; near a corner the first place clear of the map's edge; none from a
// start off the map, which is left as it was.
INSTANTIATE_TEST_SUITE_P(Places, LandingPlaceTest,
                         ::testing::Values(SLandingPlaceCase{30, 30, true, 30, 30},
                                           SLandingPlaceCase{0, 0, true, 4, 4},
                                           SLandingPlaceCase{-31, -31, false, -31, -31}));

TEST_P(LandingPlaceTest, APlaceIsFoundByTheFreePlaceSearch) {
  const SLandingPlaceCase& c = GetParam();
  MapPos place;
  place.FromCell(w()->World().MapEntity()->Id, c.x, c.y);
  // The place is both the start of the search and its result, so its cell is checked in the
  // failing case too, where it must be unchanged.
  EXPECT_EQ(CSpellAction_Landing::FindLandingPlace(&place, &world->Type(TT_BUILDING)), c.found);
  EXPECT_EQ(place.sp.x, c.foundX);
  EXPECT_EQ(place.sp.y, c.foundY);
}
