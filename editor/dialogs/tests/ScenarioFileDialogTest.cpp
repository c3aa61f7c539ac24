// The scenario file dialog run through the headless file dialog: the
// answerer's script plays the user's selections, and a dialog of the test
// looks at the panel when the chosen file is confirmed. Scenario files are
// made by the scenario writer.
#include "editor/dialogs/ScenarioFileDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/data/EditorMap.h"
#include "editor/dialogs/MinimapPreview.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32ListControls.h"
#include "world/scenario/Scenario.h"

namespace fs = std::filesystem;
using dialogtest::Text;

namespace {

// Looks at the running dialog when a file is confirmed.
class CLookingDialog : public CScenarioFileDialog {
 public:
  std::function<void(CLookingDialog&)> look;
  int selections = 0;
  int firstSelectionWidth = -1;

 protected:
  void FirstSelection() override {
    CScenarioFileDialog::FirstSelection();
    RECT place{};
    GetWindowRect(GetFrame(), &place);
    firstSelectionWidth = place.right - place.left;
  }
  void FileChanged(const char* path) override {
    ++selections;
    CScenarioFileDialog::FileChanged(path);
  }
  bool FileOk() override {
    if (look) look(*this);
    return true;
  }
};

class ScenarioFileDialogTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    folder_ = fs::temp_directory_path() / ("vorna-scnfile-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    files_.Install();
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ToolSessionTest::TearDown();
  }
  // A scenario of the maps (name, width, height) by the writer.
  static void WriteScenario(const std::string& path, std::vector<std::tuple<const char*, LONG, LONG>> maps) {
    CScenario scenario(false);
    scenario.m_strName = "Duel at the ford";
    scenario.m_strDescription = "Two players meet.";
    scenario.m_strSuggestedPlayers = "2";
    scenario.m_strAuthor = "Tester";
    DWORD id = 0;
    for (const auto& [name, w, h] : maps) {
      auto* map = new CEditorMap(w, h, &scenario);
      map->SetName(name);
      map->m_dwMapId = id++;
      scenario.AppendMap(map);
    }
    ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  static SXxxFileDialogEvent Select(const std::string& path) { return SXxxFileDialogEvent{false, path, 0}; }

  fs::path folder_;
  dialogtest::SFileDialogs files_;
};

TEST_F(ScenarioFileDialogTest, AnInitialPathInCapitalsOpensInItsFolderOfferingTheName) {
  files_.answers = {{}};
  CScenarioFileDialog dialog;
  dialog.Prepare();
  EXPECT_FALSE(dialog.RunScenarioFileDialog(true, "Maps\\Duel.SCN"));
  ASSERT_EQ(files_.requests.size(), 1u);
  const dialogtest::SFileRequest& request = files_.requests[0];
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.name, "Duel");
  EXPECT_EQ(request.folder, "Maps");
  EXPECT_TRUE(request.hooked);
  EXPECT_EQ(request.filter, "Vorna Scenarios (.scn)|*.scn|All Files (*.*)|*.*|");
  const DWORD open = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST |
                     OFN_ENABLESIZING;
  EXPECT_EQ(request.flags, open);
  // Saving: the overwrite question instead of an existing file.
  files_.requests.clear();
  EXPECT_FALSE(dialog.RunScenarioFileDialog(false, nullptr));
  ASSERT_EQ(files_.requests.size(), 1u);
  EXPECT_EQ(files_.requests[0].flags, (open & ~OFN_FILEMUSTEXIST) | OFN_OVERWRITEPROMPT);
  EXPECT_EQ(files_.requests[0].name, "");
  EXPECT_EQ(files_.requests[0].folder, "");
}

TEST_F(ScenarioFileDialogTest, ANameWithoutExtensionPreviewsTheScenarioFile) {
  WriteScenario(Path("Duel.scn"), {{"Home", 16, 16}});
  files_.answers = {{true, Path("Duel.scn"), 0, {Select(Path("Duel"))}}};
  CLookingDialog dialog;
  dialog.Prepare();
  bool loaded = false;
  std::string name;
  std::string players;
  std::string size;
  bool listEnabled = true;
  dialog.look = [&](CLookingDialog& d) {
    loaded = !d.GetInfo().failed;
    name = Text(d.GetChild(), kScenarioFileName);
    players = Text(d.GetChild(), kScenarioFilePlayers);
    size = Text(d.GetChild(), kScenarioFileMapSize);
    listEnabled = dialogtest::Enabled(d.GetChild(), kScenarioFileMapList);
  };
  ASSERT_TRUE(dialog.RunScenarioFileDialog(true, nullptr));
  EXPECT_EQ(dialog.GetPath(), Path("Duel.scn"));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(name, "Duel at the ford");
  EXPECT_EQ(players, "2");
  EXPECT_EQ(size, "size: 16x16");
  // One map: nothing to choose.
  EXPECT_FALSE(listEnabled);
}

