// The tool tips' texts, pinned byte for byte: the cost line, the
// requirement expressions and records, the hotkey line, the entity and
// resource tool tips and the description block, over a small hand-made
// type table with the game's facts answered by the test.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/interface/CommandTooltips.h"
#include "game/interface/UiSend.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

using gameui_test::GameUiFixture;

// The digit in these names is the icon variant: kGold0 is expected when the cost line is built
// with variant 0, kGold1 with variant 1 and kGem2 with variant 2. The time icon has no digit, as
// it is only used with variant 0 here.
const std::string kGold0 = "\xEE\x80\x80";
const std::string kGold1 = "\xEE\x80\x81";
const std::string kGem2 = "\xEE\x80\x88";
const std::string kWood0 = "\xEE\x80\x83";
const std::string kGem0 = "\xEE\x80\x86";
const std::string kSupply0 = "\xEE\x80\x89";
const std::string kTime = "\xEE\x80\x8C";

// Answers the game queries from plain fields, so a test sets a field and the next query sees it.
// The player and entity arguments are ignored: a fact holds for whichever player or unit is asked
// about.
class CFacts : public ITipGameFacts {
 public:
  // Types are looked up by their unique id, so a test lists 101 and not the table index 1.
  bool OwnsType(BYTE, const SEntityType* type) override { return owned.count(type->etiIndex.dwUniqueId) != 0; }
  bool IsResearching(BYTE, const SEntityType* type) override {
    return researching.count(type->etiIndex.dwUniqueId) != 0;
  }
  LONG ResourceKind(const SEntity*) override { return kind; }
  float ResourceAmount(const SEntity*) override { return amount; }
  bool IsInvulnerable(const SEntity*) override { return invulnerable; }
  bool QueueHolds(const SEntity*, const SEntityType*) override { return queued; }
  bool IsResurrector(const SEntity*) override { return resurrector; }
  // The level is written on each call, even when the count is 0, and without a null check, so the
  // caller has to pass a valid pointer.
  int ResurrectableCount(const SEntity*, const SEntityType*, int* level) override {
    *level = resurrectLevel;
    return resurrectable;
  }
  std::set<DWORD> owned;
  std::set<DWORD> researching;
  // With the kind left at -1 a unit of the resource owner gets no tool tip at all; the resource
  // test sets 0 to get one.
  LONG kind = -1;
  float amount = 0;
  bool invulnerable = false;
  bool queued = false;
  bool resurrector = false;
  int resurrectable = 0;
  int resurrectLevel = 0;
};

// Types 1 "Farm" (101), 2 "Mill" (102), 3 "Tower" (103), 4 "Great Farm"
// (104, a level of the farm), 5 "Forge" (105, with a requirement record).
class CommandTooltipsTest : public GameUiFixture {
 protected:
  // Builds the type table anew for each test, so shells and links that a test adds to a type do
  // not reach the next one.
  void SetUp() override {
    GameUiFixture::SetUp();
    // The empty name fills slot 0, so that a type's index in the vector equals its number in the
    // table.
    const char* names[] = {"", "Farm", "Mill", "Tower", "Great Farm", "Forge"};
    m_Types.resize(std::size(names));
    for (std::size_t i = 1; i < std::size(names); ++i) {
      m_Types[i].szName = names[i];
      // Index and unique id go in pairs, such as {1,101} for the farm. The requirement texts below
      // write their references in the same form.
      m_Types[i].etiIndex = SEntityTypeRef{static_cast<LONG>(i), static_cast<DWORD>(100 + i)};
    }
    // This link is what lets an owned great farm (104) satisfy a requirement for the farm (101).
    m_Types[1].etiLevelUp = m_Types[4].etiIndex;
    // The count leaves out slot 0: six entries give 5. The table is handed over as a raw pointer,
    // so m_Types must not be resized after this.
    SetGlobalEntityTypes(m_Types.data(), static_cast<WORD>(m_Types.size() - 1));
    SetTipGameFacts(&m_Facts);
  }
  // Both globals were given pointers into this fixture, so they are cleared before the fixture
  // goes away.
  void TearDown() override {
    SetTipGameFacts(nullptr);
    SetGlobalEntityTypes(nullptr, 0);
    GameUiFixture::TearDown();
  }
  // Gives the names in the order in which the card recorded them. The tests compare whole vectors,
  // so a changed order or a type reported twice fails them too.
  std::vector<std::string> Missing(const CCommandCard& card) const {
    std::vector<std::string> out;
    for (const SEntityType* type : card.m_Missing) out.emplace_back(type->szName.GetText());
    return out;
  }

