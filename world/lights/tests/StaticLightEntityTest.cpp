/*
 * Checks how lights carried by models reach the ground and the models around them. A test builds
 * an entity whose model holds light definitions, hands it to the light control by queueing it,
 * reporting a change or calling an installed hook, and then reads back the waiting lists, the
 * lights, the ground colours and the colours kept per entity. Queued work waits for an update, so
 * its results are read after one. Time is passed in as plain numbers, which lets fades be checked
 * at chosen moments.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/lights/StaticLightControl.h"
#include "world/lights/tests/StaticLightTestModels.h"
#include "world/map/Map.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/visual/W3Entity.h"

namespace {

// googletest builds a new fixture object for each test, so the world in w, its map and the control
// looked up from that map start afresh. The shape table is prepared once for the whole suite,
// before the first world exists.
class StaticLightEntityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }

  // Creates an entity after overwriting the default visual of its type. The model belongs to the
  // type, not to the one entity, so a later call with the same type replaces it; a test that needs
  // two models at once uses two types. Only a pointer is stored, so the model must outlive the
  // calls that use it. A null model gives a type without a visual object.
  SEntity* Make(WORD type, SHORT x, SHORT y, const SleModel* model) {
    SEntityType& t = w.World().Type(type);
    t.vsDefault.items.assign(1, SVisualItem{});
    t.vsDefault.items[0].pObject = model != nullptr ? const_cast<CW3ObjectInstance*>(&model->instance) : nullptr;
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, 1, nullptr, 0,
                                              nullptr, 0.0f);
  }
  CMap& Map() { return *w.World().Map(); }
  StaticLightControl& Control() { return GetStaticLightControl(Map()); }
  // The map vertex under an entity.
  DWORD DiffuseUnder(const SEntity* e) {
    // Entity positions run at twice the scale of map vertices, and the cast drops the fraction: a
    // position of 21 gives 10.5 and so vertex 10. The vertex read can lie almost one step from the
    // entity on each axis, which a lamp's inner radius has to cover if full colour is expected.
    return Control().GetDiffuse(static_cast<LONG>(e->fpPos.x * 0.5f), static_cast<LONG>(e->fpPos.y * 0.5f));
  }

  CAttributeTestWorld w;
};

// Tower and tree are accepted as they are, the soldier only once the bit is set in its dwFlags2.
// The answer changes on the very next call, so it depends on the entity's present flags and not on
// its state at creation.
TEST_F(StaticLightEntityTest, WhichEntitiesTakeStaticLight) {
  SEntity* tower = Make(TT_TOWER, 10, 10, nullptr);
  SEntity* tree = Make(TT_TREE, 12, 10, nullptr);
  SEntity* soldier = Make(TT_SOLDIER, 14, 10, nullptr);
  EXPECT_TRUE(TakesStaticLight(tower));
  EXPECT_TRUE(TakesStaticLight(tree));
  EXPECT_FALSE(TakesStaticLight(soldier));
  soldier->dwFlags2 |= kEntityTakesStaticLight;
  EXPECT_TRUE(TakesStaticLight(soldier));
  EXPECT_FALSE(TakesStaticLight(nullptr));
  EXPECT_EQ(StaticLightMapOf(tree), &Map());
}

TEST_F(StaticLightEntityTest, AnEntitysPermanentLightRelightsItsAreaOnTheNextFrame) {
  // As the checks below show, the arguments are a kind, the height above the entity, the radius of
  // full light, the outer radius and the colour. Kind 0 is lit for as long as the entity stands;
  // kind 1 waits until it is switched on, so its blue must not show up in the orange result.
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FF8000), SleLightDef(1, 3.0f, 4.0f, 8.0f, 0x000000FF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().QueueEntity(tree);
  ASSERT_EQ(Control().GetPending().size(), 1u);
  // Queueing alone lights nothing: the ground keeps its old colour until the next update takes the
  // entity.
  EXPECT_EQ(DiffuseUnder(tree), 0u);

  EXPECT_TRUE(Control().Update(1000));
  EXPECT_TRUE(Control().GetPending().empty());
  // Only the permanent definition became a light, at the entity plus its
  // offset (world axes: x, height, minus the row).
  ASSERT_EQ(Control().GetLights().size(), 1u);
  const StaticLight& light = Control().GetLights()[0];
  // The light carries the entity's id, by which it is found again when the entity changes or goes.
  EXPECT_TRUE(light.eid.SameEntity(tree->Id));
  EXPECT_FLOAT_EQ(light.core.afPos[0], tree->fpPos.x * 0.5f);
  EXPECT_FLOAT_EQ(light.core.afPos[1], tree->fpPos.z + 3.0f);
  EXPECT_FLOAT_EQ(light.core.afPos[2], -tree->fpPos.y * 0.5f);
  EXPECT_EQ(light.dwFadeType, kStaticLightSteady);
  // The ground below lies within minRadius: full colour.
  EXPECT_EQ(DiffuseUnder(tree), 0xFF8000u);
  // Far away nothing changed.
  EXPECT_EQ(Control().GetDiffuse(50, 50), 0u);
  // The model itself was lit by its own light.
  const EntityLighting* lit = Control().FindEntityLighting(tree->Id);
  // Stops the test here on a missing record, since the lines below read through the pointer.
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->pModel, &lamp.object);
  ASSERT_EQ(lit->Parts.size(), 1u);
  // One colour for each corner of the mesh, and this mesh has three.
  EXPECT_EQ(lit->Parts[0].Diffuse, (std::vector<DWORD>{0xFF8000u, 0xFF8000u, 0xFF8000u}));
  // Announced again, the entity keeps one set of permanent lights.
  Control().QueueEntity(tree);
  // The second pass has to replace the first light. Were it added instead, the count would be 2.
  Control().Update(1010);
  EXPECT_EQ(Control().GetLights().size(), 1u);
  EXPECT_EQ(DiffuseUnder(tree), 0xFF8000u);
}

// The two progress values close in on the limit from both sides: at exactly 50 the tower still
// waits, at 51 it is lit.
TEST_F(StaticLightEntityTest, ABuildingWaitsUntilMoreThanHalfBuilt) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tower = Make(TT_TOWER, 20, 20, &lamp);
  OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(tower);
  ASSERT_NE(site, nullptr);
  site->Progress = 50.0f;
  Control().QueueEntity(tower);
  EXPECT_EQ(Control().GetBuilding().size(), 1u);
  // An update that finds only an unfinished building reports that nothing changed and leaves the
  // entry in its list.
  EXPECT_FALSE(Control().Update(1000));
  EXPECT_EQ(Control().GetBuilding().size(), 1u);
  EXPECT_TRUE(Control().GetLights().empty());
  site->Progress = 51.0f;
  // One call does the whole way: the tower leaves the building list and is lit in the same update,
  // without resting in the pending list until the next.
  EXPECT_TRUE(Control().Update(1001));
  EXPECT_TRUE(Control().GetBuilding().empty());
  EXPECT_TRUE(Control().GetPending().empty());
  EXPECT_EQ(Control().GetLights().size(), 1u);
  EXPECT_EQ(DiffuseUnder(tower), 0xFFFFFFu);
}

TEST_F(StaticLightEntityTest, PendingEntitiesAreTakenThreeAFrameFromTheEnd) {
  // The lamp hangs 3 up but reaches only 2, so level ground below it stays dark. This test counts
  // lights and entries, not colours.
  const SleModel lamp({SleLightDef(0, 3.0f, 1.0f, 2.0f, 0x00FFFFFF)});
  std::vector<SEntity*> trees;
  for (SHORT i = 0; i < 4; ++i) {
    trees.push_back(Make(TT_TREE, static_cast<SHORT>(10 + 10 * i), 20, &lamp));
    Control().QueueEntity(trees.back());
  }
  ASSERT_EQ(Control().GetPending().size(), 4u);
  // Of entries 0 to 3 this call takes 3, 2 and 1. Taking from the end leaves the entity queued
  // first waiting longest.
  EXPECT_TRUE(Control().ProcessPending(true));
  ASSERT_EQ(Control().GetPending().size(), 1u);
  EXPECT_TRUE(Control().GetPending()[0].SameEntity(trees[0]->Id));
  EXPECT_EQ(Control().GetLights().size(), 3u);
  EXPECT_TRUE(Control().ProcessPending(true));
  EXPECT_TRUE(Control().GetPending().empty());
  EXPECT_EQ(Control().GetLights().size(), 4u);
  // Lights are appended in the order the entities are taken, so the first tree queued owns the
  // last light.
  EXPECT_TRUE(Control().GetLights()[3].eid.SameEntity(trees[0]->Id));
  // With nothing left to take the result is false, which tells a caller that no work was done.
  EXPECT_FALSE(Control().ProcessPending(true));
}

TEST_F(StaticLightEntityTest, GoneEntitiesAreDroppedFromBothLists) {
  const SleModel lamp({SleLightDef(0, 3.0f, 1.0f, 2.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  SEntity* tower = Make(TT_TOWER, 30, 20, &lamp);
  Control().QueueEntity(tree);
  Control().QueueEntity(tower);
  // The ids are copied while the entities still exist; after the slots are released the pointers
  // must not be read for them.
  const EntityId treeId = tree->Id, towerId = tower->Id;
  w.World().Manager().ReleaseEntitySlot(tree);
  w.World().Manager().ReleaseEntitySlot(tower);
  ASSERT_FALSE(treeId.IsValid());
  ASSERT_FALSE(towerId.IsValid());
  EXPECT_TRUE(Control().ProcessPending(true));  // the gone entry was taken
  // A single call has to clear out both lists, and an id that no longer resolves must not leave a
  // light behind.
  EXPECT_TRUE(Control().GetPending().empty());
  EXPECT_TRUE(Control().GetBuilding().empty());
  EXPECT_TRUE(Control().GetLights().empty());
}

TEST_F(StaticLightEntityTest, FadingLightsFadeInBecomeSteadyAndFadeOut) {
  // The permanent light is blue and the switched one red, so each can be read from its own byte of
  // the summed colour. The last argument, 400, is the fade time.
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00000010), SleLightDef(1, 3.0f, 4.0f, 8.0f, 0x00C80000, 400)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  // Passing true lights the entity at once, without the queue or an update.
  Control().OnEntityChanged(tree, true);
  ASSERT_EQ(Control().GetLights().size(), 1u);
  EXPECT_EQ(DiffuseUnder(tree), 0x000010u);

  // The fade starts at the time given here, 1000, so it is half done at 1200 and over after 1400.
  Control().SetEntityLightsFading(tree, tree->Id, true, 1000);
  ASSERT_EQ(Control().GetLights().size(), 2u);
  EXPECT_EQ(Control().GetLights()[1].dwFadeType, kStaticLightFadingIn);
  EXPECT_EQ(Control().GetLights()[1].dwFadeTime, 400u);
  EXPECT_EQ(DiffuseUnder(tree), 0x000010u);  // nothing relit until the update
  EXPECT_TRUE(Control().Update(1200));        // half way: 0xC8 / 2
  // Red is 0xC8, or 200, and half of it is 100, or 0x64. The steady blue 0x10 is added unchanged.
  EXPECT_EQ(DiffuseUnder(tree), 0x640010u);
  EXPECT_TRUE(Control().Update(1401));
  // Past the fade time the light turns steady by itself, so later updates need not treat it as
  // moving.
  EXPECT_EQ(Control().GetLights()[1].dwFadeType, kStaticLightSteady);
  EXPECT_EQ(DiffuseUnder(tree), 0xC80010u);

  // Off: only the light that belongs to the entity's life fades out, and
  // is deleted after its fade time.
  Control().SetEntityLightsFading(tree, tree->Id, false, 2000);
  EXPECT_EQ(Control().GetLights()[0].dwFadeType, kStaticLightSteady);
  EXPECT_EQ(Control().GetLights()[1].dwFadeType, kStaticLightFadingOut);
  EXPECT_TRUE(Control().Update(2100));
  // After 100 of 400 a quarter is gone: 200 less 50 is 150, or 0x96.
  EXPECT_EQ(DiffuseUnder(tree), 0x960010u);
  EXPECT_TRUE(Control().Update(2401));
  // The faded light is erased, not kept at zero strength, and the permanent one is left alone in
  // the list.
  ASSERT_EQ(Control().GetLights().size(), 1u);
  EXPECT_EQ(DiffuseUnder(tree), 0x000010u);
}

TEST_F(StaticLightEntityTest, SwitchingOffAnEntityWithOnlyPermanentLightsChangesNothing) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().OnEntityChanged(tree, true);
  // The grid is copied whole, one value per map vertex, because the pointer leads to the live
  // colours and could not serve as a record of the earlier state.
  const std::vector<DWORD> before(Control().GetDiffuseGrid(),
                                  Control().GetDiffuseGrid() + Control().GetVertexWidth() * Control().GetVertexHeight());
  SetStaticLightsFading(&Map(), tree->Id, false, 1000);
  // With no light to fade, the call must not even prepare for one: no state is saved, and the
  // update after it has nothing to do.
  EXPECT_FALSE(Control().HasSavedState());
  EXPECT_FALSE(Control().Update(1100));
  const std::vector<DWORD> after(Control().GetDiffuseGrid(), Control().GetDiffuseGrid() + before.size());
  EXPECT_EQ(before, after);
}

TEST_F(StaticLightEntityTest, RemovingAnEntityDropsItsLightsAndColours) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().OnEntityChanged(tree, true);
  ASSERT_NE(Control().FindEntityLighting(tree->Id), nullptr);
  const int withColours = Control().GetMemoryUsed();
  // The ground costs 8 bytes per vertex. The model adds 3 corners at 8 bytes each, so 24 bytes.
  EXPECT_EQ(withColours, Control().GetVertexWidth() * Control().GetVertexHeight() * 8 + 3 * 8);
  // Removal has to undo all that lighting the entity did: the light, the colour record, the memory
  // counted for it and the colour on the ground.
  Control().OnEntityRemoved(tree->Id, true);
  EXPECT_TRUE(Control().GetLights().empty());
  EXPECT_EQ(Control().FindEntityLighting(tree->Id), nullptr);
  EXPECT_EQ(Control().GetMemoryUsed(), Control().GetVertexWidth() * Control().GetVertexHeight() * 8);
  EXPECT_EQ(DiffuseUnder(tree), 0u);

  // An entity still waiting leaves the lists (the first entry of each).
  SEntity* other = Make(TT_TREE, 30, 20, &lamp);
  // Queued twice, the entity has two pending entries, as duplicates are not filtered. The change
  // reported with false adds one to the building list, so a single removal leaves one pending and
  // none building.
  Control().QueueEntity(other);
  Control().QueueEntity(other);
  Control().OnEntityChanged(other, false);
  Control().OnEntityRemoved(other->Id, true);
  EXPECT_EQ(Control().GetPending().size(), 1u);
  EXPECT_TRUE(Control().GetBuilding().empty());
}

TEST_F(StaticLightEntityTest, AWaitingEntityIsReplacedUnlessItIsLit) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* a = Make(TT_TREE, 20, 20, &lamp);
  SEntity* b = Make(TT_TREE, 30, 20, &lamp);
  SEntity* c = Make(TT_TOWER, 40, 20, &lamp);
  // Two pending entries and one building entry for the same entity show that a replacement changes
  // the first match in each list and leaves the second pending entry as it was.
  Control().QueueEntity(a);
  Control().QueueEntity(a);
  Control().OnEntityChanged(a, false);
  ReplaceWaitingStaticLightEntity(a->Id, b->Id);
  ASSERT_EQ(Control().GetPending().size(), 2u);
  EXPECT_TRUE(Control().GetPending()[0].SameEntity(b->Id));
  EXPECT_TRUE(Control().GetPending()[1].SameEntity(a->Id));
  EXPECT_TRUE(Control().GetBuilding()[0].SameEntity(b->Id));
  // Once lit, the old entity is not replaced.
  Control().AddEntityLights(a);
  // A colour record is what marks the entity as lit, so it must exist before the next call can
  // show that the replacement is refused.
  ASSERT_NE(Control().FindEntityLighting(a->Id), nullptr);
  Control().ReplaceWaitingEntity(a->Id, c->Id);
  EXPECT_TRUE(Control().GetPending()[1].SameEntity(a->Id));
}

TEST_F(StaticLightEntityTest, ModelColoursFollowTheLightsAroundTheEntity) {
  // A map light 2 units above the model's plane: full colour inside 3,
  // half way at distance 5 of radii 3 and 7.
  const SleModel model({}, {SleMesh(), SleMesh(), SleMesh()});
  SEntity* tree = Make(TT_TREE, 20, 20, &model);
  // Light space takes half the entity's x, its height as y, and half its row negated as z.
  const float x = tree->fpPos.x * 0.5f, y = tree->fpPos.z, z = -tree->fpPos.y * 0.5f;
  std::vector<MapLight>& lights = Map().m_pStoredChunks->lights;
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = y + 2.0f;
  light.afPos[2] = z;
  light.fMinRadius = 3.0f;
  light.fMaxRadius = 7.0f;
  light.dwDiffuse = 0x00804020;
  light.ComputeDerived();
  // The list stores a copy, so the derived values have to be computed before this line. Further
  // down the light is reached as lights[0], which relies on the map having none of its own.
  lights.push_back(light);
  // The second part is drawn unlit and gets nothing.
  const_cast<CW3ModelData&>(model.object.GetModel()).m_Meshes[1].m_dwFlags = W3_MESH_DARK;
  const int before = Control().GetMemoryUsed();
  Control().RelightEntity(tree);
  const EntityLighting* lit = Control().FindEntityLighting(tree->Id);
  ASSERT_NE(lit, nullptr);
  EXPECT_NE(lit->dwFlags & kEntityLightingLit, 0u);
  // The unlit part has no entry at all, so a position in Parts is not a mesh number. iPart keeps
  // the link: entry 1 belongs to mesh 2.
  ASSERT_EQ(lit->Parts.size(), 2u);
  EXPECT_EQ(lit->Parts[0].iPart, 0);
  EXPECT_EQ(lit->Parts[1].iPart, 2);
  EXPECT_EQ(lit->Parts[0].Diffuse[0], 0x804020u);
  EXPECT_EQ(lit->Parts[0].dwBytes, 24u);
  // Two lit parts of 24 bytes each make 48.
  EXPECT_EQ(Control().GetMemoryUsed(), before + 48);

  // Moved half way out of reach: the colours are recomputed in place.
  lights[0].afPos[1] = y + 5.0f;
  Control().RelightEntity(tree);
  // The record is looked up again after each relight, since it may have been dropped and the old
  // pointer would then lead nowhere.
  lit = Control().FindEntityLighting(tree->Id);
  ASSERT_NE(lit, nullptr);
  // At distance 5 the strength is (7 - 5) / (7 - 3), or one half, which takes 0x80, 0x40 and 0x20
  // to 0x40, 0x20 and 0x10.
  EXPECT_EQ(lit->Parts[0].Diffuse[0], 0x402010u);
  EXPECT_EQ(Control().GetMemoryUsed(), before + 48);

  // Out of reach (above but too far): the record goes.
  lights[0].afPos[1] = y + 7.5f;
  Control().RelightEntity(tree);
  // At 7.5 the light is beyond its outer radius of 7. A model that no light reaches keeps no black
  // colours: its record is freed and the memory count returns to the start.
  EXPECT_EQ(Control().FindEntityLighting(tree->Id), nullptr);
  EXPECT_EQ(Control().GetMemoryUsed(), before);
}

TEST_F(StaticLightEntityTest, GroundFollowingPartsAreRaisedByTheGroundBeforeTheyAreLit) {
  // The ground lies 4 above the map's vertex values everywhere; the lamp
  // hangs 4 above the entity, so raised vertices sit inside its minRadius
  // and unraised ones half way out or further.
  CMap& map = Map();
  // SampleGround stores height less vertex value, so each point it reads on this map gives height
  // - (height - 4), which is 4.
  for (LONG i = 0; i < (map.m_iWidth + 1) * (map.m_iHeight + 1); ++i)
    map.m_pVertexValues[i] = map.m_pVertices[i].fHeight - 4.0f;
  CW3Mesh grid = SleMesh();
  // Four corners of a flat square, 2 units a side and centred on the entity. Each position is used
  // by one corner, so the part has four colours.
  grid.m_Positions = {{-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
  grid.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const SleModel lamp({SleLightDef(0, 4.0f, 2.0f, 6.0f, 0x00FFFFFF)}, {grid, SleMesh()});
  CW3Object& object = const_cast<CW3Object&>(lamp.object);
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().OnEntityChanged(tree, true);
  const EntityLighting* lit = Control().FindEntityLighting(tree->Id);
  ASSERT_NE(lit, nullptr);
  ASSERT_EQ(lit->Parts.size(), 2u);
  // Unraised, a vertex is at least 4 from the lamp, and (6 - 4) / (6 - 2) is one half: at most
  // about 0x80 of 0xFF.
  for (DWORD colour : lit->Parts[0].Diffuse) EXPECT_LE(colour & 0xFF, 0x80u);

  // With the model's cell grid (2 x 2 cells), only the grid part follows.
  object.ComputeCellGrid(const_cast<CW3ModelData&>(object.GetModel()).m_Meshes[0]);
  // The other part has no cell grid of its own, and for a part width of 0 TurnGroundSample returns
  // an empty list, so nothing raises it.
  ASSERT_EQ(object.GetCellGridWidth(), 2);
  Control().RelightEntity(tree);
  lit = Control().FindEntityLighting(tree->Id);
  ASSERT_NE(lit, nullptr);
  // Raised by 4, the corners are level with the lamp and 1 away on two axes. The distance is about
  // 1.41, inside the full radius of 2.
  EXPECT_EQ(lit->Parts[0].Diffuse, (std::vector<DWORD>(4, 0xFFFFFFu)));
  for (DWORD colour : lit->Parts[1].Diffuse) EXPECT_LE(colour & 0xFF, 0x80u);
}

TEST_F(StaticLightEntityTest, SkinnedModelsAndOtherEntitiesGetNoColours) {
  CW3Mesh skinned = SleMesh();
  // One bone entry on one part is enough: the whole model goes without colours, though its first
  // part is plain.
  skinned.m_Bones.resize(1);
  const SleModel bones({SleLightDef(0, 1.0f, 4.0f, 8.0f, 0x00FFFFFF)}, {SleMesh(), skinned});
  SEntity* tree = Make(TT_TREE, 20, 20, &bones);
  Control().OnEntityChanged(tree, true);
  // Only the model's own colours are withheld. Its lamp still becomes a light and still colours
  // the ground.
  EXPECT_EQ(Control().GetLights().size(), 1u);
  EXPECT_EQ(DiffuseUnder(tree), 0xFFFFFFu);
  EXPECT_EQ(Control().FindEntityLighting(tree->Id), nullptr);

  const SleModel plain({SleLightDef(0, 1.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* soldier = Make(TT_SOLDIER, 22, 20, &plain);
  Control().RelightEntity(soldier);
  EXPECT_EQ(Control().FindEntityLighting(soldier->Id), nullptr);
  // The soldier is turned away when it is queued, so it never takes up a place in the list.
  Control().QueueEntity(soldier);
  EXPECT_TRUE(Control().GetPending().empty());
}

TEST_F(StaticLightEntityTest, RestrictedLightsLightOnlyModelsThatAcceptThem) {
  const SleModel model({});
  SEntity* tower = Make(TT_TOWER, 20, 20, &model);
  StaticLight restricted;
  restricted.dwLightFlags = kStaticLightRestricted;
  restricted.core.afPos[0] = tower->fpPos.x * 0.5f;
  restricted.core.afPos[1] = tower->fpPos.z + 1.0f;
  restricted.core.afPos[2] = -tower->fpPos.y * 0.5f;
  restricted.core.fMinRadius = 3.0f;
  restricted.core.fMaxRadius = 4.0f;
  restricted.core.dwDiffuse = 0x00FFFFFF;
  // The light hangs 1 above the tower with a full radius of 3, and the last check proves that it
  // reaches the model. The refusal before that can therefore come only from the restricted flag.
  Control().AddLight(restricted);
  // A building (class 2) takes no restricted light ...
  Control().RelightEntity(tower);
  EXPECT_EQ(Control().FindEntityLighting(tower->Id), nullptr);
  // ... unless its flags say it does.
  tower->dwFlags2 |= kEntityTakesStaticLight;
  Control().RelightEntity(tower);
  EXPECT_NE(Control().FindEntityLighting(tower->Id), nullptr);
}

TEST_F(StaticLightEntityTest, ARelightOfARectangleFreesColoursLeftUnlit) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  const SleModel plain({});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  // A second type, because the neighbour needs a model without lights while the tree keeps its
  // lamp. The neighbour is never queued or reported itself; it gets colours only because the
  // tree's light relights the area around it.
  SEntity* neighbour = Make(TT_GOLDMINE, 22, 20, &plain);
  Control().OnEntityChanged(tree, true);
  // The lamp's light reached its neighbour's model as well.
  ASSERT_NE(Control().FindEntityLighting(tree->Id), nullptr);
  ASSERT_NE(Control().FindEntityLighting(neighbour->Id), nullptr);
  // Passing true relights the area the light covered. That pass finds the neighbour without any
  // light and has to free its record, or the model would go on being drawn with the old colours.
  Control().RemoveEntityLights(tree->Id, true);
  EXPECT_EQ(Control().FindEntityLighting(neighbour->Id), nullptr);
}

TEST_F(StaticLightEntityTest, ModelsAreHandedTheirColoursBeforeADraw) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  const SleModel other({});
  CW3Object& model = const_cast<CW3Object&>(lamp.object);
  // The mesh parts have to be built before colours can be handed to the model.
  model.BuildMeshParts();
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().OnEntityChanged(tree, true);
  ASSERT_NE(Control().FindEntityLighting(tree->Id), nullptr);
  EXPECT_TRUE(Control().ApplyModelLighting(&model, tree->Id));
  // Success shows in two places, the return value and the state of the model, and the checks below
  // look at both.
  EXPECT_TRUE(model.IsVertexColourSetActive());
  Control().ClearModelLighting(&model);
  EXPECT_FALSE(model.IsVertexColourSetActive());
  // The colours were made for another model: the model is told it has none.
  EXPECT_FALSE(Control().ApplyModelLighting(const_cast<CW3Object*>(&other.object), tree->Id));
  // The refused call for the other model must leave the entity's record intact, so the right model
  // can still use it.
  EXPECT_TRUE(Control().ApplyModelLighting(&model, tree->Id));
  EXPECT_FALSE(Control().ApplyModelLighting(&model, EntityId{}));
  // The call before had switched the colours on. An empty id has to switch them off again, or the
  // model would be drawn with those of the entity drawn before it.
  EXPECT_FALSE(model.IsVertexColourSetActive());
  EXPECT_FALSE(Control().ApplyModelLighting(nullptr, tree->Id));
  // A model whose part has other vertices than the colours were made for
  // gets none.
  ASSERT_TRUE(Control().ApplyModelLighting(&model, tree->Id));
  // The mesh now has four corners while the record holds three colours. The colours were active
  // just before, so the last check shows that the refusal itself switches them off.
  const_cast<CW3ModelData&>(model.GetModel()).m_Meshes[0].m_Corners.push_back({0, 0, 0});
  EXPECT_FALSE(Control().ApplyModelLighting(&model, tree->Id));
  EXPECT_FALSE(model.IsVertexColourSetActive());
}

TEST_F(StaticLightEntityTest, AFullRecalculationLightsEveryWaitingEntity) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  std::vector<SEntity*> trees;
  // Five entities are more than the three that one pass over the pending list takes, so an empty
  // list afterwards shows that the recalculation goes on until none is left.
  for (SHORT i = 0; i < 5; ++i) {
    trees.push_back(Make(TT_TREE, static_cast<SHORT>(10 + 10 * i), 20, &lamp));
    Control().QueueEntity(trees.back());
  }
  // Null is accepted here: the recalculation runs without anyone to report its progress to.
  Control().RecalcWithProgress(nullptr);
  EXPECT_TRUE(Control().GetPending().empty());
  EXPECT_EQ(Control().GetLights().size(), 5u);
  for (const SEntity* tree : trees) {
    EXPECT_EQ(DiffuseUnder(tree), 0xFFFFFFu);
    EXPECT_NE(Control().FindEntityLighting(tree->Id), nullptr);
  }
}

TEST_F(StaticLightEntityTest, TheVisualEntitiesNotificationsReachTheMaps) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  // A bare visual entity will do, since the id set on it is what links it to the tree.
  CW3Entity visual;
  visual.m_Id = tree->Id;
  InstallStaticLightNotifications(&Map());
  ASSERT_NE(g_W3ServerHooks.pfnStaticLights, nullptr);
  // A new entity is queued.
  g_W3ServerHooks.pfnStaticLights(2, &visual, true);
  EXPECT_EQ(Control().GetPending().size(), 1u);
  Control().Update(1000);
  EXPECT_EQ(Control().GetLights().size(), 1u);
  // A rebuild: restricted lights go, the entity is announced again (seen:
  // its lights at once) and every map is recalculated.
  StaticLight restricted;
  restricted.dwLightFlags = kStaticLightRestricted;
  Control().AddLight(restricted);
  g_W3ServerHooks.pfnStaticLights(1, nullptr, false);
  // Two lights stood before this call, the tree's and the restricted one; only the tree's is left.
  EXPECT_EQ(Control().GetLights().size(), 1u);
  g_W3ServerHooks.pfnStaticLights(2, &visual, false);
  // An entity announced as seen goes to the building list, not to the pending one.
  EXPECT_EQ(Control().GetBuilding().size(), 1u);
  g_W3ServerHooks.pfnStaticLights(3, nullptr, false);
  EXPECT_TRUE(Control().GetBuilding().empty());
  // The tree was announced twice and recalculated, yet still has a single light.
  EXPECT_EQ(Control().GetLights().size(), 1u);
  // Gone: the lights go and what they lit is relit.
  g_W3ServerHooks.pfnStaticLights(0, &visual, false);
  EXPECT_TRUE(Control().GetLights().empty());
  EXPECT_EQ(DiffuseUnder(tree), 0u);
  // The hook table is global and outlives the fixture, so the hook is taken out before this test's
  // map is destroyed; later tests would otherwise find it still set.
  InstallStaticLightNotifications(nullptr);
  EXPECT_EQ(g_W3ServerHooks.pfnStaticLights, nullptr);
}

TEST_F(StaticLightEntityTest, AnEntityThatIsGoneLeavesEveryMap) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  Control().OnEntityChanged(tree, true);
  SEntity* tower = Make(TT_TOWER, 30, 20, &lamp);
  Control().OnEntityChanged(tower, false);
  // From here on only the ids are used, as the notifications have to work for entities that can no
  // longer be looked up.
  const EntityId treeId = tree->Id, towerId = tower->Id;
  w.World().Manager().ReleaseEntitySlot(tree);
  w.World().Manager().ReleaseEntitySlot(tower);
  // The tree is already lit and the tower is still waiting, so the two calls cover removal from
  // the lights and from the building list.
  NotifyStaticLightsEntityRemoved(&Map(), treeId);
  NotifyStaticLightsEntityRemoved(&Map(), towerId);
  EXPECT_TRUE(Control().GetLights().empty());
  EXPECT_TRUE(Control().GetBuilding().empty());
  // Switching a gone entity's lights on makes nothing.
  SetStaticLightsFading(&Map(), treeId, true, 100);
  EXPECT_TRUE(Control().GetLights().empty());
}

TEST_F(StaticLightEntityTest, TheShownMapIsMarkedChangedWhenItsLightsChange) {
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = Make(TT_TREE, 20, 20, &lamp);
  // Cleared first, so that a mark set while the entity was created cannot be taken for one set by
  // the step.
  Map().m_bChanged = 0;
  StepShownMapLights(w.World().MapEntity()->Id, 1000);
  // A step with nothing waiting leaves the mark alone; the passing of time is not a change.
  EXPECT_EQ(Map().m_bChanged, 0);
  Control().QueueEntity(tree);
  // The step finds the map by its entity's id, runs the queued work and sets the mark only because
  // colours changed.
  StepShownMapLights(w.World().MapEntity()->Id, 1010);
  EXPECT_EQ(Map().m_bChanged, 1);
  EXPECT_EQ(DiffuseUnder(tree), 0xFFFFFFu);
}

}  // namespace
