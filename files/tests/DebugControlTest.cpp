// The debug control's lines, menu, selection and toggling commands, the
// graphics elements' stored shapes and the developer's error box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/MeasureSystem.h"
#include "files/Console.h"
#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "files/DebugMonitor.h"
#include "files/XxxStringList.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// A monitor, a measure system and a console around a fresh debug centre.
class DebugControlTest : public ::testing::Test {
 protected:
  // The control comes last because its three lines, its measure and its commands live in the
  // monitor, the measure system and the console made before it. TearDown releases it first for the
  // same reason.
  void SetUp() override {
    ASSERT_EQ(CreateDebugMonitor(), 0u);
    ASSERT_EQ(CreateMeasureSystem(), 0);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(CreateDebugCenter(), 0);
    control = g_pDebugControl;
  }
  void TearDown() override {
    ReleaseDebugCenter();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    DeleteMeasureSystem();
    ReleaseDebugMonitor();
  }
  std::string Line(int n) const {
    const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(n);
    // A number without a line gives "<free>", so a wrong number fails the comparison and does not
    // dereference null.
    return line != nullptr ? line->text : "<free>";
  }
  // Calls the handler directly with the argument layout of a typed command: argv[0] is the
  // command's name. A null number passes a count of 1, as when the command is typed without an
  // argument.
  void Select(const char* number) {
    const char* argv[2] = {"dbg_Select", number};
    CDebugControl::SelectCommand(number != nullptr ? 2 : 1, argv, control);
  }
  // Works like Select: a null name gives the bare command, and the array's null second entry lies
  // outside the count.
  void Toggle(const char* name) {
    const char* argv[2] = {"dbg_Toggle", name};
    CDebugControl::ToggleCommand(name != nullptr ? 2 : 1, argv, control);
  }

  CDebugControl* control = nullptr;
};

TEST_F(DebugControlTest, TheThreeLinesSitWhereTheyShouldAndSwitchingOffBlanksThem) {
  struct SCase {
    int line;
    LONG left, top, right, bottom;
  };
  const SCase cases[] = {{control->GetPathLine(), 200, 50, 1400, 350},
                         {control->GetMenuLine(), 25, 100, 325, 1000},
                         {control->GetTextLine(), 300, 150, 1500, 1050}};
  for (const SCase& c : cases) {
    const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(c.line);
    ASSERT_NE(line, nullptr) << c.line;
    EXPECT_EQ(line->left, c.left);
    EXPECT_EQ(line->top, c.top);
    EXPECT_EQ(line->right, c.right);
    EXPECT_EQ(line->bottom, c.bottom);
  }
  control->SwitchOn();
  // Think is what prints the path, so it has to run before the line is read. The test has selected
  // nothing, and the path starts at the root.
  control->Think();
  EXPECT_EQ(Line(control->GetPathLine()), "Root/");
  // Switching off writes the blanks at once; the checks below need no further Think.
  control->SwitchOff();
  EXPECT_EQ(Line(control->GetPathLine()), " ");
  EXPECT_EQ(Line(control->GetMenuLine()), "  ");
  EXPECT_EQ(Line(control->GetTextLine()), " ");
  // Off, Think prints nothing.
  const DWORD prints = g_pDebugMonitor->GetPrintCount();
  control->Think();
  EXPECT_EQ(g_pDebugMonitor->GetPrintCount(), prints);
  // The control's lines go with it.
  const int path = control->GetPathLine();
  // The control dangles from here on, which is why its line number was read beforehand. TearDown
  // calls the release again, so releasing twice must be harmless.
  ReleaseDebugCenter();
  EXPECT_FALSE(g_pDebugMonitor->IsLineValid(path));
}

