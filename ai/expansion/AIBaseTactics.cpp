/*
 * Runs three timed tactics of a computer player: one orders defences for a base, one sends workers
 * against nearby targets, one pairs detector tactics with places near armies that want detection.
 * Think drives each of them and starts over from the current state on each call. Bases, armies and
 * other tactics are held by handle or reference and looked up again when needed, so a lookup may
 * give null. Game facts and orders go through tables of function pointers, where a null entry
 * counts as zero, nothing found or no action. The loading constructors read the fields in the
 * order SerializeState writes them, so the two must change together.
 */
#include "ai/expansion/AIBaseTactics.h"

#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/expansion/AIBaseTacticsFacts.h"
#include "ai/expansion/AIExpansionFacts.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AIPReference.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {

AI_DEFINE_CREATOR(g_AIBaseDefenseCreator, CAITactics_BaseDefense);
AI_DEFINE_CREATOR(g_AIDarkWorkerProtectCreator, CAITactics_DarkWorkerProtect);
AI_DEFINE_CREATOR(g_AIDetectorControlCreator, CAITactics_DetectorControl);

constexpr char kGrasperArmy[] = "GrasperArmy";

// Looks the registration up by class name on the first call for T and keeps the result, even a
// null one. The class therefore has to be registered before anything asks for it.
template <typename T>
CAIClassRegistration* BaseTacticRegistrationOf() {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(T::AIClassName());
  return s_pRegistration;
}
// The same lookup, once per T, for the class type; a null found on the first call stays.
template <typename T>
CVirtualClassType* BaseTacticClassTypeOf() {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(T::AIClassName());
  return s_pClassType;
}

}  // namespace

// ---- Base defence.

CAITactics_BaseDefense::CAITactics_BaseDefense(CAIPlayer* player, CAIP_Base* base, DWORD interval) {
  InitThink(player, interval);
  Activate();
  // Without a base the handle stays empty, and Think gives up at its base check.
  m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle();
  if (base != nullptr) base->m_adwWords[0] = base->m_adwWords[1] = m_hSelf.id;
}

CAITactics_BaseDefense::CAITactics_BaseDefense(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  // The handle follows the part of the tactic base, as SerializeState writes it.
  SerializeReference(stream, m_hBase);
}

CAIClassRegistration* CAITactics_BaseDefense::GetAIClassRegistration() const { return BaseTacticRegistrationOf<CAITactics_BaseDefense>(); }
CVirtualClassType* CAITactics_BaseDefense::GetClassType() const { return BaseTacticClassTypeOf<CAITactics_BaseDefense>(); }

void CAITactics_BaseDefense::SerializeState(CXxxMemStream& stream) {
  // Reading is the loading constructor's work, so a stream that is not saving is left untouched.
  if (!stream.IsSaving()) return;
  CAITactics::SerializeState(stream);
  SerializeReference(stream, m_hBase);
}

_VirtualStruct* CAITactics_BaseDefense::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_BaseDefense>(stream);
}

CAIP_Base* CAITactics_BaseDefense::GetDefendedBase() const { return CAIHandle<CAIP_Base>(m_hBase).Get(); }

// Needs a player, which it uses unchecked; Think tests for one first.
void CAITactics_BaseDefense::RefillBaseUnits() {
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  if (world.pfnRefillUnits != nullptr) world.pfnRefillUnits(*m_pAIPlayer, GetDefendedBase());
}

