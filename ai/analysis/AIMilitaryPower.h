// The battle estimate of the computer players: one side of a fight summed
// up in a fixed record of 2,932 bytes (units added as entity types or as
// live units), its power figure, and a comparison of two sides played out
// round by round on paper, which reports how much of each side's power and
// resource value is lost. The record is a value: callers keep it on the
// stack or inside their own objects and copy it with a plain copy.
//
// The record's bytes are a storage format (saved with the armies that keep
// one): little-endian, floats 32-bit IEEE, written and read field by field.
#pragma once

#include <cstddef>
#include <string>

#include "ai/objects/AIChainElement.h"
#include "platform/win32/Win32Types.h"

class CAIEntityIdHeap;
class CXxxMemStream;
struct SAIEntity;
struct SEntityType;
struct SResourceValues;

// Unit classes and attack modes of the record.
inline constexpr int kAIPowerClasses = 3;
inline constexpr int kAIPowerModes = 3;
inline constexpr int kAIPowerKinds = 12;
inline constexpr LONG kAIPowerGroundClass = 1;
inline constexpr LONG kAIPowerAirClass = 2;
// The mode that stands for every mode of a class.
inline constexpr LONG kAIPowerAllModes = 4;
// The unique id of the type whose single unit has power 1.
inline constexpr DWORD kAIReferenceTypeUniqueId = 12;
// A live unit of this type adds nothing.
inline constexpr DWORD kAIPowerSkippedTypeUniqueId = 34;
// The most rounds a comparison plays.
inline constexpr int kAIMaxBattleRounds = 12;
inline constexpr std::size_t kAIMilitaryPowerBytes = 2932;
inline constexpr std::size_t kAIPowerNameBytes = 32;

struct CAIMilitaryPower {
  // One class block: its sums, per attack mode ([3]) and per attack mode and
  // damage kind ([3][12], mode-major). Every sum is weighted by hit points.
  struct CUnitClass {
    LONG iClass;
    LONG iCount;
    float fValue;
    float fHp;
    float afHp[kAIPowerModes];
    float afDps[kAIPowerModes];
    float afHitHp[kAIPowerModes];
    float afMaxDps[kAIPowerModes];
    float afValue[kAIPowerModes];
    float afCount[kAIPowerModes];
    float aafArmourHp[kAIPowerModes][kAIPowerKinds];
    float aafImpressionHp[kAIPowerModes][kAIPowerKinds];
    float aafHp[kAIPowerModes][kAIPowerKinds];
    float aafMaxDps[kAIPowerModes][kAIPowerKinds];
    float aafDps[kAIPowerModes][kAIPowerKinds];
    float aafHitHp[kAIPowerModes][kAIPowerKinds];
    BYTE abReserved[8];

    // The hit-point weighted averages (0 where the divisor is 0).
    float AverageHit(int mode, int kind) const;
    float AverageArmour(int kind) const;
    // Mode 0..2: of that mode's group; any other mode: of the whole block.
    float AverageImpression(LONG mode, int kind) const;
    // The damage per second of the attackers of one mode and kind against
    // the target block's group (target mode, or 4 for the whole block);
    // null target: the plain figure.
    float EffectiveDps(int mode, int kind, const CUnitClass* target, LONG targetMode) const;
  };

  LONG m_iCount;
  float m_fValue;
  char m_szName[kAIPowerNameBytes];
  CUnitClass m_aClasses[kAIPowerClasses];
  // Added units whose terrain index is exactly 1, and the others.
  LONG m_iTerrain1Count;
  LONG m_iOtherCount;
  // Scratch of a comparison: the side's phase DPS of the current round.
  float m_fPhaseDps;

  // Every byte zero, the class indexes 0, 1 and 2.
  void Reset();
  // The side's name (cut to 31 characters; null: empty).
  void SetName(const char* name);

  // One unit of the type; a type without an attack shell adds nothing.
  void AddEntityType(const SEntityType* type);
  // n units of it (nothing for n of 0 or less).
  void AddEntityTypes(const SEntityType* type, LONG n);
  // One live unit of a computer player (its record with the record's
  // entity and mover element), hit points, DPS and hit damage multiplied.
  // Dead and dying units, units without attack data or mover element and
  // units of type 34 add nothing; type flag 1 doubles the multiplier.
  void AddUnit(const SAIEntity& record, float multiplier);
  // Every unit of the set whose record still resolves and whose mover
  // element passes the army-unit filter with these flags (multiplier 1).
  void AddArmyUnits(const CAIEntityIdHeap& units, DWORD filterFlags);
  // The other record added into this one (sums added, largest DPS the
  // larger); class indexes, the terrain counters and the reserved bytes
  // stay.
  void Add(const CAIMilitaryPower& other);

  // The side's power: the square root of hit points x damage over the
  // reference power (one unit of the reference type), or over one unit of
  // the type given. 0 or more.
  float GetPower(const SEntityType* type = nullptr) const;
  // Plays this side (A) against the other (B) on copies of both; returns
  // the power-loss rate (B's loss over A's). Each output is written only
  // where a place is given; the report, when given, is appended to.
  float BattleCompare(const CAIMilitaryPower& other, std::string* report, float* resourceLossRate = nullptr,
                      float* ownRemaining = nullptr, float* otherRemaining = nullptr) const;

