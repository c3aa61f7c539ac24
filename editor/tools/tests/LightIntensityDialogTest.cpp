// The "Color intensity" dialog on the headless records: the colour scaling
// by bytes, the live change while a spinner moves, OK as one undo step that
// gives the old colours back, and Cancel that leaves every colour as it was.
#include "editor/tools/LightIntensityDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace edlightintensity {

// The steps a test plays in the dialog. Run stores them, the pump hook reaches them through
// PlayUser while the modal loop runs, and TearDown drops them.
std::function<void(HWND)> g_User;
bool g_UserRan = false;
// Returns until the modal dialog exists, then plays the steps once. The flag is set before the
// call, so a hook call that arrives while the steps run returns at once instead of playing them
// again.
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  g_UserRan = true;
  g_User(dialog);
}

TEST(LightIntensityScale, EachByteIsScaledTruncatedAndHeldToAByte) {
  struct SCase {
    DWORD colour;
    float factor;
    DWORD expected;
  };
  // Bytes listed from the lowest: 100, 200, 50, 255.
  const DWORD colour = 0xFF32C864u;
  // The 0.02 row needs the product rounded to float before it is truncated: 0.02f lies slightly
  // below 0.02, so 50 * 0.02f kept in double is 0.99999998 and would truncate to 0, not 1. With a
  // factor of 255 a byte of 1 just reaches 255, while a byte of 2 gives 510 and is held.
  const SCase cases[] = {
      {colour, 2.0f, 0xFF64FFC8u},   // 200, 255, 100, 255
      {colour, 0.5f, 0x7F196432u},   // 50, 100, 25, 127
      {colour, 1.0f, colour},
      {colour, 0.02f, 0x05010402u},  // 2, 4, 1, 5: truncated
      {0x01010101u, 255.0f, 0xFFFFFFFFu},
      {0x02020202u, 255.0f, 0xFFFFFFFFu},
      {0x00000000u, 255.0f, 0x00000000u},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(ScaleLightColour(c.colour, c.factor), c.expected) << std::hex << c.colour << " " << c.factor;
}

// Two lights with equal colours, the first selected and the second not, so a change that reaches
// beyond the selection shows on the second.
class LightIntensityDialogTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is asked for here
    // before view is used.
    if (HasFatalFailure()) return;
    map = static_cast<CEditorMap*>(view->GetMap());
    ASSERT_NE(MapLightsOf(map), nullptr);
    MapLightsOf(map)->clear();
    for (int i = 0; i < 2; ++i) {
      MapLight light;
      light.afPos[0] = 10.0f + static_cast<float>(i);
      light.afPos[2] = -10.0f;
      light.fMinRadius = 0.5f;
      light.fMaxRadius = 3.0f;
      light.dwDiffuse = 0xFF32C864u;
      light.dwSpecular = 0xFF102030u;
      SetLightSelected(light, i == 0);
      light.ComputeDerived();
      MapLightsOf(map)->push_back(light);
    }
  }
  // The hook goes first: a call to it after g_User is emptied could invoke an empty std::function,
  // which throws.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_User = nullptr;
    ToolSessionTest::TearDown();
  }
  std::vector<MapLight>& Lights() { return *MapLightsOf(map); }
  // The dialog is modal, so the steps must end with IDOK or IDCANCEL for this to return. They may
  // capture the test's locals by reference, as they run inside this call. The last check catches a
  // dialog that did not open.
  void Run(std::function<void(HWND)> user) {
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
    ShowLightIntensityDialog(nullptr, view);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_UserRan);
  }
  static void Spin(HWND dialog, int id, float value) {
    // Bit 1: the value is a float; bit 0: the dialog is told.
    SendDlgItemMessageA(dialog, id, WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  }
  std::string Label() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }

  CEditorMap* map = nullptr;
};

TEST_F(LightIntensityDialogTest, OkKeepsTheScaledColoursOfTheSelectedLightsAsOneUndoStep) {
  const std::uint32_t entries = document->undoCount;
  DWORD liveDiffuse = 0;
  Run([&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Color intensity");
    char text[32] = "";
    GetDlgItemTextA(dialog, kLightIntensityDiffuse, text, sizeof text);
    EXPECT_STREQ(text, "1.00");
    Spin(dialog, kLightIntensityDiffuseSpin, 2.0f);
    Spin(dialog, kLightIntensitySpecularSpin, 0.5f);
    // Shown at once, on the selected light only.
    liveDiffuse = Lights()[0].dwDiffuse;
    EXPECT_EQ(Lights()[1].dwDiffuse, 0xFF32C864u);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(liveDiffuse, 0xFF64FFC8u);
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFF64FFC8u);
  // Half of 0xFF102030 byte by byte: 255 gives 127, 16 gives 8, 32 gives 16 and 48 gives 24.
  EXPECT_EQ(Lights()[0].dwSpecular, 0x7F081018u);
  EXPECT_EQ(Lights()[1].dwDiffuse, 0xFF32C864u);
  EXPECT_EQ(Lights()[1].dwSpecular, 0xFF102030u);
  // Both spinner changes share one entry, so the single Undo below has to bring back diffuse and
  // specular together.
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light intensity changing");
  document->Undo();
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFF32C864u);
  EXPECT_EQ(Lights()[0].dwSpecular, 0xFF102030u);
  document->Redo();
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFF64FFC8u);
  EXPECT_EQ(Lights()[0].dwSpecular, 0x7F081018u);
}

TEST_F(LightIntensityDialogTest, CancelPutsEveryColourBackAndRecordsNothing) {
  const std::uint32_t entries = document->undoCount;
  Run([&](HWND dialog) {
    Spin(dialog, kLightIntensityDiffuseSpin, 3.0f);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kLightIntensityRefresh, BN_CLICKED), 0);
    // The factor applies to the original colour even after the refresh: the byte 50 becomes 150,
    // whereas a second scaling by 3 would have held it at 255.
    EXPECT_EQ(Lights()[0].dwDiffuse, ScaleLightColour(0xFF32C864u, 3.0f));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFF32C864u);
  EXPECT_EQ(Lights()[0].dwSpecular, 0xFF102030u);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(LightIntensityDialogTest, TheFactorsStayWithinTheirLimits) {
  Run([&](HWND dialog) {
    Spin(dialog, kLightIntensityDiffuseSpin, 0.0f);
    Spin(dialog, kLightIntensitySpecularSpin, 300.0f);
    char text[32] = "";
    GetDlgItemTextA(dialog, kLightIntensityDiffuse, text, sizeof text);
    EXPECT_STREQ(text, "0.02");
    GetDlgItemTextA(dialog, kLightIntensitySpecular, text, sizeof text);
    EXPECT_STREQ(text, "255.00");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  // The colours follow the held factors 0.02 and 255, not the 0 and 300 put in; a factor of 0
  // would have made the diffuse colour zero.
  EXPECT_EQ(Lights()[0].dwDiffuse, ScaleLightColour(0xFF32C864u, 0.02f));
  EXPECT_EQ(Lights()[0].dwSpecular, 0xFFFFFFFFu);
}

}  // namespace edlightintensity
