// The layout editor driven through the window procedure: showing and
// hiding, selecting with the mouse, dragging the selection frame, copying
// and pasting, and the layout files of its folder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gui/Gui.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/editor/tests/GuiEditorFixture.h"

namespace gui_editor_test {
namespace {

class GuiEditorSessionTest : public GuiEditorFixture {
 protected:
  void SetUp() override {
    GuiEditorFixture::SetUp();
    m_pAlpha = Label(Desktop(), "Alpha", SRect{800, 100, 900, 160});
    m_pBeta = Label(Desktop(), "Beta", SRect{800, 300, 900, 360});
    m_pGamma = Label(Desktop(), "Gamma", SRect{950, 300, 1050, 360});
  }
  CGuiLabel* m_pAlpha = nullptr;
  CGuiLabel* m_pBeta = nullptr;
  CGuiLabel* m_pGamma = nullptr;
};

TEST_F(GuiEditorSessionTest, ToggleShowsTheWindowsSelectsTheFocusAndDetachesTheTransients) {
  CGuiLabel* console = Label(Desktop(), "Console", SRect{0, 0, 10, 10});
  CGuiLabel* seven = Label(Desktop(), "7", SRect{0, 0, 10, 10});
  CGuiLabel* deep = Label(m_pGamma, "InputBox", SRect{0, 0, 5, 5});
  ShowWith(m_pBeta);
  CGuiEditor* editor = Editor();
  for (CGuiObject* window : {static_cast<CGuiObject*>(editor->GetPropertyWindow()),
                             static_cast<CGuiObject*>(editor->GetToolsWindow()),
                             static_cast<CGuiObject*>(editor->GetResizeWin()),
                             static_cast<CGuiObject*>(editor->GetObjectTree())}) {
    EXPECT_TRUE(window->IsVisible()) << window->GetName().GetText();
    EXPECT_EQ(window->GetParent(), Desktop()) << window->GetName().GetText();
  }
  EXPECT_EQ(GuiGetModal(), editor->GetPropertyWindow());
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pBeta});
  EXPECT_EQ(Abs(editor->GetResizeWin()), m_pBeta->GetObjectRect());
  EXPECT_EQ(console->GetParent(), nullptr);
  EXPECT_EQ(seven->GetParent(), nullptr);
  EXPECT_EQ(CGuiEditor::GetTransient(0), console);
  EXPECT_EQ(CGuiEditor::GetTransient(3 + 7), seven);
  // A deeper one is found but stays where it is until the editor hides.
  EXPECT_EQ(CGuiEditor::GetTransient(2), deep);
  EXPECT_EQ(deep->GetParent(), m_pGamma);

  GuiToggleEditor();
  EXPECT_FALSE(editor->IsShown());
  EXPECT_FALSE(editor->GetResizeWin()->IsVisible());
  EXPECT_EQ(editor->GetPropertyWindow()->GetParent(), nullptr);
  EXPECT_EQ(GuiGetModal(), nullptr);
  for (CGuiObject* object : {static_cast<CGuiObject*>(console), static_cast<CGuiObject*>(seven),
                             static_cast<CGuiObject*>(deep)}) {
    EXPECT_EQ(object->GetParent(), Desktop()) << object->GetName().GetText();
  }
  // The third toggle shows the same editor with the focused object.
  GuiSetFocus(m_pGamma);
  GuiToggleEditor();
  EXPECT_EQ(Editor(), editor);
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pGamma});
  // Opened from the console's command line, as the command is typed, the
  // focus lies in a transient object that goes: nothing is selected.
  GuiToggleEditor();
  CGuiLabel* line = Label(console, "CmdLine", SRect{0, 0, 5, 5});
  GuiSetFocus(line);
  ASSERT_EQ(GuiGetFocus(), line);
  GuiToggleEditor();
  EXPECT_EQ(console->GetParent(), nullptr);
  EXPECT_TRUE(Selection().empty());
}

TEST_F(GuiEditorSessionTest, HidingWhileAGameDialogIsModalDoesNothing) {
  ShowWith(nullptr);
  CGuiLabel* dialog = Label(Desktop(), "Dialog", SRect{0, 900, 50, 950});
  GuiSetModal(dialog);
  GuiToggleEditor();
  EXPECT_TRUE(Editor()->IsShown());
  GuiEndModal(dialog);
  // A quit request hides it at the next pump.
  GuiRequestQuit();
  GuiPumpMessages();
  EXPECT_FALSE(Editor()->IsShown());
}

