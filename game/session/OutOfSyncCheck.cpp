/*
 * Compares the checksums the players report each turn and tunes the game speed and the command
 * delay to the slowest machine and the worst lag. Frame and pause timings gather until
 * BuildLocalReport packs them into four words and starts a new interval. StoreReport files each
 * player's report into the histories, then EndTurn stamps the turn and runs CheckFrame, which does
 * the checksum comparison and the tuning. A mismatch is sent out as a game message, and the dumps
 * run when ApplyTuning receives such a message. Engine access goes through a replaceable host
 * object, and Reset must run to start afresh.
 */
#include "game/session/OutOfSyncCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/errors/XxxMessageBox.h"
#include "core/system/FloatRounding.h"
#include "core/system/OsLayer.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"
#include "net/NetSystem.h"

COutOfSyncCheck g_OutOfSyncCheck;

namespace {

IOutOfSyncHost g_DefaultSyncHost;
// Null selects the default host above. A host set here is not owned and must outlive its use.
IOutOfSyncHost* g_pSyncHost = nullptr;

// The notice of the dumps.
constexpr DWORD kNetNoticeOutOfSyncDump = 11;
// The longest text of the out-of-sync window (with its zero).
constexpr std::size_t kSyncWindowText = 257;
// Clamps of the tuning commands.
constexpr int kWindowMin = 1, kWindowMax = 300;
constexpr float kLoadShareMin = 0.01f, kLoadShareMax = 1.0f;
constexpr int kLagWindowMin = 1000, kLagWindowMax = 60000;
constexpr int kBaseDelayMax = 3000;
constexpr float kMaxDelay = 3000.0f;

// Whether a turn stamped at `stamp` lies within the last `frames` frames
// before `frame` (in 64 bits: stamps come from peers and can be anything).
bool StampedWithin(LONG stamp, LONG frame, int frames) {
  // The bound is exclusive: with frame 100 and 30 frames, stamp 71 is inside and stamp 70 is
  // outside.
  return static_cast<int64_t>(stamp) > static_cast<int64_t>(frame) - frames;
}
constexpr float kMaxSurcharge = 300.0f;
constexpr float kSurchargeStep = 50.0f;

// The tuning value rounded as the commands take it, after clamping to the
// range (so that a hostile value cannot overflow the conversion).
LONG RoundClamped(float value, LONG low, LONG high) {
  // Clamping does not stop a NaN, since std::max hands it through; ApplyTuning rejects values that
  // are not finite before it gets here.
  const float clamped = std::min(std::max(value, static_cast<float>(low)), static_cast<float>(high));
  return std::min(std::max(XxxFloatToInt(clamped), low), high);
}

// Truncates into 1..65535. The negated test also sends NaN to 1. The result is never 0, which
// matters because a rate of 0 marks a report without data in StoreReport and CheckFrame.
WORD ClampWord(double value) {
  if (!(value >= 1.0)) return 1;
  if (value >= 65535.0) return 65535;
  return static_cast<WORD>(value);
}

// Runs one dump; an exception is logged with its code and text.
template <class F>
void GuardedDump(const char* what, F&& dump) {
  // Swallowing the exception lets the remaining dumps run and the window reach its final text even
  // when one dump fails.
  try {
    dump();
  } catch (CXxxCException& e) {
    const char* text = e.GetText();
    XxxLog("%s dump caused an exception (%d \"%s\")", what, static_cast<int>(e.GetCode()), text != nullptr ? text : "");
  } catch (std::exception& e) {
    XxxLog("%s dump caused an exception (%d \"%s\")", what, -1, e.what());
  } catch (...) {
    XxxLog("%s dump caused an exception (%d \"%s\")", what, -1, "");
  }
}

}  // namespace

// ------------------------------------------------------------------ host

LONG IOutOfSyncHost::GetFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }

DWORD IOutOfSyncHost::GetFrameRate() { return g_pGameServer != nullptr ? g_pGameServer->m_iFramesPerSecond : 30; }

