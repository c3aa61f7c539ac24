// The map camera settings on the palette's lights and cameras sheet: the
// group is the tool's window, the spinners have the page's range and show
// the map's values, and an edit of a spinner on the sheet reaches the tool
// as one undoable step.
#include <gtest/gtest.h>

#include <cstring>

#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/SpinControl.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/MapCameraTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/Map.h"

namespace {

class MapCameraPageTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    const float values[6] = {4.0f, 1.0f, 12.0f, 2.0f, 0.0f, 3.0f};
    std::memcpy(map->m_afCameraFactors, values, sizeof(values));
    ApplyMapCameraSettings(view);
    sheet = EditorPalette().m_ahSheets[PaletteSheetIndex(kLightCameraPage)];
    ASSERT_NE(sheet, nullptr);
    group = GetDlgItem(sheet, kMapCameraGroup);
    ASSERT_NE(group, nullptr);
  }
  HWND Spinner(int id) const { return GetDlgItem(group, id); }
  float Shown(int id) const {
    float value = -100.0f;
    DWORD raw = 0;
    SendMessageA(Spinner(id), WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&raw));
    std::memcpy(&value, &raw, sizeof(value));
    return value;
  }

  CMap* map = nullptr;
  HWND sheet = nullptr;
  HWND group = nullptr;
};

TEST_F(MapCameraPageTest, TheGroupIsTheToolsWindowAndItsSpinnersShowTheMapsValues) {
  BindToolRegistry();
  EXPECT_EQ(MapCameraTool().window, group);
  ShowMapCameraSettings(view);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kMapCameraSpinners[i]);
    HWND spinner = Spinner(kMapCameraSpinners[i]);
    ASSERT_NE(spinner, nullptr);
    const auto* row = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(spinner, GWLP_USERDATA));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, WX_KIND_SPIN);
    EXPECT_EQ(row->minimum, -10.0f);
    EXPECT_EQ(row->maximum, 20.0f);
    EXPECT_EQ(row->step, 1.0f);
    EXPECT_EQ(row->decimals & 0xFF, 0);
    EXPECT_EQ(row->variable, nullptr);
    EXPECT_EQ(Shown(kMapCameraSpinners[i]), map->m_afCameraFactors[i]);
  }
}

TEST_F(MapCameraPageTest, ASpinnerEditOnTheSheetIsOneStepOfTheToolThatUndoes) {
  const std::uint32_t before = document->undoCount;
  float value = 15.0f;
  // The spinner's own change notice: to its group, the sheet, the tool.
  SendMessageA(Spinner(1081), WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  EXPECT_EQ(map->m_afCameraFactors[2], 15.0f);
  EXPECT_EQ(view->Camera().m_afMargins[2], 15.0f);
  EXPECT_EQ(document->undoCount, before + 1);
  EXPECT_FALSE(document->IsRecordingUndo());
  // A value past the range is held at the limit.
  value = 21.0f;
  SendMessageA(Spinner(1091), WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  EXPECT_EQ(map->m_afCameraFactors[5], 20.0f);
  EXPECT_EQ(document->undoCount, before + 2);
  document->Undo();
  EXPECT_EQ(map->m_afCameraFactors[5], 3.0f);
  EXPECT_EQ(Shown(1091), 3.0f);
  document->Undo();
  EXPECT_EQ(map->m_afCameraFactors[2], 12.0f);
  EXPECT_EQ(Shown(1081), 12.0f);
  EXPECT_EQ(view->Camera().m_afMargins[2], 12.0f);
}

}  // namespace
