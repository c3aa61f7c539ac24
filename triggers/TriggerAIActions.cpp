/*
 * Turns the AI lines of a scenario's trigger text into orders for computer players: each action
 * parses its parameters, runs against the game and saves its fields. Some actions collect army
 * entries and places in the pending lists that the game shares; a later army task hands those
 * lists to the player's CAIPlayerHolder and then empties the ones it used, so the collecting lines
 * have to run before their task. Actions that name a player start with BeginAIJob, which finds the
 * slot, the holder and the AI word of a named trigger variable. That word links the tasks to the
 * later actions that address them by the same name.
 */
#include "triggers/TriggerAIActions.h"

#include <cstdio>
#include <initializer_list>
#include <limits>

#include "ai/AIPlayerHolder.h"
#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerAIPending.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

namespace {

// The slot's computer player and the AI word of the task's variable.
struct SAIJob {
  // Null while the slot has no computer player; iSlot can be valid all the same.
  CAIPlayerHolder* pHolder = nullptr;
  // Counted from 0, while the messages print iSlot + 1. It stays 0 when an every-player code
  // stopped the job.
  int iSlot = 0;
  // Points into the trigger variable table and is not owned. Null when the action names no
  // variable or there is no table.
  DWORD* pWord = nullptr;
};

// The common steps of an action that names a player: the code resolved
// (every-player codes stop), the variable looked up (name null: none), new
// points of the places drawn, the slot's computer player taken (a slot
// without one reported unless report is false). False: nothing more
// happens.
bool BeginAIJob(LONG player, const char* job, std::initializer_list<TriggerLocation*> places, SAIJob& out,
                bool report = true) {
  // Just the low byte of the code counts, so a parsed -1 is resolved as 255.
  const BYTE resolved = ResolveTriggerOwner(static_cast<BYTE>(player & 0xFF));
  // Leaves before anything is written to out, drawn or reported.
  if (IsTriggerEveryPlayer(resolved)) return false;
  if (job != nullptr) {
    const TriggerVariableTable* table = g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
    // Without a table the code kNoTriggerVariable is passed on, and the answer is null, because
    // TriggerAIVariableWord tests for the table first.
    out.pWord = TriggerAIVariableWord(table != nullptr ? table->FindVariable(job) : kNoTriggerVariable);
  }
  // Done before the holder is looked up, so the places are also redrawn for a slot without a
  // computer player.
  for (TriggerLocation* place : places) RandomPointInTriggerLocation(*place);
  out.iSlot = resolved;
  // The range test keeps a resolved code beyond the last slot from indexing the records; such a
  // code counts as a slot without a computer player.
  out.pHolder = resolved < kPlayerSlotCount ? g_aPlayerRecords[resolved].pAIHolder : nullptr;
  if (out.pHolder == nullptr && report) {
    char text[96];
    std::snprintf(text, sizeof text, "AI trigger: %d player not an AI player!", out.iSlot + 1);
    ReportAITrigger(text);
  }
  return out.pHolder != nullptr;
}

// The lists a task takes when there is no game: none.
const TriggerPendingAILists& PendingAIOrEmpty() {
  // Static, so the reference handed out stays valid after the return, and const, so no task can
  // fill it.
  static const TriggerPendingAILists kEmpty;
  const TriggerPendingAILists* lists = GetTriggerPendingAILists();
  return lists != nullptr ? *lists : kEmpty;
}

// Empties the composition chain (the two settings stay).
void TakeAICompositions() {
  // To be called after the holder's call, because the task was given a reference to this same
  // list.
  if (TriggerPendingAILists* lists = GetTriggerPendingAILists()) lists->army.entries.clear();
}

// Leaves the compositions and the other places alone; the next defending task starts with no
// defend places until action 160 adds some.
void TakeAIDefendList() {
  if (TriggerPendingAILists* lists = GetTriggerPendingAILists()) lists->defend.clear();
}

// Empties every location list at once: the first is filled by actions 161 and 162, the second by
// 163 and the third by 164.
void TakeAILocationLists() {
  if (TriggerPendingAILists* lists = GetTriggerPendingAILists())
    for (auto& list : lists->locations) list.clear();
}

// The order of the pointers is the order in the stream, so reordering a caller's list changes the
// layout of saved games.
void SerializeAILongs(CXxxMemStream& stream, std::initializer_list<LONG*> fields) {
  for (LONG* field : fields) SerializeTriggerLong(stream, *field);
}

// The id is parsed as a signed LONG while the lookup takes a DWORD, hence the cast.
LONG AITypeIndexOfId(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }

}  // namespace