// One pass of the base's defence: wait out the start of the game, refill the units, then order
// what is missing. The refill stands before the counts, so it also happens when no building is
// needed.
void CAITactics_BaseDefense::Think() {
  if (m_pAIPlayer == nullptr) return;
  CAIPlayer& player = *m_pAIPlayer;
  // Mode 1 holds the tactic back until the clock reaches 360000, any other mode until 300000.
  const DWORD wait = player.GetMode() == 1 ? kSelfPlayingWait : kScenarioWait;
  if (player.GetClock() < wait) return;
  CAIP_Base* base = GetDefendedBase();
  if (base == nullptr) return;
  const SAIExpansionWorld& expansion = AIGetExpansionWorld();
  const SAIExpansionStrategy strategy =
      expansion.pfnStrategy != nullptr ? expansion.pfnStrategy(player) : SAIExpansionStrategy();
  // A strategy without an expansion site stops the tactic; having no strategy at all does not.
  if (strategy.bHas && !strategy.bExpansionSite) return;
  RefillBaseUnits();
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  if (player.GetRace() == kAIRaceDaravezaz) {
    const SEntityType* special =
        expansion.pfnRaceEntry != nullptr ? expansion.pfnRaceEntry(player, kAIRaceDaravezaz, kSpecialEntry) : nullptr;
    // Planned buildings count as well as standing ones, so an order that is already planned for
    // the base is not given again on the next think.
    const DWORD have =
        world.pfnMembersAndPlansOfType != nullptr ? world.pfnMembersAndPlansOfType(player, base, special) : 0;
    if (special != nullptr && have == 0 && expansion.pfnOrderBuilding != nullptr)
      expansion.pfnOrderBuilding(player, special, base);
  }
  const DWORD count = world.pfnPlannedMembers != nullptr ? world.pfnPlannedMembers(player, base) : 0;
  const DWORD bases = world.pfnBaseCount != nullptr ? world.pfnBaseCount(player) : 0;
  // One defence is enough while the player has a single base, two per base after that. With one
  // planned here, a player with one base stops below, and a player with two bases orders another.
  const DWORD required = bases > 1 ? 2 : 1;
  if (count >= required) return;
  const SEntityType* defence = world.pfnDefenceType != nullptr ? world.pfnDefenceType(player, base) : nullptr;
  if (defence == nullptr) return;
  // A defence of this type already being prepared holds back a further order.
  if (expansion.pfnIsPreparing != nullptr && expansion.pfnIsPreparing(player, defence)) return;
  // At most one defence is ordered per think. The delay is then raised to 15000 if it was shorter;
  // a longer one is kept.
  if (expansion.pfnOrderBuilding != nullptr) expansion.pfnOrderBuilding(player, defence, base);
  // A wait of 15 s while the tactic is active.
  if (IsActive() && m_Timer.m_dwDelay < 15000) m_Timer.m_dwDelay = 15000;
}

// ---- Worker protection.

CAITactics_DarkWorkerProtect::CAITactics_DarkWorkerProtect(CAIPlayer* player, CAIP_Base* base) {
  InitThink(player, kInterval);
  Activate();
  m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle();
  // Without a military or an army the handle stays empty. Idle workers can still be sent at
  // targets then, but none is gathered into an army.
  if (CAIP_Military* military = AIGetMilitary(player)) {
    CAIP_Army* army = military->CreateArmy(kGrasperArmy);
    if (army != nullptr) {
      army->m_dwArmyFlags2 |= kArmyOptions;
      m_hArmy = army->GetHandle();
    }
  }
}

CAITactics_DarkWorkerProtect::CAITactics_DarkWorkerProtect(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  SerializeValue(stream, m_dwRecordWord);
  SerializeValue(stream, m_bCentred);
  // The byte is a flag, so a value above 1 means the stream does not fit this layout; loading ends
  // before the handles are read.
  if (m_bCentred > 1) throw CXxxException(XXX_E_BADFORMAT);
  SerializeReference(stream, m_hBase);
  SerializeReference(stream, m_hArmy);
}

CAIClassRegistration* CAITactics_DarkWorkerProtect::GetAIClassRegistration() const {
  return BaseTacticRegistrationOf<CAITactics_DarkWorkerProtect>();
}
CVirtualClassType* CAITactics_DarkWorkerProtect::GetClassType() const { return BaseTacticClassTypeOf<CAITactics_DarkWorkerProtect>(); }

void CAITactics_DarkWorkerProtect::SerializeState(CXxxMemStream& stream) {
  // Loading is done in the constructor; this writes and nothing else.
  if (!stream.IsSaving()) return;
  CAITactics::SerializeState(stream);
  SerializeValue(stream, m_dwRecordWord);
  SerializeValue(stream, m_bCentred);
  SerializeReference(stream, m_hBase);
  SerializeReference(stream, m_hArmy);
}

_VirtualStruct* CAITactics_DarkWorkerProtect::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_DarkWorkerProtect>(stream);
}

