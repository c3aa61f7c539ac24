/*
 * Steers one army of a computer player: each think weighs the forces around it, settles on advance
 * or retreat, and then orders an attack or a longer move towards a chosen target. Control runs
 * from Think through MeasurePower and Decide, then MergeIntoBase may end the tactic, and otherwise
 * AttackOrder or StrategicStep follows, with ChooseTarget picking the destination. The order
 * matters, because the ratio, enemy count and engaged flag stored early in a think are read by the
 * later steps. Bases and targets are held as handles and resolved anew at each use, so a destroyed
 * object shows up as null. Saving and loading share one routine, whose field order is the stream
 * format.
 */
#include "ai/army/AITacticsStrategic.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeCount.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AITacticsMilitarySkirmish.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AINeutralBase.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "files/DebugCentre.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIStrategicCreator, CAITactics_Army_Strategic1);

// The names of the debug display, 16 characters each.
using SName = char[CAITactics_Army_Strategic1::kNameBytes];
// The order has to follow the target kind constants, since TargetKindName indexes straight into
// the table; the entry at kTargetNone also answers for kinds beyond the range.
constexpr SName kAITargetKindNames[] = {"Closest", "Weakest", "Threatened", "Neutral", "Creep", "Custom", "Invalid"};
constexpr SName kAIStrategicStateNames[] = {"Invalid", "Advance", "Retreat"};
constexpr SName kAIStrategicModeNames[] = {"Invalid", "StrategicMove", "Attack"};

// The counter units: entry 19 of the Human, 18 of the Horde, 25 of the
// Daravezaz table.
constexpr int kAICounterEntries[kAIRaceCount] = {19, 18, 25};

// The bounded formatter of the report and the debug text.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text longer than the stack buffer is cut. vsnprintf returns the full length it wanted, so that
// value is clamped before the copy: a result of 600 characters appends the first 511, and a
// negative return appends nothing.
void AppendFormat(std::string& text, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) text.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

// A record that is gone, has no entity or has no known type counts as not flagged. The type is
// looked up through the record's own player, which for an enemy is not the player of this tactic.
bool IsFlag1Unit(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return false;
  CAIP_TypeInfo* info = AIGetTypeInfoPart(record->pAIPlayer);
  const SAITypeInfo* type = info != nullptr ? info->GetTypeRecordOfEntity(record->pEntity) : nullptr;
  return type != nullptr && type->ucTypeFlag1 != 0;
}

// A worker for which the availability test fails counts half.
float EnemyWeight(const SAIEntity* record) {
  const CAIE* element = record->apElements[eAIElementMover];
  return IsWorker(element) && !IsWorkerAvailable(element) ? 0.5f : 1.0f;
}

CAIMilitaryPower EmptyRecord() {
  CAIMilitaryPower power;
  power.Reset();
  return power;
}

}  // namespace

// The lookup runs once, on the first call, and its result is kept from then on, so the class has
// to be registered before anybody asks.
CAIClassRegistration* CAITactics_Army_Strategic1::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Army_Strategic1::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Army_Strategic1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Army_Strategic1>(stream);
}

// Yields null for a null player, for a player without such a node, and for a node of another
// class, so callers need a single null test.
CAITactics_Army_Strategic1* AIGetStrategicTactic(const CAIPlayer* player) {
  CAIThink* node = player != nullptr ? player->FindThinkNode(CAITactics_Army_Strategic1::AIClassName()) : nullptr;
  return dynamic_cast<CAITactics_Army_Strategic1*>(node);
}

const char* CAITactics_Army_Strategic1::TargetKindName(BYTE kind) {
  return kind <= kTargetNone ? kAITargetKindNames[kind] : kAITargetKindNames[kTargetNone];
}

const char* CAITactics_Army_Strategic1::StateName(BYTE state) {
  return state <= kStateRetreat ? kAIStrategicStateNames[state] : kAIStrategicStateNames[0];
}

// The mode is a signed number, so unlike the two unsigned kinds above it needs a lower bound as
// well.
const char* CAITactics_Army_Strategic1::ModeName(LONG mode) {
  return mode >= 0 && mode <= kModeAttack ? kAIStrategicModeNames[mode] : kAIStrategicModeNames[0];
}

// ---- Life.

void CAITactics_Army_Strategic1::Construct(CAIPlayer* player) {
  // Both constructors run this first, so that the timers and the path are set up before a stream
  // or the first think touches them.
  m_HomeBaseTimer.Init(player, kHomeBaseInterval);
  m_RetargetTimer.Init(player, kRetargetInterval);
  m_AlliedPower.Reset();
  m_Path.Init(kPathCapacity);
  m_eTargetKind = kTargetClosest;
}

CAITactics_Army_Strategic1::CAITactics_Army_Strategic1(CAIPlayer* player, CAIP_Army* army)
    : CAITactics_Army(player, army, kThinkInterval) {
  Construct(player);
  Activate();
  m_bArmyWanted = 1;
  // Quiet time is counted from the creation of the tactic; starting at zero would make a tactic
  // created late in the game look idle since the beginning.
  m_dwLastEngagedTime = player != nullptr ? player->GetClock() : 0;
  const CAIP_Military* military = AIGetMilitary(player);
  // The three thresholds are compared in Decide with the summed unit costs of the army. An attack
  // power of 1000 gives 1000 for a full attack, 800 for an advance and 400 for a retreat. Without
  // a military part all three are zero.
  m_fAttackValue = military != nullptr ? military->m_fAttackPower : 0.0f;
  m_fAdvanceValue = 0.8f * m_fAttackValue;
  m_fRetreatValue = 0.4f * m_fAttackValue;
}

CAITactics_Army_Strategic1::CAITactics_Army_Strategic1(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  Construct(AIStreamPlayer(stream));
  try {
    // The destructor of this class does not run when its constructor throws, so the handler has to
    // release the transporter destination and the path itself before passing the error on.
    SaveLoad(stream);
  } catch (...) {
    // Nothing half-read stays behind.
    if (m_pDropTransport != nullptr) m_pDropTransport->Delete();
    m_pDropTransport = nullptr;
    m_Path.Clear();
    PathChanged();
    throw;
  }
}

