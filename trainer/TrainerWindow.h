// The form's window on a display: a top-level window record of the form's
// caption and client size, centred on the screen, with a single border and
// no maximise box, shown by the desktop presenter. Without a display (or
// without the presenter in the build) Open answers false and the form runs
// headless.
#pragma once

#include <chrono>

#include "platform/win32/Win32Types.h"

class frmMain;

// The form's pictures among the program's resources (bitmaps): the
// background of its client area and its icon, which the face shows on the
// header band.
inline constexpr WORD kTrainerBackgroundPicture = 101;
inline constexpr WORD kTrainerIconPicture = 102;
inline constexpr int kTrainerIconSize = 32;
inline constexpr int kTrainerIconLeft = 12;
inline constexpr int kTrainerIconTop = 12;
// The hot keys as the face tells them, a line each from the top one down,
// beside the background's signs.
inline constexpr const char* kTrainerKeyLines[4] = {"Keypad 1: +1000 gold", "Keypad 2: +1000 wood",
                                                     "Keypad 3: +1000 mana", "Keypad 4, 5, 6: +10 headroom maxima"};
inline constexpr int kTrainerLineLeft = 56;
inline constexpr int kTrainerFirstLineTop = 60;
inline constexpr int kTrainerLineStep = 28;

class CTrainerWindow {
 public:
  explicit CTrainerWindow(frmMain& form) : m_Form(form) {}
  ~CTrainerWindow() { Close(); }
  CTrainerWindow(const CTrainerWindow&) = delete;
  CTrainerWindow& operator=(const CTrainerWindow&) = delete;

  // Starts the presenter and makes the window; false without a display.
  bool Open(int argc, char** argv);
  // Makes the window record alone (the presenter shows it when started).
  bool Create();
  // Hands the window its messages until the time; false once it was closed.
  bool PumpUntil(std::chrono::steady_clock::time_point due);
  void Close();
  HWND GetWindow() const { return m_hWnd; }

  // The window style: caption, system menu and minimise box, a single
  // border, no maximise box.
  static DWORD Style();

 private:
  frmMain& m_Form;
  HWND m_hWnd = nullptr;
  bool m_bStarted = false;
};
