/*
 * Runs a battle as a state machine: Setup builds two teams of unplaced records, and the following
 * Think calls create their entities, measure the initial strength and watch the fight until
 * Finish. Teams hold entity ids and look them up again at each use, so a unit that disappears in
 * the fight drops out of the sums. The losses are fractions of the initial strength, so that must
 * be measured after placing and before the fight. The reply buffer stays the caller's and is
 * written once, at the end, so it must remain valid until the state is eIdle again.
 */
#include "ai/service/AISimulateBattle.h"

#include <algorithm>
#include <cstring>

#include "ai/AIBattleSimulation.h"
#include "ai/analysis/AIMilitaryPower.h"
#include "ai/economy/AINearWalks.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

AI_DEFINE_CREATOR(g_AISimulateBattleCreator, CAITactics_SimulateBattle);
AI_DEFINE_CREATOR(g_AISimulateBattleTeamCreator, CAITactics_SimulateBattle::CTeam);

// Bytes of a saved unit record: entity id, type index, type id, placed.
constexpr DWORD kSavedUnitBytes = kAIEntityIdBytes + 4 + 4 + 1;

// Null covers both a unit still waiting for its place and one whose creation failed: the latter is
// marked placed but keeps entity id 0.
SEntity* LookupUnit(const SAIBattleUnit& unit) {
  if (unit.bPlaced == 0 || g_pEntityManager == nullptr || unit.eid.uqId == 0) return nullptr;
  return g_pEntityManager->Lookup(unit.eid);
}

// A unit that has begun to die no longer counts, even while its entity is still in the table.
// Accepts null, so callers can pass a lookup result directly.
bool IsLiving(const SEntity* entity) {
  if (entity == nullptr || entity->Id.uqId == 0 || entity->DeadTime != 0) return false;
  return g_pCADie == nullptr || !g_pCADie->IsDying(entity);
}

void SerializeStrength(CXxxMemStream& stream, SAIBattleStrength& strength) {
  SerializeValue(stream, strength.lCount);
  SerializeValue(stream, strength.fHp);
  SerializeValue(stream, strength.fValue);
}

// Tests an id by building a position on it: only an id that names a map yields a grid.
bool IsMapId(const EntityId& id) {
  MapPos pos;
  pos.FromCell(id, 0, 0);
  return id.uqId != 0 && pos.GetMapGrid() != nullptr;
}

// The map of entity slot 2: the slot's entity when it is a map entity, else
// the map it stands on; without either the first map entity of the table.
EntityId BattleMapId() {
  const SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  if (table == nullptr) return EntityId();
  if (IsMapId(table[2].Id)) return table[2].Id;
  if (table[2].Id.uqId != 0 && IsMapId(table[2].mpPos.eidMap)) return table[2].mpPos.eidMap;
  // The highest slot is itself in use, hence the + 1; the minimum keeps the walk inside the table.
  // Slot 0 is not looked at.
  const DWORD end = std::min<DWORD>(g_pEntityManager->GetHighestSlot() + 1, kEntityTableSize);
  for (DWORD slot = 1; slot < end; ++slot)
    if (IsMapId(table[slot].Id)) return table[slot].Id;
  return EntityId();
}

// Writes the lowest byte first whatever the byte order of the machine: 150000 (0x000249F0) becomes
// F0 49 02 00.
void PutReplyWord(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

// Sends the bit pattern of the float, not a converted number: 1.0 goes out as 00 00 80 3F.
void PutReplyFloat(BYTE* out, float value) {
  DWORD word = 0;
  std::memcpy(&word, &value, sizeof(word));
  PutReplyWord(out, word);
}

}  // namespace

// ---- Type queries.

float CAITypeStats::MaxWeaponRange(const SEntityType* type) {
  // Starting at 0 puts types without weapons, and a null type, within the very first range limit
  // of PlaceOne.
  float range = 0.0f;
  if (type == nullptr || !type->AttackShell) return range;
  for (const SAttackWeapon& weapon : type->AttackShell->weapons)
    if (weapon.pWeapon != nullptr) range = std::max(range, weapon.pWeapon->fRange);
  return range;
}