// The text goes through "%s", so a percent sign in it is not read as a format.
void ReportAITrigger(const std::string& text) {
  XxxLog("%s", text.c_str());
  ShowTriggerNotice(text, kTriggerAIReportMs);
}

// A slot from 0 to kTriggerVariableCount - 1 gives that variable's own word. kNoTriggerVariable
// gives dwReserved, a single word shared by everyone who passes that code, so its content says
// nothing about one particular task. Other slots give null. The pointer is good for as long as the
// table lives.
DWORD* TriggerAIVariableWord(LONG slot) {
  TriggerVariableTable* table = g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
  if (table == nullptr) return nullptr;
  if (slot >= 0 && slot < kTriggerVariableCount) return &table->adwAiSlots[slot];
  return slot == kNoTriggerVariable ? &table->dwReserved : nullptr;
}

// Runs the common steps without a variable or places. The slot is written even when null is
// returned, and is 0 for an every-player code, so a caller has to test the returned holder before
// relying on the slot.
CAIPlayerHolder* TriggerAIHolderOf(LONG player, bool report, int* slot) {
  SAIJob job;
  const bool found = BeginAIJob(player, nullptr, {}, job, report);
  if (slot != nullptr) *slot = job.iSlot;
  return found ? job.pHolder : nullptr;
}

// Takes the location's mpPos as it stands, so a fresh point has to be drawn first. The two flags
// are reduced to 0 or 1, whatever number the text held.
SAILocationEntry TriggerAILocationEntry(const TriggerLocation& location, LONG waitMs, LONG hold) {
  SAILocationEntry entry;
  entry.mpPos = location.mpPos;
  entry.iRadius = location.iRadius;
  entry.bAnywhere = location.bAnywhere != 0 ? 1 : 0;
  entry.iWaitMs = waitMs;
  entry.bHold = hold != 0 ? 1 : 0;
  return entry;
}

// Computes in 64 bits so that large minutes cannot overflow, then clamps to the DWORD range. 2 min
// 30 sec gives 150000; 1 min -90 sec would be -30000 and gives 0; 71583 min would be 4294980000
// and gives 4294967295.
DWORD TriggerAITimeMs(LONG minutes, LONG seconds) {
  const long long ms = static_cast<long long>(minutes) * 60000 + static_cast<long long>(seconds) * 1000;
  if (ms < 0) return 0;
  return ms > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max() : static_cast<DWORD>(ms);
}

// ---- 159, 170: the army composition.

void TrigActionAddAIArmyComposition::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Type:").ReadInt(m_iTypeId).Expect("Num:").ReadInt(m_iNumber).Expect("Ratio:").ReadFloat(m_fRatio);
  // Looked up once, after the id has been read. Execute uses the index alone, and both numbers are
  // saved.
  m_iTypeIndex = AITypeIndexOfId(m_iTypeId);
}

// Appends without looking for an entry of the same type, so running the action twice leaves two
// entries for the next task.
void TrigActionAddAIArmyComposition::Execute() {
  TriggerPendingAILists* lists = GetTriggerPendingAILists();
  if (lists == nullptr) return;
  lists->army.entries.push_back({m_iTypeIndex, m_iNumber, m_fRatio});
}

void TrigActionAddAIArmyComposition::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The index comes before the id here, while the other actions with a type in this file save the
  // id first.
  SerializeAILongs(stream, {&m_iTypeIndex, &m_iTypeId, &m_iNumber});
  SerializeTriggerFloat(stream, m_fRatio);
}

void TrigActionSetAIArmyComposition::ParseParams(ParamCursor& cursor) {
  cursor.Expect("MaxResourceValue").ReadFloat(m_fMaxResourceValue).Expect("Priority").ReadFloat(m_fPriority);
}

// Overwrites both settings. TakeAICompositions clears just the entries, so these values also hold
// for later tasks until this action runs again.
void TrigActionSetAIArmyComposition::Execute() {
  TriggerPendingAILists* lists = GetTriggerPendingAILists();
  if (lists == nullptr) return;
  lists->army.fMaxResourceValue = m_fMaxResourceValue;
  lists->army.fPriority = m_fPriority;
}

