// Entity trails: which entities of the visible buckets add their ground
// position to their track's strip and draw their trail effects, with what
// parameters, times and colours; link strips; the debug boxes.
#include "engine/world/EntityTrails.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3Object.h"
#include "engine/world/W3Config.h"
#include "engine/world/WorldDebugDraw.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/EntityQuery.h"
#include "world/math/FastMath.h"
#include "world/visual/W3Entity.h"
#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

// The visibility callbacks are free functions without state of their own, so the entities a test
// wants hidden are kept in these two sets. SetUp clears them, or one test's hidden entities would
// carry over into the next.
std::set<const SEntity*> g_TrailUnexplored;
std::set<const SEntity*> g_TrailUnseen;

bool TrailTestUnexplored(SEntity* entity, int) { return g_TrailUnexplored.count(entity) != 0; }
bool TrailTestUnseen(SEntity* entity, int) { return g_TrailUnseen.count(entity) != 0; }

// Tracks made by the test, each with a strip of its own; the trail manager
// accepts what the test says and notes the show-all value it was given.
class CTestTracks final : public IEntityTrailTracks {
 public:
  // Makes or reuses the entity's track and switches it on. The strip gets its room here, because a
  // point pushed into a full strip is dropped. The reference stays good while other tracks are
  // added, since a std::map does not move its elements.
  SEntityTrack& Add(SEntity* entity, UINT capacity = 16) {
    m_Strips[entity].Reserve(capacity);
    SEntityTrack& track = m_Tracks[entity];
    track.bOn = true;
    return track;
  }
  // Creates an empty strip for an entity that was never added, so a look-up here can itself make
  // GetStrip succeed later.
  CW3LineStrip& Strip(SEntity* entity) { return m_Strips[entity]; }
  // Null for an entity without a track, which is how a test gets a unit that must draw no trail.
  SEntityTrack* FindTrack(CW3Entity*, SEntity* entity) override {
    auto it = m_Tracks.find(entity);
    return it != m_Tracks.end() ? &it->second : nullptr;
  }
  // The value is noted before the answer is worked out, so refused entities are recorded too. The
  // length of shownAll therefore counts how many times an entity got as far as this question.
  // Show-all overrides a refusal.
  bool Accepts(SEntity* entity, const SEntityTrack&, bool showAll) override {
    shownAll.push_back(showAll);
    return showAll || refused.count(entity) == 0;
  }
  // Notes the level the renderer hands over, so that a test can compare it with the map's grid.
  CW3LineStrip* GetStrip(CW3Entity*, SEntity* entity, SEntityTrack&, CWorldAttribute* world) override {
    worlds.push_back(world);
    auto it = m_Strips.find(entity);
    return it != m_Strips.end() ? &it->second : nullptr;
  }

  std::set<const SEntity*> refused;
  std::vector<bool> shownAll;
  std::vector<CWorldAttribute*> worlds;

 private:
  std::map<SEntity*, SEntityTrack> m_Tracks;
  std::map<SEntity*, CW3LineStrip> m_Strips;
};

// One recorded call of the sink. The strip pointer leads to the live strip, which may be refilled
// later; points is the count at the moment of drawing.
struct SDrawnTrail {
  CW3Object* object;
  CW3LineStrip* strip;
  INT time;
  INT age;
  DWORD colour;
  SEntity* entity;
  SParticleDrawSettings parameters;
  UINT points;
};

class CTestSink final : public IEntityTrailSink {
 public:
  void DrawTrailEffect(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour, SEntity* entity,
                       const SParticleDrawSettings& parameters) override {
    // The strip is read here without a check, so the sink must be given a strip.
    drawn.push_back({object, strip, time, age, colour, entity, parameters, strip->GetCount()});
  }
  std::vector<SDrawnTrail> drawn;
};