float CAITypeStats::StrengthValue(const SEntityType* type) {
  if (type == nullptr) return 0.0f;
  CAIMilitaryPower power;
  power.Reset();
  power.AddEntityType(type);
  return power.GetPower();
}

void CAITypeStats::PlacementOffset(const SEntityType* type, float* x, float* y) {
  *x = 0.0f;
  *y = 0.0f;
  if (type == nullptr || !type->OnWorldShell) return;
  *x = type->OnWorldShell->fpCenterOffsetX;
  *y = type->OnWorldShell->fpCenterOffsetZ;
}

bool CAITypeStats::PassesSecondPass(const SEntityType*) { return true; }

float AIBattleLoss(float current, float initial) {
  // Without the zero test an empty team would divide 0 by 0, and clamp does not catch the
  // resulting NaN. A current 12 of an initial 10 gives -0.2, which clamps to 0.
  const float loss = initial == 0.0f ? 0.0f : 1.0f - current / initial;
  return std::clamp(loss, 0.0f, 1.0f);
}

// ---- The team.

CAITactics_SimulateBattle::CTeam::CTeam(CAIPlayer* owner) { Init(owner); }

CAITactics_SimulateBattle::CTeam::CTeam(CAIPlayer* owner, const CAIP* army) {
  Init(owner);
  if (army == nullptr) return;
  for (const _VElement* link = army->GetElements().head; link != nullptr; link = link->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(link)->m_pElement;
    const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
    if (entity == nullptr || entity->pType == nullptr) continue;
    SAIBattleUnit unit;
    unit.eid = entity->Id;
    unit.dwTypeIndex = entity->pType->etiIndex.index;
    unit.dwTypeId = entity->pType->etiIndex.dwUniqueId;
    // The entities already exist, so Measure and CountLiving work on this team at once. Such a
    // team must not go to PlaceOne, which needs unplaced records.
    unit.bPlaced = 1;
    m_Units.push_back(unit);
  }
}

CAITactics_SimulateBattle::CTeam::CTeam(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  SerializeState(stream);
}

void CAITactics_SimulateBattle::CTeam::SerializeState(CXxxMemStream& stream) {
  SerializeHandle(stream);
  SerializeStrength(stream, m_Initial);
  SerializeStrength(stream, m_Current);
  SerializeStrength(stream, m_CurrentWeighted);
  const DWORD count = AISerializeCount(stream, static_cast<DWORD>(m_Units.size()), kAIBattleUnitLimit,
                                       kSavedUnitBytes, XXX_E_BADFORMAT);
  // On loading, the vector is first filled with blank records so that the loop below can serve
  // both directions; on saving it is left alone.
  if (!stream.IsSaving()) m_Units.assign(count, SAIBattleUnit());
  for (SAIBattleUnit& unit : m_Units) {
    AISerializeEntityId(stream, unit.eid);
    SerializeValue(stream, unit.dwTypeIndex);
    SerializeValue(stream, unit.dwTypeId);
    SerializeValue(stream, unit.bPlaced);
  }
}

// The new records have no entity and are unplaced; an n of 0 or less adds nothing.
void CAITactics_SimulateBattle::CTeam::AddUnits(DWORD typeIndex, DWORD typeId, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    SAIBattleUnit unit;
    unit.dwTypeIndex = typeIndex;
    unit.dwTypeId = typeId;
    m_Units.push_back(unit);
  }
}

void CAITactics_SimulateBattle::CTeam::ReadUnits(const std::vector<SAIBattleUnitEntry>& entries) {
  for (const SAIBattleUnitEntry& entry : entries) AddUnits(entry.dwTypeIndex, entry.dwTypeId, 1);
}