TEST_F(ScenarioFileDialogTest, TwoMapsStepWithClicksOnThePreviewAndWrap) {
  WriteScenario(Path("Pair.scn"), {{"First", 16, 16}, {"Wide", 96, 80}});
  files_.answers = {{true, Path("Pair.scn"), 0, {Select(Path("Pair.scn"))}}};
  CLookingDialog dialog;
  dialog.Prepare();
  std::vector<std::string> sizes;
  std::vector<int> maps;
  bool listEnabled = false;
  dialog.look = [&](CLookingDialog& d) {
    listEnabled = dialogtest::Enabled(d.GetChild(), kScenarioFileMapList);
    HWND preview = GetDlgItem(d.GetChild(), kScenarioFilePreview);
    for (int i = 0; i < 3; ++i) {
      sizes.push_back(Text(d.GetChild(), kScenarioFileMapSize));
      maps.push_back(d.GetCurrentMap());
      SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    }
    // The list chooses as well.
    HWND list = GetDlgItem(d.GetChild(), kScenarioFileMapList);
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    SendMessageA(d.GetChild(), WM_COMMAND, MAKEWPARAM(kScenarioFileMapList, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
    sizes.push_back(Text(d.GetChild(), kScenarioFileMapSize));
  };
  ASSERT_TRUE(dialog.RunScenarioFileDialog(true, nullptr));
  EXPECT_TRUE(listEnabled);
  EXPECT_EQ(maps, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(sizes, (std::vector<std::string>{"size: 16x16", "size: 96x80", "size: 16x16", "size: 96x80"}));
}

TEST_F(ScenarioFileDialogTest, AFileThatDoesNotLoadShowsNoPreviewAndEmptyFields) {
  WriteScenario(Path("Good.scn"), {{"First", 16, 16}, {"Wide", 96, 80}});
  // Cut in the middle: the package's directory is gone.
  {
    std::ifstream in(Path("Good.scn"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(Path("Cut.scn"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  std::ofstream(Path("Text.scn")) << "not a scenario";
  for (const char* name : {"Cut.scn", "Text.scn", "Missing.scn"}) {
    SCOPED_TRACE(name);
    files_.answers = {{true, Path("Good.scn"), 0, {Select(Path("Good.scn")), Select(Path(name))}}};
    CLookingDialog dialog;
    dialog.Prepare();
    bool failed = false;
    std::vector<std::string> texts;
    bool listEnabled = true;
    LRESULT listCount = -1;
    bool picture = true;
    dialog.look = [&](CLookingDialog& d) {
      failed = d.GetInfo().failed;
      for (int id : {kScenarioFileName, kScenarioFileDescription, kScenarioFilePlayers, kScenarioFileAuthor,
                     kScenarioFileMapSize})
        texts.push_back(Text(d.GetChild(), id));
      listEnabled = dialogtest::Enabled(d.GetChild(), kScenarioFileMapList);
      listCount = SendDlgItemMessageA(d.GetChild(), kScenarioFileMapList, CB_GETCOUNT, 0, 0);
      std::vector<DWORD> pixels(kMinimapPreviewPixelCount);
      picture = ComposeScenarioPreview(d.GetInfo(), d.GetCurrentMap(), 0x00C0C0C0u, pixels.data());
      // Painting it draws the face colour and the text, and does not fail.
      UpdateWindow(GetDlgItem(d.GetChild(), kScenarioFilePreview));
    };
    ASSERT_TRUE(dialog.RunScenarioFileDialog(true, nullptr));
    EXPECT_TRUE(failed);
    EXPECT_EQ(texts, std::vector<std::string>(5, ""));
    EXPECT_FALSE(listEnabled);
    EXPECT_EQ(listCount, 0);
    EXPECT_FALSE(picture);
    EXPECT_EQ(dialog.selections, 2);
  }
}

TEST_F(ScenarioFileDialogTest, TheFirstSelectionWidensTheDialogAndItStaysAtLeast530Wide) {
  WriteScenario(Path("Duel.scn"), {{"Home", 16, 16}});
  files_.answers = {{true, Path("Duel.scn"), 0, {Select(Path("Duel.scn"))}}};
  CLookingDialog dialog;
  dialog.Prepare();
  std::vector<RECT> dragged;
  int width = 0;
  dialog.look = [&](CLookingDialog& d) {
    RECT place{};
    GetWindowRect(d.GetFrame(), &place);
    width = place.right - place.left;
    const std::pair<WPARAM, RECT> drags[] = {{WMSZ_RIGHT, {100, 50, 400, 300}},
                                             {WMSZ_LEFT, {100, 50, 400, 300}},
                                             {WMSZ_BOTTOMLEFT, {100, 50, 629, 300}},
                                             {WMSZ_TOPRIGHT, {100, 50, 631, 300}},
                                             {WMSZ_BOTTOMRIGHT, {100, 50, 700, 320}}};
    for (const auto& [edge, rect] : drags) {
      RECT r = rect;
      SendMessageA(d.GetFrame(), WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
      dragged.push_back(r);
    }
  };
  ASSERT_TRUE(dialog.RunScenarioFileDialog(true, nullptr));
  EXPECT_EQ(dialog.firstSelectionWidth, kScenarioFileMinWidth);
  EXPECT_EQ(width, kScenarioFileMinWidth);
  ASSERT_EQ(dragged.size(), 5u);
  const RECT expected[] = {{100, 50, 630, 300}, {-130, 50, 400, 300}, {99, 50, 629, 300}, {100, 50, 631, 300},
                           {100, 50, 700, 320}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dragged[i].left, expected[i].left);
    EXPECT_EQ(dragged[i].right, expected[i].right);
    EXPECT_EQ(dragged[i].bottom, expected[i].bottom);
  }
}

TEST_F(ScenarioFileDialogTest, APathOf600CharactersOpensTheRightFile) {
  fs::path deep = folder_;
  while (deep.string().size() < 560) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  const std::string path = (deep / (std::string(600 - deep.string().size() - 5, 'n') + ".scn")).string();
  ASSERT_EQ(path.size(), 600u);
  WriteScenario(path, {{"Far", 24, 24}});
  files_.answers = {{true, path, 0, {Select(path)}}};
  CLookingDialog dialog;
  dialog.Prepare();
  std::string size;
  dialog.look = [&](CLookingDialog& d) { size = Text(d.GetChild(), kScenarioFileMapSize); };
  ASSERT_TRUE(dialog.RunScenarioFileDialog(true, path.c_str()));
  EXPECT_EQ(dialog.GetPath(), path);
  EXPECT_EQ(size, "size: 24x24");
  // The offered name and folder were whole too.
  EXPECT_EQ(files_.requests[0].name, fs::path(path).stem().string());
  EXPECT_EQ(files_.requests[0].folder, deep.string());
}

TEST(ScenarioPreviewPicture, ASmallerImageIsCentredOnTheFaceColour) {
  CScenarioInfo info;
  info.Reset(true);
  info.failed = false;
  SScenarioInfoMap tall;
  tall.width = 30;
  tall.height = 90;
  tall.imageWidth = 64;
  tall.imageHeight = 192;
  tall.pixels.assign(kMinimapPreviewPixelCount, 0x00112233u);
  SScenarioInfoMap full = tall;
  full.imageWidth = full.imageHeight = 192;
  SScenarioInfoMap wide = tall;
  wide.imageWidth = 192;
  wide.imageHeight = 96;
  info.maps = {tall, full, wide};
  std::vector<DWORD> out(kMinimapPreviewPixelCount);
  const DWORD face = 0x00C0C0C0u;
  const struct {
    int map, x, y;
    DWORD colour;
  } cases[] = {{0, 63, 100, face},        {0, 64, 100, 0x00112233u}, {0, 127, 100, 0x00112233u},
               {0, 128, 100, face},       {1, 0, 0, 0x00112233u},    {1, 191, 191, 0x00112233u},
               {2, 100, 47, face},        {2, 100, 48, 0x00112233u}, {2, 100, 144, face}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ComposeScenarioPreview(info, c.map, face, out.data()));
    EXPECT_EQ(out[c.y * kMinimapPreviewSide + c.x], c.colour) << c.map << ": " << c.x << "," << c.y;
  }
  EXPECT_FALSE(ComposeScenarioPreview(info, 3, face, out.data()));
  info.failed = true;
  EXPECT_FALSE(ComposeScenarioPreview(info, 0, face, out.data()));
  EXPECT_EQ(out[0], face);
}

}  // namespace
