// The info panel on the OpenGL backend (Xvfb in CI) in the sample skirmish:
// the Battle Mage's entity view against its reference picture, and clicks
// injected through SDL on a queue icon and on a group icon. The game and
// the GUI start in a child process; the parent only prepares the files.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/tests/TestProcess.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/tests/GoldenPicture.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/tests/DialogDriver.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "gui/tests/GuiGlFixture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/attributes/production/ProduceController.h"

namespace {

using namespace uicmd_test;

// A file of the built sample data set into the test files under the name
// the program asks for (the data set's folders are "Gui" and "Ikons").
bool InfoPutBuiltFile(gui_test::CTestFiles& files, const std::string& name) {
  std::string path = name;
  if (path.rfind("gui\\", 0) == 0) path.replace(0, 3, "Gui");
  if (const size_t at = path.find("\\ikons\\"); at != std::string::npos) path.replace(at + 1, 5, "Ikons");
  // Layouts sit in the folder of the 1280 resolution.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0) path.insert(4, "1280\\");
  path = std::string(VORNA_BUILD_DIR) + "/data-stage/" + path;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  files.Put(name, bytes);
  return true;
}

class InfoPanelGlTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    GuiControlsFixture::SetUp();
    std::vector<std::string> names = {INFOPANEL_LAYOUT, INFOPANEL_LINE_BACKGROUND, INFOICON_HP, INFOICON_HP_BACK,
                                      INFOICON_MANA, INFOICON_MANA_BACK, INFOICON_END, INFOICON_BORDER,
                                      "gui\\ikons\\fx_detector.gtex"};
    for (const char* name : {"IconBG_Highlight", "LineBackground2", "GroupBuildings", "GroupUnits", "LeftArrow",
                             "RightArrow"})
      names.push_back(std::string("gui\\InfoPanel\\") + name + ".gtex");
    for (int n = 2; n <= 5; ++n) names.push_back("gui\\InfoPanel\\Rank" + std::to_string(n) + ".gtex");
    for (int n = 1; n <= 11; ++n) names.push_back("gui\\InfoPanel\\IconBG_Num" + std::to_string(n) + ".gtex");
    for (int n = 1; n <= 8; ++n) names.push_back("Gui\\Ikons\\Overlay\\numico" + std::to_string(n) + ".gtex");
    for (const std::string& name : names) ASSERT_TRUE(InfoPutBuiltFile(m_Files, name)) << name << " is not built";
  }
};

// In the child: the GUI again, on OpenGL at 640 x 480, the skirmish, and the
// panel on the desktop.
struct SGlPanel {
  gui_test::CGuiReadBack readBack;
  std::unique_ptr<CInfoPanel> panel;
};

bool InfoStartGlPanel(gui_test::CTestFiles& files, SGlPanel& out) {
  GuiDone();
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  XxxSetD3DWindowsHidden(false);
  if (GuiInit(true, &files, nullptr, nullptr, "Vorna", 5, nullptr) != GUI_OK) return false;
  if (GuiSetResolution(640, 480, false) != GUI_OK) return false;
  g_pGui->m_pDevice->SetOverlayPainter(&out.readBack);
  if (!StartCommanderGame()) return false;
  // The sample types' icons.
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type == nullptr || !type->SelectShell || type->SelectShell->iIcon <= 0) continue;
    if (const char* path = g_GameData.GetTexturePath(type->SelectShell->iIcon)) InfoPutBuiltFile(files, path);
  }
  out.panel = std::make_unique<CInfoPanel>();
  GuiGetActiveDesktop()->AddChild(out.panel.get());
  return true;
}

// The panel: 250 x 200 from (266, 13) of the 640 x 480 frame.
SGoldenPicture InfoPanelPicture(const gui_test::CGuiReadBack& readBack) { return readBack.Picture(266, 13, 250, 200); }

// Whether the bright text pixels inside the bar (inside its one-pixel
// frame) are as far from its left edge as from its right one, give or take
// 3 pixels.
bool InfoTextIsCentred(const gui_test::CGuiReadBack& readBack, const CGuiObject& bar) {
  const SPoint origin = bar.LocalToAncestor(SPoint{0, 0}, nullptr);
  const INT width = bar.GetObjectRect().Width();
  const INT height = bar.GetObjectRect().Height();
  int first = -1;
  int last = -1;
  for (int x = 2; x < width - 2; ++x)
    for (int y = 2; y < height - 2; ++y) {
      const DWORD p = readBack.At(static_cast<UINT>(origin.x + x), static_cast<UINT>(origin.y + y));
      if ((p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) > 160 && (p & 0xFF) > 160) {
        if (first < 0) first = x;
        last = x;
      }
    }
  if (first < 0) return false;
  const int right = width - 1 - last;
  if (std::abs(first - right) <= 3) return true;
  std::fprintf(stderr, "the text stands %d pixels from the left, %d from the right\n", first, right);
  return false;
}

