// The attack debug node: its elements, the selected entity's dump, range,
// target line and attack path, and the attack lines around the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/attributes/combat/AttackDebugNode.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"

namespace {

// Runs a CAttackDebugNode against a small attack test game and checks the text it collects and the
// calls it draws. Two doubles stand around the node: source says which entity is selected and
// where the mouse is, canvas records each call with its kind, element, points, size and colour. A
// test starts attacks, sets the source, calls Show and Update, then reads Text and the recorded
// calls. Recorded calls are cleared by hand where one test compares several updates.
class AttackDebugNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateDebugCenter(), 0);
    SetShapePageSource(&source);
    SetAttackPageCanvas(&canvas);
    bow = g.Shell(501, 5.0f);
    g.Arm(TT_ARCHER, {bow});
    archer = g.Place(TT_ARCHER, 10, 10, 1);
    enemy = g.Place(TT_SOLDIER, 13, 10, 2);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(enemy, nullptr);
    g_aPlayerRecords[1].afResources[0] = 100.0f;
    node = std::make_unique<CAttackDebugNode>("Attack", nullptr);
  }
  // The node goes first, while the doubles and the debug centre still exist. The global pointers
  // are reset here because source and canvas die with the fixture right afterwards.
  void TearDown() override {
    node.reset();
    SetAttackPageCanvas(nullptr);
    SetShapePageSource(nullptr);
    ReleaseDebugCenter();
  }
  // Until this has run, Update writes and draws nothing. Afterwards a test can switch a single
  // element off again through its enabled field.
  void Show() {
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(node.get());
    for (CXxxLinkItem* item = node->GetElements().GetHead(); item != nullptr; item = item->next)
      static_cast<CDebugElement*>(item)->enabled = 1;
  }
  std::string Text() const {
    std::string text;
    node->CollectText(text);
    return text;
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos p;
    p.FromCell(g.w.World().MapEntity()->Id, x, y);
    p.FloatFromCell();
    return p;
  }
  // A failed ASSERT returns only from this helper, so the calling test carries on after it.
  void Attack(SEntity* attacker, SEntity* target) {
    ASSERT_TRUE(g_pCAAttack->StartAttack(attacker, g.Target(target), CAAttack::GetPrimaryWeapon(attacker),
                                         kAttackOrdered, 0, nullptr, nullptr));
    ASSERT_EQ(CAAttack::GetTargetEntity(attacker), target);
  }

  // Declared first, so it is built before SetUp creates the debug centre and is destroyed after
  // the other members.
  CAttackTestGame g;
  ShapePageSourceDouble source;
  ShapePageCanvasRecorder canvas;
  std::unique_ptr<CAttackDebugNode> node;
  WeaponShell* bow = nullptr;
  SEntity* archer = nullptr;
  SEntity* enemy = nullptr;
};

TEST_F(AttackDebugNodeTest, TheNodeCarriesItsFiveElements) {
  EXPECT_STREQ(node->GetName(), "Attack");
  std::vector<std::string> names;
  for (const CXxxLinkItem* item = node->GetElements().GetHead(); item != nullptr; item = item->next)
    names.emplace_back(static_cast<const CDebugElement*>(item)->name);
  // Comparing whole vectors fixes the order of the elements as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"TextInfo", "Range", "Target", "MassTarget", "AttackPath"}));
  // The controller makes its own node while the debug centre exists.
  CAAttack other(nullptr);
  ASSERT_NE(other.GetDebugNode(), nullptr);
  EXPECT_STREQ(other.GetDebugNode()->GetName(), "Attack");
}

