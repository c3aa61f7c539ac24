// The "Import map" dialog run modally on the headless records: a pump hook
// plays the user's part on the running dialog over a scenario file the
// scenario writer made. The target list and its "<New map>", the source
// list that follows the path, the buttons' states, what OK stores, and the
// whole command from the menu's item to the imported map.
#include "editor/tools/MapImportDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace fs = std::filesystem;

namespace edimportdialog {

// Plays a user on a modal dialog, which blocks its caller until it is closed. A test stores a
// script here and installs PlayUser as the pump hook; when the dialog pumps messages, the hook
// passes its window to the script once. The script works the controls through the small helpers
// below and must end with OK or Cancel, or the modal call does not return. Afterwards the test
// compares the request, or the document and view, with what the script chose. These globals link
// hook and test, so TearDown resets them.
std::function<void(HWND)> g_User;
// Keeps the script to one run per dialog. It also shows that the script ran at all, since
// expectations inside a script that was skipped would fail nothing.
bool g_UserRan = false;
// A null dialog leaves the flag alone, so a pump turn before the dialog is up costs nothing and a
// later one still plays the script.
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  // Set before the call: the script sends messages to the dialog, and a pump turn during it must
  // not start the script again.
  g_UserRan = true;
  g_User(dialog);
}

int g_iAnswer = IDYES;
std::vector<std::string> g_Boxes;
// Stands in for the user at message boxes: notes "caption: text" and returns the set answer at
// once, so nothing waits for input.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_Boxes.push_back(std::string(caption) + ": " + text);
  return g_iAnswer;
}

// Reads a combo box's lines in list order. CB_GETLBTEXT is given no buffer size, so a line must
// fit in 128 bytes with its terminator.
std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[128] = "";
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}
// With nothing selected CB_GETCURSEL gives CB_ERR, which is negative, and the result is an empty
// string.
std::string Selection(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return "";
  char text[128] = "";
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
// CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELENDOK a user's
// pick would cause is sent by hand.
void Choose(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Setting an edit control's text sends EN_CHANGE to the dialog, so this counts as typing the whole
// path in one step.
void Type(HWND dialog, const std::string& text) { SetDlgItemTextA(dialog, kMapImportPath, text.c_str()); }

class MapImportDialogTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function; going on would use a
    // document that may not exist.
    if (HasFatalFailure()) return;
    // The settings outlive a dialog, so they are cleared here and in TearDown to keep one test's
    // choices out of the next.
    ResetMapImportSettings();
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    // Process id and test name keep test processes running side by side out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("vorna-import-dialog-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "Source.scn").string();
    document->GetMap(0)->SetName("Home");
  }
  void TearDown() override {
    // The hook goes before the script is emptied, because PlayUser would otherwise call an empty
    // std::function.
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_User = nullptr;
    g_Boxes.clear();
    g_iAnswer = IDYES;
    ResetMapImportSettings();
    fs::remove_all(folder);
    ToolSessionTest::TearDown();
  }
  // Two maps, "First" (16 x 16) and "Wide" (96 x 80), by the writer.
  void WriteSource() {
    CScenario scenario(false);
    const LONG sizes[2][2] = {{16, 16}, {96, 80}};
    const char* names[] = {"First", "Wide"};
    for (int i = 0; i < 2; ++i) {
      auto* map = new CEditorMap(sizes[i][0], sizes[i][1], &scenario);
      map->SetName(names[i]);
      // The ids equal the positions in the file: 0 for "First", 1 for "Wide".
      map->m_dwMapId = static_cast<DWORD>(i);
      scenario.AppendMap(map);
    }
    ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  }
  // Opens the dialog directly on the request, without the command around it. The request is passed
  // by reference, so the caller can read afterwards what OK stored or Cancel left alone.
  INT_PTR Run(CMapImportRequest& request, std::vector<std::string> targets, std::function<void(HWND)> user) {
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
    CMapImportDialog dialog(request, std::move(targets), nullptr);
    const INT_PTR result = dialog.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_UserRan);
    return result;
  }

  fs::path folder;
  std::string path;
};