TEST_F(DebugControlTest, ThePathNamesTheSelectionAndItsSubIdPicksTheShownPage) {
  CDebugNode units("Units", nullptr);
  CDebugNode first("First", &units);
  CDebugNode second("Second", &units);
  first.key = 1;
  second.key = 3;
  LONG which = 3;
  // The page keeps the address of the variable, not its value. Later assignments to which
  // therefore take effect at the next Think without another call.
  units.subId = &which;
  control->SetSelected(&units);
  control->SwitchOn();
  control->Think();
  EXPECT_EQ(Line(control->GetPathLine()), "Root/Units/  SubId: 3");
  // Key 3 belongs to the second child, so that child is shown although the path and the selection
  // still name its parent.
  EXPECT_EQ(control->GetCurrentPage(), &second);
  EXPECT_TRUE(second.IsActive());
  which = 1;
  control->Think();
  EXPECT_EQ(control->GetCurrentPage(), &first);
  // Only the shown page is active: replacing it with the first child makes the second one
  // inactive.
  EXPECT_FALSE(second.IsActive());
  which = 7;  // no child of that key: nothing shown
  control->Think();
  EXPECT_EQ(control->GetCurrentPage(), nullptr);
  // With no shown page the menu is the empty string, unlike the two blanks that SwitchOff leaves.
  EXPECT_EQ(Line(control->GetMenuLine()), "");
}

TEST_F(DebugControlTest, TheMenuListsChildrenThenElementsWithTheirState) {
  CDebugNode page("Page", nullptr);
  CDebugNode alpha("Alpha", &page);
  CDebugNode beta("Beta", &page);
  CDebugTextElement text("Listing", &page, true, 0);
  CDebugGfxElement gfx("Arrows", &page, false);
  text.Printf("hp %d", 40);
  control->SetSelected(&page);
  control->SwitchOn();
  control->Think();
  // One numbering runs through both groups: children take 1 and 2, and the elements carry on with
  // 3 and 4. Entry 0 leads to the parent. These are the numbers that dbg_Select takes, so a change
  // in the order here changes what a typed number does.
  EXPECT_EQ(Line(control->GetMenuLine()),
            " 0: Up one level\n \n"
            " 1:Alpha \n"
            " 2:Beta \n"
            "\nDebugElements \n"
            " 3:Listing On\n"
            " 4:Arrows Off\n");
  EXPECT_EQ(Line(control->GetTextLine()), "hp 40\n");
  std::string bare;
  // This page has neither children nor elements, so the element heading is left out too and only
  // the way up remains.
  alpha.PrintMenu(bare);
  EXPECT_EQ(bare, " 0: Up one level\n \n");
}

TEST_F(DebugControlTest, SelectingWalksTheTreeAndTogglesElementsByNumber) {
  CDebugNode page("Page", nullptr);
  CDebugNode childA("A", &page);
  CDebugNode childB("B", &page);
  CDebugTextElement text1("Text1", &page, true, 0);
  CDebugTextElement text2("Text2", &page, false, 0);
  CDebugGfxElement gfx("Gfx", &page, true);
  control->SwitchOn();
  control->Think();
  struct SCase {
    const char* argument;
    const CDebugNode* selected;
  };
  // From the root: the page is child 1; numbers that are not selections.
  const SCase walk[] = {{"0", control->GetRoot()}, {"2", control->GetRoot()}, {nullptr, control->GetRoot()},
                        {"x", control->GetRoot()}, {"-1", control->GetRoot()}, {"1x", control->GetRoot()},
                        {"99999999999999999999", control->GetRoot()}, {"", control->GetRoot()},
                        {"1", &page}};
  // All rows but the last must leave the root selected, so they can run one after another. At the
  // root 0 has no parent to go to, and 2 names no child page. "1x" would select the page if
  // trailing characters were ignored, and 99999999999999999999 does not fit in 64 bits.
  for (const SCase& c : walk) {
    Select(c.argument);
    EXPECT_EQ(control->GetSelected(), c.selected) << (c.argument != nullptr ? c.argument : "(none)");
  }
  // Think brings the shown page in line with the new selection, so that the numbers below refer to
  // this page: children 1 and 2, elements 3 to 5.
  control->Think();
  ASSERT_EQ(control->GetCurrentPage(), &page);
  // 4 is the second element: the text becomes visible and the other text
  // element goes off; the graphics element stays as it is.
  Select("4");
  EXPECT_EQ(text2.enabled, 1);
  EXPECT_EQ(text1.enabled, 0);
  EXPECT_EQ(gfx.enabled, 1);
  // 5 is the graphics element. It toggles on its own, and the text element switched on before
  // stays on.
  Select("5");
  EXPECT_EQ(gfx.enabled, 0);
  EXPECT_EQ(text2.enabled, 1);
  Select("6");  // past the elements: nothing
  EXPECT_EQ(control->GetSelected(), &page);
  // 2 is a child again, not an element, so this moves the selection down and toggles nothing.
  Select("2");
  EXPECT_EQ(control->GetSelected(), &childB);
  Select("0");
  EXPECT_EQ(control->GetSelected(), &page);
  Select("0");
  // The 0 before this one went from the page to the root; this one is given at the root, which has
  // no parent, and changes nothing.
  Select("0");
  EXPECT_EQ(control->GetSelected(), control->GetRoot());
}