CAITactics_Army_Strategic1::~CAITactics_Army_Strategic1() {
  // The tactic owns the transporter destination; the bases and targets are mere handles and are
  // not deleted with it.
  if (m_pDropTransport != nullptr) m_pDropTransport->Delete();
  m_pDropTransport = nullptr;
  m_Path.Clear();
  for (SStrategicTarget& slot : m_aTargets) slot = SStrategicTarget();
}

// Null means that no base was set, that the base is gone, or that the handle leads to an object of
// another class. StrategicStep tells the first case from the others by the id of the handle.
CAIP_Base* CAITactics_Army_Strategic1::GetHomeBase() const { return dynamic_cast<CAIP_Base*>(AIObjectOf(m_hHomeBase)); }

CAIMassObject* CAITactics_Army_Strategic1::GetTarget() const {
  return dynamic_cast<CAIMassObject*>(AIObjectOf(m_hTarget));
}

// The kind is used as an index without a check, so callers must pass a valid slot number.
CAIMassObject* CAITactics_Army_Strategic1::SlotObject(int kind) const {
  return dynamic_cast<CAIMassObject*>(AIObjectOf(m_aTargets[kind].hObject));
}

// With last time and delay both zero there is nothing left to wait for, so StrategicStep can
// restart the timer and have the following Check pass in the same think. A disabled timer is left
// alone.
void CAITactics_Army_Strategic1::RestartTimer(CAITimer& timer) {
  if (!timer.IsEnabled()) return;
  timer.m_dwLast = 0;
  timer.m_dwDelay = 0;
}

// Clear is followed by Init so that the path can take new nodes at once; loading relies on this
// before it appends.
void CAITactics_Army_Strategic1::EmptyPath() {
  m_Path.Clear();
  m_Path.Init(kPathCapacity);
  PathChanged();
  // The node indexes point into the path: they go with it.
  m_iHoldNode = 0;
  m_iArmyNode = 0;
}

// ---- Measures.

float CAITactics_Army_Strategic1::SumCosts(const CAIP_Army& army) {
  // Members without a living entity add nothing, so the sum falls as the army loses units. Decide
  // measures this sum against the attack, advance and retreat values.
  float sum = 0.0f;
  for (_VElement* node = army.m_Elements.head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity != nullptr) sum += CAITypeCount::UnitCost(entity->pType);
  }
  return sum;
}

float CAITactics_Army_Strategic1::MinSpeed(const CAIP_Army& army) {
  float slowest = 0.0f;
  // Tells "no unit seen yet" from a true speed of zero. Speeds of 5, 0 and 3 give 0, as does an
  // army without units, and ChooseTarget has to handle that zero before dividing.
  bool any = false;
  for (_VElement* node = army.m_Elements.head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr || g_pCAMove == nullptr) continue;
    const float speed = g_pCAMove->GetSpeed(entity);
    if (!any || speed < slowest) slowest = speed;
    any = true;
  }
  return slowest;
}

float CAITactics_Army_Strategic1::PathDistance(const CAIP_BaseStd& base, const CAIP_Army& army) {
  return base.DistanceToObject(&army);
}

LONG CAITactics_Army_Strategic1::CountCounterUnits(const CAIP_Army& army) const {
  const int race = m_pAIPlayer != nullptr ? m_pAIPlayer->GetRace() : -1;
  // The table has one entry per race, so a missing player (-1) or a race outside it must leave
  // before the index is used.
  if (race < 0 || race >= kAIRaceCount) return 0;
  const SEntityType* counter = AIRaceType(m_pAIPlayer, race, kAICounterEntries[race]);
  if (counter == nullptr) return 0;
  LONG n = 0;
  for (_VElement* node = army.m_Elements.head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity != nullptr && entity->pType == counter) ++n;
  }
  return n;
}

void CAITactics_Army_Strategic1::DiscountCounterUnits(CAIEntityIdHeap& enemies, LONG n) const {
  if (n <= 0) return;
  LONG budget = 2 * n;
  for (CAIEntityIdHeapEntry* entry = enemies.Begin(); entry != nullptr && budget >= 0;) {
    // The successor is fetched before the removal, because the current entry may no longer be
    // usable for stepping once its record has left the heap.
    CAIEntityIdHeapEntry* next = CAIEntityIdHeap::Next(entry);
    SAIEntity* record = entry->m_Handle.Resolve();
    if (IsFlag1Unit(record)) {
      enemies.Remove(record);
      --budget;
    }
    entry = next;
  }
}

CAIMilitaryPower CAITactics_Army_Strategic1::EnemyRecord(const CAIEntityIdHeap& enemies) {
  CAIMilitaryPower power = EmptyRecord();
  for (CAIEntityIdHeapEntry* entry = enemies.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
    const SAIEntity* record = entry->m_Handle.Resolve();
    if (record != nullptr) power.AddUnit(*record, EnemyWeight(record));
  }
  return power;
}

