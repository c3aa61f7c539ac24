/*
 * Steps triggers that wait for their conditions, run their actions and then delete themselves, and
 * manages the sets that own them. A set's Think walks its active chain and calls each trigger's
 * Think, which publishes the trigger in g_pCurrentTrigger for the code it runs. Serialize writes
 * and reads a trigger in one fixed field order, and StartCopy reuses it to clone a trigger through
 * a byte buffer. The Split methods cut an action chain in two and give the tail to a new trigger
 * that waits out a delay.
 */
#include "triggers/ScenarioTrigger.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "files/DebugCentre.h"
#include "gameserver/debug/DebugPanels.h"
#include "triggers/elements/TriggerElement.h"

ScenarioTrigger* g_pCurrentTrigger = nullptr;
ScenarioTrigger* g_pTriggerBeingBuilt = nullptr;

namespace {

void AppendText(std::string& text, const CXxxString& value) { text.append(value.GetText(), value.GetLength()); }

}  // namespace

// ---- Triggers -------------------------------------------------------------

// What the info page shows: the trigger's listing.
struct ScenarioTrigger::SInfoSource : ITriggerLocationDebug {
  explicit SInfoSource(ScenarioTrigger* owner) : trigger(owner) {}
  void Dump(std::string& text) const override { trigger->Dump(text); }
  void ClearDrawing() override {}
  ScenarioTrigger* trigger;
};

ScenarioTrigger::ScenarioTrigger(ScenarioTriggerSet* set) : CThinker(set) {
  g_pTriggerBeingBuilt = this;
  if (g_pDebugControl != nullptr) {
    // The source is made first because the panel is given a pointer to it; the destructor deletes
    // the two in the reverse order.
    m_pInfoSource = new SInfoSource(this);
    m_pInfo = new TriggerInfoPanel("ERROR-Emtpty!", set != nullptr ? set->GetInfoNode() : nullptr, m_pInfoSource);
  }
}

ScenarioTrigger::~ScenarioTrigger() {
  delete m_pInfo;
  delete m_pInfoSource;
  m_Actions.DeleteAll();
  // The globals are raw pointers, so a dying trigger takes itself out of them; another trigger's
  // entry is left alone.
  if (g_pTriggerBeingBuilt == this) g_pTriggerBeingBuilt = nullptr;
  if (g_pCurrentTrigger == this) g_pCurrentTrigger = nullptr;
}

void ScenarioTrigger::SetName(const char* name) {
  // The assignment can move the text, so the page is given the pointer anew each time. A null name
  // is stored as empty text.
  m_strName = name != nullptr ? name : "";
  // The page keeps the name by pointer.
  if (m_pInfo != nullptr) m_pInfo->SetName(m_strName.GetText());
}

void ScenarioTrigger::SetGroup(const char* group) { m_strGroup = group != nullptr ? group : ""; }

ScenarioTriggerSet* ScenarioTrigger::GetSet() const { return static_cast<ScenarioTriggerSet*>(GetControl()); }

void ScenarioTrigger::Think() {
  g_pCurrentTrigger = this;
  // Starts true: only an enabled trigger without run-once whose conditions don't hold stays for
  // another step.
  bool retire = true;
  if (m_bDisabled == 0) {
    if (m_Conditions.Evaluate()) {
      ExecuteTriggerActions(m_Actions);
    } else if (m_bRunOnce == 0) {
      retire = false;
    }
  }
  if (!retire) return;
  SetIdle();
  // No member may be touched after this. The set's walk goes on through the chain's iterator, not
  // through this link.
  delete this;
}

void ScenarioTrigger::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    SerializeTriggerByte(stream, m_bDisabled);
    SerializeTriggerByte(stream, m_bRunOnce);
    SerializeTriggerText(stream, m_strName);
    SerializeTriggerText(stream, m_strGroup);
    m_Conditions.Serialize(stream);
    SerializeTriggerActions(m_Actions, stream);
    return;
  }
  BYTE disabled = 0;
  BYTE runOnce = 0;
  CXxxString name;
  CXxxString group;
  SerializeTriggerByte(stream, disabled);
  SerializeTriggerByte(stream, runOnce);
  SerializeTriggerText(stream, name);
  SerializeTriggerText(stream, group);
  // The tree section appends to the root: read it into a tree of its own.
  TriggerConditionTree conditions;
  conditions.Serialize(stream);
  CXxxLinkChain actions;
  try {
    SerializeTriggerActions(actions, stream);
  } catch (...) {
    // These items belong to no trigger yet, so they are deleted here before the error goes on.
    actions.DeleteAll();
    throw;
  }
  m_bDisabled = disabled;
  m_bRunOnce = runOnce;
  SetName(name.GetText());
  SetGroup(group.GetText());
  m_Conditions.Clear();
  m_Conditions.GetRoot()->m_Logic = conditions.GetRoot()->m_Logic;
  m_Conditions.GetRoot()->m_strText = conditions.GetRoot()->m_strText;
  // Detaching takes the child off the head, so the loop ends when the local root is empty and the
  // nodes belong to this trigger's tree.
  while (CXxxTreeNode* child = static_cast<CXxxTreeNode*>(conditions.GetRoot()->GetChildren().GetHead())) {
    child->DetachFromParent();
    m_Conditions.GetRoot()->AddNode(static_cast<TriggerCondNode*>(child));
  }
  m_Actions.DeleteAll();
  m_Actions.MoveAllFrom(actions);
}