CAIP_Base* CAITactics_DarkWorkerProtect::GetProtectedBase() const { return CAIHandle<CAIP_Base>(m_hBase).Get(); }
CAIP_Army* CAITactics_DarkWorkerProtect::GetGrasperArmy() const { return CAIHandle<CAIP_Army>(m_hArmy).Get(); }

// Takes the members without a command out of the army. A member whose entity is gone counts as
// idle, and so does everyone when the command hook is missing.
void CAITactics_DarkWorkerProtect::ReleaseIdleGraspers() {
  CAIP_Army* army = GetGrasperArmy();
  if (army == nullptr) return;
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  // The leavers are collected first because LeaveArmy changes the army's chain, which the loop is
  // still walking.
  std::vector<CAIE_Army*> idle;
  for (const _VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    const bool busy = entity != nullptr && world.pfnHasCommand != nullptr && world.pfnHasCommand(entity);
    if (member != nullptr && !busy) idle.push_back(member);
  }
  for (CAIE_Army* member : idle) member->LeaveArmy();
}

// One pass: place the army once, drop its idle members, then go through the workers. Those with a
// command join the army, an attacker too far out is stopped, and at most one idle worker is sent
// at a target.
void CAITactics_DarkWorkerProtect::Think() {
  if (m_pAIPlayer == nullptr) return;
  CAIPlayer& player = *m_pAIPlayer;
  CAIP_Base* base = GetProtectedBase();
  // A base without members has nothing to protect, and the centring waits until it has some.
  if (base == nullptr || base->GetMemberCount() == 0) return;
  if (m_bCentred == 0) {
    // Marked before the army is looked up, so the centring is tried a single time even if there is
    // no army. The flag is saved, so a loaded game does not repeat it.
    m_bCentred = 1;
    MapPos centre;
    base->GetMapPos(&centre);
    if (CAIP_Army* army = GetGrasperArmy()) {
      army->m_Home.mpPos = centre;
      army->SetTarget(centre);
    }
  }
  // Runs before the workers are scanned, so that the members kept, plus those joining below, are
  // workers with a command.
  ReleaseIdleGraspers();
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  std::vector<SAIProtectWorker> workers;
  if (world.pfnProtectWorkers != nullptr) world.pfnProtectWorkers(player, base, workers);
  const SAIProtectWorker* sent = nullptr;
  SEntity* target = nullptr;
  for (const SAIProtectWorker& worker : workers) {
    if (worker.bHasCommand) {
      if (CAIP_Army* army = GetGrasperArmy())
        if (CAIE_Army* element = AIArmyElementOf(worker.pRecord, true)) element->JoinArmy(army);
      continue;
    }
    const float d = worker.fAnchorDistance;
    // The two limits differ to avoid switching back and forth: at distance 13 an idle worker is
    // not sent, yet one already attacking carries on until it is past 14. A distance of exactly 12
    // still allows sending.
    if (!worker.bAttacking) {
      if (d > kSendLimit) continue;
      float targetDistance = 0.0f;
      SEntity* found =
          world.pfnFindGraspTarget != nullptr ? world.pfnFindGraspTarget(player, worker, base, &targetDistance) : nullptr;
      if (found != nullptr && targetDistance <= kSendLimit) {
        // The first worker with a target within 12 is taken and the scan ends. Workers later in
        // the list are not looked at until the next think.
        sent = &worker;
        target = found;
        break;
      }
    } else if (d > kRecallLimit && worker.pEntity != nullptr) {
      // Calls back an attacker that has gone further than 14 from its anchor.
      player.RaiseStop(worker.pEntity);
    }
  }
  // The pointer leads into the workers vector, which must not change between the scan and this
  // point. Whenever it is set, the target is set too.
  if (sent != nullptr && sent->pEntity != nullptr) {
    Complexid aim;
    aim.kind = Complexid::KIND_ENTITY;
    aim.eid = target->Id;
    player.QueueUnitOrder(sent->pEntity, aim, 1, 0, 0);
  }
}

// ---- Detector control.

CAITactics_DetectorControl::CAITactics_DetectorControl(CAIPlayer* player) {
  InitThink(player, kInterval);
  Activate();
}

CAITactics_DetectorControl::CAITactics_DetectorControl(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  // The same call serves loading and saving; the direction comes from the stream.
  CAIPReference::SerializeList(stream, m_Detectors);
}

