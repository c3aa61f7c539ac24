/*
 * Makes one entity type a copy of another with two kinds of ownership: some shells are duplicated,
 * others are the original's own pointers placed in the copy's unique_ptrs. AssignEntityType
 * chooses the kind for each shell, and ReleaseCopiedEntityType has to undo the sharing before the
 * copy's shells are deleted. Without that call the copy's unique_ptrs would delete shells that the
 * original still owns. The original must also live as long as the copy's shared shells are used.
 */
#include "world/entities/EntityTypeCopy.h"

#include <type_traits>

#include "core/system/BuildVariant.h"

namespace {

// A null shell stays null. The copy is as deep as T's copy constructor makes it, so a shell that
// gains a raw owning pointer would end up with two owners.
template <typename T>
std::unique_ptr<T> Duplicate(const std::unique_ptr<T>& from) {
  static_assert(std::is_copy_constructible_v<T>, "a shell duplicated by value must copy its own arrays");
  return from ? std::make_unique<T>(*from) : nullptr;
}

// Points the copy at the original's shell without owning it; the pointer is
// given up again by ReleaseCopiedEntityType.
template <typename T>
void Share(std::unique_ptr<T>& to, const std::unique_ptr<T>& from) {
  // From here two unique_ptrs hold the same shell. The reset also deletes what the target held
  // before, so a target that still shares shells from an earlier copy must be released first.
  to.reset(from.get());
}

// Gives the pointer up without deleting the shell, which stays with the original.
template <typename T>
void Forget(std::unique_ptr<T>& shared) {
  (void)shared.release();
}

// The shells duplicated for every class but 3 and shared by objects, as a
// list of members so that copying and releasing walk the same set.
template <typename F>
void ForEachUnitShell(SEntityType& to, const SEntityType& from, F&& f) {
  // A shell added to the type belongs in one of these two lists or must be handled by name in both
  // AssignEntityType and ReleaseCopiedEntityType; otherwise the copy doesn't receive it.
  f(to.BuildShell, from.BuildShell);
  f(to.OnBuildShell, from.OnBuildShell);
  f(to.GarrisonShell, from.GarrisonShell);
  f(to.OnGarrisonShell, from.OnGarrisonShell);
  f(to.HarvestShell, from.HarvestShell);
  f(to.OnHarvestShell, from.OnHarvestShell);
  f(to.MoveShell, from.MoveShell);
  f(to.ProduceShell, from.ProduceShell);
  f(to.OnProduceShell, from.OnProduceShell);
  f(to.SelectShell, from.SelectShell);
  f(to.SelfDestructShell, from.SelfDestructShell);
  f(to.SlotShell, from.SlotShell);
  f(to.WorldMoveShell, from.WorldMoveShell);
  f(to.TrackShell, from.TrackShell);
  f(to.EntityItemType, from.EntityItemType);
  // A sight research of one player must not widen every player's sight.
  f(to.SightShell, from.SightShell);
}

// The shells shared whatever the class is. They are given up without a condition on release, so
// none of them may be replaced in a copy by a shell of its own: that one would leak.
template <typename F>
void ForEachSharedShell(SEntityType& to, const SEntityType& from, F&& f) {
  f(to.OnWorldShell, from.OnWorldShell);
  f(to.OnShelterShell, from.OnShelterShell);
  f(to.RandomEntityTypeShell, from.RandomEntityTypeShell);
  f(to.PhysicsShell, from.PhysicsShell);
}

// Copies field by field, so a field added to SEntityType has to be added here too, or the copy
// silently keeps its own value. Shells are left out because their ownership depends on the class.
void CopyPlainFields(SEntityType& to, const SEntityType& from) {
  to.fP = from.fP;
  to.VisualObject = from.VisualObject;
  to.vsDefault = from.vsDefault;
  to.vsSummon = from.vsSummon;
  to.vsLiving = from.vsLiving;
  to.vsHead = from.vsHead;
  to.vsHitVisual = from.vsHitVisual;
  to.iHeadImage = from.iHeadImage;
  to.iMinimapImage = from.iMinimapImage;
  to.iFootstepImage = from.iFootstepImage;
  // The preload's images are the global type's (shared, not owned).
  to.pHeadImage = from.pHeadImage;
  to.pMinimapImage = from.pMinimapImage;
  to.pFootstepImage = from.pFootstepImage;
  to.ucLoadOnDemand = from.ucLoadOnDemand;
  to.fFlyHeight = from.fFlyHeight;
  to.fNightLightRadius = from.fNightLightRadius;
  to.fEntityHeight = from.fEntityHeight;
  to.szName = from.szName;
  to.szShowName = from.szShowName;
  to.strShowNameCopy = from.strShowNameCopy;
  to.strLocalisedName = from.strLocalisedName;
  to.strTooltip = from.strTooltip;
  to.strLocalisedTooltip = from.strLocalisedTooltip;
  to.strGroupName = from.strGroupName;
  to.bShowGroupInScenarioEditor = from.bShowGroupInScenarioEditor;
  to.dwFlags = from.dwFlags;
  to.dwFlags2 = from.dwFlags2;
  to.dwFlagsExtra = from.dwFlagsExtra;
  to.cTerrainIndex = from.cTerrainIndex;
  to.cSizeType = from.cSizeType;
  to.cType = from.cType;
  to.ucGraspFlags = from.ucGraspFlags;
  to.dwTypeFlags = from.dwTypeFlags;
  to.dwRaceUniqueId = from.dwRaceUniqueId;
  to.dwDrawRaceUniqueId = from.dwDrawRaceUniqueId;
  to.onDamage = from.onDamage;
  to.etiIndex = from.etiIndex;
  // The editor's copy keeps the chain it was constructed with (none).
  if constexpr (!kXxxEditorBuild) to.pTgActionChain = from.pTgActionChain;
  to.iRandomRotate_Delta = from.iRandomRotate_Delta;
  to.iRandomRotate_RangeMin = from.iRandomRotate_RangeMin;
  to.iRandomRotate_RangeMax = from.iRandomRotate_RangeMax;
  to.fExtraAmount = from.fExtraAmount;
  to.wAmbientSound1 = from.wAmbientSound1;
  to.wAmbientSound2 = from.wAmbientSound2;
  to.wAmbientSound3 = from.wAmbientSound3;
  to.bDwFlagsBit25 = from.bDwFlagsBit25;
  to.etiLevelUp = from.etiLevelUp;
  to.etiLevelUpFrom = from.etiLevelUpFrom;
  to.fInfoLineWidth = from.fInfoLineWidth;
  to.fInfoLinePosDist = from.fInfoLinePosDist;
  to.fRankDistance = from.fRankDistance;
  to.fRankHeight = from.fRankHeight;
  to.dwMinimapColor = from.dwMinimapColor;
  to.adwInTileset = from.adwInTileset;
  to.fFootstepSize = from.fFootstepSize;
  to.fFootstepDistance = from.fFootstepDistance;
  // The editor's copy keeps the owner byte its table set first.
  if constexpr (!kXxxEditorBuild) to.ucOwner = from.ucOwner;
  to.dwOwner = from.dwOwner;
  to.fDamageFactor = from.fDamageFactor;
}

}  // namespace

