/*
 * Condenses a group of units into sums of hit points, damage and resource value, and estimates
 * from those sums how a fight between two such groups would end. Units enter through the Add
 * methods, which file each one under a class (what it is) and a weapon mode (what it can hit).
 * BattleCompare works on copies of both sides: each round it pairs attackers with target groups,
 * finds the shortest time to kill and applies the losses for that time to both. GetPower turns the
 * sums into a single figure scaled by a reference type that is cached for the whole program. The
 * last part stores the sums as a fixed byte image and checks them when they are read back.
 */
#include "ai/analysis/AIMilitaryPower.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIEntityRecord.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatBits.h"
#include "core/system/FloatRounding.h"
#include "gamedata/tables/GameDataUtil.h"
#include "gamedata/entities/EntityType.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/elements/CallElements.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityTypesGeneration.h"
#include "world/math/FastMath.h"

namespace {

// Time to kill of a node that does no damage, and the start value when a round looks for its
// shortest time. A shortest time above the limit on the next line means no node can finish
// anything, which ends the battle.
constexpr float kPowerNoTime = 999999.0f;
constexpr float kPowerNoTimeLimit = 999998.0f;
// Stands in for a ratio whose divisor, the loss on one side, is zero.
constexpr float kPowerNoRate = 999.0f;
constexpr BYTE kPowerHitsGround = 0x01;
constexpr BYTE kPowerHitsAir = 0x02;

// The reference power and the game data it was computed from.
float g_fReferencePower = 0;
// Generation of the entity type tables at the last computation; a different current generation
// makes GetReferencePower compute again.
DWORD g_dwReferenceGeneration = 0;
// Runs on across all comparisons; nothing here sets it back to zero.
DWORD g_dwPhaseNodesMade = 0;

// What one unit adds: its class and mode, its weapon's kind, and the
// values (hit points, DPS and hit damage already multiplied).
struct SPowerUnit {
  // The defaults describe a unit without a usable weapon: it is filed under mode 0 and kind 0 with
  // no DPS, so its hit points and value still count.
  int iClass = 1;
  int iMode = 0;
  int iKind = 0;
  float fHp = 0;
  float fDps = 0;
  float fHit = 0;
  float fValue = 0;
  bool bTerrain1 = false;
  // Indexed by the kind of the incoming damage, not by the kind of the unit's own weapon.
  float afArmour[kAIPowerKinds] = {};
  float afImpression[kAIPowerKinds] = {};
};

// The attack mode of a weapon's break-media bits: both bits mixed (0), the
// ground bit alone 1, the air bit alone 2; -1 for neither.
int PowerModeOf(BYTE breakMedia) {
  const bool ground = (breakMedia & kPowerHitsGround) != 0;
  const bool air = (breakMedia & kPowerHitsAir) != 0;
  if (ground && air) return 0;
  if (ground) return 1;
  return air ? 2 : -1;
}

// A damage kind of the data outside the record's twelve counts as kind 0.
int PowerKindOf(LONG kind) { return kind >= 0 && kind < kAIPowerKinds ? static_cast<int>(kind) : 0; }

// The comparison is false for NaN, so NaN becomes 0 as well and cannot spread through the sums.
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

// Counts read from outside may stand at the ends of their range: sums are
// held there instead of wrapping.
LONG PowerCountSum(LONG a, LONGLONG b) {
  // Adding in 64 bits cannot wrap here: 0x7FFFFFFF plus 1 is seen as too large and held at
  // 0x7FFFFFFF. The second operand is 64 bits wide so that callers can negate any LONG before
  // passing it.
  const LONGLONG sum = static_cast<LONGLONG>(a) + b;
  if (sum > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (sum < -0x7FFFFFFFLL - 1) return static_cast<LONG>(-0x7FFFFFFFLL - 1);
  return static_cast<LONG>(sum);
}

// The hit-point element of a weapon shell's hit chain, directly or inside
// an area call; null without one.
const _TAE_StandardHpModify* PowerHpElementOf(const WeaponShell& weapon) {
  _TgActElement* hit = weapon.Shot.pTgAC_TargetAction.pChain;
  // An element directly on the chain wins; the area call is searched only when there is none.
  if (auto* element = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(hit, kStandardHpModifyClass)))
    return element;
  auto* call = dynamic_cast<_TAE_MPCall_ExecECallActionInArea*>(FindActionElement(hit, kAreaCallClass));
  if (call == nullptr) return nullptr;
  return dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(call->pElement, kStandardHpModifyClass));
}

// Every way of adding a single unit ends here, so the totals, the class sums, the mode sums and
// the mode and kind cells grow together. Later code divides one of these sums by another, so a new
// figure has to be added at each level it is read from.
void PowerAddUnit(CAIMilitaryPower& power, const SPowerUnit& unit) {
  power.m_iCount = PowerCountSum(power.m_iCount, 1);
  if (unit.bTerrain1)
    power.m_iTerrain1Count = PowerCountSum(power.m_iTerrain1Count, 1);
  else
    power.m_iOtherCount = PowerCountSum(power.m_iOtherCount, 1);
  power.m_fValue += unit.fValue;
  CAIMilitaryPower::CUnitClass& block = power.m_aClasses[unit.iClass];
  const int m = unit.iMode;
  const int k = unit.iKind;
  // Hit damage is summed weighted by hit points, to be divided by hit points later. Units with hit
  // 10 and 100 hit points and hit 30 and 300 hit points give 1000 + 9000 = 10000, and 10000 / 400
  // is an average hit of 25.
  const float hitHp = unit.fHit * unit.fHp;
  block.iCount = PowerCountSum(block.iCount, 1);
  block.fHp += unit.fHp;
  block.fValue += unit.fValue;
  block.afHp[m] += unit.fHp;
  block.afDps[m] += unit.fDps;
  block.afHitHp[m] += hitHp;
  block.afValue[m] += unit.fValue;
  // Kept as a float because losses scale it by fractions.
  block.afCount[m] += 1.0f;
  // The strongest single unit, not a sum. Partial losses leave it alone, so it acts as a floor
  // under the shrinking DPS sum.
  block.afMaxDps[m] = std::max(block.afMaxDps[m], unit.fDps);
  block.aafHp[m][k] += unit.fHp;
  block.aafDps[m][k] += unit.fDps;
  block.aafHitHp[m][k] += hitHp;
  block.aafMaxDps[m][k] = std::max(block.aafMaxDps[m][k], unit.fDps);
  for (int j = 0; j < kAIPowerKinds; ++j) {
    // The row is the unit's own weapon mode and the column the incoming kind, so the resistances
    // of one target group can be averaged separately.
    block.aafArmourHp[m][j] += unit.afArmour[j] * unit.fHp;
    block.aafImpressionHp[m][j] += unit.afImpression[j] * unit.fHp;
  }
}