void TrigActionSetAIArmyComposition::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerFloat(stream, m_fMaxResourceValue);
  SerializeTriggerFloat(stream, m_fPriority);
}

// ---- 160 to 164: the pending places.

template <LONG Id>
void TrigActionAddAILocation<Id>::ParseParams(ParamCursor& cursor) {
  // The wait is read in milliseconds and kept unconverted.
  cursor.ReadLocation(m_Location).Expect("WaitTime:").ReadInt(m_iWaitMs).Expect("ms");
}

// Id 160 fills the defend list; 161 fills locations[0], the list that patrol action 162 also
// appends to, so places from both stand there in the order the actions ran. The hold flag is 0 for
// these places.
template <LONG Id>
void TrigActionAddAILocation<Id>::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerPendingAILists* lists = GetTriggerPendingAILists();
  if (lists == nullptr) return;
  (Id == 160 ? lists->defend : lists->locations[0]).push_back(TriggerAILocationEntry(m_Location, m_iWaitMs, 0));
}

template <LONG Id>
void TrigActionAddAILocation<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iWaitMs);
  SerializeTriggerLocation(stream, m_Location);
}

// The template bodies are defined in this source file, so each id in use needs its explicit
// instantiation here; a new id without one would not link.
template class TrigActionAddAILocation<160>;
template class TrigActionAddAILocation<161>;

template <LONG Id>
const char* TrigActionAddAIPatrolLocation<Id>::GetName() const {
  // Id 162 has no number in its name and falls through to the last string.
  if (Id == 163) return "AddAIPatrolLocation2";
  return Id == 164 ? "AddAIPatrolLocation3" : "AddAIPatrolLocation";
}

template <LONG Id>
void TrigActionAddAIPatrolLocation<Id>::ParseParams(ParamCursor& cursor) {
  cursor.ReadLocation(m_Location).Expect("WaitTime:").ReadInt(m_iWaitMs).Expect("ms");
  cursor.Expect("Hold:").ReadInt(m_iHold);
}

template <LONG Id>
void TrigActionAddAIPatrolLocation<Id>::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerPendingAILists* lists = GetTriggerPendingAILists();
  if (lists == nullptr) return;
  // Ids 162, 163 and 164 give the indices 0, 1 and 2. Another id would need its own mapping.
  lists->locations[Id - 162].push_back(TriggerAILocationEntry(m_Location, m_iWaitMs, m_iHold));
}

template <LONG Id>
void TrigActionAddAIPatrolLocation<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The wait and the hold flag go ahead of the location, unlike their order in the text.
  SerializeAILongs(stream, {&m_iWaitMs, &m_iHold});
  SerializeTriggerLocation(stream, m_Location);
}

template class TrigActionAddAIPatrolLocation<162>;
template class TrigActionAddAIPatrolLocation<163>;
template class TrigActionAddAIPatrolLocation<164>;

// ---- 165 to 169: the campaign general and its settings.

void TrigActionAssignCampaignAI1::ParseParams(ParamCursor& cursor) {
  // The variant follows the player number directly, with no key word between them: "Player 2 1"
  // gives player 2 and variant 1.
  cursor.Expect("to").Expect("Player").ReadIntSigned(m_iPlayer).ReadInt(m_iVariant);
  cursor.Expect("ProduceStyle:").ReadInt(m_iProduceStyle);
  // The position of a key is the index of its value in m_aiTimes, and the whole array goes to the
  // holder. Reordering the keys would therefore give the values another meaning there.
  static constexpr const char* kKeys[6] = {"secFirstRes:",    "secResWait:",  "secAttackIntervall:",
                                           "dwArmyStrength:", "secResBaseL2:", "secResBaseL3:"};
  for (int i = 0; i < 6; ++i) cursor.Expect(kKeys[i]).ReadInt(m_aiTimes[i]);
}

void TrigActionAssignCampaignAI1::Execute() {
  SAIJob job;
  // Without a computer player nothing happens, and nothing is reported.
  if (!BeginAIJob(m_iPlayer, nullptr, {}, job, false)) return;
  // Just the low byte is passed on, so a style of 257 arrives as 1.
  const BYTE style = static_cast<BYTE>(m_iProduceStyle & 0xFF);
  // The variant chooses the general; a value other than 1 or 2 assigns nothing.
  if (m_iVariant == 1) job.pHolder->AssignHC1General(style, m_aiTimes);
  if (m_iVariant == 2) job.pHolder->AssignDaravezazCampaign(style, m_aiTimes);
}

