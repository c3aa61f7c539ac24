// The internet chat panel drawn by the OpenGL backend at 800 x 600 with the
// built-in texture of the sample data set and its main layout
// ("Gui\inet\InternetMainChatPanel.xml"), against its reference picture: a
// room's conversation with a grey notice, two messages (a name in gold, the
// texts in white, the second wrapped to the box's width and going on in
// white on its second line) and a friend
// message in its pale blue, and "gl hf" typed in the input line beside
// Send. VORNA_GUI_GOLDEN_REMAKE=1 writes the reference instead
// (docs/tools.md). Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

constexpr INT kWidth = 800;
constexpr INT kHeight = 600;

class CJoinedRoom final : public IChatPanelRoom {
 public:
  bool IsJoined() const override { return true; }
  void Send(const char*, DWORD) override {}
};

// The chat window beside the internet pre-menu: the main layout.
class CPreMenuWindow final : public IChatPanelWindow {
 public:
  bool IsCurrentPanel(const CInternetMainChatPanel*) const override { return true; }
  CTabControl* ChatTabs() override { return nullptr; }
  bool IsPreMenuVisible() const override { return true; }
};

class InternetMainChatPanelGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    ASSERT_TRUE(gui_test::PutFontAndSampleFiles(m_Files, {"Gui\\Gui.tga"}))
        << "the sample data set is built with menus_tests";
    m_Files.Put(CHATPANEL_MAIN_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainChatPanel.xml"));
    m_Files.Put(CHATPANEL_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetChatPanel.xml"));
  }
  void ReleaseHeld() override {
    m_pPanel.reset();
    SetChatPanelClock(nullptr);
    SetChatPanelWindow(nullptr);
  }
  void Add(int kind, const std::string& text) {
    m_pPanel->AddLine(kind, text.c_str(), static_cast<INT>(text.size()), true);
  }
  void Say(const char* name, const std::string& text, DWORD colour) {
    m_pPanel->AddMessage(name, static_cast<INT>(std::strlen(name)), CHATPANEL_NAME_COLOR, text.c_str(),
                         static_cast<INT>(text.size()), colour, true);
  }

  CJoinedRoom m_Room;
  CPreMenuWindow m_Window;
  std::unique_ptr<CInternetMainChatPanel> m_pPanel;
};

TEST_F(InternetMainChatPanelGlTest, TheRoomsConversationMatchesItsReferencePicture) {
  ASSERT_EQ(GuiSetResolution(kWidth, kHeight, false), GUI_OK);
  SetChatPanelClock([](int& h, int& m) {
    h = 20;
    m = 45;
  });
  SetChatPanelWindow(&m_Window);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  desktop->SetPropertyByName("BackgroundColor", 0xFF182838u);
  m_pPanel = std::make_unique<CInternetMainChatPanel>("Evening", 7, &m_Room, 0, nullptr, "", 0);
  desktop->AddChild(m_pPanel.get());
  ASSERT_STREQ(m_pPanel->GetLayout(), CHATPANEL_MAIN_LAYOUT);
  m_pPanel->SetObjectRect(20, 40, 780, 370);
  Add(CHATPANEL_NOTICE, std::string(CHATPANEL_NOTICE_PREFIX) + "Brun joined the room.");
  Say("Brun", "good evening", CHATPANEL_TEXT_COLOR);
  Say("Alda", "shall we play on the river map with four players and no observers tonight, or wait for the others?",
      CHATPANEL_TEXT_COLOR);
  Say("Cato", "later", CHATPANEL_FRIEND_TEXT_COLOR);
  m_pPanel->GetInput()->AddLine("gl hf", '\n');
  m_pPanel->SetVisible(true);
  GuiRenderFrame();
  bool written = false;
  const std::string failure = gui_test::GuiCheckReference(
      m_ReadBack.Frame(), "menus/tests/fixtures/ChatPanel800.tga", "ChatPanel800", &written);
  if (written) GTEST_SKIP() << "the reference picture was written";
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