  std::vector<SEntityType> m_Types;
  CFacts m_Facts;
};

// A cost turns red only when it exceeds the stock. With 80 gold in stock a cost of 100 is red, and
// a cost of exactly 80 stays white.
TEST(TipCostLineTest, CostLinesArePinnedByteForByte) {
  const float stock[3] = {80, 500, 500};
  const struct {
    float cost[3];
    // The supply cost is compared with limit and used together: 9 used plus 2 makes 11, over the
    // limit of 10 and red, while 8 plus 2 makes 10 and stays white. Seconds of -1 mean that there
    // is no time to show.
    float supply, limit, used, seconds;
    int variant;
    std::string expected;
  } rows[] = {
      {{100, 0, 0}, 0, 0, 0, -1, 0, "\bFFFEFEFE" + kGold0 + "\bFFFF5C2A" + "100" + "   " + "\bFFFFFFFF"},
      {{80, 0, 0}, 0, 0, 0, -1, 1, "\bFFFEFEFE" + kGold1 + "\bFFFFFFFF" + "80" + "   " + "\bFFFFFFFF"},
      {{0, 0, 30}, 0, 0, 0, -1, 2, "\bFFFEFEFE" + kGem2 + "\bFFFFFFFF" + "30" + "   " + "\bFFFFFFFF"},
      // Supply in red once used plus cost passes the limit, white at it.
      {{0, 0, 0}, 2, 10, 9, -1, 0, "\bFFFEFEFE" + kSupply0 + "\bFFFF5C2A" + "2" + "   " + "\bFFFFFFFF"},
      {{0, 0, 0}, 2, 10, 8, -1, 0, "\bFFFEFEFE" + kSupply0 + "\bFFFFFFFF" + "2" + "   " + "\bFFFFFFFF"},
      // A time follows the costs; a time alone gives nothing.
      {{10, 0, 0}, 0, 0, 0, 12, 0,
       "\bFFFEFEFE" + kGold0 + "\bFFFFFFFF" + "10" + "   " + "\bFFFEFEFE" + kTime + "\bFFFFFFFF" + "12" + "\bFFFFFFFF"},
      {{0, 0, 0}, 0, 0, 0, 12, 0, ""},
      // Amounts are rounded down: 0.9 gold costs nothing.
      {{0.9f, 0, 0}, 0, 0, 0, -1, 0, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CCommandCard::BuildCostText(stock, row.cost, row.supply, row.limit, row.used, row.seconds, row.variant),
              row.expected);
  }
}

// Two race ids have icon variants of their own. Another id, 7 as well as 0, falls back to variant
// 0.
TEST(TipCostLineTest, ClassesChooseTheIconVariant) {
  SEntityType type;
  const struct {
    DWORD race;
    int variant;
  } rows[] = {{213420754, 1}, {213420755, 2}, {7, 0}, {0, 0}};
  for (const auto& row : rows) {
    type.dwRaceUniqueId = row.race;
    EXPECT_EQ(CCommandCard::VariantOf(&type, 0), row.variant) << row.race;
  }
}

