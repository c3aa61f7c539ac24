/*
 * Checks what the debug pages for paths, formations and garrison hosts print and draw. A test
 * picks the selected entity in a source double, makes a page current with its elements enabled,
 * calls Update, and then compares the page's collected text and the calls a canvas double
 * recorded. The recorder keeps calls from earlier updates, so a test empties it before counting a
 * later one. The debug centre must exist before the world's controllers are made, and the closing
 * tests compare controllers made with and without it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/formations/tests/FormationTestSupport.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"
#include "world/entities/Entity.h"

namespace {

// Answers from plain fields and ignores the entity asked about. Sectors other than 0 and 5 report
// no entry points, so the number of markers drawn shows which sectors they came from.
class CHostPageSourceDouble : public IHostPageSource {
 public:
  float GetOccupiedSpace(const SEntity*) override { return space; }
  std::vector<EntityId> GetOccupants(const SEntity*) override { return occupants; }
  std::vector<EntityId> GetComing(const SEntity*) override { return coming; }
  std::vector<MapPos> GetEntryPoints(const SEntity*, int sector) override {
    return sector == 0 ? entriesOf0 : sector == 5 ? entriesOf5 : std::vector<MapPos>{};
  }
  float space = 0.0f;
  std::vector<EntityId> occupants;
  std::vector<EntityId> coming;
  std::vector<MapPos> entriesOf0;
  std::vector<MapPos> entriesOf5;
};

struct MoveDebugPagesTest : FormationFixture {
  void SetUp() override {
    // Comes before the base SetUp because the controllers create their pages only if the centre is
    // already up; in the other order the pages fetched from g_pCAMove and g_pCAOnGarrison would be
    // null.
    ASSERT_EQ(CreateDebugCenter(), 0);
    FormationFixture::SetUp();
    SetShapePageSource(&source);
    SetMovePageCanvas(&canvas);
  }
  // Unhooks the doubles first, since the globals point at objects that die with the test, then
  // destroys the pages while the world and the debug centre still exist. The centre goes last,
  // mirroring SetUp.
  void TearDown() override {
    SetMovePageCanvas(nullptr);
    SetShapePageSource(nullptr);
    SetHostPageSource(nullptr);
    pathPage.reset();
    formationPage.reset();
    hostPage.reset();
    FormationFixture::TearDown();
    ReleaseDebugCenter();
  }
  // An Update has an effect only on a shown page, so this switches the centre on, makes the page
  // current and enables each element. Tests that need one element off clear its flag afterwards.
  void Show(CDebugNode* page) {
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(page);
    for (CXxxLinkItem* item = page->GetElements().GetHead(); item != nullptr; item = item->next)
      static_cast<CDebugElement*>(item)->enabled = 1;
  }
  static std::string Text(const CDebugNode& page) {
    std::string text;
    page.CollectText(text);
    return text;
  }
  // Fills both forms of the position: the cell first, then the float coordinates derived from it.
  MapPos Cell(SHORT x, SHORT y) {
    MapPos p;
    p.FromCell(w->World().MapEntity()->Id, x, y);
    p.FloatFromCell();
    return p;
  }

  ShapePageSourceDouble source;
  ShapePageCanvasRecorder canvas;
  std::unique_ptr<CMovePathPage> pathPage;
  std::unique_ptr<CFormationPage> formationPage;
  std::unique_ptr<CHostPage> hostPage;
};

TEST_F(MoveDebugPagesTest, ThePagesCarryTheirElements) {
  pathPage = std::make_unique<CMovePathPage>(nullptr);
  formationPage = std::make_unique<CFormationPage>(nullptr);
  hostPage = std::make_unique<CHostPage>(nullptr);
  struct SCase {
    const CDebugNode* page;
    const char* name;
    std::vector<std::string> elements;
  };
  const SCase cases[] = {
      {pathPage.get(), "Move", {"Info", "Path", "PathTest", "AttackPathTest"}},
      {formationPage.get(), "Formation", {"Info", "TargetPoses"}},
      {hostPage.get(), "OnGarrison", {"TextInfo", "Range", "EntryPoints"}},
  };
  for (const SCase& c : cases) {
    EXPECT_STREQ(c.page->GetName(), c.name);
    std::vector<std::string> names;
    for (const CXxxLinkItem* item = c.page->GetElements().GetHead(); item != nullptr; item = item->next)
      names.emplace_back(static_cast<const CDebugElement*>(item)->name);
    // Comparing whole vectors checks the order of the elements too, and fails on a missing or
    // extra one.
    EXPECT_EQ(names, c.elements) << c.name;
  }
}

TEST_F(MoveDebugPagesTest, ThePathPagePrintsTheMoveDumpOfAValidSelectionOnly) {
  pathPage = std::make_unique<CMovePathPage>(nullptr);
  SEntity* soldier = Unit(TT_SOLDIER, 10, 10, 0);
  source.selected = soldier;
  // Not shown: nothing.
  pathPage->Update();
  EXPECT_EQ(pathPage->GetInfo()->GetLineCount(), 0);
  EXPECT_TRUE(canvas.calls.empty());

  Show(pathPage.get());
  pathPage->Update();
  std::string dump;
  // The expected dump comes from the move part itself, so this test pins the heading and the text
  // around the dump, not the dump's own wording.
  g_pCAMove->GetMovePart(soldier)->Dump(dump);
  const std::string expected =
      "Entity name: Soldier, id: " + std::to_string(soldier->Id.wId) + "\n\n Dump info: \n " + dump + "\n";
  EXPECT_EQ(Text(*pathPage), expected);
  EXPECT_EQ(canvas.Count('C', kMovePagePath), 1);

  // No selection, or one without Move data: the page keeps what it had.
  canvas.calls.clear();
  // The cast gives both list items one type, which the braced list needs for deduction. Neither
  // selection may even clear the canvas, hence the check for no calls.
  for (SEntity* other : {static_cast<SEntity*>(nullptr), w->Spawn(TT_BUILDING, 30, 30)}) {
    source.selected = other;
    pathPage->Update();
    EXPECT_EQ(Text(*pathPage), expected);
    EXPECT_TRUE(canvas.calls.empty());
  }
}

// The path test sets bit 0x8000 and the attack path test clears it. With both enabled the attack
// test draws last, so the bit ends clear; with only the path test it ends set; with only the
// attack test it is clear again.
TEST_F(MoveDebugPagesTest, TheLastTestPathDrawnSetsTheStandAsideBit) {
  pathPage = std::make_unique<CMovePathPage>(nullptr);
  SEntity* soldier = Unit(TT_SOLDIER, 10, 10, 0);
  source.selected = soldier;
  Show(pathPage.get());
  // Without a cursor the test drawings are cleared and the bit stays.
  soldier->dwFlags2 |= 0x8000u;
  pathPage->Update();
  EXPECT_NE(soldier->dwFlags2 & 0x8000u, 0u);
  EXPECT_EQ(canvas.Count('C', kMovePagePathTest), 1);
  EXPECT_EQ(canvas.Count('C', kMovePageAttackPathTest), 1);

  source.hasCursor = true;
  source.cursor = Cell(20, 12);
  pathPage->Update();
  EXPECT_EQ(soldier->dwFlags2 & 0x8000u, 0u);
  pathPage->GetAttackPathTest()->enabled = 0;
  pathPage->Update();
  EXPECT_NE(soldier->dwFlags2 & 0x8000u, 0u);
  pathPage->GetAttackPathTest()->enabled = 1;
  pathPage->GetPathTest()->enabled = 0;
  pathPage->Update();
  EXPECT_EQ(soldier->dwFlags2 & 0x8000u, 0u);
}

TEST_F(MoveDebugPagesTest, TheFormationPageShowsTheDumpAndEachMembersGoal) {
  formationPage = std::make_unique<CFormationPage>(nullptr);
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* b = Unit(TT_SOLDIER, 14, 10, 10);
  Group().AddMember(a);
  Group().AddMember(b);
  const float north = 0.0f;
  Order(30, 30, 1, &north);
  source.selected = a;
  Show(formationPage.get());
  // The selection walks in no formation: nothing.
  formationPage->Update();
  EXPECT_EQ(formationPage->GetInfo()->GetLineCount(), 0);
  EXPECT_TRUE(canvas.calls.empty());

  // The group already has members and an order, yet the page stays empty until the services double
  // names it as the selection's formation.
  services.formation = group.get();
  formationPage->Update();
  std::string dump;
  Group().Dump(dump);
  EXPECT_EQ(Text(*formationPage), "\n Dump info: \n " + dump + "\n");
  EXPECT_EQ(canvas.Count('C', kMovePageTargetPoses), 1);
  EXPECT_EQ(canvas.Count('M', kMovePageTargetPoses), 2);
  EXPECT_EQ(canvas.Count('T', kMovePageTargetPoses), 2);
  EXPECT_EQ(canvas.Count('L', kMovePageTargetPoses), 2);
  MapPos goal;
  ASSERT_TRUE(Group().GetMemberGoal(a, &goal));
  // Calls are recorded in drawing order: index 0 precedes the members, then the first member's
  // marker, label and line take 1 to 3, and the second member's follow.
  const auto& marker = canvas.calls[1];
  EXPECT_EQ(marker.what, 'M');
  EXPECT_EQ(marker.a.x, goal.fp.x);
  EXPECT_EQ(marker.a.y, goal.fp.y);
  EXPECT_EQ(marker.size, 0.5f);
  EXPECT_EQ(marker.colour, 0xFF0000FFu);
  EXPECT_EQ(canvas.calls[2].text, std::to_string(a->wTypeIndex));
  EXPECT_EQ(canvas.calls[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(canvas.calls[3].a.x, a->fpCenterPos.x);
  EXPECT_EQ(canvas.calls[3].b.x, goal.fp.x);
  EXPECT_EQ(canvas.calls[3].size, 1.0f);

  // A stale member ends the walk.
  canvas.calls.clear();
  EntityId stale = b->Id;
  // Keeps wId but changes uqId, so the id no longer matches the living entity.
  stale.uqId += 1000;
  Group().GetMembers().Clear();
  Group().GetMembers().AddId(stale);
  // A valid member placed behind the stale one tells stopping from skipping: skipping would draw
  // one marker, stopping draws none.
  Group().GetMembers().AddEntity(a);
  formationPage->Update();
  EXPECT_EQ(canvas.Count('M', kMovePageTargetPoses), 0);
}

TEST_F(MoveDebugPagesTest, TheHostPageListsOccupantsAndEntryPoints) {
  hostPage = std::make_unique<CHostPage>(nullptr);
  SEntity* host = w->Spawn(TT_BUILDING, 30, 30);
  // The building's own host part stands aside while the double answers.
  void* const ownHostPart = host->apData[ED_ONGARRISON];
  host->apData[ED_ONGARRISON] = nullptr;
  SEntity* in = Unit(TT_SOLDIER, 10, 10, 0);
  SEntity* coming = Unit(TT_ARCHER, 12, 10, 0);
  CHostPageSourceDouble hosts;
  // Expected in the text as 3, so the value is truncated; rounding would give 4.
  hosts.space = 3.7f;
  EntityId stale = in->Id;
  stale.uqId += 1000;
  // The archer follows the stale id and must not appear under Garrisoners, so this list also ends
  // at the first stale entry. It is printed under Coming through the other list.
  hosts.occupants = {in->Id, stale, coming->Id};
  hosts.coming = {coming->Id};
  hosts.entriesOf0 = {Cell(28, 30)};
  hosts.entriesOf5 = {Cell(33, 30), Cell(33, 31)};
  source.selected = host;
  Show(hostPage.get());
  // Without host data, or without the garrison host's view: nothing.
  hostPage->Update();
  SetHostPageSource(&hosts);
  hostPage->Update();
  EXPECT_EQ(hostPage->GetInfo()->GetLineCount(), 0);
  EXPECT_TRUE(canvas.calls.empty());

  int hostData = 0;
  // The address of a local int merely makes the slot non-null. The real part goes back right after
  // the Update, before the local goes out of scope and the world is torn down.
  host->apData[ED_ONGARRISON] = &hostData;
  hostPage->Update();
  host->apData[ED_ONGARRISON] = ownHostPart;
  const std::string expected = "EntityID: " + std::to_string(host->Id.wId) + "  Building\nOccupied space: 3\n" +
                               "Garrisoners:\n   id: " + std::to_string(in->Id.wId) + "   Soldier\nProduced:\nComing:\n" +
                               "   id: " + std::to_string(coming->Id.wId) + "   Archer\n";
  EXPECT_EQ(Text(*hostPage), expected);
  EXPECT_EQ(canvas.Count('C', kMovePageRange), 1);
  EXPECT_EQ(canvas.Count('M', kMovePageRange), 0);
  EXPECT_EQ(canvas.Count('C', kMovePageEntryPoints), 1);
  // One entry of sector 0 plus two of sector 5. The last call recorded is therefore sector 5's
  // second entry, raised by 5.
  ASSERT_EQ(canvas.Count('M', kMovePageEntryPoints), 3);
  // Each sector's markers stand as high above the position as its number.
  const auto& last = canvas.calls.back();
  EXPECT_EQ(last.a.x, 33.0f);
  EXPECT_EQ(last.a.y, 31.0f);
  EXPECT_EQ(last.a.z, hosts.entriesOf5[1].GetWorldPos().z + 5.0f);
  EXPECT_EQ(last.colour, 0xFF0000FFu);
}

}  // namespace

namespace {

// The controllers make their pages while the debug centre is up, and the
// formation page of the Move controller shows the formation its selected
// member is linked to.
TEST_F(MoveDebugPagesTest, TheMoveAndGarrisonControllersMakeTheirPages) {
  auto* path = dynamic_cast<CMovePathPage*>(g_pCAMove->GetPathPage());
  auto* formation = dynamic_cast<CFormationPage*>(g_pCAMove->GetFormationPage());
  auto* host = dynamic_cast<CHostPage*>(g_pCAOnGarrison->GetHostPage());
  ASSERT_NE(path, nullptr);
  ASSERT_NE(formation, nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_NE(path->FindElement("AttackPathTest"), nullptr);
  EXPECT_NE(formation->FindElement("TargetPoses"), nullptr);
  EXPECT_NE(host->FindElement("EntryPoints"), nullptr);

  // Removes the fixture's services double, so the page has to find the formation through the link
  // set on the controller.
  SetFormationServices(nullptr);
  SEntity* a = Unit(TT_SOLDIER, 10, 10, 10);
  SEntity* b = Unit(TT_SOLDIER, 14, 10, 10);
  Group().AddMember(a);
  Group().AddMember(b);
  Order(30, 30);
  source.selected = a;
  Show(formation);
  formation->Update();
  EXPECT_EQ(formation->GetInfo()->GetLineCount(), 0);
  g_pCAMove->SetFormationLink(a, &Group());
  formation->Update();
  std::string dump;
  Group().Dump(dump);
  EXPECT_EQ(Text(*formation), "\n Dump info: \n " + dump + "\n");
  // A member's goal is drawn while the member walks in the formation.
  EXPECT_EQ(canvas.Count('M', kMovePageTargetPoses), 1);
  // Both were members from the start, but only the linked one was drawn; linking the second raises
  // the count from 1 to 2.
  g_pCAMove->SetFormationLink(b, &Group());
  canvas.calls.clear();
  formation->Update();
  EXPECT_EQ(canvas.Count('M', kMovePageTargetPoses), 2);
}

// Uses a plain TEST because the fixture would create the debug centre. The first assertion also
// relies on earlier tests having released theirs.
TEST(MoveDebugPagesWithoutCentre, TheControllersMakeNoPages) {
  ASSERT_EQ(g_pDebugControl, nullptr);
  EnsureShapeTable();
  CAttributeTestWorld w;
  EXPECT_EQ(g_pCAMove->GetPathPage(), nullptr);
  EXPECT_EQ(g_pCAMove->GetFormationPage(), nullptr);
  EXPECT_EQ(g_pCAOnGarrison->GetHostPage(), nullptr);
}

}  // namespace
