// The passes that adjust the loaded entity types to the game being
// started. They walk the global type table from index 1 to the type count
// and change the types in place, once per game start.
#pragma once

#include "platform/win32/Win32Types.h"

struct SEntityType;

// The adjustment pass, run at the end of the type set-up: in a chess game
// the square bases lose their headroom and ground radius (small ones grow
// their visual by 1.25) and the units take size 1; every unit's physics
// takes the fixed radius, gravity and flexibility; buildings take place
// type 3, race 2 moves its headroom into the sum, and the ground radius of
// a square base is set from its size (see AdjustGroundRadius); bridges get
// their maps; OnWorld types mark their further weapons, halve their move
// times and lose their formation randomness; two fixed types become class
// 8; ambient sounds lose their visual size; walking move types lose their
// braking; one fixed item type gets its extra value.
void AdjustEntityTypesAfterLoad();
// The square base's ground radius step of the adjustment pass for one type.
void AdjustGroundRadius(SEntityType& type);
// The finishing pass, run after the types' load: the OnWorld centre
// offsets, class 0 OnWorld types become class 4, and a garrison's attack
// speed below 0.01 becomes 1.0.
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
