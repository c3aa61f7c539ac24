// The debug shapes: the shapes each kind draws, the owner, switch and view
// tests of a graphics element, the lists the frame walks, the limits of
// the shape lists, and the two textures.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/world/DebugShapeRenderer.h"
#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "gameserver/players/MoneyTycoon.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerDebug.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/areas/AreaDebugPage.h"
#include "world/attributes/combat/AttackDebugNode.h"
#include "world/attributes/control/ShapePage.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/sight/SightDebugNode.h"
#include "world/entities/Entity.h"
#include "world/entities/PlayerDebugLists.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/textmaps/VectorDebugPage.h"
#include "world/visual/W3EntityControl.h"

namespace {

// One flat record for all calls, so the tests can compare kinds and order in a single list. The
// index holds the mesh, texture or type number, and size holds whatever measure the call has: half
// extent, radius or scale.
struct SShapeCall {
  std::string what;
  int index;
  float x, y, z, size;
  DWORD colour;
  float angle;
  std::string text;
};

// Stands in for the real drawing target and notes down each call in the order it comes, without
// drawing.
class CRecordingTarget : public IDebugShapeTarget {
 public:
  void Mesh(int mesh, const D3DVECTOR& at, float halfExtent, DWORD colour) override {
    calls.push_back({"mesh", mesh, at.x, at.y, at.z, halfExtent, colour, 0.0f, ""});
  }
  void Decal(int texture, float x, float height, float y, float size, DWORD colour, float angle) override {
    // A decal takes its height between the two map coordinates, so the record's y is the height
    // and its z the map's y, not negated as it is for meshes.
    calls.push_back({"decal", texture, x, height, y, size, colour, angle, ""});
  }
  void Circle(const D3DVECTOR& centre, float radius, DWORD colour) override {
    calls.push_back({"circle", 0, centre.x, centre.y, centre.z, radius, colour, 0.0f, ""});
  }
  void Model(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour) override {
    calls.push_back({"model", static_cast<int>(typeNumber), at.x, at.y, at.z, scale, colour, 0.0f, ""});
  }
  void Text(const D3DVECTOR& at, const char* text, DWORD colour) override {
    calls.push_back({"text", 0, at.x, at.y, at.z, 0.0f, colour, 0.0f, text});
  }
  void Line(const D3DVECTOR& from, const D3DVECTOR& to, DWORD colour) override {
    // The record has room for one point, so the line's end is folded into size as the sum of its
    // coordinates: an end of (3, 2, -4) gives 1.
    calls.push_back({"line", 0, from.x, from.y, from.z, to.x + to.y + to.z, colour, 0.0f, ""});
  }
  std::vector<SShapeCall> calls;
};

// Builds a shape directly in cells, without the halving that the element's Add methods apply. The
// owner is left unset, which makes the shape belong to no map.
CDebugDrawable Shape(BYTE kind, float x, float y, float size, DWORD colour = 0xFF102030u) {
  CDebugDrawable d;
  d.kind = kind;
  d.x = x;
  d.y = y;
  d.height = 1.5f;
  d.size = size;
  d.colour = colour;
  return d;
}

class DebugShapeRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    m_Renderer.SetTarget(&m_Target);
    m_pElement = std::make_unique<CDebugGfxElement>("Shapes", nullptr, true);
    // Without this the element would refuse shapes while no debug centre is there to make it
    // visible.
    m_pElement->alwaysVisible = 1;
  }
  // Clears the record first and returns a copy, so a result holds the calls of this one shape and
  // survives the next DrawOne.
  std::vector<SShapeCall> DrawOne(const CDebugDrawable& d) {
    m_Target.calls.clear();
    m_Renderer.DrawDrawable(d);
    return m_Target.calls;
  }

  // The target is declared before the renderer that points to it, so it is destroyed after it.
  CRecordingTarget m_Target;
  CDebugShapeRenderer m_Renderer;
  std::unique_ptr<CDebugGfxElement> m_pElement;
  const SWorldView m_View{0.0f, 0.0f, 40.0f, 30.0f};
};

}  // namespace

