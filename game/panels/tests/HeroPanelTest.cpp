// The hero's portrait button: its two lines, the red blink after a hurt,
// and what its clicks select.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/panels/HeroPanel.h"
#include "game/panels/SuperWeaponWindow.h"
#include "game/panels/tests/PanelWorldSupport.h"
#include "world/attributes/combat/OnDamage.h"

namespace {

using panel_test::PanelWorldFixture;

// The line pictures are 128 texels wide: columns 0 to 126 give the fill.
constexpr int kLineWidth = 128;
constexpr int kLineHeight = 8;

// The hero starts with 40 of 80 hit points and a mana maximum of 0, so a drawing shows a half full
// hit point line and no mana line until a test changes these fields.
class HeroPanelTest : public PanelWorldFixture {
 protected:
  void SetUp() override {
    PanelWorldFixture::SetUp();
    PutPicture(HEROPANEL_HP, kLineWidth, kLineHeight);
    PutPicture(HEROPANEL_HP_BACK, kLineWidth, kLineHeight);
    PutPicture(HEROPANEL_MANA, kLineWidth, kLineHeight);
    PutPicture(HEROPANEL_MANA_BACK, kLineWidth, kLineHeight);
    PutPicture("Gui\\Ikons\\portrait.tga", 32, 32);
    PutPicture(SUPERWEAPON_SLOT, 48, 48);
    // Name ties each line texture to the short word that QuadsNamed later looks up in m_Names, so
    // these words and the ones used in the tests must stay the same.
    Name(Picture(HEROPANEL_HP, "hp"), "hp");
    Name(Picture(HEROPANEL_HP_BACK, "hpBack"), "hpBack");
    Name(Picture(HEROPANEL_MANA, "mana"), "mana");
    Name(Picture(HEROPANEL_MANA_BACK, "manaBack"), "manaBack");
    m_pPortrait = Picture("Gui\\Ikons\\portrait.tga", "portrait");
    // The flag belongs to the type, so each soldier placed by these tests is of a hero type,
    // including the second unit in the click tests. The |= keeps the type's other flags.
    Type(TT_SOLDIER).dwTypeFlags |= kPanelHeroTypeFlag;
    m_pHero = Place(TT_SOLDIER, 10, 10, 0);
    // After a fatal failure in SetUp GoogleTest skips the test body, so no test runs with a null
    // hero.
    ASSERT_NE(m_pHero, nullptr);
    m_pHero->fHp = 40.0f;
    m_pHero->fMaxHp = 80.0f;
    m_pHero->fMana = 0.0f;
    m_pHero->fMaxMana = 0.0f;
  }

  // The quads of the drawing whose colour is the blink's.
  int FlashQuads() const {
    int n = 0;
    // Only the colour is compared, so the blink is found whatever texture its quad uses.
    for (const gui_controls_test::SQuad& quad : Quads()) n += quad.colour == HEROPANEL_FLASH_COLOUR ? 1 : 0;
    return n;
  }
  // The quads of a line picture, their sources in texels.
  std::vector<gui_controls_test::SQuad> QuadsNamed(const std::string& name) const {
    // Goes back to the raw draws because RecordedQuadOf needs the picture's size to give sources
    // in texels. The size passed is that of the line pictures, so ask only for their names.
    std::vector<gui_controls_test::SQuad> out;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (!IsRecordedQuad(draw)) continue;
      const gui_controls_test::SQuad quad = RecordedQuadOf(draw, kLineWidth, kLineHeight);
      // A quad whose texture has no name is passed over.
      auto it = m_Names.find(quad.texture);
      if (it != m_Names.end() && it->second == name) out.push_back(quad);
    }
    return out;
  }
  // A right click is a single press event here, while LeftClick sends a press and then a release.
  static SGuiMouseEvent Right() {
    SGuiMouseEvent event;
    event.x = 5;
    event.y = 5;
    event.bRightPressed = 1;
    event.bRightHeld = 1;
    return event;
  }
  static void LeftClick(CGuiObject& object, bool shift = false, bool doubleClick = false) {
    SGuiMouseEvent down = gui_controls_test::Mouse(5, 5, true, true, doubleClick);
    SGuiMouseEvent up = gui_controls_test::Mouse(5, 5, false, false);
    // Index 1 is the Shift flag. Both events carry it, so Shift counts as held whichever of the
    // two the panel acts on.
    down.abModifiers[1] = up.abModifiers[1] = shift ? 1 : 0;
    object.OnMouseEvent(down);
    object.OnMouseEvent(up);
  }

