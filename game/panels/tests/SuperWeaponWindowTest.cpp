// The strip of hero panels and super weapon buttons: its heroes, its
// entries per kind, its two rows, the darkened part and the clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/panels/SuperWeaponWindow.h"
#include "game/panels/tests/PanelWorldSupport.h"

namespace {

using panel_test::PanelWorldFixture;

// The slot picture: 48 x 48, so the gap between slots is 4.
constexpr INT kSlot = 48;
constexpr INT kGap = 4;
// Matches the 40 x 40 ObjectRect of the layout below, so the expected button positions hold only
// while both change together.
constexpr INT kButton = 40;
constexpr char kButtonLayout[] =
    "<Object Class=\"CGuiButton\" Name=\"Layout\" ObjectRect=\"0 0 40 40\">"
    "<Property Name=\"Frame\">NoFrame</Property><Property "
    "Name=\"ClientRect\">0 0 40 40</Property></Object>";

// Soldiers serve as heroes here and archers as weapon holders, with shell A in weapon slot 0 and
// shell B in slot 1.
class SuperWeaponWindowTest : public PanelWorldFixture {
 protected:
  void SetUp() override {
    PanelWorldFixture::SetUp();
    PutPicture(SUPERWEAPON_SLOT, kSlot, kSlot);
    PutPicture(ICONBUTTON_NUMBER, 40, 40);
    PutPicture("Gui\\Ikons\\weapon.tga", 32, 30);
    // The size less one leaves out the literal's terminating zero, so the stored file holds only
    // the layout's text.
    m_Files.Put(SUPERWEAPON_LAYOUT, std::vector<BYTE>(kButtonLayout, kButtonLayout + sizeof kButtonLayout - 1));
    m_Hud.icon = Picture("Gui\\Ikons\\weapon.tga", "weapon");
    // The flag sits on the type, so each soldier placed counts as a hero; archers stay without it.
    Type(TT_SOLDIER).dwTypeFlags |= kPanelHeroTypeFlag;
    m_pShellA = Shell(7001);
    m_pShellB = Shell(7002);
    // Shell A alone gets a command position; the click test expects exactly this 9 among the HUD's
    // presses.
    m_pShellA->Client.EntityCommandButton.iPosition = 9;
    Arm(TT_ARCHER, {m_pShellA, m_pShellB});
  }

  // An archer of the owner; its two weapons charged to the fractions of a
  // 1000 ms charge time (game time 5000).
  SEntity* Archer(BYTE owner, float chargeA, float chargeB) {
    // Archers stand three cells apart in row 30 (x = 8, 11, 14), away from the heroes in row 12,
    // so no two units share a cell.
    SEntity* unit = Place(TT_ARCHER, static_cast<SHORT>(8 + 3 * m_nPlaced), 30, owner);
    ++m_nPlaced;
    EXPECT_NE(unit, nullptr);
    if (unit == nullptr) return nullptr;
    // Charge is set through the time of the last shot: 0.6 gives 4400, which is 600 of 1000 ms
    // elapsed at game time 5000. Fractions above 1 mean the weapon has been full for a while.
    WeaponOf(unit, 0)->m_fLastShotTime = 5000.0f - 1000.0f * chargeA;
    WeaponOf(unit, 1)->m_fLastShotTime = 5000.0f - 1000.0f * chargeB;
    return unit;
  }
  static CWeapon* WeaponOf(SEntity* unit, BYTE slot) { return CAAttack::GetWeapon(unit, slot); }
  // The charge list: both weapons of each unit, kind = shell id.
  void Charge(std::initializer_list<SEntity*> units, std::initializer_list<BYTE> slots = {0, 1}) {
    // The list is replaced, not extended, so archers from an earlier call no longer count although
    // they still stand in the world.
    m_Hud.charged.clear();
    for (SEntity* unit : units) {
      for (BYTE slot : slots) {
        CWeapon* weapon = WeaponOf(unit, slot);
        // The shell id is the kind, so the same slot of two archers falls into one entry. With
        // units outside and slots inside, kind A is met before kind B.
        m_Hud.charged.push_back(SPanelChargeWeapon{weapon, static_cast<LONG>(weapon->m_pShell->dwUniqueId), 1000});
      }
    }
  }
  SEntity* Hero(SHORT x) {
    SEntity* hero = Place(TT_SOLDIER, x, 12, 0);
    EXPECT_NE(hero, nullptr);
    return hero;
  }
  // Counts the darkening quads of the last drawing. The height comes from the last match and stays
  // untouched when there is none, so callers set it beforehand.
  int ShadeQuads(INT* height = nullptr) const {
    int n = 0;
    for (const gui_controls_test::SQuad& quad : Quads()) {
      if (quad.colour != SUPERWEAPON_SHADE_COLOUR) continue;
      ++n;
      if (height != nullptr) *height = quad.dest.Height();
    }
    return n;
  }