TEST_F(DebugShapeRendererTest, EachKindDrawsItsShape) {
  struct SCase {
    BYTE kind;
    const char* what;
    int index;
    float size;
  };
  // At (10, 20) height 1.5 of size 0.5: world (10, 1.5, -20).
  const SCase cases[] = {{0, "mesh", 0, 0.5f}, {1, "mesh", 1, 0.5f}, {2, "mesh", 2, 0.5f},
                         {5, "model", 42, 2.0f}, {6, "text", 0, 0.0f}};
  for (const SCase& c : cases) {
    CDebugDrawable d = Shape(c.kind, 10.0f, 20.0f, 0.5f);
    // Each case carries the number and the text, but only the model shows the 42 and only the text
    // shows the string; the meshes' index is their own kind.
    d.value = 42;
    d.text = "hello";
    const std::vector<SShapeCall> calls = DrawOne(d);
    ASSERT_EQ(calls.size(), 1u) << int(c.kind);
    EXPECT_EQ(calls[0].what, c.what);
    EXPECT_EQ(calls[0].index, c.index);
    EXPECT_EQ(calls[0].x, 10.0f);
    EXPECT_EQ(calls[0].y, 1.5f);
    EXPECT_EQ(calls[0].z, -20.0f);
    EXPECT_EQ(calls[0].size, c.size);
    EXPECT_EQ(calls[0].colour, 0xFF102030u);
    if (c.kind == 6) EXPECT_EQ(calls[0].text, "hello");
  }
  // Kind 7: a line to the second point.
  CDebugDrawable line = Shape(7, 10.0f, 20.0f, 0.5f);
  line.x2 = 3.0f;
  line.y2 = 4.0f;
  line.height2 = 2.0f;
  std::vector<SShapeCall> calls = DrawOne(line);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "line");
  // The end point (3, 4) at height 2 is (3, 2, -4) in the world, and the recorder keeps its sum,
  // 1.
  EXPECT_EQ(calls[0].size, 3.0f + 2.0f - 4.0f);
  // Kind 3: the arrow picture centred on the vector's middle, as long as
  // the vector times the size.
  CDebugDrawable arrow = Shape(3, 10.0f, 20.0f, 0.5f);
  // The vector (0, -2) times the size 0.5 is one cell long, so the picture has size 1 and its
  // middle lies half a cell from the start, at y 20 - 0.5 = 19.5.
  arrow.direction[0] = 0.0f;
  arrow.direction[1] = -2.0f;
  calls = DrawOne(arrow);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "decal");
  EXPECT_EQ(calls[0].index, 0);
  EXPECT_FLOAT_EQ(calls[0].x, 10.0f);
  EXPECT_FLOAT_EQ(calls[0].z, 20.0f - 0.5f);
  EXPECT_NEAR(calls[0].size, 1.0f, 1e-3f);
  // The angle is taken from the vector with its y negated, so (0, -2) is looked up as (0, 2).
  const Vec2 heading{0.0f, 2.0f};
  EXPECT_EQ(calls[0].angle, Vec2Angle(&heading));
  // Kind 4 with its flag: the circle picture, four times the size across.
  CDebugDrawable flagged = Shape(4, 10.0f, 20.0f, 0.5f);
  flagged.flag = 1;
  calls = DrawOne(flagged);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "decal");
  EXPECT_EQ(calls[0].index, 1);
  // Four times 0.5 is 2 across, which matches the radius of twice the size that the unflagged
  // rings use.
  EXPECT_EQ(calls[0].size, 2.0f);
  EXPECT_EQ(calls[0].angle, 0.0f);
  // Kinds above 7 draw nothing.
  EXPECT_TRUE(DrawOne(Shape(8, 10.0f, 20.0f, 0.5f)).empty());
  // 8 is the first kind past the known ones and 255 the largest a BYTE can hold, so both ends of
  // the unknown range are tried.
  EXPECT_TRUE(DrawOne(Shape(255, 10.0f, 20.0f, 0.5f)).empty());
}

TEST_F(DebugShapeRendererTest, ACircleOfSizeOneWithoutItsFlagIsFourRings) {
  const std::vector<SShapeCall> calls = DrawOne(Shape(4, 10.0f, 20.0f, 1.0f, 0xFF00FF00u));
  ASSERT_EQ(calls.size(), 4u);
  // The radius is twice the size, with small offsets. The black rings at 1.97 and 2.04 enclose the
  // coloured pair at 2.0 and 2.01 and are drawn first, so the colour ends up on top of its
  // outline.
  const float radii[4] = {1.97f, 2.04f, 2.0f, 2.01f};
  const DWORD colours[4] = {0xFF000000u, 0xFF000000u, 0xFF00FF00u, 0xFF00FF00u};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].what, "circle");
    EXPECT_FLOAT_EQ(calls[i].size, radii[i]) << i;
    EXPECT_EQ(calls[i].colour, colours[i]) << i;
  }
}

