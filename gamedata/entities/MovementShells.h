// How an entity type moves, is seen and is picked: movement, looping world
// motion, trails, physics, sight and selection.
#pragma once

#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"

// A stored influence carries all three values, zeros included, so reading a block written here
// replaces the whole struct.
struct SRotateInfluence {
  float fLimit = 0;
  float fDirectInfluence = 0;
  float fBackInfluence = 0;
};

// Stored as nested block 8000 of MoveShell, with ids of its own. Flags and both influences are
// written whatever their value.
struct SMovePhys {
  BYTE Flags = 0;
  float fAcc = 0;
  float fRiseAcc = 0;
  float fTurnDegreeSupress = 0;
  SRotateInfluence prFrontRotate;
  SRotateInfluence prSideRotate;
};

struct MoveShell {
  WORD wCommandSound = 0;
  // Neither written nor read by the keyed methods, like dwRunTime1 and dwRunTime2 below; they keep
  // their value across ReadKeyed.
  WORD wSpare = 0;
  SMovePhys Phys;
  BYTE cMoveType = 0;
  BYTE cFlags = 0;
  BYTE cStraightPathMode = 0;
  float fPathUnitPerFrame = 0;
  float fFormationRandom = 0;
  SVisualSet VisualShell;
  SVisualSet FlyUp;
  SVisualSet FlyDown;
  DWORD dwRunTime1 = 0;
  float fMoveTime = 0;
  float fTurnTime = 0;
  float fTurnRate = 0;
  // WriteKeyed repeats this number as the value it leaves out, so both must change together. The
  // same holds for fAcceleration.
  float fMaxAngleDiff = 180.0f;
  float fAcceleration = 1.0f;
  float fBreakAcceleration = 0;
  BYTE cFormationPriority = 0;
  DWORD dwRunTime2 = 0;

  void WriteKeyed(SShellArchive& ar) const;
  // Overlays the stored elements on the present values; start from a fresh shell to get defaults
  // for the missing ones.
  void ReadKeyed(SShellArchive& ar);
};

// A new float member also needs a row in kWorldMoveRows, or neither keyed method will handle it.
struct WorldMoveShell {
  BYTE cFlags = 0;
  float fMoveTime = 0;
  float fTurnTime = 0;
  float fParabolicX = 0;
  float fParabolicY = 0;
  float fSinAbsX = 0;
  float fSinAbsY = 0;
  float fSinRepeatX = 0;
  float fSinRepeatY = 0;
  float fSpinX = 0;
  float fSpinY = 0;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct TrackShell {
  float fDistLimit = 0;
  float fDirLimit = 0;
  DWORD dwTimeLimit = 0;
  DWORD dwNumMaxNode = 0;
  DWORD dwMaxLifeTime = 0;
  DWORD dwFlags = 0;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// Members that start at 1, 45 or 120 have the same number in WriteKeyed as the value that is left
// out.
struct PhysicsShell {
  DWORD dwFlags = 0;
  float fRadius = 0;
  float fHeight = 0;
  float fGravity = 1.0f;
  float fFlexibility = 0;
  float fBreaking = 0;
  float fpSin[3] = {0, 0, 0};
  float fUnitCollisionPower = 1.0f;
  float fUnitCollisionAngle = 45.0f;
  float fUnitCollisionAngleRandom = 0;
  float fSolidity = 0;
  float fMinimalRadius = 0;
  SVisualSet vsPhysics;
  SEntityTypeRef etiBroken;
  float fExplodeRadius = 0;
  float fExplodePower = 0;
  BYTE cExplodeNumCreate = 0;
  BYTE cExplodeNumCreateRand = 0;
  DWORD dwExplodeLifeTimeSec = 120;
  SEntityTypeRef etiExplode;
  float fpExplodeRandPos[3] = {0, 0, 0};
  float fOnHitMinimalHp = 0;
  float fOnHitChance = 1.0f;
  float fOnHitPower = 0;
  BYTE cOnHitNumCreate = 0;
  BYTE cOnHitNumCreateRand = 0;
  DWORD dwOnHitLifeTimeSec = 120;
  SEntityTypeRef etiOnHit;
  float fpOnHitRandPos[3] = {0, 0, 0};

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SightShell {
  DWORD dwFlags = 0;
  float fRadius = 0;
  float fLevelRadius = 0;
  float fEyeHeight = 1.0f;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SelectShell {
  WORD wSelectSound = 0;
  WORD wMultiSelectSound = 0;
  DWORD dwFlags = 0;
  // Counted from 1, with 0 for no texture. The keyed form holds the texture's name.
  LONG iSelectionImage = 0;  // texture position
  LONG iIcon = 0;            // texture position
  // The loaded images of the two positions (not stored).
  CW3Texture* pSelectionImage = nullptr;
  // ReadKeyed sets iIcon without touching this pointer; the image is set in a separate step.
  CW3Texture* pIcon = nullptr;
  LONG iPrecedence = 0;
  float fSelectionCircleRadius = 1.0f;
  SEntityTypeRef etiSelect;
  // Left alone by both keyed methods.
  DWORD adwRunTime[2] = {0, 0};

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};
