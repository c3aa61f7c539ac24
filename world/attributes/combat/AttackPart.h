// An armed entity's attack part: its weapons, its attack target, its
// experience and kill count and its targeting thinker; it runs the attack
// as a small machine (approach, turn, ready, shoot, then shoot again or
// end). The targeting control is the one thinker control on which every
// targeting thinker sleeps; it also ages the targeting-world cache.
#pragma once

#include <string>
#include <vector>

#include "core/thinkers/ThinkerControl.h"
#include "platform/win32/Win32Types.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CAAttack;
class CMeasure;
class _TgActionChain;
class CWeapon;
class CWorldStream;
struct AttackShell;
struct SEntity;
struct SLevelUp;

// Target types: ordered and automatic attacks.
inline constexpr BYTE kAttackOrdered = 0;
inline constexpr BYTE kAttackAutomatic = 1;
// Target flags: the attack ends the entity's attack command when it stops;
// the approach may move in mode 0.
inline constexpr DWORD kAttackEndsCommand = 0x1;
inline constexpr DWORD kAttackLooseApproach = 0x2;

// The three words of the attack part that automatic targeting reads: the
// hold word (non-zero: the entity does not look for targets), the
// shared-target mark (non-zero: healers of the shared kind leave the entity
// alone) and the keep-result word (non-zero: a weapon's search takes no
// fallback target).
inline constexpr int kAttackHoldWord = 0;
inline constexpr int kAttackSharedMarkWord = 1;
inline constexpr int kAttackKeepResultWord = 2;

// A routine that may refuse a candidate of the entity's automatic search;
// false refuses.
using PFN_AttackTargetFilter = bool (*)(SEntity* attacker, SEntity* candidate);

// Runs the level entry's action (when it has one) on the entity.
void RunLevelUpAction(SEntity* entity, const SLevelUp& entry);

class AttackTarget : public CAttributeTarget {
 public:
  explicit AttackTarget(CAttributePart* ownerPart) : CAttributeTarget("AttackTarget", ownerPart) {}
  void ClearWeapon();
  // Stops the owner's attack (a shot of type 65 in progress goes on).
  void Clear() override;
  // The base record, then the weapon's shell id (0 without a weapon).
  void Serialize(CWorldStream& stream) override;

  CWeapon* weapon = nullptr;
};

struct SAutoTargetRecord;

// The scan result of one weapon: bit 0 of the flags tells that a moving
// melee weapon saw a candidate in reach (the walking search decides), with
// that weapon and twice the search radius.
struct STargetScanResult {
  DWORD dwFlags = 0;
  CWeapon* pWeapon = nullptr;
  float fDistance = 0.0f;
};
inline constexpr DWORD kTargetScanWalk = 0x1;

// The per-entity targeting thinker: sleeps on the targeting control and
// wakes every interval frames; the first sleep spreads the entities over
// the interval by their slot index. At each wake-up it looks, weapon by
// weapon, for a target of its own and orders the attack through the
// command container (TargetScan.cpp).
class CTargetingThinker : public CThinker {
 public:
  CTargetingThinker(ThinkerControl* control, SEntity* entity);
  void Think();
  // One weapon's search: the scan, the walking search of a melee weapon,
  // the last attacker as a fallback.
  void SearchWeaponTarget(CWeapon* weapon, SEntity* entity, BYTE mode, Complexid* out, Complexid* second);
  // The candidates of the targeting cache around the entity, nearest
  // first, scored into the best record.
  void ScanCandidates(CWeapon* weapon, SEntity* entity, BYTE mode, Complexid* out, STargetScanResult* result,
                      Complexid* second, SEntity* current);
  // Scores a candidate by the weapon's expected effect on it; true when it
  // became the best.
  bool ScoreByEffect(SAutoTargetRecord* best, SEntity* entity, SEntity* candidate, CWeapon* weapon, float distance,
                     DWORD word1, DWORD word2);
  // After a load: the thinker has been in its state for inState frames and
  // last looked for a target on frame lastLook.
  void RestoreSavedTimes(DWORD inState, DWORD lastLook);

  SEntity* m_pEntity;
  DWORD m_dwInterval;
  DWORD m_dwLastTargetingFrame = 0;
};

class TargetingControl : public ThinkerControl {
 public:
  // Empties the targeting-world cache and makes the two measures under the
  // Attack controller's measure node.
  explicit TargetingControl(CAAttack* attack);
  // Every targeting thinker goes; then the cache is emptied.
  ~TargetingControl() override;
  // Drops the expired cache lists, then runs every awake thinker.
  void Think() override;
  // The measure of the thinkers' passes.
  CMeasure* GetEntitiesMeasure() const { return m_pEntitiesMeasure; }

 private:
  CMeasure* m_pWorldMeasure = nullptr;
  CMeasure* m_pEntitiesMeasure = nullptr;
};

class CAttackPart : public CAttributePart {
 public:
  // The weapons of the shell's entries, a target, a targeting thinker on
  // the controller's targeting control; idle in state 0.
  CAttackPart(SEntity* entity, CAAttack* control, const AttackShell* shell);
  ~CAttackPart() override;
  CAttackPart(const CAttackPart&) = delete;
  CAttackPart& operator=(const CAttackPart&) = delete;

