/*
 * Runs a summoned raider through a cycle of resting at home and raging at an enemy base. While the
 * tactic's army is empty, a cooperative spell tactic is created and awaited; its intruder then
 * moves into this army and the state becomes regenerating. From there each think either shifts it
 * out to a raid base or, once raging, shifts it back, and an emptied army starts the summoning
 * again. Every question and order to the game goes through one shared table of function pointers,
 * which can be replaced entry by entry. New units arrive separately through an event callback that
 * fills the companion army.
 */
#include "ai/army/AITacticsPlaneShift.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsCooperativeSpell.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIPlaneShiftCreator, CAITactics_PlaneShift);

constexpr const char* kAIPlaneShiftStateNames[CAITactics_PlaneShift::kStateCount] = {"Idle", "Regenerating",
                                                                                     "Raging"};
// A base qualifies with this many entities (twice its count for a race-2
// owner).
constexpr DWORD kAIRaidLeastEntities = 10;

// ---- The game's answers.
bool GameShiftTypeEnabled(const CAIPlayer* player, const SEntityType* type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  return check != nullptr && type != nullptr && check->IsTypeAllowedForPlayer(type);
}
DWORD GameShiftPending(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwnedGoals(type) : 0;
}
// Owned entities include those still in production, so the goals are taken off: 3 owned with 1
// pending gives 2 finished. The comparison keeps the unsigned subtraction from wrapping when the
// pending count is the larger.
DWORD GameShiftFinished(const CAIPlayer* player, const SEntityType* type) {
  if (player == nullptr || type == nullptr) return 0;
  const DWORD all = player->CountOwned(type);
  const DWORD pending = player->CountOwnedGoals(type);
  return all > pending ? all - pending : 0;
}
void GameShiftProduce(CAIPlayer* player, const SEntityType* type) {
  if (CAIP_Production* production = AIGetProduction(player))
    (void)production->PlanProduction(type, nullptr, 0, nullptr, nullptr);
}
bool GameShiftSlotOrder(const SEntity* entity) {
  return entity != nullptr && g_pACommand != nullptr && g_pACommand->CountOrderCommands(entity) != 0;
}
// The spell slot of the shift and the order option it is cast with.
constexpr DWORD kAIShiftSpell = 3;
constexpr DWORD kAIShiftOption = 4;
void GameShiftCastAt(CAIPlayer* player, SEntity* unit, const MapPos& pos) {
  if (player == nullptr || unit == nullptr) return;
  Complexid target;
  target.AssignMapPos(pos);
  (void)player->QueueUnitOrder(unit, target, kAIShiftSpell, kAIShiftOption, 1);
}
void GameShiftUnitMode(CAIPlayer* player, SEntity* unit, BYTE a, BYTE b, BYTE c) {
  if (player != nullptr && unit != nullptr) (void)player->QueueUnitMode(unit, a, b, c);
}
// The member count decides: a base with 9 members gets no entry, one with 10 gets one. A base
// without a first member is turned down before counting.
DWORD GameShiftRaidEntries(const CAIPlayer*, const CAIP_BaseEnemy* base) {
  if (base == nullptr || base->GetFirstMember() == nullptr) return 0;
  return base->GetMemberCount() >= kAIRaidLeastEntities ? 1 : 0;
}
MapPos GameShiftRaidPosition(const CAIPlayer*, const CAIP_BaseEnemy* base) {
  MapPos pos;
  if (base != nullptr) base->GetMapPos(&pos);
  return pos;
}

const SAIPlaneShiftFacts kGameShiftFacts = {&GameShiftTypeEnabled, &GameShiftFinished,    &GameShiftPending,
                                            &GameShiftProduce,     &GameShiftSlotOrder,   &GameShiftCastAt,
                                            &GameShiftUnitMode,    &GameShiftRaidEntries, &GameShiftRaidPosition};
// One table for the whole program, not one per player or tactic; a replaced entry affects every
// plane-shift tactic at once.
SAIPlaneShiftFacts g_AIShiftFacts = kGameShiftFacts;