TEST_F(DebugShapeRendererTest, OnlyShapesOfTheMapOrOfNoneInASwitchedOnElementAreDrawn) {
  // The maps are plain ints because the renderer just compares owner addresses; two variables are
  // enough to be two different maps.
  int mapA = 0, mapB = 0;
  CDebugDrawable mine = Shape(0, 5.0f, 5.0f, 0.5f);
  mine.owner = &mapA;
  CDebugDrawable theirs = Shape(1, 5.0f, 5.0f, 0.5f);
  theirs.owner = &mapB;
  // This one keeps a null owner and so is drawn whichever map is asked for.
  CDebugDrawable anyone = Shape(2, 5.0f, 5.0f, 0.5f);
  m_pElement->AddDrawable(mine);
  m_pElement->AddDrawable(theirs);
  m_pElement->AddDrawable(anyone);
  m_Renderer.DrawList(m_View, m_pElement.get(), &mapA);
  ASSERT_EQ(m_Target.calls.size(), 2u);
  // Each shape has its own mesh number, so the indexes show which two were drawn and that they
  // kept the order of adding.
  EXPECT_EQ(m_Target.calls[0].index, 0);
  EXPECT_EQ(m_Target.calls[1].index, 2);
  // Switched off: nothing; a missing element or a text element: nothing.
  m_Target.calls.clear();
  // The shapes are still in the list here, so an empty record shows that the switch is tested at
  // drawing time too.
  m_pElement->enabled = 0;
  m_Renderer.DrawList(m_View, m_pElement.get(), &mapA);
  m_Renderer.DrawList(m_View, nullptr, &mapA);
  CDebugElement text(CDebugElement::kKindText, "Text", nullptr, true);
  m_Renderer.DrawList(m_View, &text, &mapA);
  // This element says it is of the graphics kind but is a bare CDebugElement with no shape list,
  // so the kind alone must not be enough to read shapes from it.
  CDebugElement plain(CDebugElement::kKindGfx, "Plain", nullptr, true);
  m_Renderer.DrawList(m_View, &plain, &mapA);
  EXPECT_TRUE(m_Target.calls.empty());
}

// Calls Overlaps directly, with s as the shape's half extent on both axes.
TEST_F(DebugShapeRendererTest, TheViewTestKeepsShapesOverlappingAnyEdge) {
  struct SCase {
    float x, y, s;
    bool kept;
  };
  // The view is (0, 0) to (40, 30).
  const SCase cases[] = {
      {20.0f, 15.0f, 0.5f, true},   {-0.5f, 15.0f, 0.5f, true},  {-0.51f, 15.0f, 0.5f, false},
      {40.5f, 15.0f, 0.5f, true},   {40.6f, 15.0f, 0.5f, false}, {20.0f, -0.5f, 0.5f, true},
      {20.0f, -0.6f, 0.5f, false},  {20.0f, 30.5f, 0.5f, true},  {20.0f, 30.6f, 0.5f, false},
      {-3.0f, -3.0f, 4.0f, true},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(CDebugShapeRenderer::Overlaps(m_View, c.x, c.y, c.s), c.kept) << c.x << " " << c.y;
  }
}

TEST_F(DebugShapeRendererTest, AddingStoresHalvedPositionsAndQuarterSizesAndCutsTexts) {
  // The Add methods take half cells: (10, 20) is stored as (5, 10) and size 2 as 2 * 0.25 = 0.5,
  // while the height 3 stays as it is.
  m_pElement->AddShape1(nullptr, 10.0f, 20.0f, 3.0f, 2.0f, 0xFF0000FFu);
  const std::string longText(300, 'x');
  m_pElement->AddText(nullptr, 4.0f, 6.0f, 1.0f, 0xFFFFFFFFu, "%s", longText.c_str());
  const std::vector<CDebugDrawable>& list = m_pElement->GetDrawables();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].x, 5.0f);
  EXPECT_EQ(list[0].y, 10.0f);
  EXPECT_EQ(list[0].height, 3.0f);
  EXPECT_EQ(list[0].size, 0.5f);
  EXPECT_EQ(list[1].kind, 6);
  // A text has no size of its own to give, so it is stored with 1.
  EXPECT_EQ(list[1].size, 1.0f);
  EXPECT_EQ(list[1].text.size(), CDebugDrawable::kMaxText);
  CDebugDrawable exact = Shape(6, 1.0f, 1.0f, 1.0f);
  // One character over the limit, in a shape made by hand: AddDrawable has to cut as well, not
  // just the formatting AddText.
  exact.text.assign(CDebugDrawable::kMaxText + 1, 'y');
  m_pElement->AddDrawable(exact);
  EXPECT_EQ(m_pElement->GetDrawables().back().text.size(), CDebugDrawable::kMaxText);
  // Not visible: nothing is added; switching off clears.
  CDebugGfxElement hidden("Hidden", nullptr, true);
  // This element is not marked as visible and there is no debug centre, so the shape is refused at
  // the door and no list builds up unseen.
  hidden.AddShape(nullptr, 1.0f, 1.0f, 1.0f, 1.0f, 0);
  EXPECT_TRUE(hidden.GetDrawables().empty());
  // Toggle returns the new state, here off, and drops the shapes held so far.
  EXPECT_FALSE(m_pElement->Toggle());
  EXPECT_TRUE(m_pElement->GetDrawables().empty());
}

