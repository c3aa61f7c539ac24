// The saved game's and replay's "Network" entry: the recorded messages of
// the game peer, read as a replay's start and played back through the
// peer's dispatch (with no game attached, every check still runs).
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

bool ReadEntry(const std::uint8_t* data, std::size_t size) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CBinPropertyArchive archive(&stream);
  std::vector<SNetRecordedMessage> messages;
  if (CNetGamePeer::ReadNetworkEntry(archive, messages) != 0) return false;
  CNetGamePeer peer;
  peer.StartGame(nullptr);
  peer.SetReplay(messages);
  for (const SNetRecordedMessage& m : messages)
    peer.DispatchMessage(m.ucSender, m.record.data(), static_cast<DWORD>(m.record.size()), true);
  (void)CNetGamePeer::WriteRecording(messages);
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(network_entry) {
  FuzzRunReader([&] { return ReadEntry(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(network_entry) {
  FuzzSeeds seeds;
  CNetGamePeer peer;
  peer.StartGame(nullptr);
  peer.SetOwnedPlayers(1);
  const std::vector<BYTE> stop = NetEncode(SNetMsgStop{});
  SNetMsgTuning tuning;
  tuning.dwSubCommand = 8;
  const std::vector<BYTE> sync = NetEncode(tuning);
  SNetMsgGameSpeed speed;
  speed.dwSpeed = 20;
  const std::vector<BYTE> fast = NetEncode(speed);
  for (const std::vector<BYTE>* record : {&stop, &sync, &fast})
    peer.DispatchMessage(0, record->data(), static_cast<DWORD>(record->size()), false);
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  {
    CBinPropertyArchive archive(&stream);
    archive.BeginWrite();
    peer.WriteNetworkEntry(archive);
    archive.Close();
    archive.GetArchive().SetStream(nullptr);
  }
  seeds.push_back(FuzzStreamBytes(stream));
  return seeds;
}