// An expression is a code, a count and that many operands, and operands can be expressions
// themselves. In these rows #10064 reports each operand that is not met, and #10065 is satisfied
// once its first operand is owned. A type reference is written as {index,unique id}.
TEST_F(CommandTooltipsTest, RequirementExpressionsReportWhatIsMissing) {
  const struct {
    const char* text;
    std::set<DWORD> owned;
    // Parsing and missing types are separate results. A text can parse and still leave types
    // missing, and a failed parse can leave types behind, as the row with the unknown code does
    // with the farm.
    bool parsed;
    std::vector<std::string> missing;
  } rows[] = {
      {"#10064 2 #10067 1 {1,101} #10067 1 {2,102}", {}, true, {"Farm", "Mill"}},
      {"#10064 2 #10067 1 {1,101} #10067 1 {2,102}", {102}, true, {"Farm"}},
      // Owning a level of the farm counts as owning the farm.
      {"#10064 2 #10067 1 {1,101} #10067 1 {2,102}", {104}, true, {"Mill"}},
      // Only the first alternative is ever reported.
      {"#10065 2 #10067 1 {1,101} #10067 1 {2,102}", {}, true, {"Farm"}},
      {"#10065 2 #10067 1 {1,101} #10067 1 {2,102}", {101}, true, {}},
      // A reference that names no type misses nothing.
      {"#10067 1 {9,999}", {}, true, {}},
      // An unknown code stops the parse and keeps what was found.
      {"#10064 2 #10067 1 {1,101} #12345 0", {}, false, {"Farm"}},
      // Truncated texts fail without reading past their end.
      {"#10064 2 #10067 1 {1,", {}, false, {}},
      {"#10067", {}, false, {}},
      {"", {}, false, {}},
      {"10067 1 {1,101}", {}, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    m_Facts.owned = row.owned;
    // A new card for each row keeps the missing types of one row out of the next.
    CCommandCard card;
    // A null return means that the parse failed. Where a successful parse stopped in the text is
    // not checked.
    EXPECT_EQ(card.ParseRequirements(row.text, nullptr, nullptr) != nullptr, row.parsed);
    EXPECT_EQ(Missing(card), row.missing);
  }
}

// The same text is parsed twice and only the research fact changes in between, so the flag has to
// come from the query made during the parse.
TEST_F(CommandTooltipsTest, ResearchUnderWayMarksTheRequirementInProgress) {
  CCommandCard card;
  EXPECT_NE(card.ParseRequirements("#10069 1 {3,103}", nullptr, nullptr), nullptr);
  EXPECT_FALSE(card.m_bInProgress);
  m_Facts.researching = {103};
  EXPECT_NE(card.ParseRequirements("#10069 1 {3,103}", nullptr, nullptr), nullptr);
  EXPECT_TRUE(card.m_bInProgress);
}

TEST_F(CommandTooltipsTest, NestingIsBoundedAtItsLimit) {
  // Each level takes the next level as its first operand and a mill check as its second. Depth 1
  // gives "#10064 2 #10067 1 {1,101} #10067 1 {2,102} ". That is why all the heads come first,
  // then one farm check, then as many mill checks as there are levels.
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "#10064 2 ";
    text += "#10067 1 {1,101} ";
    for (int i = 0; i < depth; ++i) text += "#10067 1 {2,102} ";
    return text;
  };
  CCommandCard card;
  // The limit itself still parses and one level more is refused, which pins the bound from both
  // sides.
  EXPECT_NE(card.ParseRequirements(nested(kRequireMaxDepth).c_str(), nullptr, nullptr), nullptr);
  // Clears what the first parse found, so that the second starts from an empty card.
  card.ResetRequirements();
  EXPECT_EQ(card.ParseRequirements(nested(kRequireMaxDepth + 1).c_str(), nullptr, nullptr), nullptr);
}

// Checks the record that hangs on a type's produce shell: a list of needed types plus flags that
// decide which other states are looked at.
TEST_F(CommandTooltipsTest, RequirementRecordsFollowTheirFlags) {
  SEntityType& forge = m_Types[5];
  forge.cType = 1;
  forge.OnProduceShell = std::make_unique<OnProduceShell>();
  // The forge needs the farm and the mill, in this order, which is also the order of the expected
  // names.
  forge.OnProduceShell->runTimeNeeds.items = {m_Types[1].etiIndex, m_Types[2].etiIndex};
  const struct {
    // With flag 1 the forge's own research (105) sets in progress, and the needed types are still
    // listed as missing. With flag 4 owning the forge itself sets already built. The last row owns
    // the farm and the mill but no forge, so neither state is set.
    DWORD flags;
    std::set<DWORD> owned;
    std::set<DWORD> researching;
    bool inProgress, alreadyBuilt;
    std::vector<std::string> missing;
  } rows[] = {
      {0, {102}, {}, false, false, {"Farm"}},
      {1, {}, {105}, true, false, {"Farm", "Mill"}},
      {4, {105, 101, 102}, {}, false, true, {}},
      {4, {101, 102}, {}, false, false, {}},
  };
  for (const auto& row : rows) {
    // The record is shared by the rows and only its flags are rewritten; the needed types stay the
    // same throughout.
    forge.OnProduceShell->runTimeNeeds.dwFlags = row.flags;
    m_Facts.owned = row.owned;
    m_Facts.researching = row.researching;
    CCommandCard card;
    card.EvaluateRequirements(&forge, false);
    EXPECT_EQ(card.m_bInProgress, row.inProgress) << row.flags;
    EXPECT_EQ(card.m_bAlreadyBuilt, row.alreadyBuilt) << row.flags;
    EXPECT_EQ(Missing(card), row.missing) << row.flags;
  }
}

