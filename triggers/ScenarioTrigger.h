// Scenario triggers and the sets that hold them. A trigger tests its
// condition tree at each step of its set and, the first time the conditions
// hold, runs its actions once and retires. Repetition is done by copying a
// prototype from the library set into the running set.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"
#include "core/thinkers/Thinker.h"
#include "core/thinkers/ThinkerControl.h"
#include "platform/win32/Win32Types.h"
#include "triggers/elements/TriggerConditions.h"

class ActionLine;
class CDebugNode;
class CXxxMemStream;
class ScenarioTriggerSet;
class TriggerInfoPanel;

class ScenarioTrigger : public CThinker {
 public:
  // Active, at the tail of the set's active chain; becomes the trigger
  // being built. With a debug centre it gets an info page under its set's
  // page, named "ERROR-Emtpty!" until the trigger has a name.
  explicit ScenarioTrigger(ScenarioTriggerSet* set);
  ~ScenarioTrigger() override;

  void SetName(const char* name);
  void SetGroup(const char* group);
  const char* GetName() const { return m_strName.GetText(); }
  const char* GetGroup() const { return m_strGroup.GetText(); }
  ScenarioTriggerSet* GetSet() const;

  // One step: a disabled trigger retires; a run-once trigger runs its
  // actions when its conditions hold and retires either way; any other
  // trigger runs its actions and retires once its conditions hold. A
  // retired trigger is deleted.
  void Think();
  // The disabled and run-once bytes, the name and the group as string
  // records, the condition tree and the action chain. The thinker state is
  // not part of it. A read replaces the conditions and actions only once
  // the whole section has been read.
  void Serialize(CXxxMemStream& stream) override;
  // The listing of the debug view.
  void Dump(std::string& text);

  TriggerConditionTree m_Conditions;
  CXxxLinkChain m_Actions;
  CXxxString m_strGroup;
  CXxxString m_strName;
  BYTE m_bRunOnce = 0;
  BYTE m_bDisabled = 0;
  // The info page (null without a debug centre) and what it shows.
  TriggerInfoPanel* m_pInfo = nullptr;

 private:
  struct SInfoSource;
  SInfoSource* m_pInfoSource = nullptr;
};

class ScenarioTriggerSet : public ThinkerControl {
 public:
  // Bounds that keep a hostile trigger text (triggers that start each
  // other without end) from taking unbounded time and memory: a set holds
  // at most kMaxTriggers triggers (a start or split beyond them makes
  // nothing), and one walk steps at most kMaxStepsPerWalk triggers (the
  // rest step in the next walk). Each is logged once per set.
  static constexpr int kMaxTriggers = 1024;
  static constexpr int kMaxStepsPerWalk = 1024;

  ScenarioTriggerSet(const char* name, ThinkerControl* parent);
  ~ScenarioTriggerSet() override;

  // Steps the active triggers in chain order. Triggers made during the walk
  // join its tail and step in the same walk, unless the trigger that made
  // them was the last one when the walk reached it.
  void Think() override;
  // Per trigger of the set (in order of creation) a byte 1 and its section,
  // then a byte 0. Reading deletes every trigger first; a read that fails
  // keeps the triggers read before it.
  void Serialize(CXxxMemStream& stream) override;

  // A copy of the trigger (through its section) at the tail of this set;
  // without its conditions when ignoreConditions is set. Null when the set
  // is full.
  ScenarioTrigger* StartCopy(ScenarioTrigger* source, bool ignoreConditions);
  ScenarioTrigger* AddEndGameTrigger(ScenarioTrigger* source);
  ScenarioTrigger* AddAntiHideTheFarmTrigger(ScenarioTrigger* source);
  // A trigger "<name> Delay: <delay> sec" in the source's group that waits
  // the delay (seconds, or milliseconds with the flag clear) of game time
  // and then runs the actions that followed the given one in the source
  // (they move to it). Null, with nothing made, without a source or when
  // the action is not the source's.
  ScenarioTrigger* SplitDelayed(ScenarioTrigger* source, ActionLine* action, LONG delay, bool seconds);
  // As SplitDelayed, waiting on the total game time in milliseconds.
  ScenarioTrigger* SplitDelayedRealTime(ScenarioTrigger* source, ActionLine* action, LONG delayMs);

  // The triggers in order of creation, whatever their state.
  std::vector<ScenarioTrigger*> GetTriggers() const;
  int GetCount() const { return static_cast<int>(GetThinkerCount()); }
  // The set's page of the debug centre (null without one).
  CDebugNode* GetInfoNode() const { return m_pInfoNode; }
  // The first trigger in order of creation whose name and group equal the
  // given ones without regard to case (a null group matches any group).
  ScenarioTrigger* Find(const char* name, const char* group) const;

 private:
  // False (logged once) when the set holds kMaxTriggers triggers.
  bool HasRoom();
  ScenarioTrigger* MakeNamed(const char* format, ScenarioTrigger* source, LONG number);
  static void MoveActionsAfter(ScenarioTrigger* source, ActionLine* action, ScenarioTrigger* target);

  CDebugNode* m_pInfoNode = nullptr;
  bool m_bFullLogged = false;
  bool m_bLongWalkLogged = false;
};

// The trigger whose step runs now (null outside a step).
extern ScenarioTrigger* g_pCurrentTrigger;
// The trigger constructed last (element readers read its name).
extern ScenarioTrigger* g_pTriggerBeingBuilt;
