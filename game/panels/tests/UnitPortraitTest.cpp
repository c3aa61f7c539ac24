// The unit portrait on the recording GUI with hand-made head models: talk,
// blend and hold by the test's clocks, closing talking-portrait windows,
// the two console switches, the head's attachments and draw state, the
// building light, and the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/W3Object.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/panels/UnitPortrait.h"
#include "game/panels/tests/PortraitHeadSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/tables/GameData.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/GuiTextureCache.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

namespace {

using namespace gameui_test;
using portrait_test::PortraitObjectFile;

constexpr char kPortraitHead[] = "Models\\Head.gobj";
constexpr char kPortraitOtherHead[] = "Models\\OtherHead.gobj";
constexpr char kPortraitStatue[] = "Models\\Statue.gobj";
constexpr char kPortraitPart[] = "Models\\Part.gobj";

// Stands in for the game: the tests set its fields to steer the clock, the selection and the
// light, and read its counters and lists to see what the portrait asked for.
class CPortraitCalls : public IUnitPortraitCalls {
 public:
  DWORD GameTime() override { return gameTime; }
  LONG ServerFrame() override { return serverFrame; }
  SEntity* CurrentEntity() override { return current; }
  // The null check matters when nothing is selected: without it a null speaker would equal a null
  // current entity.
  bool IsCurrentEntity(const SEntity* speaker) override { return speaker != nullptr && speaker == current; }
  void FocusSelection() override { ++focuses; }
  void FollowCurrent(DWORD duration) override { follows.push_back(duration); }
  bool GetBuildingLight(SEntity*, SPortraitLight* out) override {
    if (!hasLight) return false;
    *out = light;
    return true;
  }
  // Each call becomes one line of text, with the weight as a whole percentage: on, 2, 4, 0.5 is
  // kept as "on 2 4 50". The order of the lines shows that the light is switched off again after
  // it was switched on.
  void SetLight(CW3Object*, bool on, LONG b, LONG c, float weight) override {
    lights.push_back((on ? "on " : "off ") + std::to_string(b) + " " + std::to_string(c) + " " +
                     std::to_string(static_cast<int>(weight * 100)));
  }
  CW3Texture* GetHeadPicture(const SEntityType*) override { return picture; }
  DWORD GetEntityColour(const SEntity*) override { return 0xFF112233u; }
  // Hands out the same state for every instance, so a test can fill it with old values and see
  // whether the draw overwrites them. The instance is recorded to show which part was attached.
  SObjectDrawState* GetDrawState(CW3ObjectInstance* instance) override {
    resets.push_back(instance);
    return &state;
  }
  DWORD GetRendererWord() override { return 77; }
  int Random() override { return random; }