void ScenarioTrigger::Dump(std::string& text) {
  text += "TriggerGroup name: ";
  AppendText(text, m_strGroup);
  text += " \n";
  text += "Trigger name: ";
  AppendText(text, m_strName);
  text += " \n";
  text += "Trigger state: ";
  text += m_bDisabled != 0 ? "disabled" : "enabled";
  text += " \n\n";
  text += "Condition:\n";
  m_Conditions.Dump(text);
  text += "Action:\n";
  DumpTriggerActions(m_Actions, text);
}

// ---- Sets -----------------------------------------------------------------

ScenarioTriggerSet::ScenarioTriggerSet(const char* name, ThinkerControl* parent) : ThinkerControl(name, parent, parent) {
  // Made before any trigger of the set, since each trigger's constructor asks GetInfoNode for the
  // parent of its page.
  if (g_pDebugControl != nullptr) m_pInfoNode = new CDebugNode(name, nullptr);
}

ScenarioTriggerSet::~ScenarioTriggerSet() {
  while (CXxxLinkItem* link = ActiveChain.GetHead()) delete static_cast<ScenarioTrigger*>(link);
  DeleteAll();
  // The node goes last because the triggers' pages were made under it.
  delete m_pInfoNode;
}

std::vector<ScenarioTrigger*> ScenarioTriggerSet::GetTriggers() const {
  std::vector<ScenarioTrigger*> triggers;
  for (CThinker* thinker = GetFirstThinker(); thinker != nullptr; thinker = thinker->GetNextInControl())
    triggers.push_back(static_cast<ScenarioTrigger*>(thinker));
  // The walk meets the newest trigger first, so the list is turned round.
  return std::vector<ScenarioTrigger*>(triggers.rbegin(), triggers.rend());
}

ScenarioTrigger* ScenarioTriggerSet::Find(const char* name, const char* group) const {
  for (ScenarioTrigger* trigger : GetTriggers()) {
    // A null name is compared as empty text, so it finds a trigger without a name rather than any
    // trigger.
    if (strcasecmp(trigger->GetName(), name != nullptr ? name : "") != 0) continue;
    if (group != nullptr && strcasecmp(trigger->GetGroup(), group) != 0) continue;
    return trigger;
  }
  return nullptr;
}

void ScenarioTriggerSet::Think() {
  // The current trigger goes back to the outer one also when a step throws.
  struct SRestore {
    ScenarioTrigger* outer = g_pCurrentTrigger;
    ~SRestore() { g_pCurrentTrigger = outer; }
  } restore;
  // The chain's own iterator: it holds the trigger after the current one
  // (moving past one that leaves the chain), so a trigger may retire during
  // its step, and a trigger added behind the current one is reached unless
  // the current one was the last when the walk reached it.
  ActiveChain.StartIteration();
  int steps = 0;
  while (CXxxLinkItem* link = ActiveChain.Next()) {
    // With 1025 triggers to step, 1024 run and the 1025th is fetched but left for the next walk.
    if (++steps > kMaxStepsPerWalk) {
      if (!m_bLongWalkLogged) XxxLog("Trigger set %s: more than %d steps in one walk; the rest wait", GetName(), kMaxStepsPerWalk);
      m_bLongWalkLogged = true;
      break;
    }
    static_cast<ScenarioTrigger*>(link)->Think();
  }
}

bool ScenarioTriggerSet::HasRoom() {
  if (GetCount() < kMaxTriggers) return true;
  if (!m_bFullLogged) XxxLog("Trigger set %s: %d triggers; no more are started", GetName(), kMaxTriggers);
  m_bFullLogged = true;
  return false;
}

