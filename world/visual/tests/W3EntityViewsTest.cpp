/*
 * Checks the per-viewer records (SW3EntityView) that a visual entity keeps, on entities spawned in
 * a small test game. The usual path is to spawn, select a view so that m_pView points at it, set
 * the clock, call UpdateView or RefreshVisibility, then read flags, fog and shade from the view. A
 * unit has one view, while a remembered entity such as a building has four and goes on answering
 * from them after its server entity is released. The tests steer results through global state
 * (player records, fog hooks, the special scenario switch), which they change after building their
 * CW3TestGame.
 */
#include <gtest/gtest.h>

#include "gameserver/grid/MapGrid.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// The fog values the view tests' fog layer answers.
float g_fW3vtFog = 0.3f;
// Gives the same answer for any viewer and view. Both values are above zero, so a fog and light of
// 0 in a view shows that this answer was not used.
void W3vtFogValues(int, const SW3EntityView&, float* fog, float* light) {
  *fog = g_fW3vtFog;
  *light = 0.25f;
}
int g_iW3vtCellTest = 0;
// The result is a set of bits that RefreshVisibility turns into Vis flags; the cases of
// RememberedImageTakesTheCellTests show the mapping.
int W3vtCellTest(int, const SW3EntityView&) { return g_iW3vtCellTest; }

}  // namespace

TEST(W3EntityViews, RememberedBuildingOutOfSightKeepsWhatWasSeen) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  ASSERT_TRUE(building->IsRemembered());
  SEntity* server = building->GetServerEntity();
  // Player 0 sees it once (its fog of war off for the moment).
  game.SetTime(1000);
  building->SelectView(0, 0);
  building->UpdateView(0xFFF, 0);
  // This has to be a copy: m_pView still points at the same view after the second update, so a
  // reference would compare the view with itself.
  const SW3EntityView seen = *building->m_pView;
  EXPECT_EQ(seen.Colour, g_aPlayerRecords[1].dwDisplayColor);
  EXPECT_EQ(seen.Pos.sp.x, 20);
  // The server entity changes while player 0 does not see it.
  g_aPlayerRecords[1].dwDisplayColor = 0xFF00FF00u;
  server->mpPos.sp.x = 30;
  server->fHp = 1.0f;
  // The clock moves on so that a wrongly made update would also show in LastUpdate.
  game.SetTime(5000);
  building->UpdateView(0xFFF, 1);
  const SW3EntityView& now = *building->m_pView;
  EXPECT_EQ(now.Vis & kW3VisNow, 0);
  EXPECT_EQ(now.Colour, seen.Colour);
  EXPECT_EQ(now.pAnim, seen.pAnim);
  EXPECT_EQ(now.LastUpdate, seen.LastUpdate);
  EXPECT_FLOAT_EQ(now.fHealth, seen.fHealth);
  // A unit seen by a viewer without fog takes the change at once.
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1, 5, 5);
  soldier->UpdateView(0xFFF, 0);
  EXPECT_EQ(soldier->m_pView->Colour, 0xFF00FF00u);
}

TEST(W3EntityViews, FogOffReadsNineWhateverTheServerSays) {
  CW3TestGame game;
  g_W3FogHooks.pfnFogValues = &W3vtFogValues;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  // The switch decides sight when the fog is on, as the live entity test shows; with the fog off
  // both settings must give the same result.
  for (BYTE special : {BYTE{0}, BYTE{1}}) {
    g_bSpecialScenario = special;
    building->SelectView(1, 1);
    building->RefreshVisibility(1, 0, kW3UpdVisibility | kW3UpdFog);
    // 9 is 0x08 | 0x01, known and visible now. The shade follows from zero fog and light: 1 - 0.4
    // * 0 - 0.6 * 0 = 1.
    EXPECT_EQ(building->m_pView->Vis, 9);
    EXPECT_EQ(building->m_pView->fFog, 0.0f);
    EXPECT_EQ(building->m_pView->fFogLight, 0.0f);
    EXPECT_FLOAT_EQ(building->m_pView->fShade, 1.0f);
  }
}

