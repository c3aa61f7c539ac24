// The debug view of a computer player, for developers: the named groups of
// 3-D debug drawings that AI objects draw into (one per name and owner,
// living as long as their owner), and the text page about the player whose
// unit is selected that the AI console variables show in the debug
// monitor: the selected army's tactic, the selected base or the player's
// brain.
//
// The view is presentation only: it reads the local selection and the
// console variables and writes only to the debug monitor and its groups;
// nothing the computer player decides reads it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/debug/AIDebugGfx.h"
#include "ai/objects/AIP.h"
#include "platform/win32/Win32Types.h"

class CAIPlayer;
struct MapPos;
struct SEntity;

// The colour of DrawInGroup's marks (opaque green).
inline constexpr DWORD kAIDebugGroupColour = 0xFF00FF00u;
// The monitor line of the slot-12 player's view and the longest page.
inline constexpr LONG kAIDebugLineX = 50;
inline constexpr LONG kAIDebugLineY = 125;
inline constexpr LONG kAIDebugLineWidth = 1200;
inline constexpr LONG kAIDebugLineHeight = 1000;
inline constexpr std::size_t kAIDebugPageMax = 4096;

// What the view reads of the program: the entity the local player
// selected (null: none) and whether a console variable (by its handle) is
// on. Without hooks: the console's variables and the AI console's
// selected entity.
struct SAIDebugViewFacts {
  SEntity* (*pfnSelected)() = nullptr;
  bool (*pfnVariableOn)(int handle) = nullptr;
};
void AISetDebugViewFacts(const SAIDebugViewFacts* facts);

class CAIP_DebugView : public CAIP {
 public:
  explicit CAIP_DebugView(CAIPlayer* player);
  ~CAIP_DebugView() override;
  CAIP_DebugView(const CAIP_DebugView&) = delete;
  CAIP_DebugView& operator=(const CAIP_DebugView&) = delete;

  static const char* AIClassName() { return "CAIP_DebugView"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_DebugView)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void*) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The first group for which (no owner is given, or the given one is not
  // current, or the group's owner id equals it) and (no name is given, or
  // the names are equal); else a new one with that name and owner, kept,
  // appended.
  CAIDebugGfx* FindOrCreateGroup(const char* name, const CXxxObjectHandle* owner);
  // The object's mark at the first position (a circle of the value's
  // radius, or only a marker with flag) and a marker at the second, in
  // the group or the group found by name, in kAIDebugGroupColour.
  void DrawInGroup(const CAIMassObject* object, const MapPos& first, const MapPos& second, float value,
                   CAIDebugGfx* group, const char* name, bool flag);
  // The drawings of the named group go.
  void ClearGroup(const char* name);
  // Stale groups go, the default group is cleared, the slot-12 view
  // clears the monitor line, then the page of the selected unit's player.
  void Think();

  // The pages; each prints to the monitor line. The first three answer
  // whether they printed a page of their own.
  bool WriteArmyInfo(const SEntity* selected);
  bool WriteBaseInfo(const SEntity* selected);
  bool WriteSecondBaseInfo();
  void WriteBrainInfo();
  void WriteArmyList();
  void ClearPage();
  // The brain page's first line (two lines of text).
  std::string BrainLine() const;

  const std::vector<std::unique_ptr<CAIDebugGfx>>& GetGroups() const { return m_Groups; }
  CAIDebugGfx* GetDefaultGroup() const { return m_pDefault; }
  int GetMonitorLine() const { return m_iMonitorLine; }
  // The last page printed (also without a monitor).
  const std::string& GetPage() const { return m_Page; }

 private:
  void Print(const std::string& page);

  std::vector<std::unique_ptr<CAIDebugGfx>> m_Groups;
  CAIDebugGfx* m_pDefault = nullptr;
  int m_iMonitorLine = 0;
  std::string m_Text;
  std::string m_Page;
};

CAIP_DebugView* AIGetDebugView(const CAIPlayer* player);

// The walk of a computer player's drawing elements (its view's groups in
// their order) for the world renderer's AI debug drawing: Begin at the
// first, Next answers the current one and moves on, null at the end (and
// for a player without a view).
class CAIDebugGfxIterator {
 public:
  void Begin(const CAIPlayer* player);
  const CDebugGfxElement* Next();

 private:
  std::size_t m_Cursor = 0;
  const CAIPlayer* m_pPlayer = nullptr;
};

// The timing record of the AI's timed routines: the ticks per second of
// core's clock, and per routine its start tick, call count and milliseconds.
struct SAITimedRoutine {
  QWORD qwStart = 0;
  DWORD dwCalls = 0;
  float fMilliseconds = 0.0f;
};
inline constexpr int kAITimedRoutines = 8;
inline constexpr int kAITimedExpansionSite = 0;
struct SAITimingRecord {
  QWORD qwTicksPerSecond = 0;
  SAITimedRoutine aRoutines[kAITimedRoutines];
};
extern SAITimingRecord g_AITimingRecord;
// Zeroes the record and sets the ticks per second again (at game start).
void AIResetTimingRecord();
void AIStartTiming(int routine);
void AIStopTiming(int routine);
// Times the routine from here to the end of the scope (also when it ends
// by an exception).
class CAITimingScope {
 public:
  explicit CAITimingScope(int routine) : m_iRoutine(routine) { AIStartTiming(routine); }
  ~CAITimingScope() { AIStopTiming(m_iRoutine); }
  CAITimingScope(const CAITimingScope&) = delete;
  CAITimingScope& operator=(const CAITimingScope&) = delete;

 private:
  int m_iRoutine;
};