  WeaponShell* m_pShellA = nullptr;
  WeaponShell* m_pShellB = nullptr;
  SHORT m_nPlaced = 0;
};

TEST_F(SuperWeaponWindowTest, RowsFollowHeroesAndWeapons) {
  CSuperWeaponWindow strip;
  EXPECT_STREQ(strip.GetName().GetText(), "SuperWeaponWindow");
  EXPECT_EQ(strip.GetObjectRect().Height(), kSlot);
  EXPECT_EQ(strip.Update(), 0);
  // Without heroes and weapons the width drops to 0, but the height stays that of one slot.
  EXPECT_EQ(strip.GetObjectRect().Width(), 0);
  EXPECT_EQ(strip.GetObjectRect().Height(), kSlot);

  SEntity* first = Hero(10);
  SEntity* second = Hero(14);
  strip.AddExistingHeroes();
  ASSERT_EQ(strip.GetHeroPanels().size(), 2u);
  // The row height is read from a real hero panel, because with heroes present the strip takes its
  // height from them and not from the slot picture.
  const INT row = strip.GetHeroPanels()[0]->GetObjectRect().Height();
  // Update returns the width: two slots and one gap, 2 * 48 + 4 = 100.
  EXPECT_EQ(strip.Update(), 2 * kSlot + kGap);
  EXPECT_EQ(strip.GetObjectRect().Height(), row);
  EXPECT_EQ(strip.GetHeroPanels()[1]->GetObjectRect().left, kSlot + kGap);

  SEntity* archer = Archer(0, 0.5f, 0.5f);
  Charge({archer});
  strip.Update();
  // Heroes and weapons together make two rows, the buttons starting below the hero panels.
  EXPECT_EQ(strip.GetObjectRect().Height(), 2 * row);
  ASSERT_EQ(strip.GetButtons().size(), 2u);
  EXPECT_EQ(strip.GetButtons()[0]->GetObjectRect().top, row);
  EXPECT_EQ(strip.GetButtons()[0]->GetObjectRect().left, 0);
  EXPECT_EQ(strip.GetButtons()[1]->GetObjectRect().left, kButton + kGap);

  // Weapons without heroes: one row of the slot's height.
  strip.RemoveHero(first->Id);
  strip.RemoveHero(second->Id);
  EXPECT_TRUE(strip.GetHeroPanels().empty());
  // Now the buttons set the width: 2 * 40 + 4 = 84.
  EXPECT_EQ(strip.Update(), 2 * kButton + kGap);
  EXPECT_EQ(strip.GetObjectRect().Height(), kSlot);
  EXPECT_EQ(strip.GetButtons()[0]->GetObjectRect().top, 0);

  // Clicks between the children go through.
  EXPECT_FALSE(strip.HitTest(SPoint{kButton + 1, 2}));
  EXPECT_TRUE(strip.HitTest(SPoint{2, 2}));
}

TEST_F(SuperWeaponWindowTest, OnlyTheLocalPlayersHeroesGetPanels) {
  CSuperWeaponWindow strip;
  SEntity* hero = Hero(10);
  SEntity* foreign = Place(TT_SOLDIER, 20, 12, 2);
  SEntity* plain = Place(TT_ARCHER, 24, 12, 0);
  ASSERT_NE(foreign, nullptr);
  ASSERT_NE(plain, nullptr);
  strip.AddHero(hero->Id);
  // A second add of the same hero must not make a second panel. The adds after it fail for another
  // reason each: an owner other than the local player, a type without the hero flag, and an empty
  // id.
  strip.AddHero(hero->Id);
  strip.AddHero(foreign->Id);
  strip.AddHero(plain->Id);
  strip.AddHero(EntityId{});
  ASSERT_EQ(strip.GetHeroPanels().size(), 1u);
  EXPECT_TRUE(strip.GetHeroPanels()[0]->GetHeroId().SameEntity(hero->Id));
  EXPECT_STREQ(strip.GetHeroPanels()[0]->GetToolTip().GetText(), ("unit " + std::to_string(hero->Id.wId)).c_str());
  // Removing an id that has no panel leaves the others alone.
  strip.RemoveHero(foreign->Id);
  EXPECT_EQ(strip.GetHeroPanels().size(), 1u);
}

TEST_F(SuperWeaponWindowTest, ChargedWeaponsOfAKindShareOneButton) {
  CSuperWeaponWindow strip;
  SEntity* a = Archer(0, 1.0f, 0.2f);
  SEntity* b = Archer(1, 3.0f, 0.2f);
  Charge({a, b}, {0});
  strip.Update();
  ASSERT_EQ(strip.GetEntries().size(), 1u);
  CSuperWeaponButton& button = *strip.GetButtons()[0];
  EXPECT_TRUE(button.IsVisible());
  EXPECT_EQ(button.GetReady(), 2);
  // The button's charge stops at 1, though b's weapon has run for three charge times.
  EXPECT_EQ(button.GetCharge(), 1.0f);
  // The most charged weapon stands for the kind.
  EXPECT_EQ(button.GetWeapon(), WeaponOf(b, 0));
  DrawAlone(button);
  EXPECT_EQ(ShadeQuads(), 0);
  EXPECT_EQ(button.GetNumber(), 2);
}

TEST_F(SuperWeaponWindowTest, TheMostChargedWeaponOfEachKindStandsForIt) {
  // Kind A is met first more charged than kind B's weapons, and the other
  // way round: each kind keeps its own best.
  struct Case {
    float a1, b1, a2, b2;
  };
  // In the first case the first archer leads in kind A (0.9 to 0.2) and the second in kind B (0.6
  // to 0.3); the second case swaps them. A best value shared between kinds would fail one of the
  // two.
  for (const Case& c : {Case{0.9f, 0.3f, 0.2f, 0.6f}, Case{0.2f, 0.6f, 0.9f, 0.3f}}) {
    CSuperWeaponWindow strip;
    SEntity* first = Archer(0, c.a1, c.b1);
    SEntity* second = Archer(0, c.a2, c.b2);
    Charge({first, second});
    strip.Update();
    ASSERT_EQ(strip.GetEntries().size(), 2u);
    const SSuperWeaponEntry& kindA = strip.GetEntries()[0];
    const SSuperWeaponEntry& kindB = strip.GetEntries()[1];
    EXPECT_EQ(kindA.pWeapon, c.a1 > c.a2 ? WeaponOf(first, 0) : WeaponOf(second, 0));
    EXPECT_EQ(kindB.pWeapon, c.b1 > c.b2 ? WeaponOf(first, 1) : WeaponOf(second, 1));
    EXPECT_FLOAT_EQ(kindA.fCharge, std::max(c.a1, c.a2));
    EXPECT_FLOAT_EQ(kindB.fCharge, std::max(c.b1, c.b2));
    // No charge reaches 1, so nothing is ready even for the best weapon.
    EXPECT_EQ(kindA.iReady, 0);
  }
}

TEST_F(SuperWeaponWindowTest, AKindOnlyEnemiesOwnStaysHidden) {
  CSuperWeaponWindow strip;
  SEntity* enemy = Archer(2, 2.0f, 2.0f);
  Charge({enemy}, {0});
  strip.Update();
  // The enemy's kind still gets an entry and a button; the button is merely hidden and adds no
  // width.
  ASSERT_EQ(strip.GetEntries().size(), 1u);
  EXPECT_FALSE(strip.GetEntries()[0].bUsable);
  EXPECT_EQ(strip.GetEntries()[0].iReady, 0);
  ASSERT_EQ(strip.GetButtons().size(), 1u);
  EXPECT_FALSE(strip.GetButtons()[0]->IsVisible());
  EXPECT_EQ(strip.Update(), 0);
}

TEST_F(SuperWeaponWindowTest, TheUnchargedPartIsDarkenedFromTheTop) {
  // (1 - charge) x height, truncated: 60 % of 30 leaves 11 rows (the float
  // 1 - 0.6 lies just below 0.4).
  EXPECT_EQ(CSuperWeaponButton::ShadeHeight(30, 0.6f), 11);
  // 0.625 is exact in binary, so (1 - 0.625) * 32 gives 12 with nothing to truncate.
  EXPECT_EQ(CSuperWeaponButton::ShadeHeight(32, 0.625f), 12);
  EXPECT_EQ(CSuperWeaponButton::ShadeHeight(30, 1.0f), 0);
  // An overcharged weapon gives no shade, where the plain formula would turn negative: (1 - 2.5) *
  // 30 = -45.
  EXPECT_EQ(CSuperWeaponButton::ShadeHeight(30, 2.5f), 0);
  EXPECT_EQ(CSuperWeaponButton::ShadeHeight(30, 0.0f), 30);
  CSuperWeaponWindow strip;
  SEntity* archer = Archer(0, 0.6f, 0.6f);
  Charge({archer}, {0});
  strip.Update();
  CSuperWeaponButton& button = *strip.GetButtons()[0];
  DrawAlone(button);
  INT height = 0;
  ASSERT_EQ(ShadeQuads(&height), 1);
  // The weapon picture is 30 high, so the drawn shade matches the first ShadeHeight case above.
  EXPECT_EQ(height, 11);
}

TEST_F(SuperWeaponWindowTest, AClickSelectsTheHolderAndPressesItsCommand) {
  CSuperWeaponWindow strip;
  SEntity* archer = Archer(0, 2.0f, 0.5f);
  Charge({archer});
  strip.Update();
  CSuperWeaponButton& charged = *strip.GetButtons()[0];
  CSuperWeaponButton& charging = *strip.GetButtons()[1];

  // At half charge a click does nothing at all, not even select the holder.
  charging.OnClick(SGuiMouseEvent{});
  EXPECT_EQ(m_Hud.selections, 0);

  charged.OnClick(SGuiMouseEvent{});
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{archer->Id.wId});
  EXPECT_EQ(m_Hud.presses, std::vector<LONG>{9});