void IOutOfSyncHost::SetFrameRate(DWORD rate) {
  if (g_pGameServer != nullptr) g_pGameServer->SetFrameRate(rate);
}

// The sum wraps in 32 bits and does not depend on the order of the pairs. Without a server or its
// checksum object it is 0.
DWORD IOutOfSyncHost::GetChecksumSum() {
  if (g_pGameServer == nullptr || g_pGameServer->m_pGameServerCrc == nullptr) return 0;
  DWORD sum = 0;
  for (const auto& pair : g_pGameServer->m_pGameServerCrc->GetPairs()) sum += pair[0] + pair[1];
  return sum;
}

DWORD IOutOfSyncHost::GetTurnCounter() { return CNet::GetPeer()->GetTurnCounter(); }

void IOutOfSyncHost::SendOutOfSync(BYTE localPlayer) {
  // Nine bytes: the kind, the sub-command at offset 1 and a float at offset 5. Both are copied
  // with memcpy because those offsets are unaligned. The value carries nothing, but must be finite
  // or ApplyTuning would refuse the message.
  BYTE record[9] = {kNetMsgTurnReport};
  const DWORD sub = kSyncTuneOutOfSync;
  const float value = 0.0f;
  std::memcpy(record + 1, &sub, 4);
  std::memcpy(record + 5, &value, 4);
  CNetGamePeer::SendGameMessage(localPlayer, record, sizeof(record), 0);
}

void IOutOfSyncHost::DumpConsole() {
  if (g_pConsole != nullptr) g_pConsole->Execute("VarList * -log");
}

void IOutOfSyncHost::DumpPlayers() { CPlayer::Dump(true); }

void IOutOfSyncHost::DumpGameServer() {
  if (g_pGameServer != nullptr && g_pGameServer->m_pGameServerCrc != nullptr)
    g_pGameServer->m_pGameServerCrc->WriteOutOfSyncDump(0);
}

void IOutOfSyncHost::ShowWindow(const char* text) {
  m_pWindow = XxxMessageBoxWindow(nullptr, text, "Error", true);
  // Closing stays disabled while the dumps are written; FinishWindow enables it again.
  if (m_pWindow != nullptr) XxxMessageBoxWindowEnableClose(static_cast<HWND>(m_pWindow), false);
}

void IOutOfSyncHost::FinishWindow(const char* text) {
  if (m_pWindow == nullptr) return;
  XxxMessageBoxWindowSetText(static_cast<HWND>(m_pWindow), text);
  XxxMessageBoxWindowEnableClose(static_cast<HWND>(m_pWindow), true);
}

void IOutOfSyncHost::FlushLog() { XxxFlushLog(); }

void IOutOfSyncHost::PostDumpNotice() { NetPostNotice(kNetNoticeOutOfSyncDump, 0, 0, 0, ""); }

// With no remote players the local player is the host. Otherwise it is the lowest slot holding a
// started human who does not observe, so the choice depends on slot order; the local player is the
// fallback when no slot fits.
int IOutOfSyncHost::GetHostPlayer() {
  if (CPlayer::Counters().remote == 0) return CPlayer::GetLocalPlayerId();
  for (int id = 0; id < kSyncPlayers; ++id) {
    const CPlayer& p = *CPlayer::Get(id);
    const DWORD type = p.GetType();
    if (p.HasFlag(kPlayerFlagExisting) && p.HasFlag(kPlayerFlagStarted) && !p.IsExistingObserver() &&
        (type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly))
      return id;
  }
  return CPlayer::GetLocalPlayerId();
}

double IOutOfSyncHost::NowMs() { return static_cast<double>(XxxGetTimeUs()) * 0.001; }

void COutOfSyncCheck::SetHost(IOutOfSyncHost* host) { g_pSyncHost = host; }

IOutOfSyncHost& COutOfSyncCheck::Host() { return g_pSyncHost != nullptr ? *g_pSyncHost : g_DefaultSyncHost; }

// ------------------------------------------------------------------ state