// Hit-point weighted sums of a block's plain figures: max(DPS sum, largest
// DPS) over the modes and kinds.
float PowerDamageSum(const CAIMilitaryPower& power) {
  float sum = 0;
  for (const CAIMilitaryPower::CUnitClass& block : power.m_aClasses)
    for (int m = 0; m < kAIPowerModes; ++m)
      for (int k = 0; k < kAIPowerKinds; ++k) sum += std::max(block.aafDps[m][k], block.aafMaxDps[m][k]);
  return sum;
}

float PowerHpSum(const CAIMilitaryPower& power) {
  return power.m_aClasses[0].fHp + power.m_aClasses[1].fHp + power.m_aClasses[2].fHp;
}

// Hit points times DPS of a single unit of the type, before any root is taken. A type that
// AddEntityType ignores, null included, gives 0.
float PowerRawOfType(const SEntityType* type) {
  CAIMilitaryPower one;
  one.Reset();
  one.AddEntityType(type);
  return PowerHpSum(one) * PowerDamageSum(one);
}

// ---- The byte image.

void PutU32(BYTE*& out, DWORD value) {
  // Lowest byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01. The
  // caller's pointer is moved past the bytes, so consecutive calls lay out the image.
  for (int i = 0; i < 4; ++i) *out++ = static_cast<BYTE>(value >> (8 * i));
}
void PutFloat(BYTE*& out, float value) { PutU32(out, FloatBits(value)); }
void PutFloats(BYTE*& out, const float* values, int n) {
  for (int i = 0; i < n; ++i) PutFloat(out, values[i]);
}

DWORD GetU32(const BYTE*& in) {
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(*in++) << (8 * i);
  return value;
}

// Reads n floats; false for one that is not finite or, where sums must not
// be negative, below 0.
bool GetFloats(const BYTE*& in, float* values, int n, bool nonNegative) {
  // On failure the read position stays partway through the field; callers give up the whole image
  // then and do not read on.
  for (int i = 0; i < n; ++i) {
    values[i] = FloatFromBits(GetU32(in));
    if (!std::isfinite(values[i])) return false;
    if (nonNegative && values[i] < 0.0f) return false;
  }
  return true;
}

// A stored value with its top bit set turns negative in the cast and is refused.
bool GetCount(const BYTE*& in, LONG& value) {
  value = static_cast<LONG>(GetU32(in));
  return value >= 0;
}

// The order of the fields is the format: GetBlock must read them in the same order and with the
// same sizes, and the total must match kAIMilitaryPowerBytes.
void PutBlock(BYTE*& out, const CAIMilitaryPower::CUnitClass& block) {
  PutU32(out, static_cast<DWORD>(block.iClass));
  PutU32(out, static_cast<DWORD>(block.iCount));
  PutFloat(out, block.fValue);
  PutFloat(out, block.fHp);
  PutFloats(out, block.afHp, kAIPowerModes);
  PutFloats(out, block.afDps, kAIPowerModes);
  PutFloats(out, block.afHitHp, kAIPowerModes);
  PutFloats(out, block.afMaxDps, kAIPowerModes);
  PutFloats(out, block.afValue, kAIPowerModes);
  PutFloats(out, block.afCount, kAIPowerModes);
  constexpr int kCells = kAIPowerModes * kAIPowerKinds;
  // The two-dimensional arrays are contiguous, so they are written as one run of modes times
  // kinds, mode by mode.
  PutFloats(out, &block.aafArmourHp[0][0], kCells);
  PutFloats(out, &block.aafImpressionHp[0][0], kCells);
  PutFloats(out, &block.aafHp[0][0], kCells);
  PutFloats(out, &block.aafMaxDps[0][0], kCells);
  PutFloats(out, &block.aafDps[0][0], kCells);
  PutFloats(out, &block.aafHitHp[0][0], kCells);
  std::memset(out, 0, sizeof(block.abReserved));
  out += sizeof(block.abReserved);
}

