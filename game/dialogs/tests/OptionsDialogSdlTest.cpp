// The options dialog on the OpenGL backend (Xvfb in CI), driven as a
// player does: the "Video" page, a click on the gamma bar's arrow (the
// value applies at once), a key pressed into "Hotkey" on the "Controls"
// page, "Assign" and "OK". The console lines the dialog ran are logged;
// the dialog ends hidden and the game's pause is released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Console.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/dialogs/tests/SdlGameDialogFixture.h"
#include "game/interface/HotkeyCommands.h"
#include "gui/GuiInput.h"
#include "net/NetGameMessages.h"

namespace {

std::vector<std::string>& SdlOptionLines() {
  static std::vector<std::string> lines;
  return lines;
}
void SdlRecordOptionLine(const char* line) { SdlOptionLines().emplace_back(line); }

// The pause messages among those sent: "request" or "release".
std::vector<std::string> SdlPauseMessages(const std::vector<std::vector<BYTE>>& sent) {
  std::vector<std::string> pauses;
  for (const std::vector<BYTE>& record : sent) {
    if (record.size() == 3 && record[0] == kNetMsgPause) pauses.emplace_back(record[1] != 0 ? "request" : "release");
  }
  return pauses;
}

class OptionsDialogSdlTest : public dialog_driver_test::SdlGameDialogFixture {
 protected:
  void SetUp() override {
    SdlGameDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::InitHotkeyHierarchy();
    for (const char* name : g_OptionsControlNames) {
      g_pConsole->RegisterVariable(name, std::string(name) == "gfx_Gamma" ? "1.0" : "0", 0, nullptr, nullptr, nullptr);
    }
    SdlOptionLines().clear();
    COptionsDialog::SetLineObserver(&SdlRecordOptionLine);
  }
  void ReleaseDialogs() override {
    delete m_pDialog;
    m_pDialog = nullptr;
    COptionsDialog::SetLineObserver(nullptr);
  }
  std::initializer_list<const char*> SampleFiles() const override {
    static const std::initializer_list<const char*> files = {OPTIONSDIALOG_LAYOUT};
    return files;
  }

  COptionsDialog* m_pDialog = nullptr;
};

TEST_F(OptionsDialogSdlTest, ChangeAValueAndAKeyThenConfirm) {
  m_pDialog = new COptionsDialog();
  m_pDialog->SetVisible(true);
  ASSERT_TRUE(m_pDialog->IsVisible());
  // The layout places it for the game's 1280 x 1024 screen; here it fits
  // the test's window.
  const SRect placed = m_pDialog->GetObjectRect();
  ASSERT_LE(placed.Width(), 640);
  ASSERT_LE(placed.Height(), 480);
  m_pDialog->SetObjectRect(10, 10, 10 + placed.Width(), 10 + placed.Height());
  m_pDriver->RunFrames(2);
  EXPECT_EQ(SdlPauseMessages(Sent()), std::vector<std::string>{"request"});

  ASSERT_TRUE(m_pDriver->Click("Video"));
  ASSERT_TRUE(m_pDriver->RunUntil([] { return CDialogDriver::Find("gfx_Gamma") != nullptr; }, 10));
  auto* gamma = static_cast<CGuiScrollBar*>(CDialogDriver::Find("gfx_Gamma"));
  const SRect& arrow = gamma->GetForwardRect();
  const SPoint at =
      gamma->LocalToAncestor(SPoint{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2}, nullptr);
  SdlOptionLines().clear();
  m_pDriver->ClickAt(at.x, at.y);
  ASSERT_TRUE(m_pDriver->RunUntil([] { return !SdlOptionLines().empty(); }, 10)) << "the arrow ran nothing";
  EXPECT_EQ(SdlOptionLines()[0].rfind("Set gfx_Gamma 1.", 0), 0u) << SdlOptionLines()[0];
  EXPECT_GT(gamma->GetValue(), 0u);

  ASSERT_TRUE(m_pDriver->Click("Controls"));
  ASSERT_TRUE(m_pDriver->RunUntil([] { return CDialogDriver::Find("Hotkey") != nullptr; }, 10));
  ASSERT_TRUE(m_pDriver->Click("Hotkey"));
  m_pDriver->RunFrames(1);
  m_pDriver->PressKey(EDialogKey::Space);
  m_pDriver->RunFrames(2);
  const std::string space = GuiGetKeyComboName(57, false, false, false).GetText();
  EXPECT_EQ(m_pDialog->GetCapturedKeyText(), space);
  EXPECT_EQ(std::string(m_pDialog->GetHotkeyBox()->GetText('\n').GetText()), space);
  EXPECT_TRUE(m_pDialog->IsVisible()) << "Space in the key box does not confirm";

  ASSERT_TRUE(m_pDriver->Click("Assign"));
  m_pDriver->RunFrames(1);
  ASSERT_TRUE(m_pDriver->Click("OK"));
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return !m_pDialog->IsVisible(); }, 10));
  // The first command of the first page took the key.
  bool bound = false;
  for (const std::string& line : SdlOptionLines()) {
    if (line.rfind("bind \"", 0) == 0 && line.find("\"Game\" \"Pause\"") != std::string::npos) bound = true;
  }
  EXPECT_TRUE(bound);
  EXPECT_EQ(SdlPauseMessages(Sent()), (std::vector<std::string>{"request", "release"}));
}

}  // namespace
