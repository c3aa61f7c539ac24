// How entity types make one another: building (BuildShell), being built
// (OnBuildShell), producing (ProduceShell) and being produced
// (OnProduceShell), with the lists of types that must exist first.
#pragma once

#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"

// The entity types that must exist before something can be made.
struct BuildNeedList {
  DWORD dwFlags = 0;
  std::vector<SEntityTypeRef> items;

  // The whole list as the block (id, key).
  void WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
  // The contents of the entered block; one item per "Item" block.
  void ReadKeyed(SShellArchive& ar);
  bool Equals(const BuildNeedList& other) const;
  // Index of the first item whose first word (its table index) is value;
  // -1 when none.
  int FindFirstWord(LONG value) const;
};

struct SBuildableType {
  SEntityTypeRef eti;
  LONG iIconPosition = 0;
};

struct BuildShell {
  float fBuildUnitPerFrame = 0;
  float fBuildSpace = 1.0f;
  float fRepairSpace = 0;
  BYTE cFlags = 0;
  DWORD dwWeaponId = 0;
  SVisualSet VisualShell;
  std::vector<SBuildableType> buildableTypes;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct OnBuildShell {
  float fBuildTime = 0;
  float fStartPercentage = 10.0f;
  BYTE cFlags = 0;
  SActionTreeRef pTgAC_Condition;
  SResourceValues resources;
  bool bNeedEyeTower = false;
  float fEyeTowerRange = 0;
  float fOnBuildSpace = 1.0f;
  float fOnRepairSpace = 1.0f;
  DWORD adwRunTime[3] = {0, 0, 0};
  const SBuildPhase* pBuildPhase = nullptr;
  SEntityTypeRef etiTunnelOtherEnd;
  BuildNeedList runTimeNeeds;
  BuildNeedList needs;
  SEntityCommandButton EntityCommandButton;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct SProduceableType {
  SEntityTypeRef eti;
  LONG iIconPosition = 0;
  LONG iStartingAmount = 0;
  LONG iMaxAmount = 0;
};

struct ProduceShell {
  BYTE cFlags = 0;
  float fCostModifier = 1.0f;
  BYTE cMaxNumParallelProduces = 0;
  BYTE cStartingLevel = 1;
  BYTE ucMaxQueue = 5;
  SVisualSet vsStart;
  SVisualSet vsEnd;
  SVisualSet vsIdle;
  SVisualSet vsEffect;
  std::vector<SProduceableType> produceableTypes;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

struct OnProduceShell {
  struct SOnFinish {
    SActionTreeRef pTgAction;
    WORD wBirthSound = 0;
  };

  float fBuildTime = 0;
  DWORD dwMinTimeToProduce = 0;
  BYTE cFlags = 0;
  SResourceValues resources;
  SActionTreeRef pTg_Condition;
  SResourceValues runTimeResources;
  DWORD dwRunTime = 0;
  BuildNeedList runTimeNeeds;
  BuildNeedList needs;
  SOnFinish OnFinish;
  SEntityCommandButton EntityCommandButton;

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};