COutOfSyncCheck::COutOfSyncCheck() { Reset(0); }

// Puts back the default tuning and forgets all reports, stamps and timings. It also clears the
// handled flag, so an out-of-sync can be detected and dumped again. The constructor passes 0,
// which leaves the requested rate unset and touches no host.
void COutOfSyncCheck::Reset(DWORD requestedRate) {
  for (SCrcEntry& e : m_aCrc) e = SCrcEntry{};
  m_wFrames = m_wPauses = 0;
  m_fFrameTimeSum = m_fLongestFrame = m_fLongestPause = 0;
  m_Local = SSyncReport{};
  for (int p = 0; p < kSyncPlayers; ++p) {
    m_aCurrent[p] = SSyncReport{};
    for (SSyncReport& r : m_aHistory[p]) r = SSyncReport{};
  }
  std::fill(std::begin(m_aiTurnStamps), std::end(m_aiTurnStamps), 0);
  for (STurn& t : m_aTurns) t = STurn{};
  m_dwRequestedRate = m_dwPreviousRate = 0;
  m_dFrameStart = m_dPauseStart = m_dIntervalStart = 0;
  m_iWindowFrames = 30;
  m_fLoadShare = 0.55f;
  m_iLagWindow = 6000;
  m_iBaseDelay = 1;
  m_bFixedDelay = false;
  m_fRoundTripShare = 0.5f;
  m_fLagThreshold = 100.0f;
  m_fBaseDelay = 0;
  m_fSurcharge = 0;
  m_bDumpsSent = false;
  m_bEnabled = true;
  m_bHandled = false;
  if (requestedRate != 0) SetRequestedRate(requestedRate, false);
}

bool COutOfSyncCheck::IsActive(int player) {
  if (player < 0 || player >= kSyncPlayers) return false;
  const CPlayer& p = *CPlayer::Get(player);
  const DWORD type = p.GetType();
  return p.HasFlag(kPlayerFlagExisting) && !p.HasFlag(kPlayerFlagLeft) && !p.HasFlag(kPlayerFlagDisconnected) &&
         (type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly);
}

const SSyncReport& COutOfSyncCheck::GetReport(int player) const {
  // A static empty report keeps the returned reference valid for a slot out of range.
  static const SSyncReport none;
  return player >= 0 && player < kSyncPlayers ? m_aCurrent[player] : none;
}

const SSyncReport& COutOfSyncCheck::GetHistory(int player, int column) const {
  static const SSyncReport none;
  if (player < 0 || player >= kSyncPlayers || column < 0 || column >= kSyncHistory) return none;
  return m_aHistory[player][column];
}

bool COutOfSyncCheck::IsReceived(int player) const {
  return player >= 0 && player < kSyncPlayers && m_aCrc[player].received != 0;
}

float COutOfSyncCheck::GetTurnLag(int back) const {
  // The newest turn sits at the end of the array, so 0 turns back is the last element.
  return back >= 0 && back < kSyncTurns ? m_aTurns[kSyncTurns - 1 - back].worstLag : 0.0f;
}

float COutOfSyncCheck::GetTurnLength(int back) const {
  return back >= 0 && back < kSyncTurns ? m_aTurns[kSyncTurns - 1 - back].length : 0.0f;
}

// ------------------------------------------------------------------ reports