// Types are compared by their unique id, not by pointer. A missing type or entity counts as no
// match, so callers may pass null entities.
bool IsOfEntry(const CAIPlayer* player, const SEntity* entity, int entry) {
  const SEntityType* type = AIRaceType(player, kAIRaceHorde, entry);
  return type != nullptr && entity != nullptr && entity->pType != nullptr &&
         entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId;
}

CAIP* MainBaseOf(const CAIPlayer* player) {
  const CAIP_BaseList* bases = AIGetBaseList(player);
  return bases != nullptr ? bases->GetMainBase() : nullptr;
}

void SetAlwaysSelf(const CAIPlayer* player, SEntity* intruder, BYTE on) {
  SAIEntity* record = player != nullptr && intruder != nullptr ? player->GetBoundRecord(intruder) : nullptr;
  if (CAIE_Mover* mover = AIMoverOf(record)) mover->m_Micro.m_bAlwaysSelf = on;
}

// Home and target get the same object, so the army has a single place to be, whether it is resting
// or raging.
void PointAt(CAIP_Army& army, const CXxxObjectHandle& object, BYTE kind) {
  for (SAIArmyRef* ref : {&army.m_Home, &army.m_Target}) {
    ref->hObject = object;
    ref->ucKind = kind;
  }
}
}  // namespace

void AISetPlaneShiftFacts(const SAIPlaneShiftFacts* facts) {
  // Starts from the game's own answers each time, so entries set by an earlier call do not linger;
  // a null argument therefore restores the full table.
  g_AIShiftFacts = kGameShiftFacts;
  if (facts == nullptr) return;
  const SAIPlaneShiftFacts& f = *facts;
  if (f.pfnTypeEnabled != nullptr) g_AIShiftFacts.pfnTypeEnabled = f.pfnTypeEnabled;
  if (f.pfnFinished != nullptr) g_AIShiftFacts.pfnFinished = f.pfnFinished;
  if (f.pfnPending != nullptr) g_AIShiftFacts.pfnPending = f.pfnPending;
  if (f.pfnPlanProduction != nullptr) g_AIShiftFacts.pfnPlanProduction = f.pfnPlanProduction;
  if (f.pfnHasSlotOrder != nullptr) g_AIShiftFacts.pfnHasSlotOrder = f.pfnHasSlotOrder;
  if (f.pfnCastAt != nullptr) g_AIShiftFacts.pfnCastAt = f.pfnCastAt;
  if (f.pfnUnitMode != nullptr) g_AIShiftFacts.pfnUnitMode = f.pfnUnitMode;
  if (f.pfnRaidEntries != nullptr) g_AIShiftFacts.pfnRaidEntries = f.pfnRaidEntries;
  if (f.pfnRaidPosition != nullptr) g_AIShiftFacts.pfnRaidPosition = f.pfnRaidPosition;
}
const SAIPlaneShiftFacts& AIPlaneShiftFacts() { return g_AIShiftFacts; }

// ---- The counting token.

void CAICountingToken::Count(int step) const {
  if (m_pPlayer == nullptr) return;
  const auto move = [step](DWORD& counter) {
    if (step > 0)
      ++counter;
    else if (counter > 0)
      --counter;
  };
  if ((m_dwFlags & kFlagExpansion) != 0)
    if (auto* expansion = dynamic_cast<CAITactics_SkirmishExpand1*>(
            m_pPlayer->FindThinkNode(CAITactics_SkirmishExpand1::AIClassName())))
      move(expansion->m_dwDisabled);
  if ((m_dwFlags & kFlagAttack) != 0)
    if (CAIP_Military* military = AIGetMilitary(m_pPlayer)) move(military->m_dwAttackWord);
}

void CAICountingToken::Acquire(CAIPlayer* player, DWORD flags) {
  // A token that already holds flags ignores a second request, so it never raises a counter twice.
  // Flags outside the mask are dropped: 7 is stored as 6.
  if (m_dwFlags != 0) return;
  m_pPlayer = player;
  m_dwFlags = flags & kAllFlags;
  Count(1);
}

void CAICountingToken::Release() {
  // The counters must be lowered before the flags are cleared, because the count reads the flags
  // to know which ones to touch. A repeated release finds no flags and changes nothing.
  Count(-1);
  m_dwFlags = 0;
}

