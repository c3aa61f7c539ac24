// Weapon shells: one weapon or attack ability each, with its ranges and
// timing, its cost, what it shoots and which chains run when it fires.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"

// Weapon flag: the weapon is locked (scenarios cannot override it).
inline constexpr DWORD kWeaponLocked = 0x40000000u;

struct SBulletItem {
  SEntityTypeRef etiBulletType;
  SActionTreeRef pTgActionChain;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct WeaponShell {
  struct STargeting {
    BYTE cFlags = 0;
    float fpModifyX = 0;
    float fpModifyZ = 0;
    float fpModifyY = 0;
  };
  struct SClient {
    WORD wLaunchSound = 0;
    WORD wHitSound = 0;
    float fShownWeaponRangeInner = -1.0f;
    float fShownWeaponRangeOuter = -1.0f;
    DWORD dwCastTogetherWith = 0;
    CXxxString strTargetingHint;
    CXxxString strRunTime;
    SVisualSet VisualShell;
    SEntityCommandButton EntityCommandButton;
  };
  struct SShot {
    SActionTreeRef pTgAC_Condition;
    SActionTreeRef pTgAC_SelfAction;
    SActionTreeRef pTgAC_TargetAction;
    std::vector<SBulletItem> bullets;
    DWORD adwRunTime[12][7] = {};
  };

  DWORD adwRunTime[2] = {0, 0};
  DWORD dwFlags = 0;
  float fRange = 0;
  float fMinRange = 0;
  BYTE cThreatType = 0;
  BYTE cBreakMedia = 0;
  BYTE cAccuracy = 0;
  BYTE cAutoTargetType = 0;
  CXxxString szName;
  CXxxString strLocalisedName;
  WORD wTypeUniqueId = 0;
  BYTE cSpare = 0;
  float fReloadTime = 0;
  float fAttackTime = 0;
  float fLaunchTime = 0;
  float fMana = 0;
  float afVisualSize[3] = {0, 0, 0};  // width, depth, height
  std::vector<DWORD> runTimeItems;
  BYTE bSizeKnown = 0;
  BYTE bMeasured = 0;
  float fNumBullet = 0;
  float fNumMaxBullet = 0;
  float fShotAngle = 15.0f;
  BYTE acNumHeadroomNeeded[3] = {0, 0, 0};
  CXxxString strTooltip;
  CXxxString strLocalisedTooltip;
  SResourceValues resources;
  STargeting Targeting;
  SClient Client;
  SShot Shot;
  DWORD dwUniqueId = 0;

  bool IsLocked() const { return (dwFlags & kWeaponLocked) != 0; }
  // Measures the weapon's visual once (see the source); pExtents answers
  // the half extents of an object for the vector, or null.
  using PFN_ObjectExtents = const float* (*)(CW3ObjectInstance* pObject, const float* pVector);
  void MeasureVisual(const float* pVector, PFN_ObjectExtents pfnExtents);

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// Rounds a measured size to thousandths.
float RoundToThousandths(float value);