void COutOfSyncCheck::StoreReport(int player, const SSyncReport& report, DWORD roundTrip) {
  if (player < 0 || player >= kSyncPlayers) return;
  SSyncReport copy = report;
  // The stored round trip is twice the value passed in: 40 becomes 80. BuildLocalReport and
  // GetMaxRoundTrip read this doubled value.
  copy.dwRoundTrip = roundTrip * 2;
  const bool active = IsActive(player);
  // A player who left or is no computer-independent human slot still gets a column, but an empty
  // one, so old figures move out of the history.
  if (!active) copy = SSyncReport{};
  m_aCurrent[player] = copy;
  // Only a report with a rate enters the checksum comparison; an empty one leaves the entry as not
  // received.
  if (active && copy.wRate != 0) {
    m_aCrc[player].received = 1;
    m_aCrc[player].frame = copy.dwFrame;
    m_aCrc[player].checksum = copy.dwChecksum;
  }
  SSyncReport* history = m_aHistory[player];
  // The first report fills all columns, so that averages over the history are not pulled down by
  // empty ones. Later reports shift the columns by one, with the newest last.
  if (history[0].IsEmpty()) {
    std::fill(history, history + kSyncHistory, copy);
  } else {
    std::memmove(history, history + 1, sizeof(SSyncReport) * (kSyncHistory - 1));
    history[kSyncHistory - 1] = copy;
  }
}

void COutOfSyncCheck::EndTurn() {
  const LONG frame = Host().GetFrame();
  // Stamp column c is read together with history column c, so both must advance once a turn: store
  // the players' reports first, then call this once. A first stamp of 0 means no turn has been
  // recorded yet.
  if (m_aiTurnStamps[0] == 0) {
    std::fill(std::begin(m_aiTurnStamps), std::end(m_aiTurnStamps), frame);
  } else {
    std::memmove(m_aiTurnStamps, m_aiTurnStamps + 1, sizeof(LONG) * (kSyncHistory - 1));
    m_aiTurnStamps[kSyncHistory - 1] = frame;
  }
  CheckFrame();
}

void COutOfSyncCheck::CheckFrame() {
  if (!m_bEnabled) return;
  IOutOfSyncHost& host = Host();
  // Runs first and clears the checksum entries, so the next turn compares fresh reports.
  ReportCrcError();
  std::memmove(m_aTurns, m_aTurns + 1, sizeof(STurn) * (kSyncTurns - 1));
  STurn& turn = m_aTurns[kSyncTurns - 1];
  float worst = 0;
  for (int p = 0; p < kSyncPlayers; ++p)
    if (IsActive(p)) worst = std::max(worst, static_cast<float>(m_aHistory[p][kSyncHistory - 1].wLag) * 0.1f);
  // Lag above the threshold is let in gradually. With a threshold of 100 ms and a steady lag of
  // 400 ms, the surcharge is 50, 100, then 150, and the accepted lag is 150, 250, then 400. A turn
  // at or below the threshold drops the surcharge to 0.
  m_fSurcharge = worst > m_fLagThreshold ? std::min(m_fSurcharge + kSurchargeStep, kMaxSurcharge) : 0.0f;
  turn.worstLag = std::min(worst, m_fLagThreshold + m_fSurcharge);
  // Uses the threshold and base delay from before this turn's update, since those were in force
  // while the turn ran.
  turn.length = m_bFixedDelay ? m_fBaseDelay : std::min(m_fBaseDelay + m_fLagThreshold, kMaxDelay);
  float threshold = 0;
  float sum = 0;
  // The new threshold is the worst accepted lag among the newest turns whose lengths add up to the
  // lag window, 6000 ms by default. A spike therefore keeps the delay high until it falls out of
  // that window or out of the array.
  for (int i = kSyncTurns - 1; i >= 0; --i) {
    threshold = std::max(threshold, m_aTurns[i].worstLag);
    sum += m_aTurns[i].length;
    if (sum >= static_cast<float>(m_iLagWindow)) break;
  }
  m_fLagThreshold = threshold;
  m_fBaseDelay = static_cast<float>(m_iBaseDelay);

  const LONG frame = host.GetFrame();
  float slowest = 99999.0f;
  for (int p = 0; p < kSyncPlayers; ++p) {
    if (!IsActive(p) || m_aCurrent[p].wRate == 0) continue;
    // Rates travel in tenths of a frame per second. The newest column counts whatever its stamp,
    // so the divisor is at least 1.
    float total = static_cast<float>(m_aHistory[p][kSyncHistory - 1].wRate) * 0.1f;
    int columns = 1;
    for (int c = kSyncHistory - 2; c >= 0; --c) {
      // Stamps grow towards the end of the array, so the first one that is too old ends the
      // search.
      if (!StampedWithin(m_aiTurnStamps[c], frame, m_iWindowFrames)) break;
      total += static_cast<float>(m_aHistory[p][c].wRate) * 0.1f;
      ++columns;
    }
    slowest = std::min(slowest, total / static_cast<float>(columns));
  }
  // The requested rate is the ceiling. Averages of 30 and 24.7 with 60 requested give 24, as the
  // fraction is cut off. If no active player has reported a rate, the requested one applies.
  slowest = std::min(slowest, static_cast<float>(m_dwRequestedRate));
  // An average below one frame a second would read as 0, which the game
  // server takes for 30.
  const DWORD rate = std::max<DWORD>(1, static_cast<DWORD>(slowest));
  if (rate != host.GetFrameRate()) host.SetFrameRate(rate);
  m_dwPreviousRate = m_dwRequestedRate;
}