TEST_F(DebugShapeRendererTest, TheFrameDrawsTheMoneyNotesTestGfxAndEveryPage) {
  // Creating the centre also creates g_pTestGfx; releasing it at the end sets that pointer back to
  // null.
  ASSERT_EQ(CreateDebugCenter(), 0);
  ASSERT_NE(g_pTestGfx, nullptr);
  EXPECT_STREQ(g_pTestGfx->name, "TestGfx");
  int map = 0;
  g_pTestGfx->AddDrawable(Shape(0, 5.0f, 5.0f, 0.5f));
  auto page = std::make_unique<CDebugNode>("Page", nullptr);
  // The second page hangs below the first, so its element is found only if the walk goes down into
  // child pages.
  auto sub = std::make_unique<CDebugNode>("Sub", page.get());
  auto onPage = std::make_unique<CDebugGfxElement>("OnPage", page.get(), true);
  auto onSub = std::make_unique<CDebugGfxElement>("OnSub", sub.get(), true);
  onPage->alwaysVisible = onSub->alwaysVisible = 1;
  onPage->AddDrawable(Shape(1, 5.0f, 5.0f, 0.5f));
  onSub->AddDrawable(Shape(2, 5.0f, 5.0f, 0.5f));
  g_MoneyTycoon.DeleteAll();
  // A fixed clock gives the note the same time when it is added and when it is drawn, so its age
  // cannot make the result vary from run to run.
  g_MoneyTycoon.SetClock([]() -> DWORD { return 5000; });
  // Just one amount is not zero, so the note yields a single text, "+25".
  const float amounts[4] = {25.0f, 0.0f, 0.0f, 0.0f};
  g_MoneyTycoon.AddNote(amounts, &map, Vec3{1.0f, 2.0f, 3.0f}, false);
  m_Renderer.Draw(m_View, &map);
  // The order is the money note, the test element, the page's element and then the child page's
  // element; the mesh numbers 0, 1 and 2 tell the last three apart.
  ASSERT_EQ(m_Target.calls.size(), 4u);
  EXPECT_EQ(m_Target.calls[0].what, "text");
  EXPECT_EQ(m_Target.calls[0].text, "+25");
  EXPECT_EQ(m_Target.calls[1].index, 0);
  EXPECT_EQ(m_Target.calls[2].index, 1);
  EXPECT_EQ(m_Target.calls[3].index, 2);
  // The notes and their clock are global and would otherwise carry over into later tests.
  g_MoneyTycoon.DeleteAll();
  g_MoneyTycoon.SetClock(nullptr);
  // Elements go before the pages that own them and the child page before its parent, all while the
  // centre still exists.
  onSub.reset();
  onPage.reset();
  sub.reset();
  page.reset();
  ASSERT_EQ(ReleaseDebugCenter(), 0);
  EXPECT_EQ(g_pTestGfx, nullptr);
  // Without the centre only the notes could draw.
  m_Target.calls.clear();
  // The notes were deleted above, so even the source that does not need the centre has nothing to
  // draw.
  m_Renderer.Draw(m_View, &map);
  EXPECT_TRUE(m_Target.calls.empty());
}

TEST_F(DebugShapeRendererTest, ThePlayersListsComeFirstThenTheServersTestGfxAndTheVisualControls) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  int map = 0;
  // Each list tells itself by the colour of its boxes.
  const CDebugDrawable box = Shape(0, 5.0f, 5.0f, 0.5f);
  // Copies the common box and gives it the colour by which the order check below recognises its
  // list.
  auto add = [&](CDebugGfxElement* element, DWORD colour) {
    CDebugDrawable d = box;
    d.colour = colour;
    element->AddDrawable(d);
  };
  add(GetPlayerDebugList(0)->GetElement("Land"), 0xFF000001u);
  // A second element in the same list shows that a player's elements are drawn in the order they
  // were made.
  add(GetPlayerDebugList(0)->GetElement("Army"), 0xFF000011u);
  // The same name, any case: the same element.
  EXPECT_EQ(GetPlayerDebugList(0)->GetElement("LAND"), GetPlayerDebugList(0)->FindElement("land"));
  CDebugGfxElement* off = GetPlayerDebugList(7)->GetElement("Land");
  // The shape goes in before the switch is turned off, since an element that is off takes nothing.
  // The box is therefore in the list, and its absence below comes from the drawing.
  add(off, 0xFF000002u);
  off->enabled = 0;
  add(GetPlayerDebugList(14)->GetElement("Base"), 0xFF000003u);
  // Numbers just below and just past the valid range give null, and so does asking a list for an
  // element without a name.
  EXPECT_EQ(GetPlayerDebugList(-1), nullptr);
  EXPECT_EQ(GetPlayerDebugList(kPlayerDebugListCount), nullptr);
  EXPECT_EQ(GetPlayerDebugList(0)->GetElement(nullptr), nullptr);
  CDebugGfxElement server("Server", nullptr, true);
  server.alwaysVisible = 1;
  add(&server, 0xFF000004u);
  // The source list keeps a plain pointer to this local element, which is why it is reset before
  // the test ends.
  g_DebugShapeSources.pServer = &server;
  g_pTestGfx->AddDrawable(Shape(0, 5.0f, 5.0f, 0.5f, 0xFF000005u));
  add(&g_W3EntityControl.GetDebugShapes(), 0xFF000006u);
  m_Renderer.Draw(m_View, &map);
  std::vector<DWORD> colours;
  for (const SShapeCall& c : m_Target.calls) colours.push_back(c.colour);
  // Players come in rising order, then the server, the test element and the visual controls.
  // Colour 0xFF000002 is missing because player 7's element is off.
  EXPECT_EQ(colours,
            (std::vector<DWORD>{0xFF000001u, 0xFF000011u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u}));
  // These sources, the player lists and the visual controls are global, so they are emptied here
  // for the tests that follow.
  g_DebugShapeSources = SDebugShapeSources();
  for (int player : {0, 7, 14}) GetPlayerDebugList(player)->Clear();
  g_W3EntityControl.GetDebugShapes().Clear();
  // Clear on a player's list removes the elements themselves, not just the shapes in them.
  EXPECT_TRUE(GetPlayerDebugList(0)->GetElements().empty());
  ASSERT_EQ(ReleaseDebugCenter(), 0);
}