TEST_F(MapImportDialogTest, OneMapOffersANewMapOnlyWhileImportMapIsCheckedAndSelectsItAtOpening) {
  CMapImportRequest request;
  request.settings.map = true;
  const INT_PTR result = Run(request, {"Home"}, [](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Import map");
    EXPECT_EQ(Items(dialog, kMapImportTo), (std::vector<std::string>{"Home", "<New map>"}));
    EXPECT_EQ(Selection(dialog, kMapImportTo), "<New map>");
    // No file yet: no source and no OK.
    EXPECT_FALSE(Enabled(dialog, kMapImportFrom));
    EXPECT_FALSE(Enabled(dialog, IDOK));
    // Unchecking "Import map" while "<New map>" is chosen takes the first map.
    Click(dialog, kMapImportMapBox);
    EXPECT_FALSE(Checked(dialog, kMapImportMapBox));
    EXPECT_EQ(Items(dialog, kMapImportTo), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(Selection(dialog, kMapImportTo), "Home");
    // Checked again: offered again, the first map kept.
    Click(dialog, kMapImportMapBox);
    EXPECT_EQ(Items(dialog, kMapImportTo), (std::vector<std::string>{"Home", "<New map>"}));
    EXPECT_EQ(Selection(dialog, kMapImportTo), "Home");
    // The radio buttons follow "Import triggers".
    EXPECT_FALSE(Enabled(dialog, kMapImportOverwriteRadio));
    EXPECT_FALSE(Enabled(dialog, kMapImportAppendRadio));
    Click(dialog, kMapImportTriggersBox);
    EXPECT_TRUE(Enabled(dialog, kMapImportOverwriteRadio));
    EXPECT_TRUE(Enabled(dialog, kMapImportAppendRadio));
    EXPECT_TRUE(Checked(dialog, kMapImportAppendRadio));
    Click(dialog, kMapImportTriggersBox);
    EXPECT_FALSE(Enabled(dialog, kMapImportOverwriteRadio));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Cancel stores nothing.
  EXPECT_FALSE(request.settings.triggers);
  EXPECT_TRUE(request.settings.map);
}

TEST_F(MapImportDialogTest, TwoMapsNeverOfferANewMap) {
  CMapImportRequest request;
  request.settings.map = true;
  Run(request, {"Home", "Second"}, [](HWND dialog) {
    EXPECT_EQ(Items(dialog, kMapImportTo), (std::vector<std::string>{"Home", "Second"}));
    // The map option is set here too, yet with two targets the first map is selected, as there is
    // no "<New map>" to prefer.
    EXPECT_EQ(Selection(dialog, kMapImportTo), "Home");
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(MapImportDialogTest, TheSourceListFollowsThePathAndOkStoresTheChoices) {
  WriteSource();
  CMapImportRequest request;
  request.settings.map = true;
  // A local copy lets the script capture the path by value without capturing the fixture.
  const std::string file = path;
  const INT_PTR result = Run(request, {"Home"}, [file](HWND dialog) {
    // A file that cannot be read: nothing to choose.
    Type(dialog, file + ".missing");
    EXPECT_TRUE(Items(dialog, kMapImportFrom).empty());
    EXPECT_FALSE(Enabled(dialog, kMapImportFrom));
    EXPECT_FALSE(Enabled(dialog, IDOK));
    // OK refuses while disabled.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The dialog still being the running one shows that the refused OK did not close it.
    EXPECT_NE(XxxRunningModalDialog(), nullptr);
    Type(dialog, file);
    EXPECT_EQ(Items(dialog, kMapImportFrom), (std::vector<std::string>{"First", "Wide"}));
    EXPECT_EQ(Selection(dialog, kMapImportFrom), "First");
    EXPECT_TRUE(Enabled(dialog, kMapImportFrom));
    EXPECT_TRUE(Enabled(dialog, IDOK));
    Choose(dialog, kMapImportFrom, 1);
    Click(dialog, kMapImportLightsBox);
    Click(dialog, kMapImportTriggersBox);
    Click(dialog, kMapImportOverwriteRadio);
    Click(dialog, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(request.settings.path, path);
  EXPECT_EQ(request.settings.source, 1);
  // "<New map>" was selected at opening and never changed. It is stored as -1, not as its list
  // position 1.
  EXPECT_EQ(request.settings.target, -1);
  EXPECT_TRUE(request.settings.map);
  EXPECT_FALSE(request.settings.locations);
  EXPECT_TRUE(request.settings.lights);
  EXPECT_TRUE(request.settings.triggers);
  EXPECT_TRUE(request.settings.overwrite);
}

TEST_F(MapImportDialogTest, ThePathIsLoadedAtOpeningAndNotAgainInAnotherLetterCase) {
  CMapImportRequest request;
  request.settings.path = "/maps/Island.scn";
  std::vector<std::string> loads;
  // Replaces reading a file: the log counts loads, and each path yields the same two map names.
  request.load = [&loads](const std::string& from, std::vector<std::string>* names) {
    loads.push_back(from);
    *names = {"North", "South"};
    return true;
  };
  std::string browsed;
  request.browse = [&browsed](const std::string& proposed, std::string* chosen) {
    browsed = proposed;
    *chosen = "/maps/Other.scn";
    return true;
  };
  const INT_PTR result = Run(request, {"Home"}, [&loads](HWND dialog) {
    EXPECT_EQ(loads, (std::vector<std::string>{"/maps/Island.scn"}));
    EXPECT_EQ(Items(dialog, kMapImportFrom), (std::vector<std::string>{"North", "South"}));
    Type(dialog, "/MAPS/island.SCN");
    // Still the one load from opening: the path differs from the loaded one in letter case only.
    EXPECT_EQ(loads.size(), 1u);
    // Leaving the field does not load it again either.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kMapImportPath, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kMapImportPath)));
    EXPECT_EQ(loads.size(), 1u);
    // "..." offers the field's text and takes the chosen file.
    Click(dialog, kMapImportBrowse);
    // The browsed path is a different file, so the count goes from 1 to 2.
    EXPECT_EQ(loads.size(), 2u);
    char text[128] = "";
    GetDlgItemTextA(dialog, kMapImportPath, text, sizeof text);
    EXPECT_STREQ(text, "/maps/Other.scn");
    // The list holds one line here, so index 0 is "Home" and the stored target is 0.
    Choose(dialog, kMapImportTo, 0);
    Click(dialog, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(browsed, "/MAPS/island.SCN");
  EXPECT_EQ(loads.back(), "/maps/Other.scn");
  EXPECT_EQ(request.settings.path, "/maps/Other.scn");
  // Without "Import map" the list holds the maps only: "Home" is index 0.
  EXPECT_EQ(request.settings.target, 0);
  EXPECT_EQ(request.settings.source, 0);
}

TEST_F(MapImportDialogTest, TheCommandRunsTheDialogAsksAndImportsTheChosenMap) {
  WriteSource();
  const std::string file = path;
  g_User = [file](HWND dialog) {
    // Checking the box adds "<New map>" but leaves "Home" selected, so the next line has to choose
    // index 1.
    Click(dialog, kMapImportMapBox);
    Choose(dialog, kMapImportTo, 1);
    EXPECT_EQ(Selection(dialog, kMapImportTo), "<New map>");
    Type(dialog, file);
    // Must follow the typed path: the source list is filled from that file and starts on "First".
    Choose(dialog, kMapImportFrom, 1);
    Click(dialog, IDOK);
  };
  g_UserRan = false;
  XxxSetPumpHook(PlayUser, nullptr);
  ImportMapCommand(view);
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_TRUE(g_UserRan);
  // One box only, the undo question, which AnswerBox answers with Yes by default.
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0].rfind("Importing map: This is not undoable", 0), 0u);
  ASSERT_EQ(document->GetMapCount(), 2);
  EXPECT_STREQ(document->GetMap(1)->m_szName, "Wide");
  EXPECT_EQ(document->GetMap(1)->m_iWidth, 96);
  // The view has moved from "Home" to the map just added.
  EXPECT_EQ(view->GetMap(), document->GetMap(1));
  // The choices are kept for the next import.
  EXPECT_EQ(MapImportSettings().path, path);
  EXPECT_TRUE(MapImportSettings().map);
}

}  // namespace edimportdialog