  DWORD gameTime = 1000;
  LONG serverFrame = 10;
  SEntity* current = nullptr;
  int focuses = 0;
  std::vector<DWORD> follows;
  bool hasLight = false;
  SPortraitLight light;
  std::vector<std::string> lights;
  CW3Texture* picture = nullptr;
  SObjectDrawState state;
  std::vector<CW3ObjectInstance*> resets;
  int random = 0;
};

// Gives each test two units of one type whose head is a two-animation model with one attached
// part. The portrait takes plain pointers to these members, so the fixture must outlive it.
class UnitPortraitTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    // The list has one number for each animation. Two make a head that can talk, animation 0 at
    // rest and 1 talking; the statue has only one.
    m_Files.Put(kPortraitHead, PortraitObjectFile({30, 20}));
    m_Files.Put(kPortraitOtherHead, PortraitObjectFile({30, 20}));
    m_Files.Put(kPortraitStatue, PortraitObjectFile({30}));
    m_Files.Put(kPortraitPart, PortraitObjectFile({10}));
    SetUnitPortraitCalls(&m_Calls);
    m_Head.pObject = Load(kPortraitHead);
    m_Part.pObject = Load(kPortraitPart);
    m_Type.vsHead.items.resize(1);
    m_Type.vsHead.items[0].pObject = &m_Head;
    // The sub-item of the head's first item is what the portrait attaches to the head when it
    // knows the type.
    m_Type.vsHead.items[0].subItems.resize(1);
    m_Type.vsHead.items[0].subItems[0].pObject = &m_Part;
    m_Unit.pType = &m_Type;
    m_Unit.Id.wId = 5;
    m_Other.pType = &m_Type;
    m_Other.Id.wId = 6;
  }
  // The order counts: the portrait and the retired windows go while the calls object is still set
  // and their models are still held, and only then are the models released.
  void TearDown() override {
    m_pPortrait.reset();
    GuiDeleteRetiredObjects();
    SetUnitPortraitCalls(nullptr);
    for (CW3Object* object : m_Objects) object->Release();
    GameUiFixture::TearDown();
  }
  // Each successful load is noted once in m_Objects and released once in TearDown, so a test must
  // not release the object itself.
  CW3Object* Load(const char* name) {
    CW3Object* object = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadObject(&object, name)), 0) << name;
    if (object != nullptr) m_Objects.push_back(object);
    return object;
  }
  // Made on first use, so tests that create their own portrait do not get a second one.
  CUnitPortrait& Portrait() {
    if (!m_pPortrait) m_pPortrait = std::make_unique<CUnitPortrait>();
    return *m_pPortrait;
  }
  // The portrait showing the head, talked once so that the next talk
  // blends (a talk right after a new model does not).
  CUnitPortrait& TalkedPortrait() {
    CUnitPortrait& portrait = Portrait();
    EXPECT_EQ(portrait.SetModel(m_Head.pObject, 0), 0);
    // A talk of length 0 uses up the skipped blend that SetModel left behind. It is over once more
    // than 0 ms have passed, so the draw 1 ms later starts the blend back to animation 0, and the
    // draw 500 ms after that finds the blend finished.
    portrait.Talk(0, false);
    s_dwNow += 1;
    Draw();
    s_dwNow += 500;
    Draw();
    EXPECT_FALSE(portrait.IsTalking());
    return portrait;
  }
  void Draw() { DrawAlone(Portrait()); }
  // Moves only the GUI clock, which times talks, blends and pauses. Holds and window closing go by
  // m_Calls.gameTime, which a test sets separately.
  static void After(DWORD ms) { s_dwNow += ms; }

  CPortraitCalls m_Calls;
  CW3ObjectInstance m_Head;
  CW3ObjectInstance m_Part;
  SEntityType m_Type;
  SEntity m_Unit;
  SEntity m_Other;
  std::vector<CW3Object*> m_Objects;
  std::unique_ptr<CUnitPortrait> m_pPortrait;
};

TEST_F(UnitPortraitTest, TheHudPortraitHasItsNameAndRectangle) {
  CUnitPortrait* portrait = CreateUnitPortrait(GuiGetActiveDesktop());
  EXPECT_STREQ(portrait->GetName().GetText(), "UnitPortrait");
  // The rectangle is 183 wide and 183 high.
  EXPECT_EQ(portrait->GetObjectRect(), (SRect{17, 827, 200, 1010}));
  EXPECT_FLOAT_EQ(portrait->GetMipBias(), -0.15f);
  EXPECT_EQ(portrait->GetCloseTime(), 0u);
  EXPECT_EQ(portrait->GetParent(), GuiGetActiveDesktop());
  delete portrait;
}

// Walks one spoken line through its whole course on the GUI clock, drawing at the edges of every
// phase, because a change of phase is made by a draw and not by time alone.
TEST_F(UnitPortraitTest, ASpokenLineBlendsInTalksAndBlendsBack) {
  CUnitPortrait& portrait = TalkedPortrait();
  m_Calls.current = &m_Unit;
  const DWORD start = s_dwNow;
  portrait.OnUnitSpeaks(&m_Unit, 1500);
  EXPECT_EQ(portrait.GetAnimation(), 1);
  EXPECT_EQ(portrait.GetBlendStart(), start);
  EXPECT_EQ(portrait.GetBlendFromAnimation(), 0);
  struct SRow {
    DWORD at;
    int animation;
    int draw;     // 5: blending
    int weight;   // percent of the blended-out animation
  };
  // The blend in lasts 200 ms: at 100 half of the old animation is left, at 199 about half a
  // percent, at 200 it is over. The line still talks at exactly 1500 and ends at 1501. The blend
  // back counts from that draw and lasts 500 ms: 1751 is its middle, 2000 has 0.2 percent left,
  // and 2001 is plain drawing again.
  const SRow rows[] = {{100, 1, 5, 50},  {199, 1, 5, 0},   {200, 1, 3, -1},  {1500, 1, 3, -1},
                       {1501, 0, 5, 100}, {1751, 0, 5, 50}, {2000, 0, 5, 0}, {2001, 0, 3, -1}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.at);
    s_dwNow = start + row.at;
    Draw();
    EXPECT_EQ(portrait.GetAnimation(), row.animation);
    EXPECT_EQ(portrait.GetLastDraw(), row.draw);
    // A weight of -1 marks rows without a blend, where the last weight has no meaning to check.
    if (row.weight >= 0) EXPECT_NEAR(portrait.GetLastBlendWeight() * 100.0f, row.weight, 1.0f);
  }
  EXPECT_FALSE(portrait.IsTalking());
  EXPECT_EQ(portrait.GetBlendFromAnimation(), 1);
}