void TrigActionAssignCampaignAI1::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iVariant, &m_iProduceStyle});
  for (LONG& time : m_aiTimes) SerializeTriggerLong(stream, time);
}

void TrigActionAssignCampaignAI2::ParseParams(ParamCursor& cursor) {
  cursor.Expect("to").Expect("Player").ReadIntSigned(m_iPlayer).Expect("Nation:").ReadInt(m_iNation);
}

void TrigActionAssignCampaignAI2::Execute() {
  SAIJob job;
  // Unlike AssignCampaignAI1, this action reports a slot without a computer player.
  if (BeginAIJob(m_iPlayer, nullptr, {}, job)) job.pHolder->AssignCampaignGeneral(m_iNation);
}

void TrigActionAssignCampaignAI2::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iNation});
}

void TrigActionSetAiMilitaryUnitRatio::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).Expect("Type").ReadInt(m_iTypeId);
  cursor.Expect("Ratio:").ReadFloat(m_fRatio);
  m_iTypeIndex = AITypeIndexOfId(m_iTypeId);
}

// Needs a campaign general on the holder, so the assigning action has to run earlier. Otherwise
// the ratio is dropped with a report; it is not kept for later.
void TrigActionSetAiMilitaryUnitRatio::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, nullptr, {}, job)) return;
  if (!job.pHolder->HasCampaignGeneral()) {
    char text[128];
    std::snprintf(text, sizeof text, "Set campaign tactics to %d AI player before setting AIMilitaryUnitRatio!",
                  job.iSlot + 1);
    ReportAITrigger(text);
    return;
  }
  // The type is resolved here and not while parsing, because the slot is known only after the
  // player code has been resolved.
  job.pHolder->SetMilitaryUnitRatio(GetPlayerEntityType(m_iTypeIndex, job.iSlot), m_fRatio);
}

void TrigActionSetAiMilitaryUnitRatio::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerFloat(stream, m_fRatio);
}

void TrigActionSetAiMinResearchTime::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).Expect("Type").ReadInt(m_iTypeId);
  cursor.Expect("Time:").ReadInt(m_iMinutes).Expect("min").ReadInt(m_iSeconds).Expect("sec");
  m_iTypeIndex = AITypeIndexOfId(m_iTypeId);
}

// Minutes and seconds are stored apart and joined here: 5 min 30 sec becomes 330000 ms. No
// campaign general is asked for.
void TrigActionSetAiMinResearchTime::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, nullptr, {}, job)) return;
  job.pHolder->SetMinResearchTime(GetPlayerEntityType(m_iTypeIndex, job.iSlot),
                                  TriggerAITimeMs(m_iMinutes, m_iSeconds));
}

void TrigActionSetAiMinResearchTime::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex, &m_iMinutes, &m_iSeconds});
}

void TrigActionSetAIAttackParameters::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer);
  cursor.Expect("FirstAttackTime:").ReadInt(m_iFirstMinutes).Expect("min").ReadInt(m_iFirstSeconds).Expect("sec");
  cursor.Expect("AttackInterval").ReadInt(m_iIntervalMinutes).Expect("min").ReadInt(m_iIntervalSeconds);
  cursor.Expect("sec").Expect("ArmyResourceStrength").ReadFloat(m_fStrength);
  cursor.Expect("ArmyResourceStrengthModify").ReadFloat(m_fStrengthModify);
}

void TrigActionSetAIAttackParameters::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, nullptr, {}, job)) return;
  // Both times are converted and clamped separately; the two strength values go on unchanged.
  job.pHolder->SetAttackParameters(TriggerAITimeMs(m_iFirstMinutes, m_iFirstSeconds),
                                   TriggerAITimeMs(m_iIntervalMinutes, m_iIntervalSeconds), m_fStrength,
                                   m_fStrengthModify);
}

void TrigActionSetAIAttackParameters::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iFirstMinutes, &m_iFirstSeconds, &m_iIntervalMinutes, &m_iIntervalSeconds});
  SerializeTriggerFloat(stream, m_fStrength);
  SerializeTriggerFloat(stream, m_fStrengthModify);
}

// ---- 171 to 177: the tasks.

