// One entity type: every kind of unit, building, hero, item and decoration
// of the game, with its general values and its optional shells.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/entities/WeaponShell.h"

// dwFlags2 bit set by the buildable pass.
inline constexpr DWORD kEntityTypeBuildable = 0x200;
// dwFlags bit copied into bDwFlagsBit25.
inline constexpr DWORD kEntityTypeFlagBit25 = 0x2000000;

struct SEntityTypeHp {
  float Hp = 0;
  float MaxHp = 0;
  float Mana = 0;
  float MaxMana = 0;

  // Set the maximum and lower the current value to it when above.
  void SetMaxHp(float value);
  void SetMaxMana(float value);
};

struct SVisualObject {
  DWORD dwType = 0;
  DWORD dwColor = 0;
  // Components in the order x, z, y: [1] is keyed "z", [2] "y".
  float afScale[3] = {1.0f, 1.0f, 1.0f};
  float afCorrect[3] = {0, 0, 0};
};

struct SEntityType {
  SEntityType() = default;
  SEntityType(SEntityType&&) noexcept = default;
  SEntityType& operator=(SEntityType&&) noexcept = default;

  SEntityTypeHp fP;
  SVisualObject VisualObject;
  SVisualSet vsDefault;
  SVisualSet vsSummon;
  SVisualSet vsLiving;
  SVisualSet vsHead;
  LONG iHeadImage = 0;
  LONG iMinimapImage = 0;
  LONG iFootstepImage = 0;
  // The loaded images of the three positions (not stored).
  CW3Texture* pHeadImage = nullptr;
  CW3Texture* pMinimapImage = nullptr;
  CW3Texture* pFootstepImage = nullptr;
  float fFlyHeight = 0;
  float fNightLightRadius = 4.0f;
  float fEntityHeight = 2.0f;
  CXxxString szName;
  CXxxString szShowName;
  CXxxString strShowNameCopy;
  CXxxString strLocalisedName;
  CXxxString strTooltip;
  CXxxString strLocalisedTooltip;
  CXxxString strGroupName;
  BYTE bShowGroupInScenarioEditor = 0;
  DWORD dwFlags = 0;
  DWORD dwFlags2 = 0;
  DWORD dwFlagsExtra = 0;
  BYTE cTerrainIndex = 0;
  BYTE cSizeType = 0;
  BYTE cType = 0;
  // The grasp flags of the type's effect shell: bit 0, no damage while
  // the entity is held in a grip.
  BYTE ucGraspFlags = 0;
  // The hit visual set of the type's effect shell: what a damage element
  // naming the type as its hit visual shows on the entity it hits.
  SVisualSet vsHitVisual;
  DWORD dwTypeFlags = 0;
  DWORD dwRaceUniqueId = 0;
  DWORD dwDrawRaceUniqueId = 0;
  OnDamage onDamage;
  SEntityTypeRef etiIndex;

  std::unique_ptr<::AttackShell> AttackShell;
  std::unique_ptr<::BuildShell> BuildShell;
  std::unique_ptr<::OnBuildShell> OnBuildShell;
  std::unique_ptr<::DieShell> DieShell;
  std::unique_ptr<::GarrisonShell> GarrisonShell;
  std::unique_ptr<::OnGarrisonShell> OnGarrisonShell;
  std::unique_ptr<::HarvestShell> HarvestShell;
  std::unique_ptr<::OnHarvestShell> OnHarvestShell;
  std::unique_ptr<::MoveShell> MoveShell;
  std::unique_ptr<::ProduceShell> ProduceShell;
  std::unique_ptr<::OnProduceShell> OnProduceShell;
  std::unique_ptr<::OnShelterShell> OnShelterShell;
  std::unique_ptr<::SelectShell> SelectShell;
  std::unique_ptr<::SelfDestructShell> SelfDestructShell;
  std::unique_ptr<::SlotShell> SlotShell;
  std::unique_ptr<::SquareBaseShell> SquareBaseShell;
  std::unique_ptr<::WorldMoveShell> WorldMoveShell;
  std::unique_ptr<::TrackShell> TrackShell;
  std::unique_ptr<::OnWorldShell> OnWorldShell;
  std::unique_ptr<::RandomEntityTypeShell> RandomEntityTypeShell;
  std::unique_ptr<::PhysicsShell> PhysicsShell;
  std::unique_ptr<::SightShell> SightShell;
  std::unique_ptr<::EntityItemType> EntityItemType;

  SActionTreeRef pTgActionChain;
  LONG iRandomRotate_Delta = 1;
  LONG iRandomRotate_RangeMin = 0;
  LONG iRandomRotate_RangeMax = 0;
  // A player's own copy only: the extra amount the scenario's player set-up
  // carries for the type (the experience counter of the type with unique id
  // 87); 0 in the game's table.
  float fExtraAmount = 0.0f;
  WORD wAmbientSound1 = 0;
  WORD wAmbientSound2 = 0;
  WORD wAmbientSound3 = 0;
  BYTE bDwFlagsBit25 = 0;
  SEntityTypeRef etiLevelUp;
  SEntityTypeRef etiLevelUpFrom;
  float fInfoLineWidth = 40.0f;
  float fInfoLinePosDist = 1.0f;
  float fRankDistance = 1.0f;
  float fRankHeight = 1.0f;
  DWORD dwMinimapColor = 0xFFFFFF;
  std::vector<DWORD> adwInTileset;
  float fFootstepSize = 1.0f;
  float fFootstepDistance = 0.2f;

  // Values of the running game, set by the game server and never stored
  // with the game data: the table's owner byte and owner word (255 and 28
  // in the global table, the player slot in a player's copy), the factor
  // applied to the damage the type takes and the highest level reached.
  BYTE ucOwner = 0;
  DWORD dwOwner = 0;
  float fDamageFactor = 0;
  // The highest level that an entity of the type has reached.
  LONG iHighestLevel = 0;
  // The exchanged-entity reference, which a type morph research swaps
  // between the two types while the game server's morph-swap switch is on
  // (none: the type carries none; nothing else in the game sets it).
  SEntityTypeRef etiExchanged;
  // Set by a game's preload: the type is not expected to appear, so its
  // resources load on first use.
  BYTE ucLoadOnDemand = 0;

  // Destroys every present shell and sets its pointer to null.
  void ReleaseShells();
  // The general values (block 1000 "GeneralShell").
  void WriteGeneralShellKeyed(SShellArchive& ar) const;
  void ReadGeneralShell(SShellArchive& ar);
};
