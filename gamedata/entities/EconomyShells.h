// Gathering, carrying and sheltering, and the entity types that are items
// or random placeholders.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"

// What a gatherer carries and how it works for each resource. Index 0 to 3 of the three float
// arrays is the resource number, stored under the keys Gold, Wood, Stone and Mana in that order.
struct HarvestShell {
  DWORD adwRunTime[2] = {0, 0};
  BYTE cFlags = 0;
  float CarryableAmount[4] = {0, 0, 0, 0};
  float WorkTime[4] = {0, 0, 0, 0};
  // WriteKeyed leaves out columns equal to 1, so this initialiser and the default passed there
  // must change together.
  float WorkSpace[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  SVisualSet vsHarvest;
  SVisualSet vsSpecialHarvest;
  SVisualSet vsCarryHarvest;
  SVisualSet vsCarryMove;
  SVisualSet vsCarryStand;
  SVisualSet vsCarryBuild;
  SVisualSet vsCarryDeath;

  // Only the low byte of the resource is used; 0 for one above 3.
  float GetWorkTime(DWORD dwResource) const;
  // Uses the low byte as GetWorkTime does, and gives 0 above 3, not the 1 that an unset column
  // holds.
  float GetWorkSpace(DWORD dwResource) const;
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// The counterpart of HarvestShell, for what is gathered from. It holds one resource type, not a
// column per resource.
struct OnHarvestShell {
  DWORD dwFlags = 0;
  float fResourceAmount = 0;
  float fHarvestSpeed = 0;
  float fDepletedHarvestSpeed = 0;
  BYTE cResourceType = 0;
  BYTE cWorkSpace = 0;
  SVisualSet vsFull66;
  SVisualSet vsFull33;
  SVisualSet vsDepleted;
  WORD wHarvestSound_Beast = 0;
  WORD wHarvestSound_Empire = 0;
  WORD wHarvestSound_Fallen = 0;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct GarrisonShell {
  BYTE cAttackTypeFlags = 0;
  // The one number here that does not start at 0; its writer passes the same 1 as default.
  BYTE cOccupiedSpace = 1;
  BYTE cAttackPower = 0;
  BYTE cFlags = 0;
  WORD wGarrisonSound = 0;
  WORD wUngarrisonSound = 0;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// The side that takes others in, with GarrisonShell for those going in. The initialisers double as
// the values of elements absent from the data.
struct OnGarrisonShell {
  float fShotRangeModify = 0;
  float fAttackSpeed = 0;
  BYTE cEnterTypeFlags = 0;
  BYTE cAttackTypeFlags = 0;
  BYTE cNumMaxGarrisoner = 0;
  DWORD dwFlags = 0;
  BYTE cShelterType = 0;
  BYTE cMode = 0;
  DWORD dwInPackTimeMs = 0;
  DWORD dwUnPackTimeMs = 0;
  DWORD dwRechargeSpeed = 0;
  float fHpRechargeRatio = 0;
  float fManaRechargeRatio = 0;
  float fXpRechargeRatio = 0;
  SVisualSet vsInGarrisoning;
  SVisualSet vsOutGarrisoning;
  SVisualSet vsEffect;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct OnShelterShell {
  WORD wType = 0;
  BYTE cMode = 0;
  BYTE cFlags = 0;
  // Not touched by the keyed methods.
  DWORD dwSpare = 0;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct EntityItemType {
  // Stays in place when the data holds no name.
  CXxxString strName{"Unnamed"};
  CXxxString strRunTime;
  DWORD adwRunTime1[3] = {0, 0, 0};
  DWORD dwCallFrequency = 0;
  DWORD dwLifeTime = 0;
  BYTE SettleType = 3;
  SVisualSet VisualShell;
  SEntityCommandButton SmallIcon;
  DWORD dwEffectColor = 0;
  DWORD adwRunTime2[2] = {0, 0};
  DWORD dwFlags = 0;
  SEntityTypeRef etiStack;
  LONG iStackLevel = 0;
  DWORD dwLightColor = 0;
  float fLightModTime = 0;
  float fLightModRate = 0;
  DWORD dwRunTime3 = 0;
  SActionTreeRef pAction;
  SActionTreeRef pOnPickupMe;
  SActionTreeRef pOnPickupPickuper;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// One candidate type. The keyed methods neither check the range of fChance nor make the chances of
// a list add up to 1.
struct SRandomEntityType {
  float fChance = 1.0f;
  SEntityTypeRef eti;
};

struct RandomEntityTypeShell {
  // Writing and reading keep the order; entries past the first 65535 are not written.
  std::vector<SRandomEntityType> items;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};