// Compares the allied with the enemy forces near the position and returns the ratio, where a
// higher value favours the own side. It also stores the counter units, allied power, enemy count,
// ratio and text report, which Think and the debug text read afterwards. Without a military part
// both heaps stay empty and two empty records are compared.
float CAITactics_Army_Strategic1::MeasurePower(CAIP_Army& army, const MapPos& pos, float radius) {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  CAIEntityIdHeap enemies(m_pAIPlayer);
  CAIEntityIdHeap allies(m_pAIPlayer);
  // The reach is counted from the edge of the army rather than its centre, so a widely spread army
  // still sees the same distance beyond its own units.
  const float reach = radius + kPowerReach;
  if (military != nullptr) {
    military->ForBlocksNear(kRelationEnemy, enemies, pos, reach, kEnemyBlockFilter);
    military->ForBlocksNear(kRelationAlly, allies, pos, reach, 0);
  }
  m_nCounterUnits = CountCounterUnits(army);
  // This has to come before the enemy record is built: the units cancelled here then vanish from
  // the power, from the enemy count that Think tests, and from the report.
  DiscountCounterUnits(enemies, m_nCounterUnits);
  const CAIMilitaryPower enemy = EnemyRecord(enemies);
  CAIMilitaryPower allied = EmptyRecord();
  for (CAIEntityIdHeapEntry* entry = allies.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry))
    if (const SAIEntity* record = entry->m_Handle.Resolve()) allied.AddUnit(*record, 1.0f);
  m_AlliedPower = allied;
  m_nEnemyCount = enemy.m_iCount;
  // Both shares start each measurement at 1, which the debug text prints as 100 / 100 with a
  // DiffRat of 1.00.
  m_fSurround = m_fForward = 1.0f;
  const float w = allied.BattleCompare(enemy, nullptr);
  // The report: whole lines up to the limit.
  std::string report;
  AppendFormat(report, "Enemy Power  Pos %d %d (%.1f)\n", static_cast<int>(pos.sp.x), static_cast<int>(pos.sp.y),
               static_cast<double>(reach));
  CAITypeCountList count;
  count.FromUnitList(&enemies, nullptr);
  count.AppendText(report, kReportLimit);
  std::string tail = "Allied Power\n";
  CAITypeCountList own;
  own.FromUnitList(&allies, nullptr);
  own.AppendText(tail, kReportLimit);
  AppendFormat(tail, "Allied Rate %.2f\n", static_cast<double>(w));
  // The allied half is built separately and joined line by line, so the limit drops whole lines
  // instead of cutting one in the middle.
  AppendWholeLines(report, tail, kReportLimit);
  m_szPowerReport.clear();
  AppendWholeLines(m_szPowerReport, report, kReportLimit);
  m_fPowerRatio = w;
  return w;
}

// ---- The think.

void CAITactics_Army_Strategic1::Think() {
  m_dwProbes = 0;
  CAIP_Army* army = GetArmy();
  // An empty army leaves nothing to steer: the tactic flags that it wants an army, drops any
  // transport phase and skips all measuring.
  if (army == nullptr || army->GetMemberCount() == 0) {
    m_bArmyWanted = 1;
    m_eDropPhase = 0;
    return;
  }
  // Without a leader the think ends here and the state, mode and target of the last think stay as
  // they were.
  if (!army->HasLeader()) return;
  const bool guide = TeamGuide(*army);
  // This catches the moment the team guidance ends, by comparing with the flag of the previous
  // think, and so must run before the flag is overwritten below. The old path and both waits are
  // thrown away, so that base and target are chosen afresh.
  if (!guide && m_bTeamGuide != 0) {
    RestartTimer(m_HomeBaseTimer);
    RestartTimer(m_RetargetTimer);
    EmptyPath();
  }
  m_bTeamGuide = guide ? 1 : 0;
  if (guide) return;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  const CAIP_Settings* settings = AIGetSettings(m_pAIPlayer);
  const DWORD now = m_pAIPlayer->GetClock();
  // Once set, the force flag stays until Retreat clears it. It lowers the ratio needed for an
  // advance to 0.6 outside the attack mode and sends the army to the closest enemy base, unless a
  // team target comes first.
  if (m_bForce == 0) {
    const DWORD forceMark = static_cast<DWORD>(settings != nullptr ? settings->ScaleTime(kForceMark) : kForceMark);
    const DWORD quietMark = static_cast<DWORD>(settings != nullptr ? settings->ScaleTime(kQuietMark) : kQuietMark);
    // After the mark: four quiet minutes, or more than 190 of the race's
    // head-room in use.
    const SPlayerRecord* record = m_pAIPlayer->GetPlayerRecord();
    const BYTE race = m_pAIPlayer->GetRace();
    // Without a player record, or with a race beyond the table, the use counts as zero, and then
    // the quiet time alone can set the flag.
    const LONG used = record != nullptr && race < kHeadroomKindCount ? record->aiHeadroomUsed[race] : 0;
    if (now >= forceMark && (now - m_dwLastEngagedTime > quietMark || used > kForceHeadroom)) m_bForce = 1;
  }
  // Advance and the required ratio in Decide both read this flag, so it has to be current before
  // they run.
  m_bEngaged = army->FindEngagedFormation() != nullptr ? 1 : 0;
  MapPos pos;
  army->GetMapPos(&pos);
  const float radius = army->xmGetRadius();
  const float w = MeasurePower(*army, pos, radius);
  // Free movement lets an engaged army pass by stragglers instead of switching to attack. Two
  // enemies at a ratio of 3.5 and 40 from the strategic position allow it, while a third enemy or
  // a distance of 25 does not. Without a valid strategic position the movement is free.
  if (!m_StrategicPos.IsOnGrid())
    m_bMoveFreely = 1;
  else
    m_bMoveFreely = m_nEnemyCount <= 2 && w > 3.0f && army->xmGetDistFromPos(m_StrategicPos) > 30.0f ? 1 : 0;
  (void)military;
  Decide(*army, w);
  // Fights won at 2.0 or better do not count as engagement. An army that merely sweeps away weak
  // groups thus still runs towards the quiet mark and the forced attack.
  if (m_bEngaged != 0 && w < 2.0f) m_dwLastEngagedTime = now;
  // After a merge this tactic has already called Delete on itself, so nothing more may be done
  // with it in this think.
  if (MergeIntoBase(*army)) return;
  if (m_eMode == kModeAttack)
    AttackOrder(*army);
  else
    StrategicStep(*army);
}