bool GetBlock(const BYTE*& in, CAIMilitaryPower::CUnitClass& block) {
  block.iClass = static_cast<LONG>(GetU32(in));
  // Checked before the block is accepted because only numbers below kAIPowerClasses name a class.
  if (block.iClass < 0 || block.iClass >= kAIPowerClasses) return false;
  if (!GetCount(in, block.iCount)) return false;
  constexpr int kCells = kAIPowerModes * kAIPowerKinds;
  // The && operators run left to right and stop at the first failure, so this expression also
  // fixes the read order. Armour and impression sums may be negative, the other figures may not.
  const bool sums = GetFloats(in, &block.fValue, 1, true) && GetFloats(in, &block.fHp, 1, true) &&
                    GetFloats(in, block.afHp, kAIPowerModes, true) && GetFloats(in, block.afDps, kAIPowerModes, true) &&
                    GetFloats(in, block.afHitHp, kAIPowerModes, true) &&
                    GetFloats(in, block.afMaxDps, kAIPowerModes, true) &&
                    GetFloats(in, block.afValue, kAIPowerModes, true) &&
                    GetFloats(in, block.afCount, kAIPowerModes, true) &&
                    GetFloats(in, &block.aafArmourHp[0][0], kCells, false) &&
                    GetFloats(in, &block.aafImpressionHp[0][0], kCells, false) &&
                    GetFloats(in, &block.aafHp[0][0], kCells, true) &&
                    GetFloats(in, &block.aafMaxDps[0][0], kCells, true) &&
                    GetFloats(in, &block.aafDps[0][0], kCells, true) &&
                    GetFloats(in, &block.aafHitHp[0][0], kCells, true);
  if (!sums) return false;
  // The stored reserved bytes are skipped, not loaded, so they are zero after reading whatever the
  // image held.
  std::memset(block.abReserved, 0, sizeof(block.abReserved));
  in += sizeof(block.abReserved);
  return true;
}

// ---- The report.

const char* PowerWordOf(LONG value) {
  switch (value) {
    case 2:
      return "AIR";
    case 1:
      return "GROUND";
    case 0:
      return "MIXED";
    default:
      return "ALL";
  }
}

// Formats one piece into a bounded scratch buffer and appends it.
[[gnu::format(printf, 2, 3)]] void PowerAppend(std::string* report, const char* format, ...) {
  if (report == nullptr) return;
  char piece[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(piece, sizeof(piece), format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a longer piece is cut to the
  // 1023 characters really in the buffer. A negative result, an encoding error, appends nothing.
  if (n > 0) report->append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(piece) - 1));
}

// The round's nodes, deleted when the round ends or when an exception leaves
// the comparison.
struct SPhaseChain {
  _VElementChain chain;
  SPhaseChain() = default;
  // The chain owns its nodes, so a copy would delete them twice.
  SPhaseChain(const SPhaseChain&) = delete;
  SPhaseChain& operator=(const SPhaseChain&) = delete;
  ~SPhaseChain() { chain.DeleteAll(); }
};

// Adds a node only if the target group has hit points and the attacker can hurt it; the result
// tells the caller whether to stop looking. The node keeps pointers to both sides, which therefore
// have to outlive the chain.
bool PowerAddPhaseNode(CAIMilitaryPower& attacker, _VElementChain& chain, CAIMilitaryPower& enemy, LONG unitClass,
                       LONG mode, bool& withMixed) {
  if (enemy.GetGroupHp(unitClass, mode) == 0.0f) return false;
  if (attacker.GetDpsAgainst(enemy, unitClass, mode, withMixed) == 0.0f) return false;
  auto* node = AINew<CAIMilitaryPower_PhaseNode>(AICurrentPlayer(), &attacker, &enemy, unitClass, mode,
                                                 static_cast<BYTE>(withMixed ? 1 : 0));
  ++g_dwPhaseNodesMade;
  chain.AddTail(node);
  // Weapons that hit both ground and air fire at one group per round. The first node made takes
  // them, and the attacker's next node has to do without.
  withMixed = false;
  return true;
}

}  // namespace

// ---- Class blocks

float CAIMilitaryPower::CUnitClass::AverageHit(int mode, int kind) const {
  // The zero test on the cell's hit points guards the division: a mode and kind that no unit uses
  // has an average hit of 0.
  if (iCount == 0 || aafHp[mode][kind] == 0.0f) return 0;
  return aafHitHp[mode][kind] / aafHp[mode][kind];
}

// Averaged over the whole class, all three modes together, and weighted by hit points, so a sturdy
// unit counts for more than a weak one.
float CAIMilitaryPower::CUnitClass::AverageArmour(int kind) const {
  if (fHp == 0.0f) return 0;
  return (aafArmourHp[0][kind] + aafArmourHp[1][kind] + aafArmourHp[2][kind]) / fHp;
}

// A valid mode gives the average of that group alone; any other value gives the average of the
// whole class.
float CAIMilitaryPower::CUnitClass::AverageImpression(LONG mode, int kind) const {
  if (mode >= 0 && mode < kAIPowerModes) {
    if (afHp[mode] == 0.0f) return 0;
    return aafImpressionHp[mode][kind] / afHp[mode];
  }
  if (fHp == 0.0f) return 0;
  return (aafImpressionHp[0][kind] + aafImpressionHp[1][kind] + aafImpressionHp[2][kind]) / fHp;
}

float CAIMilitaryPower::CUnitClass::EffectiveDps(int mode, int kind, const CUnitClass* target, LONG targetMode) const {
  // The larger of sum and strongest unit: three units of 20 DPS scaled down to a sum of 6 still
  // strike with 20 until their group is wiped.
  const float d = std::max(aafDps[mode][kind], aafMaxDps[mode][kind]);
  if (target == nullptr || d == 0.0f) return d;
  const float hit = AverageHit(mode, kind);
  if (hit == 0.0f) return d;
  const float reduced = NonNegative(hit - target->AverageArmour(kind));
  const float dps = d * reduced / hit;
  return dps * target->AverageImpression(targetMode, kind);
}

// ---- Filling

void CAIMilitaryPower::Reset() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  // The clearing set every class number to 0, so each block gets its own index back.
  for (int i = 0; i < kAIPowerClasses; ++i) m_aClasses[i].iClass = i;
}

void CAIMilitaryPower::SetName(const char* name) {
  std::memset(m_szName, 0, sizeof(m_szName));
  if (name == nullptr) return;
  // Copies at most one byte less than the buffer, so the zero fill above keeps the last byte as
  // terminator and longer names are cut.
  std::strncpy(m_szName, name, sizeof(m_szName) - 1);
}