// Each kind of page keeps its drawings as graphics elements of its own: the
// drawer draws one while the centre is on, its page shown and the element
// switched on, and not otherwise.
TEST_F(DebugShapeRendererTest, ThePagesDrawingsAreTheirGraphicsElementsDrawnWhileVisible) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  {
    // The inner block destroys the drawer and the pages before the centre is released, as the
    // pages are bound to it.
    CDebugShapeRenderer drawer;
    drawer.SetTarget(&m_Target);
    ASSERT_EQ(drawer.Init(nullptr, nullptr), 0u);
    CShapeDebugPage shape(nullptr);
    CAreaDebugPage area(nullptr, nullptr);
    CSightDebugNode sight(nullptr);
    CAttackDebugNode attack("Attack", nullptr);
    CMovePathPage move(nullptr);
    CFormationPage formation(nullptr);
    CHostPage host(nullptr);
    struct SCase {
      CDebugNode* page;
      CDebugGfxElement* element;
    };
    // Each page is paired with one of its elements, taken through the page's own getter, so that
    // one loop can put them all through the same steps.
    const SCase cases[] = {
        {&shape, shape.GetDrawing(CShapeDebugPage::kSpiral)},
        {&area, area.GetDrawing(CAreaDebugPage::kXRadius)},
        {&sight, sight.GetDrawing(CSightDebugNode::kFog)},
        {&attack, attack.GetMassTarget()},
        {&move, move.GetPathTest()},
        {&formation, formation.GetTargetPoses()},
        {&host, host.GetEntryPoints()},
    };
    int map = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const SCase& c = cases[i];
      ASSERT_NE(c.element, nullptr) << i;
      // The owner link is what ties the element's visibility to its page, so it is checked before
      // the visibility is tried.
      EXPECT_EQ(c.element->owner, c.page) << i;
      EXPECT_EQ(c.element->kind, CDebugElement::kKindGfx) << i;
      // One colour per page, so a shape drawn from the wrong element would show up as a wrong
      // colour.
      const DWORD colour = 0xFF000001u + static_cast<DWORD>(i);
      // Draws just this element, without the walk over the tree, and returns the colours that came
      // out.
      const auto drawn = [&]() {
        m_Target.calls.clear();
        drawer.DrawList(m_View, c.element, &map);
        std::vector<DWORD> colours;
        for (const SShapeCall& call : m_Target.calls) colours.push_back(call.colour);
        return colours;
      };
      // Switched on, but the centre is off: nothing is taken.
      c.element->enabled = 1;
      c.element->AddShape(nullptr, 10.0f, 10.0f, 0.0f, 1.0f, colour);
      EXPECT_TRUE(c.element->GetDrawables().empty()) << i;
      // Both are needed before the element counts as visible: the centre switched on and this page
      // the current one.
      g_pDebugControl->SwitchOn();
      g_pDebugControl->SetCurrentPage(c.page);
      c.element->AddShape(nullptr, 10.0f, 10.0f, 0.0f, 1.0f, colour);
      // A single colour comes back, which also shows that the shape offered while the centre was
      // off was not kept for later.
      EXPECT_EQ(drawn(), (std::vector<DWORD>{colour})) << i;
      // Another page shown, or the element switched off: not drawn.
      g_pDebugControl->SetCurrentPage(g_pDebugControl->GetRoot());
      // The shape is still stored; what hides it is that another page is the current one.
      EXPECT_TRUE(drawn().empty()) << i;
      g_pDebugControl->SetCurrentPage(c.page);
      c.element->enabled = 0;
      EXPECT_TRUE(drawn().empty()) << i;
      // The element is switched on again first, so that the next empty result can come from the
      // centre alone.
      c.element->enabled = 1;
      g_pDebugControl->SwitchOff();
      EXPECT_TRUE(drawn().empty()) << i;
    }
    // The drawer walks the tree: every visible graphics element of every
    // page is drawn, the shown page refilled first (a page whose update
    // finds nothing selected leaves its element as it was).
    g_pDebugControl->SwitchOn();
    // After the loop the elements are all switched on and still hold their shapes, so only the
    // choice of page decides. The move page is the case at index 4, hence the colour 0xFF000001 +
    // 4 = 0xFF000005.
    g_pDebugControl->SetCurrentPage(&move);
    m_Target.calls.clear();
    drawer.Draw(m_View, &map);
    // A set is used because the check is about which elements were drawn, not how often or in what
    // order.
    std::set<DWORD> colours;
    for (const SShapeCall& call : m_Target.calls) colours.insert(call.colour);
    EXPECT_EQ(colours, (std::set<DWORD>{0xFF000005u}));
    // The control holds a pointer to the current page, so it is cleared before the pages leave the
    // block.
    g_pDebugControl->SetCurrentPage(nullptr);
    g_pDebugControl->SwitchOff();
  }
  ASSERT_EQ(ReleaseDebugCenter(), 0);
}