// Answers for the link strip, set directly by a test. As it starts, no unit is linked, there is no
// chain and no target.
class CTestLinks final : public IEntityTrailLinks {
 public:
  SEntity* GetLinkedUnit(SEntity*) override { return linked; }
  bool GetChain(SEntity*, std::vector<SEntity*>* units) override {
    // Without a chain the caller's vector is left untouched and only the return value tells it so.
    if (!hasChain) return false;
    *units = chain;
    return true;
  }
  SEntity* GetTarget(SEntity*) override { return target; }
  SEntity* linked = nullptr;
  bool hasChain = false;
  std::vector<SEntity*> chain;
  SEntity* target = nullptr;
};

// Keeps the boxes and drops the other shapes, so an expectation on boxes says nothing about lines,
// circles, crosses or texts.
class CBoxRecorder final : public IWorldDebugDraw {
 public:
  struct SBox {
    SWorldPoint at;
    float half;
    DWORD colour;
  };
  void Line(const SWorldPoint&, const SWorldPoint&, DWORD) override {}
  void Box(const SWorldPoint& centre, float halfSize, DWORD colour) override {
    boxes.push_back({centre, halfSize, colour});
  }
  void Circle(const SWorldPoint&, float, int, DWORD) override {}
  void Cross(const SWorldPoint&, float, DWORD) override {}
  void Text(const SWorldPoint&, const char*, DWORD, bool) override {}
  std::vector<SBox> boxes;
};

// Every entity sits in a garrison.
class CTrailTestGarrison final : public CAGarrison {
 public:
  CTrailTestGarrison() : CAGarrison(nullptr) {}
  // Only the entities put in the set count as garrisoned; the second argument plays no part in the
  // answer.
  bool IsGarrisonedIn(const SEntity* entity, const SEntity*) const override { return inside.count(entity) != 0; }
  std::set<const SEntity*> inside;
};

class EntityTrailsTest : public WorldGridFixture {
 protected:
  void SetUp() override {
    WorldGridFixture::SetUp();
    InitFastMathTables();
    // No rotation controller here (an earlier test's may be gone without
    // clearing the pointer).
    g_pCARotate = nullptr;
    g_TrailUnexplored.clear();
    g_TrailUnseen.clear();
    trails.SetTracks(&tracks);
    trails.SetLinks(&links);
    trails.SetSink(&sink);
    trails.SetVisibility({TrailTestUnexplored, TrailTestUnseen});
    trails.Init(nullptr, nullptr, &boxes);
    // Soldiers get one default visual item that leads to the model. A trail drawn with this object
    // is thus the visual object's own, and one with another object comes from an attachment. Other
    // types get no item here.
    modelInstance.pObject = &model;
    SVisualItem item;
    item.pObject = &modelInstance;
    world.Type(TT_SOLDIER).vsDefault.items.push_back(item);
  }
  void TearDown() override {
    // The entities outlive the visuals for a moment, so their pointers are cleared first;
    // otherwise the base fixture would take down entities that point at freed visuals.
    for (SEntity* e : placed) e->pVisual = nullptr;
    visuals.clear();
    // The item points at modelInstance, a member of this fixture that is destroyed before the base
    // part, so it must not stay in the type.
    world.Type(TT_SOLDIER).vsDefault.items.clear();
    WorldGridFixture::TearDown();
  }

  // A unit of the type with a visual entity, placed at world (x, y) (two
  // units a cell) and born at the time.
  SEntity* Unit(float x, float y, WORD type = TT_SOLDIER, DWORD born = 0) {
    SEntity* e = Place(type, x, y);
    e->BoreTime = born;
    visuals.push_back(std::make_unique<CW3Entity>());
    // The two name each other: pVisual leads from the entity to its visual, and the copied id is
    // what ties the visual back to the entity. The bucket test asserts that GetServerEntity finds
    // the way back.
    visuals.back()->m_Id = e->Id;
    e->pVisual = visuals.back().get();
    return e;
  }
  // The entities the visual-object trail was drawn for, in order.
  std::vector<SEntity*> DrawnEntities() const {
    std::vector<SEntity*> out;
    // Attachment trails are left out by comparing the object, so the list has one entry for each
    // visual-object trail.
    for (const SDrawnTrail& d : sink.drawn)
      if (d.object == &model) out.push_back(d.entity);
    return out;
  }
  // The rectangle is in cells and includes its right and bottom edge, hence the map side less one.
  STrailCellRect Everything() const { return {0, 0, kTestMapSize - 1, kTestMapSize - 1}; }