  // Hit points of a group: class 1 or 2 with mode 0..2 that mode's, with
  // mode 4 the sum of its modes; any other class the sum of both classes.
  float GetGroupHp(LONG unitClass, LONG mode) const;
  // The side's DPS against the target's group (class, mode), with the mixed
  // attackers when the flag is set.
  float GetDpsAgainst(const CAIMilitaryPower& target, LONG unitClass, LONG mode, bool withMixed) const;

  // A loss of amount hit points to a block of this side, spread over the
  // given mode (0..2) or the whole block (4); the percentages of the block
  // and of the group killed.
  void ApplyLoss(CUnitClass& block, float amount, LONG mode, float* classPercentage, float* groupPercentage);
  void WipeGroup(CUnitClass& block, LONG mode);
  void WipeBlock(CUnitClass& block);

  // Saving writes the 2,932 bytes field by field; reading refuses a
  // negative count, a class index other than 0..2, a name without its
  // terminating zero, a float that is not finite and a negative sum of hit
  // points, DPS, counts or values with XXX_E_BADFORMAT (the record is left
  // as it was); too few bytes throw the stream's own code.
  void Serialize(CXxxMemStream& stream);
  // The same on a byte image; false (and the record untouched) for a
  // refused image.
  void WriteBytes(BYTE* out) const;
  bool ReadBytes(const BYTE* bytes);

  // The first cost plus half the second; 0 for none.
  static float GetResourceValue(const SResourceValues* cost);
  // The resource value of one unit of the type (its produce cost, else its
  // build cost).
  static float GetTypeResourceValue(const SEntityType* type);
  // The reference power of the running game's data: computed on first use
  // after the game data was (re)loaded; 1.0 with one log line when the
  // reference type is missing or has no weapon.
  static float GetReferencePower();
  // Forgets the kept reference power (the next use computes it again).
  static void ResetReferencePower();
  // The phase nodes made by comparisons since the program started.
  static DWORD GetPhaseNodesMade();
};

static_assert(sizeof(CAIMilitaryPower::CUnitClass) == 960);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, iClass) == 0);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, iCount) == 4);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, fValue) == 8);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, fHp) == 12);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afHp) == 16);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afDps) == 28);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afHitHp) == 40);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afMaxDps) == 52);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afValue) == 64);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, afCount) == 76);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafArmourHp) == 88);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafImpressionHp) == 232);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafHp) == 376);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafMaxDps) == 520);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafDps) == 664);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, aafHitHp) == 808);
static_assert(offsetof(CAIMilitaryPower::CUnitClass, abReserved) == 952);
static_assert(sizeof(CAIMilitaryPower) == kAIMilitaryPowerBytes);
static_assert(offsetof(CAIMilitaryPower, m_iCount) == 0);
static_assert(offsetof(CAIMilitaryPower, m_fValue) == 4);
static_assert(offsetof(CAIMilitaryPower, m_szName) == 8);
static_assert(offsetof(CAIMilitaryPower, m_aClasses) == 40);
static_assert(offsetof(CAIMilitaryPower, m_aClasses) + sizeof(CAIMilitaryPower::CUnitClass) == 1000);
static_assert(offsetof(CAIMilitaryPower, m_aClasses) + 2 * sizeof(CAIMilitaryPower::CUnitClass) == 1960);
static_assert(offsetof(CAIMilitaryPower, m_iTerrain1Count) == 2920);
static_assert(offsetof(CAIMilitaryPower, m_iOtherCount) == 2924);
static_assert(offsetof(CAIMilitaryPower, m_fPhaseDps) == 2928);

// One attacker-target pairing of one round of a comparison: made from the
// computer player's memory when the round is built, deleted when it ends.
class CAIMilitaryPower_PhaseNode : public CAIChainElement {
 public:
  CAIMilitaryPower_PhaseNode(CAIMilitaryPower* attacker, CAIMilitaryPower* target, LONG unitClass, LONG mode,
                             BYTE withMixed)
      : m_pAttacker(attacker), m_pTarget(target), m_iClass(unitClass), m_iMode(mode), m_bWithMixed(withMixed) {}
  CAIMilitaryPower_PhaseNode(const CAIMilitaryPower_PhaseNode& other) = default;

  AI_DECLARE_UNREGISTERED_CLASS(CAIMilitaryPower_PhaseNode, "CAIMilitaryPower_PhaseNode")

  CAIMilitaryPower* m_pAttacker;
  CAIMilitaryPower* m_pTarget;
  LONG m_iClass;
  LONG m_iMode;
  BYTE m_bWithMixed;
  float m_fTimeToKill = 0;
  float m_fDps = 0;
  float m_fClassPercentage = 0;
  float m_fGroupPercentage = 0;
};

// One round's attacks of the attacker against the enemy appended to the
// chain: at most one air group and one ground group, air first, the mixed
// attackers joining the first node made.
void AIAddPhaseNodes(CAIMilitaryPower& attacker, _VElementChain& chain, CAIMilitaryPower& enemy);