TEST_F(DebugShapeRendererTest, AModelShapeWithoutADrawerAndWithoutATypeDrawsNothing) {
  // This renderer gets neither a target nor a model drawer, so the calls in the loop have to
  // return without using either.
  CDebugShapeRenderer plain;
  CDebugDrawable model = Shape(5, 5.0f, 5.0f, 0.5f);
  // A negative number, zero and a number too large for 16 bits. There is no output to compare;
  // getting through the calls is the test.
  for (LONG value : {-1L, 0L, 70000L}) {
    model.value = value;
    plain.DrawDrawable(model);
  }
  LONG drawnType = 0;
  float drawnScale = 0.0f;
  // With a drawer set, the model is passed on even though there is still no target. Size 0.5
  // arrives as scale 2.0, the same as through the target.
  plain.SetModelDrawer([&](LONG type, const D3DVECTOR&, float scale, DWORD) { drawnType = type, drawnScale = scale; });
  model.value = 12;
  plain.DrawDrawable(model);
  EXPECT_EQ(drawnType, 12);
  EXPECT_EQ(drawnScale, 2.0f);
}

TEST_F(DebugShapeRendererTest, ThePagesCanvasKeepsEachElementsShapesInCellsUntilCleared) {
  std::vector<std::unique_ptr<CDebugGfxElement>> elements;
  CDebugGfxCanvas canvas;
  // Every slot is filled, so a shape that lands in the wrong element is kept there and shows in
  // the counts.
  for (int i = 0; i < CDebugGfxCanvas::kElements; ++i) {
    elements.push_back(std::make_unique<CDebugGfxElement>("Drawing", nullptr, true));
    elements.back()->alwaysVisible = 1;
    canvas.SetElement(i, elements.back().get());
  }
  // One past the last slot: the call must be ignored and not write beyond the canvas.
  canvas.SetElement(CDebugGfxCanvas::kElements, elements[0].get());
  EXPECT_EQ(canvas.GetElement(CDebugGfxCanvas::kElements), nullptr);
  EXPECT_EQ(canvas.GetElement(-1), nullptr);
  const auto shapes = [&](int i) -> const std::vector<CDebugDrawable>& { return elements[i]->GetDrawables(); };
  // Canvas positions and sizes are in half cells; shapes in cells, sizes
  // times 0.25.
  const Vec3 at{10.0f, 6.0f, 1.5f}, to{14.0f, 2.0f, 2.5f};
  // Three elements get two shapes each from the same point, so the position check in the loop
  // below holds for all six.
  canvas.Marker(0, at, 0.5f, 0xFF000001u, nullptr);
  canvas.Line(0, at, to, 2.0f, 0xFF000002u);
  canvas.Label(1, at, std::string(300, 'x').c_str(), 3.0f, 0xFF000003u);
  canvas.Circle(1, at, 4.0f, 0xFF000004u);
  canvas.Flag(2, at, 2.0f, 0xFF000005u);
  canvas.Arrow(2, at, to, 1.0f, 0xFF000006u);
  // Outside the elements, or at no finite place: nothing.
  canvas.Marker(-1, at, 1.0f, 0xFF0000FFu, nullptr);
  canvas.Marker(CDebugGfxCanvas::kElements, at, 1.0f, 0xFF0000FFu, nullptr);
  // Element 3 is a valid slot, so these two are refused for their position alone: one has NaN for
  // x, the other an infinite y.
  canvas.Marker(3, Vec3{std::nanf(""), 1.0f, 0.0f}, 1.0f, 0xFF0000FFu, nullptr);
  canvas.Marker(3, Vec3{1.0f, INFINITY, 0.0f}, 1.0f, 0xFF0000FFu, nullptr);
  EXPECT_TRUE(shapes(3).empty());
  struct SCase {
    int element;
    size_t index;
    BYTE kind;
    float size;
    DWORD colour;
  };
  // The sizes given are quartered: 0.5 to 0.125, 2 to 0.5 and 4 to 1. The label's 3 is not used,
  // as texts are stored with size 1. The arrow's 1 stays 1, because there the size multiplies the
  // vector's length.
  const SCase cases[] = {{0, 0, 0, 0.125f, 0xFF000001u}, {0, 1, 7, 0.5f, 0xFF000002u}, {1, 0, 6, 1.0f, 0xFF000003u},
                         {1, 1, 4, 1.0f, 0xFF000004u},   {2, 0, 1, 0.5f, 0xFF000005u}, {2, 1, 3, 1.0f, 0xFF000006u}};
  for (const SCase& c : cases) {
    ASSERT_EQ(shapes(c.element).size(), 2u) << c.element;
    const CDebugDrawable& d = shapes(c.element)[c.index];
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.x, 5.0f);
    EXPECT_EQ(d.y, 3.0f);
    EXPECT_EQ(d.height, 1.5f);
    EXPECT_EQ(d.size, c.size) << int(c.kind);
    EXPECT_EQ(d.colour, c.colour);
    // Canvas shapes belong to no map and are therefore drawn with any.
    EXPECT_EQ(d.owner, nullptr);
  }
  const CDebugDrawable& line = shapes(0)[1];
  // The end is halved like the start, (14, 2) to (7, 1), and its height 2.5 is kept.
  EXPECT_EQ(line.x2, 7.0f);
  EXPECT_EQ(line.y2, 1.0f);
  EXPECT_EQ(line.height2, 2.5f);
  EXPECT_EQ(shapes(1)[0].text, std::string(CDebugDrawable::kMaxText, 'x'));
  EXPECT_EQ(shapes(1)[1].flag, 0);  // the four rings, of radius 2 x 1.0 = the half cells' 4 / 2
  const CDebugDrawable& arrow = shapes(2)[1];
  // The arrow stores the way to its end, not the end itself: (14 - 10) / 2 = 2, (2 - 6) / 2 = -2,
  // and the height difference 2.5 - 1.5 = 1 without halving.
  EXPECT_EQ(arrow.direction[0], 2.0f);
  EXPECT_EQ(arrow.direction[1], -2.0f);
  EXPECT_EQ(arrow.direction[2], 1.0f);
  // The arrow picture runs from the start to the end: its middle halfway.
  const std::vector<SShapeCall> calls = DrawOne(arrow);
  ASSERT_EQ(calls.size(), 1u);
  // Half the vector (2, -2) added to the start (5, 3) gives (6, 2).
  EXPECT_EQ(calls[0].x, 6.0f);
  EXPECT_EQ(calls[0].z, 2.0f);
  canvas.Clear(1);
  // A number outside the slots is ignored, so the other elements keep their two shapes.
  canvas.Clear(99);
  EXPECT_TRUE(shapes(1).empty());
  EXPECT_EQ(shapes(0).size(), 2u);
  EXPECT_EQ(shapes(2).size(), 2u);
}

