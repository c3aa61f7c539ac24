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
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32ListControls.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPreview.h"
#include "world/terrain/Terrain.h"

#include "VornaTestPaths.h"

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

// A package whose stored pictures were drawn before the cells had their
// terrain textures (the land black): the summary draws its maps afresh,
// and the land has the colour the open map's minimap gives the same ground.
TEST_F(ScenarioFileDialogTest, ThePreviewOfAFileNotOpenDrawsItsLandInTheGroundsColour) {
  CMap* open = document->GetCurrentMap();
  ASSERT_NE(open, nullptr);
  std::vector<DWORD> shown(kMinimapPreviewPixelCount, 0);
  ASSERT_TRUE(DrawMinimapPicture(*open, shown.data(), kMinimapPreviewSide, kMinimapPreviewSide, MINIMAP_TERRAIN,
                                 nullptr, false));
  const DWORD land = shown[96 * kMinimapPreviewSide + 96] & 0x00FFFFFFu;
  ASSERT_NE(land, 0u);

  const STerrain* ground = g_GameData.m_Tilesets.GetTerrain(0);
  ASSERT_NE(ground, nullptr);
  const auto scnFileMean = [](const std::vector<DWORD>& pixels, int shift) {
    double sum = 0;
    for (DWORD pixel : pixels) sum += static_cast<double>((pixel >> shift) & 0xFF);
    return sum / static_cast<double>(pixels.size());
  };
  // A map painted with the ground, and a bare one (no layer on any vertex:
  // shown covered with the first terrain, as the open map would be).
  const std::string path = Path("Ground.scn");
  for (bool painted : {true, false}) {
    SCOPED_TRACE(painted ? "painted" : "bare");
    {
      CScenario scenario(false);
      scenario.m_strName = "Ground";
      auto* map = new CEditorMap(64, 64, &scenario);
      map->SetName("Field");
      ASSERT_NE(map->m_pTerrain, nullptr);
      if (painted) map->m_pTerrain->FillWithTerrain(ground);
      scenario.AppendMap(map);
      ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
    }
    // (The file's own picture: the land black.)
    CScenarioPreview stored;
    stored.Reset(1, nullptr, 0);
    ASSERT_EQ(stored.ScanFile(path.c_str()), XXX_OK);
    ASSERT_EQ(stored.m_Maps.size(), 1u);
    ASSERT_EQ(stored.m_Maps[0].picture.size(), static_cast<size_t>(kPreviewPicturePixels));
    EXPECT_EQ(stored.m_Maps[0].picture[96 * kPreviewPictureSide + 96], 0u);

    CScenarioInfo info;
    info.Reset(true);
    ASSERT_TRUE(info.Load(path.c_str()));
    ASSERT_EQ(info.maps.size(), 1u);
    const SScenarioInfoMap& entry = info.maps[0];
    ASSERT_EQ(entry.pixels.size(), static_cast<size_t>(kMinimapPreviewPixelCount));
    EXPECT_EQ(entry.imageWidth, kMinimapPreviewSide);
    EXPECT_EQ(entry.imageHeight, kMinimapPreviewSide);
    // The ground's texture varies from texel to texel: single pixels are
    // not black, and the picture's mean colour is the open map's.
    for (int at : {96 * kMinimapPreviewSide + 96, 10 * kMinimapPreviewSide + 10, 180 * kMinimapPreviewSide + 150})
      EXPECT_NE(entry.pixels[static_cast<size_t>(at)] & 0x00FFFFFFu, 0u) << at;
    EXPECT_EQ(entry.pixels[96 * kMinimapPreviewSide + 96], land);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(scnFileMean(entry.pixels, shift), scnFileMean(shown, shift), 4.0) << shift;
    // The dialog shows that picture.
    std::vector<DWORD> out(kMinimapPreviewPixelCount, 0);
    ASSERT_TRUE(ComposeScenarioPreview(info, 0, 0x00C0C0C0u, out.data()));
    EXPECT_EQ(out[96 * kMinimapPreviewSide + 96], land);
  }

  CScenarioInfo info;
  // Without images asked for, nothing is drawn.
  info.Reset(false);
  ASSERT_TRUE(info.Load(path.c_str()));
  ASSERT_EQ(info.maps.size(), 1u);
  EXPECT_TRUE(info.maps[0].pixels.empty());
}