// Estimates a unit from type data alone, at full hit points. A type without an attack shell is
// ignored, while one with a shell but no weapon still adds its hit points and value. Only the
// first weapon of the shell is counted.
void CAIMilitaryPower::AddEntityType(const SEntityType* type) {
  if (type == nullptr || type->AttackShell == nullptr) return;
  SPowerUnit unit;
  unit.iClass = type->cTerrainIndex != 0 ? kAIPowerAirClass : kAIPowerGroundClass;
  unit.bTerrain1 = type->cTerrainIndex == 1;
  unit.fHp = NonNegative(type->fP.MaxHp);
  unit.fValue = NonNegative(GetTypeResourceValue(type));
  const WeaponShell* weapon =
      type->AttackShell->weapons.empty() ? nullptr : type->AttackShell->weapons.front().pWeapon;
  if (weapon != nullptr) {
    const int mode = PowerModeOf(weapon->cBreakMedia);
    const _TAE_StandardHpModify* element = mode >= 0 ? PowerHpElementOf(*weapon) : nullptr;
    if (element != nullptr) {
      unit.iMode = mode;
      unit.iKind = PowerKindOf(static_cast<LONG>(element->m_dwDamageType));
      unit.fHit = NonNegative((element->m_fMin + element->m_fMax) * 0.5f);
      const float time = weapon->fReloadTime + weapon->fAttackTime;
      // The times are in milliseconds. Damage 10 to 20 averages 15; a reload of 1500 plus an
      // attack of 500 makes 0.5 hits per second, so 7.5 DPS. A total time of 0 or less gives no
      // DPS instead of a division by zero.
      unit.fDps = time > 0.0f ? NonNegative(1000.0f / time * unit.fHit) : 0.0f;
    } else if (mode >= 0) {
      // The weapon has a reach but no hit-point damage: the unit is filed under its mode with zero
      // DPS.
      unit.iMode = mode;
    }
  }
  const std::vector<SDamageResistance>& resistances = type->onDamage.resistances;
  // The table may be shorter than the number of kinds. Kinds past its end keep armour 0 and
  // impression 0, and an impression of 0 lets no damage of that kind through.
  for (int j = 0; j < kAIPowerKinds && j < static_cast<int>(resistances.size()); ++j) {
    unit.afArmour[j] = resistances[j].fArmour;
    unit.afImpression[j] = resistances[j].fImpression;
  }
  PowerAddUnit(*this, unit);
}

void CAIMilitaryPower::AddEntityTypes(const SEntityType* type, LONG n) {
  for (LONG i = 0; i < n; ++i) AddEntityType(type);
}

// Estimates a live unit from its current state. Records without an entity, attack data or a mover
// element, dead units and the one skipped type add nothing.
void CAIMilitaryPower::AddUnit(const SAIEntity& record, float multiplier) {
  const SEntity* entity = record.pEntity;
  if (entity == nullptr || entity->apData[ED_ATTACK] == nullptr) return;
  if (record.apElements[eAIElementMover] == nullptr) return;
  if (entity->DeadTime != 0) return;
  const SEntityType* type = entity->pType;
  if (type != nullptr && type->etiIndex.dwUniqueId == kAIPowerSkippedTypeUniqueId) return;
  if (CAIP_TypeInfo* info = AIGetTypeInfoPart(record.pAIPlayer)) {
    const SAITypeInfo* typeInfo = info->GetTypeRecordOfEntity(entity);
    // The multiplier goes into hit points, hit damage and DPS but not into the resource value.
    // Power is the root of hit points times DPS, so doubling both doubles the unit's contribution
    // on its own.
    if (typeInfo != nullptr && typeInfo->ucTypeFlag1 != 0) multiplier *= 2.0f;
  }
  SPowerUnit unit;
  unit.iClass = entity->ucLayer != 0 ? kAIPowerAirClass : kAIPowerGroundClass;
  unit.bTerrain1 = entity->ucLayer == 1;
  // Halfway between current and full hit points, so damage counts only in part: 40 of 100 is taken
  // as 70.
  unit.fHp = NonNegative((entity->fHp + entity->fMaxHp) * 0.5f * multiplier);
  unit.fValue = NonNegative(GetTypeResourceValue(type));
  const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
  LONG kind = 0;
  float average = 0;
  float perSecond = 0;
  if (weapon != nullptr && weapon->m_pShell != nullptr &&
      weapon->GetDamageValues(&kind, nullptr, nullptr, &average, &perSecond, nullptr)) {
    const int mode = PowerModeOf(weapon->m_pShell->cBreakMedia);
    if (mode >= 0) {
      unit.iMode = mode;
      unit.iKind = PowerKindOf(kind);
      unit.fHit = NonNegative(average * multiplier);
      unit.fDps = NonNegative(perSecond * multiplier);
    }
  }
  // The unit's own damage record takes precedence over the resistances of its type, which are used
  // only when there is no record.
  if (const SOnDamageRecord* damage = AOnDamage::GetRecord(entity)) {
    for (int j = 0; j < kAIPowerKinds; ++j) {
      Vec3 point{};
      if (!AOnDamage::GetDamagePoint(&point, damage, j)) continue;
      unit.afArmour[j] = point.y;
      unit.afImpression[j] = point.z;
    }
  } else if (type != nullptr) {
    const std::vector<SDamageResistance>& resistances = type->onDamage.resistances;
    for (int j = 0; j < kAIPowerKinds && j < static_cast<int>(resistances.size()); ++j) {
      unit.afArmour[j] = resistances[j].fArmour;
      unit.afImpression[j] = resistances[j].fImpression;
    }
  }
  PowerAddUnit(*this, unit);
}

