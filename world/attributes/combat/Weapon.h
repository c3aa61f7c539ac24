// One weapon of one entity: its shot cycle (aim, fire, recover), its timing
// from the weapon shell and the holder's attack-speed modifier, its range
// and aim rules, the tests that let it fire and act on a target, the
// payment of each shot, the hand-over of the shot to the hit routine or to
// the weapon's bullets, and its saved record. Times are game time in
// milliseconds unless called frames.
//
// The weapon shell's fields as the weapon reads them: reload value A is
// fReloadTime, reload value B fAttackTime, the wind-up fLaunchTime; the
// layer flag byte is cBreakMedia, the weapon kind cThreatType, byte 22
// cAccuracy, the shell word wTypeUniqueId; the charge and the value after
// it are fNumBullet and fNumMaxBullet; the turn limit is fShotAngle; the
// second flag byte and the aim offset are the targeting record.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Types.h"
#include "world/attributes/combat/WeaponBullets.h"
#include "world/math/WorldIds.h"

class CWorldStream;
class _TgActElement;
struct SEntity;
struct WeaponShell;

// Bits of the weapon's flag word.
inline constexpr DWORD kWeaponInstantHit = 0x08;
inline constexpr DWORD kWeaponBlocked = 0x10;
inline constexpr DWORD kWeaponNoTargetAnswer = 0x40;
inline constexpr DWORD kWeaponTestPrimary = 0x800;
inline constexpr DWORD kWeaponHitsMost = 0x1000;
inline constexpr DWORD kWeaponAlwaysReady = 0x8000;
// Healers of one patient: such a weapon leaves an entity alone that another
// one of its kind already serves.
inline constexpr DWORD kWeaponSharedTarget = 0x40000;
inline constexpr DWORD kWeaponShortRange = 0x01000000;
inline constexpr DWORD kWeaponRegistered = 0x04000000;
inline constexpr DWORD kWeaponMorphs = 0x10000000;
// Bits of the second flag byte.
inline constexpr BYTE kWeaponAimOffset = 0x04;
inline constexpr BYTE kWeaponSpell = 0x20;
// The kind of a melee weapon.
inline constexpr BYTE kWeaponKindMelee = 2;
// The unique id of the host type that shortens its occupants' range.
inline constexpr DWORD kWeaponShortHostUniqueId = 29;
// The time of a weapon whose holder cannot attack.
inline constexpr float kWeaponNeverTime = 9999.0f;
// Server messages: a shot started; an instant hit landed.
inline constexpr BYTE kWeaponShotMessage = 16;
inline constexpr BYTE kWeaponHitMessage = 17;

class CWeapon : public CXxxLinkItem {
 public:
  // Builds the weapon of the shell for the holder; with the registered bit
  // the Attack controller registers it.
  CWeapon(SEntity* holder, WeaponShell* shell, DWORD slot);
  ~CWeapon();
  CWeapon(const CWeapon&) = delete;
  CWeapon& operator=(const CWeapon&) = delete;

  // The cycle: StartCycle (0 -> 1), Think once a frame (1 -> 2 after the
  // wind-up, 2 -> 3 after a shot or -> 0 when refused, 3 -> 0 after the
  // recover time), Fire one shot.
  void StartCycle();
  void Think();
  bool Fire();

  bool IsReady() const;
  bool CanFire() const;
  bool IsDisabled() const;
  // The target, or the link's target when null. An exception in the test
  // refuses (the game server's exception step runs).
  bool CanInfluenceTgt(const Complexid* target = nullptr);
  bool CanInfluenceEntity(const SEntity* entity);

  float GetRange() const;
  float GetHalfRange() const { return GetRange() * 0.5f; }
  float GetHalfRange(const SEntity*) const { return GetHalfRange(); }
  float GetEffectiveRange() const { return GetHalfRange() * 2.0f; }
  float GetMinimumRange() const { return m_fMinRange; }
  bool IsTargetInRange(const SEntity* entity) const;
  bool IsDistanceInRange(LONG distance) const;
  bool IsInRangeBand(const Complexid& target) const;
  // The target is valid and lies at least the minimum range and less than
  // the range away from the holder.
  bool CanReach(const Complexid& target) const;
  // The weapon cannot be offered now (a running chess game, a required type
  // forbidden, its holder's state or its conditions).
  bool IsUnavailable() const;
  // How far a target may lie for the holder to turn towards it: the turn
  // limit the weapon keeps.
  float GetTurningReach() const { return m_fTurnLimit; }
  bool CanAimAt(const Complexid& target) const;
  // The angle test alone, towards a world point.
  bool IsWithinTurnLimit(const Vec3& point) const;
  // The point the weapon aims at: a live entity's centre, or the position
  // (with the aim offset when the shell asks for it), kept on the playable
  // rectangle of the target's map; false without a valid target.
  bool GetAimPoint(const Complexid& target, Vec3* out) const;
  bool IsMovingMelee() const;
  bool HitsLayer(const SEntity* entity) const;
  // The weapon heals or helps (flags bit 2): it serves friends, not enemies.
  bool IsFriendly() const;
  // The auto-target mode (the shell's cAutoTargetType): 1 keeps a good
  // target, 2 prefers the weakest near enemy, 3 picks at random.
  BYTE GetAutoTargetMode() const;
  // The weapon's action chain: the shell's hit chain.
  _TgActElement* GetActionChain() const;
  bool HasShotTarget() const { return m_Link.target.IsValid(); }
  SEntity* GetShotTargetEntity() const;