// The sample scenario of the data build stores pictures drawn with its
// ground: the summary shows them as stored, without drawing them again.
TEST_F(ScenarioFileDialogTest, AFileWhoseStoredPicturesShowTheirGroundKeepsThem) {
  const fs::path sample = fs::path(VORNA_BUILD_DIR) / "data-stage" / "Scenarios" / "CinderFord.scn";
  if (!fs::exists(sample)) GTEST_SKIP() << "the data build's sample is not staged: " << sample;
  CScenarioPreview stored;
  stored.Reset(1, nullptr, 0);
  ASSERT_EQ(stored.ScanFile(sample.string().c_str()), XXX_OK);
  ASSERT_FALSE(stored.m_Maps.empty());
  CScenarioInfo info;
  info.Reset(true);
  ASSERT_TRUE(info.Load(sample.string().c_str()));
  ASSERT_EQ(info.maps.size(), stored.m_Maps.size());
  for (size_t i = 0; i < info.maps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(StoredPictureShowsGround(info.maps[i]));
    EXPECT_EQ(info.maps[i].imageWidth, stored.m_Maps[i].iPictureWidth);
    EXPECT_EQ(info.maps[i].imageHeight, stored.m_Maps[i].iPictureHeight);
    // (A picture drawn afresh has the low bits of its colours filled.)
    EXPECT_TRUE(info.maps[i].pixels == stored.m_Maps[i].picture);
  }
}

TEST(ScenarioPreviewPicture, AStoredPictureShowsItsGroundWhenHalfItsPixelsHaveRedOrGreen) {
  const DWORD water = 0x0000006Fu;  // blue over black land
  const DWORD ground = 0x00405020u;
  struct SCase {
    const char* what;
    LONG width, height;
    int groundPixels;  // from the top left, row by row within the picture
    DWORD rest;
    bool shows;
  };
  const int half = kMinimapPreviewPixelCount / 2;
  const SCase cases[] = {
      {"all black", 192, 192, 0, 0u, false},
      {"water over black land with a few marks", 192, 192, 40, water, false},
      {"half of it with ground", 192, 192, half, water, true},
      {"one pixel short of half", 192, 192, half - 1, 0u, false},
      {"all ground", 192, 192, kMinimapPreviewPixelCount, 0u, true},
      {"a narrow picture counts its own pixels", 64, 192, 64 * 96, 0u, true},
      {"a narrow picture one short", 64, 192, 64 * 96 - 1, 0u, false},
      {"no picture size", 0, 0, kMinimapPreviewPixelCount, 0u, false},
  };
  for (const SCase& c : cases) {
    SScenarioInfoMap map;
    map.imageWidth = c.width;
    map.imageHeight = c.height;
    map.pixels.assign(kMinimapPreviewPixelCount, 0x00FFFFFFu);  // outside the picture: not counted
    int left = c.groundPixels;
    for (LONG y = 0; y < c.height; ++y) {
      for (LONG x = 0; x < c.width; ++x, --left) map.pixels[static_cast<size_t>(y * kMinimapPreviewSide + x)] = left > 0 ? ground : c.rest;
    }
    if (c.width == 0) map.pixels.assign(kMinimapPreviewPixelCount, ground);
    EXPECT_EQ(StoredPictureShowsGround(map), c.shows) << c.what;
  }
  SScenarioInfoMap none;
  none.imageWidth = none.imageHeight = 192;
  EXPECT_FALSE(StoredPictureShowsGround(none)) << "without pixels";
}

TEST_F(ScenarioFileDialogTest, PrepareAnswersTrueOnceThePictureIsMadeAndAgainWhenItIsThere) {
  CScenarioFileDialog dialog;
  EXPECT_TRUE(dialog.Prepare());
  EXPECT_TRUE(dialog.Prepare());
  EXPECT_EQ(dialog.GetCurrentMap(), 0);
  EXPECT_TRUE(dialog.GetInfo().failed);
}

}  // namespace
