// Weapon overrides: the values in which a scenario's version of a weapon
// differs from the weapon shell of the game data. Stored only in binary
// form, as raw chunks inside the customised entity types of a scenario.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "gamedata/entities/ShellArchive.h"

struct AttackShell;
struct SVisualItem;
struct WeaponShell;

// Override flags.
inline constexpr DWORD kOverrideMarked = 1;
inline constexpr DWORD kOverrideSetFlag100 = 2;
// The weapon flag that kOverrideSetFlag100 sets.
inline constexpr DWORD kWeaponFlagOverridden = 0x100;

// The editable form of a weapon's target action (the spell code's pair of
// effect-kind descriptors).
class IWeaponTargetAction {
 public:
  virtual ~IWeaponTargetAction() = default;
  virtual std::unique_ptr<IWeaponTargetAction> Copy() const = 0;
  // True when applying it would change nothing.
  virtual bool IsUnchanged() const = 0;
  // The chunk block id of the descriptor's kind.
  virtual DWORD TypeId() const = 0;
  // Its own data, inside the block TypeId() that the caller opened.
  virtual void Write(CChunkArchive& archive) const = 0;
  virtual void Read(CChunkArchive& archive) = 0;
  virtual void ApplyToChain(SActionTreeRef& chain) const = 0;
};

// Builds the target action of a weapon's "pTgAC_TargetAction" (null: none).
using PFN_CreateWeaponTargetAction = std::unique_ptr<IWeaponTargetAction> (*)(const SActionTreeRef& chain);

// What overrides look things up in: the entity-type table (weapon list,
// visual-item and command-button indexes), the sound table and the maker
// of target actions (may be null: overrides then carry none).
struct SWeaponOverrideEnv {
  CEntityTypeTable* pEntityTypes = nullptr;
  IShellTables* pTables = nullptr;
  PFN_CreateWeaponTargetAction pfnCreateTargetAction = nullptr;
};

struct SWeaponOverride {
  SWeaponOverride() = default;
  SWeaponOverride(const WeaponShell* base, bool bMark, const SWeaponOverrideEnv& env);
  SWeaponOverride(const SWeaponOverride& other) { *this = other; }
  SWeaponOverride& operator=(const SWeaponOverride& other);

  const WeaponShell* pBase = nullptr;
  DWORD dwFlags = 0;
  CXxxString szName;
  CXxxString strTooltip;
  float fRange = 0;
  float fMinRange = 0;
  BYTE cBreakMedia = 0;
  BYTE cAutoTargetType = 0;
  float fReloadTime = 0;
  float fAttackTime = 0;
  float fLaunchTime = 0;
  float fShotAngle = 0;
  float fMana = 0;
  // Costs of the first, second and fourth resource type.
  float afResourceCost[3] = {0, 0, 0};
  DWORD dwLaunchSoundId = 0;
  DWORD dwHitSoundId = 0;
  const SEntityCommandButton* pButton = nullptr;
  BYTE cButtonPosition = 0;
  std::vector<const SVisualItem*> items;
  std::unique_ptr<IWeaponTargetAction> pTargetAction;

  void InitFromBase(const WeaponShell* base, bool bKeepFlag, const SWeaponOverrideEnv& env);
  bool Differs(const SWeaponOverrideEnv& env) const;
  bool DiffersFor(const AttackShell& shell, const SWeaponOverrideEnv& env) const;
  void Write(CChunkArchive& archive, const SWeaponOverrideEnv& env) const;
  // Reads the chunks of the entered block 10; false when the override is
  // dropped (its base id names no weapon; the block is then skipped).
  bool Read(CChunkArchive& archive, const SWeaponOverrideEnv& env);
  void ApplyTo(WeaponShell& weapon, const SWeaponOverrideEnv& env) const;

 private:
  bool ItemsDiffer(const SWeaponOverrideEnv& env) const;
  void RebuildItems(const SWeaponOverrideEnv& env);
};

struct SWeaponOverrideList {
  explicit SWeaponOverrideList(AttackShell* pOwner) : pShell(pOwner) {}
  SWeaponOverrideList(const SWeaponOverrideList&) = delete;
  SWeaponOverrideList& operator=(const SWeaponOverrideList&) = delete;

  AttackShell* pShell;
  std::vector<std::unique_ptr<SWeaponOverride>> chain;

  int GetCount() const { return static_cast<int>(chain.size()); }
  void Reset(const SWeaponOverrideEnv& env);
  bool Differs(const SWeaponOverrideEnv& env) const;
  void Write(CChunkArchive& archive, const SWeaponOverrideEnv& env) const;
  // Reads the chunks of the entered block and gives the attack shell one
  // private weapon per override.
  void Read(CChunkArchive& archive, const SWeaponOverrideEnv& env);
  SWeaponOverride* Contains(const WeaponShell* pWeapon) const;
  SWeaponOverride* FindByBaseId(DWORD dwUniqueId) const;
};
