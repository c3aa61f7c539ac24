// The HUD's picture panels on a real window: clicks that SDL delivers to
// an ability button and an idle-worker button change what is selected and
// ordered, and a hurt hero's portrait shows the red blink on screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/panels/CommandButton.h"
#include "game/panels/HeroPanel.h"
#include "game/panels/IdleButtons.h"
#include "game/panels/tests/PanelWorldSupport.h"
#include "game/tests/DialogDriver.h"
#include "game/tests/DialogDriverFixture.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "platform/win32/Win32SdlEvents.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"

namespace {

using panel_test::CPanelWorld;
using panel_test::Slots;

// The GUI on the OpenGL backend with a blue picture for the icons, over
// the panels' small world.
class HudPanelsSdlTest : public dialog_driver_test::SdlDialogFixture {
 protected:
  // GoogleTest's skip and fatal-failure macros return only from the function they stand in, so a
  // base SetUp that gave up still comes back here. The check keeps the world and the texture from
  // being made without a window.
  void SetUp() override {
    SdlDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_pWorld = std::make_unique<CPanelWorld>(&m_Hud);
    ASSERT_GE(static_cast<INT>(GuiLoadTexture(&m_pBlue, "Gui\\Ikons\\blue.tga", 0, 6)), 0);
    m_Hud.icon = m_pBlue;
  }
  // GoogleTest runs this even after SetUp has stopped early, so m_pBlue may still be null and
  // m_pWorld empty. The world goes before the base fixture takes the GUI down.
  void TearDown() override {
    if (m_pBlue != nullptr) m_pBlue->Release();
    m_pWorld.reset();
    SdlDialogFixture::TearDown();
  }
  void PrepareMoreFiles() override {
    // Every pixel is the same opaque blue (alpha 0xFF, red 0, green 0, blue 0xFF), so a colour
    // read from the drawn icon does not depend on which of its points is sampled.
    m_Files.Put("Gui\\Ikons\\blue.tga", gui_test::MakeTga(32, 32, [](int, int) { return 0xFF0000FFu; }));
  }
  // The right button pressed and let go at the point, through SDL.
  void RightClickAt(INT x, INT y) {
    const unsigned window = XxxAttachedSdlWindowId(g_pGui->m_hWindow);
    // Press and release are both queued before a frame runs. SDL_PushEvent copies the event, so
    // the local one may go out of scope at once.
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = window;
      e.button.button = SDL_BUTTON_RIGHT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
    m_pDriver->RunFrames(2);
  }

  // Declared before m_pWorld, which is given its address: members are destroyed in reverse order,
  // so the HUD outlives the world.
  panel_test::CRecordingPanelHud m_Hud;
  std::unique_ptr<CPanelWorld> m_pWorld;
  CW3Texture* m_pBlue = nullptr;
};

// Counts a button's clicks.
struct SClickCount {
  // The sink holds this object's address and the button is given the sink's, so a counter must not
  // be copied or moved while clicks can arrive.
  explicit SClickCount(CGuiButton& button) : sink(this, &SClickCount::OnClicked) { button.m_Clicked.Add(&sink); }
  INT OnClicked(CGuiButton*) {
    ++n;
    return 1;
  }
  int n = 0;
  CGuiButtonEventSink sink;
};

TEST_F(HudPanelsSdlTest, AbilityButtonFiresOnTheLeftAndSwitchesAutocastOnTheRight) {
  m_pWorld->SetUniqueId(TT_ARCHER, 35);
  m_pWorld->Arm(TT_ARCHER,
                {m_pWorld->Shell(9000), m_pWorld->Shell(9001), m_pWorld->Shell(9002), m_pWorld->Shell(9003)});
  SEntity* caster = m_pWorld->Place(TT_ARCHER, 10, 10, 0);
  ASSERT_NE(caster, nullptr);
  // Index 3 is the last of the four shells armed above, 9003, the number the autocast order must
  // name. The flag is set before the button gets the ability.
  CAAttack::GetWeapon(caster, 3)->m_dwFlags |= kAttackWeaponSwitchable;
  m_Hud.selection = panel_test::GroupOf({caster});
  auto* button = new CCommandButton("Spec1", SRect{100, 100, 154, 155});
  button->SetPropertyByName("Icon", m_pBlue);
  button->SetAbility(caster, 3);
  ASSERT_FALSE(button->GetOwnDisabled());
  GuiGetActiveDesktop()->AddChild(button);
  SClickCount clicks(*button);
  m_pDriver->RunFrames(1);

  ASSERT_TRUE(m_pDriver->Click("Spec1"));
  m_pDriver->RunFrames(2);
  EXPECT_EQ(clicks.n, 1);
  EXPECT_TRUE(m_Hud.orders.empty());

  const SPoint centre = CDialogDriver::CentreOf(*button);
  RightClickAt(centre.x, centre.y);
  // The count stays at 1: the right click does not raise m_Clicked, and its one effect on the HUD
  // is the autocast order.
  EXPECT_EQ(clicks.n, 1);
  EXPECT_EQ(m_Hud.orders, std::vector<std::string>{"autocast 9003 1"});
}

TEST_F(HudPanelsSdlTest, IdleButtonClicksSelectTheIdleWorkers) {
  m_pWorld->Type(TT_WORKER).SelectShell = std::make_unique<SelectShell>();
  m_pWorld->SetUniqueId(TT_WORKER, 15);
  std::vector<WORD> workers;
  for (SHORT i = 0; i < 2; ++i) {
    SEntity* worker = m_pWorld->Place(TT_WORKER, static_cast<SHORT>(10 + 3 * i), 10, 0);
    ASSERT_NE(worker, nullptr);
    g_pCAMove->GetPart(worker)->SetIdle();
    // A worker may have no harvest part, hence the null check; where there is one, both it and the
    // move part are put to idle.
    if (CAttributePart* harvest = g_pCAHarvest->GetPart(worker)) harvest->SetIdle();
    workers.push_back(worker->Id.wId);
  }
  auto* window = new CIdleButtonsWindow();
  window->CreateButtons();
  window->SetObjectRect(400, 300, 400, 380);
  GuiGetActiveDesktop()->AddChild(window);
  window->Update();
  window->SetVisible(true);
  m_pDriver->RunFrames(1);

  ASSERT_TRUE(m_pDriver->Click("IdlePeasants"));
  m_pDriver->RunFrames(2);
  // The whole selection is compared, so a click must replace it and not add to it: the first click
  // gives the worker placed first, the second click the other one alone.
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{workers[0]});
  ASSERT_TRUE(m_pDriver->Click("IdlePeasants"));
  m_pDriver->RunFrames(2);
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{workers[1]});
}

