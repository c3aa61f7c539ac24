// A stand-in of the simulation for tests of the game peer between
// machines: its own frame counter, released by the peer, and a checksum
// folded from every frame run and every record applied; and a transport
// listener that hands the transport's messages to a peer.
#pragma once

#include <arpa/inet.h>

#include <string>
#include <utility>
#include <vector>

#include "net/NetGamePeer.h"
#include "net/NetTransport.h"
#include "net/NetTurns.h"

struct STurnsApplied {
  DWORD dwFrame;
  BYTE ucSender;
  std::vector<BYTE> record;
};

// The stand-in simulation: a checksum folded from every frame run and every
// record applied, kept per frame.
class CTurnsWorld : public INetGameDispatcher, public INetFrameHost {
 public:
  DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool) override {
    applied.push_back({frame, sender, std::vector<BYTE>(record, record + size)});
    for (DWORD i = 0; i < size; ++i) checksum = checksum * 131 + record[i] + sender;
    return 0;
  }
  // The checksum after the last frame that ran, with that frame.
  void BuildTurnReport(SNetTurnReport& report) override {
    report.adwWords[0] = 300u | (1000u << 16);
    report.adwWords[1] = checksumAt.empty() ? 0 : checksumAt.back();
    report.adwWords[2] = checksumAt.empty() ? 0xFFFFFFFFu : static_cast<DWORD>(checksumAt.size() - 1);
    report.adwWords[3] = 0;
  }
  void OnTurnReport(BYTE slot, const SNetTurnReport& report, DWORD) override {
    reports.push_back(std::to_string(slot) + "@" + std::to_string(report.adwWords[2]) + "=" +
                      std::to_string(report.adwWords[1]));
    if (report.adwWords[2] < checksumAt.size() && checksumAt[report.adwWords[2]] != report.adwWords[1])
      differences.push_back(report.adwWords[2]);
  }
  void OnPlayerDropped(BYTE slot) override { dropped.push_back({frame, slot}); }
  void OnHostLost(DWORD code) override { hostLost.push_back(code); }
  DWORD FrameAboutToRun() override { return frame; }
  void ReleaseFrames(DWORD newLimit) override { limit = newLimit; }
  // Runs the released frames, at most one a step.
  void RunFrame() {
    if (frame >= limit) return;
    if (frame == changeAt) checksum ^= 0x55;
    checksumAt.push_back(checksum);
    checksum = checksum * 31 + frame;
    ++frame;
  }

  DWORD frame = 0;
  DWORD limit = 0;
  DWORD checksum = 7;
  DWORD changeAt = 0xFFFFFFFF;
  // The checksum before each frame ran.
  std::vector<DWORD> checksumAt;
  std::vector<STurnsApplied> applied;
  std::vector<std::string> reports;
  std::vector<DWORD> differences;
  std::vector<std::pair<DWORD, BYTE>> dropped;
  std::vector<DWORD> hostLost;
};

class CTurnsForwarder : public INetTransportListener {
 public:
  explicit CTurnsForwarder(CNetGamePeer& peer) : m_Peer(peer) {}
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader&, const BYTE*, DWORD) override {}
  void OnMessage(DWORD connection, bool, const BYTE* data, DWORD size) override {
    m_Peer.OnTransportMessage(connection, data, size);
  }
  void OnConnectionLost(DWORD connection, DWORD code) override { m_Peer.OnTransportLost(connection, code); }

 private:
  CNetGamePeer& m_Peer;
};

// A stand-in guest machine on 127.0.0.1 for a host peer of this process:
// two transports joined by connection 1, the guest's own peer and game,
// playing slot 1; Start makes the host peer the host of that game.
struct SStandInGuest {
  CNetTransport hostTransport;
  CNetTransport guestTransport;
  CNetGamePeer guest;
  CTurnsWorld world;
  CTurnsForwarder guestForwarder{guest};
  std::vector<CTurnsForwarder> hostForwarder;

  // The guest's game starts at that frame. False when a socket or a
  // connection could not be had.
  bool Start(CNetGamePeer& host, DWORD frame) {
    if (hostTransport.Open(0) != 0 || guestTransport.Open(0) != 0) return false;
    sockaddr_in toGuest{}, toHost{};
    toGuest.sin_family = toHost.sin_family = AF_INET;
    toGuest.sin_addr.s_addr = toHost.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    toGuest.sin_port = htons(guestTransport.GetPort());
    toHost.sin_port = htons(hostTransport.GetPort());
    if (!hostTransport.AddConnection(1, toGuest) || !guestTransport.AddConnection(1, toHost)) return false;
    hostForwarder.emplace_back(host);
    hostTransport.SetListener(&hostForwarder.back());
    guestTransport.SetListener(&guestForwarder);
    world.frame = frame;
    guest.SetDispatcher(&world);
    guest.SetFrameHost(&world);
    guest.SetOwnedPlayers(2);
    guest.StartGame(nullptr);
    guest.StartNetworkGame(&guestTransport, false, 1, {});
    guest.EnterGameMode();
    host.SetOwnedPlayers(1);
    host.StartNetworkGame(&hostTransport, true, 0, {{1, 2}});
    return true;
  }
  // The host's transport steps; while the guest runs, its transport, its
  // peer and its frame too.
  void Pass(bool guestRuns) {
    hostTransport.Think();
    if (!guestRuns) return;
    guestTransport.Think();
    guest.Think(0, 0, 0);
    world.RunFrame();
  }
};