// Both ways to be ignored: another unit speaks while one is selected, and a unit speaks while none
// is. The portrait has talked before, so it could talk if asked by the right unit.
TEST_F(UnitPortraitTest, OnlyTheCurrentUnitsVoiceMakesItTalk) {
  CUnitPortrait& portrait = TalkedPortrait();
  m_Calls.current = &m_Unit;
  portrait.OnUnitSpeaks(&m_Other, 1500);
  EXPECT_FALSE(portrait.IsTalking());
  m_Calls.current = nullptr;
  portrait.OnUnitSpeaks(&m_Unit, 1500);
  EXPECT_FALSE(portrait.IsTalking());
}

// After a new model there is no earlier pose to blend from. The talk therefore switches straight
// to animation 1, leaves the blend start at 0 and clears the flag, so the next talk blends again.
TEST_F(UnitPortraitTest, ATalkRightAfterANewModelStartsWithoutABlend) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  EXPECT_TRUE(portrait.GetSkipNextBlend());
  portrait.Talk(1500, false);
  EXPECT_EQ(portrait.GetBlendStart(), 0u);
  EXPECT_EQ(portrait.GetAnimation(), 1);
  EXPECT_FALSE(portrait.GetSkipNextBlend());
}

// Talking needs a second animation. Both ways in are tried, the direct call and a voice of the
// current unit, and neither may select animation 1, which the statue does not have.
TEST_F(UnitPortraitTest, AModelWithOneAnimationNeverTalks) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(Load(kPortraitStatue), 0);
  portrait.Talk(1500, true);
  m_Calls.current = &m_Unit;
  portrait.OnUnitSpeaks(&m_Unit, 1500);
  EXPECT_FALSE(portrait.IsTalking());
  EXPECT_EQ(portrait.GetAnimation(), 0);
}

TEST_F(UnitPortraitTest, APausedTalkDoesNotEnd) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  portrait.Talk(1500, false);
  const DWORD start = s_dwNow;
  After(1000);
  portrait.SetPaused(true);
  After(100000);
  Draw();
  EXPECT_EQ(portrait.GetAnimation(), 1);
  portrait.SetPaused(false);
  // Resuming moves the start of the talk on by the length of the pause. The 1000 ms before the
  // pause still count, so 500 more reach the full 1500, where it still talks, and 1 more ends it.
  EXPECT_EQ(portrait.GetTalkStart(), start + 100000);
  EXPECT_EQ(portrait.GetPauseTick(), 0u);
  After(500);
  Draw();
  EXPECT_EQ(portrait.GetAnimation(), 1);
  After(1);
  Draw();
  EXPECT_EQ(portrait.GetAnimation(), 0);
}

// A hold counts from the game time at the call: 1000 + 5000 = 6000. At 6000 it still stands, at
// 6001 the draw ends it.
TEST_F(UnitPortraitTest, AHoldFreezesTheModelUntilTheGameTimePassesIt) {
  CUnitPortrait& portrait = Portrait();
  CW3Object* speaker = Load(kPortraitOtherHead);
  portrait.SetModel(speaker, 0);
  portrait.Hold(5000, &m_Type);
  m_Calls.current = &m_Unit;
  // While the hold lasts, a change of model is refused and a talk is ignored, so a new selection
  // cannot replace the held speaker.
  EXPECT_EQ(portrait.SetModel(m_Head.pObject, 0), UNITPORTRAIT_E_REFUSED);
  portrait.Talk(1000, false);
  EXPECT_FALSE(portrait.IsTalking());
  m_Calls.gameTime = 6000;
  Draw();
  EXPECT_EQ(portrait.GetWorldObject(), speaker);
  m_Calls.gameTime = 6001;
  Draw();
  EXPECT_EQ(portrait.GetHoldUntil(), 0u);
  // When the hold ends, the same draw takes the head from the current unit's type, without another
  // SetModel call.
  EXPECT_EQ(portrait.GetWorldObject(), m_Head.pObject);
}