TEST_F(DebugControlTest, ToggleByNameSelectsPagesAndSwitchesElementsOn) {
  CDebugNode units("Units", nullptr);
  CDebugNode moves("Moves", &units);
  CDebugGfxElement paths("Paths", &moves, false);
  struct SCase {
    const char* name;
    const CDebugNode* selected;
  };
  // The rows build on each other. Names match in any case, an element's name selects the page that
  // holds it, and an unknown or absent name keeps the selection of the row before: the last
  // "nothing" still finds units selected.
  const SCase cases[] = {{nullptr, control->GetRoot()}, {"nothing", control->GetRoot()},
                         {"MOVES", &moves}, {"paths", &moves}, {"units", &units}, {"nothing", &units}};
  for (const SCase& c : cases) {
    Toggle(c.name);
    EXPECT_TRUE(control->IsOn());
    EXPECT_EQ(control->GetSelected(), c.selected) << (c.name != nullptr ? c.name : "(none)");
    Toggle(c.name);  // on: switches off whatever the name
    EXPECT_FALSE(control->IsOn());
  }
  // Switched on by its name in the fourth row. The toggles that followed switched the control off
  // and on but left the element enabled.
  EXPECT_EQ(paths.enabled, 1);
}

TEST_F(DebugControlTest, DeletingTheShownSelectedPageLeavesTheRootSelectedAndShown) {
  auto page = std::make_unique<CDebugNode>("Page", nullptr);
  control->SetSelected(page.get());
  control->SwitchOn();
  control->Think();
  ASSERT_EQ(control->GetCurrentPage(), page.get());
  // The page dies while it is both selected and shown. The control has to let go of both pointers
  // here, or the Think below would read freed memory.
  page.reset();
  EXPECT_EQ(control->GetSelected(), control->GetRoot());
  EXPECT_EQ(control->GetCurrentPage(), control->GetRoot());
  control->Think();
  EXPECT_EQ(Line(control->GetPathLine()), "Root/");
}

