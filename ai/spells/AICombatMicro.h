// The combat micro of one unit of a computer player: when its time comes it
// walks the spells of the unit's type in their order of trial, finds each
// a target by the spell's targeting method and casts the first one that
// scores at least 75; and it offers badly wounded units to the heal
// temple's army or pulls wounded units with cover back out of enemy reach.
#pragma once

#include "core/objects/XxxObjectIdTable.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIP;
class CAIP_Army;
class CAIWeaponShell;
class CWorldStream;
class CXxxMemStream;
struct SAIEntity;
struct SAISpellList;
struct SEntity;

// The node flags that choose the targeting method, in the order of trial.
inline constexpr DWORD kAIMicroSelf = 0x04;
inline constexpr DWORD kAIMicroSelfArea = 0x20;
inline constexpr DWORD kAIMicroEnemy = 0x10;
inline constexpr DWORD kAIMicroGround = 0x02;
inline constexpr DWORD kAIMicroSingle = 0x01;
// The score a spell needs to be cast.
inline constexpr float kAIMicroCastScore = 75.0f;
// The times of the retreat.
inline constexpr DWORD kAIMicroRetreatPause = 2500;
inline constexpr DWORD kAIMicroRetreatDelay = 10000;
inline constexpr DWORD kAIMicroFleeDelay = 2500;
// The reach of the retreat's search and the most a retreat may go.
inline constexpr float kAIMicroRetreatReach = 30.0f;
// The mark bit's user tag.
inline constexpr const char* kAIMicroMarkTag = "combat micro";

struct CAICombatMicro {
  void Bind(SAIEntity* record) { m_pRecord = record; }
  // The per-unit step (army: the army that steps its members, or null).
  void MicroThink(CAIP_Army* army);
  void Step() { MicroThink(nullptr); }
  bool ChooseAndCast();
  bool EvaluateSpellTarget(CAIWeaponShell& node, float* score, Complexid* target);
  void RetreatWounded(CAIP_Army* army);

  // The targeting methods.
  bool TargetSelf(CAIWeaponShell& node, float* score, Complexid* target);
  bool TargetSelfArea(CAIWeaponShell& node, float* score, Complexid* target);
  bool TargetEnemy(CAIWeaponShell& node, float* score, Complexid* target);
  bool TargetGround(CAIWeaponShell& node, float* score, Complexid* target);
  // Whether the ground-area and enemy-target methods mark every watched
  // entity around before they count or choose, instead of asking only the
  // entities they would count or rate, and every method takes the
  // entities around from a plain walk of the world's chains, instead of
  // one walk shared by a choice's methods that asks an entity whether it
  // lives and how far it is only when an answer needs it (the tests
  // compare the two).
  static bool s_bMarkAll;
  bool TargetSingle(CAIWeaponShell& node, float* score, Complexid* target);

  // The unit's spell list; null.
  SAISpellList* GetSpellList() const;
  // The unit's current attack is known and differs from the list's head.
  bool IsBusyElsewhere(const SAISpellList& list) const;
  // The three times (saved with the mover element).
  void Serialize(CXxxMemStream& stream);

  SAIEntity* m_pRecord = nullptr;
  CXxxObjectHandle m_hThink;
  DWORD m_dwNextThink = 0;
  DWORD m_dwNextRetreat = 0;
  DWORD m_dwLastRetreat = 0;
  BYTE m_bAlwaysSelf = 0;
  DWORD m_dwDisabled = 0;
  MapPos m_LastTarget;
};

// The attack sums of an entity: what the enemies that attack it now bring
// to bear, melee (a) and ranged (b), and what is on its way (c, d).
struct SAIAttackSums {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
};
SAIAttackSums AIAttackSums(const SEntity* entity);
