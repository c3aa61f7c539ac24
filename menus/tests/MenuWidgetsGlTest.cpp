// The front end's widgets drawn by the OpenGL backend at 800 x 600 with the
// built-in texture of the sample data set and its layouts
// ("Gui\inet\Tab.xml", "Gui\MenuMessageBox.xml"), against their reference
// pictures: a framed window with four tabs (the second selected, the third
// marked red, the row scrolled by nothing and longer than the window, so the
// right scroll button shows) above a preview whose minimap shows a
// gradient in its frame; then the same under the shade with the message
// box on top. VORNA_GUI_GOLDEN_REMAKE=1 writes the references instead
// (docs/tools.md). Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/gamefiles/tests/GameFileRecordBuilder.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiButton.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/GamePreviewPanel.h"
#include "menus/MenuMessageBox.h"
#include "menus/ScreenEffects.h"
#include "menus/TabControl.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

// The reference pictures were taken at this size, and the scene's coordinates below are laid out
// for it.
constexpr INT kWidth = 800;
constexpr INT kHeight = 600;

class MenuWidgetsGlTest : public gui_test::GuiGlFixture {
 protected:
  // The layouts are read from the source tree and stored under the names by which the GUI asks for
  // them. A failed ASSERT leaves only this method, so the two layouts are then not stored either.
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, {"Gui\\Gui.tga"}))
        << "the sample data set is built with menus_tests";
    m_Files.Put(TABCONTROL_TAB_LAYOUT, menus_test::SourceBytes("data/gui/inet/Tab.xml"));
    m_Files.Put(MENUMESSAGEBOX_LAYOUT, menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
  }
  // The fixture owns the panel and the tab control, while the windows they work on belong to the
  // desktop. Members are destroyed only after TearDown, so both are let go here instead.
  void ReleaseHeld() override {
    m_pPreview.reset();
    m_pTabs.reset();
  }

  // A window of the front end's colours whose children start at its corner.
  static CGuiWindow* AddWindow(CGuiObject* parent, const char* name, const SRect& rect, DWORD colour) {
    auto* window = new CGuiWindow(name, -1, rect);
    window->SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
    // The same light piece serves as background everywhere; the colour set with it gives each
    // window its own look.
    window->SetBackground(g_pGui->m_apPieces[GUI_PIECE_LIGHT]);
    window->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
    window->SetBackgroundColor(colour);
    window->SetFrameColor(0xFFC8A050u);
    // The client area is given in the window's own coordinates and covers it fully: {20, 16, 620,
    // 72} becomes {0, 0, 600, 56}. With the title bar height of 0, children at 0, 0 then start at
    // the corner.
    window->SetClientRect(SRect{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    parent->AddChild(window);
    return window;
  }
  static CGuiLabel* AddLabel(CGuiObject* parent, const char* name, const SRect& rect) {
    auto* label = new CGuiLabel(name, rect);
    label->SetPropertyByName("FontColor", 0xFFF0E6C8u);
    parent->AddChild(label);
    return label;
  }
  static CGuiButton* AddButton(CGuiObject* parent, const char* name, const char* text, const SRect& rect) {
    auto* button = new CGuiButton(name, rect);
    button->SetBackground(g_pGui->m_apPieces[GUI_PIECE_LIGHT]);
    button->SetPropertyByName("BackgroundColor", 0xFFC8A040u);
    button->SetPropertyByName("FontColor", 0xFF000000u);
    button->SetPropertyByName("Text", text);
    button->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
    parent->AddChild(button);
    return button;
  }

  // Builds the upper window with its tabs, then the preview below it. In both halves the child
  // controls are added before Attach, which is given nothing but the parent window and has to
  // reach them through it.
  void BuildScene() {
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    desktop->SetBackground(g_pGui->m_apPieces[GUI_PIECE_LIGHT]);
    desktop->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
    desktop->SetPropertyByName("BackgroundColor", 0xFF182838u);

    CGuiWindow* framed = AddWindow(desktop, "ChatWnd", SRect{20, 16, 620, 72}, 0xFF243444u);
    CGuiWindow* client = AddWindow(framed, "Client", SRect{30, 8, 530, 38}, 0xFF243444u);
    // Without a frame and a background of its own the strip shows the window behind it and serves
    // only to hold the tabs.
    client->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
    client->SetBackground(nullptr);
    auto* navline = AddLabel(client, "Navline", SRect{0, 27, 500, 29});
    navline->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_PLAIN));
    navline->SetPropertyByName("FrameSize", static_cast<BYTE>(1));
    navline->SetFrameColor(0xFFC8A050u);
    AddButton(framed, "ScrollLeft", "<", SRect{6, 10, 26, 36});
    AddButton(framed, "ScrollRight", ">", SRect{534, 10, 554, 36});
    AddButton(framed, "Close", "x", SRect{564, 10, 590, 36});
    m_pTabs = std::make_unique<CTabControl>();
    m_pTabs->Attach(framed, true, true);
    m_pTabs->AddTab("Lobby");
    // AddTab returns the index that SelectTab and SetTabColor need, so it is kept for the two tabs
    // that are changed later.
    const INT alda = m_pTabs->AddTab("Alda");
    const INT brann = m_pTabs->AddTab("Brann");
    // This long caption makes the row wider than the strip's 500 pixels.
    m_pTabs->AddTab("Team chat of the evening");
    m_pTabs->SelectTab(alda);
    m_pTabs->SetTabColor(brann, 0xFFFF5040u);

    CGuiWindow* host = AddWindow(desktop, "GamePreview_Scenario", SRect{20, 96, 620, 336}, 0xFF243444u);
    m_pPreview = std::make_unique<CGamePreviewPanel>();
    // The minimap label takes the panel's address, so the panel has to exist before the label is
    // made, although it is attached only at the end.
    auto* minimap = new CPreviewMinimapLabel(m_pPreview.get(), GAMEPREVIEW_MINIMAP);
    minimap->SetObjectRect(12, 12, 216, 216);
    minimap->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
    host->AddChild(minimap);
    AddLabel(host, "ScenarioTitleLbl", SRect{232, 16, 580, 36});
    AddLabel(host, "MapSizeLbl", SRect{232, 44, 580, 64});
    AddLabel(host, "SuggestedPlayersLbl", SRect{232, 72, 580, 92});
    CGameFileRecordBuilder(m_File)
        .Scenario("Hills of the north", "2 to 4 players", "")
        .Level(128, 96, 180, 135, [](int x, int y) {
          // Red grows with x and green with y, both from 0 at 0 to 255 at 191, over a fixed blue
          // of 0x60. For x = 96 and y = 0 the red is 96 * 255 / 191 = 128, which gives 0x00800060.
          // A swapped axis or colour channel would therefore show in the picture.
          return static_cast<DWORD>(x * 255 / 191) << 16 | static_cast<DWORD>(y * 255 / 191) << 8 | 0x60u;
        })
        .Level(64, 64, 96, 96, [](int, int) { return 0x00406080u; });
    // Attached first and given the file second, so that the labels are known when there is
    // something to fill in.
    m_pPreview->Attach(host);
    m_pPreview->SetGameFile(&m_File);
  }

  // Renders one frame and returns what was read back. The size is checked here, so a wrong
  // resolution is reported as such and not only as a differing picture.
  SGoldenPicture Draw() {
    GuiRenderFrame();
    EXPECT_EQ(m_ReadBack.width, static_cast<UINT>(kWidth));
    EXPECT_EQ(m_ReadBack.height, static_cast<UINT>(kHeight));
    return m_ReadBack.Frame();
  }

  // The panel is given this object's address. Declared before the panel, it is destroyed after it.
  CGameFile m_File;
  std::unique_ptr<CTabControl> m_pTabs;
  std::unique_ptr<CGamePreviewPanel> m_pPreview;
};