void CAITactics_Army_Strategic1::Decide(CAIP_Army& army, float w) {
  // This keeps the army from wavering between the two states. At a ratio of 0.8 an engaged,
  // advancing army outside the attack mode goes on, since it needs 0.6, but one already retreating
  // continues to retreat until the ratio reaches at least 1.0.
  if (m_eStrategicState == kStateRetreat && w < 1.0f) return;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military != nullptr && military->m_bAttackMode != 0) {
    float r = SumCosts(army);
    const auto* expand = dynamic_cast<const CAITactics_SkirmishExpand1*>(
        m_pAIPlayer->FindThinkNode(CAITactics_SkirmishExpand1::AIClassName()));
    // Until the hold time is over, and while the expansion node has an early strength that is not
    // negative, a fixed 99 replaces the army's costs in all the threshold tests below.
    if (expand != nullptr && !(expand->m_fEarlyStrength < 0.0f) && m_pAIPlayer->GetClock() < kExpansionHold)
      r = 99.0f;
    // Both conditions are needed. With an attack value of 1000, costs of 350 at a ratio of 0.5
    // break off the attack, while the same army at 0.7 carries on with its current phase.
    if (r < m_fRetreatValue && w < 0.6f) {
      // The timer restart and the raised threshold belong to leaving an attack, so a retreat that
      // starts from phase 0 triggers neither.
      if (m_iArcadePhase != 0) {
        m_iArcadePhase = 0;
        RestartTimer(m_RetargetTimer);
        if (m_fAttackValue != 0.0f) {
          // Every attack broken off makes the next one wait for a larger army, as long as the
          // maximum is not reached. The value lives in the military part, so tactics created later
          // start from it too. With 1000 and a step of 200 the new thresholds are 1200, 960 and
          // 480.
          if (military->m_fAttackPower < military->m_fAttackPowerMax)
            military->m_fAttackPower += military->m_fAttackPowerStep;
          m_fAttackValue = military->m_fAttackPower;
          m_fAdvanceValue = 0.8f * m_fAttackValue;
          m_fRetreatValue = 0.4f * m_fAttackValue;
        }
      }
      Retreat(army);
      return;
    }
    // While the attack word is set the phase is frozen. Otherwise, with an attack value of 1000,
    // costs of 1100 give phase 2 and 900 give phase 1, whereas 500 leaves the phase as it was, so
    // losses alone do not end an attack before the retreat test above does.
    if (military->m_dwAttackWord == 0) {
      if (r > m_fAttackValue)
        m_iArcadePhase = 2;
      else if (r > m_fAdvanceValue)
        m_iArcadePhase = 1;
    }
    if (m_iArcadePhase == 0)
      Retreat(army);
    else
      Advance(army);
    return;
  }
  // An army that is already fighting or forced holds out down to 0.6; one that is still
  // uncommitted has to meet the general factor before it advances.
  const float required = m_bEngaged != 0 || m_bForce != 0 ? 0.6f : CAIP_Military::ConstantFactor();
  if (w < required)
    Retreat(army);
  else
    Advance(army);
}

void CAITactics_Army_Strategic1::Advance(CAIP_Army& army) {
  army.SetFormation(kAIFormationTight);
  m_eStrategicState = kStateAdvance;
  // Being engaged is not enough for the attack mode: an army allowed to move freely keeps to its
  // strategic move.
  m_eMode = m_bEngaged != 0 && m_bMoveFreely == 0 ? kModeAttack : kModeStrategicMove;
}

void CAITactics_Army_Strategic1::Retreat(CAIP_Army& army) {
  army.SetFormation(kAIFormationDisabled);
  m_eStrategicState = kStateRetreat;
  // The forced attack ends with the retreat; Think may set the flag again later if its conditions
  // still hold.
  m_bForce = 0;
  m_eMode = kModeStrategicMove;
}

// Hands the army to the defence of the first own base within merge distance whose tactic cannot
// release units, then ends this tactic. True tells the caller to stop at once.
bool CAITactics_Army_Strategic1::MergeIntoBase(CAIP_Army& army) {
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (bases == nullptr) return false;
  for (CAIP_Base* base : bases->GetBases()) {
    MapPos at;
    base->GetMapPos(&at);
    if (army.xmGetDistFromPos(at) > kMergeDistance) continue;
    auto* defence = dynamic_cast<CAITactics_Army*>(base->GetDefenceTactic());
    // Bases without an army tactic for defence, this tactic itself, and defences able to release
    // units are all passed over.
    if (defence == nullptr || defence == this || defence->CanReleaseUnits()) continue;
    // The army has to change hands before the tactic is deleted, so that it does not remain with a
    // tactic on its way out.
    defence->AbsorbArmy(&army);
    Delete();
    return true;
  }
  return false;
}

// ---- Targets.

void CAITactics_Army_Strategic1::StrategicStep(CAIP_Army& army) {
  // An id of zero means that nothing was ever set, which is not a loss. A set id that no longer
  // resolves is one, and it brings the next choice forward.
  const bool homeDead = m_hHomeBase.id != 0 && GetHomeBase() == nullptr;
  const bool targetDead = m_hTarget.id != 0 && GetTarget() == nullptr;
  if (homeDead || targetDead) RestartTimer(m_RetargetTimer);
  if (m_RetargetTimer.Check()) {
    ChooseTarget(army);
    // The home base is renewed within a retarget only, and then on its own timer; the choice of
    // target does not depend on it, since it asks for the largest base itself.
    if (m_HomeBaseTimer.Check()) {
      CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
      CAIP_Base* home = bases != nullptr ? bases->GetLargestBase() : nullptr;
      m_hHomeBase = home != nullptr ? home->GetHandle() : CXxxObjectHandle();
    }
    // Counts the retargets in a row that end without both a base and a target; one success sets it
    // back to zero.
    if (GetHomeBase() != nullptr && GetTarget() != nullptr)
      m_nFailedRetargets = 0;
    else
      ++m_nFailedRetargets;
  }
  // Cleared before the move, so that a flag from an earlier step does not linger when base or
  // target is missing.
  m_bSpecialMove = 0;
  if (GetHomeBase() != nullptr && GetTarget() != nullptr) StrategicMove(army);
}