// The game server's debug component draws its occupancy and bridge marks as
// graphics elements of its page "Misc": drawn while that page is shown with
// the element switched on.
TEST_F(DebugShapeRendererTest, TheServersDebugMarksAreGraphicsElementsOfItsMiscPage) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  // The globals are set up before the server is built, and the end of the test takes things down
  // in reverse: server, globals, centre.
  NGameServerGlobals::Init();
  auto server = std::make_unique<GameServer>("GameServerMain", nullptr, 0, nullptr);
  // Building the server is what makes its debug component available through the global pointer.
  ASSERT_NE(g_pGameServerDebug, nullptr);
  {
    CDebugShapeRenderer drawer;
    drawer.SetTarget(&m_Target);
    ASSERT_EQ(drawer.Init(nullptr, nullptr), 0u);
    int map = 0;
    // Goes through the whole Draw and its walk over the tree, so the marks are drawn only if their
    // page can be reached from the centre.
    const auto drawn = [&]() {
      m_Target.calls.clear();
      drawer.Draw(m_View, &map);
      std::vector<DWORD> colours;
      for (const SShapeCall& c : m_Target.calls) colours.push_back(c.colour);
      return colours;
    };
    CDebugGfxElement* bridge = g_pGameServerDebug->GetBridgeMarks();
    ASSERT_NE(bridge, nullptr);
    // The getter and the lookup by name have to lead to the same element, or a switch would act on
    // something other than what is drawn.
    EXPECT_EQ(g_pGameServerDebug->GetSwitch("DebugGfxBridge"), bridge);
    CDebugNode* misc = bridge->owner;
    ASSERT_NE(misc, nullptr);
    // The lookup returns a more general type, and the cast gives null if the switch is not a
    // graphics element.
    auto* ground = dynamic_cast<CDebugGfxElement*>(g_pGameServerDebug->GetSwitch("GroundOcc"));
    auto* air = dynamic_cast<CDebugGfxElement*>(g_pGameServerDebug->GetSwitch("AirOcc"));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(ground->owner, misc);
    EXPECT_EQ(air->owner, misc);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(misc);
    // The switches are set before the shapes are added, because an element that is off drops what
    // it is offered.
    ground->enabled = 1;
    bridge->enabled = 1;
    ground->AddShape(nullptr, 10.0f, 10.0f, 0.0f, 0.5f, 0xFF000002u);
    bridge->AddShape(nullptr, 10.0f, 10.0f, 1.0f, 0.3f, 0xFF000004u);
    // "AirOcc" switched off takes nothing.
    air->AddShape(nullptr, 10.0f, 10.0f, 0.0f, 0.5f, 0xFF000003u);
    EXPECT_TRUE(air->GetDrawables().empty());
    // Exactly these two and in this order, so no other element in the tree may draw anything here.
    EXPECT_EQ(drawn(), (std::vector<DWORD>{0xFF000002u, 0xFF000004u}));
    // Another page shown: the marks drawn last stay undrawn.
    g_pDebugControl->SetCurrentPage(g_pDebugControl->GetRoot());
    EXPECT_TRUE(drawn().empty());
    g_pDebugControl->SetCurrentPage(nullptr);
    // The current page was cleared just before, so this last check has neither a shown page nor a
    // centre that is on.
    g_pDebugControl->SwitchOff();
    EXPECT_TRUE(drawn().empty());
  }
  server.reset();
  NGameServerGlobals::Release();
  ASSERT_EQ(ReleaseDebugCenter(), 0);
}