  void Start(const Complexid& target, CWeapon* weapon, BYTE type, DWORD flags, const DWORD* value, CAttackPath* path);
  // Runs the trap the entity holds once, the entity as caster against the
  // attack's target (itself without one), and drops it: a trap springs at
  // the first attack of its holder. Nothing without a trap.
  void SpringTrap(SEntity* target);
  void Stop();
  void StopAndResetWeapons();
  void Step() override;
  bool IsBusy() const;
  DWORD GetLatestWeaponFrame() const;
  bool IsInCombat() const;
  bool IsInRange() const;
  void SetWeaponsFireSetting(BYTE setting);
  void GrantLevels();
  void FireWeaponNow(CWeapon* weapon);
  void OnWaitEnd(CThinker* awaited, DWORD_PTR value) override;
  // The part record and the attack record (see docs/formats-saves.md). A record
  // cut short or carrying impossible values throws 0x80048005.
  void SerializePart(CWorldStream& stream) override;
  // The record's tail: the weapon in use and the weapon readied, the last
  // attacker and the last hit, the part's and its targeting thinker's
  // places in their chains (kept for the block when it is read as one).
  void SerializeTail(CWorldStream& stream);
  void Dump(std::string& text) const override;

  AttackTarget* GetAttackTarget() const { return static_cast<AttackTarget*>(m_pTarget); }
  const AttackShell* GetShell() const { return static_cast<const AttackShell*>(m_pShell); }
  CAAttack* GetAttack() const;
  // The first weapon of the list (kept up to date with the list).
  void UpdatePrimaryWeapon() { m_pPrimaryWeapon = m_apWeapons.empty() ? nullptr : m_apWeapons.front(); }

  std::vector<CWeapon*> m_apWeapons;
  CWeapon* m_pCurrentWeapon = nullptr;
  CWeapon* m_pReadiedWeapon = nullptr;
  CWeapon* m_pPrimaryWeapon = nullptr;
  DWORD m_dwLastShootingFrame = 0;
  DWORD m_dwReadiedFrame = 0;
  CAttackPath m_AttackPath;
  LONG m_iKillCount = 0;
  LONG m_iLevel = 0;
  float m_fExperience = 0.0f;
  DWORD m_adwWords[3] = {0, 0, 0};
  Complexid m_SecondTarget;
  MapPos m_LastAttackerPos;
  EntityId m_LastAttackerId;
  DWORD m_dwLastAttackerFrame = 0;
  DWORD m_dwLastHitTime = 0;
  BYTE m_ucWeaponCount = 0;
  // While non-zero no attack starts.
  BYTE m_ucLockCount = 0;
  BYTE m_ucFireSetting = 2;
  BYTE m_ucFlags = 0;
  DWORD m_adwSavedWords[3] = {0, 0, 0};
  float m_fTargetingReach = 8.0f;
  DWORD m_dwAttackOrder = 0;
  Vec3 m_FiringPos{0.0f, 0.0f, 0.0f};
  BYTE m_ucFiringPosSet = 0;
  EntityId m_Attacker;
  // The entity this one holds in its grip (none while it holds nothing);
  // saved at the end of the record.
  EntityId m_HeldEntity;
  // The trap chain a trap setting gives the entity (owned; none without a
  // trap). It springs at the entity's next attack and is spent; saved
  // until then.
  _TgActionChain* m_pTrapChain = nullptr;
  CTargetingThinker* m_pTargetingThinker = nullptr;
  float m_fLastTargetRange = -1.0f;
  // What the computer players keep on the unit: how many of them watch it
  // and the extra range one of them gives it. Nothing of the game reads
  // them, and they are not saved: the players set them again when they set
  // up their records of a loaded game.
  DWORD m_dwAIWatchers = 0;
  float m_fAIExtraRange = 0.0f;
  // The attack counter and animation value read by spells and the visual
  // side.
  DWORD m_dwAttackCounter = 0;
  DWORD m_dwAttackAnimation = 0;
  // How often a computer player's heal army gave the unit back healed
  // (saved in the controller's tail).
  DWORD m_dwHealCount = 0;
  DamageModifyTable m_DamageModify;
  // The attack-speed modifier (spell actions add to it and take it away
  // again) and the ranged-fire block count. Not saved.
  float m_fAttackSpeed = 0.0f;
  LONG m_iRangedFireBlock = 0;
  // Automatic targeting (not saved): the engaged byte (non-zero: the
  // entity does not look for targets), the filter of candidates, the
  // search-area word that restricts the walking search (0: none) and the
  // candidates counted by the last scan.
  BYTE m_ucEngaged = 0;
  PFN_AttackTargetFilter m_pfnTargetFilter = nullptr;
  void* m_pSearchArea = nullptr;
  DWORD m_dwCandidateCount = 0;
  // The walking search's last find, handed over by the path query: the
  // entity and the query's step when it was taken (not saved: the next
  // search writes it again).
  EntityId m_SearchFoundId;
  LONG m_lSearchFoundStep = 0;
  // The weapons a record read names as in use and readied, taken by a full
  // load once the whole record is read.
  CWeapon* m_pLoadedCurrent = nullptr;
  CWeapon* m_pLoadedReadied = nullptr;

 private:
  void ThinkMoving();
  void ThinkRotating();
  void ThinkPrepareWeapon();
  void ThinkShoting();
  bool IsGarrisoned() const;
  SEntity* GarrisonHost() const;
  // Releases the entity's attack lock of the areas.
  void ReleaseAreaLock();
};