  CW3Texture* m_pPortrait = nullptr;
  SEntity* m_pHero = nullptr;
};

// The rule is tested twice: first as plain arithmetic through the static IsFlashOn, then through a
// drawn panel that takes the frame from the world and the hurt from the hero's damage record.
TEST_F(HeroPanelTest, BlinksRedForTwoSecondsAfterAHurt) {
  struct Case {
    LONG ago;
    bool on;
  };
  // Frames since the hurt: on for the first half of each second, never
  // after 60 frames.
  const Case cases[] = {{0, true},  {14, true},  {15, false}, {29, false}, {30, true},
                        {44, true}, {45, false}, {60, true},  {61, false}, {200, false}};
  // The second argument is the frame of the hurt: 14 frames ago gives 986 and is on, 15 gives 985
  // and is off. Frame 60 opens a third half second, but the limit ends it after that one frame.
  for (const Case& c : cases) EXPECT_EQ(CHeroPanel::IsFlashOn(1000, 1000 - c.ago), c.on) << c.ago;
  // Never hurt: nothing, whatever the frame.
  EXPECT_FALSE(CHeroPanel::IsFlashOn(10, 0));

  // Writing dwValue in this record stands for a hurt at that frame, without dealing any damage.
  SOnDamageRecord* record = AOnDamage::GetRecord(m_pHero);
  ASSERT_NE(record, nullptr);
  CHeroPanel panel(m_pHero->Id, m_pPortrait);
  for (const Case& c : {Case{14, true}, Case{15, false}, Case{29, false}, Case{61, false}}) {
    m_pWorld->SetFrame(1000);
    record->dwValue = static_cast<DWORD>(1000 - c.ago);
    DrawAlone(panel);
    EXPECT_EQ(FlashQuads(), c.on ? 1 : 0) << c.ago;
  }
  // The blink covers the portrait at the client corner.
  record->dwValue = 990;
  // The world's frame is still 1000 from the loop, so a hurt at 990 is 10 frames old and the blink
  // is on.
  DrawAlone(panel);
  const SRect r = panel.GetObjectRect();
  const SRect client = panel.GetClientRect();
  for (const gui_controls_test::SQuad& quad : Quads()) {
    if (quad.colour != HEROPANEL_FLASH_COLOUR) continue;
    EXPECT_EQ(quad.dest.left, r.left + client.left);
    EXPECT_EQ(quad.dest.top, r.top + client.top);
    // 32 by 32 is the size of the portrait picture put in SetUp.
    EXPECT_EQ(quad.dest.Width(), 32);
    EXPECT_EQ(quad.dest.Height(), 32);
  }
}