CAITactics_DetectorControl::~CAITactics_DetectorControl() { m_Detectors.DeleteAll(); }

CAIClassRegistration* CAITactics_DetectorControl::GetAIClassRegistration() const {
  return BaseTacticRegistrationOf<CAITactics_DetectorControl>();
}
CVirtualClassType* CAITactics_DetectorControl::GetClassType() const { return BaseTacticClassTypeOf<CAITactics_DetectorControl>(); }

void CAITactics_DetectorControl::SerializeState(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  CAITactics::SerializeState(stream);
  CAIPReference::SerializeList(stream, m_Detectors);
}

_VirtualStruct* CAITactics_DetectorControl::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_DetectorControl>(stream);
}

// Copies as much of the text as fits, ends it with a zero and returns the length without that
// zero. A size of 5 gives "CAIT" and 4, a size of 1 an empty text and 0; a null buffer or a size
// of 0 or less writes nothing.
int CAITactics_DetectorControl::GetDebugText(char* buffer, int size) const {
  static constexpr char kText[] = "CAITactics_DetectorControl\n";
  if (buffer == nullptr || size <= 0) return 0;
  int length = 0;
  for (; kText[length] != '\0' && length < size - 1; ++length) buffer[length] = kText[length];
  buffer[length] = '\0';
  return length;
}

// Asks the game for a detector tactic and keeps a reference to it, so that PickDetectorTactic can
// find it again. Returns null, with nothing added, if none was made.
CAITactics* CAITactics_DetectorControl::NewDetectorTactic() {
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  CAITactics* tactic = world.pfnNewDetectorTactic != nullptr ? world.pfnNewDetectorTactic(*m_pAIPlayer) : nullptr;
  if (tactic != nullptr) CAIPReference::Add(m_pAIPlayer, m_Detectors, tactic);
  return tactic;
}

CAIP* CAITactics_DetectorControl::NearestDetectionAnchor(const CAIP_Army* army) const {
  if (army == nullptr) return nullptr;
  CAIP* best = nullptr;
  // The limit shrinks to the best distance so far. Since the comparisons are strict, a place at
  // exactly 40 is out of reach.
  float limit = kAnchorReach;
  const CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  // The strategic army is measured first and wins ties: at distance 10 it is kept against a base
  // at 10 but gives way to one at 8.
  if (CAIP_Army* strategic = military != nullptr ? military->GetStrategicArmy() : nullptr) {
    const float d = strategic->xmGetDistFromAnother(*army);
    if (d < kAnchorReach) {
      best = strategic;
      limit = d;
    }
  }
  if (const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer))
    for (CAIP_Base* base : bases->GetBases()) {
      const float d = base->xmGetDistFromAnother(*army);
      if (d < limit) {
        best = base;
        limit = d;
      }
    }
  return best;
}

// Chooses the nearest tactic that has a detector army, or else one without an army, and stamps it
// with the current clock. Returns null when no tactic is free.
CAITactics* CAITactics_DetectorControl::PickDetectorTactic(const CAIP* anchor) {
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  const DWORD now = m_pAIPlayer->GetClock();
  CAITactics* nearest = nullptr;
  float nearestDistance = 0.0f;
  CAITactics* fallback = nullptr;
  for (const _VElement* node = m_Detectors.head; node != nullptr; node = node->next) {
    const auto* reference = static_cast<const CAIPReference*>(node);
    if (reference->IsDead()) break;
    auto* tactic = dynamic_cast<CAITactics*>(reference->GetTarget());
    IAIDetectorEscort* escort = tactic != nullptr && world.pfnEscortOf != nullptr ? world.pfnEscortOf(tactic) : nullptr;
    // A stamp equal to the clock means the tactic was already given to another anchor in this
    // pass, so it is passed over.
    if (escort == nullptr || escort->GetAssignedAt() == now) continue;
    if (escort->HasDetectorArmy()) {
      const float d = escort->DistanceToAnchor(anchor);
      // The null test lets the first candidate in; the starting distance of 0 would otherwise beat
      // all others.
      if (nearest == nullptr || d < nearestDistance) {
        nearest = tactic;
        nearestDistance = d;
      }
    } else {
      // Later ones overwrite earlier ones, so the last tactic without an army is the fallback.
      fallback = tactic;
    }
  }
  // An existing detector army wins at any distance; the fallback serves when there is none.
  CAITactics* result = nearest != nullptr ? nearest : fallback;
  if (IAIDetectorEscort* escort = result != nullptr && world.pfnEscortOf != nullptr ? world.pfnEscortOf(result) : nullptr)
    escort->SetAssignedAt(now);
  return result;
}