void CAIMilitaryPower::AddArmyUnits(const CAIEntityIdHeap& units, DWORD filterFlags) {
  for (const CAIEntityIdHeapEntry* entry = units.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
    const SAIEntity* record = entry->m_Handle.Resolve();
    // A handle can outlive its unit; one that no longer resolves is passed over.
    if (record == nullptr) continue;
    const CAIE* mover = record->apElements[eAIElementMover];
    if (mover == nullptr || !IsArmyUnit(mover, filterFlags)) continue;
    AddUnit(*record, 1.0f);
  }
}

namespace {

// Element by element over rows that do not overlap: the same sums and
// larger values as one element at a time, in a form the compiler widens.
template <int N>
void PowerAddRow(float* __restrict to, const float* __restrict from) {
  for (int i = 0; i < N; ++i) to[i] += from[i];
}

template <int N>
void PowerMaxRow(float* __restrict to, const float* __restrict from) {
  for (int i = 0; i < N; ++i) to[i] = std::max(to[i], from[i]);
}

}  // namespace

// Merges another group's sums into this one. Sums are added and the strongest-unit figures take
// the larger value, since adding them would invent a unit that neither side has. The name is left
// as it was.
void CAIMilitaryPower::Add(const CAIMilitaryPower& other) {
  // The row helpers promise the compiler that source and target do not overlap, which adding an
  // object to itself would break, so a copy is added instead.
  if (&other == this) {
    const CAIMilitaryPower copy = other;
    Add(copy);
    return;
  }
  m_iCount = PowerCountSum(m_iCount, other.m_iCount);
  m_fValue += other.m_fValue;
  constexpr int kRow = kAIPowerModes * kAIPowerKinds;
  for (int c = 0; c < kAIPowerClasses; ++c) {
    CUnitClass& to = m_aClasses[c];
    const CUnitClass& from = other.m_aClasses[c];
    to.iCount = PowerCountSum(to.iCount, from.iCount);
    to.fValue += from.fValue;
    to.fHp += from.fHp;
    PowerAddRow<kAIPowerModes>(to.afHp, from.afHp);
    PowerAddRow<kAIPowerModes>(to.afDps, from.afDps);
    PowerAddRow<kAIPowerModes>(to.afHitHp, from.afHitHp);
    PowerMaxRow<kAIPowerModes>(to.afMaxDps, from.afMaxDps);
    PowerAddRow<kAIPowerModes>(to.afValue, from.afValue);
    PowerAddRow<kAIPowerModes>(to.afCount, from.afCount);
    PowerAddRow<kRow>(&to.aafArmourHp[0][0], &from.aafArmourHp[0][0]);
    PowerAddRow<kRow>(&to.aafImpressionHp[0][0], &from.aafImpressionHp[0][0]);
    PowerAddRow<kRow>(&to.aafHp[0][0], &from.aafHp[0][0]);
    PowerMaxRow<kRow>(&to.aafMaxDps[0][0], &from.aafMaxDps[0][0]);
    PowerAddRow<kRow>(&to.aafDps[0][0], &from.aafDps[0][0]);
    PowerAddRow<kRow>(&to.aafHitHp[0][0], &from.aafHitHp[0][0]);
  }
}

// ---- Power

float CAIMilitaryPower::GetReferencePower() {
  const DWORD generation = GetEntityTypesGeneration();
  // Zero means not computed yet. The fallback of 1.0 is cached like a real value, so the log line
  // appears once per generation and not at each call.
  if (g_fReferencePower != 0.0f && g_dwReferenceGeneration == generation) return g_fReferencePower;
  g_dwReferenceGeneration = generation;
  const SEntityType* type = GetEntityTypeByUniqueId(kAIReferenceTypeUniqueId);
  const float raw = type != nullptr ? PowerRawOfType(type) : 0.0f;
  if (raw > 0.0f && std::isfinite(raw)) {
    g_fReferencePower = raw;
  } else {
    XxxLog("AI battle estimate: reference type %u %s; reference power 1.0", kAIReferenceTypeUniqueId,
           type == nullptr ? "missing" : "has no weapon");
    g_fReferencePower = 1.0f;
  }
  return g_fReferencePower;
}

void CAIMilitaryPower::ResetReferencePower() {
  // The zero alone forces a new computation, whatever the generation says.
  g_fReferencePower = 0;
  g_dwReferenceGeneration = 0;
}

DWORD CAIMilitaryPower::GetPhaseNodesMade() { return g_dwPhaseNodesMade; }

// Root of hit points times DPS relative to one unit of the given type, or to the reference type
// for null. The root keeps the figure in step with numbers: ten equal units have ten times the hit
// points and ten times the DPS, a ratio of 100, so about 10 against their own type.
float CAIMilitaryPower::GetPower(const SEntityType* type) const {
  const float h = PowerHpSum(*this);
  const float s = PowerDamageSum(*this);
  float r = type != nullptr ? PowerRawOfType(type) : GetReferencePower();
  // A type without damage has no ratio: taken as the missing reference is.
  if (!(r > 0.0f)) r = 1.0f;
  const float p = h * s / r;
  // Written this way round so that NaN also ends as 0 before the root.
  if (!(p > 0.0f)) return 0;
  return FastSqrt(p);
}

float CAIMilitaryPower::GetGroupHp(LONG unitClass, LONG mode) const {
  if (unitClass == kAIPowerGroundClass || unitClass == kAIPowerAirClass) {
    const CUnitClass& block = m_aClasses[unitClass];
    if (mode >= 0 && mode < kAIPowerModes) return block.afHp[mode];
    if (mode == kAIPowerAllModes) return block.afHp[2] + block.afHp[1] + block.afHp[0];
    return 0;
  }
  // Any other class number means ground and air together; each inner call takes the branch above,
  // so this goes one level deep.
  return GetGroupHp(kAIPowerGroundClass, mode) + GetGroupHp(kAIPowerAirClass, mode);
}