// The keys are found through bind groups named after the unit and commands named after the type. A
// trained type needs one key. A building needs two, first the one that switches to the build
// commands and then its own, and both are listed as "B,T".
TEST_F(CommandTooltipsTest, HotkeyLinesNameTheBoundKeys) {
  SEntityType& peasant = m_Types[2];
  SEntity unit{};
  unit.pType = &peasant;
  // This name is the bind group that is searched, so it has to match "Mill" in the bindings below.
  unit.strName = "Mill";
  // The farm is trained, the tower built, the great farm a level.
  m_Types[1].OnProduceShell = std::make_unique<OnProduceShell>();
  // The shell decides how a type is looked up: a produce shell leads to a train command and a
  // build shell to a build command. Type 5 gets neither and therefore has no hotkey line.
  m_Types[3].OnBuildShell = std::make_unique<OnBuildShell>();
  m_Types[4].OnProduceShell = std::make_unique<OnProduceShell>();
  // A level is looked up in a group of its own, the unit's name followed by the level's unique id:
  // "Mill" and 104 give "Mill104".
  m_Types[4].etiLevelUpFrom = m_Types[1].etiIndex;
  // The groups and commands the bindings name.
  for (const char* group : {"Mill", "BuildCommands_Mill", "Mill104"}) g_pConsole->CreateBindGroup(group, nullptr);
  // Spaces in a type name become underscores in the command name, so "Great Farm" is bound as
  // train_Great_Farm.
  for (const char* command : {"train_Farm", "build_Tower", "train_Great_Farm"}) {
    // The handlers do nothing, since the commands are only looked up by name and not run by this
    // test.
    g_pConsole->RegisterCommand(command, [](int, const char**, void*) -> DWORD { return 1; }, nullptr, 0, nullptr);
  }
  for (const char* line : {"Bind +F Mill train_Farm", "Bind +B Mill \"set ui_BuildCommand 2\"",
                           "Bind +T BuildCommands_Mill build_Tower", "Bind +G Mill104 train_Great_Farm"}) {
    g_pConsole->Execute("%s", line);
  }
  CCommandCard card;
  card.m_pUnit = &unit;
  const struct {
    int type;
    std::string expected;
  } rows[] = {{1, "\nHotkey:  F"}, {3, "\nHotkey:  B,T"}, {4, "\nHotkey:  G"}, {5, ""}};
  for (const auto& row : rows) {
    std::string out;
    card.AppendHotkeyText(&m_Types[row.type], out);
    EXPECT_EQ(out, row.expected) << row.type;
  }
  // Without the build switch's key a building has no hotkey line.
  g_pConsole->Execute("Unbind +B Mill");
  std::string out;
  card.AppendHotkeyText(&m_Types[3], out);
  EXPECT_EQ(out, "");
}

