// One scene of the scroll controls for the picture and recording tests: a
// horizontal and a vertical scroll bar, a slider with five ticks, a multi-
// line text box with a stream selection over two lines and its caret, a
// box with a block selection and a password box, on a 320 x 240 desktop.
// Their pieces are hand-made pictures of flat colours put into the files.
#pragma once

#include <string>

#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/GuiTextBox.h"
#include "gui/tests/GuiSystemFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/win32/Win32Keyboard.h"

namespace gui_scroll_scene {

// The colours of the pieces.
inline constexpr DWORD kCap = 0xFF203060u;
inline constexpr DWORD kFill = 0xFF4060A0u;
inline constexpr DWORD kGrip = 0xFFE0E040u;
inline constexpr DWORD kButton = 0xFF802020u;
inline constexpr DWORD kTick = 0xFF101010u;
inline constexpr DWORD kSliderFill = 0xFF30B040u;

// The pieces: buttons 16 x 16, caps 4 and fills 4 along the bar, a grip of
// 8 along, all 16 across; ticks 2 x 16; the slider's fill 16 x 16.
template <class Files>
void PutPieces(Files& files) {
  const auto flat = [](DWORD colour) { return [colour](int, int) { return colour; }; };
  for (const char* o : {"hor", "ver"}) {
    const bool h = std::string(o) == "hor";
    for (int i = 1; i <= 5; ++i) {
      const int along = i == 3 ? 8 : 4;
      const DWORD colour = i == 3 ? kGrip : (i == 1 || i == 5 ? kCap : kFill);
      files.Put(std::string("Gui\\Controls\\sld_") + o + "_00" + std::to_string(i) + ".gtex",
                gui_test::MakeTga(h ? along : 16, h ? 16 : along, flat(colour)));
    }
  }
  for (const char* end : {"right", "left", "up", "down"}) {
    files.Put(std::string("Gui\\Controls\\sliderend-") + end + ".gtex", gui_test::MakeTga(16, 16, flat(kButton)));
  }
  files.Put("Gui\\Controls\\sld_hor_scale.gtex", gui_test::MakeTga(2, 16, flat(kTick)));
  files.Put("Gui\\Controls\\sliderbox-horizontal-full_000.gtex", gui_test::MakeTga(16, 16, flat(kSliderFill)));
}

struct SScene {
  CGuiScrollBar* horizontal = nullptr;
  CGuiScrollBar* vertical = nullptr;
  CGuiSlider* slider = nullptr;
  CGuiTextBox* stream = nullptr;
  CGuiTextBox* block = nullptr;
  CGuiTextBox* password = nullptr;
};

inline SGuiKeyEvent SceneKey(DWORD virtualKey, bool shift, bool alt = false) {
  SGuiKeyEvent event;
  event.dwVirtualKey = virtualKey;
  event.bShift = shift ? 1 : 0;
  event.bAlt = alt ? 1 : 0;
  return event;
}

// The controls added to the desktop (which owns them); the stream box has
// the focus so that its caret shows.
inline SScene BuildScene(CGuiDesktop* desktop) {
  SScene scene;
  scene.horizontal = new CGuiScrollBar("Across", SRect{10, 10, 210, 26}, true);
  scene.horizontal->SetPropertyByName("MaxValue", 126u);
  scene.horizontal->SetPropertyByName("SliderSize", 0.25);
  scene.horizontal->SetValue(50, false);
  scene.vertical = new CGuiScrollBar("Down", SRect{290, 10, 306, 170}, false);
  scene.vertical->SetPropertyByName("MaxValue", 100u);
  scene.vertical->SetPropertyByName("SliderSize", 0.5);
  scene.vertical->SetValue(100, false);
  scene.slider = new CGuiSlider("Volume", SRect{10, 34, 216, 50});
  scene.slider->SetPropertyByName("NumSteps", 5);
  scene.slider->SetSliderValue(0.5f, false);
  scene.stream = new CGuiTextBox("Editor", SRect{10, 58, 210, 128});
  scene.stream->SetPropertyByName("FontColor", 0xFF000000u);
  scene.stream->AddLine("first line\nsecond line\nthird", '\n');
  scene.stream->SetCaretPos(6, 0);
  scene.stream->OnKeyEvent(SceneKey(VK_DOWN, true), 1);
  scene.stream->OnKeyEvent(SceneKey(VK_RIGHT, true), 1);
  scene.block = new CGuiTextBox("Columns", SRect{10, 136, 210, 196});
  scene.block->AddLine("abcdefgh\nabcdefgh\nabcdefgh", '\n');
  scene.block->SetCaretPos(2, 0);
  scene.block->OnKeyEvent(SceneKey(VK_DOWN, true, true), 1);
  for (int i = 0; i < 3; ++i) scene.block->OnKeyEvent(SceneKey(VK_RIGHT, true, true), 1);
  scene.password = new CGuiTextBox("Secret", SRect{10, 204, 210, 228});
  scene.password->SetPropertyByName("Multiline", false);
  scene.password->SetPassword(true);
  scene.password->AddLine("hunter2", '\n');
  for (CGuiObject* object : {static_cast<CGuiObject*>(scene.horizontal), static_cast<CGuiObject*>(scene.vertical),
                             static_cast<CGuiObject*>(scene.slider), static_cast<CGuiObject*>(scene.stream),
                             static_cast<CGuiObject*>(scene.block), static_cast<CGuiObject*>(scene.password)}) {
    desktop->AddChild(object);
  }
  GuiSetFocus(scene.stream);
  return scene;
}

}  // namespace gui_scroll_scene