// The fill picks a texel column, fill times 126 rounded down, and that one column is stretched
// over the line. Half fill gives 40 / 80 * 126 = 63.
TEST_F(HeroPanelTest, LinesPickTheColumnOfTheFill) {
  CHeroPanel panel(m_pHero->Id, m_pPortrait);
  const SRect r = panel.GetObjectRect();
  const SRect client = panel.GetClientRect();
  struct Case {
    float hp;
    float maxHp;
    int column;
    int width;
  };
  // The half width is an integer division, so an odd client width rounds down.
  const INT full = client.Width();
  const Case cases[] = {
      {40.0f, 80.0f, 63, full / 2},
      {80.0f, 80.0f, 126, full},
      // No maximum: a full line.
      {0.0f, 0.0f, 126, full},
  };
  for (const Case& c : cases) {
    m_pHero->fHp = c.hp;
    m_pHero->fMaxHp = c.maxHp;
    DrawAlone(panel);
    const auto back = QuadsNamed("hpBack");
    const auto line = QuadsNamed("hp");
    // The sizes are asserted, not just expected, because element 0 is read below.
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(line.size(), 1u);
    // The source is one texel wide, 63 to 64 at half fill, while the target spans the whole client
    // width and the full height of the button.
    EXPECT_EQ(back[0].source.left, c.column) << c.hp;
    EXPECT_EQ(back[0].source.right, c.column + 1);
    EXPECT_EQ(line[0].source.left, c.column);
    EXPECT_EQ(back[0].dest.left, r.left + client.left);
    EXPECT_EQ(back[0].dest.right, r.left + client.right);
    EXPECT_EQ(back[0].dest.top, r.top);
    EXPECT_EQ(back[0].dest.bottom, r.bottom);
    // The line shares the background's column; the fill also shows in its width, half the client
    // area at column 63 and all of it at 126.
    EXPECT_EQ(line[0].dest.Width(), c.width) << c.hp;
  }
  // No mana: no mana line; with mana, its own pair.
  EXPECT_TRUE(QuadsNamed("mana").empty());
  // A maximum of 0 works the other way round for mana: the pair is left out, where the hit point
  // line is drawn full.
  EXPECT_TRUE(QuadsNamed("manaBack").empty());
  m_pHero->fMaxMana = 100.0f;
  m_pHero->fMana = 25.0f;
  DrawAlone(panel);
  ASSERT_EQ(QuadsNamed("mana").size(), 1u);
  // 25 / 100 * 126 is 31.5, which is cut to column 31.
  EXPECT_EQ(QuadsNamed("mana")[0].source.left, 31);
  EXPECT_EQ(QuadsNamed("manaBack").size(), 1u);
}

TEST_F(HeroPanelTest, ClicksSelectTheHero) {
  CHeroPanel panel(m_pHero->Id, m_pPortrait);
  // Another unit is selected before each click, so that replacing the selection and adding to it
  // give different results.
  SEntity* other = Place(TT_SOLDIER, 14, 10, 0);
  ASSERT_NE(other, nullptr);
  m_Hud.selection = GroupOf({other});

  LeftClick(panel);
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{m_pHero->Id.wId});
  EXPECT_TRUE(m_Hud.focused.empty());

  // Shift adds to the selection; a double click also looks at the hero.
  m_Hud.selection = GroupOf({other});
  LeftClick(panel, true, true);
  EXPECT_EQ(Slots(m_Hud.selection), (std::vector<WORD>{other->Id.wId, m_pHero->Id.wId}));
  // The list of focused units is not cleared in between, so its single entry also shows that the
  // plain click added none.
  EXPECT_EQ(m_Hud.focused, std::vector<WORD>{m_pHero->Id.wId});

  // A right click without interceptors selects like a left click.
  m_Hud.selection = GroupOf({other});
  // This panel was built on its own, not by a strip, so there is no list of interceptors to ask.
  EXPECT_EQ(panel.OnMouseEvent(Right()), 1);
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{m_pHero->Id.wId});
}