// Does not ask whether an entity is dying, unlike CountLiving: whatever the lookup still finds is
// counted.
SAIBattleStrength CAITactics_SimulateBattle::CTeam::Measure(bool weighted) const {
  SAIBattleStrength strength;
  for (const SAIBattleUnit& unit : m_Units) {
    const SEntity* entity = LookupUnit(unit);
    if (entity == nullptr || entity->Id.uqId == 0) continue;
    ++strength.lCount;
    // A unit with 30 of 120 hit points gets c = 0.25, adding 30 to fHp and a quarter of its type's
    // value to fValue. A maximum of 0 gives 0 instead of a division by zero.
    const float c = !weighted ? 1.0f : entity->fMaxHp > 0.0f ? entity->fHp / entity->fMaxHp : 0.0f;
    strength.fHp += c * entity->fMaxHp;
    strength.fValue += c * CAITypeStats::StrengthValue(entity->pType);
  }
  return strength;
}

// Units that could not be created are not living either, so a team made up only of those ends the
// fight at its first check.
LONG CAITactics_SimulateBattle::CTeam::CountLiving() const {
  LONG living = 0;
  for (const SAIBattleUnit& unit : m_Units)
    if (IsLiving(LookupUnit(unit))) ++living;
  return living;
}

void CAITactics_SimulateBattle::CTeam::KillSurvivors() {
  for (SAIBattleUnit& unit : m_Units) {
    SEntity* entity = LookupUnit(unit);
    // The living test also keeps units that are already dying from being killed a second time.
    if (IsLiving(entity) && g_pCADie != nullptr) g_pCADie->Kill(entity, kKillKind, 0, nullptr, entity->Owner);
  }
  // The walks kept for this AI step knew these units living.
  AIForgetNearWalks();
}

_VirtualStruct* CAITactics_SimulateBattle::CTeam::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CTeam>(stream);
}

// ---- The tactic.

CAITactics_SimulateBattle::CAITactics_SimulateBattle(CAIPlayer* owner) {
  // The new tactic is active but idle: Think does nothing until Setup sets ePlace.
  InitThink(owner, kThinkInterval);
  Activate();
}

CAITactics_SimulateBattle::CAITactics_SimulateBattle(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  try {
    SerializeState(stream);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so a first team already
    // read would leak when the second one fails.
    DropTeams();
    throw;
  }
}

// Loading never sets m_pReply, so destroying a run read from a stream leaves the running flag
// alone.
CAITactics_SimulateBattle::~CAITactics_SimulateBattle() {
  // A run that goes with its player (the game ends) ends the frames run
  // back to back for it.
  if (m_lState != eIdle && m_pReply != nullptr) AISetBattleSimulationRunning(false);
  DropTeams();
}

CAIClassRegistration* CAITactics_SimulateBattle::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_SimulateBattle::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_SimulateBattle::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_SimulateBattle>(stream);
}

void CAITactics_SimulateBattle::SerializeState(CXxxMemStream& stream) {
  // On loading, the base constructor has already consumed its part of the stream; reading it again
  // here would shift every field after it.
  if (stream.IsSaving()) CAITactics::SerializeState(stream);
  SerializeValue(stream, m_dwStartTime);
  SerializeValue(stream, m_lState);
  if (!stream.IsSaving() && (m_lState < eIdle || m_lState > eFight)) throw CXxxException(XXX_E_BADFORMAT);
  for (float& value : m_afResult) SerializeValue(stream, value);
  for (float& value : m_afWeighted) SerializeValue(stream, value);
  for (CTeam** team : {&m_pTeam1, &m_pTeam2}) {
    BYTE present = *team != nullptr ? 1 : 0;
    SerializeValue(stream, present);
    if (stream.IsSaving()) {
      if (present != 0) (*team)->SerializeState(stream);
      continue;
    }
    // The presence byte must be exactly 0 or 1; anything else means the stream is out of step.
    if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
    if (present == 1) *team = AINew<CTeam>(AIRequireStreamPlayer(stream), kAILoad, stream);
  }
  // A run in progress needs both teams.
  if (!stream.IsSaving() && m_lState != eIdle && (m_pTeam1 == nullptr || m_pTeam2 == nullptr))
    throw CXxxException(XXX_E_BADFORMAT);
}

