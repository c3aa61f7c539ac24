// Drives the GUI as a player does, for the tests of the in-game windows:
// finds a control by name, clicks its centre, presses keys and types text,
// runs GUI frames until a condition holds or a frame limit passes. Two
// forms run the same scripts:
// - CSdlDialogDriver: the GUI on the OpenGL backend in its SDL window
//   (Xvfb in CI); input goes through SDL_PushEvent with the window's id,
//   and the frames' pixels can be read back. SdlDialogDriverMissing says
//   why it cannot run here (a test then skips with that reason).
// - CHeadlessDialogDriver: the GUI on the recording backend; input goes as
//   window messages posted to the GUI's window, through the same pump.
#pragma once

#include <functional>
#include <string>

#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CGuiObject;

// The keys a script presses.
enum class EDialogKey { Enter, Escape, Space, Tab, Backspace };

class CDialogDriver {
 public:
  virtual ~CDialogDriver() = default;

  // The visible object of that name below the active desktop, at any
  // depth; null when there is none.
  static CGuiObject* Find(const char* name);
  // The middle of the object in desktop coordinates.
  static SPoint CentreOf(const CGuiObject& object);

  // Moves the mouse to the centre of the named object and clicks it there
  // (left button down and up); false, with nothing sent, when there is no
  // such visible object.
  bool Click(const char* name);
  void ClickAt(INT x, INT y);
  void MoveMouse(INT x, INT y) { PushMouseMove(x, y); }
  void PressMouse(INT x, INT y) { PushButton(true, x, y); }
  void ReleaseMouse(INT x, INT y) { PushButton(false, x, y); }
  // Key down and up.
  void PressKey(EDialogKey key);
  void Type(const char* text) { PushText(text); }

  // One GUI frame: the queued input is dispatched, then the frame drawn.
  virtual void RunFrame();
  void RunFrames(int count);
  // Runs frames until the condition holds (checked before each frame);
  // false when maxFrames passed without it.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames);
  int GetFrameCount() const { return m_nFrames; }

 protected:
  virtual void PushMouseMove(INT x, INT y) = 0;
  virtual void PushButton(bool down, INT x, INT y) = 0;
  virtual void PushKey(EDialogKey key, bool down) = 0;
  virtual void PushText(const char* text) = 0;

  int m_nFrames = 0;
};

// Input as window messages posted to the GUI's window.
class CHeadlessDialogDriver : public CDialogDriver {
 protected:
  void PushMouseMove(INT x, INT y) override;
  void PushButton(bool down, INT x, INT y) override;
  void PushKey(EDialogKey key, bool down) override;
  void PushText(const char* text) override;
};

// Input through SDL's queue to the SDL window that shows the GUI.
class CSdlDialogDriver : public CDialogDriver {
 public:
  // The GUI's window must be shown in an SDL window (the OpenGL backend);
  // gives that window the focus.
  CSdlDialogDriver();
  bool IsReady() const { return m_nWindowId != 0; }

 protected:
  void PushMouseMove(INT x, INT y) override;
  void PushButton(bool down, INT x, INT y) override;
  void PushKey(EDialogKey key, bool down) override;
  void PushText(const char* text) override;

 private:
  unsigned m_nWindowId = 0;
};

// Empty when the OpenGL backend and a display are there; else the reason.
std::string SdlDialogDriverMissing();