TEST_F(DebugControlTest, LongTextsAreCutAtTheirLastWholeLine) {
  // A path deeper than 511 characters, a menu past 14,999 and a text past
  // 4,095.
  std::vector<std::unique_ptr<CDebugNode>> chain;
  const std::string name(100, 'n');
  CDebugNode* parent = nullptr;
  // Eight nested names of 100 characters, each with a slash, come to 5 + 8 * 101 = 813 characters
  // after "Root/" is counted, well past the 511 kept.
  for (int i = 0; i < 8; ++i) {
    chain.push_back(std::make_unique<CDebugNode>(name.c_str(), parent));
    parent = chain.back().get();
  }
  std::vector<std::unique_ptr<CDebugNode>> children;
  const std::string wide(200, 'c');
  // The names alone make 80 * 200 = 16,000 characters, so the menu overflows while it is still
  // listing children.
  for (int i = 0; i < 80; ++i) children.push_back(std::make_unique<CDebugNode>(wide.c_str(), parent));
  CDebugTextElement text("Text", parent, true, 0);
  // The format pads each number to 100 digits; with its line break every line takes 101
  // characters, 5,050 for all 50.
  for (int i = 0; i < 50; ++i) text.Printf("%0100d", i);
  control->SetSelected(parent);
  control->SwitchOn();
  control->Think();
  const std::string path = Line(control->GetPathLine());
  // The path has no line break to cut at, so it is filled right up to its limit.
  EXPECT_EQ(path.size(), 511u);
  EXPECT_EQ(path.compare(0, 5, "Root/"), 0);
  const std::string menu = Line(control->GetMenuLine());
  EXPECT_LE(menu.size(), 14999u);
  // Cutting at a whole line loses at most part of one entry. An entry is 200 characters of name
  // plus its number, colon, blank and line break, which stays within the margin of 210.
  EXPECT_GT(menu.size(), 14999u - 210u);
  EXPECT_EQ(menu.back(), '\n');
  // Elements are listed after the children, so the cut comes before their heading.
  EXPECT_EQ(menu.find("DebugElements"), std::string::npos);
  const std::string body = Line(control->GetTextLine());
  // 40 lines of 101 characters are 4,040; a 41st would make 4,141 and go past 4,095.
  EXPECT_EQ(body.size(), 40u * 101u);
  EXPECT_EQ(body.back(), '\n');
}

TEST_F(DebugControlTest, WholeLineCutsAtTheLimitAndOnePast) {
  struct SCase {
    const char* text;
    std::size_t limit;
    const char* kept;
  };
  // At limit 6 the text fits exactly. At 5 the second line would lose its break, so the whole line
  // goes and 3 characters stay. Where no break lies within the limit, the characters are kept up
  // to the limit itself: 2 keeps "ab".
  const SCase cases[] = {{"ab\ncd\n", 6, "ab\ncd\n"}, {"ab\ncd\n", 5, "ab\n"}, {"ab\ncd\n", 2, "ab"},
                         {"abcdef", 4, "abcd"}};
  for (const SCase& c : cases) {
    std::string target;
    AppendWholeLines(target, c.text, c.limit);
    EXPECT_EQ(target, c.kept) << c.text << " " << c.limit;
  }
}

TEST_F(DebugControlTest, ThinkCountsOneCallWhileOn) {
  CMeasure* measure = control->GetMeasure();
  ASSERT_NE(measure, nullptr);
  EXPECT_STREQ(measure->GetName(), "DebugControl");
  EXPECT_EQ(measure->GetParent(), g_pMeasureSystem->GetMainLoop());
  // Called while the control is off and therefore not counted, so the three calls after SwitchOn
  // give exactly 3.
  control->Think();
  EXPECT_EQ(measure->GetTotalCalls(), 0.0f);
  control->SwitchOn();
  for (int i = 0; i < 3; ++i) control->Think();
  EXPECT_EQ(measure->GetTotalCalls(), 3.0f);
}

