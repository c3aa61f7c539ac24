// The passes that adjust the loaded entity types to the game being
// started. They walk the global type table from index 1 to the type count
// and change the types in place, once per game start.
#pragma once

#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "platform/win32/Win32Types.h"

class _TgActElement;
struct EntityItemType;
struct SEntityType;

// The adjustment pass over the set-up types: in a chess game
// the square bases lose their headroom and ground radius (small ones grow
// their visual by 1.25) and the units take size 1; every unit's physics
// takes the fixed radius, gravity and flexibility; buildings take place
// type 3, race 2 moves its headroom into the sum, and the ground radius of
// a square base is set from its size (see AdjustGroundRadius); bridges get
// their maps; OnWorld types mark their further weapons, halve their move
// times and lose their formation randomness; two fixed types become class
// 8; ambient sounds lose their visual size; walking move types lose their
// braking; a type whose attack names an experience pool that has an
// OnBuildShell joins that pool's list of feeders (GetExperiencePoolFeeders;
// the lists start empty at every run of the pass); one fixed item type gets
// its extra value.
void AdjustEntityTypesAfterLoad();
// The square base's ground radius step of the adjustment pass for one type.
void AdjustGroundRadius(SEntityType& type);
// The finishing pass, run after the types' load: the OnWorld centre
// offsets, class 0 OnWorld types become class 4, each item finds its spell
// in its action chain, and a garrison's attack speed below 0.01 becomes
// 1.0.
void FinishEntityTypesAfterLoad();

// The unique ids the adjustment pass makes class 8, and the item type that
// gets its extra value.
inline constexpr DWORD kClassEightTypeA = 272030089;
inline constexpr DWORD kClassEightTypeB = 272030090;
inline constexpr DWORD kExtraValueItemType = 209210065;
inline constexpr float kExtraItemValue = 0.3f;
// The flag bit the adjustment pass gives every weapon shell of an OnWorld
// type's attack list but the first (in the weapon's flag byte).
inline constexpr BYTE kFurtherWeaponFlag = 0x08;
// The item's extra value (a float kept in the word beside its effect
// colour).
float GetItemExtraValue(const SEntityType& type);

// By the server rule switches (g_ServerRules): no weapon conditions clears
// bit 0x10 of every weapon shell's flag word; no build conditions destroys
// the OnBuildShell's condition chain; no build costs zeroes its costs; no
// production conditions sets the OnProduceShell's build time to 1.0 and
// destroys its condition chain; no production costs zeroes its costs.
void ApplyServerRulesToEntityTypes();

// The types that feed an experience pool type (given by its index in the
// global table), as the adjustment pass listed them in type order: each
// type's index and unique id. Empty for a type that is no pool.
const std::vector<SEntityTypeRef>& GetExperiencePoolFeeders(WORD poolIndex);

// An item's spell: the kind of element of its action chain that its spell
// value (the item's run-time word after its light values) names.
inline constexpr DWORD kItemSpellNone = 0;
inline constexpr DWORD kItemSpellEntity = 1;  // a "CSpellEntity"
inline constexpr DWORD kItemSpellBlast = 2;   // a "CSpellOgreBumm"
// The spell value afresh: the blast when the chain holds one, else the
// spell entity when it holds one, else none.
void FindItemSpell(EntityItemType& item);
// The element the spell value names in the item's own chain (a player's
// copy of the item finds the one of its copy of the chain); null for none.
_TgActElement* GetItemSpell(const EntityItemType& item);