// The owner decides which tool tip is built. The cases share one unit and change its owner, flags
// and figures step by step, so their order matters.
TEST_F(CommandTooltipsTest, EntityToolTipsOfOwnersAndTheirFigures) {
  SEntityType& type = m_Types[3];
  SEntity unit{};
  unit.pType = &type;
  // Figures are cut to whole numbers and not rounded to the nearest: 120.7 hit points read 120,
  // and 40.9 mana further down reads 40.
  unit.fHp = 120.7f;
  unit.fMaxHp = 150.0f;
  CCommandCard card;
  const BYTE local = static_cast<BYTE>(CPlayer::GetLocalPlayerId());
  // An own unit without flag 4 has no tool tip; with it, its name.
  unit.Owner = local;
  std::string out;
  // True with an empty text means that the tool tip was handled but has nothing to say. The
  // resource case at the end returns false instead.
  EXPECT_TRUE(card.BuildEntityToolTip(&unit, out));
  EXPECT_EQ(out, "");
  unit.dwFlags2 = kTipOwnNameFlag;
  out.clear();
  card.BuildEntityToolTip(&unit, out);
  EXPECT_EQ(out, "Tower");
  // The neutral hostiles with hit points and mana.
  unit.Owner = kTipNeutralHostileOwner;
  unit.fMana = 40.9f;
  unit.fMaxMana = 80.0f;
  out.clear();
  card.BuildEntityToolTip(&unit, out);
  EXPECT_NE(out.find("Neutral Hostile\nHP: 120 /150\nMana: 40 /80"), std::string::npos) << out;
  // Invulnerability replaces the line with the hit points, while the mana line stays.
  m_Facts.invulnerable = true;
  out.clear();
  card.BuildEntityToolTip(&unit, out);
  EXPECT_NE(out.find("Neutral Hostile\nInvulnerable\nMana"), std::string::npos) << out;
  // A resource of player 12 without gather data shows nothing.
  unit.Owner = kTipResourceOwner;
  // The text put in beforehand shows that a false return leaves the output as it was.
  out = "kept";
  EXPECT_FALSE(card.BuildEntityToolTip(&unit, out));
  EXPECT_EQ(out, "kept");
}

// A name that looks like a default one is replaced by "Enemy", while a chosen name is shown. Both
// appear in the enemy colour.
TEST_F(CommandTooltipsTest, EnemiesNamedLikeDefaultPlayersShowEnemy) {
  SEntity unit{};
  unit.pType = &m_Types[3];
  unit.fMaxHp = 1;
  CPlayer::SetLocalPlayer(0);
  const int viewer = ui::ViewPlayer();
  // Picks the next of eight players, which is always another one than the viewer: viewer 0 gives 1
  // and viewer 7 gives 0.
  unit.Owner = static_cast<BYTE>((viewer + 1) % 8);
  CPlayer::Get(unit.Owner)->SetExisting(true);
  CPlayer::SetRelation(viewer, unit.Owner, kRelationEnemy, false, false);
  // Stops the test here if the relation did not take effect, since the expected texts all depend
  // on it.
  ASSERT_EQ(CPlayer::GetRelation(viewer, unit.Owner), kRelationEnemy);
  const struct {
    // The third name carries a colour escape. Its \b is taken out and the digits stay as plain
    // text, so a player's name cannot recolour the tool tip.
    const char* name;
    std::string expected;
  } rows[] = {{"Player 2", "\bFFFF5C2AEnemy\n"}, {"Anna", "\bFFFF5C2AAnna\n"}, {"Bo\bFF00FF00b", "\bFFFF5C2ABoFF00FF00b\n"}};
  for (const auto& row : rows) {
    CPlayer::Get(unit.Owner)->SetName(row.name);
    CCommandCard card;
    std::string out;
    card.BuildEntityToolTip(&unit, out);
    // Only the first line is compared; what follows the name is left open.
    EXPECT_EQ(out.substr(0, row.expected.size()), row.expected) << row.name;
  }
}

// The wood and gem lines are worked out from the one amount that the game reports: 1000 gives 600
// wood, six tenths, and 300 gems, three tenths. Which of them appear depends on the type's unique
// id alone.
TEST_F(CommandTooltipsTest, ResourceToolTipsAddTheWoodAndGemLines) {
  SEntity unit{};
  unit.Owner = kTipResourceOwner;
  m_Facts.kind = 0;
  m_Facts.amount = 1000.0f;
  const struct {
    DWORD id;
    std::string expected;
  } rows[] = {
      {7, "\bFFFEFEFEMill\n\v" + kGold0 + " \bFFFFFFFF1000"},
      {kTipWoodAndGemResource, "\bFFFEFEFEMill\n\v" + kGold0 + " \bFFFFFFFF1000\n\bFFFEFEFE" + kWood0 +
                                   " \bFFFFFFFF600\n\bFFFEFEFE" + kGem0 + " \bFFFFFFFF300"},
      {kTipGemResource, "\bFFFEFEFEMill\n\v" + kGold0 + " \bFFFFFFFF1000\n\bFFFEFEFE" + kGem0 + " \bFFFFFFFF300"},
  };
  for (const auto& row : rows) {
    SEntityType type;
    type.szName = "Mill";
    // The rows differ in nothing but this id. Id 7 stands for an ordinary resource, which shows
    // only its gold line.
    type.etiIndex.dwUniqueId = row.id;
    unit.pType = &type;
    CCommandCard card;
    // The old text has to vanish: this tool tip replaces the output and does not add to it.
    std::string out = "old";
    EXPECT_TRUE(card.BuildEntityToolTip(&unit, out));
    EXPECT_EQ(out, row.expected) << row.id;
  }
}