// Fills one slot per kind of target, then picks one by rank: a team target, a forced attack, the
// attack mode, a threatened own base, a neutral base and last the enemy bases. Kind and target
// start out empty, so a choice that finds nothing leaves the army without a target.
void CAITactics_Army_Strategic1::ChooseTarget(CAIP_Army& army) {
  m_eTargetKind = kTargetNone;
  m_hTarget = CXxxObjectHandle();
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  for (SStrategicTarget& slot : m_aTargets) slot = SStrategicTarget();
  if (bases == nullptr) return;
  MapPos pos;
  army.GetMapPos(&pos);
  // Closest.
  float closest = 0.0f;
  if (CAIP_BaseEnemy* base = bases->GetNearestEnemyBase(pos, &closest)) {
    m_aTargets[kTargetClosest].hObject = base->GetHandle();
    m_aTargets[kTargetClosest].fValue = closest;
  }
  // Weakest: beaten at factor 2 in the enemy's view, the nearest by path.
  float weakest = 0.0f;
  for (CAIP_BaseEnemy* base : bases->GetEnemyBases()) {
    float tipping = 0.0f;
    if (!base->EvaluateThreat(2.0f, &tipping, nullptr, nullptr, true)) continue;
    const float d = PathDistance(*base, army);
    if (d > kUnreachable) continue;
    // A zero id marks a slot still empty, so the first candidate is taken whatever its distance
    // and later ones must be nearer.
    if (m_aTargets[kTargetWeakest].hObject.id == 0 || d < weakest) {
      m_aTargets[kTargetWeakest].hObject = base->GetHandle();
      m_aTargets[kTargetWeakest].fValue = weakest = d;
    }
  }
  // Threatened: the own base with the smallest tipping value.
  m_aTargets[kTargetThreatened].fValue = kNoThreat;
  // The own bases' answers at 1.1, kept for the main base's look below:
  // nothing the estimate reads changes within the choice.
  struct SThreatAnswer {
    const CAIP_BaseStd* pBase;
    bool bThreatened;
    float fTipping;
  };
  std::vector<SThreatAnswer> answers;
  auto threatened = [&](CAIP_BaseStd* base) {
    // Bases out of reach are left out of the stored answers as well, which is why the look at the
    // main base below may have to ask for itself.
    if (PathDistance(*base, army) > kUnreachable) return;
    float tipping = 0.0f;
    const bool threat = base->EvaluateThreat(1.1f, &tipping, nullptr, nullptr, false);
    // The answer is stored even when there is no threat, which spares the main base a second
    // estimate.
    answers.push_back({base, threat, tipping});
    if (!threat || tipping > kUnreachable) return;
    if (m_aTargets[kTargetThreatened].hObject.id == 0 || tipping < m_aTargets[kTargetThreatened].fValue) {
      m_aTargets[kTargetThreatened].hObject = base->GetHandle();
      m_aTargets[kTargetThreatened].fValue = tipping;
    }
  };
  for (CAIP_Base* base : bases->GetBases()) threatened(base);
  for (CAIP_BasePlan* base : bases->GetPlans()) threatened(base);
  // Neutral: a takeable base whose guards the army beats by 1.5.
  float neutral = 0.0f;
  const CAIMilitaryPower& own = army.GetPowerRecord(0, false);
  for (CAIP_BasePNeutral* base : bases->GetNeutralBases()) {
    if (!AIIsTakeableNeutralBase(*base)) continue;
    CAIMilitaryPower guards = EmptyRecord();
    AICountGuards(*base, guards);
    // Bases without guards are passed over too, so the comparison is never made against an empty
    // record.
    if (guards.m_iCount < 1 || own.BattleCompare(guards, nullptr) < 1.5f) continue;
    MapPos at;
    base->GetMapPos(&at);
    float e = 0.0f;
    // Neutral bases are judged by their distance from the enemy, so without any enemy base none of
    // them qualifies.
    if (bases->GetNearestEnemyBase(at, &e) == nullptr) continue;
    const float d = PathDistance(*base, army);
    // The army may have at most 1.2 times as far to go as the nearest enemy base is away. With the
    // enemy at 100, a path of 120 is accepted and one of 125 is not.
    if (d > kUnreachable || d > 1.2f * e) continue;
    if (m_aTargets[kTargetNeutral].hObject.id == 0 || d < neutral) {
      m_aTargets[kTargetNeutral].hObject = base->GetHandle();
      m_aTargets[kTargetNeutral].fValue = neutral = d;
    }
  }
  if (SlotObject(kTargetClosest) != nullptr) m_aTargets[kTargetWeakest] = m_aTargets[kTargetClosest];
  // Sets the kind and the handle together, so that they always agree; choosing an empty slot gives
  // an empty target.
  auto choose = [&](BYTE kind) {
    m_eTargetKind = kind;
    m_hTarget = m_aTargets[kind].hObject;
  };
  // A team target.
  if (CAIP_Team* team = AIGetTeam(m_pAIPlayer); team != nullptr && team->m_nRole == 3) {
    CAIP_MilitaryEB* block = team->GetTeamBlock();
    // A team without a block still ends the choice, with an empty target. StrategicStep then
    // counts a failed retarget instead of falling back on the army's own targets.
    m_aTargets[kTargetCustom].hObject = block != nullptr ? block->GetHandle() : CXxxObjectHandle();
    choose(kTargetCustom);
    return;
  }
  if (m_bForce != 0 && SlotObject(kTargetClosest) != nullptr) {
    choose(kTargetClosest);
    return;
  }
  CAIP_Base* main = bases->GetLargestBase();
  if (main != nullptr) {
    float tipping = 0.0f;
    bool threat = false;
    const auto kept = std::find_if(answers.begin(), answers.end(),
                                   [&](const SThreatAnswer& answer) { return answer.pBase == main; });
    if (kept != answers.end()) {
      threat = kept->bThreatened;
      if (threat) tipping = kept->fTipping;
    } else {
      threat = main->EvaluateThreat(1.1f, &tipping, nullptr, nullptr, false);
    }
    // A threatened main base takes the slot from any other base if the path to it is at least its
    // tipping value: with a tipping value of 60, a distance of 80 replaces the entry and one of 40
    // does not.
    if (threat && PathDistance(*main, army) >= tipping) {
      m_aTargets[kTargetThreatened].hObject = main->GetHandle();
      m_aTargets[kTargetThreatened].fValue = tipping;
    }
  }
  if (military != nullptr && military->m_bAttackMode != 0) {
    // In the attack mode this slot serves as the gathering point. Phase 0 sends the army to the
    // main base whether it is threatened or not, and the other phases send it to the closest enemy
    // base.
    m_aTargets[kTargetThreatened].hObject = main != nullptr ? main->GetHandle() : CXxxObjectHandle();
    m_aTargets[kTargetThreatened].fValue = 0.0f;
    choose(m_iArcadePhase == 0 ? kTargetThreatened : kTargetClosest);
    return;
  }
  auto* b0 = dynamic_cast<CAIP_BaseStd*>(SlotObject(kTargetClosest));
  auto* b1 = dynamic_cast<CAIP_BaseStd*>(SlotObject(kTargetWeakest));
  auto* b2 = dynamic_cast<CAIP_BaseStd*>(SlotObject(kTargetThreatened));
  CAIMassObject* b3 = SlotObject(kTargetNeutral);
  if (b0 != nullptr && b1 != nullptr && PathDistance(*b0, army) + kCloserBy < PathDistance(*b1, army))
    m_aTargets[kTargetWeakest].hObject = b0->GetHandle();
  bool threat = false;
  if (b2 != nullptr) {
    const float speed = MinSpeed(army);
    const float distance = PathDistance(*b2, army);
    // The extra value is the travel time at the pace of the slowest unit. A distance of 120 at
    // speed 4 gives 30, which counts as a threat for a tipping value of 25 but not for 40. A speed
    // of zero would divide by zero and gets the constant instead.
    m_aTargets[kTargetThreatened].fExtra = speed > 0.0f ? distance / speed : kNoThreat;
    threat = m_aTargets[kTargetThreatened].fExtra > m_aTargets[kTargetThreatened].fValue;
  }
  if (threat)
    choose(kTargetThreatened);
  else if (b3 != nullptr)
    choose(kTargetNeutral);
  else if (SlotObject(kTargetWeakest) != nullptr)
    choose(kTargetWeakest);
  else if (b0 != nullptr)
    choose(kTargetClosest);
}