// Frees the records only: units already on the map stay there, which is why Finish kills the
// survivors first. The pointers are cleared, so repeated calls do no harm.
void CAITactics_SimulateBattle::DropTeams() {
  for (CTeam** team : {&m_pTeam1, &m_pTeam2})
    if (*team != nullptr) {
      (*team)->Delete();
      *team = nullptr;
    }
}

void CAITactics_SimulateBattle::Setup(const SAIBattleRequest& request, BYTE* reply, DWORD* replyLength) {
  m_pReply = reply;
  m_pReplyLength = replyLength;
  DropTeams();
  // The first argument is the player AINew creates the object for, the second goes to the
  // constructor of the team.
  m_pTeam1 = AINew<CTeam>(m_pAIPlayer, m_pAIPlayer);
  m_pTeam2 = AINew<CTeam>(m_pAIPlayer, m_pAIPlayer);
  m_pTeam1->ReadUnits(request.aTeam1);
  m_pTeam2->ReadUnits(request.aTeam2);
  std::fill(std::begin(m_afResult), std::end(m_afResult), 0.0f);
  std::fill(std::begin(m_afWeighted), std::end(m_afWeighted), 0.0f);
  m_lState = ePlace;
}

// Takes at most one step per call, so even a battle of two empty teams needs three thinks: place,
// measure, finish. Outside eIdle both teams must exist, as they are used without a null test.
void CAITactics_SimulateBattle::Think() {
  switch (m_lState) {
    case ePlace:
      PlaceForces();
      m_lState = eStart;
      break;
    case eStart:
      m_pTeam1->m_Initial = m_pTeam1->Measure(false);
      m_pTeam2->m_Initial = m_pTeam2->Measure(false);
      // The clock starts with the measuring, so the time spent placing does not count towards the
      // limit.
      m_dwStartTime = GetTime();
      m_lState = eFight;
      break;
    case eFight: {
      // The limit ends the run at 150 s of the clock at the latest.
      const bool timeUp = GetTime() - m_dwStartTime >= kAIBattleTimeLimit;
      if (!timeUp && m_pTeam1->CountLiving() > 0 && m_pTeam2->CountLiving() > 0) break;
      Finish();
      break;
    }
    default:
      break;
  }
}

void CAITactics_SimulateBattle::InitPlacement(SPlacement& placement, CTeam* team, BYTE side,
                                              float direction) const {
  placement = SPlacement();
  if (g_pEntityManager != nullptr && g_pEntityManager->GetTable() != nullptr)
    placement.start.FromCell(BattleMapId(), kStartCellX, kStartCellY);
  placement.start.fp = Vec3{static_cast<float>(kStartCellX), static_cast<float>(kStartCellY), 0.0f};
  placement.ucSide = side;
  placement.fDirection = direction;
  placement.pTeam = team;
  placement.fRowX = placement.start.fp.x;
  // The direction separates the sides: from cell y 48 team 1 (-1) starts its first row at 42 and
  // team 2 (+1) at 54, 12 apart.
  placement.fRowY = placement.start.fp.y + 6.0f * direction;
  placement.afColumnX[0] = placement.afColumnX[1] = placement.fRowX;
}

void CAITactics_SimulateBattle::NewRow(SPlacement& placement) {
  // The step depends on the row being left: 3.0 if it holds a second-pass unit, 2.0 if only
  // first-pass units, 0.75 if empty. A soldier of range 2 behind a row of workers thus stands at
  // 42 - 2 - 0.75 = 39.25.
  const float step = placement.bRowHasSecondPass != 0 ? 3.0f : placement.bRowHasFirstPass != 0 ? 2.0f : 0.75f;
  placement.fRowY += placement.fDirection * step;
  placement.afColumnX[0] = placement.afColumnX[1] = placement.fRowX;
  placement.dwInRow = 0;
  placement.bRowHasSecondPass = 0;
  placement.bRowHasFirstPass = 0;
}