TEST_F(DebugControlTest, TheCommandsAndTheBindGroupAreRegistered) {
  const int select = g_pConsole->FindCommand(CDebugControl::kSelectCommandName);
  const int toggle = g_pConsole->FindCommand(CDebugControl::kToggleCommandName);
  // A known command has a number above zero; the check at the end of this test takes zero or less
  // as not found.
  ASSERT_GT(select, 0);
  ASSERT_GT(toggle, 0);
  EXPECT_EQ(g_pConsole->GetCommandFlags(select) & CONSOLE_FLAG_TESTER, CONSOLE_FLAG_TESTER);
  ASSERT_NE(control->GetBindGroup(), nullptr);
  EXPECT_STREQ(g_pConsole->GetBindGroupName(control->GetBindGroup()), "DebugCenter");
  {
    // The page lives only in this block. When dbg_Select runs below, the selection has already
    // fallen back to the root, and going up from there stays there.
    CDebugNode units("Units", nullptr);
    // Runs the command by name through the console, which also proves the registration; the Toggle
    // helper calls the handler without it.
    g_pConsole->ExecuteScript("dbg_Toggle Units", "", 0, false, false);
    EXPECT_TRUE(control->IsOn());
    EXPECT_EQ(control->GetSelected(), &units);
  }
  g_pConsole->ExecuteScript("dbg_Select 0", "", 0, false, false);
  EXPECT_EQ(control->GetSelected(), control->GetRoot());
  EXPECT_EQ(control->BindKey(0x74, "dbg_Toggle"), 0u);
  // Looked up in the control's own bind group, where BindKey has put the key.
  SKeyBinding* binding = g_pConsole->FindBinding(0x74, BIND_PRESS, control->GetBindGroup(), nullptr, false);
  ASSERT_NE(binding, nullptr);
  EXPECT_STREQ(binding->strText.GetText(), "dbg_Toggle");
  ReleaseDebugCenter();
  // The centre takes its commands with it. The console outlives it here, and a command left behind
  // would still be called with the deleted control as its context.
  EXPECT_LE(g_pConsole->FindCommand(CDebugControl::kSelectCommandName), 0);
}

TEST_F(DebugControlTest, TextElementsKeepTheirLastLinesUpToTheLimit) {
  CDebugNode page("Page", nullptr);
  CDebugTextElement text("Text", &page, true, 3);
  for (int i = 1; i <= 5; ++i) text.Printf("line %d", i);
  EXPECT_EQ(text.GetLineCount(), 3);
  std::string out;
  text.Output(out);
  EXPECT_EQ(out, "line 3\nline 4\nline 5\n");
  // A line without a format sign is copied too: the caller's buffer may go.
  {
    std::string passing = "gone";
    text.Printf("%s", passing.c_str());
  }
  out.clear();
  text.Output(out);
  EXPECT_EQ(out, "line 4\nline 5\ngone\n");
}