void CAITactics_Army_Strategic1::AttackOrder(CAIP_Army& army) {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  MapPos pos;
  army.GetMapPos(&pos);
  float distance = 0.0f;
  CAIP_MilitaryEB* block = military != nullptr ? military->NearestEnemyBlockOnWorld(pos, &distance) : nullptr;
  MapPos destination = pos;
  // The gap is taken from the edge of the army: a block at 45 is too far for a radius of 20 (gap
  // 25) but is attacked with a radius of 30 (gap 15). If none is near enough, the army heads for a
  // point of its path, or stays where it is when the path is empty.
  if (block == nullptr || distance - army.xmGetRadius() > 20.0f) {
    if (m_Path.m_iCount > 0) destination = NodePos(CAIP_Map::NearestPathPointIndex(PathNodes(), pos, 3.0f));
  } else {
    block->GetMapPos(&destination);
  }
  m_LastMovePos = MapPos();
  army.SetHeldBack(false);
  SendTo(army, destination);
}

void CAITactics_Army_Strategic1::SendTo(CAIP_Army& army, const MapPos& pos) {
  // Role, target and both order marks are written together, so that nothing left from an earlier
  // order is paired with the new position.
  army.m_bRole = 2;
  army.m_Target.mpPos = pos;
  army.m_Target.ucKind = kAIRefPosition;
  army.m_dwOrderedChanges = 0;
  army.m_dwOrderedWord = 0;
}

// ---- The debug text.

std::string CAITactics_Army_Strategic1::DebugText(int level) const {
  std::string text;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return text;
  if (m_bTeamGuide != 0) return "TeamGuide";
  army->GetDebugText(text, true);
  if (level >= 1) {
    const CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
    // Printed as the Lock value: -1 without any formation, 0 when the first formation is ready to
    // engage, 1 when it is not.
    int ready = -1;
    if (army->GetFormationCount() != 0) ready = army->m_Formations[0]->IsReadyToEngage(nullptr) ? 0 : 1;
    const DWORD since = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() - m_dwLastEngagedTime : 0;
    AppendFormat(text,
                 "(%d)%s, Army (%d)%s,  Defense,%d Lock,%d Aggr,%d Chase,%d (Surround,%.2f Forward,%.2f)\n",
                 static_cast<int>(GetHandle().id), GetClassName(), static_cast<int>(army->GetHandle().id),
                 army->GetName(), static_cast<int>(military != nullptr ? military->m_dwAttackWord : 0), ready,
                 static_cast<int>(army->m_bAggression), static_cast<int>(m_bMoveFreely),
                 static_cast<double>(m_fPowerRatio), static_cast<double>(m_fProbeRatio));
    AppendFormat(text, "Target %.0fxm  %s Dist %.0f Rat(%.2f/%.2f) D %d\n", static_cast<double>(m_fPathEndDistance),
                 m_bThreatStuck != 0 ? "ThreatStuck" : "FreeMove", static_cast<double>(m_fHoldDistance),
                 static_cast<double>(m_fProbeRatio), static_cast<double>(m_fRequiredRatio),
                 static_cast<int>(m_bSpecialMove));
    // The clock counts milliseconds, shown here as minutes and seconds: 125000 prints as (2,5).
    AppendFormat(text, "AttackIdle (%d,%d) force %s\n", static_cast<int>(since / 60000),
                 static_cast<int>(since % 60000 / 1000), m_bForce != 0 ? "true" : "false");
    const double ratio = m_fForward != 0.0f ? static_cast<double>(m_fSurround / m_fForward) : 0.0;
    AppendFormat(text, "Concentrate (%.0f / %.0f  DiffRat %.2f)\n", static_cast<double>(m_fSurround * 100.0f),
                 static_cast<double>(m_fForward * 100.0f), ratio);
    const bool home = GetHomeBase() != nullptr;
    const bool target = GetTarget() != nullptr;
    if (home && target) {
      if (m_eMode == kModeAttack)
        text += "Attack";
      else
        AppendFormat(text, " StrategicMove %s  tgt %d %d", StateName(m_eStrategicState),
                     static_cast<int>(m_StrategicPos.sp.x), static_cast<int>(m_StrategicPos.sp.y));
    } else {
      if (!home) text += "NoBase";
      if (!target) text += "NoTarget";
    }
    if (military != nullptr && military->m_bAttackMode != 0)
      AppendFormat(text, "\nArcadeAttack Phase,%d  ArmyRes %.0f  Attk,%.0f Adv %.0f Ret %.0f",
                   static_cast<int>(m_iArcadePhase), static_cast<double>(SumCosts(*army)),
                   static_cast<double>(m_fAttackValue), static_cast<double>(m_fAdvanceValue),
                   static_cast<double>(m_fRetreatValue));
    // Covers the saved slots only. The second number is the travel time for the threatened base
    // and -1 for the other kinds.
    for (int kind = 0; kind < kSavedSlots; ++kind) {
      CAIMassObject* object = SlotObject(kind);
      if (object == nullptr) continue;
      MapPos at;
      object->GetMapPos(&at);
      AppendFormat(text, "\n%s %3.0f  %.0f ( %d %d) %s", TargetKindName(static_cast<BYTE>(kind)),
                   static_cast<double>(m_aTargets[kind].fValue),
                   kind == kTargetThreatened ? static_cast<double>(m_aTargets[kind].fExtra) : -1.0,
                   static_cast<int>(at.sp.x), static_cast<int>(at.sp.y), kind == m_eTargetKind ? "Targeted" : "");
    }
  }
  text += "\n";
  // The state text goes in first, so when the limit is reached it is the power report that loses
  // its last lines.
  std::string bounded;
  AppendWholeLines(bounded, text, kReportLimit);
  AppendWholeLines(bounded, m_szPowerReport, kReportLimit);
  return bounded;
}

