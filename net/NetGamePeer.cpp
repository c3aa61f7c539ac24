/*
 * Queues the records of the players this machine speaks for and, in a game of one machine,
 * dispatches them between server frames. Send fills m_Queue; Think empties it through
 * DispatchQueued and DispatchMessage, which checks a record, adds it to m_Recording and applies
 * it, and then releases one more frame. A game over a transport takes the same queue through
 * ThinkNetworked instead. StartGame clears the last game's state and may load a replay, and Think
 * does nothing until EnterGameMode has been called. The recording functions turn m_Recording into
 * bytes and back.
 */
#include "net/NetGamePeer.h"

#include <algorithm>
#include <cstring>

#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/XxxObject.h"
#include "core/errors/XxxLog.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "net/NetGameMessages.h"
#include "net/NetPeer.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "net/lobby/GameReport.h"

PFN_NET_GAME_MESSAGE_SINK CNetGamePeer::s_pfnSink = nullptr;
CNetGamePeer::PFN_NET_REFUSAL_SINK CNetGamePeer::s_pfnRefusalSink = nullptr;

namespace {

// Ids of the "Network" entry's values.
constexpr DWORD kEntryFrames = 1;
constexpr DWORD kEntryReplay = 2;
// A recorded message: frame, sender, length, then the record.
constexpr DWORD kRecordedHeaderBytes = 7;
// The longest recording an entry may hold.
constexpr DWORD kRecordingMaxBytes = 64u << 20;

}  // namespace

DWORD CNetGamePeer::CurrentFrame() const {
  if (m_pFrameHost != nullptr) return m_pFrameHost->FrameAboutToRun();
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0;
}

void CNetGamePeer::Release(DWORD limit) {
  if (m_pFrameHost != nullptr)
    m_pFrameHost->ReleaseFrames(limit);
  else if (g_pGameServer != nullptr)
    g_pGameServer->m_fFrameLimit = static_cast<float>(limit);
}

bool CNetGamePeer::SendGameMessage(BYTE player, const BYTE* record, DWORD size, DWORD flag) {
  if (s_pfnSink != nullptr) {
    // With a sink nothing is queued, so the limit applies to the single record: 1,023 bytes pass,
    // 1,024 do not.
    if (player >= kNetPlayerCount || record == nullptr || size == 0 || size >= kNetOutgoingBufferSize) return false;
    s_pfnSink(player, record, size, flag);
    return true;
  }
  return CNet::GetPeer()->Send(player, record, size, flag);
}

bool CNetGamePeer::Send(BYTE player, const BYTE* record, DWORD size, DWORD flag) {
  (void)flag;
  if (player >= kNetPlayerCount || record == nullptr || size == 0) return false;
  // The buffer always holds less than its 1,024 bytes: a record that would
  // fill it is refused whole.
  if (size >= kNetOutgoingBufferSize - m_adwOutgoing[player]) return false;
  m_Queue.push_back({player, std::vector<BYTE>(record, record + size)});
  // With 1,000 bytes queued a record of 23 still fits and one of 24 is refused. The sum therefore
  // stays below 1,024, and the subtraction in the test above cannot wrap.
  m_adwOutgoing[player] += size;
  return true;
}

bool CNetGamePeer::SendChatMessage(BYTE player, DWORD recipient, const BYTE* record, DWORD size) {
  // Five bytes are the kind and the 32-bit recipient written over bytes 1 to 4 below.
  if (record == nullptr || size < 5 || (record[0] != kNetMsgChat && record[0] != kNetMsgSignal)) return false;
  if (player >= kNetPlayerCount || !IsValidChatRecipient(recipient)) return false;
  if (m_pDispatcher != nullptr && !m_pDispatcher->MayChat(player, recipient)) return false;
  std::vector<BYTE> copy(record, record + size);
  std::memcpy(copy.data() + 1, &recipient, 4);
  if (s_pfnSink != nullptr) return SendGameMessage(player, copy.data(), size, 0);
  return Send(player, copy.data(), size, 0);
}

bool CNetGamePeer::OwnsPlayer(BYTE player) const {
  if (player >= kNetPlayerCount) return false;
  if (m_dwOwned == 0) return player == g_ucLocalPlayerSlot;
  return (m_dwOwned >> player & 1u) != 0;
}

BYTE CNetGamePeer::GetLocalSlot() const {
  for (BYTE slot = 0; slot <= kNetTurnMaxSlot; ++slot)
    if ((m_dwOwned >> slot & 1u) != 0) return slot;
  return g_ucLocalPlayerSlot;
}

void CNetGamePeer::SetNetId(BYTE slot, QWORD netId) {
  if (slot <= kNetTurnMaxSlot) m_aqwNetId[slot] = netId;
}