  CEntityTrailRenderer trails;
  CTestTracks tracks;
  CTestLinks links;
  CTestSink sink;
  CBoxRecorder boxes;
  CW3Object model;
  CW3ObjectInstance modelInstance;
  std::vector<std::unique_ptr<CW3Entity>> visuals;
};

}  // namespace

TEST_F(EntityTrailsTest, TheMapFindsItsLevel) {
  EXPECT_EQ(TrailWorldOfMap(world.Map()), grid);
  EXPECT_EQ(TrailWorldOfMap(nullptr), nullptr);
}

TEST_F(EntityTrailsTest, WithFogOfWarOffEveryEntitysTrailIsDrawnSeenOrNot) {
  SEntity* seen = Unit(11, 11);
  SEntity* unseen = Unit(21, 11);
  SEntity* unexplored = Unit(31, 11);
  for (SEntity* e : {seen, unseen, unexplored}) tracks.Add(e);
  // The unexplored unit is in both sets, so either test is enough to hide it.
  g_TrailUnseen = {unseen, unexplored};
  g_TrailUnexplored = {unexplored};
  // A trail manager that refuses an entity lets it draw only with show all.
  tracks.refused = {seen};

  trails.DrawEntityTrails(1000, world.Map(), Everything(), 0, false);
  EXPECT_TRUE(DrawnEntities().empty());
  // One entry for three units: the two hidden ones are dropped before the trail manager is asked,
  // and only the seen one reaches Accepts, where it is refused.
  EXPECT_EQ(tracks.shownAll, std::vector<bool>{false});
  tracks.refused.clear();
  trails.DrawEntityTrails(1000, world.Map(), Everything(), 0, false);
  EXPECT_EQ(DrawnEntities(), std::vector<SEntity*>{seen});

  sink.drawn.clear();
  trails.DrawEntityTrails(1000, world.Map(), Everything(), 0, true);
  EXPECT_EQ(DrawnEntities(), (std::vector<SEntity*>{seen, unseen, unexplored}));
  // With show all, the flag goes through to Accepts, and the strip is asked for with the level
  // that belongs to the map.
  EXPECT_EQ(tracks.shownAll.back(), true);
  EXPECT_EQ(tracks.worlds.back(), grid);
}

TEST_F(EntityTrailsTest, EachDrawnEntityGetsItsGroundCentreAtItsAge) {
  // Born at 400 and drawn at 5400, so the key of the point is the age 5000 and not the game time.
  SEntity* unit = Unit(11, 13, TT_SOLDIER, 400);
  tracks.Add(unit);
  trails.DrawEntityTrails(5400, world.Map(), Everything(), 0, false);
  const CW3LineStrip& strip = tracks.Strip(unit);
  ASSERT_EQ(strip.GetCount(), 1u);
  EXPECT_EQ(strip.GetPoint(0).nKey, 5000);
  EXPECT_EQ(strip.GetPoint(0).vPosition, GetGroundCentre(unit));
  // The visual object's trail: the age in frames (5,000 x 0.03 taken in
  // double and truncated) and in ms, the entity's colour, the default
  // parameters.
  ASSERT_EQ(sink.drawn.size(), 1u);
  const SDrawnTrail& d = sink.drawn[0];
  // This is 149 and not 150 because a float 0.03 is slightly below the decimal value: 5,000 times
  // it stays just under 150 and the fraction is cut.
  EXPECT_EQ(d.time, 149);
  EXPECT_EQ(d.age, 5000);
  EXPECT_EQ(d.colour, W3EntityColour(unit));
  EXPECT_EQ(d.strip, &tracks.Strip(unit));
  EXPECT_EQ(d.points, 1u);
  EXPECT_EQ(d.parameters.fEffectScale, 1.0f);
  EXPECT_EQ(d.parameters.fFade, 1.0f);
  EXPECT_EQ(d.parameters.iStopTime, -1);
  EXPECT_EQ(d.parameters.dwInstanceColour, 0xFFFFFFFFu);
}

