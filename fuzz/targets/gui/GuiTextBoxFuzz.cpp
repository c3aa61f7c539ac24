// Scripts of key records, characters, mouse records, pastes and text
// additions run against two text boxes: a multi-line box, and a single-line
// box with a limit, excluded characters and a password. Each step is one
// byte choosing the operation and the box, followed by its arguments. After
// every step each box must hold at least one line and one cached width per
// line, the widest-line index must name a line of the largest cached width,
// the caret and the selection must lie within their lines, and every line
// must be valid UTF-8 whenever the texts given to the boxes were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gui/Gui.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiTextBox.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// A failed check names itself before the abort.
void CheckAt(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "gui_text_box: %s does not hold\n", what);
  std::abort();
}
#define Check(condition) CheckAt(condition, #condition)

void CheckBox(const CGuiTextBox& box, bool validInputs) {
  const DWORD count = box.GetLineCount();
  Check(count >= 1 && box.GetWidthCount() == count);
  Check(box.GetWidestLine() < count);
  const DWORD widest = box.GetLineWidth(box.GetWidestLine());
  for (DWORD i = 0; i < count; ++i) {
    Check(box.GetLineWidth(i) <= widest);
    if (validInputs) Check(GuiIsValidUtf8(box.LineText(i)));
  }
  Check(box.GetCaretLine() < count);
  Check(box.GetCaretColumn() <= box.LineText(box.GetCaretLine()).size());
  const CGuiTextBox::SSelection& s = box.GetSelection();
  if (s.active) {
    Check(s.startLine < count && s.endLine < count && s.anchorLine < count);
    Check(s.startColumn <= box.LineText(s.startLine).size());
    Check(s.endColumn <= box.LineText(s.endLine).size());
    Check(s.anchorColumn <= box.LineText(s.anchorLine).size());
    Check(s.startLine <= s.endLine);
  }
  if (!box.IsMultiline()) Check(count == 1);
}

// The bytes of the script, read one at a time (0 past the end).
struct SReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool More() const { return at < size; }
  BYTE Byte() { return at < size ? data[at++] : 0; }
  std::string Text(std::size_t length) {
    const std::size_t n = std::min(length, size - std::min(size, at));
    std::string text(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return text;
  }
};

const DWORD kKeys[] = {VK_BACK, VK_RETURN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_LEFT,  VK_UP,  VK_RIGHT,
                       VK_DOWN, VK_INSERT, VK_DELETE, 'C', 'X',   'V',     'Y',     0x63,     0x78,   0x76,
                       0x79,    VK_F1,     VK_ESCAPE};