int CAITactics_Army_Strategic1::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  return AICopyDebugText(DebugText(1), buffer, size);
}

// ---- The record.

void CAITactics_Army_Strategic1::SerializePath(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  DWORD position = static_cast<DWORD>(m_Path.m_iPosition);
  DWORD limit = static_cast<DWORD>(m_Path.m_iLimit);
  SerializeValue(stream, position);
  SerializeValue(stream, limit);
  // The limit is stored but not adjustable: a stream made with another capacity is refused before
  // any node is read.
  if (loading && limit != static_cast<DWORD>(kPathCapacity)) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD count = AISerializeCount(stream, static_cast<DWORD>(m_Path.m_iCount), static_cast<DWORD>(kPathCapacity),
                                       static_cast<DWORD>(kWaypointNodeSavedSize), XXX_E_STREAMREAD);
  if (!loading) {
    for (WaypointNode* node = m_Path.m_pFirst; node != nullptr; node = node->next) {
      // Coordinates travel as unsigned 16-bit words and are cast back on loading, so negative
      // values survive: -1 is written as 65535 and read as -1 again.
      WORD x = static_cast<WORD>(node->x);
      WORD y = static_cast<WORD>(node->y);
      SerializeValue(stream, x);
      SerializeValue(stream, y);
      AISerializeEntityId(stream, node->map);
      AISerializeEntityId(stream, node->linkFrom);
      AISerializeEntityId(stream, node->linkTo);
    }
    return;
  }
  // Old nodes and indexes must go before the first append, or the loaded nodes would join the
  // existing ones.
  EmptyPath();
  for (DWORD i = 0; i < count; ++i) {
    WORD x = 0;
    WORD y = 0;
    EntityId map;
    EntityId from;
    EntityId to;
    SerializeValue(stream, x);
    SerializeValue(stream, y);
    AISerializeEntityId(stream, map);
    AISerializeEntityId(stream, from);
    AISerializeEntityId(stream, to);
    // The special x value tells a transport step from a plain cell. Each append call takes only
    // part of a node, so the remaining fields are filled in on the last node right afterwards.
    if (static_cast<SHORT>(x) == kTransportCell) {
      m_Path.AppendTransport(from, to);
      m_Path.m_pLast->map = map;
      m_Path.m_pLast->y = static_cast<SHORT>(y);
    } else {
      MapPos node;
      node.eidMap = map;
      node.sp = CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
      m_Path.AppendPos(node);
      m_Path.m_pLast->linkFrom = from;
      m_Path.m_pLast->linkTo = to;
    }
  }
  // The position is restored once all nodes are in place, and PathChanged is needed again because
  // EmptyPath announced the path while it was still empty.
  m_Path.m_iPosition = static_cast<LONG>(position);
  PathChanged();
}

void CAITactics_Army_Strategic1::SerializeBlockA(CXxxMemStream& stream) {
  // A fixed block in which each field has its own byte offset, the same for put and get. Offsets
  // without a field, such as 0 or 41 to 43, are written as zero. Moving an offset changes the
  // meaning of existing saves.
  BYTE bytes[kBlockBytes] = {};
  auto put = [&](std::size_t at, const void* value, std::size_t n) { std::memcpy(bytes + at, value, n); };
  auto get = [&](std::size_t at, void* value, std::size_t n) { std::memcpy(value, bytes + at, n); };
  if (stream.IsSaving()) {
    put(1, &m_eStrategicState, 1);
    put(4, &m_fHoldDistance, 4);
    put(8, &m_fProbeRatio, 4);
    put(12, &m_fRequiredRatio, 4);
    put(16, &m_fLookAheadLength, 4);
    put(20, &m_fPathEndDistance, 4);
    put(24, &m_iHoldNode, 4);
    put(28, &m_iArmyNode, 4);
    put(32, &m_fProbeRadius, 4);
    put(36, &m_fArmyRadius, 4);
    put(40, &m_bThreatStuck, 1);
    put(44, &m_nCounterUnits, 4);
    SerializeValue(stream, bytes, bytes + kBlockBytes);
    return;
  }
  SerializeValue(stream, bytes, bytes + kBlockBytes);
  BYTE state = 0;
  get(1, &state, 1);
  LONG hold = 0;
  LONG armyNode = 0;
  get(24, &hold, 4);
  get(28, &armyNode, 4);
  // The indexes are checked against the path loaded just before, so this block has to follow
  // SerializePath. Five nodes allow 0 to 4, and an empty path allows only 0.
  const LONG last = m_Path.m_iCount > 0 ? m_Path.m_iCount - 1 : 0;
  if (state > kStateRetreat || hold < 0 || hold > last || armyNode < 0 || armyNode > last)
    throw CXxxException(XXX_E_BADFORMAT);
  m_eStrategicState = state;
  get(4, &m_fHoldDistance, 4);
  get(8, &m_fProbeRatio, 4);
  get(12, &m_fRequiredRatio, 4);
  get(16, &m_fLookAheadLength, 4);
  get(20, &m_fPathEndDistance, 4);
  m_iHoldNode = hold;
  m_iArmyNode = armyNode;
  get(32, &m_fProbeRadius, 4);
  get(36, &m_fArmyRadius, 4);
  get(40, &m_bThreatStuck, 1);
  get(44, &m_nCounterUnits, 4);
}