TEST(W3EntityViews, SingleViewAnswersEveryIndex) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  ASSERT_EQ(soldier->GetViewCount(), 1);
  // With one view the index does not matter, so callers may pass a player slot or 255 without
  // asking how many views there are.
  for (BYTE index : {BYTE{0}, BYTE{1}, BYTE{7}, BYTE{255}}) {
    EXPECT_EQ(soldier->GetView(index), &soldier->m_Views[0]);
    EXPECT_EQ(soldier->IsSeenInView(index), 1);
  }
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  ASSERT_EQ(building->GetViewCount(), 4);
  // With four views, 255 selects the last one, behind the views of players 0 to 2.
  EXPECT_EQ(building->GetView(255), &building->m_Views[3]);
  EXPECT_EQ(building->GetView(1), &building->m_Views[1]);
  EXPECT_EQ(building->IsSeenInView(1), building->m_Views[1].bSeen);
}

TEST(W3EntityViews, VisibilityFlagsOfALiveEntity) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1);
  SW3EntityView& v = soldier->m_Views[0];
  soldier->SelectView(0, 0);
  game.SetTime(2000);
  // Seen for the first time: newly seen, visible, known, live.
  g_bSpecialScenario = 1;
  soldier->RefreshVisibility(0, 1, kW3UpdVisibility);
  // 0x29 is 0x20 live, 0x08 known and 0x01 visible now; 0x10 marks the first sight and is gone
  // after the next refresh.
  EXPECT_EQ(v.Vis, 0x10 | 0x29);
  EXPECT_EQ(v.SeenTime, 2000u);
  // Still seen: the flags of the earlier test are replaced.
  soldier->RefreshVisibility(0, 1, kW3UpdVisibility);
  EXPECT_EQ(v.Vis, 0x29);
  // Out of sight; then known through the owner's shared vision.
  g_bSpecialScenario = 0;
  soldier->RefreshVisibility(0, 1, kW3UpdVisibility);
  EXPECT_EQ(v.Vis & 0x29, 0);
  // The array belongs to the giver and is indexed by the receiver: player 1, the owner, shares its
  // sight with player 0.
  g_aPlayerRecords[1].abVisionGives[0] = 1;
  soldier->RefreshVisibility(0, 1, kW3UpdVisibility);
  // The mask includes 0x10, so this also checks that coming back into sight does not count as
  // newly seen again.
  EXPECT_EQ(v.Vis & 0x39, 0x29);
  EXPECT_NE(soldier->m_Flags & kW3ViewStateComputed, 0);
}

TEST(W3EntityViews, FogIsReadForThirteenHundredTwentyMsAfterSight) {
  CW3TestGame game;
  g_W3FogHooks.pfnFogValues = &W3vtFogValues;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1);
  SW3EntityView& v = soldier->m_Views[0];
  soldier->SelectView(0, 0);
  game.SetTime(1000);
  g_bSpecialScenario = 1;
  soldier->RefreshVisibility(0, 1, kW3UpdVisibility);
  ASSERT_EQ(v.SeenTime, 1000u);
  struct Step {
    DWORD now;
    float fog;
  };
  // Sight was at 1000, so 2320 is exactly 1320 ms later and still inside the window, while 2321 is
  // just past it and reads no fog.
  const Step steps[] = {{1000, 0.3f}, {2320, 0.3f}, {2321, 0.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    game.SetTime(s.now);
    // Refreshes the fog alone: a visibility refresh here could renew SeenTime and move the window
    // along with the clock.
    soldier->RefreshVisibility(0, 1, kW3UpdFog);
    EXPECT_FLOAT_EQ(v.fFog, s.fog);
    // Inside the window this is 1 - 0.4 * 0.3 - 0.6 * 0.25 = 0.73; past it the light drops out
    // together with the fog and the shade is 1.
    EXPECT_FLOAT_EQ(v.fShade, 1.0f - 0.4f * s.fog - 0.6f * (s.fog > 0.0f ? 0.25f : 0.0f));
  }
  // A view without cells reads full fog.
  v.Cells.clear();
  // The clock still stands at 2321, past the window, so the lack of cells outranks the elapsed
  // time.
  soldier->RefreshVisibility(0, 1, kW3UpdFog);
  EXPECT_FLOAT_EQ(v.fFog, 1.0f);
}