void CAICountingToken::Serialize(CXxxMemStream& stream, CAIPlayer* player) {
  DWORD flags = m_dwFlags;
  SerializeValue(stream, flags);
  if (stream.IsSaving()) return;
  // The flags are stored only after this check, so a refused record leaves the token as it was.
  if ((flags & ~kAllFlags) != 0) throw CXxxException(XXX_E_BADFORMAT);
  m_dwFlags = flags;
  m_pPlayer = player;
}

// ---- The intruder.

CAITactics_PlaneShift::CAITactics_PlaneShift(CAIPlayer* player, DWORD activationTime, bool token)
    : CAITactics_Army(player, nullptr, kThinkInterval) {
  Activate();
  if (CAIP_Military* military = AIEnsureMilitary(player)) {
    AttachArmy(military->CreateTacticArmy(kArmyName));
    // An army of this name that already exists is reused, and a new one is made only when the
    // search fails.
    CAIP_Army* lings = military->FindArmy(kLingsName);
    if (lings == nullptr) lings = military->CreateTacticArmy(kLingsName);
    m_hLings = ::GetHandle(lings);
  }
  m_MinionLink.Subscribe(kAIListenerCallbacks, this, &MinionCallback);
  const CAIP_Settings* settings = AIGetSettings(player);
  m_dwActivationTime =
      settings != nullptr ? static_cast<DWORD>(settings->ScaleTime(activationTime)) : activationTime;
  if (token) m_Token.Acquire(player, kTokenFlags);
}

CAITactics_PlaneShift::CAITactics_PlaneShift(SAILoad, CXxxMemStream& stream) : CAITactics_Army(kAILoad, stream) {
  // When a constructor throws, the destructor of this class does not run but those of its members
  // do. The token's destructor would then lower counters that this object never raised, so the
  // flags are dropped first.
  try {
    SaveLoad(stream);
  } catch (...) {
    m_MinionLink.Unsubscribe();
    // A token read before the record broke off raised nothing here.
    m_Token.Forget();
    throw;
  }
}

CAITactics_PlaneShift::~CAITactics_PlaneShift() {
  m_MinionLink.Unsubscribe();
  // The token's own destructor releases again afterwards, which does nothing because the flags are
  // already clear.
  m_Token.Release();
}

CAIClassRegistration* CAITactics_PlaneShift::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_PlaneShift::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_PlaneShift::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_PlaneShift>(stream);
}

const char* CAITactics_PlaneShift::StateName(DWORD state) {
  return state < kStateCount ? kAIPlaneShiftStateNames[state] : "Invalid";
}

CAITactics_CooperativeSpell* CAITactics_PlaneShift::GetCooperative() const {
  return CAIHandle<CAITactics_CooperativeSpell>(m_hCooperative).Get();
}

CAIP_Army* CAITactics_PlaneShift::GetLings() const { return CAIHandle<CAIP_Army>(m_hLings).Get(); }

// Walks the army in list order and returns the first member whose type matches. Null means that
// there is no army or no such member, and callers must expect it.
SEntity* CAITactics_PlaneShift::GetIntruder() const {
  const CAIP_Army* army = GetArmy();
  if (army == nullptr) return nullptr;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next)
    if (const CAIE_Army* member = CAIP_Army::MemberOf(node))
      if (SEntity* entity = member->GetEntity(); IsOfEntry(m_pAIPlayer, entity, kIntruderEntry)) return entity;
  return nullptr;
}

bool CAITactics_PlaneShift::IsBusy(const CAIP_Army& army) const {
  // Blocks for 2000 ms after a cast even if no order shows in a slot: a cast at 10000 keeps the
  // army busy at 11999 and frees it at 12000, provided no member then has an order.
  if (GetTime() - m_dwLastCast < kBusyTime) return true;
  for (_VElement* node = army.GetElements().head; node != nullptr; node = node->next)
    if (const CAIE_Army* member = CAIP_Army::MemberOf(node))
      if (g_AIShiftFacts.pfnHasSlotOrder(member->GetEntity())) return true;
  return false;
}