TEST_F(UnitPortraitTest, TheSameModelIsRefusedWhileItTalks) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  portrait.Talk(1500, false);
  EXPECT_EQ(portrait.SetModel(m_Head.pObject, 0), UNITPORTRAIT_E_REFUSED);
  // Only the same model is refused during a talk; taking the model away is accepted.
  EXPECT_EQ(portrait.SetModel(nullptr, 0), 0);
}

TEST_F(UnitPortraitTest, TalkingPortraitWindowsCloseAtTheirTimeAfterThePaint) {
  // The last argument is the time to live in seconds. 0 never closes; 2 at game time 1000 gives a
  // close time of 1000 + 2 * 1000 = 3000.
  CUnitPortrait* forever = new CUnitPortrait("IngameUnitPortrait0", SRect{0, 0, 100, 100}, m_Head.pObject, 0);
  CUnitPortrait* timed = new CUnitPortrait("IngameUnitPortrait1", SRect{0, 0, 100, 100}, m_Head.pObject, 2);
  GuiGetActiveDesktop()->AddChild(forever);
  GuiGetActiveDesktop()->AddChild(timed);
  EXPECT_TRUE(timed->IsAlwaysOnTop());
  EXPECT_EQ(timed->GetCloseTime(), 3000u);
  // The close time itself is still too early: the window goes only when the game time is past it.
  m_Calls.gameTime = 3000;
  DrawAlone(*GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  m_Calls.gameTime = 1000000;
  DrawAlone(*GuiGetActiveDesktop());
  // The window is drawn as a child of the desktop when its time is up, so it is only hidden and
  // put on the retired list. Deleting it there would change the desktop's children while they are
  // being drawn.
  EXPECT_EQ(GuiGetRetiredObjectCount(), 1);
  EXPECT_TRUE(GuiIsObjectRetired(timed));
  EXPECT_FALSE(timed->IsVisible());
  // The next frame deletes it before drawing; the other stays.
  GuiRenderFrame();
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild("IngameUnitPortrait1", false), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild("IngameUnitPortrait0", false), forever);
  // Still a child of the desktop and not in the fixture's care, so the test deletes it.
  delete forever;
}

TEST_F(UnitPortraitTest, TheConsoleSwitchesChooseWhatIsDrawn) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  m_Calls.picture = Icon("Gui\\Head.tga", 8, 8);
  struct SRow {
    const char* on;
    const char* picture;
    bool selected;
    int draw;
  };
  // With the first switch off the second has no effect (1). The flat picture needs both switches
  // and a selected unit (2); with no unit selected, or the picture switched off, the model is
  // drawn (3).
  const SRow rows[] = {{"0", "0", true, 1}, {"0", "1", true, 1}, {"1", "1", true, 2}, {"1", "1", false, 3},
                       {"1", "0", true, 3}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(std::string(row.on) + row.picture + (row.selected ? "s" : ""));
    SetSilent("ui_UnitPortraitOn", row.on);
    SetSilent("ui_UnitPortraitPicture", row.picture);
    m_Calls.current = row.selected ? &m_Unit : nullptr;
    Draw();
    EXPECT_EQ(portrait.GetLastDraw(), row.draw);
    // The switches change only what is drawn. The model stays set, so switching back needs no new
    // SetModel.
    EXPECT_EQ(portrait.GetWorldObject(), m_Head.pObject);
    EXPECT_EQ(QuadsOf(m_Calls.picture).size(), row.draw == 2 ? 1u : 0u);
  }
}

