// What the host of an internet staging room tells the lobby of its room so
// that other players find it in the custom game list: the room's keys
// (1 host name, 8 players, 10 maximum, 51 game name, 52 game kind, 53
// description, 61 the game file's name inside its folder and 62 its
// identifier, 69 the campaign size, 71-77 the settings, 9 the teams), its
// game port and its private address block. A report object collects the
// keyed values; the lobby gets them only when they changed.
#pragma once

#include <array>
#include <map>
#include <string>

#include "net/lobby/GameListing.h"
#include "platform/win32/Win32Types.h"

class CStagingRoomMgr;

class CLobbyGameReport {
 public:
  void SetKey(int key, const std::string& text);
  const std::map<int, std::string>& Keys() const { return m_Keys; }
  void Clear() { m_Keys.clear(); }

 private:
  std::map<int, std::string> m_Keys;
};

// Hands (key, format, arguments) to the report's keyed-value formatter: the
// value is formatted into at most 127 bytes, control bytes removed.
void ReportSetKeyFormat(CLobbyGameReport* report, int key, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The private address block of a host: bytes 0-3 its IPv4 address on its own
// network (0 when unknown), 4-5 its game port (high byte first), the rest 0.
std::array<BYTE, kLobbyPrivateAddressBytes> LobbyPrivateAddressBlock(DWORD localAddress, int port);

// The report of the room this computer hosts under the host's name.
// gameFile: the path of the room's game file; only its name after the last
// "\" or "/" is reported.
void LobbyBuildHostReport(const CStagingRoomMgr& mgr, const std::string& hostName, const std::string& gameFile,
                          CLobbyGameReport& report);
// Reports the room to the online lobby when it is online, this computer
// hosts the room and the report differs from the last one sent: true when
// sent.
bool LobbyReportHostedRoom(const CStagingRoomMgr& mgr, const std::string& hostName, const std::string& gameFile);
// The hosted room is no longer listed.
void LobbyStopHostReport();