void TrigActionMaintainBase::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
  cursor.Expect("NumTower:").ReadInt(m_iTowers).Expect("NumMaxGoldWorker:").ReadInt(m_iGoldWorkers);
  cursor.Expect("NumMaxWoodWorker:").ReadInt(m_iWoodWorkers).Expect("NumMaxGemWorker:").ReadInt(m_iGemWorkers);
  // Parsing and saving share the same size constant for the name, so the two have to change
  // together.
  cursor.Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainBase::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  // BeginAIJob has already drawn a new point, so the entry carries it; the wait and hold are 0
  // because the action has no such parameters. The holder receives the address of the AI word, not
  // its value.
  job.pHolder->MaintainBase(TriggerAILocationEntry(m_Location, 0, 0), m_iTowers, m_iGoldWorkers, m_iWoodWorkers,
                            m_iGemWorkers, job.pWord);
}

void TrigActionMaintainBase::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iTowers, &m_iGoldWorkers, &m_iWoodWorkers, &m_iGemWorkers});
  SerializeTriggerLocation(stream, m_Location);
  // The name is saved, not the pointer to the word; each Execute looks the word up again.
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainDefendArmy::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
  // The bracketed words stand for the pending lists: they are matched as text and no value is read
  // for them.
  cursor.Expect("[AIArmyCompositionList]").Expect("Defend:").Expect("[AIDefendLocationList]");
  cursor.Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

// For example, two composition actions and one action 160 before this task give it two army
// entries and one defend place. Afterwards both lists are empty, while the patrol and attack
// places remain pending.
void TrigActionMaintainDefendArmy::Execute() {
  SAIJob job;
  // A return here skips the emptying below, so what was collected stays for the next task that
  // does reach its holder.
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  // A reference to the live lists and not a copy, so they must not be emptied before the holder's
  // call has returned.
  const TriggerPendingAILists& lists = PendingAIOrEmpty();
  job.pHolder->MaintainDefendArmy(TriggerAILocationEntry(m_Location, 0, 0), lists.army, lists.defend, job.pWord);
  TakeAICompositions();
  TakeAIDefendList();
}

void TrigActionMaintainDefendArmy::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainPatrolArmy::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
  cursor.Expect("Patrol").Expect("[AILocationList]").Expect("[AIArmyCompositionList]");
  cursor.Expect("bTransport:").ReadInt(m_iTransport).Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainPatrolArmy::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  const TriggerPendingAILists& lists = PendingAIOrEmpty();
  job.pHolder->MaintainPatrolArmy(TriggerAILocationEntry(m_Location, 0, 0), lists.army, lists.locations,
                                  m_iTransport != 0 ? 1 : 0, job.pWord);
  // The defend list is not used by this task and stays pending.
  TakeAICompositions();
  TakeAILocationLists();
}

void TrigActionMaintainPatrolArmy::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLong(stream, m_iTransport);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainAttackArmy::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
  cursor.Expect("[AIArmyCompositionList]").Expect("Defend:").Expect("[AIDefendLocationList]");
  cursor.Expect("Attack:").Expect("[AIAttackLocationList]");
  // The interval is handed on in seconds, without the conversion to milliseconds that
  // SetAIAttackParameters makes.
  cursor.Expect("AttackTimeInterval:").ReadInt(m_iInterval).Expect("sec");
  cursor.Expect("fResourceAdd:").ReadFloat(m_fResourceAdd).Expect("bTransport:").ReadInt(m_iTransport);
  cursor.Expect("bTransport2:").ReadInt(m_iTransport2).Expect("bDimensionGate:").ReadInt(m_iDimensionGate);
  cursor.Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainAttackArmy::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  const TriggerPendingAILists& lists = PendingAIOrEmpty();
  // Any nonzero number sets its bit: the values 1, 0 and 5 give kAITaskTransport with
  // kAITaskDimensionGate.
  const BYTE flags = static_cast<BYTE>((m_iTransport != 0 ? kAITaskTransport : 0) |
                                       (m_iTransport2 != 0 ? kAITaskTransport2 : 0) |
                                       (m_iDimensionGate != 0 ? kAITaskDimensionGate : 0));
  job.pHolder->MaintainAttackArmy(TriggerAILocationEntry(m_Location, 0, 0), lists.army, lists.defend,
                                  lists.locations, m_iInterval, m_fResourceAdd, flags, job.pWord);
  // This task takes all three kinds of pending list, so all of them are emptied.
  TakeAICompositions();
  TakeAIDefendList();
  TakeAILocationLists();
}