// Needs its own function because the weapons point into the shell's override chain. A plain copy
// of those pointers would leave the new weapons tied to the overrides of the old shell.
std::unique_ptr<AttackShell> CopyAttackShell(const AttackShell& from) {
  auto to = std::make_unique<AttackShell>();
  to->wSpare = from.wSpare;
  to->wCommandSound = from.wCommandSound;
  to->cFlags = from.cFlags;
  to->iAutoTargetCustomUpdateRate = from.iAutoTargetCustomUpdateRate;
  to->dwRunTime = from.dwRunTime;
  to->dwAttackGroundWeaponUId = from.dwAttackGroundWeaponUId;
  to->etixpPool = from.etixpPool;
  for (int i = 0; i < 4; ++i) to->adwRunTime[i] = from.adwRunTime[i];
  to->levelUps = from.levelUps;
  // The chain is built before the weapons, which look up their overrides in it. Null items are
  // kept as null so that an index means the same item in both chains.
  to->overrides.chain.reserve(from.overrides.chain.size());
  for (const std::unique_ptr<SWeaponOverride>& item : from.overrides.chain)
    to->overrides.chain.push_back(item ? std::make_unique<SWeaponOverride>(*item) : nullptr);
  to->weapons.reserve(from.weapons.size());
  for (const SAttackWeapon& weapon : from.weapons) {
    SWeaponOverride* override = nullptr;
    // Translates the override by position: a weapon pointing at item 2 of the old chain gets item
    // 2 of the new one. A null pointer, or one not found in the chain, leaves the copy without an
    // override.
    for (std::size_t k = 0; k < from.overrides.chain.size(); ++k)
      if (weapon.pOverride != nullptr && from.overrides.chain[k].get() == weapon.pOverride)
        override = to->overrides.chain[k].get();
    SAttackWeapon& copy = to->weapons.emplace_back();
    // A weapon the item owns is duplicated together with its translated override; otherwise both
    // shells go on pointing at the same weapon.
    if (weapon.OwnsWeapon()) {
      copy.TakePrivateCopy(*weapon.pOwnedWeapon, override);
    } else {
      copy.pWeapon = weapon.pWeapon;
      copy.pOverride = override;
    }
  }
  return to;
}

// The two must be different objects: sharing a shell with itself would reset a unique_ptr to the
// pointer it already holds and delete the shell.
void AssignEntityType(SEntityType& to, const SEntityType& from) {
  CopyPlainFields(to, from);
  // These two are duplicated for objects as well, so ReleaseCopiedEntityType must not forget them.
  to.SquareBaseShell = Duplicate(from.SquareBaseShell);
  to.DieShell = Duplicate(from.DieShell);
  ForEachSharedShell(to, from, [](auto& mine, const auto& theirs) { Share(mine, theirs); });
  // Asked of the original here but of the copy on release. Both answers must agree, so what it
  // depends on may not change in the copy meanwhile; a different answer would delete shared shells
  // or leak duplicated ones.
  if (SharesUnitShells(from)) {
    ForEachUnitShell(to, from, [](auto& mine, const auto& theirs) { Share(mine, theirs); });
    Share(to.AttackShell, from.AttackShell);
  } else {
    ForEachUnitShell(to, from, [](auto& mine, const auto& theirs) { mine = Duplicate(theirs); });
    to.AttackShell = from.AttackShell ? CopyAttackShell(*from.AttackShell) : nullptr;
  }
}

// Meant for a type filled by AssignEntityType. Called on an original, it would drop shells that
// nobody else owns.
void ReleaseCopiedEntityType(SEntityType& type) {
  // The type is passed as its own source because the walk wants two; the second one is ignored.
  ForEachSharedShell(type, type, [](auto& mine, const auto&) { Forget(mine); });
  if (SharesUnitShells(type)) {
    ForEachUnitShell(type, type, [](auto& mine, const auto&) { Forget(mine); });
    Forget(type.AttackShell);
  }
  // Must come last. By now the copied shells still held are the copy's own: the square base and
  // die shells, and for a type that doesn't share them the unit shells and the attack shell too.
  type.ReleaseShells();
}
