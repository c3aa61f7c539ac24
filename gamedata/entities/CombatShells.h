// How an entity type fights and how it ends: its attack shell (weapons,
// target search, experience and level-ups), its armour against each damage
// type, its death and its self-destruction.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/entities/WeaponOverride.h"
#include "gamedata/entities/WeaponShell.h"

// One weapon an attack shell carries: a shared weapon of the entity-type
// table, or a private copy made for a weapon override (then owned here).
struct SAttackWeapon {
  WeaponShell* pWeapon = nullptr;
  SWeaponOverride* pOverride = nullptr;
  std::unique_ptr<WeaponShell> pOwnedWeapon;

  bool OwnsWeapon() const { return pOwnedWeapon != nullptr; }
  // Makes this entry hold a private copy of the weapon.
  void TakePrivateCopy(const WeaponShell& weapon, SWeaponOverride* pFrom);
};

struct SLevelUp {
  float xpValue = 0;
  SActionTreeRef pTgAction;
};

struct AttackShell {
  AttackShell() : overrides(this) {}
  AttackShell(const AttackShell&) = delete;
  AttackShell& operator=(const AttackShell&) = delete;

  WORD wSpare = 0;
  WORD wCommandSound = 0;
  BYTE cFlags = 0;
  LONG iAutoTargetCustomUpdateRate = 30;
  DWORD dwRunTime = 0;
  DWORD dwAttackGroundWeaponUId = 0;
  std::vector<SAttackWeapon> weapons;
  SWeaponOverrideList overrides;
  SEntityTypeRef etixpPool;
  DWORD adwRunTime[4] = {0, 0, 0, 0};
  std::vector<SLevelUp> levelUps;

  bool CarriesWeapon(const WeaponShell* pWeapon) const;
  void WriteKeyed(SShellArchive& ar) const;
  // Weapons are resolved at once in the weapon list of ar.pEntityTypes.
  void ReadKeyed(SShellArchive& ar);
};

struct SDamageResistance {
  float fHitPercentage = 0;
  float fArmour = 0;
  float fImpression = 0;
  bool operator==(const SDamageResistance&) const = default;
};

struct OnDamage {
  OnDamage() = default;
  explicit OnDamage(int iNumTypes) { SizeResistances(iNumTypes); }

  DWORD dwRunTime1 = 0;
  float fStr = 0;
  DWORD dwRunTime2 = 0;
  CXxxString strName;
  CXxxString strRunTime;
  // One entry per damage-resistance type; "exists" tells an empty table
  // from none.
  std::vector<SDamageResistance> resistances;
  bool bHasResistances = false;
  std::vector<SDamageResistance> runTimeResistances;

  // Gives the table n zero entries; no table for n = 0.
  void SizeResistances(int n);
  // The caller writes nothing when there is no table.
  void WriteKeyed(SShellArchive& ar, int iNumTypes) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SMorphForm {
  float fLength = 0;
  BYTE cFlags = 0;
  WORD wEntityType = 0;
  SVisualSet VisualShell;
};

struct SDieItem {
  DWORD dwFlags = 0;
  float fHpPercentage = 0;
  float fPossibility = 1.0f;
  SEntityTypeRef eti;
  DWORD dwLifeTimeMs = 5000;
};

struct DieShell {
  WORD wDieSound = 0;
  BYTE cMode = 0;
  SMorphForm MorphForm;
  SActionTreeRef pTgAction;
  SVisualSet VisualShell;
  SVisualSet vsSummon;
  SVisualSet vsBlood;
  SVisualSet vsIce;
  SVisualSet vsSplash;
  SVisualSet vsSpecial;
  DWORD dwDieDuration = 0;
  const SBuildPhase* pRuin = nullptr;
  const SBuildPhase* pDieByFire = nullptr;
  BYTE cFlags = 0;
  float fXpValue = 0;
  SResourceValues afGiveResource;
  std::vector<SDieItem> dieItems;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SBounce {
  BYTE cToRelation = 0;
  BYTE cRange = 0;
  BYTE cFlags = 0;
  float fStandardDamageMul = 0.5f;
};

struct SBounces {
  BYTE cFlags = 0;
  std::vector<SBounce> bounces;
};

struct SelfDestructShell {
  WORD wDestructSound = 0;
  SBounces Bounces;
  float fRangeToExplode = 0;
  BYTE cThreatType = 0;
  BYTE cAreaRange = 0;
  BYTE cType = 0;
  BYTE cFlags = 0;
  SActionTreeRef pTgActionChain;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};