TEST_F(EntityTrailsTest, TheTracksOwnSettingsReplaceTheSecondFactorAndTheFirstColourValue) {
  SEntity* unit = Unit(11, 13);
  SEntityTrack& track = tracks.Add(unit);
  // The flag makes the track's values count: 0.25 arrives as fFade and 700 as iStopTime. The
  // effect scale keeps its default of 1.
  track.bOwnSettings = true;
  track.fOwnFactor = 0.25f;
  track.iOwnColourValue = 700;
  trails.DrawEntityTrails(100, world.Map(), Everything(), 0, false);
  ASSERT_EQ(sink.drawn.size(), 1u);
  EXPECT_EQ(sink.drawn[0].parameters.fEffectScale, 1.0f);
  EXPECT_EQ(sink.drawn[0].parameters.fFade, 0.25f);
  EXPECT_EQ(sink.drawn[0].parameters.iStopTime, 700);
}

TEST_F(EntityTrailsTest, AGarrisonedEntityAddsNoPointAndNeitherDoesOneOnAnotherMap) {
  SEntity* inside = Unit(11, 11);
  SEntity* elsewhere = Unit(21, 11);
  SEntity* outside = Unit(31, 11);
  for (SEntity* e : {inside, elsewhere, outside}) tracks.Add(e);
  // Changed after the unit was placed, so it still hangs in this level's buckets and is met by the
  // walk; only the map it names differs.
  elsewhere->mpPos.eidMap = world.Root()->Id;
  CAGarrison* kept = g_pCAGarrison;
  CTrailTestGarrison garrison;
  garrison.inside = {inside};
  g_pCAGarrison = &garrison;
  trails.DrawEntityTrails(100, world.Map(), Everything(), 0, false);
  // The global pointer is put back before the checks, since the garrison is a local of this test
  // and must not be reachable after it.
  g_pCAGarrison = kept;
  EXPECT_EQ(tracks.Strip(inside).GetCount(), 0u);
  EXPECT_EQ(tracks.Strip(elsewhere).GetCount(), 0u);
  EXPECT_EQ(tracks.Strip(outside).GetCount(), 1u);
  // Their trails still draw along what the strip holds.
  EXPECT_EQ(DrawnEntities().size(), 3u);
}

TEST_F(EntityTrailsTest, OnlyTracksThatAreOnWithAStripDraw) {
  SEntity* off = Unit(11, 11);
  SEntity* none = Unit(21, 11);
  SEntity* on = Unit(31, 11);
  // This unit has both a track and a strip, so the switch alone keeps it from drawing; the next
  // one has no track at all.
  tracks.Add(off).bOn = false;
  tracks.Add(on);
  (void)none;
  trails.DrawEntityTrails(100, world.Map(), Everything(), 0, false);
  EXPECT_EQ(DrawnEntities(), std::vector<SEntity*>{on});
}

TEST_F(EntityTrailsTest, AnEntitySpanningTwoBucketsIsHandledOnce) {
  // A building on 2 x 2 cells across the border of the buckets of cells
  // 0-3 and 4-7.
  SEntity* hall = Unit(7, 7, TT_BUILDING);
  tracks.Add(hall);
  const CW3Entity* visual = static_cast<CW3Entity*>(hall->pVisual);
  ASSERT_EQ(visual->GetServerEntity(), hall);
  // Counts the chain nodes that hold the hall over the whole grid. Without at least two of them
  // the test would prove nothing about handling an entity once.
  int buckets = 0;
  for (LONG by = 0; by < grid->GetRowRows(); ++by)
    for (LONG bx = 0; bx < grid->GetRowColumns(); ++bx)
      for (SCellNode* n = grid->RowChain(bx, by).pHead; n != nullptr; n = n->pNext) buckets += n->pEntity == hall;
  ASSERT_GE(buckets, 2);
  trails.DrawEntityTrails(100, world.Map(), Everything(), 0, false);
  // A second visit would show in either count: another point in the strip or another question to
  // Accepts.
  EXPECT_EQ(tracks.Strip(hall).GetCount(), 1u);
  EXPECT_EQ(tracks.shownAll.size(), 1u);
  // The walk gives its mark buffer back.
  std::vector<SQueryMarkBuffer*> taken;
  while (SQueryMarkBuffer* b = AcquireQueryMarkBuffer("count", __LINE__)) taken.push_back(b);
  // The pool was drained to count it, so the buffers go back before the check. A buffer kept by
  // the walk would leave the count one short.
  for (SQueryMarkBuffer* b : taken) ReleaseQueryMarkBuffer(b);
  EXPECT_EQ(taken.size(), static_cast<size_t>(kQueryMarkBufferCount));
}