bool CAITactics_SimulateBattle::PlaceOne(SPlacement& placement) {
  std::vector<SAIBattleUnit>& units = placement.pTeam->m_Units;
  // The end is found by counting, so the team must start with every record unplaced; otherwise the
  // walk below would search for a unit that is not there.
  if (placement.dwPlaced >= units.size()) return false;
  SAIBattleUnit* taken = nullptr;
  const SEntityType* type = nullptr;
  // Every wrap of the walk either switches the pass or raises the limit,
  // and the limit grows past every weapon range or the cap: the walk ends.
  for (;;) {
    // The cursor survives between calls and stays on the unit just taken; the placed mark makes
    // the next call step over it.
    for (; placement.uCursor < units.size(); ++placement.uCursor) {
      SAIBattleUnit& unit = units[placement.uCursor];
      if (unit.bPlaced != 0) continue;
      const SEntityType* candidate = GetPlayerEntityType(static_cast<int>(unit.dwTypeIndex), placement.ucSide);
      // Past the cap every range counts as reached: a range of the data
      // that no step of 1.0 reaches (infinite, or beyond the floats' whole
      // numbers) would keep the walk going for ever.
      if (placement.fRangeLimit <= kRangeLimitCap && CAITypeStats::MaxWeaponRange(candidate) > placement.fRangeLimit)
        continue;
      if (placement.bSecondPass != 0 && !CAITypeStats::PassesSecondPass(candidate)) continue;
      taken = &unit;
      type = candidate;
      break;
    }
    if (taken != nullptr) break;
    placement.uCursor = 0;
    if (placement.bSecondPass != 0) {
      placement.bSecondPass = 0;
    } else {
      // The limit rises together with the switch to the second pass, so from limit 1 on that pass
      // looks first. As every type passes its test, the first pass ends up taking only units of
      // range 0.
      placement.bSecondPass = 1;
      NewRow(placement);
      placement.fRangeLimit += 1.0f;
    }
  }
  const int column = static_cast<int>(placement.dwInRow % 2);
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  CAITypeStats::PlacementOffset(type, &offsetX, &offsetY);
  // Subtracting the offset brings the centre of the unit, rather than its origin, onto the spot in
  // the row.
  const Vec3 at{placement.afColumnX[column] - offsetX, placement.fRowY - offsetY, placement.start.fp.z};
  SEntityCreateParams params;
  params.createKind = 1;
  params.pos = placement.start;
  params.pos.sp.x = static_cast<SHORT>(at.x);
  params.pos.sp.y = static_cast<SHORT>(at.y);
  params.pos.fp = at;
  params.typeIndex = taken->dwTypeIndex;
  params.owner = placement.ucSide;
  params.worldPos = &at;
  SEntity* entity = g_pEntityManager != nullptr ? g_pEntityManager->CreateEntityFromParams(params) : nullptr;
  // The walks kept for this AI step did not know the new unit.
  if (entity != nullptr) AIForgetNearWalks();
  if (entity != nullptr) {
    // Only team 2 has a positive direction; units of team 1 keep the facing they were created
    // with.
    if (placement.fDirection > 0.0f) entity->Dir = kTeam2Facing;
    taken->eid = entity->Id;
  }
  // A unit that cannot be made counts as placed (it has no entity and is
  // never measured), so that the run goes on.
  taken->bPlaced = 1;
  ++placement.dwPlaced;
  const float step = placement.bSecondPass != 0 ? 4.0f : 3.0f;
  const DWORD n = placement.dwInRow;
  // Moves the column that the next unit will use, so the row grows to both sides in turn: with
  // step 3.0 from x 32 the units stand at 32, 35, 29, 38, 26. Eleven units reach from 17 to 47.
  placement.afColumnX[(n + 1) % 2] += n % 2 == 0 ? step : -step;
  (placement.bSecondPass != 0 ? placement.bRowHasSecondPass : placement.bRowHasFirstPass) = 1;
  if (++placement.dwInRow >= kRowSize) NewRow(placement);
  return true;
}

