/*
 * Turns network datagrams into bytes and back. To send, NetWriteDatagramHeader clears the buffer,
 * NetAppendMessage adds messages behind the header, and NetPatchDatagramAck can later overwrite
 * the ack fields in place. NetReadDatagram checks a received buffer and fills a view whose
 * messages point into that same buffer, so the buffer must outlive the view.
 */
#include "net/NetDatagram.h"

void NetPutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void NetPutWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

DWORD NetGetDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

WORD NetGetWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The view is filled as the walk goes on, so after a refusal it may hold the messages before the
// bad one. Only kNone means that it is complete.
ENetDatagramError NetReadDatagram(const BYTE* data, DWORD size, SNetDatagramView& out) {
  out.iMessages = 0;
  if (data == nullptr || size < kNetHeaderSize) return ENetDatagramError::kShort;
  if (size > kNetMaxDatagram) return ENetDatagramError::kLength;
  if (data[0] != kNetMagic0 || data[1] != kNetMagic1) return ENetDatagramError::kMagic;
  SNetDatagramHeader& h = out.header;
  h.ucVersion = data[2];
  h.ucKind = data[3];
  if (h.ucKind == 0 || h.ucKind > kNetPacketLastKind) return ENetDatagramError::kKind;
  if (h.ucVersion != kNetProtocolVersion && h.ucKind != kNetPacketJoinRequest) return ENetDatagramError::kVersion;
  h.dwConnection = NetGetDword(data + 4);
  h.dwSequence = NetGetDword(data + 8);
  h.dwAck = NetGetDword(data + 12);
  h.dwAckMask = NetGetDword(data + 16);
  DWORD at = kNetHeaderSize;
  while (at < size) {
    // at never passes size, so this unsigned subtraction cannot wrap.
    if (size - at < kNetMessageHeaderSize) return ENetDatagramError::kLength;
    const BYTE channel = data[at];
    const DWORD length = NetGetWord(data + at + 1);
    at += kNetMessageHeaderSize;
    if (length > size - at) return ENetDatagramError::kLength;
    if (channel > kNetChannelFragment) return ENetDatagramError::kChannel;
    // A fragment must carry at least one byte behind its total length and offset: 8 bytes are
    // refused, 9 accepted.
    if (channel == kNetChannelFragment && length <= kNetFragmentHeaderSize) return ENetDatagramError::kLength;
    if (out.iMessages == kNetMaxMessagesPerDatagram) return ENetDatagramError::kTooMany;
    out.aMessages[out.iMessages++] = SNetMessageView{channel, data + at, length};
    at += length;
  }
  return ENetDatagramError::kNone;
}

void NetWriteDatagramHeader(std::vector<BYTE>& out, const SNetDatagramHeader& header) {
  out.clear();
  out.push_back(kNetMagic0);
  out.push_back(kNetMagic1);
  out.push_back(header.ucVersion);
  out.push_back(header.ucKind);
  NetPutDword(out, header.dwConnection);
  NetPutDword(out, header.dwSequence);
  NetPutDword(out, header.dwAck);
  NetPutDword(out, header.dwAckMask);
}

bool NetAppendMessage(std::vector<BYTE>& out, BYTE channel, const BYTE* data, DWORD size) {
  // The length field has 16 bits. Behind a bare header, 1377 bytes still fit: 20 + 3 + 1377 =
  // 1400.
  if (size > 0xFFFF || out.size() + kNetMessageHeaderSize + size > kNetMaxDatagram) return false;
  out.push_back(channel);
  NetPutWord(out, static_cast<WORD>(size));
  if (size > 0) out.insert(out.end(), data, data + size);
  return true;
}

// Offsets 12 and 16 follow the field order of NetWriteDatagramHeader, so a change there must be
// repeated here.
void NetPatchDatagramAck(std::vector<BYTE>& out, DWORD ack, DWORD mask) {
  if (out.size() < kNetHeaderSize) return;
  for (int i = 0; i < 4; ++i) {
    out[12 + i] = static_cast<BYTE>(ack >> (8 * i));
    out[16 + i] = static_cast<BYTE>(mask >> (8 * i));
  }
}