TEST(XxxStringList, ChainsUniqueTextsAndWalk) {
  CXxxStringList list;
  EXPECT_STREQ(list.GetMainChain().GetName(), "StringChain");
  EXPECT_STREQ(list.GetSecondChain().GetName(), "StringText");
  list.Add("Alpha");
  // Differs from "Alpha" only in case and so counts as already present.
  list.AddUnique("ALPHA");
  list.AddUnique("Beta");
  // Static, so the text outlives the list even if the list keeps no more than the pointer.
  static const char kBorrowed[] = "Gamma";
  list.AddBorrowed(kBorrowed);
  // Put straight into the second chain. The walk gives the main chain first and this one after it,
  // and AddUnique looks in both: the "delta" that follows is not added.
  list.GetSecondChain().AddTail(new CXxxStringItem("Delta", false));
  list.AddUnique("delta");
  std::vector<std::string> walked;
  list.StartWalk();
  while (const char* text = list.NextText()) walked.emplace_back(text);
  EXPECT_EQ(walked, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
  // A walk that has run to its end starts again from the first text.
  list.StartWalk();
  EXPECT_STREQ(list.NextText(), "Alpha");
  list.Clear();
  list.SetLimit(2);
  // With a limit of 2 the third text pushes out "One", the oldest.
  for (const char* text : {"One", "Two", "Three"}) list.Add(text);
  list.StartWalk();
  EXPECT_STREQ(list.NextText(), "Two");
  EXPECT_STREQ(list.NextText(), "Three");
  EXPECT_EQ(list.NextText(), nullptr);
  list.Clear();
  list.StartWalk();
  // An empty list ends its walk at the first call.
  EXPECT_EQ(list.NextText(), nullptr);
}

// ---------------------------------------------------------------- graphics elements

TEST_F(DebugControlTest, AddingNeedsAVisibleElementAndTestGfxAlwaysIs) {
  CDebugNode page("Page", nullptr);
  CDebugGfxElement gfx("Gfx", &page, true);
  // The element is enabled, but the control is still off and the page not shown, so the shape is
  // dropped.
  gfx.AddShape(nullptr, 2.0f, 4.0f, 1.0f, 1.0f, 0xFFu);
  EXPECT_TRUE(gfx.GetDrawables().empty());
  ASSERT_NE(g_pTestGfx, nullptr);
  EXPECT_STREQ(g_pTestGfx->name, "TestGfx");
  EXPECT_EQ(g_pTestGfx->enabled, 1);
  EXPECT_EQ(g_pTestGfx->GetOption(), 0);
  // Kept although the control is off: this element takes shapes without being on a shown page.
  g_pTestGfx->AddShape(nullptr, 2.0f, 4.0f, 1.0f, 1.0f, 0xFFu);
  EXPECT_EQ(g_pTestGfx->GetDrawables().size(), 1u);
  control->SetSelected(&page);
  control->SwitchOn();
  control->Think();
  // The same call as before is kept now that Think has made the element's page the shown one.
  gfx.AddShape(nullptr, 2.0f, 4.0f, 1.0f, 1.0f, 0xFFu);
  EXPECT_EQ(gfx.GetDrawables().size(), 1u);
  // Toggle returns the new state, and switching off also empties the list of shapes.
  EXPECT_FALSE(gfx.Toggle());
  EXPECT_TRUE(gfx.GetDrawables().empty());
  EXPECT_TRUE(gfx.Toggle());
  for (int i = 0; i < 40; ++i) gfx.AddShape1(nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0);
  const std::size_t capacity = gfx.GetDrawables().capacity();
  // The storage grows in whole steps of kGrowStep, whatever number of shapes asked for it.
  EXPECT_EQ(capacity % CDebugGfxElement::kGrowStep, 0u);
  gfx.Clear();
  EXPECT_TRUE(gfx.GetDrawables().empty());
  // Clear drops the shapes but keeps the storage, so filling the list again up to this size
  // allocates nothing.
  EXPECT_EQ(gfx.GetDrawables().capacity(), capacity);
}

TEST_F(DebugControlTest, EachKindStoresItsFields) {
  CDebugGfxElement& gfx = *g_pTestGfx;
  // Only the address counts: it has to come back as the first shape's owner.
  const int map = 0;
  gfx.AddShape(&map, 10.0f, 20.0f, 3.0f, 2.0f, 0x11u);
  gfx.AddShape1(nullptr, 10.0f, 20.0f, 3.0f, 2.0f, 0x22u);
  gfx.AddShape2(nullptr, 10.0f, 20.0f, 3.0f, 2.0f, 0x33u);
  gfx.AddFlagShape(nullptr, -4.0f, 6.0f, 0.5f, 8.0f, 0x44u, 1);
  gfx.AddValueShape(nullptr, 1.0f, 1.0f, 0.0f, 1042, 4.0f, 0x55u);
  gfx.AddText(nullptr, 8.0f, 2.0f, 1.0f, 0x66u, "hp %d", 12);
  const float from[3] = {2.0f, 4.0f, 1.0f}, to[3] = {6.0f, 8.0f, 2.0f};
  gfx.AddSegment(from, to, 4.0f, 0x77u);
  struct SCase {
    BYTE kind;
    const void* owner;
    float x, y, z, x2, y2, z2, size;
    DWORD colour;
  };
  // Positions are stored halved, sizes quartered and heights unchanged: x 10, y 20, height 3 and
  // size 2 become 5, 10, 3 and 0.5. A segment halves both of its ends. AddText takes no size and
  // stores 1.0.
  const SCase cases[] = {
      {0, &map, 5.0f, 10.0f, 3.0f, 0, 0, 0, 0.5f, 0x11u},   {1, nullptr, 5.0f, 10.0f, 3.0f, 0, 0, 0, 0.5f, 0x22u},
      {2, nullptr, 5.0f, 10.0f, 3.0f, 0, 0, 0, 0.5f, 0x33u}, {4, nullptr, -2.0f, 3.0f, 0.5f, 0, 0, 0, 2.0f, 0x44u},
      {5, nullptr, 0.5f, 0.5f, 0.0f, 0, 0, 0, 1.0f, 0x55u},  {6, nullptr, 4.0f, 1.0f, 1.0f, 0, 0, 0, 1.0f, 0x66u},
      {7, nullptr, 1.0f, 2.0f, 1.0f, 3.0f, 4.0f, 2.0f, 1.0f, 0x77u},
  };
  const std::vector<CDebugDrawable>& list = gfx.GetDrawables();
  // Fatal on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(list.size(), std::size(cases));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SCase& c = cases[i];
    const CDebugDrawable& d = list[i];
    EXPECT_EQ(d.kind, c.kind) << i;
    EXPECT_EQ(d.owner, c.owner) << i;
    // Exact comparison is fine here: halves and quarters of these values have exact binary forms.
    EXPECT_EQ(d.x, c.x) << i;
    EXPECT_EQ(d.y, c.y) << i;
    EXPECT_EQ(d.height, c.z) << i;
    EXPECT_EQ(d.x2, c.x2) << i;
    EXPECT_EQ(d.y2, c.y2) << i;
    EXPECT_EQ(d.height2, c.z2) << i;
    EXPECT_EQ(d.size, c.size) << i;
    EXPECT_EQ(d.colour, c.colour) << i;
  }
  EXPECT_EQ(list[3].flag, 1);
  EXPECT_EQ(list[4].value, 1042);
  EXPECT_EQ(list[5].text, "hp 12");
  // Kind 3's size is doubled before the quarter.
  EXPECT_EQ(CDebugDrawable::Make(3, nullptr, 0.0f, 0.0f, 0.0f, 2.0f, 0).size, 1.0f);
  // Texts: 254 characters kept, the 255th cut.
  gfx.Clear();
  const std::string limit(254, 'a');
  gfx.AddText(nullptr, 0.0f, 0.0f, 0.0f, 0, "%s", limit.c_str());
  gfx.AddText(nullptr, 0.0f, 0.0f, 0.0f, 0, "%sb", limit.c_str());
  // A null format still adds a shape, with an empty text.
  gfx.AddText(nullptr, 0.0f, 0.0f, 0.0f, 0, nullptr);
  ASSERT_EQ(gfx.GetDrawables().size(), 3u);
  EXPECT_EQ(gfx.GetDrawables()[0].text, limit);
  EXPECT_EQ(gfx.GetDrawables()[1].text, limit);
  EXPECT_EQ(gfx.GetDrawables()[2].text, "");
}

