// The two companions of a weapon: the target link, which ties the weapon to
// the entity it aims at and adds the weapon's pressure to that entity's
// four accumulators while it holds, and the bullets, the weapon's shot
// counters and fire points and the projectiles made in advance, which the
// Self-destruct controller flies.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/entities/EntityList.h"
#include "world/math/WorldIds.h"

class CWeapon;
class _TgActElement;
class CWorldStream;
struct SEntity;
struct WeaponShell;

// The index of the target's accumulator (in SEntity::afMotion, the four
// floats after HDir) that each pressure value adds to.
inline constexpr int kPressureAccumulator[4] = {2, 3, 0, 1};

struct WeaponTargetLink {
  CWeapon* pWeapon = nullptr;
  // The shell's second flag byte, the chain flag (1 from the weapon) and
  // the multiplier byte (0: no multiplier).
  BYTE abBytes[3] = {0, 0, 0};
  // The shell's aim offset (x, z, y).
  float afValues[3] = {0.0f, 0.0f, 0.0f};
  float afPressure[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  Complexid target;

  void Init(const WeaponShell& shell, CWeapon* weapon);
  // Detaches from the old target entity, copies the target and attaches to
  // the new one when it is a live entity.
  void SetLinkTarget(const Complexid& newTarget);
  // Computes the values, adds them to the entity's accumulators and puts
  // the weapon's holder into the entity's list of aiming entities.
  void Attach(SEntity* entity);
  // For a live target: takes the values away, removes the holder from the
  // list and zeroes the values. A stale target is left alone.
  void Detach();
  // Zeroes the values and sets the close-combat (0) or ranged (1) one: the
  // weapon's hit chain's second result in an evaluating run against the
  // target when the chain flag is set, times the multiplier byte when it
  // is not 0.
  void Compute();
  // The three bytes, the three values, the four pressure values, then the
  // target record. A cut record throws CXxxException 0x80048005.
  void Serialize(CWorldStream& stream);
};

// Bit of a bullet's dwFlags2: made and waiting to be fired (hidden).
inline constexpr DWORD kBulletWaiting = 0x80;
// A target on the ground standing more than this above a shooter on the
// ground takes this part of a bullet's hit-point amounts.
inline constexpr float kBulletUphillHeight = 1.5f;
inline constexpr float kBulletUphillFactor = 0.7f;

struct WeaponBullets {
  WeaponBullets() = default;
  WeaponBullets(const WeaponBullets&) = delete;
  WeaponBullets& operator=(const WeaponBullets&) = delete;
  // Removes every bullet still waiting in the list.
  ~WeaponBullets();

  CWeapon* pWeapon = nullptr;
  // The word after the weapon, the fire-point count, the two shot counters
  // and the last counter word (the saved words), and the fire point whose
  // hit effect an instant shot uses.
  DWORD dwWord = 0;
  DWORD dwFirePointCount = 1;
  DWORD adwShotCounters[2] = {0, 0};
  DWORD dwLastCounter = 0;
  DWORD dwFirePoint = 0;
  // The hit effect of each fire point; none while fire points carry no
  // effects of their own.
  _TgActElement* GetFirePointHitEffect() const { return nullptr; }

  // The entity types of one set of bullets (from the shell's bullet list)
  // and the bullets ready to fire.
  std::vector<WORD> awTypes;
  CEntityList Bullets{"Bullets"};

  // Takes the bullet types from the shell and makes the first set.
  void Init(const WeaponShell& shell, CWeapon* weapon);
  // A new bullet of type i for the weapon holder's owner on the holder's
  // map, at the holder's centre, waiting; null when none can be made.
  SEntity* CreateBullet(int i);
  // Nothing without bullet types; else the list is emptied and a new set
  // made.
  void Reload();
  // Zeroes the shot counters and the fire point number.
  void ResetShotCounters();
  // Stamps the weapon's launch frame, counts the shot, hands every waiting
  // bullet to the shooter's owner and launches it from the shooter's centre
  // at the target as a self-destructing projectile carrying the weapon's
  // hit chain (no longer waiting), then makes the next set. A target on
  // higher ground (see kBulletUphillHeight) takes the uphill share.
  void Fire(const Complexid& target);
  // Scales the bullet's hit-point element (damage types 1 to 3) by the
  // uphill factor.
  static void ApplyUphillPenalty(const SEntity* bullet);
  // The five words. A cut record throws CXxxException 0x80048005.
  void Serialize(CWorldStream& stream);
};