// Answers whether the shift can be cast and, as a side effect, starts what it needs. The think
// that plans the production still gets false; a later one gets true once the type is enabled.
bool CAITactics_PlaneShift::IsCastReady() {
  const SEntityType* cast = AIRaceType(m_pAIPlayer, kAIRaceHorde, kCastEntry);
  if (cast == nullptr) return false;
  if (g_AIShiftFacts.pfnTypeEnabled(m_pAIPlayer, cast)) return true;
  const SEntityType* building = AIRaceType(m_pAIPlayer, kAIRaceHorde, kCastBuildingEntry);
  // The pending test keeps the repeated thinks from planning the same item again while it is being
  // made.
  if (building != nullptr && g_AIShiftFacts.pfnFinished(m_pAIPlayer, building) != 0 &&
      g_AIShiftFacts.pfnPending(m_pAIPlayer, cast) == 0)
    g_AIShiftFacts.pfnPlanProduction(m_pAIPlayer, cast);
  return false;
}

void CAITactics_PlaneShift::CastAt(const MapPos& pos) {
  // An invalid position is refused before anything changes, so the army keeps its role and the
  // busy time does not start.
  if (!pos.IsValid()) return;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // Replaces the attack role that the caller set earlier in the same think. The next think that is
  // not busy sets the attack role again.
  army->m_bRole = kAIArmyRoleHalted;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (!IsOfEntry(m_pAIPlayer, entity, kIntruderEntry)) continue;
    m_dwLastCast = GetTime();
    g_AIShiftFacts.pfnCastAt(m_pAIPlayer, entity, pos);
  }
}

// Builds a list in which a base may stand more than once and draws one index from it, so the
// number of entries is the base's weight. If nothing qualifies, the last non-null enemy base is
// raided instead; null comes back only when there is no base list or no enemy base.
CAIP_BaseEnemy* CAITactics_PlaneShift::ChooseRaidBase() {
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (bases == nullptr) return nullptr;
  const std::vector<CAIP_BaseEnemy*>& enemies = bases->GetEnemyBases();
  std::vector<CAIP_BaseEnemy*> entries;
  CAIP_BaseEnemy* last = nullptr;
  for (CAIP_BaseEnemy* base : enemies) {
    if (base == nullptr) continue;
    last = base;
    const DWORD count = g_AIShiftFacts.pfnRaidEntries(m_pAIPlayer, base);
    // At most two entries per base are taken, whatever the table answers. With A entered twice and
    // B once, the draw is over 3: indexes 0 and 1 give A, 2 gives B.
    for (DWORD i = 0; i < count && i < 2; ++i) entries.push_back(base);
  }
  if (entries.empty()) return last;
  return entries[m_pAIPlayer->Random(static_cast<DWORD>(entries.size()))];
}

// Keeps the intruder at the main base and leaves for a raid when the shift is ready and mana
// suffices. The home part runs on every call; each early return after it leaves the state at
// regenerating, so the departure is tried again in a later think.
void CAITactics_PlaneShift::Regenerate(CAIP_Army& army, SEntity* intruder, bool ready) {
  army.m_bRole = kAIArmyRoleAttack;
  g_AIShiftFacts.pfnUnitMode(m_pAIPlayer, intruder, 0, 2, 0);
  SetAlwaysSelf(m_pAIPlayer, intruder, 0);
  if (CAIP* base = MainBaseOf(m_pAIPlayer)) {
    PointAt(army, base->GetHandle(), kAIRefEntityAlt);
    if (auto* mass = dynamic_cast<CAIMassObject*>(base)) mass->GetMapPos(&m_HomePos);
    m_fHomeDistance = intruder != nullptr ? MapPos::CellDistance(intruder->mpPos, m_HomePos) : 0.0f;
    // The army is held back only while the intruder is more than 5 cells from home; without an
    // intruder the distance is 0 and the hold is lifted.
    army.SetHeldBack(m_fHomeDistance > kHomeDistance);
  }
  if (!ready || intruder == nullptr || intruder->fMana < kShiftMana) return;
  CAIP_BaseEnemy* raided = ChooseRaidBase();
  if (raided == nullptr) return;
  const MapPos pos = g_AIShiftFacts.pfnRaidPosition(m_pAIPlayer, raided);
  if (!pos.IsValid()) return;
  m_hRaidBase = raided->GetHandle();
  m_RaidPos = pos;
  // The hit points at departure are the yardstick for the return, so they are recorded before the
  // cast.
  m_fArrivalHitPoints = intruder->fHp;
  CastAt(pos);
  m_dwState = kStateRaging;
}