TEST_F(DebugControlTest, ArrowsAndSquaresAreSegments) {
  CDebugGfxElement& gfx = *g_pTestGfx;
  const float start[3] = {0.0f, 0.0f, 0.0f}, along[3] = {10.0f, 0.0f, 0.0f};
  gfx.AddArrow(&gfx, start, along, 2.0f, 0xABu);
  // Shaft to the tip (10, 0, 0); H = (6, 0, 0), P = (6, 0, 0); K = (1.2, 0, 0);
  // the barbs start at (6, -1.2, 0) and (6, 1.2, 0). Stored halved.
  struct SCase {
    float x, y, x2, y2;
  };
  const SCase arrow[] = {{0.0f, 0.0f, 5.0f, 0.0f}, {3.0f, -0.6f, 5.0f, 0.0f}, {3.0f, 0.6f, 5.0f, 0.0f}};
  // Centre (2, 3) and half side 1 give corners (1, 2) and (3, 4), stored halved as (0.5, 1) and
  // (1.5, 2). Each edge starts where the one before it ended, and the last returns to the first
  // corner.
  const float square[4][4] = {{0.5f, 1.0f, 1.5f, 1.0f}, {1.5f, 1.0f, 1.5f, 2.0f}, {1.5f, 2.0f, 0.5f, 2.0f},
                              {0.5f, 2.0f, 0.5f, 1.0f}};
  const float centre[3] = {2.0f, 3.0f, 9.0f};
  gfx.AddSquare(nullptr, centre, 1.0f, 0xCDu);
  const std::vector<CDebugDrawable>& list = gfx.GetDrawables();
  // Three segments for the arrow and then four for the square, the order that the index 3 + i
  // below relies on.
  ASSERT_EQ(list.size(), 7u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].kind, 7);
    // The owner passed to AddArrow is not stored; segments carry none.
    EXPECT_EQ(list[i].owner, nullptr);
    // Compared with a tolerance, since the barb offset of 1.2 has no exact binary form.
    EXPECT_FLOAT_EQ(list[i].x, arrow[i].x) << i;
    EXPECT_FLOAT_EQ(list[i].y, arrow[i].y) << i;
    EXPECT_FLOAT_EQ(list[i].x2, arrow[i].x2) << i;
    EXPECT_FLOAT_EQ(list[i].y2, arrow[i].y2) << i;
    EXPECT_EQ(list[i].size, 0.5f);
    EXPECT_EQ(list[i].colour, 0xABu);
  }
  for (int i = 0; i < 4; ++i) {
    const CDebugDrawable& d = list[3 + i];
    EXPECT_EQ(d.x, square[i][0]) << i;
    EXPECT_EQ(d.y, square[i][1]) << i;
    EXPECT_EQ(d.x2, square[i][2]) << i;
    EXPECT_EQ(d.y2, square[i][3]) << i;
    // The centre's height of 9 is not used: the square lies at height 0.
    EXPECT_EQ(d.height, 0.0f);
    EXPECT_EQ(d.height2, 0.0f);
    EXPECT_EQ(d.size, 0.25f);  // 1.0 stored times 0.25
  }
}

