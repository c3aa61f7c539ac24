// The debug monitor: up to 30 numbered text lines placed anywhere on the
// screen, each showing the last text printed into it. The lines keep their
// rectangle and text here; the GUI draws them as labels.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CDebugMonitor {
 public:
  static constexpr int kLineCount = 30;
  static constexpr int kPrintBufferSize = 16536;

  struct SLine {
    LONG left, top, right, bottom;
    std::string text;
    bool visible;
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
  // The number of texts printed into lines so far.
  DWORD GetPrintCount() const { return m_dwPrints; }

 private:
  SLine* m_apLines[kLineCount + 1] = {};
  DWORD m_dwPrints = 0;
};

extern CDebugMonitor* g_pDebugMonitor;
// 0; 0x80048003 when a monitor exists already (it stays).
DWORD CreateDebugMonitor();
// 0; deletes the monitor and its lines when there is one.
DWORD ReleaseDebugMonitor();
