/*
 * Describes the hosted room to the lobby as numbered keys and sends that description only when
 * something has changed. LobbyReportHostedRoom builds a fresh report, compares it and the port
 * with what was sent last, and remembers them after a successful send. LobbyStopHostReport forgets
 * both and ends the reporting.
 */
#include "net/lobby/HostReport.h"

#include <cstdarg>
#include <cstdio>

#include "net/NetRoom.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"

namespace {

// What the lobby was told last (empty: nothing is reported).
std::map<int, std::string> g_LastReport;
// Kept beside the keys because the port is not one of them, so a change of port alone must also
// cause a new report.
int g_iLastReportPort = 0;

}  // namespace

void CLobbyGameReport::SetKey(int key, const std::string& text) {
  if (key < 1 || key > kLobbyRoomKeyIdMax) return;
  m_Keys[key] = LobbyPlainText(text).substr(0, kLobbyRoomKeyValueMax);
}

void ReportSetKeyFormat(CLobbyGameReport* report, int key, const char* format, ...) {
  if (report == nullptr || format == nullptr) return;
  // Room for the longest value and its terminating null; longer text is cut here before SetKey
  // sees it.
  char text[kLobbyRoomKeyValueMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  report->SetKey(key, text);
}

std::array<BYTE, kLobbyPrivateAddressBytes> LobbyPrivateAddressBlock(DWORD localAddress, int port) {
  std::array<BYTE, kLobbyPrivateAddressBytes> block{};
  // Highest byte first: port 6112 (0x17E0) gives 0x17, then 0xE0. The 18 bytes after the port stay
  // zero.
  block[0] = static_cast<BYTE>(localAddress >> 24);
  block[1] = static_cast<BYTE>(localAddress >> 16);
  block[2] = static_cast<BYTE>(localAddress >> 8);
  block[3] = static_cast<BYTE>(localAddress);
  block[4] = static_cast<BYTE>(port >> 8);
  block[5] = static_cast<BYTE>(port);
  return block;
}

void LobbyBuildHostReport(const CStagingRoomMgr& mgr, const std::string& hostName, const std::string& gameFile,
                          CLobbyGameReport& report) {
  // Keys are written one by one, so an optional key from an earlier use would otherwise remain.
  report.Clear();
  ReportSetKeyFormat(&report, 1, "%s", hostName.c_str());
  ReportSetKeyFormat(&report, 8, "%d", mgr.CountPlayers());
  ReportSetKeyFormat(&report, 10, "%d", mgr.m_iMaxPlayers);
  ReportSetKeyFormat(&report, 51, "%s", mgr.m_strGameName.c_str());
  ReportSetKeyFormat(&report, 52, "%d", mgr.m_iGameKind);
  ReportSetKeyFormat(&report, 53, "%s", mgr.m_strGameDesc.c_str());
  // Never a path of this computer: the name inside its folder only.
  const size_t cut = gameFile.find_last_of("\\/");
  ReportSetKeyFormat(&report, 61, "%s", (cut == std::string::npos ? gameFile : gameFile.substr(cut + 1)).c_str());
  ReportSetKeyFormat(&report, 62, "%s", mgr.m_strScenarioId.c_str());
  ReportSetKeyFormat(&report, 69, "%ld", static_cast<long>(mgr.m_iCampaignSize));
  // These keys are left out when the room has no text for them, whereas those above are set even
  // when empty.
  for (int key : {9, 71, 73, 74, 75, 76, 77}) {
    const std::string value = mgr.GameKeyText(key);
    if (!value.empty()) ReportSetKeyFormat(&report, key, "%s", value.c_str());
  }
}

bool LobbyReportHostedRoom(const CStagingRoomMgr& mgr, const std::string& hostName, const std::string& gameFile) {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby == nullptr || !lobby->IsOnline() || mgr.m_pRoom == nullptr || !mgr.m_pRoom->IsHost()) return false;
  CLobbyGameReport report;
  LobbyBuildHostReport(mgr, hostName, gameFile, report);
  const int port = const_cast<CStagingRoomMgr&>(mgr).Transport().GetPort();
  // IsReporting is asked as well, so an unchanged room is sent again once the lobby has stopped
  // reporting it.
  if (lobby->IsReporting() && report.Keys() == g_LastReport && port == g_iLastReportPort) return false;
  if (lobby->ReportGame(port, LobbyPrivateAddressBlock(0, port), report.Keys()) != 0) return false;
  // Remembered only after ReportGame returned 0, so a failed report is tried again on the next
  // call.
  g_LastReport = report.Keys();
  g_iLastReportPort = port;
  return true;
}

void LobbyStopHostReport() {
  // Cleared even without an online lobby, so no old report survives to be compared with the next
  // room.
  g_LastReport.clear();
  g_iLastReportPort = 0;
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->StopReporting();
}