// ---------------------------------------------------------------- the error box

struct SBoxSeen {
  std::vector<std::string> texts;
  std::vector<UINT> types;
  std::vector<std::string> log;
};

// Answers in place of a real box, so the test never waits for a click, and records what the box
// would have shown.
int TakeBox(void* context, HWND, LPCSTR text, LPCSTR, UINT type) {
  auto* seen = static_cast<SBoxSeen*>(context);
  // A string cannot be built from a null pointer, so null is recorded as a visible word.
  seen->texts.emplace_back(text != nullptr ? text : "(null)");
  seen->types.push_back(type);
  return IDOK;
}

void KeepLog(void* context, LPCSTR line) { static_cast<SBoxSeen*>(context)->log.emplace_back(line); }

TEST(DebugReportError, TheTextGoesToAnErrorBoxCutAt1023Characters) {
  SBoxSeen seen;
  XxxSetMessageBoxAnswerer(&TakeBox, &seen);
  XxxSetMessageBoxLogger(&KeepLog, &seen);
  const std::string fits(1023, 'e');
  ReportError("unit %d lost", 7);
  ReportError("%s", fits.c_str());
  // 1,024 characters, one past the limit: the X is cut and the text equals the one before.
  ReportError("%sX", fits.c_str());
  // A null format still opens a box, with an empty text.
  ReportError(nullptr);
  // Both callbacks hold the address of a local variable. They are removed before the first
  // assertion, which could leave the function early and let a later box write to a dead object.
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  XxxSetMessageBoxLogger(nullptr, nullptr);
  ASSERT_EQ(seen.texts.size(), 4u);
  EXPECT_EQ(seen.texts[0], "unit 7 lost");
  EXPECT_EQ(seen.texts[1], fits);
  EXPECT_EQ(seen.texts[2], fits);
  EXPECT_EQ(seen.texts[3], "");
  for (UINT type : seen.types) EXPECT_EQ(type, MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  ASSERT_EQ(seen.log.size(), 4u);
  EXPECT_NE(seen.log[0].find("unit 7 lost"), std::string::npos);
}

}  // namespace
