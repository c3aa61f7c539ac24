/*
 * Makes, hands out and destroys the one font set shared by the trigger trees, and reaches the line
 * word row through TheLineWordEditor. The first font stands for the whole set: while it is null
 * the set counts as not made.
 */
#include "editor/controls/TriggerSharedEditing.h"

#include <array>

#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTree.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Messages.h"

namespace {

std::array<HFONT, kTriggerSharedFontCount>& SharedFonts() {
  static std::array<HFONT, kTriggerSharedFontCount> fonts{};
  return fonts;
}

int DisplayPixelsPerInch() {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  const int pixels = display != nullptr ? GetDeviceCaps(display, LOGPIXELSY) : XXX_GDI_LOGICAL_PIXELS;
  if (display != nullptr) DeleteDC(display);
  return pixels > 0 ? pixels : XXX_GDI_LOGICAL_PIXELS;
}

}  // namespace

LONG TriggerSharedFontHeight(int pixelsPerInch) {
  // Points times pixels per inch over 72, rounded half away from zero.
  const long scaled = (static_cast<long>(kTriggerSharedFontPoints) * pixelsPerInch * 2 + 72) / 144;
  return -static_cast<LONG>(scaled);
}

void CreateSharedEditingObjects() {
  std::array<HFONT, kTriggerSharedFontCount>& fonts = SharedFonts();
  if (fonts[0] == nullptr) {
    LOGFONTA description{};
    description.lfHeight = TriggerSharedFontHeight(DisplayPixelsPerInch());
    description.lfWeight = 400;
    for (HFONT& font : fonts) font = CreateFontIndirectA(&description);
    SetTriggerEditorFonts(fonts[0], fonts[1]);
  }
  // The row lives as long as the program; its windows are made on the
  // first tree it is laid over.
  (void)TheLineWordEditor();
}

void DestroySharedEditingObjects() {
  std::array<HFONT, kTriggerSharedFontCount>& fonts = SharedFonts();
  if (fonts[0] != nullptr) {
    // The label slots are emptied before the fonts go, so that a later CColorLabel::SetFont does
    // not pick up a deleted handle.
    SetTriggerEditorFonts(nullptr, nullptr);
    for (HFONT& font : fonts) {
      if (font != nullptr) DeleteObject(font);
      font = nullptr;
    }
  }
  TheLineWordEditor().Destroy();
}

HFONT GetTriggerSharedFont(int index) {
  if (index < 0 || index >= kTriggerSharedFontCount) return nullptr;
  return SharedFonts()[static_cast<std::size_t>(index)];
}
