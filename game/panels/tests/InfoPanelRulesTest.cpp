// The info panel's decisions without GUI or world: view choice, hit-point
// colours, the value texts, the detailed tool tips, the rows of the entity
// view with their limits, the garrison places and the icons' numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/panels/InfoPanelRules.h"

namespace {

// Each table row states the facts of one selection and the view it must get. The rows fix a
// precedence: an active super group wins over everything, then the number of selected entities and
// the validity of a single one decide, and only then do queue, occupants and ownership count.
TEST(InfoPanelRules, TheViewFollowsTheSelection) {
  struct SCase {
    const char* what;
    SInfoViewFacts facts;
    INT mode;
  };
  // The arguments are positional and five of them are bools, so their order matters when a row is
  // added: super group, selected count, valid, friendly, queued items, occupants, tunnel,
  // occupants asked for.
  auto facts = [](bool super, LONG n, bool valid, bool friendly, DWORD queued, LONG occupants, bool tunnel,
                  bool showOccupants) {
    SInfoViewFacts f;
    f.bSuperGroupActive = super;
    f.nSelected = n;
    f.bEntityValid = valid;
    f.bFriendly = friendly;
    f.dwQueued = queued;
    f.nOccupants = occupants;
    f.bTunnel = tunnel;
    f.bShowOccupants = showOccupants;
    return f;
  };
  // Several rows differ from a neighbour in one fact. A friendly producer with two occupants shows
  // production until occupants are asked for; with no occupants the same request still ends in
  // production. Queue, occupants and tunnel only count for a friendly entity, so the foreign rows
  // fall back to the entity view.
  const SCase cases[] = {
      {"super group over everything", facts(true, 3, true, true, 2, 1, false, false), INFOPANEL_SUPERGROUP},
      {"empty selection", facts(false, 0, false, false, 0, 0, false, false), INFOPANEL_NONE},
      {"several entities", facts(false, 2, true, true, 2, 0, false, false), INFOPANEL_GROUP},
      {"producer asks for production", facts(false, 1, true, true, 1, 2, false, false), INFOPANEL_PRODUCTION},
      {"producer asks for occupants", facts(false, 1, true, true, 1, 2, false, true), INFOPANEL_OCCUPANTS},
      {"producer without occupants asked for them", facts(false, 1, true, true, 1, 0, false, true),
       INFOPANEL_PRODUCTION},
      {"foreign producer", facts(false, 1, true, false, 1, 0, false, false), INFOPANEL_ENTITY},
      {"building with occupants", facts(false, 1, true, true, 0, 2, false, false), INFOPANEL_OCCUPANTS},
      {"tunnel", facts(false, 1, true, true, 0, 2, true, false), INFOPANEL_TUNNEL},
      {"foreign occupied building", facts(false, 1, true, false, 0, 2, false, false), INFOPANEL_ENTITY},
      {"anything else", facts(false, 1, true, true, 0, 0, false, false), INFOPANEL_ENTITY},
      {"a stale entry", facts(false, 1, false, true, 0, 0, false, false), INFOPANEL_NONE},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
  // names the one that failed.
  for (const SCase& c : cases) EXPECT_EQ(InfoPanelChooseView(c.facts), c.mode) << c.what;
}

// The colour index runs from 0 to 11, and fractions outside 0 to 1 are clamped to its ends. In the
// value texts a backspace character and eight hex digits set the colour, and the figures follow
// without a separator: FFFF6C00 and then "37 / 100".
TEST(InfoPanelRules, HitPointColoursAndValues) {
  EXPECT_EQ(InfoPanelHpColorIndex(0.37f), 4);
  EXPECT_STREQ(InfoPanelHpColor(0.37f), "\bFFFF6C00");
  EXPECT_EQ(InfoPanelHpColorIndex(1.0f), 11);
  EXPECT_EQ(InfoPanelHpColorIndex(0.0f), 0);
  EXPECT_EQ(InfoPanelHpColorIndex(-2.0f), 0);
  EXPECT_EQ(InfoPanelHpColorIndex(5.0f), 11);
  EXPECT_EQ(InfoPanelHpValue(37.0f, 100.0f), "\bFFFF6C0037 / 100");
  EXPECT_EQ(InfoPanelHpValue(100.0f, 100.0f), "\bFF86C020100 / 100");
  // A maximum of 0 counts as full; figures are cut towards zero.
  EXPECT_EQ(InfoPanelHpValue(12.9f, 0.0f), "\bFF86C02012 / 0");
  EXPECT_EQ(InfoPanelInvulnerableValue("Invulnerable"), "\bFF00FF00Invulnerable");
  // Mana has one fixed colour, 007CA3FF, and its figures are cut as well: 40.6 reads 40.
  EXPECT_EQ(InfoPanelManaValue(40.6f, 100.0f), "\b007CA3FF40 / 100");
}

TEST(InfoPanelRules, ArmourValuesAndNames) {
  // The sign of the bonus becomes the operator, and both figures are rounded up: 4.2 gives 5, and
  // -1.6 gives -1, written as "- 1". A bonus of 0 leaves the base alone.
  EXPECT_EQ(InfoPanelArmorValue(4.2f, -1.6f), "5 - 1");
  EXPECT_EQ(InfoPanelArmorValue(3.0f, 2.0f), "3 + 2");
  EXPECT_EQ(InfoPanelArmorValue(3.0f, 0.0f), "3");
  // The bracketed suffix goes together with the blank before it. A name that starts with the
  // bracket stays whole, since cutting there would leave nothing to show.
  EXPECT_EQ(InfoPanelCutName("Battle Mage [elite]"), "Battle Mage");
  EXPECT_EQ(InfoPanelCutName("[Elite] Mage"), "[Elite] Mage");
  EXPECT_EQ(InfoPanelCutName("Mage"), "Mage");
  // A small positive load must not look like an empty one, so 0.3 shows as 1. Larger loads are not
  // rounded up (7.4 gives 7), and negative ones count as 0.
  EXPECT_EQ(InfoPanelCarried(0.3f), 1);
  EXPECT_EQ(InfoPanelCarried(0.0f), 0);
  EXPECT_EQ(InfoPanelCarried(-1.0f), 0);
  EXPECT_EQ(InfoPanelCarried(7.4f), 7);
}

// Every caption is distinct, so an expected string reveals which field was printed. The damage tip
// prints the baseArmor text and the armour tip the baseDamage text. The thirteen kind names are K0
// to K12, numbered by damage kind.
SInfoTooltipTexts Texts() {
  SInfoTooltipTexts t;
  t.armor = "Armor  ";
  t.baseDamage = "BaseD  ";
  t.baseArmor = "BaseA  ";
  t.spell = "Spell  ";
  t.elemental = "Elem   ";
  t.damageCaption = "Damage";
  t.invulnerable = "Invulnerable";
  for (int i = 0; i < 13; ++i) t.kindNames.push_back("K" + std::to_string(i));
  return t;
}

TEST(InfoPanelRules, DamageTextAndTooltip) {
  SInfoDamage none;
  EXPECT_EQ(InfoPanelDamageText(none), "");
  EXPECT_EQ(InfoPanelDamageTooltip(none, Texts(), true), "");
  SInfoDamage failed;
  failed.bHasCalculator = true;
  failed.bFailed = true;
  EXPECT_EQ(InfoPanelDamageText(failed), "???");
  EXPECT_EQ(InfoPanelDamageTooltip(failed, Texts(), true), "???");
  SInfoDamage d;
  d.bHasCalculator = true;
  // The larger of the first two figures is the base, the third is the bonus and the last the
  // damage kind. Here max(8, 12) + 0 gives 12; the component added below gives max(3, 2) + 1 = 4,
  // which makes "12 + 4".
  d.components = {{8.0f, 12.0f, 0.0f, 0}};
  EXPECT_EQ(InfoPanelDamageText(d), "12");
  d.components.push_back({3.0f, 2.0f, 1.0f, 5});
  EXPECT_EQ(InfoPanelDamageText(d), "12 + 4");
  // The literals are split after \x0c on purpose: a hex escape takes in every hex digit behind it,
  // so "\x0c12" would be read as a single escape. The tip lists base and bonus apart, and a bonus
  // of 0 gets no Spell line.
  EXPECT_EQ(InfoPanelDamageTooltip(d, Texts(), true),
            "\bFFFEFEFEDamage\bFFFFFFFF"
            "\bFFFEFEFE\n\nK0\bFFFFFFFF\nBaseA  \x0c" "12"
            "\bFFFEFEFE\n\nK5\bFFFFFFFF\nBaseA  \x0c" "3\nSpell  \x0c" "1");
  EXPECT_EQ(InfoPanelDamageTooltip(d, Texts(), false), "");
}

TEST(InfoPanelRules, ArmourKindsAreSkippedByTheirRules) {
  struct SCase {
    int kind;
    LONG percent;
    LONG armour;
    BYTE entityKind;
    bool skipped;
  };
  // The columns are kind, percent, armour, entity kind and the expected answer. The three rows of
  // kind 10 show how the inputs act: 100 percent on entity kind 1 is listed, while entity kind 2
  // or 0 percent makes it skipped. Kind 12 is likewise skipped at 0 percent and listed at 10.
  const SCase cases[] = {
      {0, 100, 3, 1, true},  {3, 100, 3, 1, true},  {2, 90, 3, 1, false},
      {4, 85, 3, 1, true},   {11, 85, 3, 1, true},  {5, 100, 3, 1, false},
      {10, 100, 0, 2, true}, {10, 0, 0, 1, true},   {10, 100, 0, 1, false},
      {12, 0, 0, 1, true},   {12, 10, 0, 1, false}, {7, 0, 0, 2, true},
      {8, 100, 0, 1, true},  {9, 0, 0, 1, false},   {13, 100, 0, 1, false},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(InfoPanelSkipsArmorKind(c.kind, c.percent, c.armour, c.entityKind), c.skipped)
        << "kind " << c.kind << " percent " << c.percent;
}

TEST(InfoPanelRules, ArmourTooltipListsTheKindsThatAreNotSkipped) {
  SInfoArmor armor;
  armor.fBase = 4.0f;
  armor.fBonus = 0.0f;
  // Base and bonus impressions are added per kind: kind 1 gets 0.5 + 0.25 = 0.75, shown as "75 %".
  // Kinds 0 and 2 stand at 100 percent and are left out.
  armor.baseImpression = {1.0f, 0.5f, 1.0f};
  armor.bonusImpression = {0.0f, 0.25f, 0.0f};
  EXPECT_EQ(InfoPanelArmorTooltip(armor, 1, Texts(), true),
            "\bFFFEFEFEArmor  \bFFFFFFFF\nBaseD  \x0c" "4\n\nK1\x0c" "75 %");
  // A bonus other than 0 adds the Spell line with its sign. The only kind left is kind 0 at 100
  // percent, which is skipped, so no kind line follows.
  armor.fBonus = -2.0f;
  armor.baseImpression = {1.0f};
  armor.bonusImpression = {0.0f};
  EXPECT_EQ(InfoPanelArmorTooltip(armor, 1, Texts(), true),
            "\bFFFEFEFEArmor  \bFFFFFFFF\nBaseD  \x0c" "4\nSpell  \x0c" "-2");
  EXPECT_EQ(InfoPanelArmorTooltip(armor, 1, Texts(), false), "");
}

// The shared facts of a unit that fills all five rows above the effects row. Tests that need a
// full panel rely on this, so taking a figure away here would also change what the overflow test
// checks.
SInfoEntityFacts Caster() {
  SInfoEntityFacts f;
  f.name = "Battle Mage";
  f.fHp = 37.0f;
  f.fMaxHp = 100.0f;
  f.fMana = 50.0f;
  f.fMaxMana = 80.0f;
  f.bShowsDamage = true;
  f.nDamageKind = 5;
  f.damage.bHasCalculator = true;
  f.damage.components = {{10.0f, 10.0f, 0.0f, 5}};
  f.nKills = 3;
  f.bHasOnDamage = true;
  f.armor.fBase = 4.2f;
  f.armor.fBonus = -1.6f;
  f.armor.nArmorKind = 1;
  return f;
}

// A hidden row is reported as 0, so one comparison covers both the captions and the visibility of
// the rows.
std::vector<int> Captions(const SInfoEntityView& view) {
  std::vector<int> captions;
  for (const SInfoRow& row : view.rows) captions.push_back(row.bShown ? row.nCaption : 0);
  return captions;
}

TEST(InfoPanelRules, TheCasterFillsHitPointsManaDamageArmourAndKills) {
  const SInfoEntityView view = InfoPanelEntityView(Caster(), Texts(), true, "Level", "Summoned");
  // In row order these are hit points, mana, damage, armour, kills and, in the last row, the
  // effects.
  EXPECT_EQ(Captions(view), (std::vector<int>{77, 88, 76, 75, 83, 91}));
  EXPECT_EQ(view.rows[0].value, "\bFFFF6C0037 / 100");
  EXPECT_EQ(view.rows[1].value, "\b007CA3FF50 / 80");
  EXPECT_EQ(view.rows[2].value, "10");
  EXPECT_EQ(view.rows[2].nStrip, 3);  // damage kind 5
  EXPECT_EQ(view.rows[3].value, "5 - 1");
  EXPECT_EQ(view.rows[3].nStrip, 1);
  EXPECT_FALSE(view.rows[2].toolTip.empty());
  EXPECT_FALSE(view.rows[3].toolTip.empty());
  EXPECT_EQ(view.rows[4].value, "3");
  // Without the detailed tool tips neither value has one.
  const SInfoEntityView plain = InfoPanelEntityView(Caster(), Texts(), false, "Level", "Summoned");
  EXPECT_EQ(plain.rows[2].toolTip, "");
  EXPECT_EQ(plain.rows[3].toolTip, "");
}

// This holds for the entity view only; InfoPanelTest checks that the production and occupants
// views write 0 hit points as figures.
TEST(InfoPanelRules, ZeroHitPointsShowInvulnerable) {
  SInfoEntityFacts f = Caster();
  f.fHp = 0.0f;
  EXPECT_EQ(InfoPanelEntityView(f, Texts(), true, "", "").rows[0].value, "\bFF00FF00Invulnerable");
}

TEST(InfoPanelRules, AHostileUnitShowsNoPrivateRows) {
  // These facts carry no mana, damage or armour figures, which leaves the rows below the hit
  // points free for the private ones.
  SInfoEntityFacts f;
  f.fHp = f.fMaxHp = 10.0f;
  f.bSummoned = true;
  f.dwSummonStart = 1000;
  f.dwSummonEnd = 5000;
  f.dwNow = 2000;
  f.bGathers = true;
  f.fGathered = 12.0f;
  f.nGatherKind = 2;
  f.nHarvestSlot = 1;
  f.fCarried = 0.3f;
  f.nCarryKind = 1;
  f.bHasGarrison = true;
  f.nGarrisonCapacity = 4;
  f.bHasXpFigure = true;
  f.fXpFigure = 20.0f;
  f.bHasOnBuild = true;
  f.nBlades1 = 1;
  f.nBlades2 = 3;
  const SInfoEntityView own = InfoPanelEntityView(f, Texts(), true, "", "Summoned");
  EXPECT_EQ(Captions(own), (std::vector<int>{77, 80, 81, 82, 89, 91}));
  EXPECT_EQ(own.rows[1].nStrip, 0);
  EXPECT_EQ(own.rows[2].value, "1");
  EXPECT_EQ(own.rows[2].nStrip, 7);
  EXPECT_TRUE(own.summonBar.bShown);
  // The total is the whole summoned time, 5000 - 1000, and the value is what remains of it, 5000 -
  // 2000, so the bar shrinks as time passes.
  EXPECT_EQ(own.summonBar.nTotal, 4000);
  EXPECT_EQ(own.summonBar.nValue, 3000);
  // The same facts seen from the other side: the four middle rows and the summon bar go, while hit
  // points and effects keep their places.
  f.bHostile = true;
  const SInfoEntityView hostile = InfoPanelEntityView(f, Texts(), true, "", "Summoned");
  EXPECT_EQ(Captions(hostile), (std::vector<int>{77, 0, 0, 0, 0, 91}));
  EXPECT_FALSE(hostile.summonBar.bShown);
}

TEST(InfoPanelRules, ManyFiguresStopBeforeTheEffectsRowDroppingTheLastOnes) {
  SInfoEntityFacts f = Caster();
  f.bHasGarrison = true;
  f.nGarrisonCapacity = 2;
  f.bHasSquareBase = true;
  f.headRoom[1] = 2;
  f.deathResources[0] = 5.0f;
  f.deathResources[1] = 6.0f;
  f.bHasXpFigure = true;
  f.fXpFigure = 9.0f;
  // The caster already uses rows 0 to 4, so none of the added figures finds a place and the next
  // row stays at 5, the effects row. The second pass must give the same result, so no row count
  // may carry over between calls.
  for (int frame = 0; frame < 2; ++frame) {
    const SInfoEntityView view = InfoPanelEntityView(f, Texts(), true, "", "");
    EXPECT_EQ(Captions(view), (std::vector<int>{77, 88, 76, 75, 83, 91}));
    EXPECT_EQ(view.nNextRow, 5);
  }
  // Death resources fill rows only below row 5.
  SInfoEntityFacts g;
  g.fHp = g.fMaxHp = 1.0f;
  g.deathResources[0] = 1.0f;
  g.deathResources[1] = 2.0f;
  g.deathResources[2] = 3.0f;
  g.bHasSquareBase = true;
  g.headRoom[2] = 1;
  const SInfoEntityView view = InfoPanelEntityView(g, Texts(), true, "", "");
  EXPECT_EQ(Captions(view), (std::vector<int>{77, 0, 84, 85, 86, 91}));
  EXPECT_EQ(view.rows[3].nStrip, 6);
  EXPECT_EQ(view.rows[4].nStrip, 7);
}

TEST(InfoPanelRules, ExperienceBarBetweenThresholds) {
  SInfoEntityFacts f;
  // At level 1 the bar covers the way from threshold 100 to 250: a total of 150, of which 130 -
  // 100 = 30 is done. The text counts levels from 1, hence "Level 2".
  f.levelThresholds = {0.0f, 100.0f, 250.0f};
  f.nLevel = 1;
  f.fExperience = 130.0f;
  const SInfoEntityView view = InfoPanelEntityView(f, Texts(), true, "Level", "");
  EXPECT_TRUE(view.xpBar.bShown);
  EXPECT_EQ(view.xpBar.nTotal, 150);
  EXPECT_EQ(view.xpBar.nValue, 30);
  EXPECT_EQ(view.xpBar.text, "Level 2");
  // The last level has no next threshold to measure against, so the bar is shown full as 1 of 1.
  f.nLevel = 2;
  const SInfoEntityView top = InfoPanelEntityView(f, Texts(), true, "Level", "");
  EXPECT_EQ(top.xpBar.nTotal, 1);
  EXPECT_EQ(top.xpBar.nValue, 1);
  EXPECT_EQ(top.xpBar.text, "Level 3");
}

TEST(InfoPanelRules, EffectsAtMostSevenInReverseBehindTheDetector) {
  std::vector<CW3Texture*> icons;
  // The pointers are made-up non-null values that only stand for "has an icon", so the code under
  // test must not dereference them.
  for (int i = 1; i <= 9; ++i) icons.push_back(reinterpret_cast<CW3Texture*>(static_cast<intptr_t>(i * 16)));
  SInfoEntityFacts f;
  for (int i = 0; i < 9; ++i) f.effects.push_back({icons[i], "E" + std::to_string(i)});
  f.effects[2].pIcon = nullptr;  // without an icon it takes no place
  f.bDetector = true;
  f.pDetectorIcon = reinterpret_cast<CW3Texture*>(static_cast<intptr_t>(4096));
  f.detectorToolTip = "Detector";
  const SInfoEntityView view = InfoPanelEntityView(f, Texts(), true, "", "");
  ASSERT_EQ(view.effects.size(), 8u);
  EXPECT_EQ(view.effects[0].toolTip, "Detector");
  std::vector<std::string> order;
  for (size_t i = 1; i < view.effects.size(); ++i) order.push_back(view.effects[i].toolTip);
  // The first seven effects with an icon are taken and then reversed: E2 has none, so E0, E1 and
  // E3 to E7 fill the places and E8 is dropped. The detector comes on top of the seven, which
  // makes eight entries.
  EXPECT_EQ(order, (std::vector<std::string>{"E7", "E6", "E5", "E4", "E3", "E1", "E0"}));
  // This type flag hides the whole effects row, even though effects and a detector are present.
  f.dwTypeFlags = 0x80000000u;
  const SInfoEntityView none = InfoPanelEntityView(f, Texts(), true, "", "");
  EXPECT_FALSE(none.bEffectsRow);
  EXPECT_FALSE(none.rows[5].bShown);
}

// Writes each place as icon:occupant, with "-" for an empty place, "d" for disabled and "e" for
// the end marker, and a blank after every place, the last one included.
std::string Places(const std::vector<SInfoPlace>& places) {
  std::string text;
  for (const SInfoPlace& p : places) {
    text += std::to_string(p.nIcon) + ":" + (p.nOccupant < 0 ? std::string("-") : std::to_string(p.nOccupant));
    if (p.bDisabled) text += "d";
    if (p.bEndMarker) text += "e";
    text += " ";
  }
  return text;
}

TEST(InfoPanelRules, GarrisonPlaces) {
  // A unit of two places fills two icons, the second disabled; a foreign
  // occupant's icon is disabled; the last place carries the end marker.
  EXPECT_EQ(Places(InfoPanelLayOccupants(4, {{2, true}, {1, false}})), "10:0 11:0d 12:1d 13:-e ");
  // Capacity 5 ends a row: no marker; 6 starts at icon 5.
  EXPECT_EQ(Places(InfoPanelLayOccupants(5, {{1, true}})), "10:0 11:- 12:- 13:- 14:- ");
  EXPECT_EQ(InfoPanelOccupantsStart(5), 10);
  EXPECT_EQ(InfoPanelOccupantsStart(6), 5);
  EXPECT_EQ(Places(InfoPanelLayOccupants(6, {})), "5:- 6:- 7:- 8:- 9:- 10:-e ");
  // Nothing past icon 14.
  EXPECT_EQ(InfoPanelLayOccupants(12, {}).size(), 10u);
  // From icon 5 to icon 14 there are ten icons, so two of the twelve places are not shown.
  EXPECT_EQ(InfoPanelLayOccupants(12, {}).back().nIcon, 14);
  EXPECT_TRUE(InfoPanelLayOccupants(0, {{1, true}}).empty());
}

TEST(InfoPanelRules, IconNumbers) {
  // The arguments are the icon index and the number of running items. Icons from 5 on stand for
  // running items (6 - 5 = 1); icons from 10 on stand for waiting ones, counted behind the running
  // ones: 1 + 11 - 10 = 2.
  EXPECT_EQ(InfoPanelCancelItem(5, 2), 0);
  EXPECT_EQ(InfoPanelCancelItem(6, 2), 1);
  EXPECT_EQ(InfoPanelCancelItem(11, 1), 2);
  EXPECT_EQ(InfoPanelCancelItem(10, 2), 2);
  // A single running item uses bar 0, while two items share bars 1 and 2.
  EXPECT_EQ(InfoPanelProdBar(0, 1), 0);
  EXPECT_EQ(InfoPanelProdBar(0, 2), 1);
  EXPECT_EQ(InfoPanelProdBar(1, 2), 2);
  struct SRank {
    LONG rank;
    int picture;
  };
  // Ranks 2 to 5 have pictures of their own number, and -1 means no picture. Rank 8 gives picture
  // 2 again.
  for (const SRank& r : {SRank{0, -1}, SRank{1, -1}, SRank{2, 2}, SRank{5, 5}, SRank{6, -1}, SRank{8, 2}})
    EXPECT_EQ(InfoPanelRankPicture(r.rank), r.picture) << r.rank;
  // The picture index is the count less one, held at 7, the last of the eight pictures; a count of
  // 0 has none.
  EXPECT_EQ(InfoPanelCountPicture(0), -1);
  EXPECT_EQ(InfoPanelCountPicture(3), 2);
  EXPECT_EQ(InfoPanelCountPicture(8), 7);
  EXPECT_EQ(InfoPanelCountPicture(9), 7);
  // (130 - 100) / 60 gives one half. A travel time of 0 counts as arrived instead of being divided
  // by, and a late clock is held at 1.
  EXPECT_FLOAT_EQ(InfoPanelTravelProgress(130, 100, 60), 0.5f);
  EXPECT_FLOAT_EQ(InfoPanelTravelProgress(130, 100, 0), 1.0f);
  EXPECT_FLOAT_EQ(InfoPanelTravelProgress(300, 100, 60), 1.0f);
  // The grey rises by half the clock value and falls again after the peak: 254 / 2 = 127 on the
  // way up, (512 - 260) / 2 = 126 on the way down. The factor 0x010101 adds the same step to all
  // three colour channels.
  EXPECT_EQ(InfoPanelHighlightColor(0), 0x7F7F7Fu);
  EXPECT_EQ(InfoPanelHighlightColor(254), 0x7F7F7Fu + 127u * 0x010101u);
  EXPECT_EQ(InfoPanelHighlightColor(260), 0x7F7F7Fu + 126u * 0x010101u);
}

}  // namespace