// DPS that both attacking classes can bring against one target class, with the mode choosing which
// group's impression applies. The target class number doubles as the weapon mode that reaches only
// that class; mode 0 weapons reach both and join in only when asked.
float CAIMilitaryPower::GetDpsAgainst(const CAIMilitaryPower& target, LONG unitClass, LONG mode, bool withMixed) const {
  if (unitClass != kAIPowerGroundClass && unitClass != kAIPowerAirClass) return 0;
  const CUnitClass& targetBlock = target.m_aClasses[unitClass];
  float sum = 0;
  for (int c = kAIPowerGroundClass; c <= kAIPowerAirClass; ++c) {
    const CUnitClass& attackers = m_aClasses[c];
    float blockSum = 0;
    for (int k = 0; k < kAIPowerKinds; ++k)
      blockSum += attackers.EffectiveDps(static_cast<int>(unitClass), k, &targetBlock, mode);
    if (withMixed)
      for (int k = 0; k < kAIPowerKinds; ++k) blockSum += attackers.EffectiveDps(0, k, &targetBlock, mode);
    sum += blockSum;
  }
  return sum;
}

// ---- Losses

void CAIMilitaryPower::WipeBlock(CUnitClass& block) {
  // The block's count and value must come off the totals before the block is cleared, as they are
  // lost afterwards.
  m_iCount = PowerCountSum(m_iCount, -static_cast<LONGLONG>(block.iCount));
  m_fValue -= block.fValue;
  std::memset(static_cast<void*>(&block), 0, sizeof(block));
}

// Removes one weapon mode from a block and takes its share off the block and the totals. A mode
// outside the valid range removes the whole block.
void CAIMilitaryPower::WipeGroup(CUnitClass& block, LONG mode) {
  if (mode < 0 || mode >= kAIPowerModes) {
    WipeBlock(block);
    return;
  }
  const int m = static_cast<int>(mode);
  // The group's count can be fractional after earlier losses, so the difference is cut down: 10
  // less 2.5 leaves 7.
  m_iCount = XxxCheckedFloatToInt(static_cast<float>(m_iCount) - block.afCount[m], EXxxFloatConversion::kTruncate);
  block.iCount =
      XxxCheckedFloatToInt(static_cast<float>(block.iCount) - block.afCount[m], EXxxFloatConversion::kTruncate);
  m_fValue -= block.afValue[m];
  block.fValue -= block.afValue[m];
  block.fHp -= block.afHp[m];
  block.afHp[m] = block.afDps[m] = block.afHitHp[m] = block.afCount[m] = block.afValue[m] = block.afMaxDps[m] = 0;
  for (int k = 0; k < kAIPowerKinds; ++k) {
    block.aafArmourHp[m][k] = block.aafImpressionHp[m][k] = block.aafHp[m][k] = 0;
    block.aafMaxDps[m][k] = block.aafDps[m][k] = block.aafHitHp[m][k] = 0;
  }
}

// Takes an amount of hit points from one group, or from the whole class if the mode is not a valid
// one, and reduces the other sums in proportion. For 250 out of a group of 500 in a class of 1000,
// the class keeps 0.75 and the group 0.5. The class then has 750 and the group 250, so the class
// still equals the sum of its groups. The percentages reported are 25 for the class and 50 for the
// group.
void CAIMilitaryPower::ApplyLoss(CUnitClass& block, float amount, LONG mode, float* classPercentage,
                                 float* groupPercentage) {
  // A block without hit points left has nothing to lose but its units.
  const float f = block.fHp > 0.0f ? amount / block.fHp : 1.0f;
  float classPct = f * 100.0f;
  float groupPct = classPct;
  const LONG killedRounded =
      XxxCheckedFloatToInt(static_cast<float>(block.iCount) * f + kXxxRoundDownBias, EXxxFloatConversion::kNearestEven);
  // Captures the percentages by reference, so it has to be called after they have their final
  // values.
  auto done = [&] {
    if (classPercentage != nullptr) *classPercentage = classPct;
    if (groupPercentage != nullptr) *groupPercentage = groupPct;
  };
  // A remainder below one hit point counts as destroyed; otherwise rounding could leave slivers
  // that use up further rounds.
  if (block.fHp - amount < 1.0f || f >= 1.0f) {
    WipeBlock(block);
    classPct = groupPct = 100.0f;
    done();
    return;
  }
  const float keep = 1.0f - f;
  float keepGroup = keep;
  const bool oneMode = mode >= 0 && mode < kAIPowerModes;
  if (oneMode) {
    const float groupHp = block.afHp[mode];
    const float g = groupHp > 0.0f ? amount / groupHp : 1.0f;
    groupPct = g * 100.0f;
    if (groupHp - amount < 1.0f || g >= 1.0f) {
      WipeGroup(block, mode);
      groupPct = 100.0f;
      done();
      return;
    }
    keepGroup = 1.0f - g;
  }
  LONG killed = std::max<LONG>(0, std::min<LONG>(killedRounded, block.iCount));
  // A block that still has hit points keeps at least one unit, however the rounding fell.
  if (killed == block.iCount) killed = block.iCount - 1;
  block.iCount = PowerCountSum(block.iCount, -static_cast<LONGLONG>(killed));
  block.fValue *= keep;
  block.fHp *= keep;
  // Scales sums only. The strongest-unit figures stay, because losing part of a group does not
  // weaken a survivor's weapon.
  auto scale = [&block](int m, float factor) {
    block.afHp[m] *= factor;
    block.afDps[m] *= factor;
    block.afHitHp[m] *= factor;
    block.afCount[m] *= factor;
    if (block.afCount[m] == 0.0f) block.afCount[m] = 1.0f;
    block.afValue[m] *= factor;
    for (int k = 0; k < kAIPowerKinds; ++k) {
      block.aafDps[m][k] *= factor;
      block.aafHitHp[m][k] *= factor;
      block.aafHp[m][k] *= factor;
      block.aafArmourHp[m][k] *= factor;
      block.aafImpressionHp[m][k] *= factor;
    }
  };
  if (oneMode)
    scale(static_cast<int>(mode), keepGroup);
  else
    for (int m = 0; m < kAIPowerModes; ++m) scale(m, keep);
  done();
}