  // A weapon that cannot fire now: only the holder is selected.
  m_Hud.selection = SEntityIdGroup{};
  WeaponOf(archer, 0)->m_dwFlags |= kWeaponBlocked;
  charged.OnClick(SGuiMouseEvent{});
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{archer->Id.wId});
  // Still the one press from the click before.
  EXPECT_EQ(m_Hud.presses.size(), 1u);

  // A holder that has gone since the update: the click does nothing.
  m_Hud.selection = SEntityIdGroup{};
  WeaponOf(archer, 0)->m_dwFlags &= ~kWeaponBlocked;
  const DWORD number = archer->Id.uqId;
  // Changing the unique number makes the id kept by the strip stale while the unit and its slot
  // stay in place. It is put back right after the click, since the double click below needs the
  // holder again.
  archer->Id.uqId = number + 1000;
  charged.OnClick(SGuiMouseEvent{});
  archer->Id.uqId = number;
  EXPECT_EQ(m_Hud.selection.iCount, 0);
  EXPECT_EQ(m_Hud.presses.size(), 1u);

  // A double click looks at the holder.
  Type(TT_ARCHER).SelectShell = std::make_unique<SelectShell>();
  EXPECT_EQ(charged.OnMouseEvent(gui_controls_test::Mouse(3, 3, true, true, true)), 1);
  EXPECT_EQ(m_Hud.focused, std::vector<WORD>{archer->Id.wId});
}