// Gives each anchor a tactic in chain order, so earlier anchors choose first. When all known
// tactics are taken, a new one is requested.
void CAITactics_DetectorControl::AssignDetectors(const _VElementChain& anchors) {
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  for (const _VElement* node = anchors.head; node != nullptr; node = node->next) {
    const auto* reference = static_cast<const CAIPReference*>(node);
    if (reference->IsDead()) break;
    CAIP* anchor = reference->GetTarget();
    CAITactics* detector = PickDetectorTactic(anchor);
    if (detector == nullptr) detector = NewDetectorTactic();
    IAIDetectorEscort* escort = detector != nullptr && world.pfnEscortOf != nullptr ? world.pfnEscortOf(detector) : nullptr;
    if (escort != nullptr) escort->SetEscorted(anchor);
  }
}

// Orders the race's detector source when the player owns none. The entry number depends on the
// race, and a race outside the three cases orders nothing.
void CAITactics_DetectorControl::EnsureDetectorSupply() {
  CAIPlayer& player = *m_pAIPlayer;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  int entry = 0;
  switch (player.GetRace()) {
    case kAIRaceHuman: entry = 36; break;
    case kAIRaceHorde: entry = 44; break;
    case kAIRaceDaravezaz: entry = 35; break;
    default: return;
  }
  const SEntityType* type = world.pfnRaceEntry != nullptr ? world.pfnRaceEntry(player, player.GetRace(), entry) : nullptr;
  if (type == nullptr) return;
  const WORD owned = world.pfnCountOwned != nullptr ? world.pfnCountOwned(player, type) : 0;
  // The null base leaves the order tied to no particular base.
  if (owned == 0 && world.pfnOrderBuilding != nullptr) world.pfnOrderBuilding(player, type, nullptr);
}

void CAITactics_DetectorControl::Think() {
  if (m_pAIPlayer == nullptr) return;
  CAIPlayer& player = *m_pAIPlayer;
  // Done before the chain is walked: PickDetectorTactic stops at the first dead reference, so one
  // left in front would hide the tactics behind it.
  CAIPReference::Purge(m_Detectors);
  const SAIBaseTacticsWorld& world = AIGetBaseTacticsWorld();
  const SAIExpansionWorld& expansion = AIGetExpansionWorld();
  _VElementChain anchors;
  DWORD asked = 0;
  if (CAIP_Military* military = AIGetMilitary(&player))
    for (const _VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
      const CAIP_Army* army = CAIP_Military::ArmyOf(node);
      if (army == nullptr || world.pfnWantsDetector == nullptr || !world.pfnWantsDetector(army)) continue;
      // Counted before an anchor is looked for, so an army with no anchor in reach still causes
      // the supply to be ordered below.
      ++asked;
      if (CAIP* anchor = NearestDetectionAnchor(army)) CAIPReference::Add(m_pAIPlayer, anchors, anchor);
    }
  // The race-1 record's entries are read for every race.
  auto ownsRace1 = [&](int entry) {
    const SEntityType* type = expansion.pfnRaceEntry != nullptr ? expansion.pfnRaceEntry(player, kAIRaceHorde, entry) : nullptr;
    return type != nullptr && expansion.pfnCountOwned != nullptr && expansion.pfnCountOwned(player, type) > 0;
  };
  // Supply and escort have separate triggers. A wanting army sets off both; without one, owning
  // entry 35 leads to the supply check and owning entry 20 to the escort.
  if (asked != 0 || ownsRace1(35)) EnsureDetectorSupply();
  if (asked != 0 || ownsRace1(20)) {
    // Keeps at least one detector tactic ready even when the anchor chain is empty, in which case
    // the assignment below does nothing.
    if (m_Detectors.head == nullptr) NewDetectorTactic();
    AssignDetectors(anchors);
  }
  // The references lasted for this pass only; they are deleted after the assignment has read them,
  // and the next think collects new ones.
  anchors.DeleteAll();
}