TEST_F(GuiEditorSessionTest, ClicksSelectAndActivateTheFrame) {
  ShowWith(nullptr);
  EXPECT_TRUE(Selection().empty());
  Click(850, 130);
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pAlpha});
  EXPECT_EQ(GuiGetModal(), Editor()->GetResizeWin());
  Click(850, 330);
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{m_pBeta});
  Shift(true);
  Click(1000, 330);
  Shift(false);
  EXPECT_EQ(Selection(), (std::vector<CGuiObject*>{m_pBeta, m_pGamma}));
  // The desktop itself empties the selection.
  Click(1200, 900);
  EXPECT_TRUE(Selection().empty());
  EXPECT_FALSE(Editor()->GetResizeWin()->IsVisible());
}

TEST_F(GuiEditorSessionTest, SelectKeepsPrimaryAndSecondariesByTheRules) {
  struct SStep {
    const char* what;
    CGuiObject* object;
    bool add;
    std::vector<CGuiObject*> after;
  };
  CGuiObject* a = m_pAlpha;
  CGuiObject* b = m_pBeta;
  CGuiObject* c = m_pGamma;
  const SStep steps[] = {
      {"plain click", a, false, {a}},
      {"Shift adds", b, true, {a, b}},
      {"Shift adds a third", c, true, {a, b, c}},
      {"Shift on a secondary removes it", b, true, {a, c}},
      {"plain click on a secondary makes it primary", c, false, {c, a}},
      {"Shift on the primary leaves it alone", c, true, {c}},
      {"plain click on the primary leaves it alone", c, false, {c}},
  };
  ShowWith(nullptr);
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.what);
    Editor()->Select(step.object, step.add);
    EXPECT_EQ(Selection(), step.after);
    EXPECT_EQ(Editor()->GetResizeWin()->GetTarget(), step.after[0]);
    EXPECT_EQ(Editor()->GetPropertyWindow()->GetObject(), step.after[0]);
  }
}

TEST_F(GuiEditorSessionTest, GridSnapsAResizeOfTheFrame) {
  CGuiLabel* target = Label(Desktop(), "Target", SRect{2, 2, 50, 50});
  ShowWith(target);
  CGuiResizeWin* frame = Editor()->GetResizeWin();
  frame->SetGridOn(true);
  ASSERT_EQ(frame->GetGridWidth(), 16);
  frame->SetObjectRect(5, 5, 40, 30);
  EXPECT_EQ(Abs(target), (SRect{0, 0, 32, 16}));
  // The frame follows the request unsnapped.
  EXPECT_EQ(frame->GetObjectRect(), (SRect{5, 5, 40, 30}));
}

TEST_F(GuiEditorSessionTest, ShiftDragMovesAlongTheLongerAxisOnly) {
  ShowWith(nullptr);
  Click(850, 130);
  Editor()->Select(m_pBeta, true);
  Shift(true);
  MoveTo(850, 130);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(850, 130));
  MoveTo(880, 135, MK_LBUTTON);
  Send(WM_LBUTTONUP, 0, Point(880, 135));
  Shift(false);
  EXPECT_EQ(m_pAlpha->GetObjectRect(), (SRect{830, 100, 930, 160}));
  // The secondary selection moves with it.
  EXPECT_EQ(m_pBeta->GetObjectRect(), (SRect{830, 300, 930, 360}));
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(GuiEditorSessionTest, MiddleClickDuringADragPutsEverythingBack) {
  ShowWith(nullptr);
  Click(850, 130);
  Editor()->Select(m_pBeta, true);
  CGuiResizeWin* frame = Editor()->GetResizeWin();
  const SRect frameBefore = frame->GetObjectRect();
  MoveTo(850, 130);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(850, 130));
  MoveTo(890, 150, MK_LBUTTON);
  ASSERT_EQ(m_pAlpha->GetObjectRect(), (SRect{840, 120, 940, 180}));
  ASSERT_EQ(GuiGetCapture(), frame);
  Send(WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, Point(890, 150));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(frame->GetObjectRect(), frameBefore);
  EXPECT_EQ(m_pAlpha->GetObjectRect(), (SRect{800, 100, 900, 160}));
  EXPECT_EQ(m_pBeta->GetObjectRect(), (SRect{800, 300, 900, 360}));
  // Further moves with the left button still down no longer drag.
  MoveTo(900, 160, MK_LBUTTON);
  EXPECT_EQ(m_pAlpha->GetObjectRect(), (SRect{800, 100, 900, 160}));
  Send(WM_LBUTTONUP, 0, Point(900, 160));
  Send(WM_MBUTTONUP, 0, Point(900, 160));
}

