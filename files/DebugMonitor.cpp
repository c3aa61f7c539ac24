/*
 * Keeps the text lines in numbered slots and reports each change to the installed view, if there
 * is one. The slot is updated before the view is called, so a view that reads the monitor back
 * sees the new state. The view pointer is shared by all monitors and is not owned here.
 */
#include "files/DebugMonitor.h"

#include <cstdarg>
#include <cstdio>
#include <new>

CDebugMonitor* g_pDebugMonitor = nullptr;

namespace {
constexpr DWORD kDebugMonitorFail = 0x80004005u;
constexpr DWORD kDebugMonitorWhite = 0xFFFFFFFFu;
IDebugMonitorView* g_pDebugMonitorView = nullptr;
}  // namespace

void SetDebugMonitorView(IDebugMonitorView* view) { g_pDebugMonitorView = view; }
IDebugMonitorView* GetDebugMonitorView() { return g_pDebugMonitorView; }

int CDebugMonitor::CreateLine(LONG x, LONG y, LONG width, LONG height) {
  // Slot 0 is never filled, which frees 0 to mean failure. A deleted line's number is handed out
  // again.
  for (int n = 1; n <= kLineCount; ++n) {
    if (m_apLines[n] != nullptr) continue;
    m_apLines[n] = new SLine{x, y, x + width, y + height, std::string(), true, kDebugMonitorWhite};
    if (g_pDebugMonitorView != nullptr) g_pDebugMonitorView->OnLineCreated(*this, n);
    return n;
  }
  return 0;
}

DWORD CDebugMonitor::PrintLine(int line, const char* format, ...) {
  if (!IsLineValid(line)) return kDebugMonitorFail;
  char buffer[kPrintBufferSize];
  buffer[0] = 0;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminating zero, so 16535 characters still
    // fit and 16536 are refused. Refusing before the slot is touched keeps the old text and the
    // print count.
    if (length < 0 || length >= kPrintBufferSize) return kDebugMonitorFail;
  }
  SLine* entry = m_apLines[line];
  entry->text = buffer;
  entry->visible = buffer[0] != 0;
  ++m_dwPrints;
  if (g_pDebugMonitorView != nullptr) g_pDebugMonitorView->OnLineChanged(*this, line, entry->visible);
  return 0;
}

void CDebugMonitor::DeleteLine(int line) {
  if (!IsLineValid(line)) return;
  delete m_apLines[line];
  m_apLines[line] = nullptr;
  // The line is already gone, so the view gets just its number.
  if (g_pDebugMonitorView != nullptr) g_pDebugMonitorView->OnLineDeleted(line);
}

DWORD CDebugMonitor::SetLineColor(int line, DWORD colour) {
  if (!IsLineValid(line)) return colour;
  m_apLines[line]->colour = colour;
  if (g_pDebugMonitorView != nullptr) g_pDebugMonitorView->OnLineChanged(*this, line, false);
  return colour;
}

void CDebugMonitor::SetFont(CW3Font* font) {
  m_pFont = font;
  if (g_pDebugMonitorView != nullptr) g_pDebugMonitorView->OnFontChanged(*this);
}

void CDebugMonitor::DeleteAllLines() {
  for (int n = 1; n <= kLineCount; ++n) DeleteLine(n);
}

DWORD CDebugMonitor::ClearAllLines() {
  DWORD result = 0;
  for (int n = 1; n <= kLineCount; ++n) result = PrintLine(n, "%s", "");
  return result;
}

DWORD CreateDebugMonitor() {
  if (g_pDebugMonitor != nullptr) return 0x80048003u;
  g_pDebugMonitor = new (std::nothrow) CDebugMonitor();
  return g_pDebugMonitor != nullptr ? 0 : 0x80048008u;
}

DWORD ReleaseDebugMonitor() {
  // The destructor deletes the remaining lines, so the view still hears of each one.
  delete g_pDebugMonitor;
  g_pDebugMonitor = nullptr;
  return 0;
}
