// The out-of-sync check's inputs from the peers: turn reports with hostile
// rates, lags, frames and player indices, the turn's end with its checks,
// and the tuning commands (game message kind 3) of any sender and value.
// Each input is a list of steps: a step byte, then its fields.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/session/OutOfSyncCheck.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// Everything outside the check answers quietly here.
class CFuzzSyncHost : public IOutOfSyncHost {
 public:
  LONG GetFrame() override { return frame; }
  DWORD GetFrameRate() override { return rate; }
  void SetFrameRate(DWORD r) override { rate = r; }
  DWORD GetChecksumSum() override { return 0x5A5A; }
  DWORD GetTurnCounter() override { return 3; }
  void SendOutOfSync(BYTE) override {}
  void DumpConsole() override {}
  void DumpPlayers() override {}
  void DumpGameServer() override {}
  void ShowWindow(const char*) override {}
  void FinishWindow(const char*) override {}
  void PostDumpNotice() override {}
  void FlushLog() override {}
  int GetHostPlayer() override { return 0; }
  double NowMs() override { return now; }
  LONG frame = 0;
  DWORD rate = 30;
  double now = 0;
};

template <class T>
bool Take(const std::uint8_t*& data, std::size_t& size, T& out) {
  if (size < sizeof(T)) return false;
  std::memcpy(&out, data, sizeof(T));
  data += sizeof(T);
  size -= sizeof(T);
  return true;
}

bool RunSteps(const std::uint8_t* data, std::size_t size) {
  ResetPlayerRecords();
  CPlayer::InitGame();
  for (int id = 0; id < 3; ++id) {
    CPlayer& p = *CPlayer::Get(id);
    p.SetType(kPlayerTypeHuman);
    p.SetExisting(true);
    p.SetStarted(true);
  }
  CPlayer::SetLocalPlayer(0);
  CFuzzSyncHost host;
  COutOfSyncCheck::SetHost(&host);
  COutOfSyncCheck check;
  check.Reset(30);
  BYTE step = 0;
  while (Take(data, size, step)) {
    switch (step % 6) {
      case 0: {  // a report: player, rate, lag, checksum, frame, round trip
        BYTE player = 0;
        SSyncReport report;
        DWORD roundTrip = 0;
        if (!Take(data, size, player) || !Take(data, size, report.wRate) || !Take(data, size, report.wLag) ||
            !Take(data, size, report.dwChecksum) || !Take(data, size, report.dwFrame) ||
            !Take(data, size, roundTrip))
          break;
        check.StoreReport(static_cast<signed char>(player), report, roundTrip);
        break;
      }
      case 1: {  // the turn ends at a frame
        LONG frame = 0;
        if (!Take(data, size, frame)) break;
        host.frame = frame;
        check.EndTurn();
        break;
      }
      case 2: {  // a tuning command
        BYTE sender = 0;
        DWORD sub = 0;
        float value = 0;
        if (!Take(data, size, sender) || !Take(data, size, sub) || !Take(data, size, value)) break;
        check.ApplyTuning(sender, sub, value);
        break;
      }
      case 3: {  // measured times, then the local report
        float frameMs = 0, pauseMs = 0;
        if (!Take(data, size, frameMs) || !Take(data, size, pauseMs)) break;
        check.AddSimulationFrame(frameMs);
        check.AddPause(pauseMs);
        DWORD words[4];
        check.BuildLocalReport(words);
        break;
      }
      case 4: {  // the game speed
        DWORD rate = 0;
        BYTE now = 0;
        if (!Take(data, size, rate) || !Take(data, size, now)) break;
        check.SetRequestedRate(rate, (now & 1) != 0);
        break;
      }
      default: {  // the display's figures
        BYTE player = 0;
        LONG frames = 0;
        if (!Take(data, size, player) || !Take(data, size, frames)) break;
        (void)check.GetMaxRoundTrip(static_cast<signed char>(player), frames);
        (void)check.GetCommandDelay();
        break;
      }
    }
  }
  COutOfSyncCheck::SetHost(nullptr);
  CPlayer::InitGame();
  ResetPlayerRecords();
  return true;
}

template <class T>
void Put(FuzzBytes& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutReport(FuzzBytes& out, BYTE player, WORD rate, WORD lag, DWORD checksum, DWORD frame) {
  out.push_back(0);
  Put(out, player);
  Put(out, rate);
  Put(out, lag);
  Put(out, checksum);
  Put(out, frame);
  Put(out, DWORD(40));
}

}  // namespace

VORNA_FUZZ_TARGET(turn_report) {
  FuzzRunReader([&] { return RunSteps(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(turn_report) {
  FuzzSeeds seeds;
  // Three turns in step, then one where player 1 differs at the same frame.
  FuzzBytes turns;
  for (int t = 0; t < 4; ++t) {
    for (BYTE p = 0; p < 3; ++p) PutReport(turns, p, 450, 2500, t == 3 && p == 1 ? 9 : 7, 30 * t);
    turns.push_back(1);
    Put(turns, LONG(30 * t + 3));
  }
  seeds.push_back(turns);
  // Tuning commands of every kind, the measured report and the figures.
  FuzzBytes tuning;
  for (DWORD sub = 1; sub <= 8; ++sub) {
    tuning.push_back(2);
    Put(tuning, BYTE(0));
    Put(tuning, sub);
    Put(tuning, float(sub * 100));
  }
  tuning.push_back(3);
  Put(tuning, 12.5f);
  Put(tuning, 40.0f);
  tuning.push_back(4);
  Put(tuning, DWORD(20));
  Put(tuning, BYTE(1));
  tuning.push_back(5);
  Put(tuning, BYTE(1));
  Put(tuning, LONG(30));
  seeds.push_back(tuning);
  // The reports as two machines' turn packets carry them (the report words
  // of a turn packet as docs/formats.md lays them out: rate 300 low, lag
  // 1,000 high, checksum 9, frame 40), the second one differing, and the
  // turn's end.
  const std::uint8_t packetWords[16] = {0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0};
  FuzzBytes packets;
  for (BYTE p = 0; p < 2; ++p) {
    packets.push_back(0);
    packets.push_back(p);
    packets.insert(packets.end(), packetWords, packetWords + 12);
    if (p == 1) packets[packets.size() - 8] = 10;
    Put(packets, DWORD(2));
  }
  packets.push_back(1);
  Put(packets, LONG(43));
  seeds.push_back(packets);
  return seeds;
}