void CAITactics_Army_Strategic1::SerializeBlockB(CXxxMemStream& stream) {
  // Built like the first block, with its own offsets. On loading, mode and phase are read into
  // locals and tested before any member of this block is changed.
  BYTE bytes[kBlockBytes] = {};
  auto put = [&](std::size_t at, const void* value, std::size_t n) { std::memcpy(bytes + at, value, n); };
  auto get = [&](std::size_t at, void* value, std::size_t n) { std::memcpy(value, bytes + at, n); };
  if (stream.IsSaving()) {
    put(4, &m_fSurround, 4);
    put(8, &m_fForward, 4);
    put(12, &m_bMoveFreely, 1);
    put(16, &m_eMode, 4);
    put(20, &m_bEngaged, 1);
    put(24, &m_dwLastEngagedTime, 4);
    put(28, &m_bForce, 1);
    put(29, &m_bArmyWanted, 1);
    put(32, &m_fAdvanceValue, 4);
    put(36, &m_fAttackValue, 4);
    put(40, &m_fRetreatValue, 4);
    put(44, &m_iArcadePhase, 4);
    SerializeValue(stream, bytes, bytes + kBlockBytes);
    return;
  }
  SerializeValue(stream, bytes, bytes + kBlockBytes);
  LONG mode = 0;
  LONG phase = 0;
  get(16, &mode, 4);
  get(44, &phase, 4);
  // A tactic saved before its first think has no mode yet (0).
  if ((mode != kModeInvalid && mode != kModeStrategicMove && mode != kModeAttack) || phase < 0 || phase > 2)
    throw CXxxException(XXX_E_BADFORMAT);
  get(4, &m_fSurround, 4);
  get(8, &m_fForward, 4);
  get(12, &m_bMoveFreely, 1);
  m_eMode = mode;
  get(20, &m_bEngaged, 1);
  get(24, &m_dwLastEngagedTime, 4);
  get(28, &m_bForce, 1);
  get(29, &m_bArmyWanted, 1);
  get(32, &m_fAdvanceValue, 4);
  get(36, &m_fAttackValue, 4);
  get(40, &m_fRetreatValue, 4);
  m_iArcadePhase = phase;
}

void CAITactics_Army_Strategic1::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  // One sequence serves both directions, so a field added, removed or moved here changes the
  // format for saving and loading alike.
  m_HomeBaseTimer.Serialize(stream);
  m_RetargetTimer.Serialize(stream);
  SerializeWeakReference(stream, m_hHomeBase);
  SerializeWeakReference(stream, m_hTarget);
  SerializeValue(stream, m_fPowerRatio);
  SerializeValue(stream, m_nReserved1);
  SerializeValue(stream, m_nEnemyCount);
  // The kind passes through a local, so that a value out of range is refused before it reaches the
  // member.
  BYTE kind = m_eTargetKind;
  SerializeValue(stream, kind);
  if (loading && kind > kTargetNone) throw CXxxException(XXX_E_BADFORMAT);
  m_eTargetKind = kind;
  for (int i = 0; i < kSavedSlots; ++i) {
    SerializeWeakReference(stream, m_aTargets[i].hObject);
    SerializeValue(stream, m_aTargets[i].fExtra);
    SerializeValue(stream, m_aTargets[i].fValue);
  }
  // Slots beyond the saved ones are not in the stream and start out empty until the next choice
  // fills them.
  if (loading)
    for (int i = kSavedSlots; i < kTargetSlots; ++i) m_aTargets[i] = SStrategicTarget();
  SerializePath(stream);
  AISerializeMapPosition(stream, m_LastMovePos);
  AISerializeMapPosition(stream, m_StrategicPos);
  m_AlliedPower.Serialize(stream);
  SerializeBlockA(stream);
  SerializeWeakReference(stream, m_hDropTarget);
  SerializeWeakReference(stream, m_hDropLanding);
  SerializeValue(stream, m_nDropCount);
  SerializeValue(stream, m_eDropPhase);
  SerializeValue(stream, m_nFailedRetargets);
  SerializeValue(stream, m_bSpecialMove);
  // The optional transporter destination is preceded by a word that says whether it follows;
  // values other than 0 and 1 are rejected.
  DWORD present = m_pDropTransport != nullptr ? 1 : 0;
  SerializeValue(stream, present);
  if (loading && present > 1) throw CXxxException(XXX_E_BADFORMAT);
  // Loading builds a new object for the player of the stream, while saving writes out the existing
  // one.
  if (present != 0) {
    if (loading)
      m_pDropTransport = AINew<CAIArmyTransporterDestination>(AIRequireStreamPlayer(stream), kAILoad, stream);
    else
      m_pDropTransport->SerializeState(stream);
  }
  SerializeBlockB(stream);
}

void CAITactics_Army_Strategic1::SerializeState(CXxxMemStream& stream) {
  // The base class part is written only when saving. On loading, the stream constructor has the
  // base class constructor read it, and a second read would shift every field after it.
  if (stream.IsSaving()) CAITactics_Army::SerializeState(stream);
  SaveLoad(stream);
}