TEST_F(GuiEditorSessionTest, CopyAndTwoPastesMakeNumberedNamesAtGrowingOffsets) {
  ShowWith(nullptr);
  Click(850, 130);
  CtrlKey('C');
  CtrlKey('V');
  CtrlKey('V');
  CGuiObject* second = Desktop()->FindChild("Alpha_2", false);
  CGuiObject* third = Desktop()->FindChild("Alpha_3", false);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(second->GetClassType(), GUI_CLASS_LABEL);
  EXPECT_EQ(second->GetObjectRect(), (SRect{810, 110, 910, 170}));
  EXPECT_EQ(third->GetObjectRect(), (SRect{820, 120, 920, 180}));
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{third});
}

// A pasted object is a creation: Ctrl+Z takes it away with the selection
// that held it, Ctrl+Shift+Z brings it back where it was.
TEST_F(GuiEditorSessionTest, UndoTakesBackAPastedObjectAndRedoBringsItBack) {
  ShowWith(nullptr);
  Click(850, 130);
  CtrlKey('C');
  CtrlKey('V');
  ASSERT_NE(Desktop()->FindChild("Alpha_2", false), nullptr);
  const INT children = Desktop()->GetChildCount();
  CtrlKey('Z');
  EXPECT_EQ(Desktop()->FindChild("Alpha_2", true), nullptr);
  EXPECT_EQ(Desktop()->GetChildCount(), children - 1);
  for (CGuiObject* selected : Selection()) EXPECT_STRNE(selected->GetName().GetText(), "Alpha_2");
  ASSERT_NE(Desktop()->FindChild("Alpha", false), nullptr);
  Ctrl(true);
  Shift(true);
  Key('Z');
  Shift(false);
  Ctrl(false);
  CGuiObject* back = Desktop()->FindChild("Alpha_2", false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetObjectRect(), (SRect{810, 110, 910, 170}));
  EXPECT_EQ(Desktop()->GetChildCount(), children);
}

TEST_F(GuiEditorSessionTest, DeletingTheClipboardParentEmptiesTheClipboard) {
  CGuiLabel* panel = Label(Desktop(), "Panel", SRect{760, 500, 1100, 800});
  CGuiLabel* inner = Label(panel, "Inner", SRect{10, 20, 110, 80});
  ShowWith(inner);
  Editor()->Copy();
  ASSERT_EQ(Editor()->GetClipboardParent(), panel);
  ASSERT_FALSE(Editor()->GetClipboard().empty());
  Editor()->Select(panel, false);
  ActivateFrame();
  Key(VK_DELETE);
  EXPECT_EQ(Desktop()->FindChild("Panel", true), nullptr);
  EXPECT_TRUE(Editor()->GetClipboard().empty());
  EXPECT_TRUE(Selection().empty());
  const INT children = Desktop()->GetChildCount();
  Editor()->Paste("");
  EXPECT_EQ(Desktop()->GetChildCount(), children);
}

// An object of a class the factory does not know.
class CUserThing : public CGuiObject {
 public:
  CUserThing() : CGuiObject("Thing", SRect{760, 900, 800, 950}) {}
  INT GetClassType() const override { return 25; }
};

TEST_F(GuiEditorSessionTest, ACopiedUserControlIsStoredAsUserControlAndPastesNothing) {
  auto* thing = new CUserThing;
  Desktop()->AddChild(thing);
  ShowWith(thing);
  Editor()->Copy();
  EXPECT_EQ(Editor()->GetClipboardClass(), "UserControl");
  const INT children = Desktop()->GetChildCount();
  Editor()->Paste("");
  EXPECT_EQ(Desktop()->GetChildCount(), children);
}

TEST_F(GuiEditorSessionTest, SavedLayoutLoadsBackIntoTheSameTree) {
  // Saved are the values that differ from what the objects were made with.
  Label(m_pBeta, "Child", SRect{0, 0, 10, 10})->SetObjectRect(1, 2, 30, 40);
  m_pAlpha->SetObjectRect(810, 110, 910, 170);
  ShowWith(nullptr);
  QueueAnswer("Menu");
  Editor()->SaveLayoutFile();
  ASSERT_TRUE(std::filesystem::exists(File("Menu.xml")));
  std::ifstream saved(File("Menu.xml"));
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // The editor's own windows are not part of the layout.
  EXPECT_EQ(text.find("ResizeWin"), std::string::npos);
  EXPECT_NE(text.find("Child"), std::string::npos);

  m_pAlpha->SetObjectRect(0, 0, 5, 5);
  m_pBeta->FindChild("Child", false)->SetObjectRect(7, 7, 9, 9);
  QueueAnswer("menu.XML");
  Editor()->LoadLayoutFile();
  EXPECT_FALSE(Editor()->GetMessageBox()->IsVisible()) << Editor()->GetMessageBox()->GetTextLabel().GetText().GetText();
  EXPECT_EQ(m_pAlpha->GetObjectRect(), (SRect{810, 110, 910, 170}));
  EXPECT_EQ(m_pBeta->FindChild("Child", false)->GetObjectRect(), (SRect{1, 2, 30, 40}));
  EXPECT_EQ(Desktop()->FindChild("ResizeWin", false), Editor()->GetResizeWin());
}