void ScenarioTriggerSet::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    for (ScenarioTrigger* trigger : GetTriggers()) {
      BYTE one = 1;
      SerializeTriggerByte(stream, one);
      trigger->Serialize(stream);
    }
    BYTE zero = 0;
    SerializeTriggerByte(stream, zero);
    return;
  }
  DeleteAll();
  for (;;) {
    BYTE more = 0;
    SerializeTriggerByte(stream, more);
    if (more == 0) break;
    ScenarioTrigger* trigger = new ScenarioTrigger(this);
    try {
      trigger->Serialize(stream);
    } catch (...) {
      // The constructor has already put the trigger in the set, so without this delete a failed
      // read would leave an empty trigger behind.
      delete trigger;
      throw;
    }
  }
}

ScenarioTrigger* ScenarioTriggerSet::StartCopy(ScenarioTrigger* source, bool ignoreConditions) {
  // HasRoom may log, so it is asked last and only for a call that is otherwise valid.
  if (source == nullptr || !HasRoom()) return nullptr;
  CXxxDArrayBase bytes;
  {
    // The block ends the writer before its bytes are read back.
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &bytes);
    source->Serialize(writer);
  }
  ScenarioTrigger* copy = new ScenarioTrigger(this);
  try {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.count), bytes.items);
    copy->Serialize(reader);
  } catch (...) {
    delete copy;
    throw;
  }
  // The conditions are dropped after the read because the section must be read through to reach
  // the actions behind them.
  if (ignoreConditions) copy->m_Conditions.Clear();
  return copy;
}

ScenarioTrigger* ScenarioTriggerSet::MakeNamed(const char* format, ScenarioTrigger* source, LONG number) {
  char name[2048];
  // A format without %d leaves the number unused. A longer name is cut to 2047 characters and its
  // terminating zero.
  std::snprintf(name, sizeof name, format, source != nullptr ? source->GetName() : "", static_cast<int>(number));
  ScenarioTrigger* trigger = new ScenarioTrigger(this);
  trigger->SetName(name);
  return trigger;
}

ScenarioTrigger* ScenarioTriggerSet::AddEndGameTrigger(ScenarioTrigger* source) {
  if (!HasRoom()) return nullptr;
  // The trigger is returned with its condition but without any actions.
  ScenarioTrigger* trigger = MakeNamed("%s EndGame Trigger", source, 0);
  trigger->m_Conditions.AddEndGameCondition();
  return trigger;
}

ScenarioTrigger* ScenarioTriggerSet::AddAntiHideTheFarmTrigger(ScenarioTrigger* source) {
  if (!HasRoom()) return nullptr;
  ScenarioTrigger* trigger = MakeNamed("%s AntiHideTheFarm Trigger", source, 0);
  trigger->m_Conditions.AddAntiHideTheFarmCondition();
  return trigger;
}

void ScenarioTriggerSet::MoveActionsAfter(ScenarioTrigger* source, ActionLine* action, ScenarioTrigger* target) {
  // The source chain's own iterator: moving the actions ends the walk that
  // runs them.
  CXxxLinkChain& chain = source->m_Actions;
  // The walk starts behind the given action: from A, B, C, D with B given, C and D move over in
  // that order while A and B stay.
  chain.StartIteration(action);
  while (CXxxLinkItem* link = chain.Next()) {
    chain.Unlink(link);
    target->m_Actions.AddTail(link);
  }
}

ScenarioTrigger* ScenarioTriggerSet::SplitDelayed(ScenarioTrigger* source, ActionLine* action, LONG delay,
                                                  bool seconds) {
  if (source == nullptr || action == nullptr || !source->m_Actions.Contains(action) || !HasRoom()) return nullptr;
  // A source named Wave with delay 30 gives "Wave Delay: 30 sec".
  ScenarioTrigger* trigger = MakeNamed("%s Delay: %d sec", source, delay);
  trigger->SetGroup(source->GetGroup());
  trigger->m_Conditions.AddGameTimeDelay(delay, seconds);
  MoveActionsAfter(source, action, trigger);
  return trigger;
}

ScenarioTrigger* ScenarioTriggerSet::SplitDelayedRealTime(ScenarioTrigger* source, ActionLine* action, LONG delayMs) {
  if (source == nullptr || action == nullptr || !source->m_Actions.Contains(action) || !HasRoom()) return nullptr;
  ScenarioTrigger* trigger = MakeNamed("%s Delay: %d sec", source, delayMs);
  trigger->SetGroup(source->GetGroup());
  trigger->m_Conditions.AddRealTimeDelay(delayMs);
  MoveActionsAfter(source, action, trigger);
  return trigger;
}
