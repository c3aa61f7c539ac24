#include "files/DebugMonitor.h"

#include <cstdarg>
#include <cstdio>

CDebugMonitor* g_pDebugMonitor = nullptr;

namespace {
constexpr DWORD kDebugMonitorFail = 0x80004005u;
}

int CDebugMonitor::CreateLine(LONG x, LONG y, LONG width, LONG height) {
  for (int n = 1; n <= kLineCount; ++n) {
    if (m_apLines[n] != nullptr) continue;
    m_apLines[n] = new SLine{x, y, x + width, y + height, std::string(), true};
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
    if (length < 0 || length >= kPrintBufferSize) return kDebugMonitorFail;
  }
  SLine* entry = m_apLines[line];
  entry->text = buffer;
  entry->visible = buffer[0] != 0;
  ++m_dwPrints;
  return 0;
}

void CDebugMonitor::DeleteLine(int line) {
  if (!IsLineValid(line)) return;
  delete m_apLines[line];
  m_apLines[line] = nullptr;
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
  g_pDebugMonitor = new CDebugMonitor();
  return 0;
}

DWORD ReleaseDebugMonitor() {
  delete g_pDebugMonitor;
  g_pDebugMonitor = nullptr;
  return 0;
}