TEST_F(GuiEditorSessionTest, EscapeOrAnEmptyAnswerEndsSaveWithoutWriting) {
  ShowWith(nullptr);
  QueueEscape();
  Editor()->SaveLayoutFile();
  QueueAnswer("");
  PostMessageA(Window(), WM_KEYDOWN, VK_BACK, 1);
  Editor()->SaveLayoutFile();
  FlushKeys();
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder) ||
              !std::filesystem::exists(File(std::string(Desktop()->GetName().GetText()) + ".xml")));
}

TEST_F(GuiEditorSessionTest, AFailedSaveAndARefusedNameAreShownInAMessageBox) {
  struct SCase {
    const char* answer;
    const char* shown;
  };
  const SCase cases[] = {
      {"missing\\Menu", "cannot be saved"},
      {"..\\Menu", "inside the layout folder"},
      {"C:\\Menu", "inside the layout folder"},
      {"/tmp/Menu", "inside the layout folder"},
  };
  ShowWith(m_pAlpha);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.answer);
    QueueAnswer(c.answer);
    Editor()->SaveLayoutFile();
    CGuiMessageBox* box = Editor()->GetMessageBox();
    ASSERT_TRUE(box->IsVisible()) << std::filesystem::exists(File("missing"));
    EXPECT_NE(std::strstr(box->GetTextLabel().GetText().GetText(), c.shown), nullptr)
        << box->GetTextLabel().GetText().GetText();
    EXPECT_EQ(GuiGetModal(), box);
    Key(VK_RETURN);
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(Editor()->IsActive());
  }
}

}  // namespace
}  // namespace gui_editor_test

namespace gui_editor_test {
namespace {

TEST_F(GuiEditorSessionTest, ARightPressCreatesAnObjectOfTheChosenClassUnderTheMouse) {
  CGuiLabel* holder = Label(Desktop(), "Holder", SRect{760, 600, 1200, 1000});
  ShowWith(nullptr);
  QueueAnswer("Made");
  MoveTo(1000, 900);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, Point(1000, 900));
  Send(WM_RBUTTONUP, 0, Point(1000, 900));
  CGuiObject* made = holder->FindChild("Made", false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassType(), GUI_CLASS_BUTTON);
  // Placed at the mouse in the holder's client space.
  EXPECT_EQ(made->GetObjectRect(), (SRect{240, 300, 340, 360}));
  EXPECT_EQ(Selection(), std::vector<CGuiObject*>{made});
  EXPECT_FALSE(Editor()->IsCreateMode());
  EXPECT_EQ(GuiGetModal(), Editor()->GetResizeWin());
  // Esc at the name prompt creates nothing.
  const INT children = holder->GetChildCount();
  QueueEscape();
  MoveTo(1100, 950);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, Point(1100, 950));
  Send(WM_RBUTTONUP, 0, Point(1100, 950));
  FlushKeys();
  EXPECT_EQ(holder->GetChildCount(), children);
}

TEST_F(GuiEditorSessionTest, TheWheelScrollsThePropertyList) {
  ShowWith(m_pAlpha);
  Click(850, 130);
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(-120)) << 16), Point(850, 130));
  EXPECT_EQ(Editor()->GetPropertyWindow()->GetFirstVisibleRow(), 1);
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120u << 16), Point(850, 130));
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120u << 16), Point(850, 130));
  EXPECT_EQ(Editor()->GetPropertyWindow()->GetFirstVisibleRow(), 0);
}

TEST_F(GuiEditorSessionTest, HoldingCtrlHidesOutlinesAndTextsButNotTheGrid) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  ShowWith(m_pAlpha);
  Editor()->Select(m_pBeta, true);
  CGuiResizeWin* frame = Editor()->GetResizeWin();
  frame->SetGridOn(true);
  auto draws = [] {
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    return XxxD3DNullDraws().size();
  };
  const size_t plain = draws();
  GuiInteraction().keyState.bCtrl = 1;
  const size_t ctrl = draws();
  frame->SetGridOn(false);
  const size_t ctrlWithoutGrid = draws();
  GuiInteraction().keyState.bCtrl = 0;
  EXPECT_LT(ctrl, plain);
  EXPECT_LT(ctrlWithoutGrid, ctrl);
}

}  // namespace
}  // namespace gui_editor_test