// A line breaks at the first space after 35 characters, so words stay whole and a line can be
// longer. The space after "of the" comes after 33 characters and is kept; the next one, after
// "realm", comes after 39 and becomes the line break. The newline at the end of the text is
// dropped.
TEST_F(CommandTooltipsTest, DescriptionsWrapAtThirtyFiveCharacters) {
  const char* text = "Trains the stout defenders of the realm who guard the walls.\n";
  SetSilent("ui_DetailedTooltip", "1");
  std::string out;
  CCommandCard::AppendDescription(text, out);
  EXPECT_EQ(out, "\n\v\bFFFFFFFFTrains the stout defenders of the realm\nwho guard the walls.");
  // With detailed tool tips off, not even the leading line break and colour are added.
  SetSilent("ui_DetailedTooltip", "0");
  out.clear();
  CCommandCard::AppendDescription(text, out);
  EXPECT_EQ(out, "");
}

// A building whose own type is under way shows its name and the progress line, with no costs or
// requirements after it.
TEST_F(CommandTooltipsTest, BuildingToolTipShowsInProgressAlone) {
  SEntityType& tower = m_Types[3];
  tower.cType = 2;
  tower.OnBuildShell = std::make_unique<OnBuildShell>();
  tower.OnBuildShell->runTimeNeeds.dwFlags = 1;
  // The id is that of the tower itself, not of a type that it needs.
  m_Facts.researching = {103};
  SEntity unit{};
  unit.pType = &m_Types[2];
  CCommandCard card;
  std::string out;
  card.BuildBuildingToolTip(&unit, &tower, out);
  // There is a line break after the \v here, which the production tool tip of the same state does
  // not have.
  EXPECT_EQ(out, "\bFFFEFEFETower\bFFFFFFFF\n\v\nIn Progress...");
}

// One type carries both shells with costs in different resources, so a tool tip that read the
// wrong shell would show the wrong icon.
TEST_F(CommandTooltipsTest, ProductionToolTipsShowWhatTrainingCostsAndBuildingToolTipsWhatBuildingCosts) {
  // A type that is trained for 50 gold and built for 70 wood.
  SEntityType& farm = m_Types[1];
  farm.cType = 1;
  farm.OnProduceShell = std::make_unique<OnProduceShell>();
  farm.OnProduceShell->resources.af[0] = 50.0f;
  farm.OnBuildShell = std::make_unique<OnBuildShell>();
  farm.OnBuildShell->resources.af[1] = 70.0f;
  SEntity producer{};
  producer.pType = &m_Types[2];
  producer.Owner = 0;
  // The player records are global, so the old stock is kept and put back at the end.
  const float gold = g_aPlayerRecords[0].afResources[0];
  const float wood = g_aPlayerRecords[0].afResources[1];
  // A stock of 500 covers both costs, which keeps the expected amounts white.
  g_aPlayerRecords[0].afResources[0] = 500.0f;
  g_aPlayerRecords[0].afResources[1] = 500.0f;
  CCommandCard card;
  std::string out;
  card.BuildProductionToolTip(&producer, &farm, out, true);
  // The name, an empty hotkey line, then the costs on a line of their own.
  const std::string trained = "\n\v\bFFFEFEFE" + kGold0 + "\bFFFFFFFF" + "50" + "   ";
  // Searching backwards from position 0 can only match at the start, so this tests that the text
  // begins with the expected string.
  EXPECT_EQ(out.rfind("\bFFFEFEFEFarm\bFFFFFFFF\bFFFEFEFE\bFFFFFFFF" + trained, 0), 0u) << out;
  EXPECT_EQ(out.find(kWood0), std::string::npos) << out;
  out.clear();
  CCommandCard builder;
  builder.BuildBuildingToolTip(&producer, &farm, out);
  EXPECT_NE(out.find("\n\v\bFFFEFEFE" + kWood0 + "\bFFFFFFFF" + "70" + "   "), std::string::npos) << out;
  EXPECT_EQ(out.find(kGold0), std::string::npos) << out;
  // The checks above are EXPECTs, which do not leave the test when they fail, so the stock is put
  // back in that case too.
  g_aPlayerRecords[0].afResources[0] = gold;
  g_aPlayerRecords[0].afResources[1] = wood;
  farm.OnProduceShell.reset();
  farm.OnBuildShell.reset();
}