void COutOfSyncCheck::ReportCrcError() {
  // After the dumps have run, comparison stays off until Reset.
  if (m_bHandled) return;
  const int local = CPlayer::GetLocalPlayerId();
  const bool haveLocal = local >= 0 && local < kSyncPlayers;
  const SCrcEntry mine = haveLocal ? m_aCrc[local] : SCrcEntry{};
  bool mismatch = false;
  for (int p = 0; p < kSyncPlayers && haveLocal; ++p)
    if (p != local && m_aCrc[p].received != 0 && m_aCrc[p].frame == mine.frame && m_aCrc[p].checksum != mine.checksum)
      mismatch = true;
  if (mismatch) {
    IOutOfSyncHost& host = Host();
    XxxLog("OutOfSync CRC ERROR at %d frame (detect)", static_cast<int>(host.GetFrame()));
    XxxLog(" local player: %s (id = %d)", CPlayer::Get(local)->GetName(), local);
    for (int p = 0; p < kSyncPlayers; ++p)
      if (p != local && m_aCrc[p].received != 0 && m_aCrc[p].checksum != mine.checksum) {
        XxxLog("  remote player: %s (id = %d)", CPlayer::Get(p)->GetName(), p);
        CPlayer::Get(p)->SetOutOfSync(true);
      }
    // Detection only sends the message; the window and dumps wait until it is applied through
    // ApplyTuning.
    host.SendOutOfSync(static_cast<BYTE>(local));
  }
  // Each checksum is compared at most once. An entry left over would be held against a later
  // frame.
  for (SCrcEntry& e : m_aCrc) e = SCrcEntry{};
}

void COutOfSyncCheck::HandleOutOfSync() {
  if (m_bHandled) return;
  IOutOfSyncHost& host = Host();
  std::string list = "ERROR: Out-of-sync between the following players:\n";
  for (int p = 0; p < kSyncPlayers; ++p) {
    const CPlayer& player = *CPlayer::Get(p);
    if (!player.HasFlag(kPlayerFlagExisting) || !player.HasFlag(kPlayerFlagOutOfSync)) continue;
    char line[kSyncWindowText];
    // Builds the longer list in a separate buffer, because the source text is the list itself.
    // Names that do not fit are cut at 256 characters.
    std::snprintf(line, sizeof(line), "%s\n      %s (id=%d)", list.c_str(), player.GetName(), p);
    list = line;
  }
  if (list.size() >= kSyncWindowText) list.resize(kSyncWindowText - 1);
  host.ShowWindow((list + "\n\nSaving dump. Please wait...").c_str());
  // Set before the dumps, so further out-of-sync messages return at once instead of opening
  // another window.
  m_bHandled = true;
  XxxLog("OutOfSync CRC ERROR at %d frame", static_cast<int>(host.GetFrame()));
  g_GameControl.SetFlag(GAMECONTROL_FLAG_OUTOFSYNC, true);
  GuardedDump("Console", [&] { host.DumpConsole(); });
  GuardedDump("Player", [&] { host.DumpPlayers(); });
  GuardedDump("GameServer", [&] { host.DumpGameServer(); });
  if (!m_bDumpsSent) {
    m_bDumpsSent = true;
    host.PostDumpNotice();
  }
  // The log is written out before the window says that the dump is saved.
  host.FlushLog();
  host.FinishWindow((list + "\n\nDump saved.").c_str());
}