void TrigActionMaintainAttackArmy::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iInterval, &m_iTransport, &m_iTransport2, &m_iDimensionGate});
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerFloat(stream, m_fResourceAdd);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainProtectArmy::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
  cursor.Expect("[AIArmyCompositionList]").Expect("Protect:").ReadLocation(m_Protect);
  cursor.Expect("Radius:").ReadFloat(m_fRadius).Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainProtectArmy::Execute() {
  SAIJob job;
  // Both places are redrawn, the army's own first and the protected one second.
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location, &m_Protect}, job)) return;
  const TriggerPendingAILists& lists = PendingAIOrEmpty();
  job.pHolder->MaintainProtectArmy(TriggerAILocationEntry(m_Location, 0, 0), lists.army,
                                   TriggerAILocationEntry(m_Protect, 0, 0), m_fRadius, job.pWord);
  // The protected place comes from the action itself, so the pending defend and location lists are
  // left untouched.
  TakeAICompositions();
}

void TrigActionMaintainProtectArmy::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerFloat(stream, m_fRadius);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLocation(stream, m_Protect);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

void TrigActionAIBuildEntity::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location);
  m_iTypeIndex = AITypeIndexOfId(m_iTypeId);
}

void TrigActionAIBuildEntity::Execute() {
  SAIJob job;
  // No variable name is passed, so this order has no AI word by which a later action could address
  // it.
  if (!BeginAIJob(m_iPlayer, nullptr, {&m_Location}, job)) return;
  // The holder gets the drawn point alone, without the radius or the anywhere flag.
  job.pHolder->BuildEntity(GetPlayerEntityType(m_iTypeIndex, job.iSlot), m_Location.mpPos);
}

void TrigActionAIBuildEntity::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}

void TrigActionMaintainHeadRoomBase::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).Expect("at").ReadLocation(m_Location);
  cursor.Expect("amount:").ReadInt(m_iAmount).Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
}

void TrigActionMaintainHeadRoomBase::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  // Uses no pending list and empties none, so compositions collected before it wait for a later
  // army task.
  job.pHolder->MaintainHeadRoomBase(TriggerAILocationEntry(m_Location, 0, 0), m_iAmount, job.pWord);
}

void TrigActionMaintainHeadRoomBase::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeAILongs(stream, {&m_iPlayer, &m_iAmount});
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

// ---- 178 to 180: the tasks named by their variables.

void TrigActionDestructAITrigger::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).Expect("VariableName:");
  cursor.ReadWord(m_szVariable, kTriggerAIJobNameSize);
}

void TrigActionDestructAITrigger::Execute() {
  SAIJob job;
  // Passes the address of the word, as the Maintain tasks do, so the holder sees the same word
  // they were given. It can be null when there is no variable table.
  if (BeginAIJob(m_iPlayer, m_szVariable, {}, job)) job.pHolder->DestructObject(job.pWord);
}

void TrigActionDestructAITrigger::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerChars(stream, m_szVariable, kTriggerAIJobNameSize);
}

template <LONG Id>
void TrigActionAISetGroup<Id>::ParseParams(ParamCursor& cursor) {
  // Here the name comes before the player, the reverse of the Maintain tasks.
  cursor.Expect("ID:").ReadWord(m_szJob, kTriggerAIJobNameSize);
  cursor.Expect("Player").ReadIntSigned(m_iPlayer).ReadLocation(m_Location);
}

template <LONG Id>
void TrigActionAISetGroup<Id>::Execute() {
  SAIJob job;
  if (!BeginAIJob(m_iPlayer, m_szJob, {&m_Location}, job)) return;
  // Reads the word's value instead of passing its address, so the task has to have run before this
  // action for its reference to be found. Without a word the reference is 0.
  const DWORD reference = job.pWord != nullptr ? *job.pWord : 0;
  const SAILocationEntry at = TriggerAILocationEntry(m_Location, 0, 0);
  // Decided at compile time: 179 sets the protected group, 180 the protecting one.
  if constexpr (Id == 179)
    job.pHolder->SetProtectGroup(reference, at);
  else
    job.pHolder->SetProtectorGroup(reference, at);
}

template <LONG Id>
void TrigActionAISetGroup<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The saved order is player, location, name, which differs from the order in the text.
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerChars(stream, m_szJob, kTriggerAIJobNameSize);
}

template class TrigActionAISetGroup<179>;
template class TrigActionAISetGroup<180>;
