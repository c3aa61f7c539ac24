/*
 * Shows one line of drawing statistics on the debug monitor, switched on and off by a console
 * command. Init reserves the line and registers the command, the command flips m_bShown, and Print
 * writes the figures while it is set. The destructor gives both back.
 */
#include "engine/world/FrameStatistics.h"

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "files/DebugMonitor.h"
#include "files/IConsole.h"

CFrameStatistics::~CFrameStatistics() {
  if (m_nLine != -1 && g_pDebugMonitor != nullptr) g_pDebugMonitor->DeleteLine(m_nLine);
  IGameConsole* console = GetGameConsole();
  // Another module's command of that name stays.
  if (m_bOwnsCommand && console != nullptr) console->RemoveCommand(kFrameStatisticsCommand);
}

void CFrameStatistics::Init(CW3Device* device) {
  IGameConsole* console = GetGameConsole();
  if (g_pDebugMonitor == nullptr || console == nullptr) return;
  if (m_nLine == -1) {
    const int line = g_pDebugMonitor->CreateLine(32, 64, 1024, 768);
    // Only a positive number is kept; otherwise m_nLine stays -1 and a later Init tries again.
    if (line > 0) m_nLine = line;
  }
  m_pDevice = device;
  if (!m_bOwnsCommand && console->FindCommand(kFrameStatisticsCommand) == 0) {
    int index = 0;
    // The console is given this object's address, so the object must not move while it owns the
    // command.
    m_bOwnsCommand = !XxxFailed(console->RegisterCommand(kFrameStatisticsCommand, &OnToggle, this, 0, &index));
  }
}

DWORD CFrameStatistics::OnToggle(int, const char**, void* userData) {
  static_cast<CFrameStatistics*>(userData)->ToggleShown();
  return 0;
}

void CFrameStatistics::ToggleShown() {
  m_bShown = !m_bShown;
  // Print stops writing once hidden, so the last figures would stay on the monitor without this
  // blank.
  if (!m_bShown && m_nLine != -1 && g_pDebugMonitor != nullptr) g_pDebugMonitor->PrintLine(m_nLine, "%s", " ");
}

void CFrameStatistics::Print() {
  if (!m_bShown || m_nLine == -1 || g_pDebugMonitor == nullptr || m_pDevice == nullptr) return;
  const SW3Counter* faces = m_pDevice->GetFacesCounter();
  const SW3Counter* calls = m_pDevice->GetDPCounter();
  const SW3Counter* images = m_pDevice->GetDrawImageCounter();
  // The arguments must match kFrameStatisticsFormat in order and type, hence the casts.
  g_pDebugMonitor->PrintLine(m_nLine, kFrameStatisticsFormat, static_cast<double>(m_fEc),
                             faces != nullptr ? faces->nLastCount : 0, calls != nullptr ? calls->nLastCount : 0,
                             static_cast<int>(XxxFloatToInt(m_fDpcw3)), static_cast<double>(m_pDevice->GetFrameRate()),
                             images != nullptr ? images->nLastCount : 0);
}
