// The debug monitor: up to 30 numbered text lines placed anywhere on the
// screen, each showing the last text printed into it. The lines keep their
// rectangle, text, colour and visibility here; while the GUI runs it shows
// them as labels on top of everything (through the monitor view it installs).
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CW3Font;
class CDebugMonitor;

// What shows the monitor's lines on screen. The GUI installs one while it
// runs; without one the lines are kept and nothing is shown.
class IDebugMonitorView {
 public:
  virtual ~IDebugMonitorView() = default;
  // A line was made (empty, visible, white) at its rectangle.
  virtual void OnLineCreated(const CDebugMonitor& monitor, int line) = 0;
  // A line's text, visibility or colour changed; raise: a non-empty print
  // that brings the line to the top of its siblings.
  virtual void OnLineChanged(const CDebugMonitor& monitor, int line, bool raise) = 0;
  virtual void OnLineDeleted(int line) = 0;
  virtual void OnFontChanged(const CDebugMonitor& monitor) = 0;
};

// The view of every monitor from here on (null: none); the GUI sets it.
void SetDebugMonitorView(IDebugMonitorView* view);
IDebugMonitorView* GetDebugMonitorView();

class CDebugMonitor {
 public:
  static constexpr int kLineCount = 30;
  static constexpr int kPrintBufferSize = 16536;

  struct SLine {
    LONG left, top, right, bottom;
    std::string text;
    bool visible;
    DWORD colour;
  };

  CDebugMonitor() = default;
  ~CDebugMonitor() { DeleteAllLines(); }
  CDebugMonitor(const CDebugMonitor&) = delete;
  CDebugMonitor& operator=(const CDebugMonitor&) = delete;

  // The lowest free number of 1 to 30, an empty visible line there; 0 when
  // all are in use.
  int CreateLine(LONG x, LONG y, LONG width, LONG height);
  // 0, or 0x80004005 for a number outside 1 to 30, a free line or a text
  // that does not fit the buffer (the line unchanged). An empty text hides
  // the line, any other shows it.
  DWORD PrintLine(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void DeleteLine(int line);
  void DeleteAllLines();
  // The empty text into every line; the result for line 30.
  DWORD ClearAllLines();
  bool IsLineValid(int line) const { return line >= 1 && line <= kLineCount && m_apLines[line] != nullptr; }
  // Null for a free line.
  const SLine* GetLine(int line) const { return IsLineValid(line) ? m_apLines[line] : nullptr; }
  // The line's text colour when it exists; answers the colour in every case.
  DWORD SetLineColor(int line, DWORD colour);
  // The lines' font (null: the GUI's default), for every line.
  void SetFont(CW3Font* font);
  CW3Font* GetFont() const { return m_pFont; }
  // The number of texts printed into lines so far.
  DWORD GetPrintCount() const { return m_dwPrints; }

 private:
  SLine* m_apLines[kLineCount + 1] = {};
  CW3Font* m_pFont = nullptr;
  DWORD m_dwPrints = 0;
};

extern CDebugMonitor* g_pDebugMonitor;
// 0; 0x80048003 when a monitor exists already (it stays); 0x80048008 when
// no memory is left for it.
DWORD CreateDebugMonitor();
// 0; deletes the monitor and its lines when there is one.
DWORD ReleaseDebugMonitor();