TEST_F(MenuWidgetsGlTest, TheTabsAndThePreviewAndTheBoxOverTheShadeMatchTheirReferencePictures) {
  // The resolution is set before BuildScene, so that the desktop has its final size when the
  // windows are placed.
  ASSERT_EQ(GuiSetResolution(kWidth, kHeight, false), GUI_OK);
  BuildScene();
  bool written = false;
  // The first comparison must happen before the shade is shown, since the second picture is drawn
  // over the same scene.
  std::string failure =
      gui_test::GuiCheckReference(Draw(), "menus/tests/fixtures/MenuWidgets800.tga", "MenuWidgets800", &written);
  EXPECT_TRUE(failure.empty()) << failure;
  ui::ShowMenuShade();
  // Made after the shade, so that the box stands in front of it and is not darkened.
  auto* box = new CMenuMessageBox();
  box->Create();
  box->Show("The game could not be created: the scenario is missing.", "Create game", MENUMB_OK, MENUMB_CANCEL);
  box->Run(nullptr);
  bool boxWritten = false;
  failure = gui_test::GuiCheckReference(Draw(), "menus/tests/fixtures/MenuMessageBox800.tga", "MenuMessageBox800",
                                        &boxWritten);
  // The skip ends the test, so it waits until both pictures were handled; a run that writes
  // references thus writes both.
  if (written || boxWritten) GTEST_SKIP() << "the reference pictures were written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