  float GetReloadTime() const;
  float GetShotInterval() const;
  float GetBaseInterval() const;
  float GetCycleProgress() const;
  float GetReloadProgress() const;
  // Kind, minimum, maximum, average, per second and the area factor of the
  // hit chain's hit-point change; every output may be null.
  bool GetDamageValues(LONG* kind, float* minimum, float* maximum, float* average, float* perSecond,
                       float* factor) const;
  bool IsSuperWeaponBlocked() const;
  bool ConditionFails() const;

  void SetTargetPosition(const MapPos& pos) { m_TargetPos = pos; }
  void ResetShot(const Complexid* target, DWORD value1, DWORD value2);
  void ClearShot() { m_Link.SetLinkTarget(Complexid()); }
  void ClearShotState() {
    ClearShot();
    m_ucState = 0;
  }

  bool IsSpellWeapon() const;
  BYTE GetState() const { return m_ucState; }
  void SetState(BYTE state) { m_ucState = state; }
  bool IsAiming() const { return m_ucState == 1; }
  // The hits-most mark of this weapon (kept and saved with it).
  void SetHitsMost(bool on) {
    if (on)
      m_dwFlags |= kWeaponHitsMost;
    else
      m_dwFlags &= ~kWeaponHitsMost;
  }

  // The record inside the holder's attack data; a cut record throws
  // CXxxException 0x80048005.
  void Serialize(CWorldStream& stream);

  // Members, in order.
  BYTE m_ucState = 0;
  float m_fSpeedModifier = 0.0f;
  float m_fLastShotTime = 0.0f;
  DWORD m_dwLastShotFrame = 0;
  DWORD m_dwCycleEndFrame = 0;
  DWORD m_dwCycleStartFrame = 0;
  float m_fCycleStartTime = 0.0f;
  WeaponShell* m_pShell;
  SEntity* m_pHolder;
  DWORD m_dwSlot;
  WeaponTargetLink m_Link;
  DWORD m_adwShotValues[2] = {0, 0};
  WeaponBullets m_Bullets;
  MapPos m_TargetPos;
  DWORD m_dwFlags = 0;
  BYTE m_ucPercent = 100;
  BYTE m_ucFireSetting = 3;
  BYTE m_ucKind = 0;
  BYTE m_ucLayerFlags = 0;
  BYTE m_ucByte22 = 0;
  float m_fRange = 0.0f;
  float m_fMinRange = 0.0f;
  BYTE m_ucPending = 0;
  BYTE m_ucFired = 0;
  WORD m_wShellWord = 0;
  DWORD m_dwLaunchFrame = 0;
  EntityId m_TargetId;
  DWORD m_dwReserved = 0;
  float m_fCharge = 0.0f;
  float m_fTurnLimit = 0.0f;
  DWORD m_dwRecoverTime = 0;
  DWORD m_dwBaseReload = 0;
  DWORD m_dwWindUp = 0;

  // The automatic targeting's bytes of the weapon (not saved; the game
  // data's weapon shells do not carry them, so every weapon takes part in
  // automatic targeting, ranks harvesters like other units and scores by
  // class and distance until code sets them): the automatic-use byte
  // (non-zero: the weapon takes part), the harvester-first byte (1:
  // harvesters are the top class) and the scoring byte (1: score by the
  // expected effect only).
  BYTE m_ucAutoUse = 1;
  BYTE m_ucHarvesterFirst = 0;
  BYTE m_ucScoring = 0;

  // The shot counters by target kind and weapon kind (shots, hits, misses)
  // of each player, while the player records have no room for them.
  static constexpr int kStatTargetKinds = 16;
  static constexpr int kStatWeaponKinds = 5;
  static DWORD GetShotStatistic(BYTE player, int counter, BYTE targetKind, BYTE weaponKind);
  static void ResetShotStatistics();

 private:
  DWORD ShellFlags() const;
  bool InShortHost() const;
  float HolderSpeedModifier() const;
  float GameTime() const;
  DWORD Frame() const;
  bool CanInfluenceTgtInner(const Complexid& target);
  void CountStatistic(int counter, BYTE targetKind) const;
};

// The unique id of the holder's garrison target (the host it sits in or
// goes to, as the Garrison controller's target names it); 0 without one.
DWORD GetWeaponGarrisonTargetId(const SEntity* holder);
// Replaces the look-up (null restores the Garrison controller's); the
// previous one is answered.
using PFN_WeaponGarrisonTargetId = DWORD (*)(const SEntity* holder);
PFN_WeaponGarrisonTargetId SetWeaponGarrisonTargetLookup(PFN_WeaponGarrisonTargetId lookup);