namespace {

// Gives the page a selection and a mouse position set by the test. The entity pointer is borrowed,
// and null means that nothing is selected.
struct SFixedVectorSource : IVectorDebugSource {
  const SEntity* entity = nullptr;
  Vec3 mouse{0.0f, 0.0f, 0.0f};
  const SEntity* GetSelectedEntity() override { return entity; }
  Vec3 GetMouseMapPos() override { return mouse; }
};

}  // namespace

// The shown vector page draws its arrow and text afresh each frame through
// its own graphics elements; once the centre is off they are not drawn.
TEST_F(DebugShapeRendererTest, TheShownVectorPageIsRefilledAndDrawnFromItsElements) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  {
    SEntity entity{};
    // Positions are in half cells. The mouse set below lies 4 half cells to the right, so the page
    // has the vector (4, 0) to show.
    entity.fpCenterPos = {10.0f, 20.0f, 3.0f};
    SFixedVectorSource source;
    source.entity = &entity;
    source.mouse = {14.0f, 20.0f, 0.0f};
    CVectorDebugPage page(nullptr, &source);
    page.GetEighth()->enabled = 0;
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(&page);
    int map = 0;
    // Nothing was added by hand: Draw has the shown page fill its elements first and then draws
    // them.
    m_Renderer.Draw(m_View, &map);
    // The shaft and two barbs to the tip, then the text there; world
    // positions are (x, height, -y) of the stored halves.
    ASSERT_EQ(m_Target.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(m_Target.calls[i].what, "line") << i;
      EXPECT_EQ(m_Target.calls[i].colour, 0xFFFFFFFFu);
      // The sum 7 + 3 - 10 is 0. The tip is the mouse position halved, but at the entity's height
      // 3 and not at the mouse's 0.
      EXPECT_FLOAT_EQ(m_Target.calls[i].size, 7.0f + 3.0f - 10.0f) << i;  // tip (7, 3, -10)
    }
    // Only the first line, the shaft, starts at the entity's centre: (10, 20, 3) becomes (5, 3,
    // -10).
    EXPECT_EQ(m_Target.calls[0].x, 5.0f);
    EXPECT_EQ(m_Target.calls[0].y, 3.0f);
    EXPECT_EQ(m_Target.calls[0].z, -10.0f);
    EXPECT_EQ(m_Target.calls[3].what, "text");
    // The text gives the vector in half cells, 14 - 10 = 4, although the arrow itself is drawn
    // with halved positions.
    EXPECT_EQ(m_Target.calls[3].text, "vector: 4.00, 0.00 Quarter: 3");
    EXPECT_EQ(m_Target.calls[3].x, 7.0f);
    // The mouse moved: the next frame draws the new arrow only.
    source.mouse = {10.0f, 24.0f, 0.0f};
    m_Target.calls.clear();
    m_Renderer.Draw(m_View, &map);
    // Four calls again and not eight: the refill has to clear the last frame's shapes, or old
    // arrows would pile up.
    ASSERT_EQ(m_Target.calls.size(), 4u);
    EXPECT_EQ(m_Target.calls[3].text, "vector: 0.00, 4.00 Quarter: 1");
    m_Target.calls.clear();
    g_pDebugControl->SwitchOff();
    m_Renderer.Draw(m_View, &map);
    // The elements may still hold shapes from the last frame, but with the centre off they are
    // neither refilled nor drawn.
    EXPECT_TRUE(m_Target.calls.empty());
    // The page is a local of this block, so the control must let go of it before the block ends.
    g_pDebugControl->SetCurrentPage(nullptr);
  }
  ASSERT_EQ(ReleaseDebugCenter(), 0);
}
