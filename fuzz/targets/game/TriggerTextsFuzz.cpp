// Trigger texts as scenarios give them, in any bytes, shown by the trigger
// text windows on the recording GUI with a clock the input moves, and
// animation names handed to the map choice. The queue may hold only
// messages, at most one quest status window shows, and a chosen map lies in
// the chain. The input: records of a byte of selector, two bytes of
// duration, two of fade, two of clock step and a text up to a zero byte.
// Selector bits 0 to 2 give the kind (7 a quest status); bit 3 expires the
// message window; bit 4 hides everything; bit 5 hands the text to the map
// choice instead; bit 6 clears the windows.
//
// A frame is drawn after every record. The null device clears every pixel
// of its back buffer and depth buffer in each frame, which at the GUI's
// first size (1280 x 1024) costs about 100 ms in the fuzz build (27 ms at
// 640 x 480); alone in its program (libFuzzer) the target therefore draws
// at 320 x 240, and only after the first record and the last, so that an
// input costs milliseconds and the fuzzer explores. The device keeps no
// record of its calls, which would grow with every frame.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/QuestWindow.h"
#include "game/interface/TriggerTextWindows.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiRetiredObjects.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"

namespace {

DWORD g_dwFuzzTextTick = 1000;
DWORD FuzzTextTick() { return g_dwFuzzTextTick; }

void CheckAt(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "trigger_texts: %s does not hold\n", what);
  std::abort();
}
#define Check(condition) CheckAt(condition, #condition)

void CheckWindows(CTriggerTextWindows& windows) {
  for (const CTriggerTextWindows::SEntry& entry : windows.GetQueue()) Check(entry.kind == TRIGGERTEXT_MESSAGE);
  int shown = 0;
  for (CQuestStatusWindow* window : windows.GetQuestWindows()) shown += window->IsVisible() ? 1 : 0;
  Check(shown <= 1);
}

// The GUI's size alone in the program.
constexpr INT kFuzzedWidth = 320;
constexpr INT kFuzzedHeight = 240;

bool Run(const std::uint8_t* data, std::size_t size) {
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  const SXxxD3DNullConfig before = config;
  config.lockableBackBufferRequired = false;
  config.record = false;
  XxxD3DNullConfigure(config);
  if (g_pGui == nullptr) {
    if (GuiInit(true, nullptr, nullptr, nullptr, "F", 1, nullptr) != GUI_OK) std::abort();
    if (FuzzRunsAlone() && GuiSetResolution(kFuzzedWidth, kFuzzedHeight, false) != GUI_OK) std::abort();
  }
  g_dwFuzzTextTick = 1000;
  XxxSetTickCountSource(FuzzTextTick);
  CTriggerTextWindows* windows = GetTriggerTextWindows();
  const std::vector<std::string> maps{"Surface", "Caves_01", "Depths"};
  bool first = true;
  for (std::size_t at = 0; at + 7 <= size;) {
    const BYTE selector = data[at];
    const DWORD duration = static_cast<DWORD>(data[at + 1] | data[at + 2] << 8) * 10;
    const DWORD fade = static_cast<DWORD>(data[at + 3] | data[at + 4] << 8);
    const DWORD step = static_cast<DWORD>(data[at + 5] | data[at + 6] << 8) * 10;
    at += 7;
    std::string text;
    while (at < size && data[at] != 0 && text.size() < 70000) text.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    g_dwFuzzTextTick += step;
    if ((selector & 0x20) != 0) {
      bool extend = false;
      const int map = ChooseIngameAnimationMap(IngameAnimationBaseName(text.c_str()), maps, &extend);
      Check(map == kIngameAnimShownMap || map == kIngameAnimNoMap || (map >= 0 && map < static_cast<int>(maps.size())));
      Check(!extend || map >= 0);
      continue;
    }
    const int kind = selector & 7;
    if (kind == 7) {
      QuestControl::Quest quest;
      quest.key = text.substr(0, 4);
      quest.title = text;
      quest.objectives.push_back({"o", text, static_cast<LONG>(selector >> 6)});
      windows->ShowQuestStatus(quest);
    } else {
      // Kinds beyond the table come from the high bits now and then.
      windows->Show((selector & 0x80) != 0 ? kind + 7 : kind, text.c_str(), duration, fade);
    }
    if ((selector & 0x08) != 0) {
      if (CTextFrameWindow* message = windows->FindWindow(TRIGGERTEXT_MESSAGE)) windows->OnWindowExpired(message);
      if (!windows->GetQuestWindows().empty()) windows->OnWindowExpired(windows->GetQuestWindows().front());
    }
    if ((selector & 0x10) != 0) windows->HideAll();
    if ((selector & 0x40) != 0 && (selector & 0x80) != 0) windows->Clear();
    const bool last = at + 7 > size;
    if (!FuzzRunsAlone() || first || last) GuiRenderFrame();
    first = false;
    CheckWindows(*windows);
  }
  DeleteTriggerTextWindows();
  GuiDeleteRetiredObjects();
  XxxSetTickCountSource(nullptr);
  if (!FuzzRunsAlone()) {
    GuiDone();
    XxxD3DNullConfigure(before);
  }
  return true;
}

FuzzBytes Record(BYTE selector, WORD duration, WORD fade, WORD step, const std::string& text) {
  FuzzBytes bytes{selector,
                  static_cast<std::uint8_t>(duration),
                  static_cast<std::uint8_t>(duration >> 8),
                  static_cast<std::uint8_t>(fade),
                  static_cast<std::uint8_t>(fade >> 8),
                  static_cast<std::uint8_t>(step),
                  static_cast<std::uint8_t>(step >> 8)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

FuzzBytes Seed(const std::vector<FuzzBytes>& records) {
  FuzzBytes bytes;
  for (const FuzzBytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_texts) {
  FuzzRunReader([&] { return Run(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_texts) {
  return {
      Seed({Record(1, 400, 1000, 0, "first message"), Record(1, 400, 1000, 100, "second{\\n}message"),
            Record(0, 0, 0, 10, "plain text"), Record(0x08, 0, 0, 600, ""), Record(6, 500, 1000, 10, "narrator")}),
      Seed({Record(1, 1000, 0, 0, "message"), Record(7, 0, 0, 400, "Quest title"),
            Record(0x47, 0, 0, 0, "Another quest"), Record(0x08, 0, 0, 1600, ""), Record(0x10, 0, 0, 0, "")}),
      Seed({Record(2, 100, 0, 0, "10"), Record(3, 100, 0, 0, "3 of 5"), Record(5, 100, 100, 0, "\bFFFF0000red"),
            Record(0x85, 10, 0, 0, "beyond"), Record(0xC4, 0, 0, 0, "cleared")}),
      Seed({Record(0x20, 0, 0, 0, "Anims\\Flight_02,slow"), Record(0x20, 0, 0, 0, "NULL_CAM_pan"),
            Record(0x20, 0, 0, 0, "01"), Record(0x20, 0, 0, 0, "Flight_x"), Record(0x20, 0, 0, 0, "Flight_99")}),
  };
}
