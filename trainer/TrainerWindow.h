// The form's window on a display: a top-level window record of the form's
// caption and client size, centred on the screen, with a single border and
// no maximise box, shown by the desktop presenter. Without a display (or
// without the presenter in the build) Open answers false and the form runs
// headless.
#pragma once

#include <chrono>

#include "platform/win32/Win32Types.h"

class frmMain;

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
