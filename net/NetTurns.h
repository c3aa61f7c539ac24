// The turns of a network game between machines, in star form around the
// host. Each machine sends the host one turn packet per frame: the records
// its players queued, stamped with the turn they belong to, and its turn
// report. The host joins the accepted records of every machine for a turn
// into one combined turn, sends it to every guest and dispatches it
// itself; frame F runs on a machine only once combined turn F is there.
//
// Both messages travel on the transport's reliable channel; their layout is
// in docs/formats.md ("Network game turns"). Everything a peer sends is
// outside data: the readers check every length, slot and kind.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

// First bytes of the game peer's messages (the staging room's use 1-12).
inline constexpr BYTE kNetPeerTurnPacket = 0x40;
inline constexpr BYTE kNetPeerCombinedTurn = 0x41;
// A custom record a guest asks the host to broadcast, and the broadcast
// with the sender's net id.
inline constexpr BYTE kNetPeerCustomRecord = 0x42;
inline constexpr BYTE kNetPeerCustomBroadcast = 0x43;
// The player-loaded announcement of a machine, and its broadcast.
inline constexpr BYTE kNetPeerLoaded = 0x44;
inline constexpr BYTE kNetPeerLoadedBroadcast = 0x45;

// The highest slot of a player record (0-26).
inline constexpr BYTE kNetTurnMaxSlot = 26;
// Turns a peer keeps ahead of the frame it runs: the turn of the records
// queued during frame F is F + 3.
inline constexpr DWORD kNetTurnLead = 3;
// Turn numbers further than this from the next combined turn are refused.
inline constexpr DWORD kNetTurnWindow = 90;
// The largest custom record.
inline constexpr DWORD kNetCustomRecordMax = 256;
// Control entries of a combined turn.
inline constexpr BYTE kNetControlSlotDropped = 1;

// A turn report as the out-of-sync check builds it: rate (low half) and
// lag (high half), checksum sum, frame, turn counter.
struct SNetTurnReport {
  DWORD adwWords[4] = {};
  bool operator==(const SNetTurnReport&) const = default;
};

struct SNetTurnRecord {
  BYTE ucSender = 0;
  std::vector<BYTE> record;
  bool operator==(const SNetTurnRecord&) const = default;
};

// Guest to host: the records of one turn and the turn report.
struct SNetTurnPacket {
  DWORD dwTurn = 0;
  SNetTurnReport report;
  std::vector<SNetTurnRecord> records;
  bool operator==(const SNetTurnPacket&) const = default;
};

struct SNetSlotReport {
  BYTE ucSlot = 0;
  SNetTurnReport report;
  bool operator==(const SNetSlotReport&) const = default;
};

struct SNetTurnControl {
  BYTE ucKind = 0;
  BYTE ucSlot = 0;
  bool operator==(const SNetTurnControl&) const = default;
};

// Host to guests: everything every machine carries out in frame dwTurn, in
// this order: the control entries, then the records.
struct SNetCombinedTurn {
  DWORD dwTurn = 0;
  std::vector<SNetSlotReport> reports;
  std::vector<SNetTurnControl> controls;
  std::vector<SNetTurnRecord> records;
  bool operator==(const SNetCombinedTurn&) const = default;
};

std::vector<BYTE> NetWriteTurnPacket(const SNetTurnPacket& packet);
std::vector<BYTE> NetWriteCombinedTurn(const SNetCombinedTurn& turn);
// The readers of whole messages (first byte included): 0, or 0x80048005
// for a message cut short, 0x80048811 for one with a slot above 26, a
// record of an unknown kind or of no bytes or 1,024 and more, a control
// entry of an unknown kind, more than 27 reports or control entries, or
// bytes left over. The output is untouched on a refusal.
DWORD NetReadTurnPacket(const BYTE* data, DWORD size, SNetTurnPacket& out);
DWORD NetReadCombinedTurn(const BYTE* data, DWORD size, SNetCombinedTurn& out);

// A custom record: guest to host (the record alone) and the host's
// broadcast (the sender's 64-bit net id, then the record). At most 256
// bytes of record, at least one.
std::vector<BYTE> NetWriteCustomRecord(const BYTE* record, DWORD size);
std::vector<BYTE> NetWriteCustomBroadcast(QWORD netId, const BYTE* record, DWORD size);
DWORD NetReadCustomRecord(const BYTE* data, DWORD size, std::vector<BYTE>& record);
DWORD NetReadCustomBroadcast(const BYTE* data, DWORD size, QWORD& netId, std::vector<BYTE>& record);