// ---- Phase nodes and the comparison

void AIAddPhaseNodes(CAIMilitaryPower& attacker, _VElementChain& chain, CAIMilitaryPower& enemy) {
  bool withMixed = true;
  // Air targets first: one group.
  for (LONG mode : {0, 2, 1})
    if (PowerAddPhaseNode(attacker, chain, enemy, kAIPowerAirClass, mode, withMixed)) break;
  static constexpr LONG kWithGround[] = {1, 0, 2};
  static constexpr LONG kWithoutGround[] = {0, 2, 1};
  // An attacker with ground units goes first for enemies that hit ground only; one without them
  // leaves those until last, as they cannot hit back at air.
  const LONG* order = attacker.m_aClasses[kAIPowerGroundClass].iCount != 0 ? kWithGround : kWithoutGround;
  for (int i = 0; i < 3; ++i)
    if (PowerAddPhaseNode(attacker, chain, enemy, kAIPowerGroundClass, order[i], withMixed)) break;
}

// Plays out the battle and returns the other side's loss divided by this side's, so a result above
// 1 favours this side. Both objects stay unchanged; the remaining figures are resource values, not
// powers.
float CAIMilitaryPower::BattleCompare(const CAIMilitaryPower& other, std::string* report, float* resourceLossRate,
                                      float* ownRemaining, float* otherRemaining) const {
  auto answer = [&](float rate, float resourceRate, float own, float theirs) {
    if (resourceLossRate != nullptr) *resourceLossRate = resourceRate;
    if (ownRemaining != nullptr) *ownRemaining = own;
    if (otherRemaining != nullptr) *otherRemaining = theirs;
    return rate;
  };
  // Checked first, so two empty sides also give 100.
  if (other.m_iCount <= 0) return answer(100.0f, 100.0f, m_fValue, other.m_fValue);
  if (m_iCount <= 0) return answer(0.01f, 0.01f, m_fValue, other.m_fValue);

  // The nodes point at these two copies, which is why they are declared outside the loop that owns
  // the chain.
  CAIMilitaryPower a = *this;
  CAIMilitaryPower b = other;
  const float powerA = GetPower();
  const float powerB = other.GetPower();
  float lastA = a.GetPower();
  float lastB = b.GetPower();
  PowerAppend(report, "\nBattle compare   %s vs %s  (%.1f vs %.1f) ", m_szName, other.m_szName,
              static_cast<double>(lastA), static_cast<double>(lastB));

  for (int round = 1; round <= kAIMaxBattleRounds; ++round) {
    SPhaseChain phase;
    // Both sides choose targets before anyone takes losses, so neither gains from being handled
    // first.
    AIAddPhaseNodes(a, phase.chain, b);
    AIAddPhaseNodes(b, phase.chain, a);
    // Neither side can hurt the other any more, so further rounds would change nothing.
    if (phase.chain.head == nullptr) break;
    a.m_fPhaseDps = b.m_fPhaseDps = 0;
    // All DPS is fixed before the losses below are applied; computing it there would let the first
    // side's kills weaken the second side's fire in the same round.
    for (_VElement* e = phase.chain.head; e != nullptr; e = e->next) {
      auto* node = static_cast<CAIMilitaryPower_PhaseNode*>(e);
      node->m_fDps = node->m_pAttacker->GetDpsAgainst(*node->m_pTarget, node->m_iClass, node->m_iMode,
                                                      node->m_bWithMixed != 0);
      node->m_pAttacker->m_fPhaseDps += node->m_fDps;
    }
    // The round lasts until the first target group falls. Groups of 600 hit points under 30 DPS
    // and 1000 under 100 DPS need 20 and 10 seconds, so the round takes 10: the second is wiped
    // and the first keeps 300.
    float t = kPowerNoTime;
    for (_VElement* e = phase.chain.head; e != nullptr; e = e->next) {
      auto* node = static_cast<CAIMilitaryPower_PhaseNode*>(e);
      node->m_fTimeToKill =
          node->m_fDps > 0.0f ? node->m_pTarget->GetGroupHp(node->m_iClass, node->m_iMode) / node->m_fDps : kPowerNoTime;
      if (node->m_fTimeToKill < t) t = node->m_fTimeToKill;
    }
    if (t > kPowerNoTimeLimit) break;
    // A side has at most one node per target class, so each block is hit at most once in a round
    // and the order of the nodes does not affect the result.
    for (_VElement* e = phase.chain.head; e != nullptr; e = e->next) {
      auto* node = static_cast<CAIMilitaryPower_PhaseNode*>(e);
      if (!(node->m_fDps > 0.0f)) continue;
      node->m_pTarget->ApplyLoss(node->m_pTarget->m_aClasses[node->m_iClass], t * node->m_fDps, node->m_iMode,
                                 &node->m_fClassPercentage, &node->m_fGroupPercentage);
    }
    if (report != nullptr) {
      PowerAppend(report, "\n\nRound %d.  length (%.1f sec)", round, static_cast<double>(t));
      for (_VElement* e = phase.chain.head; e != nullptr; e = e->next) {
        auto* node = static_cast<CAIMilitaryPower_PhaseNode*>(e);
        PowerAppend(report, "\n%s killed %.1f(%.1f/all) percent of %s %s to %s hit units.", node->m_pAttacker->m_szName,
                    static_cast<double>(node->m_fGroupPercentage), static_cast<double>(node->m_fClassPercentage),
                    node->m_pTarget->m_szName, PowerWordOf(node->m_iClass), PowerWordOf(node->m_iMode));
      }
      const float nowA = a.GetPower();
      const float nowB = b.GetPower();
      PowerAppend(report, "\nPowers remaining (%.1f/%.1f)  Loss (%.1f/%.1f)", static_cast<double>(nowA),
                  static_cast<double>(nowB), static_cast<double>(lastA - nowA), static_cast<double>(lastB - nowB));
      lastA = nowA;
      lastB = nowB;
    }
  }

  const float remainingA = a.GetPower();
  const float remainingB = b.GetPower();
  // No power left, or none to begin with, counts as a total loss, which also keeps the division
  // from meeting a zero.
  const float lossA = remainingA == 0.0f || powerA == 0.0f ? 1.0f : 1.0f - remainingA / powerA;
  const float lossB = remainingB == 0.0f || powerB == 0.0f ? 1.0f : 1.0f - remainingB / powerB;
  // Losing 25 percent while the other side loses everything gives 1 / 0.25 = 4.
  const float rate = lossA == 0.0f ? kPowerNoRate : lossB / lossA;
  const float lostValueA = lossA * m_fValue;
  const float lostValueB = lossB * other.m_fValue;
  const float resourceRate = lostValueA == 0.0f ? kPowerNoRate : lostValueB / lostValueA;
  if (report != nullptr) {
    // The smaller loss wins; equal losses name the other side.
    const bool aWins = lossA < lossB;
    PowerAppend(report, "\nAnd the battle is over ...");
    PowerAppend(report, "\n");
    PowerAppend(report, "\n%s win the battle with %.1f/%.1f Loss percentage.", aWins ? m_szName : other.m_szName,
                static_cast<double>((aWins ? lossA : lossB) * 100.0f),
                static_cast<double>((aWins ? lossB : lossA) * 100.0f));
    PowerAppend(report, "\nLoss power %.1f / %.1f  resource %.1f / %.1f", static_cast<double>(powerA * lossA),
                static_cast<double>(powerB * lossB), static_cast<double>(lostValueA), static_cast<double>(lostValueB));
    const float inverse = lossB == 0.0f ? kPowerNoRate : lossA / lossB;
    const float resourceInverse = lostValueB == 0.0f ? kPowerNoRate : lostValueA / lostValueB;
    PowerAppend(report, "\nPower rates %.2f / %.2f   Resource rates %.2f / %.2f", static_cast<double>(rate),
                static_cast<double>(inverse), static_cast<double>(resourceRate), static_cast<double>(resourceInverse));
  }
  return answer(rate, resourceRate, m_fValue * (1.0f - lossA), other.m_fValue * (1.0f - lossB));
}

