// The out-of-sync check of a network game and its frame control: every
// peer reports once per turn its checksum sum with the frame it belongs
// to, the frame rate it can sustain and the delay it expects. The check
// keeps the latest reports with a short history, compares the checksums
// (a difference at the same frame stops every peer and writes the dumps),
// runs the game at the slowest peer's rate (never above the requested one)
// and sets the order delay from the worst delay of the last seconds.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Player slots, reports kept per player, turns kept.
inline constexpr int kSyncPlayers = 27;
inline constexpr int kSyncHistory = 45;
inline constexpr int kSyncTurns = 90;

// Sub-commands of game message kind 3 (network tuning).
inline constexpr DWORD kSyncTuneWindow = 1;
inline constexpr DWORD kSyncTuneLoadShare = 2;
inline constexpr DWORD kSyncTuneLagWindow = 3;
inline constexpr DWORD kSyncTuneBaseDelay = 4;
inline constexpr DWORD kSyncTuneFixedDelay = 6;
inline constexpr DWORD kSyncTuneRoundTripShare = 7;
inline constexpr DWORD kSyncTuneOutOfSync = 8;

// Refusal of a tuning command from a player who may not give it.
inline constexpr DWORD kSyncTuneRefused = 0x80048811u;

// One player's report: rate (tenths of a frame per second), lag (tenths of
// a millisecond), checksum sum, its frame and the sender's turn counter as
// sent; the round trip as measured here.
struct SSyncReport {
  WORD wRate = 0;
  WORD wLag = 0;
  DWORD dwChecksum = 0;
  DWORD dwFrame = 0;
  DWORD dwTurnCounter = 0;
  DWORD dwRoundTrip = 0;
  bool IsEmpty() const { return wRate == 0; }
};

// What the check reads and does outside itself. The default serves the
// running game: the game server, the player table, the game peer, the
// console, the dumps and the message window. Tests install their own.
class IOutOfSyncHost {
 public:
  virtual ~IOutOfSyncHost() = default;
  virtual LONG GetFrame();
  virtual DWORD GetFrameRate();
  virtual void SetFrameRate(DWORD rate);
  // The sum of the game server's 36 checksum words.
  virtual DWORD GetChecksumSum();
  virtual DWORD GetTurnCounter();
  // Kind 3 with sub-command 8 from the local player to every peer.
  virtual void SendOutOfSync(BYTE localPlayer);
  // The dumps: "VarList * -log", the player dump, the game server's dump.
  virtual void DumpConsole();
  virtual void DumpPlayers();
  virtual void DumpGameServer();
  // The message window "Error" (close button disabled) and its updates.
  virtual void ShowWindow(const char* text);
  virtual void FinishWindow(const char* text);
  // Notice 11 of the dumps to the network game's hub.
  virtual void PostDumpNotice();
  // The log handed to its sinks (the dumps reach the crash output).
  virtual void FlushLog();
  // The player whose tuning commands every peer follows: the local player
  // in a game of one machine, else the first started human who is no
  // observer (the same on every peer).
  virtual int GetHostPlayer();
  // Milliseconds of a running stopwatch (performance counter).
  virtual double NowMs();

 private:
  void* m_pWindow = nullptr;
};

class COutOfSyncCheck {
 public:
  COutOfSyncCheck();

  // The start of a game: everything zeroed, the settings and flags at
  // their starting values, the requested rate from the game speed.
  void Reset(DWORD requestedRate);

  // The outgoing report: rate and lag (two 16-bit halves of the first word,
  // rate low), checksum sum, frame and turn counter.
  void BuildLocalReport(DWORD (&words)[4]);
  void StoreReport(int player, const SSyncReport& report, DWORD roundTrip);
  void EndTurn();
  void CheckFrame();
  void ReportCrcError();
  void HandleOutOfSync();
  void SetRequestedRate(DWORD rate, bool applyNow);
  float GetCommandDelay() const;
  float GetMaxRoundTrip(int player, int frames) const;

  // Kind 3 from a player (never from a replay): 0, or kSyncTuneRefused
  // when the sender may not give the command (nothing changes).
  DWORD ApplyTuning(BYTE sender, DWORD subCommand, float value);

  // Timing hooks around the simulation and the session's frames.
  void BeginSimulationFrame();
  void EndSimulationFrame();
  void BeginPause();
  void EndPause();
  // What the hooks measure, in milliseconds (also for tests).
  void AddSimulationFrame(float ms);
  void AddPause(float ms);

  // Read access for the frame control's display and the tests.
  const SSyncReport& GetReport(int player) const;
  const SSyncReport& GetHistory(int player, int column) const;
  bool IsReceived(int player) const;
  float GetThreshold() const { return m_fLagThreshold; }
  float GetSurcharge() const { return m_fSurcharge; }
  float GetTurnLag(int back) const;  // 0: the current turn
  float GetTurnLength(int back) const;
  DWORD GetRequestedRate() const { return m_dwRequestedRate; }
  bool IsHandled() const { return m_bHandled; }
  int GetWindowFrames() const { return m_iWindowFrames; }
  float GetLoadShare() const { return m_fLoadShare; }
  int GetLagWindow() const { return m_iLagWindow; }
  int GetBaseDelay() const { return m_iBaseDelay; }
  bool IsFixedDelay() const { return m_bFixedDelay; }
  float GetRoundTripShare() const { return m_fRoundTripShare; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }

  static void SetHost(IOutOfSyncHost* host);
  static IOutOfSyncHost& Host();

 private:
  struct SCrcEntry {
    BYTE received = 0;
    DWORD frame = 0;
    DWORD checksum = 0;
  };
  struct STurn {
    float length = 0;
    float worstLag = 0;
  };
  static bool IsActive(int player);
  bool IsTuningSender(BYTE sender, DWORD subCommand) const;

  SCrcEntry m_aCrc[kSyncPlayers];
  // The local report being measured.
  WORD m_wFrames = 0;
  WORD m_wPauses = 0;
  float m_fFrameTimeSum = 0;
  float m_fLongestFrame = 0;
  float m_fLongestPause = 0;
  SSyncReport m_Local;
  SSyncReport m_aCurrent[kSyncPlayers];
  SSyncReport m_aHistory[kSyncPlayers][kSyncHistory];
  LONG m_aiTurnStamps[kSyncHistory] = {};
  STurn m_aTurns[kSyncTurns];
  DWORD m_dwRequestedRate = 0;
  DWORD m_dwPreviousRate = 0;
  double m_dFrameStart = 0;
  double m_dPauseStart = 0;
  double m_dIntervalStart = 0;
  // Settings.
  int m_iWindowFrames = 30;
  float m_fLoadShare = 0.55f;
  int m_iLagWindow = 6000;
  int m_iBaseDelay = 1;
  bool m_bFixedDelay = false;
  float m_fRoundTripShare = 0.5f;
  // Working values.
  float m_fLagThreshold = 100.0f;
  float m_fBaseDelay = 0;
  float m_fSurcharge = 0;
  bool m_bDumpsSent = false;
  bool m_bEnabled = true;
  bool m_bHandled = false;
};

extern COutOfSyncCheck g_OutOfSyncCheck;