TEST_F(SuperWeaponWindowTest, LaunchedWeaponsComeFirst) {
  CSuperWeaponWindow strip;
  CXxxString tip("Comet under way");
  int object = 0;
  // The object serves only as an address here. Two launched weapons and one charging weapon go in,
  // yet only two entries are expected.
  m_Hud.launched = {SPanelLaunchedWeapon{&object, 0, 3, 1500, 3.0f, m_Hud.icon, &tip},
                    SPanelLaunchedWeapon{&object, 2, 1, 0, 1.0f, m_Hud.icon, nullptr}};
  SEntity* archer = Archer(0, 0.5f, 0.5f);
  Charge({archer}, {0});
  strip.Update();
  ASSERT_EQ(strip.GetEntries().size(), 2u);
  EXPECT_TRUE(strip.GetEntries()[0].bLaunched);
  // 1500 ms against 3.0 seconds gives one half.
  EXPECT_FLOAT_EQ(strip.GetEntries()[0].fCharge, 0.5f);
  CSuperWeaponButton& launched = *strip.GetButtons()[0];
  EXPECT_TRUE(launched.IsVisible());
  // A launched entry has no weapon behind its button, and its tooltip is the text handed in with
  // it.
  EXPECT_EQ(launched.GetWeapon(), nullptr);
  EXPECT_STREQ(launched.GetToolTip().GetText(), "Comet under way");
  EXPECT_EQ(launched.GetReady(), 3);
  // A paused game hides the strip.
  m_Hud.stateFlags = 0x800;
  // The width is 0 although the weapons are still listed in the HUD.
  EXPECT_EQ(strip.Update(), 0);
  EXPECT_FALSE(strip.IsVisible());
}

}  // namespace