// ---- Values

float CAIMilitaryPower::GetResourceValue(const SResourceValues* cost) {
  if (cost == nullptr) return 0;
  // The second resource counts half: 100 of the first and 50 of the second are worth 125.
  return cost->af[0] + 0.5f * cost->af[1];
}

float CAIMilitaryPower::GetTypeResourceValue(const SEntityType* type) {
  return GetResourceValue(CAIP_TypeInfo::GetTypeCostRecord(type));
}

// ---- Bytes

void CAIMilitaryPower::WriteBytes(BYTE* out) const {
  PutU32(out, static_cast<DWORD>(m_iCount));
  PutFloat(out, m_fValue);
  const std::size_t length = strnlen(m_szName, sizeof(m_szName) - 1);
  // Bytes after the name are written as zeros, so leftovers in the name buffer do not reach the
  // image, and the last byte is always a terminator.
  std::memset(out, 0, sizeof(m_szName));
  std::memcpy(out, m_szName, length);
  out += sizeof(m_szName);
  for (const CUnitClass& block : m_aClasses) PutBlock(out, block);
  PutU32(out, static_cast<DWORD>(m_iTerrain1Count));
  PutU32(out, static_cast<DWORD>(m_iOtherCount));
  PutFloat(out, m_fPhaseDps);
}

bool CAIMilitaryPower::ReadBytes(const BYTE* bytes) {
  // Everything is read into a local object and copied over only at the end, so a refused image
  // leaves this object as it was.
  CAIMilitaryPower read;
  std::memset(static_cast<void*>(&read), 0, sizeof(read));
  const BYTE* in = bytes;
  if (!GetCount(in, read.m_iCount)) return false;
  if (!GetFloats(in, &read.m_fValue, 1, true)) return false;
  const void* zero = std::memchr(in, 0, sizeof(read.m_szName));
  // A name without a terminator inside its field is refused, since later uses treat it as a C
  // string.
  if (zero == nullptr) return false;
  std::memcpy(read.m_szName, in, static_cast<const BYTE*>(zero) - in);
  in += sizeof(read.m_szName);
  for (CUnitClass& block : read.m_aClasses)
    if (!GetBlock(in, block)) return false;
  if (!GetCount(in, read.m_iTerrain1Count) || !GetCount(in, read.m_iOtherCount)) return false;
  if (!GetFloats(in, &read.m_fPhaseDps, 1, true)) return false;
  *this = read;
  return true;
}

// Saves or loads the fixed-size image depending on the stream's direction. Loading throws on an
// image that ReadBytes refuses, with the object's old contents still in place.
void CAIMilitaryPower::Serialize(CXxxMemStream& stream) {
  BYTE bytes[kAIMilitaryPowerBytes];
  if (stream.IsSaving()) {
    WriteBytes(bytes);
    stream.Write(bytes, sizeof(bytes));
    return;
  }
  stream.Read(bytes, sizeof(bytes));
  if (!ReadBytes(bytes)) throw CXxxException(XXX_E_BADFORMAT);
}