// While the check is disabled the rate goes straight to the host and is not remembered. Otherwise
// it becomes the ceiling for CheckFrame, which applies it at the next turn unless applyNow asks
// for it at once.
void COutOfSyncCheck::SetRequestedRate(DWORD rate, bool applyNow) {
  IOutOfSyncHost& host = Host();
  if (!m_bEnabled) {
    host.SetFrameRate(rate);
    return;
  }
  if (applyNow) host.SetFrameRate(rate);
  m_dwRequestedRate = rate;
  if (m_dwPreviousRate == 0) m_dwPreviousRate = rate;
}

float COutOfSyncCheck::GetCommandDelay() const {
  // In milliseconds: with the defaults, a base delay of 1 and a threshold of 100 give 101. A fixed
  // delay ignores the measured lag altogether.
  return m_bFixedDelay ? m_fBaseDelay : std::min(m_fBaseDelay + m_fLagThreshold, kMaxDelay);
}

float COutOfSyncCheck::GetMaxRoundTrip(int player, int frames) const {
  if (player < 0 || player >= kSyncPlayers) return 0;
  const LONG frame = Host().GetFrame();
  // The newest column always counts, even if its stamp is older than the span asked for.
  DWORD most = m_aHistory[player][kSyncHistory - 1].dwRoundTrip;
  for (int c = kSyncHistory - 2; c >= 0; --c)
    if (StampedWithin(m_aiTurnStamps[c], frame, frames)) most = std::max(most, m_aHistory[player][c].dwRoundTrip);
  return static_cast<float>(most);
}

void COutOfSyncCheck::BuildLocalReport(DWORD (&words)[4]) {
  IOutOfSyncHost& host = Host();
  DWORD roundTrip = 0;
  for (int p = 0; p < kSyncPlayers; ++p)
    if (IsActive(p)) roundTrip = std::max(roundTrip, m_aHistory[p][kSyncHistory - 1].dwRoundTrip);
  if (m_wFrames > 0) {
    // A frame time of 0 counts as one millisecond.
    const double t = std::max(static_cast<double>(m_fFrameTimeSum), 1.0);
    // Estimates the rate this machine could hold while spending only its load share on simulation,
    // in tenths. Ten frames taking 100 ms at a share of 0.55 give 550, or 55 frames a second.
    m_Local.wRate = ClampWord(10.0 * static_cast<double>(m_fLoadShare) * 1000.0 * m_wFrames / t);
    // Adds the weighted round trip, the longest pause and the longest frame, in tenths of a
    // millisecond. A round trip of 80 at share 0.5, a pause of 20 and a frame of 10 give 700, or
    // 70 ms.
    m_Local.wLag = ClampWord(10.0 * (static_cast<double>(roundTrip) * m_fRoundTripShare + m_fLongestPause +
                                     m_fLongestFrame));
  } else {
    // Without a measured frame the report claims 30 frames a second and 100 ms of lag.
    m_Local.wRate = 300;
    m_Local.wLag = 1000;
  }
  m_Local.dwChecksum = host.GetChecksumSum();
  m_Local.dwFrame = static_cast<DWORD>(host.GetFrame());
  m_Local.dwTurnCounter = host.GetTurnCounter();
  m_dIntervalStart = host.NowMs();
  // Clearing the sums makes the next report cover only the time after this one, so calling this
  // twice in a turn would send the defaults the second time.
  m_wFrames = m_wPauses = 0;
  m_fFrameTimeSum = m_fLongestFrame = m_fLongestPause = 0;
  // The rate takes the low 16 bits and the lag the high 16: 550 and 700 pack to 0x02BC0226.
  words[0] = static_cast<DWORD>(m_Local.wRate) | (static_cast<DWORD>(m_Local.wLag) << 16);
  words[1] = m_Local.dwChecksum;
  words[2] = m_Local.dwFrame;
  words[3] = m_Local.dwTurnCounter;
}