TEST(W3EntityViews, RememberedImageTakesTheCellTests) {
  CW3TestGame game;
  g_W3FogHooks.pfnCellTest = &W3vtCellTest;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  building->SelectView(0, 0);
  building->RefreshVisibility(0, 1, kW3UpdVisibility);
  ASSERT_FALSE(building->m_pView->Cells.empty());
  // From here on the building is only an image, which is why 0x20 (live) appears in none of the
  // expected values.
  game.World().Manager().ReleaseEntitySlot(building->GetServerEntity());
  struct Case {
    int tests;
    BYTE vis;
  };
  // Test bit 1 gives 0x02, bit 2 gives 0x04 and bit 4 gives 0x08; 0x01 is added when bits 1 and 2
  // are both clear. So 4 gives 0x08 | 0x01 = 0x09, and 7 gives 0x08 | 0x04 | 0x02 = 0x0E.
  const Case cases[] = {{0, 0x01}, {1, 0x02}, {2, 0x04}, {3, 0x06}, {4, 0x09}, {7, 0x0E}};
  for (const Case& c : cases) {
    g_iW3vtCellTest = c.tests;
    building->RefreshVisibility(0, 1, kW3UpdVisibility);
    EXPECT_EQ(building->m_pView->Vis, c.vis) << c.tests;
  }
}

TEST(W3EntityViews, NeverSeenRememberedEntityMayGoOnceItsCorpseTimeHasPassed) {
  CW3TestGame game;
  game.World().Type(TT_BUILDING).DieShell = std::make_unique<DieShell>();
  // Must be set before the spawn, since the new visual is expected to hold this duration as its
  // corpse time.
  game.World().Type(TT_BUILDING).DieShell->dwDieDuration = 2000;
  game.SetTime(1000);
  // Owned by a player without a view: no viewer sees it.
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 5);
  ASSERT_EQ(building->m_CorpseTime, 2000u);
  EXPECT_FALSE(building->MayBeDeleted());
  building->OnDeath();
  // Death came at 1000 and the corpse time is 2000, so 2999 is the last moment the visual must
  // stay and 3000 the first it may go.
  game.SetTime(2999);
  EXPECT_FALSE(building->MayBeDeleted());
  game.SetTime(3000);
  EXPECT_TRUE(building->MayBeDeleted());
  // A player that saw it alive but not dying keeps it.
  building->m_Views[1].bSeen = 1;
  EXPECT_FALSE(building->MayBeDeleted());
  building->m_Views[1].bSeenDead = 1;
  EXPECT_TRUE(building->MayBeDeleted());
}

TEST(W3EntityViews, GoneViewMayGoWhenNoSeenViewRemains) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 5);
  // Index 255 selects the last of the four views, so the bGone set next is not that of a player's
  // view.
  building->SelectView(255, 0);
  building->m_pView->bGone = 1;
  // A player view that is seen but not gone holds the visual back, even though the selected view
  // is gone.
  building->m_Views[0].bSeen = 1;
  EXPECT_FALSE(building->MayBeDeleted());
  building->m_Views[0].bGone = 1;
  EXPECT_TRUE(building->MayBeDeleted());
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  EXPECT_FALSE(soldier->MayBeDeleted());
  soldier->m_Views[0].bGone = 1;
  EXPECT_TRUE(soldier->MayBeDeleted());
}

// The first argument of MergeView is the view written to, the second the view read from. The copy
// needs a strictly later LastUpdate in the source and carries that time along.
TEST(W3EntityViews, MergeViewCopiesOnlyIntoAnOlderView) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  building->m_Views[0].LastUpdate = 100;
  building->m_Views[0].Colour = 1;
  building->m_Views[1].LastUpdate = 200;
  building->m_Views[1].Colour = 2;
  building->MergeView(1, 0);  // view 1 is newer: nothing
  EXPECT_EQ(building->m_Views[1].Colour, 2u);
  building->MergeView(0, 1);
  EXPECT_EQ(building->m_Views[0].Colour, 2u);
  EXPECT_EQ(building->m_Views[0].LastUpdate, 200u);
  building->m_Views[1].Colour = 3;
  building->MergeView(0, 1);  // equally old: nothing
  EXPECT_EQ(building->m_Views[0].Colour, 2u);
}

TEST(W3EntityViews, MarkRememberedCopiesTheModelIntoEveryPlayerView) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  soldier->m_Views[0].Colour = 0xFF0000AAu;
  soldier->MarkRemembered(4);
  EXPECT_TRUE(soldier->IsRemembered());
  ASSERT_EQ(soldier->GetViewCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(soldier->m_Views[i].Colour, 0xFF0000AAu);
  // The last view gets no copy of the model and starts blank, with colour 0 and decay phase 255.
  EXPECT_EQ(soldier->m_Views[3].Colour, 0u);
  EXPECT_EQ(soldier->m_Views[3].DecayPhase, 255);
}