TEST_F(EntityTrailsTest, OnlyTheBucketsUnderTheRectangleAreWalked) {
  SEntity* near = Unit(3, 3);      // cell 1, bucket 0
  SEntity* far = Unit(41, 41);     // cell 20, bucket 5
  SEntity* edge = Unit(127, 127);  // cell 63, the last bucket
  for (SEntity* e : {near, far, edge}) tracks.Add(e);
  // A bucket is four cells wide and a cell two units. Cells 4 to 19 cover buckets 1 to 4 and meet
  // nobody; one cell more, 20, reaches bucket 5 and the unit at 41. Bounds beyond the map are cut
  // to it, and a rectangle that ends before it begins draws nothing.
  const struct {
    STrailCellRect rect;
    std::vector<SEntity*> drawn;
  } cases[] = {
      {{0, 0, 3, 3}, {near}},
      {{4, 4, 19, 19}, {}},
      {{4, 4, 20, 20}, {far}},
      {{-40, -40, 500, 500}, {near, far, edge}},
      {{10, 10, -1, -1}, {}},
  };
  for (const auto& c : cases) {
    sink.drawn.clear();
    trails.DrawEntityTrails(100, world.Map(), c.rect, 0, false);
    EXPECT_EQ(DrawnEntities(), c.drawn) << c.rect.left << "," << c.rect.right;
  }
  sink.drawn.clear();
  // No map means no level to walk, even with show all.
  trails.DrawEntityTrails(100, nullptr, Everything(), 0, true);
  EXPECT_TRUE(sink.drawn.empty());
}

TEST_F(EntityTrailsTest, TrackAttachmentsDrawByTheirFlagsWithTheirFadeAndSpan) {
  SEntity* unit = Unit(11, 11, TT_SOLDIER, 100);
  SEntityTrack& track = tracks.Add(unit);
  track.dwStartTime = 250;
  track.dwColour = 0xFF123456u;
  CW3Object objects[8];
  // The attachment is active with flag 0x1 or 0x8000. Its type needs 0x40 and must not have 0x800.
  // The layer is a bit number in the mask: layer 2 passes with 0x4, layer 3 needs 0x8 and fails
  // with 0x7. Type flag 0x4 brings in the fade and the span; without it the defaults 1 and -1
  // stay.
  const struct {
    DWORD flags;
    DWORD typeFlags;
    // The expected factors fit 1 - fade / 300, held at zero: 150 gives 0.5, 300 gives 0, and 301
    // does not go negative.
    DWORD fade;
    BYTE layer;
    DWORD mask;
    bool drawn;
    float factor;
    // The expected stop time is the attachment's end less its start, 1000 - 100 = 900.
    INT first;
  } cases[] = {
      {0x1, 0x40, 0, 0, 0x1, true, 1.0f, -1},          // plain: defaults
      {0x8000, 0x44, 150, 2, 0x4, true, 0.5f, 900},    // fades half way
      {0x1, 0x44, 300, 0, 0x1, true, 0.0f, 900},       // at the limit
      {0x1, 0x44, 301, 0, 0x1, true, 0.0f, 900},       // past it
      {0x2, 0x40, 0, 0, 0x1, false, 0.0f, 0},          // not active
      {0x1, 0x840, 0, 0, 0x1, false, 0.0f, 0},         // no trail layers after all
      {0x1, 0x04, 0, 0, 0x1, false, 0.0f, 0},          // no trail layers
      {0x1, 0x40, 0, 3, 0x7, false, 0.0f, 0},          // layer not in the mask
  };
  std::vector<STrailAttachmentType> types;
  // The attachments keep pointers into this vector, so it must not move its elements while it
  // grows.
  types.reserve(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    types.push_back({cases[i].typeFlags, cases[i].fade, 12.75f});
    STrailAttachment a;
    a.dwFlags = cases[i].flags;
    a.pType = &types.back();
    a.ucLayer = cases[i].layer;
    a.dwLayerMask = cases[i].mask;
    a.pObject = &objects[i];
    a.dwStart = 100;
    a.dwEnd = 1000;
    track.Attachments.push_back(a);
  }
  trails.DrawEntityTrails(2250, world.Map(), Everything(), 0, false);
  // Keyed by object, because the cases that are not drawn leave gaps and the sink's index does not
  // match the case number.
  std::map<CW3Object*, SDrawnTrail> drawn;
  for (const SDrawnTrail& d : sink.drawn) drawn.emplace(d.object, d);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto it = drawn.find(&objects[i]);
    ASSERT_EQ(it != drawn.end(), cases[i].drawn);
    if (!cases[i].drawn) continue;
    const SDrawnTrail& d = it->second;
    EXPECT_EQ(d.parameters.fEffectScale, 1.0f);
    EXPECT_EQ(d.parameters.fFade, cases[i].factor);
    EXPECT_EQ(d.parameters.iStopTime, cases[i].first);
    // The time is the type's 12.75 with the fraction cut, not a frame count from the age. The age
    // is counted from the track's start, 2250 - 250 = 2000, and not from the unit's birth at 100.
    EXPECT_EQ(d.time, 12);
    EXPECT_EQ(d.age, 2000);
    EXPECT_EQ(d.colour, 0xFF123456u);
    EXPECT_EQ(d.entity, unit);
  }
  // The attachments first, in their order, then the visual object.
  ASSERT_EQ(sink.drawn.size(), 5u);
  EXPECT_EQ(sink.drawn[0].object, &objects[0]);
  EXPECT_EQ(sink.drawn[3].object, &objects[3]);
  EXPECT_EQ(sink.drawn[4].object, &model);
}

