// Dialog templates: the bytes, in a movable global block as programs pass
// them, given to CreateDialogIndirectParamA. Every input either makes a
// dialog with one control for each item the template counts, each inside
// the dialog, or is refused with ERROR_INVALID_PARAMETER (or the error of a
// control that cannot be made) and leaves no window behind.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

int g_DialogFuzzLive = 0;

void DialogFuzzCount(void*, HWND, EXxxRecordChange change) {
  if (change == EXxxRecordChange::Created) ++g_DialogFuzzLive;
  if (change == EXxxRecordChange::Destroyed) --g_DialogFuzzLive;
}

INT_PTR DialogFuzzProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

bool DialogFuzzRead(const std::uint8_t* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return false;
  if (size > 0) std::memcpy(GlobalLock(block), data, size);
  g_DialogFuzzLive = 0;
  XxxSetRecordWatcher(DialogFuzzCount, nullptr);
  HWND dialog = CreateDialogIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), nullptr,
                                           DialogFuzzProc, 0);
  bool made = dialog != nullptr;
  if (made) {
    WORD count = 0;
    std::memcpy(&count, data + 8, sizeof count);
    int children = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      ++children;
      if (!IsChild(dialog, child)) std::abort();
    }
    if (children != count) std::abort();
    XxxTestPumpMessages();  // paints what waits
    DestroyWindow(dialog);
  } else if (GetLastError() == 0) {
    std::abort();  // a refusal names its reason
  }
  XxxTestPumpMessages();
  XxxSetRecordWatcher(nullptr, nullptr);
  if (g_DialogFuzzLive != 0) std::abort();  // nothing is left behind
  GlobalFree(block);
  return made;
}

// A template in the layout, written here word by word.
struct SDialogFuzzBytes {
  FuzzBytes bytes;
  SDialogFuzzBytes& Word(unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
  }
  SDialogFuzzBytes& Dword(unsigned value) { return Word(value & 0xFFFF).Word(value >> 16); }
  SDialogFuzzBytes& Text(const char* text) {
    for (const char* at = text; *at != '\0'; ++at) Word(static_cast<unsigned char>(*at));
    return Word(0);
  }
  SDialogFuzzBytes& Item(unsigned style, unsigned classOrdinal, unsigned id, const char* text) {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    Dword(style).Dword(0).Word(4).Word(4).Word(60).Word(12).Word(id).Word(0xFFFF).Word(classOrdinal);
    return Text(text).Word(0);
  }
};

}  // namespace

VORNA_FUZZ_TARGET(dialog_template) {
  FuzzRunReader([&] { return DialogFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(dialog_template) {
  SDialogFuzzBytes controls;
  controls.Dword(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME | WS_VISIBLE).Dword(0).Word(4);
  controls.Word(0).Word(0).Word(120).Word(80).Word(0).Word(0).Text("Seed").Word(8).Text("MS Sans Serif");
  controls.Item(WS_VISIBLE | SS_LEFT, 0x82, 100, "Text");
  controls.Item(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_MULTILINE, 0x81, 101, "Edit");
  controls.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0x80, 102, "Check");
  controls.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, IDOK, "OK");
  // The report dialog's: style 0x80CC00C0 and zeros.
  FuzzBytes report(64, 0);
  const unsigned style = 0x80CC00C0u;
  std::memcpy(report.data(), &style, 4);
  // A named class and menu, an ordinal text and creation bytes.
  SDialogFuzzBytes named;
  named.Dword(WS_POPUP).Dword(0).Word(1).Word(0).Word(0).Word(30).Word(30).Text("Menu").Text("#32770").Text("Named");
  while (named.bytes.size() % 4 != 0) named.bytes.push_back(0);
  named.Dword(WS_VISIBLE | SS_BITMAP).Dword(0).Word(0).Word(0).Word(10).Word(10).Word(7).Text("Static");
  named.Word(0xFFFF).Word(105).Word(2).Word(0xABCD);
  return {controls.bytes, report, named.bytes};
}