void Run(const std::uint8_t* data, std::size_t size) {
  SFuzzGuiFont& setup = FuzzGuiSansFont();
  GuiSetFontManager(setup.pFonts.get());
  SGuiDrawTarget& target = GuiDrawTarget();
  target = SGuiDrawTarget{};
  target.pDevice = setup.pDevice;

  CGuiTextBox multi("Log", SRect{0, 0, 160, 80}, setup.pFont);
  CGuiTextBox single("Name", SRect{0, 0, 120, 20}, setup.pFont);
  single.SetPropertyByName("Multiline", false);
  single.SetPropertyByName("LimitText", 16u);
  single.SetExcludedChars("/:");
  single.SetPassword(true);
  // Whether the texts the program gave each box were valid UTF-8.
  bool validMulti = true;
  bool validSingle = true;

  SReader in{data, size};
  for (int steps = 0; in.More() && steps < 512; ++steps) {
    const BYTE op = in.Byte();
    CGuiTextBox& box = (op & 0x80) != 0 ? single : multi;
    switch (op & 7) {
      case 0: {  // a character
        const DWORD code = (static_cast<DWORD>(in.Byte()) << 16 | static_cast<DWORD>(in.Byte()) << 8 | in.Byte()) % 0x110000;
        SGuiKeyEvent event;
        event.dwWideChar = code;
        event.chCharacter = static_cast<BYTE>(code);
        box.OnKeyEvent(event, 1);
        break;
      }
      case 1: {  // a key
        const BYTE key = in.Byte();
        const BYTE flags = in.Byte();
        SGuiKeyEvent event;
        event.dwVirtualKey = kKeys[key % std::size(kKeys)];
        event.bCtrl = flags & 1;
        event.bShift = (flags >> 1) & 1;
        event.bAlt = (flags >> 2) & 1;
        event.bRepeat = (flags >> 3) & 1;
        box.OnKeyEvent(event, (flags & 0x10) != 0 ? 0 : 1);
        break;
      }
      case 2: {  // a mouse record
        const BYTE flags = in.Byte();
        SGuiMouseEvent event;
        event.bLeftPressed = flags & 1;
        event.bLeftHeld = (flags >> 1) & 1;
        event.bDoubleClick = (flags >> 2) & 1;
        event.bRightPressed = (flags >> 3) & 1;
        event.bWheelUp = (flags >> 4) & 1;
        event.bWheelDown = (flags >> 5) & 1;
        event.abModifiers[2] = (flags >> 6) & 1;
        event.x = static_cast<INT>(in.Byte()) * 2 - 40;
        event.y = static_cast<INT>(in.Byte()) - 20;
        event.nDx = static_cast<signed char>(in.Byte());
        event.nDy = (flags >> 7) & 1;
        box.OnMouseEvent(event);
        break;
      }
      case 3: {  // a paste of outside text (any bytes)
        const std::string text = in.Text(in.Byte() * 4u);
        GuiSetClipboardText(text.c_str());
        if ((op & 0x40) != 0) {
          box.Paste();
        } else {
          SGuiKeyEvent event;
          event.dwVirtualKey = 'V';
          event.bCtrl = 1;
          box.OnKeyEvent(event, 1);
        }
        break;
      }
      case 4: {  // text added by the program
        const std::string text = in.Text(in.Byte());
        bool& valid = &box == &multi ? validMulti : validSingle;
        valid = valid && GuiIsValidUtf8(text);
        box.AddLine(text.c_str(), static_cast<char>((op & 0x40) != 0 ? '\n' : '|'));
        break;
      }
      case 5:
        box.SetCaretPos(in.Byte(), in.Byte());
        break;
      case 6:
        setup.pDevice->BeginFrame(0, nullptr, nullptr);
        box.Draw();
        setup.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
        XxxD3DNullClearCalls();
        break;
      default: {  // a property
        const BYTE which = in.Byte();
        const BYTE value = in.Byte();
        switch (which % 6) {
          case 0: box.SetPropertyByName("Overwrite", value & 1); break;
          case 1: box.SetPropertyByName("Align", value % 15); break;
          case 2: box.SetPropertyByName("LineSpace", static_cast<signed char>(value)); break;
          case 3: box.SetPropertyByName("LimitText", value < 200 ? DWORD{value} : CGuiTextBox::NO_LIMIT); break;
          case 4: box.SetPropertyByName("ReadOnly", value & 1); break;
          default: box.SetObjectRect(0, 0, value, value / 2); break;
        }
        break;
      }
    }
    CheckBox(multi, validMulti);
    CheckBox(single, validSingle);
  }
  if (GuiGetCapture() == &multi || GuiGetCapture() == &single) GuiSetCapture(nullptr, false);
  GuiSetFocus(nullptr);
  target = SGuiDrawTarget{};
  GuiSetFontManager(nullptr);
}

}  // namespace

VORNA_FUZZ_TARGET(gui_text_box) {
  FuzzRunReader([&] {
    Run(data, size);
    XxxD3DNullClearCalls();
    return true;
  });
  return 0;
}

// Hand-made scripts: typing with line breaks and a block selection deleted,
// pastes with line feeds and broken UTF-8 into both boxes, a log receiving
// lines and drawn scrolled, and mouse drags and double clicks.
VORNA_FUZZ_SEEDS(gui_text_box) {
  const std::string typing = std::string("\x00\x00\x00h\x00\x00\x00\xC3\xA9", 8) + "\x01\x01\x00" +
                             std::string("\x00\x01\xF6\x00", 4) + "\x05\x02\x00\x01\x09\x06\x01\x0B\x00\x06";
  const std::string pastes = "\x03\x02" "ab\ncd\xFF\xC3xy/:" "\x83\x02" "ab\ncd\xFF\xC3xy/:" "\x06\x86";
  const std::string log = "\x44\x0B" "one\ntwo\nthr" "\x44\x05" "\nfour" "\x04\x05" "a|b|c" "\x06";
  const std::string mouse = "\x44\x09" "aaa  bbbb" "\x02\x07\x10\x05\x00" "\x02\x02\x30\x05\x10" "\x02\x00\x00\x00\x00"
                            "\x02\x08\x10\x05\x00";
  return {FuzzBytesOf(typing), FuzzBytesOf(pastes), FuzzBytesOf(log), FuzzBytesOf(mouse)};
}