TEST_F(HeroPanelTest, ShiftClickOnAFullSelectionLeavesIt) {
  CHeroPanel panel(m_pHero->Id, m_pPortrait);
  std::vector<SEntity*> units;
  SEntityIdGroup full;
  for (SHORT i = 0; i < kPanelGroupSize; ++i) {
    // Rows of five, two cells apart and away from the hero at (10, 10): unit 7 stands at (20 + 2 *
    // 2, 20 + 2 * 1) = (24, 22).
    SEntity* unit = Place(TT_SOLDIER, static_cast<SHORT>(20 + 2 * (i % 5)), static_cast<SHORT>(20 + 2 * (i / 5)), 0);
    ASSERT_NE(unit, nullptr);
    full.AddEntity(unit);
  }
  // With room left in the group a Shift click would add the hero, so the test only means something
  // if the group is full.
  ASSERT_EQ(full.iCount, kPanelGroupSize);
  m_Hud.selection = full;
  LeftClick(panel, true);
  // The hero is not added and none of the selected units makes way for it.
  EXPECT_EQ(Slots(m_Hud.selection), Slots(full));
}

// Writes down each call as slot number and button, and answers with take: true claims the click
// and keeps the hero from being selected, false passes it on.
class CTakingInterceptor : public IHeroClickInterceptor {
 public:
  bool OnHeroClick(SEntity* hero, bool rightButton) override {
    // A null hero is written as slot 0 instead of being dereferenced.
    calls.push_back(std::to_string(hero != nullptr ? hero->Id.wId : 0) + (rightButton ? " right" : " left"));
    return take;
  }
  bool take = true;
  std::vector<std::string> calls;
};

TEST_F(HeroPanelTest, InterceptorsAreAskedFirst) {
  CSuperWeaponWindow strip;
  strip.AddHero(m_pHero->Id);
  ASSERT_EQ(strip.GetHeroPanels().size(), 1u);
  // The strip owns this panel, so the reference is good only as long as the strip lives.
  CHeroPanel& panel = *strip.GetHeroPanels().front();
  CTakingInterceptor declines;
  declines.take = false;
  CTakingInterceptor takes;
  // The strip keeps pointers, so changing take later in the test has effect at once. The one that
  // declines stands first, to show that its answer lets the click travel on to the next.
  strip.GetClickInterceptors() = {&declines, &takes};
  const std::string hero = std::to_string(m_pHero->Id.wId);

  panel.OnMouseEvent(Right());
  EXPECT_EQ(declines.calls, std::vector<std::string>{hero + " right"});
  EXPECT_EQ(takes.calls, std::vector<std::string>{hero + " right"});
  EXPECT_EQ(m_Hud.selections, 0);

  LeftClick(panel);
  // Only the last entry is compared, because the list still holds the right click from before.
  EXPECT_EQ(takes.calls.back(), hero + " left");
  EXPECT_EQ(m_Hud.selections, 0);

  // Nobody takes it: the hero is selected.
  takes.take = false;
  panel.OnMouseEvent(Right());
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{m_pHero->Id.wId});
}

TEST_F(HeroPanelTest, AHeroThatLeftTheTableIsNotSelected) {
  CSuperWeaponWindow strip;
  strip.AddHero(m_pHero->Id);
  ASSERT_EQ(strip.GetHeroPanels().size(), 1u);
  CHeroPanel& panel = *strip.GetHeroPanels().front();
  CTakingInterceptor takes;
  strip.GetClickInterceptors() = {&takes};
  // The slot now holds another entity's number.
  const DWORD number = m_pHero->Id.uqId;
  // The panel was made with the old number. The slot stays the same and only the number differs,
  // so a lookup by slot alone would still find the entity and fail this test.
  m_pHero->Id.uqId = number + 1000;
  // A double click, so that looking at the hero is covered as well as selecting it.
  LeftClick(panel, false, true);
  panel.OnMouseEvent(Right());
  DrawAlone(panel);
  // The number is put back before the checks, so the entity is whole again even if one fails.
  // FlashQuads reads the drawing already recorded, so this does not affect it.
  m_pHero->Id.uqId = number;
  EXPECT_TRUE(takes.calls.empty());
  EXPECT_EQ(m_Hud.selections, 0);
  EXPECT_TRUE(m_Hud.focused.empty());
  EXPECT_EQ(FlashQuads(), 0);
}

}  // namespace
