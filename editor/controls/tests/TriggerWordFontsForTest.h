// The trigger trees' tests' fonts: one font made for the test, set as both
// of the trigger editor's shared fonts and as the word row's measure (with
// a memory device context), and taken back afterwards.
#pragma once

#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTree.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Gdi.h"

class CTriggerWordFontsForTest {
 public:
  CTriggerWordFontsForTest()
      : m_Font(CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "")), m_DC(CreateCompatibleDC(nullptr)) {
    SetTriggerEditorFonts(m_Font, m_Font);
    TheTriggerTextMeasure().SetFont(m_Font);
    TheTriggerTextMeasure().SetDC(m_DC);
  }
  ~CTriggerWordFontsForTest() {
    TheTriggerTextMeasure().SetFont(nullptr);
    TheTriggerTextMeasure().SetDC(nullptr);
    SetTriggerEditorFonts(nullptr, nullptr);
    DeleteDC(m_DC);
    DeleteObject(m_Font);
  }
  CTriggerWordFontsForTest(const CTriggerWordFontsForTest&) = delete;
  CTriggerWordFontsForTest& operator=(const CTriggerWordFontsForTest&) = delete;
  // The font on a tree, as the dialog gives it its font set.
  void Apply(CWnd& tree) const { tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font), FALSE); }

 private:
  HFONT m_Font;
  HDC m_DC;
};