// Holds the army on the raided base until that base is gone or the intruder is worn down, then
// casts the shift towards home.
void CAITactics_PlaneShift::Rage(CAIP_Army& army, SEntity* intruder) {
  army.m_bRole = kAIArmyRoleAttack;
  CAIP* raided = AIObjectOf(m_hRaidBase);
  PointAt(army, m_hRaidBase, kAIRefObject6);
  g_AIShiftFacts.pfnUnitMode(m_pAIPlayer, intruder, 0, 1, 1);
  SetAlwaysSelf(m_pAIPlayer, intruder, 1);
  // Both limits must be passed while the base still exists. Having left with 800 hit points, the
  // intruder returns below 600 with mana under 175; with 590 hit points and 175 mana it stays. If
  // the handle no longer resolves, it goes home whatever its condition.
  if (raided != nullptr &&
      !(intruder != nullptr && intruder->fHp < kLeaveHitPoints * m_fArrivalHitPoints && intruder->fMana < kLeaveMana))
    return;
  auto* base = dynamic_cast<CAIMassObject*>(MainBaseOf(m_pAIPlayer));
  // Without a main base there is nowhere to shift to, so the state stays raging and the next free
  // think tries again.
  if (base == nullptr) return;
  MapPos home;
  base->GetMapPos(&home);
  CastAt(home);
  m_dwState = kStateRegenerating;
}

void CAITactics_PlaneShift::Think() {
  if (GetTime() < m_dwActivationTime) return;
  // Asked even while no intruder exists, so the production that the shift needs can be started
  // during the summoning.
  const bool ready = IsCastReady();
  CAIP_Army* army = GetArmy();
  if (army != nullptr && army->GetMemberCount() != 0) {
    if (IsBusy(*army)) return;
    SEntity* intruder = GetIntruder();
    if (m_dwState == kStateRegenerating)
      Regenerate(*army, intruder, ready);
    else if (m_dwState == kStateRaging)
      Rage(*army, intruder);
    return;
  }
  // Reached only with no army or an empty one, so losing the last member ends a rage or a rest and
  // leads back to the summoning.
  m_dwState = kStateIdle;
  CAITactics_CooperativeSpell* cooperative = GetCooperative();
  if (cooperative == nullptr) {
    m_hCooperative = AINew<CAITactics_CooperativeSpell>(m_pAIPlayer, m_pAIPlayer, 0u)->GetHandle();
    // The new spell tactic works through its own thinks; this one only checks on it from the next
    // think on.
    return;
  }
  if (!cooperative->IsCompleted()) return;
  // The token covers the wait for the first completed summoning. It is not acquired again, so
  // later rounds release an empty token without effect.
  m_Token.Release();
  if (CAIP_Army* summoned = cooperative->GetArmy(); summoned != nullptr && army != nullptr) {
    // The members are collected first because joining another army changes the list being walked.
    std::vector<CAIE_Army*> moving;
    for (_VElement* node = summoned->GetElements().head; node != nullptr; node = node->next)
      if (CAIE_Army* member = CAIP_Army::MemberOf(node); member != nullptr &&
                                                         IsOfEntry(m_pAIPlayer, member->GetEntity(), kIntruderEntry))
        moving.push_back(member);
    for (CAIE_Army* member : moving) member->JoinArmy(army);
  }
  // Set even if no member came over. The next think then finds the army empty, falls back to idle
  // and, with the handle cleared, creates a new spell tactic.
  m_dwState = kStateRegenerating;
  // Deleted only after its units have joined this army, as its own army is still needed for the
  // walk above.
  cooperative->Delete();
  m_hCooperative = CXxxObjectHandle();
}