TEST_F(UnitPortraitTest, NothingIsDrawnUntilTheServersFifthFrame) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  for (LONG frame : {0, 4, 5}) {
    m_Calls.serverFrame = frame;
    Draw();
    // Frames 0 and 4 leave the last draw at 0; frame 5 is the first that draws the model.
    EXPECT_EQ(portrait.GetLastDraw(), frame > 4 ? 3 : 0);
  }
}

TEST_F(UnitPortraitTest, AttachmentsTakeTheirFrameFromTheGameTimeAndAFreshDrawState) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  m_Calls.current = &m_Unit;
  // A leftover value that the draw has to overwrite. The state is shared by every instance, so
  // words kept from an earlier use would show up in the checks below.
  m_Calls.state.lWord0 = 99;
  m_Calls.gameTime = 1000;
  Draw();
  ASSERT_EQ(m_Calls.resets.size(), 1u);
  EXPECT_EQ(m_Calls.resets[0], &m_Part);
  // In whole numbers 1000 / 33 is 30, and 30 mod 11 is 8. The part was made with 10 as its only
  // animation's number, which gives the cycle of 11 frames, 0 to 10.
  EXPECT_EQ(m_Part.pObject->GetAnimState().iFrame, 8);  // (1000 / 33) mod 11
  const SObjectDrawState& s = m_Calls.state;
  EXPECT_EQ(s.lWord0, 0);
  EXPECT_EQ(s.lWord1, 3);
  EXPECT_FLOAT_EQ(s.fWord2, 1.0f);
  EXPECT_FLOAT_EQ(s.fWord3, 1.0f);
  EXPECT_EQ(s.lWord4, 0);
  EXPECT_EQ(s.lWord5, -1);
  EXPECT_EQ(s.lWord6, -1);
  EXPECT_EQ(s.lWord7, 0);
  EXPECT_EQ(s.lWord8, 0);
  EXPECT_EQ(s.pWord9, nullptr);
  EXPECT_EQ(s.lWord10, -1);
  EXPECT_EQ(s.lWord11, 0);
  EXPECT_EQ(s.lWord12, -1);
  EXPECT_EQ(s.lWord13, 0);
  EXPECT_EQ(s.lWord14, 0);
  EXPECT_EQ(s.pWord15, nullptr);
  EXPECT_EQ(s.dwRendererWord, 77u);
  // Without a type (nothing selected, no hold) nothing is attached.
  m_Calls.current = nullptr;
  m_Calls.resets.clear();
  Draw();
  EXPECT_TRUE(m_Calls.resets.empty());
}

TEST_F(UnitPortraitTest, ABuildingIsLitByItsRaceOrItsLightRecord) {
  CUnitPortrait& portrait = Portrait();
  portrait.SetModel(m_Head.pObject, 0);
  SEntityType buildingType;
  SEntity building;
  // The kind is what makes the entity a building for the portrait.
  building.Id.kind = 2;
  building.pType = &buildingType;
  m_Calls.current = &building;
  m_Calls.hasLight = true;
  m_Calls.light = SPortraitLight{true, 2, 4, 0.5f};
  struct SRow {
    DWORD race;
    bool enabled;
    std::vector<std::string> lights;
  };
  // The first race always gets presets 6 and 6 at full weight, whatever the record holds; another
  // race gets the record's 2, 4 and 0.5. A disabled record means no light calls for either, and
  // the plain draw 3 instead of 4. Each light that goes on is switched off after the draw, so it
  // does not reach later drawing.
  const SRow rows[] = {{0x0CB88AD3u, true, {"on 6 6 100", "off 0 0 0"}},
                       {0x1234u, true, {"on 2 4 50", "off 0 0 0"}},
                       {0x0CB88AD3u, false, {}}};
  for (const SRow& row : rows) {
    buildingType.dwDrawRaceUniqueId = row.race;
    m_Calls.light.bEnabled = row.enabled;
    m_Calls.lights.clear();
    Draw();
    EXPECT_EQ(m_Calls.lights, row.lights);
    EXPECT_EQ(portrait.GetLastDraw(), row.enabled ? 4 : 3);
  }
  // A unit is not lit.
  m_Calls.current = &m_Unit;
  m_Calls.lights.clear();
  Draw();
  EXPECT_TRUE(m_Calls.lights.empty());
}