void CAITactics_SimulateBattle::PlaceForces() {
  SPlacement first;
  SPlacement second;
  InitPlacement(first, m_pTeam1, 1, -1.0f);
  InitPlacement(second, m_pTeam2, 2, 1.0f);
  bool more = true;
  while (more) {
    // Both calls are separate statements on purpose: joined by || the second team would get no
    // unit until the first was complete. A finished team just returns false while the other goes
    // on.
    const bool placedFirst = PlaceOne(first);
    const bool placedSecond = PlaceOne(second);
    more = placedFirst || placedSecond;
  }
}

void CAITactics_SimulateBattle::ComputeResults() {
  // The unweighted round counts each unit found at its full maximum, the weighted one by the hit
  // points it has left.
  for (bool weighted : {false, true}) {
    float* result = weighted ? m_afWeighted : m_afResult;
    const SAIBattleStrength a = m_pTeam1->Measure(weighted);
    const SAIBattleStrength b = m_pTeam2->Measure(weighted);
    (weighted ? m_pTeam1->m_CurrentWeighted : m_pTeam1->m_Current) = a;
    (weighted ? m_pTeam2->m_CurrentWeighted : m_pTeam2->m_Current) = b;
    result[0] = AIBattleLoss(a.fHp, m_pTeam1->m_Initial.fHp);
    result[1] = AIBattleLoss(b.fHp, m_pTeam2->m_Initial.fHp);
    result[2] = AIBattleLoss(a.fValue, m_pTeam1->m_Initial.fValue);
    result[3] = AIBattleLoss(b.fValue, m_pTeam2->m_Initial.fValue);
    // 1.0 means equal losses, and the range is 0 to 2: if team 1 loses 0.25 and team 2 everything,
    // the result is 1.75 in favour of team 1.
    result[4] = result[1] - result[0] + 1.0f;
    result[5] = result[3] - result[2] + 1.0f;
  }
  if (m_pReply == nullptr) return;
  BYTE* out = m_pReply;
  // The layout is fixed: a leading 1 (an error reply starts with 0), the duration in ms, six
  // floats from byte 8, six weighted ones from byte 32, and two zero words at 56 and 60.
  PutReplyWord(out, 1);
  // The think that ends a run at the limit comes up to one AI think late:
  // the fight lasted the limit.
  PutReplyWord(out + 4, std::min<DWORD>(GetTime() - m_dwStartTime, kAIBattleTimeLimit));
  for (int i = 0; i < 6; ++i) PutReplyFloat(out + 8 + 4 * i, m_afResult[i]);
  for (int i = 0; i < 6; ++i) PutReplyFloat(out + 32 + 4 * i, m_afWeighted[i]);
  PutReplyWord(out + 56, 0);
  PutReplyWord(out + 60, 0);
  if (m_pReplyLength != nullptr) *m_pReplyLength = static_cast<DWORD>(kAIBattleReplyBytes);
}

// The order matters: the results need the survivors alive, and killing them needs the unit lists
// that DropTeams frees. Clearing the reply pointers keeps a later run or the destructor from
// acting on a buffer of this caller.
void CAITactics_SimulateBattle::Finish() {
  ComputeResults();
  m_pTeam1->KillSurvivors();
  m_pTeam2->KillSurvivors();
  DropTeams();
  m_pReply = nullptr;
  m_pReplyLength = nullptr;
  m_lState = eIdle;
  AISetBattleSimulationRunning(false);
}