void CNetGamePeer::StartGame(CMemoryStream* network) {
  m_Queue.clear();
  std::memset(m_adwOutgoing, 0, sizeof(m_adwOutgoing));
  m_Recording.clear();
  m_Replay.clear();
  m_ReplayNext = 0;
  m_bReplay = false;
  m_bWaiting = false;
  m_dwTurnCounter = 0;
  std::memset(m_adwLogged, 0, sizeof(m_adwLogged));
  // Comes after the counter is zeroed: it sets the counter and the turn numbers to the frame the
  // game is at.
  ResetTurns();
  if (network == nullptr) return;
  CBinPropertyArchive archive(network);
  std::vector<SNetRecordedMessage> messages;
  const DWORD result = ReadNetworkEntry(archive, messages);
  // Thrown before SetReplay, so a refused entry leaves the peer cleared and without a replay.
  if (result != 0) throw CXxxException(result);
  SetReplay(std::move(messages));
}

void CNetGamePeer::SetReplay(std::vector<SNetRecordedMessage> messages) {
  // Frames must not decrease: DispatchQueued stops at the first message of a later frame and would
  // hold back earlier ones behind it.
  m_Replay = std::move(messages);
  m_ReplayNext = 0;
  m_bReplay = true;
}

void CNetGamePeer::Think(ULONGLONG elapsed, ULONGLONG maxFrameTime, ULONGLONG totalFrameTime) {
  // The turn reports are built by the dispatcher from the frames it timed.
  (void)elapsed;
  (void)maxFrameTime;
  (void)totalFrameTime;
  if (!m_bGameMode) return;
  // A lost host has also cleared the transport. Without the second test the guest would fall
  // through to the path below and run frames by itself.
  if (m_pTransport != nullptr || m_bHostLost) return ThinkNetworked();
  const DWORD frame = CurrentFrame();
  DispatchQueued(frame);
  // With one machine nobody falls behind: the next frame is released at once.
  m_bWaiting = false;
  if (m_pFrameHost != nullptr) {
    // Several passes may come while the game is at one frame, but the turn counter must grow once
    // per frame. At frame 10 the first pass stores 11 and releases frame 10; later passes find 11
    // and do nothing.
    if (m_dwNextFrame != frame + 1) {
      m_dwNextFrame = frame + 1;
      Release(frame + 1);
      BeginTurn();
    }
    return;
  }
  if (g_pGameServer == nullptr) return;
  const float limit = static_cast<float>(frame + 1);
  if (g_pGameServer->m_fFrameLimit != limit) {
    g_pGameServer->m_fFrameLimit = limit;
    BeginTurn();
  }
}

void CNetGamePeer::DispatchQueued(DWORD frame) {
  if (m_bReplay) {
    // Messages of frames already past go out too: with frames 5, 5 and 7 waiting, a pass at frame
    // 6 dispatches the first two.
    while (m_ReplayNext < m_Replay.size() && m_Replay[m_ReplayNext].dwFrame <= frame) {
      // A copy: a handler may end the game and the replay with it.
      const SNetRecordedMessage message = m_Replay[m_ReplayNext++];
      DispatchMessage(message.ucSender, message.record.data(), static_cast<DWORD>(message.record.size()), true);
      if (!m_bReplay) return;
    }
  }
  // Messages sent while these are dispatched wait for the next frame.
  std::vector<SQueued> queue;
  // Swapping the queue away lets handlers call Send without disturbing the loop, and zeroing the
  // counts before it gives them the whole buffer again.
  queue.swap(m_Queue);
  std::memset(m_adwOutgoing, 0, sizeof(m_adwOutgoing));
  for (const SQueued& message : queue)
    DispatchMessage(message.ucSender, message.record.data(), static_cast<DWORD>(message.record.size()), false);
}

DWORD CNetGamePeer::DispatchMessage(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) {
  const BYTE kind = record != nullptr && size > 0 ? record[0] : 0;
  // A replay's turn reports (kind 3) belong to the game that was recorded,
  // and so do its save requests (kind 4): carried out, they would write the
  // recorded game's save file again, over whatever it holds today.
  if (fromReplay && (kind == kNetMsgTurnReport || kind == kNetMsgSave)) return 0;
  DWORD code = 0;
  // A replay may hold messages of players this machine does not own, so ownership is asked of live
  // senders only.
  if (sender >= kNetPlayerCount || (!fromReplay && !OwnsPlayer(sender)))
    code = kNetRecordBad;
  else
    code = NetCheckRecord(record, size);
  if (code == 0) {
    // Recorded before Apply, so a record the dispatcher refuses is kept as well, and a handler
    // that ends the game clears this entry with the rest.
    m_Recording.push_back({CurrentFrame(), sender, std::vector<BYTE>(record, record + size)});
    if (m_pDispatcher != nullptr) code = m_pDispatcher->Apply(sender, record, size, fromReplay);
  }
  if (code != 0) LogRefusal(kind, sender, code);
  return code;
}

