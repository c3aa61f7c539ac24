// The datagrams of the network game (docs/formats.md, "Network game
// datagrams"): a 20-byte header, then messages of a channel byte, a 16-bit
// length and their bytes. Everything little-endian.
#pragma once

#include <array>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr BYTE kNetMagic0 = 0x56;
inline constexpr BYTE kNetMagic1 = 0x4E;
inline constexpr BYTE kNetProtocolVersion = 1;
inline constexpr DWORD kNetHeaderSize = 20;
inline constexpr DWORD kNetMessageHeaderSize = 3;
// The largest datagram written or read.
inline constexpr DWORD kNetMaxDatagram = 1400;
// The most bytes of one fragment of a large message.
inline constexpr DWORD kNetMaxFragment = 1100;
// The most bytes of a message that one datagram carries whole.
inline constexpr DWORD kNetMaxWholeMessage = kNetMaxFragment;
// The largest message joined from fragments.
inline constexpr DWORD kNetMaxJoinedMessage = 1u << 20;
// The most messages one datagram may hold.
inline constexpr int kNetMaxMessagesPerDatagram = 64;

enum ENetPacketKind : BYTE {
  kNetPacketJoinRequest = 1,
  kNetPacketJoinAccept = 2,
  kNetPacketJoinRefuse = 3,
  kNetPacketData = 4,
  kNetPacketAck = 5,
  kNetPacketLeave = 6,
  kNetPacketPing = 7,
  kNetPacketLanQuery = 8,
  kNetPacketLanAnswer = 9,
};
inline constexpr BYTE kNetPacketLastKind = kNetPacketLanAnswer;

// Channels of a message.
inline constexpr BYTE kNetChannelReliable = 0;
inline constexpr BYTE kNetChannelUnreliable = 1;
// A part of a reliable message: total length, offset (32-bit each), bytes.
inline constexpr BYTE kNetChannelFragment = 2;
inline constexpr DWORD kNetFragmentHeaderSize = 8;

struct SNetDatagramHeader {
  BYTE ucVersion = kNetProtocolVersion;
  BYTE ucKind = 0;
  DWORD dwConnection = 0;
  DWORD dwSequence = 0;
  DWORD dwAck = 0;
  // Bit i: sequence dwAck + 1 + i was received.
  DWORD dwAckMask = 0;
};

struct SNetMessageView {
  BYTE ucChannel = 0;
  const BYTE* pData = nullptr;
  DWORD dwSize = 0;
};

struct SNetDatagramView {
  SNetDatagramHeader header;
  int iMessages = 0;
  std::array<SNetMessageView, kNetMaxMessagesPerDatagram> aMessages;
};

// Why a datagram was refused.
enum class ENetDatagramError {
  kNone,
  kShort,
  kMagic,
  kVersion,
  kKind,
  kLength,
  kChannel,
  kTooMany,
};

// Reads a datagram; any kind other than the join request must carry this
// program's protocol version (a join request is answered by the room).
ENetDatagramError NetReadDatagram(const BYTE* data, DWORD size, SNetDatagramView& out);

// Writes the header into an empty (or cleared) buffer, then messages.
void NetWriteDatagramHeader(std::vector<BYTE>& out, const SNetDatagramHeader& header);
// False when the message would pass kNetMaxDatagram (nothing written).
bool NetAppendMessage(std::vector<BYTE>& out, BYTE channel, const BYTE* data, DWORD size);
// Stores the ack fields again into a written datagram.
void NetPatchDatagramAck(std::vector<BYTE>& out, DWORD ack, DWORD mask);

// Little-endian helpers of the net folder's byte layouts.
void NetPutDword(std::vector<BYTE>& out, DWORD value);
void NetPutWord(std::vector<BYTE>& out, WORD value);
DWORD NetGetDword(const BYTE* p);
WORD NetGetWord(const BYTE* p);