TEST(W3EntityViews, StampViewOncePerFrame) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  game.SetFrame(40);
  EXPECT_TRUE(soldier->StampView(0));
  // Index 255 reaches the soldier's only view, which index 0 has already stamped in frame 40.
  EXPECT_FALSE(soldier->StampView(255));
  game.SetFrame(41);
  EXPECT_TRUE(soldier->StampView(0));
}

TEST(W3EntityViews, SeenByAnyViewerAnswersForRememberedEntities) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1);
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1);
  // Player 2 shares its sight with player 0, so a bSeen in view 2 counts for viewer 0 but not for
  // viewer 1.
  g_aPlayerRecords[2].abVisionGives[0] = 1;
  EXPECT_FALSE(g_W3EntityControl.IsSeenByAnyViewer(building, 0));
  building->m_Views[2].bSeen = 1;
  EXPECT_TRUE(g_W3EntityControl.IsSeenByAnyViewer(building, 0));
  EXPECT_FALSE(g_W3EntityControl.IsSeenByAnyViewer(building, 1));
  // The entity answers through the visual side's views.
  EXPECT_TRUE(IsEntityVisibleToViewer(building->GetServerEntity(), 0));
  EXPECT_FALSE(IsEntityVisibleToViewer(soldier->GetServerEntity(), 0));
}

TEST(W3EntityViews, RememberedImageReadsTheViewersLayer) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 5, 20, 20);
  building->SelectView(0, 0);
  building->RefreshVisibility(0, 1, kW3UpdVisibility);
  ASSERT_EQ(building->m_pView->Cells.size(), 1u);
  CMapGrid* grid = building->m_pView->Cells[0].pos.GetMapGrid();
  ASSERT_NE(grid, nullptr);
  if (grid->GetOwnPlayerView(0) == nullptr) grid->CreatePlayerView(0);
  CPlayerVisibilityLayer* layer = grid->GetOwnPlayerView(0);
  ASSERT_NE(layer, nullptr);
  game.World().Manager().ReleaseEntitySlot(building->GetServerEntity());
  // Grid cell (20, 20) lies in map cell (10, 10), where the views keep
  // their records; the record of map cell (20, 20) must not be read.
  ASSERT_EQ(building->m_pView->Cells[0].pos.sp.x, 20);
  ASSERT_EQ(building->m_pView->Cells[0].pos.sp.y, 20);
  // A decoy: a lookup that took grid coordinates for map cells would find this cell lit and fail
  // the cases whose lit count is 0.
  layer->GetCell(20, 20)->ucLitCount = 3;
  SVisibilityCell* cell = layer->GetCell(10, 10);
  ASSERT_NE(cell, nullptr);
  struct Case {
    BYTE lit;
    bool explored;
    BYTE detectors;
    BYTE vis;
    float fog;
    float light;
  };
  // The unexplored case has to come first, because SetExplored is not undone between the rounds.
  const Case cases[] = {
      {0, false, 0, 0x06, 1.0f, 1.0f},  // never explored: unseen and unexplored
      {0, true, 0, 0x02, 1.0f, 0.0f},   // explored, in the fog now
      {2, true, 0, 0x01, 0.0f, 0.0f},   // lit now
      {0, true, 1, 0x0A, 1.0f, 0.0f},   // in the fog but detected: known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.vis));
    cell->ucLitCount = c.lit;
    cell->ucFlags = c.detectors;
    cell->ucStamp = 0;
    if (c.explored) layer->SetExplored(10, 10);
    building->RefreshVisibility(0, 1, kW3UpdVisibility | kW3UpdFog);
    EXPECT_EQ(building->m_pView->Vis, c.vis);
    // Starts outside the expected values of 0 and 1, so a read that writes nothing fails the
    // checks.
    float fog = -1.0f;
    float light = -1.0f;
    W3ReadFogValues(0, 5, *building->m_pView, &fog, &light);
    EXPECT_FLOAT_EQ(fog, c.fog);
    EXPECT_FLOAT_EQ(light, c.light);
  }
}