TEST_F(EntityTrailsTest, GroundCentreAndEntityMatrixAgainstHandValues) {
  SEntity* unit = Unit(10, 20);
  SEntityType& type = world.Type(TT_SOLDIER);
  const SVisualObject kept = type.VisualObject;
  // The correction is in world units for x and y and is halved with the position: (10 + 2) / 2 = 6
  // and -(20 - 4) / 2 = -8. The height is added unhalved, 1.5 + 0.5 = 2.
  type.VisualObject.afCorrect[0] = 2.0f;
  type.VisualObject.afCorrect[1] = -4.0f;
  type.VisualObject.afCorrect[2] = 0.5f;
  // The scale is stored as x, z, y in the picture's axes, so the third value, 4, is the one that
  // lands in _22.
  type.VisualObject.afScale[0] = 2.0f;  // x
  type.VisualObject.afScale[1] = 3.0f;  // z
  type.VisualObject.afScale[2] = 4.0f;  // y
  unit->fpPos = Vec3{10.0f, 20.0f, 1.5f};
  unit->HDir = 0.0f;
  const D3DXVECTOR3 centre = GetGroundCentre(unit);
  EXPECT_EQ(centre, D3DXVECTOR3(6.0f, 2.0f, -8.0f));

  const struct {
    float dir;
    D3DXVECTOR3 x, z;
  } cases[] = {
      // Heading 0: the model's axes scaled, no turn.
      {0.0f, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}},
      // A quarter turn: the angle is negated into the yaw.
      {90.0f, {0.0f, 0.0f, 2.0f}, {-3.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // The matrix turns by Dir. With 90 the model's x axis, scaled by 2, points along +z, and its z
    // axis, scaled by 3, along -x.
    unit->Dir = c.dir;
    const D3DXMATRIX m = BuildEntityMatrix(unit);
    EXPECT_NEAR(m._11, c.x.x, 1e-5f);
    EXPECT_NEAR(m._12, c.x.y, 1e-5f);
    EXPECT_NEAR(m._13, c.x.z, 1e-5f);
    EXPECT_NEAR(m._22, 4.0f, 1e-5f);
    EXPECT_NEAR(m._31, c.z.x, 1e-5f);
    EXPECT_NEAR(m._33, c.z.z, 1e-5f);
    EXPECT_EQ(m._41, 6.0f);
    EXPECT_EQ(m._42, 2.0f);
    EXPECT_EQ(m._43, -8.0f);
    EXPECT_EQ(m._44, 1.0f);
  }
  type.VisualObject = kept;
  // Without a type: the identity at the ground centre.
  unit->pType = nullptr;
  // Without a type there is no correction either: (10 / 2, 1.5, -20 / 2).
  const D3DXMATRIX bare = BuildEntityMatrix(unit);
  EXPECT_EQ(bare._11, 1.0f);
  EXPECT_EQ(bare._22, 1.0f);
  EXPECT_EQ(bare._33, 1.0f);
  EXPECT_EQ(bare._12, 0.0f);
  EXPECT_EQ(D3DXVECTOR3(bare._41, bare._42, bare._43), D3DXVECTOR3(5.0f, 1.5f, -10.0f));
  // The unit gets its type back so that it does not reach the teardown without one.
  unit->pType = &world.Type(TT_SOLDIER);
}

TEST_F(EntityTrailsTest, ALinkStripRunsFromTheLinkedUnitThroughTheChainToTheTarget) {
  SEntity* unit = Unit(11, 11, TT_SOLDIER, 77);
  SEntity* linked = Unit(21, 11);
  SEntity* first = Unit(31, 11);
  SEntity* second = Unit(41, 11);
  SEntity* target = Unit(51, 11);
  CW3LineStrip strip;
  strip.Reserve(8);
  strip.Push(1, D3DXVECTOR3(0, 0, 0));
  // Nobody linked: the strip stays as it is.
  trails.BuildLinkStrip(unit, &strip);
  EXPECT_EQ(strip.GetCount(), 1u);

  links.linked = linked;
  links.target = target;
  trails.BuildLinkStrip(unit, &strip);
  // Building reserves exactly the points needed, the chain plus two ends, and the point pushed
  // earlier is gone.
  ASSERT_EQ(strip.GetCapacity(), 2u);
  ASSERT_EQ(strip.GetCount(), 2u);
  EXPECT_EQ(strip.GetPoint(0).vPosition, GetGroundCentre(linked));
  EXPECT_EQ(strip.GetPoint(1).vPosition, GetGroundCentre(target));
  // Both points carry the birth time of the unit that owns the strip, 77, and not those of the
  // units they stand on.
  EXPECT_EQ(strip.GetPoint(0).nKey, 77);
  EXPECT_EQ(strip.GetPoint(1).nKey, 77);

  links.hasChain = true;
  links.chain = {first, second};
  world.Type(TT_SOLDIER).VisualObject.afCorrect[2] = 0.5f;
  trails.BuildLinkStrip(unit, &strip);
  // The offset is needed only while the strip is built; the expectations below use plain numbers.
  world.Type(TT_SOLDIER).VisualObject.afCorrect[2] = 0.0f;
  ASSERT_EQ(strip.GetCapacity(), 4u);
  ASSERT_EQ(strip.GetCount(), 4u);
  // Chained units and the target are raised by their height offset once
  // more; the start is not.
  EXPECT_EQ(strip.GetPoint(0).vPosition.y, 0.5f);
  // The chain keeps its order: world x 31, 41 and 51 halve to 15.5, 20.5 and 25.5. The height is
  // 0.5 from the ground centre and 0.5 once more, so 1.
  EXPECT_EQ(strip.GetPoint(1).vPosition.x, 15.5f);
  EXPECT_EQ(strip.GetPoint(1).vPosition.y, 1.0f);
  EXPECT_EQ(strip.GetPoint(2).vPosition.x, 20.5f);
  EXPECT_EQ(strip.GetPoint(3).vPosition.x, 25.5f);
  EXPECT_EQ(strip.GetPoint(3).vPosition.y, 1.0f);
}

TEST_F(EntityTrailsTest, ALinkingTypeGetsItsLinkStripBeforeItsOwnPoint) {
  SEntity* unit = Unit(11, 11, TT_ARCHER);
  SEntity* linked = Unit(21, 11);
  SEntity* target = Unit(31, 11);
  links.linked = linked;
  links.target = target;
  tracks.Add(unit);
  const DWORD kept = world.Type(TT_ARCHER).VisualObject.dwType;
  // Every listed id is tried on the same unit. The strip is rebuilt on each pass, so the count
  // stays at two and does not grow from id to id.
  for (DWORD id : kTrailLinkTypeIds) {
    SCOPED_TRACE(id);
    world.Type(TT_ARCHER).VisualObject.dwType = id;
    trails.DrawEntityTrails(100, world.Map(), {0, 0, 7, 7}, 0, false);
    // The strip holds the two link points; the entity's own point finds no
    // room.
    const CW3LineStrip& strip = tracks.Strip(unit);
    ASSERT_EQ(strip.GetCount(), 2u);
    EXPECT_EQ(strip.GetPoint(0).vPosition, GetGroundCentre(linked));
    EXPECT_EQ(strip.GetPoint(1).vPosition, GetGroundCentre(target));
  }
  world.Type(TT_ARCHER).VisualObject.dwType = 0xD0A5E9u;
  // With this id no link strip is expected. Reserving again empties the strip and makes room, so
  // the one point found afterwards is the unit's own.
  tracks.Strip(unit).Reserve(4);
  trails.DrawEntityTrails(100, world.Map(), {0, 0, 7, 7}, 0, false);
  EXPECT_EQ(tracks.Strip(unit).GetCount(), 1u);
  world.Type(TT_ARCHER).VisualObject.dwType = kept;
}

TEST_F(EntityTrailsTest, DebugBoxesAreBlueForEntitiesNotSeenNowAndGreyForSeenOnes) {
  SEntity* seen = Unit(11, 13);
  SEntity* ownUnseen = Unit(21, 13);
  SEntity* otherUnseen = Unit(31, 13);
  SEntity* unexplored = Unit(41, 13);
  // Of the units not seen now, only the local player's own gets a box. Another owner's gets none,
  // and neither does an unexplored one, so four units give two boxes.
  otherUnseen->Owner = 1;
  g_TrailUnseen = {ownUnseen, otherUnseen, unexplored};
  g_TrailUnexplored = {unexplored};
  seen->fpPos.z = 2.0f;
  trails.DrawEntityTrailNodes(world.Map(), Everything(), 0);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].colour, kTrailNodeSeenColour);
  EXPECT_EQ(boxes.boxes[0].colour, 0xFFC8C8C8u);
  EXPECT_EQ(boxes.boxes[0].half, 0.15f);
  EXPECT_EQ(boxes.boxes[0].at.x, 5.5f);
  // The box stands at the ground centre: the world height becomes y, and the world y of 13 becomes
  // z = -6.5.
  EXPECT_EQ(boxes.boxes[0].at.y, 2.0f);
  EXPECT_EQ(boxes.boxes[0].at.z, -6.5f);
  EXPECT_EQ(boxes.boxes[1].colour, 0xFF6464FAu);
  EXPECT_EQ(boxes.boxes[1].at.x, 10.5f);
  boxes.boxes.clear();
  trails.DrawEntityTrailNodes(nullptr, Everything(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(EntityTrailsTest, ATrailOfAnObjectThatIsNoEffectDrawsNothing) {
  SEntity* unit = Unit(11, 11);
  CW3LineStrip strip;
  strip.Reserve(2);
  // With no sink set, nothing of the test stands between the renderer and its own drawing.
  trails.SetSink(nullptr);
  // A bare object cannot be loaded; no effect link is made and the frame's
  // decal drawer stays as it was.
  trails.DrawTrailEffect(&model, &strip, 1, 2, 0xFFFFFFFFu, unit, SParticleDrawSettings());
  // A null object is accepted as well and draws nothing.
  trails.DrawTrailEffect(nullptr, &strip, 1, 2, 0xFFFFFFFFu, unit, SParticleDrawSettings());
  EXPECT_EQ(model.GetEffectLink(), nullptr);
}