TEST_F(HudPanelsSdlTest, AHurtHeroBlinksRed) {
  m_pWorld->Type(TT_SOLDIER).dwTypeFlags |= kPanelHeroTypeFlag;
  SEntity* hero = m_pWorld->Place(TT_SOLDIER, 10, 10, 0);
  ASSERT_NE(hero, nullptr);
  // Full hit points throughout, so the damage record is the only thing that changes between the
  // three readings.
  hero->fHp = hero->fMaxHp = 80.0f;
  auto* panel = new CHeroPanel(hero->Id, m_pBlue);
  panel->SetObjectRect(200, 200, 261, 277);
  GuiGetActiveDesktop()->AddChild(panel);
  SOnDamageRecord* record = AOnDamage::GetRecord(hero);
  ASSERT_NE(record, nullptr);
  // A point of the portrait (at the client corner, 32 x 32).
  const SPoint at =
      panel->LocalToAncestor(SPoint{panel->GetClientRect().left + 16, panel->GetClientRect().top + 16}, nullptr);
  // The frame stays at 1000 while the record's value moves, so the hits are 1000, 5 and 20 frames
  // old in turn: at rest, blinking, and at rest again.
  m_pWorld->Attributes().SetFrame(1000);
  record->dwValue = 0;
  m_pDriver->RunFrames(2);
  const DWORD calm = Pixel(at.x, at.y);
  record->dwValue = 1000 - 5;
  m_pDriver->RunFrames(2);
  const DWORD hurt = Pixel(at.x, at.y);
  record->dwValue = 1000 - 20;
  m_pDriver->RunFrames(2);
  const DWORD off = Pixel(at.x, at.y);
  // Blue at rest; the red fill at alpha 0x6F (about 44 %) over it while
  // on takes much of the blue and adds red.
  const auto channel = [](DWORD colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); };
  EXPECT_GT(channel(calm, 0), 0xC0);
  EXPECT_LT(channel(calm, 16), 0x10);
  // Blue of 255 under a red fill of alpha 0x6F keeps about 255 x 0.56 = 144, a drop of some 111,
  // well past the 0x50 (80) asked for.
  EXPECT_LT(channel(hurt, 0), channel(calm, 0) - 0x50) << std::hex << calm << " " << hurt;
  EXPECT_GT(channel(hurt, 16), channel(calm, 16) + 0x18) << std::hex << calm << " " << hurt;
  // Exact equality: 20 frames after the hit no trace of the red may remain.
  EXPECT_EQ(off, calm);
}

}  // namespace