TEST_F(AttackDebugNodeTest, TheSelectedAttackerShowsItsDumpRangeTargetAndPath) {
  Attack(archer, enemy);
  source.selected = archer;
  // Not shown: nothing.
  node->Update();
  EXPECT_TRUE(Text().empty());
  EXPECT_TRUE(canvas.calls.empty());

  Show();
  node->Update();
  std::string dump;
  g_pCAAttack->DumpAttack(archer, dump);
  // The expected text below is built from this same dump, so an empty dump would match unnoticed
  // without this check.
  ASSERT_NE(dump.find("\n Attack"), std::string::npos);
  const std::string expected = "Entity name: " + std::string(archer->strName.GetText()) +
                               ", id: " + std::to_string(archer->Id.wId) + "\nAttackRange: 10.00000\n\n Dump info: \n " +
                               dump + "\n";
  EXPECT_EQ(Text(), expected);
  // Range: one flag of the range + 1 at the centre.
  const auto flags = canvas.Of('F', kAttackNodeRange);
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].a.x, archer->fpCenterPos.x);
  EXPECT_EQ(flags[0].a.y, archer->fpCenterPos.y);
  // The bow's shell was made with 5.0, which gives the range of 10 seen in the text; plus 1 makes
  // 11.
  EXPECT_EQ(flags[0].size, 11.0f);
  EXPECT_EQ(flags[0].colour, 0xFFFFFFFFu);
  // Target: the red line of a player's entity to its target.
  const auto lines = canvas.Of('L', kAttackNodeTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].a.x, archer->fpCenterPos.x);
  EXPECT_EQ(lines[0].b.x, enemy->fpCenterPos.x);
  EXPECT_EQ(lines[0].size, 1.0f);
  EXPECT_EQ(lines[0].colour, CAttackDebugNode::kPlayerColour);
  for (int element : {kAttackNodeRange, kAttackNodeTarget, kAttackNodeMassTarget, kAttackNodeAttackPath})
    EXPECT_EQ(canvas.Of('C', element).size(), 1u) << element;

  // A hidden element neither clears nor draws.
  canvas.calls.clear();
  node->GetRange()->enabled = 0;
  node->Update();
  EXPECT_TRUE(canvas.Of('C', kAttackNodeRange).empty());
  EXPECT_TRUE(canvas.Of('F', kAttackNodeRange).empty());
  EXPECT_EQ(canvas.Of('L', kAttackNodeTarget).size(), 1u);
}

TEST_F(AttackDebugNodeTest, WithoutAnArmedSelectionOnlyTheMassTargetsAreDrawn) {
  Show();
  source.selected = archer;
  node->Update();
  const std::string shown = Text();
  ASSERT_FALSE(shown.empty());
  // No selection, a dead one and one without an attack part keep what the
  // node showed.
  SEntity* gone = g.Place(TT_ARCHER, 30, 30, 1);
  gone->DeadTime = 10;
  SEntity* tree = g.Place(TT_TREE, 40, 40, 12);
  ASSERT_EQ(CAAttack::GetAttackPart(tree), nullptr);
  // The cast gives the braced list one element type; a bare nullptr beside SEntity pointers would
  // not compile.
  for (SEntity* other : {static_cast<SEntity*>(nullptr), gone, tree}) {
    canvas.calls.clear();
    source.selected = other;
    node->Update();
    EXPECT_EQ(Text(), shown);
    // A single call means the range, target and path elements were not even cleared, so their
    // earlier drawing stays. The mass targets do not depend on the selection.
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].what, 'C');
    EXPECT_EQ(canvas.calls[0].element, kAttackNodeMassTarget);
  }
}

TEST_F(AttackDebugNodeTest, MassTargetsDrawEveryAttackNearTheMouse) {
  WeaponShell* claws = g.Shell(502, 5.0f);
  // SetUp arms only archers, and Attack uses the attacker's primary weapon, so soldiers are armed
  // before the attacking ones are placed.
  g.Arm(TT_SOLDIER, {claws});
  SEntity* beast = g.Place(TT_SOLDIER, 10, 14, 0);
  SEntity* far = g.Place(TT_SOLDIER, 60, 60, 1);
  ASSERT_NE(beast, nullptr);
  ASSERT_NE(far, nullptr);
  Attack(archer, enemy);
  Attack(beast, enemy);
  Attack(far, enemy);
  Show();
  // Without the mouse on a map: cleared only.
  node->Update();
  EXPECT_EQ(canvas.Of('C', kAttackNodeMassTarget).size(), 1u);
  EXPECT_TRUE(canvas.Of('L', kAttackNodeMassTarget).empty());

  canvas.calls.clear();
  source.hasCursor = true;
  source.cursor = Cell(12, 12);
  node->Update();
  const auto lines = canvas.Of('L', kAttackNodeMassTarget);
  // The attacker's place decides, not the target's: the enemy at 13,10 is near the mouse, yet the
  // attack from 60,60 on it is left out.
  ASSERT_EQ(lines.size(), 2u);
  int red = 0;
  int blue = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.b.x, enemy->fpCenterPos.x);
    // Archer and beast both stand at x 10, so colour tells their lines apart here, and the beast
    // is matched by its y.
    red += line.colour == CAttackDebugNode::kPlayerColour && line.a.x == archer->fpCenterPos.x;
    blue += line.colour == CAttackDebugNode::kNatureColour && line.a.y == beast->fpCenterPos.y;
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(blue, 1);

  // Far from everyone: nothing.
  canvas.calls.clear();
  // All three attacks still run, so only the mouse position can empty the list.
  source.cursor = Cell(100, 20);
  node->Update();
  EXPECT_TRUE(canvas.Of('L', kAttackNodeMassTarget).empty());
}

}  // namespace