// 0 when the picture matches (or was written), else a failure code.
int InfoCompareWithReference(const SGoldenPicture& shown, const char* name) {
  bool written = false;
  const std::string failure =
      gui_test::GuiCheckReference(shown, std::string("game/panels/tests/fixtures/") + name + ".tga", name, &written);
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  return failure.empty() ? 0 : 4;
}

// Set in the fresh process that runs the test itself.
constexpr char kInfoGlFreshVariable[] = "VORNA_INFOPANEL_GL_FRESH";

// Runs the test again in a fresh process of the test program: a process
// whose earlier tests opened OpenGL cannot hand it on to a forked child.
// The fresh process's exit status (-1 when it did not end by itself).
int InfoRunFresh(const char* filter) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filterArg = std::string("--gtest_filter=") + filter;
  char* argv[] = {self.data(), filterArg.data(), nullptr};
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!IsTestShardVariable(*e)) variables.emplace_back(*e);
  }
  variables.push_back(std::string(kInfoGlFreshVariable) + "=1");
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw)) return -1;
  return WEXITSTATUS(raw);
}

TEST_F(InfoPanelGlTest, TheCasterAndTheProductionViewMatchTheirReferencePictures) {
  if (std::getenv(kInfoGlFreshVariable) == nullptr) {
    EXPECT_EQ(InfoRunFresh("InfoPanelGlTest.TheCasterAndTheProductionViewMatchTheirReferencePictures"), 0);
    return;
  }
  const int answer = SimTestInChild([this] {
    SGlPanel gl;
    CHILD_CHECK(InfoStartGlPanel(m_Files, gl));
    const WORD mage = CreateOf("Battle Mage", 0, 30, 30);
    CHILD_CHECK(mage != 0);
    Unit(mage)->fHp = Unit(mage)->fMaxHp * 0.5f;
    Unit(mage)->fMana = Unit(mage)->fMaxMana * 0.25f;
    g_UiCommander.SetSelection(Group({mage}));
    gl.panel->Update();
    CHILD_CHECK(gl.panel->GetMode() == INFOPANEL_ENTITY);
    GuiRenderFrame();
    CHILD_CHECK(gl.readBack.width == 640);
    CHILD_CHECK(InfoCompareWithReference(InfoPanelPicture(gl.readBack), "InfoPanelCaster") == 0);
    // A swordsman's experience bar: "Level 1" stands in the middle of the
    // bar, as far from its left end as from its right one.
    g_UiCommander.SetSelection(Group({kSwordsmen0[0]}));
    gl.panel->Update();
    CHILD_CHECK(gl.panel->GetXpBar()->IsVisible());
    GuiRenderFrame();
    CHILD_CHECK(InfoTextIsCentred(gl.readBack, *gl.panel->GetXpBar()));
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    SEntity* hall = Unit(kTownHall0);
    for (int i = 0; i < 3; ++i) g_pCAProduce->Order(hall, GetEntityType(Unit(kPeasants0[0])->wTypeIndex), hall, 0, 0);
    g_UiCommander.SetSelection(Group({kTownHall0}));
    gl.panel->Update();
    CHILD_CHECK(gl.panel->GetMode() == INFOPANEL_PRODUCTION);
    GuiRenderFrame();
    CHILD_CHECK(InfoCompareWithReference(InfoPanelPicture(gl.readBack), "InfoPanelProduction") == 0);
    // A click through SDL on the first waiting item (icon 11) cancels
    // combined item 1 + 10 - 10 = 1.
    CSdlDialogDriver driver;
    CHILD_CHECK(driver.IsReady());
    g_Sent.clear();
    CHILD_CHECK(driver.Click("Icon11"));
    CHILD_CHECK(driver.RunUntil([] { return !g_Sent.empty(); }, 20));
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{kNetMsgCancelProduction, 1}));
    // And on a group icon of the active subgroup: that unit alone becomes
    // the selection (message 9 with one unit).
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1]}));
    gl.panel->Update();
    CHILD_CHECK(gl.panel->GetMode() == INFOPANEL_GROUP);
    const EntityId second = g_UiCommander.GetSelection().aIds[1];
    g_Sent.clear();
    CHILD_CHECK(driver.Click("Icon2"));
    CHILD_CHECK(driver.RunUntil([] { return !g_Sent.empty(); }, 20));
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    CHILD_CHECK(g_UiCommander.GetSelection().aIds[0].SameEntity(second));
    CHILD_CHECK(g_Sent.back().record.size() == 1 + 4 + 8 && g_Sent.back().record[0] == kNetMsgSelection);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