// ------------------------------------------------------------------ tuning

bool COutOfSyncCheck::IsTuningSender(BYTE sender, DWORD subCommand) const {
  if (sender >= kSyncPlayers) return false;
  // Any started player who does not observe may report an out-of-sync; the other sub-commands are
  // for the host player alone.
  if (subCommand == kSyncTuneOutOfSync) {
    const CPlayer& p = *CPlayer::Get(sender);
    return p.HasFlag(kPlayerFlagExisting) && p.HasFlag(kPlayerFlagStarted) && !p.IsExistingObserver();
  }
  return static_cast<int>(sender) == Host().GetHostPlayer();
}

DWORD COutOfSyncCheck::ApplyTuning(BYTE sender, DWORD subCommand, float value) {
  // Unknown sub-commands and 5 are ignored with 0, while a bad value or a sender without the right
  // returns the refusal code.
  if (subCommand < kSyncTuneWindow || subCommand > kSyncTuneOutOfSync || subCommand == 5) return 0;
  if (!std::isfinite(value) || !IsTuningSender(sender, subCommand)) return kSyncTuneRefused;
  switch (subCommand) {
    case kSyncTuneWindow: m_iWindowFrames = RoundClamped(value, kWindowMin, kWindowMax); break;
    // The value is a percentage: 55 becomes 0.55.
    case kSyncTuneLoadShare: m_fLoadShare = std::min(std::max(value * 0.01f, kLoadShareMin), kLoadShareMax); break;
    case kSyncTuneLagWindow: m_iLagWindow = RoundClamped(value, kLagWindowMin, kLagWindowMax); break;
    case kSyncTuneBaseDelay: m_iBaseDelay = RoundClamped(value, 0, kBaseDelayMax); break;
    // Any value that rounds to something other than 0 switches the fixed delay on: 7 is clamped to
    // 1 and counts as on, 0.2 as off.
    case kSyncTuneFixedDelay: m_bFixedDelay = RoundClamped(value, -1, 1) != 0; break;
    case kSyncTuneRoundTripShare: m_fRoundTripShare = std::min(std::max(value, 0.0f), 1.0f); break;
    case kSyncTuneOutOfSync:
      // The sender is marked first, because HandleOutOfSync lists the players carrying that mark.
      CPlayer::Get(sender)->SetOutOfSync(true);
      HandleOutOfSync();
      break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------------ timing

void COutOfSyncCheck::BeginSimulationFrame() { m_dFrameStart = Host().NowMs(); }

// Needs BeginSimulationFrame before it, as the time is taken from the start stored there.
void COutOfSyncCheck::EndSimulationFrame() { AddSimulationFrame(static_cast<float>(Host().NowMs() - m_dFrameStart)); }

void COutOfSyncCheck::BeginPause() { m_dPauseStart = Host().NowMs(); }

void COutOfSyncCheck::EndPause() {
  // A start of 0 means no pause has begun since Reset; measuring from it would report the whole
  // clock value as a pause.
  if (m_dPauseStart != 0) AddPause(static_cast<float>(Host().NowMs() - m_dPauseStart));
}

void COutOfSyncCheck::AddSimulationFrame(float ms) {
  // The count stops at 65535. Wrapping to 0 would make BuildLocalReport take the interval for one
  // without frames.
  if (m_wFrames < 0xFFFF) ++m_wFrames;
  m_fFrameTimeSum += ms;
  m_fLongestFrame = std::max(m_fLongestFrame, ms);
}

void COutOfSyncCheck::AddPause(float ms) {
  if (m_wPauses < 0xFFFF) ++m_wPauses;
  m_fLongestPause = std::max(m_fLongestPause, ms);
}