// The press captures the mouse, and from then on each draw centres the view once: two draws, two
// calls. The release gives the capture back, so the third draw adds none. A right press acts at
// once, without a draw.
TEST_F(UnitPortraitTest, ALeftPressCentresOnTheUnitUntilReleasedAndARightPressFollows) {
  CUnitPortrait* portrait = CreateUnitPortrait(GuiGetActiveDesktop());
  portrait->SetModel(m_Head.pObject, 0);
  m_Calls.current = &m_Unit;
  portrait->OnMouseEvent(gui_controls_test::Mouse(5, 5, true, true));
  EXPECT_EQ(GuiGetCapture(), portrait);
  DrawAlone(*portrait);
  DrawAlone(*portrait);
  EXPECT_EQ(m_Calls.focuses, 2);
  portrait->OnMouseEvent(gui_controls_test::Mouse(5, 5, false, false));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  DrawAlone(*portrait);
  EXPECT_EQ(m_Calls.focuses, 2);
  SGuiMouseEvent right;
  right.bRightPressed = 1;
  portrait->OnMouseEvent(right);
  EXPECT_EQ(m_Calls.follows, (std::vector<DWORD>{86400000u}));
  delete portrait;
}

TEST_F(UnitPortraitTest, TheDefaultHeadPictureIsTheTypesIcon) {
  CW3Texture* icon = Icon("Gui\\HeadIcon.tga", 8, 8);
  ASSERT_NE(icon, nullptr);
  g_GameData.m_TexturePaths.Add(CXxxString("Gui\\HeadIcon.tga"));
  // Taken after the path was added, so it is the path's position counted from 1. The icon number
  // counts the same way, which is why the path is removed again at index - 1.
  const int index = g_GameData.m_TexturePaths.GetCount();
  // The interface itself, not the test's calls, so its own default is what answers here.
  IUnitPortraitCalls plain;
  EXPECT_EQ(plain.GetHeadPicture(&m_Type), nullptr) << "no interface data";
  m_Type.SelectShell = std::make_unique<SelectShell>();
  // A new shell holds no icon number yet, and that must give no picture rather than the first
  // path.
  EXPECT_EQ(plain.GetHeadPicture(&m_Type), nullptr) << "no icon";
  m_Type.SelectShell->iIcon = index;
  EXPECT_EQ(plain.GetHeadPicture(&m_Type), icon);
  EXPECT_EQ(plain.GetHeadPicture(nullptr), nullptr);
  // The table is global, so the added path would otherwise be seen by later tests.
  g_GameData.m_TexturePaths.RemoveAt(index - 1);
}

TEST_F(UnitPortraitTest, TheBuildingLightIsTheEnvironmentsObjectLightRecord) {
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  owner.pFirstMap = &map;
  CMapEnvironment environment;
  SPortraitLight light;
  // No environment, or one not set up: no light.
  EXPECT_FALSE(UnitPortraitEnvironmentLight(&map, 5000, &light));
  // Being linked is not enough: until SetupAfterLoad has run for the map, the environment gives no
  // light.
  owner.pEnvironment = &environment;
  EXPECT_FALSE(UnitPortraitEnvironmentLight(&map, 5000, &light));
  EXPECT_FALSE(UnitPortraitEnvironmentLight(nullptr, 5000, &light));
  // The map's one object light key: its value for both presets, weight 0.
  map.m_Tracks.m_ObjectLightSet[0].dwValue = 4;
  environment.SetupAfterLoad(&map);
  ASSERT_TRUE(UnitPortraitEnvironmentLight(&map, 5000, &light));
  EXPECT_TRUE(light.bEnabled);
  EXPECT_EQ(light.iPresetB, 4);
  EXPECT_EQ(light.iPresetC, 4);
  EXPECT_FLOAT_EQ(light.fWeight, 0.0f);
  EXPECT_EQ(environment.GetCurrentEntry()->pMap, &map);
  // Without object light keys the record is absent.
  map.m_Tracks.m_ObjectLightSet.RemoveAll();
  // Drops the entry worked out while the key was there, so that the next question is answered from
  // the emptied track.
  environment.InvalidateEntries();
  EXPECT_FALSE(UnitPortraitEnvironmentLight(&map, 6000, &light));
  // The owner is declared first and so destroyed last; its pointers are cleared before the
  // environment and the map go.
  owner.pEnvironment = nullptr;
  owner.pFirstMap = nullptr;
}

}  // namespace
