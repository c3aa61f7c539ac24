// The composite builders of the general, condition and damage-with-source
// element identifiers: what the definition texts' ids become as trees of
// item, value, condition and call elements. Each builder is the factory's
// creator of its identifier (ActionFactory.h); the functions below are the
// same builders called with values, for the code that makes trees itself.
// Every builder answers a new chain (the caller owns it) or null, and
// releases what it was handed when it fails.
//
// Identifiers whose element classes are not here yet keep the factory's
// stand-in (a chain holding a plain _TgActElement with the parameters);
// the builders that reuse them call whatever the factory has installed.
#pragma once

#include "gamedata/actions/ActionElement.h"

// The scratch items the builders use.
inline constexpr DWORD kItemTarget = 0;
inline constexpr DWORD kItemCaster = 4;
inline constexpr DWORD kItemFlagByte = 80;

// 10014: compares count number `count` of the type (index) of the caster's
// player with the value by the comparison.
_TgActionChain* BuildEntityCountComparison(DWORD typeIndex, int count, int comparison, int value);
// 10016: runs the element (taken over) on the target owner's own copy of
// the type (target kind 2, mode 2) with the two option bytes.
_TgActionChain* BuildTypeApplication(DWORD typeIndex, _TgActElement* element, int optionA, int optionB);
// 10035: adds the amount to value `value` (0 hit percentage, 1 armour,
// 2 impression) of the damage type in the target entity type's table.
_TgActionChain* BuildDamageValueAddition(DWORD damageType, int value, float amount);
// 10052: the area run of the element (taken over).
_TgActionChain* BuildAreaRun(_TgActElement* element, float minimum, float maximum, int layerMask, int filter,
                             bool frontOnly);
// 10063: both conditions (taken over) joined by the combination.
_TgActionChain* BuildCompareCondition(_TgActElement* left, _TgActElement* right, int combination);
// 10015: the element (taken over) on every entity of the target's owner of
// the type.
_TgActionChain* BuildRunOnEntitiesOfType(DWORD typeIndex, _TgActElement* element);
// 10019 and 10020: the target entity (10019) or the target entity type
// (10020) produces the new type where it produced the old one.
_TgActionChain* BuildProduceReplace(WORD oldIndex, WORD newIndex, bool onType);

// Sets the creators of the composite rows. The spell actions' own
// registration calls it, so every program that builds spell actions from
// the game data has them (a registration object in this file alone would be
// left out of programs that name nothing else of it).
void XxxRegisterCompositeBuilders();