void CAITactics_PlaneShift::JoinLings(SAIEntity* record) {
  CAIE_Army* element = AIArmyElementOf(record, false);
  CAIP_Army* lings = GetLings();
  if (element == nullptr || lings == nullptr) return;
  element->JoinArmy(lings);
  g_AIShiftFacts.pfnUnitMode(m_pAIPlayer, record->pEntity, 0, 1, 1);
}

// Only units of the minion type with an army element are considered. One less than 10 cells from
// the intruder joins the companion army even if another army already has it; farther away, or with
// no intruder, it joins only if it has no army.
void CAITactics_PlaneShift::OnNewUnit(SAIEntity* record) {
  CAIE_Army* element = record != nullptr ? AIArmyElementOf(record, false) : nullptr;
  if (element == nullptr || !IsOfEntry(m_pAIPlayer, record->pEntity, kMinionEntry)) return;
  const SEntity* intruder = GetIntruder();
  if (intruder != nullptr && intruder->mpPos.IsValid() &&
      MapPos::CellDistance(intruder->mpPos, record->pEntity->mpPos) < kMinionDistance) {
    JoinLings(record);
    return;
  }
  if (element->GetUnitArmy() == nullptr) JoinLings(record);
}

// A static function has no object, so the tactic is taken from the link's owner; a link without a
// matching owner is ignored.
void CAITactics_PlaneShift::MinionCallback(CAIEventLink* link, void* data, DWORD) {
  auto* tactic = link != nullptr ? dynamic_cast<CAITactics_PlaneShift*>(link->m_pOwner) : nullptr;
  if (tactic != nullptr) tactic->OnNewUnit(static_cast<SAIEntity*>(data));
}

void CAITactics_PlaneShift::PrintText(std::string& text) const {
  const SEntity* intruder = GetIntruder();
  const CellPos at = intruder != nullptr ? CellPos{intruder->mpPos.sp.x, intruder->mpPos.sp.y, intruder->mpPos.sp.level}
                                         : CellPos{0, 0, 0};
  // The activation time is printed in minutes: 300000 ms appears as 5.0. Without an intruder the
  // position reads 0, 0 0.
  AIAppendDebugFormat(text, "PlaneShiftIntruder Time %.1f  %s at %d, %d %d (Coop %d) %d %d (%.1f)",
                      static_cast<double>(static_cast<float>(m_dwActivationTime) * (1.0f / 60000.0f)),
                      StateName(m_dwState), static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.level),
                      GetCooperative() != nullptr ? 1 : 0, static_cast<int>(m_HomePos.sp.x),
                      static_cast<int>(m_HomePos.sp.y), static_cast<double>(m_fHomeDistance));
}

int CAITactics_PlaneShift::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintText(text);
  return AICopyDebugText(text, buffer, size);
}

// One routine serves both directions, so the order of these calls is the record's layout and
// changing it makes existing records unreadable. The army-tactic part must come first, in saving
// as in loading.
void CAITactics_PlaneShift::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_dwLastCast);
  SerializeValue(stream, m_dwActivationTime);
  // The second copy goes through a local, so on loading it is read to keep the stream in step and
  // then dropped; the first copy is the one kept.
  DWORD again = m_dwActivationTime;
  SerializeValue(stream, again);
  SerializeValue(stream, m_dwState);
  if (loading && m_dwState >= kStateCount) throw CXxxException(XXX_E_BADFORMAT);
  SerializeWeakReference(stream, m_hRaidBase);
  SerializeWeakReference(stream, m_hCooperative);
  SerializeWeakReference(stream, m_hLings);
  AISerializeMapPosition(stream, m_RaidPos);
  m_Token.Serialize(stream, m_pAIPlayer);
  // The callback and owner are passed in again because a function or object address from a record
  // would mean nothing in a new run.
  m_MinionLink.Serialize(stream, kAIListenerCallbacks, this, &MinionCallback);
  SerializeValue(stream, m_fArrivalHitPoints);
  AISerializeMapPosition(stream, m_HomePos);
  SerializeValue(stream, m_fHomeDistance);
  WriteCheckWord(stream);
}

void CAITactics_PlaneShift::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Army::SerializeState(stream);
  SaveLoad(stream);
}