TEST_F(CommandTooltipsTest, ProductionToolTipsOfWorkUnderWayAndOfResurrection) {
  SEntityType& farm = m_Types[1];
  farm.cType = 1;
  farm.OnProduceShell = std::make_unique<OnProduceShell>();
  // Flag 1 makes the tool tip look at whether the type itself is under way.
  farm.OnProduceShell->runTimeNeeds.dwFlags = 1;
  SEntity producer{};
  producer.pType = &m_Types[2];
  // A type under way: "In Progress...", or "Queued..." when the
  // producer's queue holds it; nothing else follows.
  m_Facts.researching = {101};
  for (const bool queued : {false, true}) {
    m_Facts.queued = queued;
    CCommandCard card;
    std::string out;
    card.BuildProductionToolTip(&producer, &farm, out, true);
    EXPECT_EQ(out, std::string("\bFFFEFEFEFarm\bFFFFFFFF\n\v") + (queued ? "Queued..." : "In Progress..."));
  }
  // While the farm counts as under way the tool tip ends after the progress line, so this has to
  // be cleared before the resurrection lines can appear.
  m_Facts.researching.clear();
  m_Facts.queued = false;
  // A resurrecting producer names how many of the type it can bring back,
  // armed types with their level.
  m_Facts.resurrector = true;
  // The count picks the wording: red for none, singular for 1 and plural above it. The level
  // appears only for an armed type.
  const struct {
    int count;
    bool armed;
    std::string line;
  } rows[] = {{0, false, "\v\n\bFFFF5C2AThere is no resurrectable unit."},
              {1, false, "\v\nThere is 1 resurrectable unit."},
              {1, true, "\v\nThere is 1 resurrectable (level 3) unit."},
              {4, false, "\v\nThere are 4 resurrectable units."},
              {4, true, "\v\nThere are 4 resurrectable (level 3) units."}};
  for (const auto& row : rows) {
    m_Facts.resurrectable = row.count;
    m_Facts.resurrectLevel = 3;
    // Removes the weapon of the row before; otherwise the unarmed row with 4 units, which follows
    // an armed one, would show a level.
    farm.AttackShell.reset();
    if (row.armed) {
      farm.AttackShell = std::make_unique<AttackShell>();
      // A single default weapon is enough for the type to count as armed.
      farm.AttackShell->weapons.emplace_back();
    }
    CCommandCard card;
    std::string out;
    card.BuildProductionToolTip(&producer, &farm, out, true);
    EXPECT_NE(out.find(row.line), std::string::npos) << row.count << " " << row.armed << ": " << out;
    // The number and the level are filled into a text with placeholders, and none of these may be
    // left over.
    EXPECT_EQ(out.find("{0}"), std::string::npos);
    EXPECT_EQ(out.find("{1}"), std::string::npos);
  }
  m_Facts.resurrector = false;
  farm.AttackShell.reset();
}

// The spell has a name and no description, so the grey colour that would introduce one must not be
// left at the end, with or without enough mana.
TEST_F(CommandTooltipsTest, SpellToolTipsNeverEndInAnEmptyGreyLine) {
  WeaponShell bolt;
  bolt.szName = "Bolt";
  SEntity caster{};
  caster.pType = &m_Types[2];
  for (const bool enoughMana : {true, false}) {
    CCommandCard card;
    std::string out;
    card.BuildToolTip(&caster, &bolt, out, enoughMana, 0);
    const std::string end = "\n\v\bFFCBC5B1";
    // Without this a shorter text would make the unsigned subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(out.size(), end.size());
    EXPECT_NE(out.substr(out.size() - end.size()), end) << enoughMana;
    EXPECT_EQ(out.rfind("\bFFFEFEFEBolt", 0), 0u) << out;
  }
}

}  // namespace
