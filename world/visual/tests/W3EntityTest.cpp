/*
 * Checks how a visual entity turns server state and the game clock into what a view shows: fade,
 * colour, decay phase, blink, placement, animation and pulse. A test sets the clock with SetTime,
 * changes the server entity or its type, calls an update such as UpdateView, Update or
 * PlaceFromServer, and reads the fields of the visual or its first view. Where the server side
 * must answer, a hook in g_W3ServerHooks returns what a file-level variable holds. Times are in
 * milliseconds, and several tests start the clock above 0 because a start time of 0 stands for
 * "not running" in the blink and the cross-fade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/objects/W3Object.h"
#include "files/Console.h"
#include "files/IConsole.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// A dead soldier seen by a view with the fog of war off: every update flag
// but the animation.
constexpr DWORD kW3etAll = 0xFFF & ~kW3UpdAnimation;

// Marks only the server entity as dead and does not call OnDeath, so the fade has to come from
// DeadTime. The colour is set on the owner's player record and therefore counts for every entity
// of that player.
CW3Entity* W3etDeadSoldier(CW3TestGame& game, DWORD deadTime, DWORD colour) {
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* server = visual->GetServerEntity();
  server->DeadTime = deadTime;
  g_aPlayerRecords[server->Owner].dwDisplayColor = colour;
  return visual;
}

}  // namespace

// Nothing changes for 3,000 ms. The colour then turns grey within 1,000 ms while alpha falls to 0
// over 15,000 ms. At 3,500 the grey is half mixed in: green 200 and 127 give 164 (A4), blue 255
// and 127 give 191 (BF). At 18,000 the corpse is fully transparent but not yet gone; one
// millisecond later it is.
TEST(W3Entity, DeathFadeGreysThenFadesOutAndEnds) {
  struct Case {
    DWORD sinceDeath;
    float alpha;
    DWORD colour;
    bool gone;
  };
  // Colour 0xFF00C8FF: red 0, green 200, blue 255; grey is 127 each.
  const Case cases[] = {
      {0, 1.0f, 0xFF00C8FFu, false},
      {3000, 1.0f, 0xFF00C8FFu, false},
      {3500, 1.0f - 500.0f / 15000.0f, 0xFF40A4BFu, false},
      {4000, 1.0f - 1000.0f / 15000.0f, 0xFF7F7F7Fu, false},
      {4001, 1.0f - 1001.0f / 15000.0f, 0xFF7F7F7Fu, false},
      {10500, 0.5f, 0xFF7F7F7Fu, false},
      {18000, 0.0f, 0xFF7F7F7Fu, false},
      {18001, 1.0f, 0xFF00C8FFu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sinceDeath);
    // A new game for each case, so no view state is carried from one time to the next.
    CW3TestGame game;
    game.SetTime(1000);
    CW3Entity* visual = W3etDeadSoldier(game, 1000, 0xFF00C8FFu);
    game.SetTime(1000 + c.sinceDeath);
    SW3EntityView& view = visual->m_Views[0];
    // Cleared first, so that a set flag can only come from the update below.
    view.bGone = 0;
    visual->UpdateView(kW3etAll, 0);
    EXPECT_EQ(view.bGone != 0, c.gone);
    // A view that is gone is only checked for being hidden; the alpha and colour in that row are
    // not compared.
    if (c.gone) {
      EXPECT_EQ(view.bVisible, 0);
      continue;
    }
    EXPECT_NEAR(view.fAlpha, c.alpha, 1e-5f);
    EXPECT_EQ(view.Colour, c.colour);
  }
}

TEST(W3Entity, DieFadeSwitchKeepsTheCorpseOpaque) {
  CW3TestGame game;
  // A console of this test's own, shut down at its end.
  ASSERT_EQ(g_pConsole, nullptr);
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  // Its destructor runs on each way out of the test, a failed ASSERT included, so the next test
  // finds no console.
  struct SW3etConsoleGone {
    ~SW3etConsoleGone() {
      if (g_pConsole != nullptr) g_pConsole->Shutdown();
    }
  } gone;
  IGameConsole* console = GetGameConsole();
  RegisterDieFadeVariable();
  RegisterDieFadeVariable();  // a second registration keeps the first
  const int index = console->FindVariable("gfx_DisableDieFade");
  ASSERT_GT(index, 0);
  EXPECT_STREQ(console->GetVariableString(index), "0");
  // Both bits of 0x140 must be set; 0x40 is the one that holds the switch at its default.
  EXPECT_EQ(console->GetVariableFlags(index) & 0x140u, 0x140u);
  // A tester switch: outside the tester mode it reads its default.
  console->SetVariableSilent(index, "%s", "1");
  EXPECT_FALSE(IsDieFadeDisabled());
  // Without the 0x40 flag the value "1" set above takes effect, with no need to set it again.
  console->RemoveVariableFlags(index, 0x40);
  EXPECT_TRUE(IsDieFadeDisabled());
  CW3Entity* visual = W3etDeadSoldier(game, 1000, 0xFF000000u);
  game.SetTime(1000 + 10500);
  visual->UpdateView(kW3etAll, 0);
  // At 10,500 ms alpha would be 0.5. The switch stops only the fading: the corpse has still turned
  // grey.
  EXPECT_FLOAT_EQ(visual->m_Views[0].fAlpha, 1.0f);
  EXPECT_EQ(visual->m_Views[0].Colour, 0xFF7F7F7Fu);
  // Puts value and flag back as they were found.
  console->SetVariableSilent(index, "%s", "0");
  console->AddVariableFlags(index, 0x40);
}

TEST(W3Entity, DecayWalksThePhasesOverSixSeconds) {
  CW3TestGame game;
  SBuildPhase ruin;
  // Four phases make the highest index d = 3, which the expected values below are built on.
  for (int i = 0; i < 4; ++i) ruin.Phases.Add(SBuildPhaseStep{});
  game.World().Type(TT_SOLDIER).DieShell = std::make_unique<DieShell>();
  game.World().Type(TT_SOLDIER).DieShell->pRuin = &ruin;
  game.SetTime(1000);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->OnDeath();
  visual->m_Flags |= kW3Decays;
  struct Step {
    DWORD since;
    BYTE phase;
  };
  // d = 3: phase round(h x 3), the last one (3) shown as 2 until h reaches 1.
  const Step steps[] = {{0, 0}, {2000, 1}, {3000, 2}, {5000, 2}, {5999, 2}, {6000, 3}, {9000, 3}};
  // With h the share of the 6,000 ms that has passed: 2,000 gives round(1.0) = 1, 3,000 gives
  // round(1.5) = 2, and 5,000 gives round(2.5) = 3, which is held at 2. After 6,000 the last phase
  // stays.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.since);
    game.SetTime(1000 + s.since);
    visual->Update(kW3UpdFull);
    EXPECT_EQ(visual->m_Views[0].DecayPhase, s.phase);
  }
}

TEST(W3Entity, BlinkOfTwoFlashesTwice) {
  CW3TestGame game;
  game.SetTime(1000);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->StartBlink(2);
  struct Step {
    DWORD elapsed;
    float value;
  };
  // Each flash is 128 ms lit and 128 ms dark, so two of them end at 256 + 128 = 384. The order of
  // the rows matters: GetBlink ends the blink at 384, and going back to 256, lit two rows earlier,
  // now gives 0.
  const Step steps[] = {{0, 0.6f},   {128, 0.6f}, {129, 0.0f}, {255, 0.0f},
                        {256, 0.6f}, {383, 0.6f}, {384, 0.0f}, {256, 0.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.elapsed);
    game.SetTime(1000 + s.elapsed);
    EXPECT_FLOAT_EQ(visual->GetBlink(), s.value);
  }
  // A start of 0 means that no blink is running.
  EXPECT_EQ(visual->m_BlinkStart, 0u);
  // A single blink stays lit for its 128 ms.
  game.SetTime(2000);
  visual->StartBlink(1);
  game.SetTime(2127);
  EXPECT_FLOAT_EQ(visual->GetBlink(), 0.6f);
  game.SetTime(2128);
  EXPECT_FLOAT_EQ(visual->GetBlink(), 0.0f);
}

TEST(W3Entity, PlaceFromServerSwapsAxes) {
  CW3TestGame game;
  game.World().Type(TT_SOLDIER).VisualObject.afScale[0] = 1.0f;
  game.World().Type(TT_SOLDIER).VisualObject.afScale[1] = 2.0f;
  game.World().Type(TT_SOLDIER).VisualObject.afScale[2] = 3.0f;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  e->fpPos = {10.0f, 20.0f, 3.0f};
  e->fpCenterPos = {12.0f, 22.0f, 4.0f};
  e->Dir = 90.0f;
  e->HDir = 10.0f;
  visual->PlaceFromServer();
  // Ground coordinates are halved and heights kept. m_Pos stays in the server's axis order: (10,
  // 20, 3) becomes (5, 10, 3).
  EXPECT_FLOAT_EQ(visual->m_Pos.x, 5.0f);
  EXPECT_FLOAT_EQ(visual->m_Pos.y, 10.0f);
  EXPECT_FLOAT_EQ(visual->m_Pos.z, 3.0f);
  // The centre is in the visual's axes, with height as y and the server's y halved and negated as
  // z: (12, 22, 4) becomes (6, 4, -11).
  EXPECT_FLOAT_EQ(visual->m_Centre.x, 6.0f);
  EXPECT_FLOAT_EQ(visual->m_Centre.y, 4.0f);
  EXPECT_FLOAT_EQ(visual->m_Centre.z, -11.0f);
  EXPECT_FLOAT_EQ(visual->m_Scale.x, 1.0f);
  // The scale swaps its last two axes in the same way, but without a change of sign.
  EXPECT_FLOAT_EQ(visual->m_Scale.y, 3.0f);
  EXPECT_FLOAT_EQ(visual->m_Scale.z, 2.0f);
  // Heading 90: sine 1, cosine 0; the pitch goes to the z rotation.
  EXPECT_FLOAT_EQ(visual->m_Dir.y, -90.0f);
  EXPECT_NEAR(visual->m_Dir.x, 0.0f, 1e-4f);
  EXPECT_NEAR(visual->m_Dir.z, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(visual->m_fYaw, -90.0f);
  // The matrix places the model at the centre.
  EXPECT_FLOAT_EQ(visual->m_World._41, 6.0f);
  EXPECT_FLOAT_EQ(visual->m_World._42, 4.0f);
  EXPECT_FLOAT_EQ(visual->m_World._43, -11.0f);
}

TEST(W3Entity, OrientedEntityTakesItsAxes) {
  CW3TestGame game;
  // This type flag makes the visual oriented: m_Dir then holds a forward vector and m_Up an up
  // vector, where the test above finds angles in degrees in m_Dir.
  game.World().Type(TT_FLYER).dwFlags |= 0x20000;
  CW3Entity* visual = game.SpawnVisual(TT_FLYER);
  SEntity* e = visual->GetServerEntity();
  e->Dir = 0.0f;
  e->HDir = 0.0f;
  e->fpCenterPos = {4.0f, 6.0f, 1.0f};
  visual->PlaceFromServer();
  EXPECT_NE(visual->m_Flags & kW3TypeFootprintExtent, 0);
  // Heading 0 reversed is (0, -1) on the ground; the forward vector takes
  // minus its y: (0, 1, 0), up (0, 0, 1); the visual swaps y and z.
  EXPECT_NEAR(visual->m_Dir.x, 0.0f, 1e-4f);
  EXPECT_NEAR(visual->m_Dir.y, 0.0f, 1e-4f);
  EXPECT_NEAR(visual->m_Dir.z, 1.0f, 1e-3f);
  EXPECT_NEAR(visual->m_Up.y, 1.0f, 1e-3f);
  EXPECT_NEAR(visual->m_fYaw, 0.0f, 0.01f);
  // Rows: up x forward, up, forward, then the centre.
  EXPECT_NEAR(visual->m_World._22, 1.0f, 1e-3f);
  EXPECT_NEAR(visual->m_World._33, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(visual->m_World._41, 2.0f);
  EXPECT_FLOAT_EQ(visual->m_World._42, 1.0f);
  EXPECT_FLOAT_EQ(visual->m_World._43, -3.0f);
}

namespace {

D3DXMATRIX g_W3etRider;
// Answers the same matrix for whatever entity is asked about; returning true tells the caller to
// use it.
bool W3etRider(const SEntity*, D3DXMATRIX* out) {
  *out = g_W3etRider;
  return true;
}

}  // namespace

TEST(W3Entity, CarriedEntityTakesTheRendererMatrixElseKeepsItsOwn) {
  CW3TestGame game;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->GetServerEntity()->fpCenterPos = {8.0f, 2.0f, 0.0f};
  visual->PlaceFromServer();
  // With no matrix from the renderer the entity's own placement counts: server x 8 is halved to 4.
  EXPECT_FLOAT_EQ(visual->m_World._41, 4.0f);
  g_W3etRider = D3DXMATRIX();
  g_W3etRider._41 = 77.0f;
  g_W3ServerHooks.pfnRiderMatrix = &W3etRider;
  visual->PlaceFromServer();
  EXPECT_FLOAT_EQ(visual->m_World._41, 77.0f);
}

namespace {

// The animation choice of the cross-fade test: the instance it answers.
CW3ObjectInstance* g_pW3etAnim = nullptr;
// Sets the animation and a fixed position and leaves the other outputs as the caller initialised
// them. A test changes the animation by setting g_pW3etAnim before the next Update.
bool W3etChoose(CW3Entity*, const SEntity*, CW3ObjectInstance** anim, float* pos, DWORD*, bool*, bool*) {
  *anim = g_pW3etAnim;
  *pos = 0.5f;
  return true;
}

}  // namespace

TEST(W3Entity, AnimationChangeOfOneObjectCrossFadesFor200Ms) {
  CW3TestGame game;
  CW3Object object;
  // Two instances of one object count as a change that can be blended; the third belongs to
  // another object and cannot.
  CW3ObjectInstance walk{&object, 1};
  CW3ObjectInstance stand{&object, 2};
  CW3Object other;
  CW3ObjectInstance fly{&other, 0};
  g_W3ServerHooks.pfnChooseAnimation = &W3etChoose;
  game.SetTime(1000);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SW3EntityView& v = visual->m_Views[0];
  g_pW3etAnim = &walk;
  visual->Update(kW3UpdAnimation);
  // The first animation has nothing to fade from, so it becomes the previous one at once.
  EXPECT_EQ(v.pPrevAnim, &walk);
  EXPECT_EQ(v.BlendStart, 0u);

  g_pW3etAnim = &stand;
  game.SetTime(2000);
  visual->Update(kW3UpdAnimation);
  // BlendStart takes the time of the change, and the old animation stays as the previous one while
  // the blend runs: 100 of 200 ms give 0.5.
  EXPECT_EQ(v.BlendStart, 2000u);
  EXPECT_EQ(v.pPrevAnim, &walk);
  EXPECT_FLOAT_EQ(v.fBlend, 0.0f);
  game.SetTime(2100);
  visual->Update(kW3UpdAnimation);
  EXPECT_FLOAT_EQ(v.fBlend, 0.5f);
  game.SetTime(2200);
  visual->Update(kW3UpdAnimation);
  EXPECT_FLOAT_EQ(v.fBlend, 1.0f);
  EXPECT_EQ(v.pPrevAnim, &walk);
  // At exactly 200 ms the blend is 1 but still running. Only the first update after that clears
  // the start and makes the new animation the previous one.
  game.SetTime(2201);
  visual->Update(kW3UpdAnimation);
  EXPECT_EQ(v.BlendStart, 0u);
  EXPECT_EQ(v.pPrevAnim, &stand);

  // A change to another object does not fade.
  g_pW3etAnim = &fly;
  game.SetTime(3000);
  visual->Update(kW3UpdAnimation);
  EXPECT_EQ(v.BlendStart, 0u);
  EXPECT_EQ(v.pPrevAnim, &fly);
}

TEST(W3Entity, DetachedCopyIsDyingWithoutId) {
  CW3TestGame game;
  game.SetTime(500);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->m_Views[0].Colour = 0xFF010203u;
  visual->m_SelectedBy = 6;
  game.SetTime(900);
  CW3Entity copy;
  copy.CloneDetached(*visual);
  EXPECT_EQ(copy.m_Id.wId, 0);
  EXPECT_EQ(copy.m_Flags & (kW3Detached | kW3Dying), kW3Detached | kW3Dying);
  // The death time is the moment of copying, 900, not the 500 at which the source was spawned.
  EXPECT_EQ(copy.m_DeathTime, 900u);
  EXPECT_EQ(copy.m_Views[0].Colour, 0xFF010203u);
  EXPECT_EQ(copy.m_SelectedBy, 6);
  // The current view must point into the copy's own views; a pointer taken over from the source
  // would dangle once the source is deleted.
  EXPECT_EQ(copy.m_pView, &copy.m_Views[0]);
}

TEST(W3Entity, SelectionBitsAndSounds) {
  CW3TestGame game;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->SetSelectedBy(3);
  visual->SetSelectedBy(15);
  visual->SetSelectedBy(16);
  // One bit for each player from 0 to 15: bits 3 and 15 give 0x0008 + 0x8000. Player 16 leaves no
  // mark.
  EXPECT_EQ(visual->m_SelectedBy, 0x8008);
  visual->ClearSelectedBy(3);
  EXPECT_EQ(visual->m_SelectedBy, 0x8000);
  visual->AddSound();
  visual->AddSound();
  visual->RemoveSound();
  // Sounds are counted, not flagged, so one of the two added is still there after a single
  // removal.
  EXPECT_EQ(visual->GetSoundCount(), 1);
}

TEST(W3Entity, PulseColourScalesTheColourBytes) {
  CW3TestGame game;
  game.SetTime(0);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  visual->ShowPulse(7, 0x00FF8000u, 0.5f, 0.0f, true);
  EXPECT_NE(visual->m_Flags & kW3HasPulse, 0);
  // The bytes are taken as red, green, blue and divided by 255: FF gives 1, 80 gives 128/255, 00
  // gives 0.
  EXPECT_FLOAT_EQ(visual->m_PulseColour[0], 1.0f);
  EXPECT_FLOAT_EQ(visual->m_PulseColour[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(visual->m_PulseColour[2], 0.0f);
  // A pulse ends only for the number it was shown with; stopping 8 leaves pulse 7 running.
  visual->StopPulse(8);
  EXPECT_NE(visual->m_Flags & kW3HasPulse, 0);
  visual->StopPulse(7);
  EXPECT_EQ(visual->m_Flags & kW3HasPulse, 0);
  // Buildings show no pulse.
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  building->ShowPulse(7, 0x00FF8000u, 0.5f, 0.0f, true);
  EXPECT_EQ(building->m_Flags & kW3HasPulse, 0);
}

TEST(W3Entity, DisguiseShowsAnEnemyViewerItsOwnColour) {
  CW3TestGame game;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER, 1);
  SEntity* e = visual->GetServerEntity();
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  auto* disguise = new _EntityTriggerElement(nullptr, e->Id);
  disguise->m_dwFlags = 0x4000;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, disguise, true));
  // The relation is read from the viewer's record, indexed by the soldier's owner: player 0
  // regards player 1 as an enemy.
  g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
  struct Case {
    BYTE viewer;
    DWORD colour;
  };
  // Player 0 is hostile to the owner: its own colour; player 2 is not.
  const Case cases[] = {{0, g_aPlayerRecords[0].dwDisplayColor}, {2, g_aPlayerRecords[1].dwDisplayColor}};
  for (const Case& c : cases) {
    // The viewer must be selected before the update, because the colour is worked out for the
    // player the view belongs to.
    visual->SelectView(0, c.viewer);
    visual->UpdateView(kW3UpdFull | kW3UpdColour, 0);
    EXPECT_EQ(visual->m_pView->Colour, c.colour) << static_cast<int>(c.viewer);
  }
}

TEST(W3Entity, ADetachedCopyShowingTheNamedAnimationKeepsItsOwnInstance) {
  CW3TestGame game;
  SW3TestObject object(29);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  ASSERT_NE(visual, nullptr);
  visual->m_NamedInstance = CW3ObjectInstance{&object.object, 0};
  // The named instance is a member of the entity itself, so a copy that took over these pointers
  // unchanged would show memory of the source.
  visual->m_Views[0].pAnim = &visual->m_NamedInstance;
  visual->m_Views[0].pPrevAnim = &visual->m_NamedInstance;
  visual->m_FreeStart = 0;
  visual->m_fFreeSpeed = 1.0f;
  CW3Entity* copy = g_W3EntityControl.AddDetachedCopy(visual);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_Views[0].pAnim, &copy->m_NamedInstance);
  EXPECT_EQ(copy->m_Views[0].pPrevAnim, &copy->m_NamedInstance);
  // The source goes first; the copy still runs its free animation.
  g_W3EntityControl.RemoveVisual(visual);
  game.SetTime(500);
  // 0xFFF includes the animation flag that kW3etAll leaves out; without it the position would not
  // advance.
  copy->Update(0xFFF);
  ASSERT_NE(copy->m_Views[0].pAnim, nullptr);
  EXPECT_EQ(copy->m_Views[0].pAnim->pObject, &object.object);
  // 500 ms at 30 frames a second of a 30-frame animation.
  EXPECT_NEAR(copy->m_Views[0].fAnimPos, 0.5f, 1e-5f);
}