void CNetGamePeer::LogRefusal(BYTE kind, BYTE sender, DWORD code) {
  // Sender 5 takes bit 0x20. Senders from 31 up share the top bit, since a shift by 32 or more is
  // undefined.
  const DWORD bit = 1u << (sender < 32 ? sender : 31);
  if ((m_adwLogged[kind] & bit) != 0) return;
  m_adwLogged[kind] |= bit;
  XxxLog("WARNING: CNetGamePeer::DispatchMessage: message %u of player %u refused [%#010x]", kind, sender,
         static_cast<unsigned>(code));
}

DWORD CNetGamePeer::Leave(DWORD reason, DWORD code) {
  (void)reason;
  (void)code;
  // The host of an internet game reports its end while the game's figures
  // are still there.
  if (m_bGameMode && IsHost() && !m_bReplay) LobbyReportEndedGame();
  // Comes after the report, because it clears the transport and the host flag that IsHost reads.
  // The recording outlives Leave; EndGame drops it.
  LeaveNetwork();
  m_Queue.clear();
  std::memset(m_adwOutgoing, 0, sizeof(m_adwOutgoing));
  m_bGameMode = false;
  m_bWaiting = false;
  return 0;
}

void CNetGamePeer::EndGame() {
  // Leave runs while m_bReplay still holds, so that the end of a replay is not reported to the
  // lobby.
  Leave(0, kNetLeaveCode);
  m_Recording.clear();
  m_Replay.clear();
  m_ReplayNext = 0;
  m_bReplay = false;
  m_dwTurnCounter = 0;
  m_dwOwned = 0;
  std::memset(m_adwLogged, 0, sizeof(m_adwLogged));
  std::memset(m_aqwNetId, 0, sizeof(m_aqwNetId));
  m_MachineMasks.clear();
  m_bHostLost = false;
  if (m_pDispatcher != nullptr) m_pDispatcher->Reset();
}

// ---------------------------------------------------------------- recording

std::vector<BYTE> CNetGamePeer::WriteRecording(const std::vector<SNetRecordedMessage>& messages) {
  std::vector<BYTE> out;
  for (const SNetRecordedMessage& m : messages) {
    const WORD length = static_cast<WORD>(m.record.size());
    BYTE header[kRecordedHeaderBytes];
    std::memcpy(header, &m.dwFrame, 4);
    header[4] = m.ucSender;
    std::memcpy(header + 5, &length, 2);
    out.insert(out.end(), header, header + kRecordedHeaderBytes);
    out.insert(out.end(), m.record.begin(), m.record.begin() + length);
  }
  return out;
}

DWORD CNetGamePeer::ReadRecording(const BYTE* data, DWORD size, std::vector<SNetRecordedMessage>& messages) {
  // Collected apart, so a refused recording leaves the caller's list untouched. No bytes at all
  // give an empty list and 0.
  std::vector<SNetRecordedMessage> read;
  DWORD pos = 0;
  while (pos < size) {
    if (size - pos < kRecordedHeaderBytes) return kNetEntryCut;
    SNetRecordedMessage m;
    WORD length = 0;
    std::memcpy(&m.dwFrame, data + pos, 4);
    m.ucSender = data[pos + 4];
    std::memcpy(&length, data + pos + 5, 2);
    pos += kRecordedHeaderBytes;
    // Frames never go back; a record is one the outgoing buffer could hold.
    if (m.ucSender >= kNetPlayerCount || length == 0 || length >= kNetOutgoingBufferSize ||
        (!read.empty() && m.dwFrame < read.back().dwFrame))
      return kNetEntryBad;
    if (size - pos < length) return kNetEntryCut;
    m.record.assign(data + pos, data + pos + length);
    pos += length;
    read.push_back(std::move(m));
  }
  messages = std::move(read);
  return 0;
}

void CNetGamePeer::WriteNetworkEntry(IPropertyArchive& ar) const {
  const std::vector<BYTE> bytes = WriteRecording(m_Recording);
  ar.WriteUInt32(kEntryFrames, "Frames", CurrentFrame());
  ar.WriteData(kEntryReplay, "Replay", bytes.data(), static_cast<DWORD>(bytes.size()));
}

DWORD CNetGamePeer::ReadNetworkEntry(IPropertyArchive& ar, std::vector<SNetRecordedMessage>& messages) {
  std::vector<BYTE> bytes;
  bool replay = false;
  try {
    // BeginRead answers true for a stream that is not such an archive.
    if (ar.BeginRead()) return kNetEntryBad;
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      // The first Replay value counts; a second one, and Frames, are skipped.
      if (id == kEntryReplay && !replay) {
        const DWORD length = ar.GetDataSize();
        if (length > kRecordingMaxBytes) return kNetEntryBad;
        bytes.resize(length);
        if (length > 0 && ar.ReadData(bytes.data(), length) != length) return kNetEntryCut;
        replay = true;
      } else {
        ar.Skip();
      }
    }
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  // A missing value is refused, while an empty one is a replay without messages.
  if (!replay) return kNetEntryBad;
  return ReadRecording(bytes.data(), static_cast<DWORD>(bytes.size()), messages);
}
