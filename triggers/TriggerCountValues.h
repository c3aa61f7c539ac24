// What the counting trigger values measure: how many entities of an owner
// and a type stand in a place (at a level, finished or not), are seen,
// under fog or never explored by a player, are busy with an activity, wait
// in production queues, are selected or in a control group, carry an item
// or sit in a garrison. Each runs the selection loop of TriggerLocation.h;
// owner codes as in TriggerPlayers.h, type indexes of the global
// entity-type table (0 or 1: every unit and building).
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

struct SEntity;

// Level relations of the level count: the shown level (level index + 1)
// at least, exactly or at most the asked level.
enum ETriggerLevelRelation : LONG {
  kTriggerLevelAtLeast = 0,
  kTriggerLevelExactly = 1,
  kTriggerLevelAtMost = 2,
};

// Activity codes of the activity count.
enum ETriggerActivity : LONG {
  kTriggerActGroundAttack = 0,
  kTriggerActAttack = 1,
  kTriggerActMove = 2,
  kTriggerActAttackMove = 3,
  kTriggerActIdle = 4,
  kTriggerActPatrol = 5,
  kTriggerActGoingToBuild = 6,
  kTriggerActAttackMove2 = 7,
  kTriggerActMove2 = 8,
  kTriggerActPatrol2 = 9,
  kTriggerActGarrisoned = 10,
  kTriggerActNotGarrisoned = 11,
  kTriggerActHarvest = 12,
  kTriggerActNever13 = 13,
  kTriggerActNever14 = 14,
  kTriggerActPlacingSite = 15,
  kTriggerActAnchored = 16,
};

// The entity's state-flag bit of a move with attack.
inline constexpr DWORD kTriggerAttackMoveFlag = 0x8000;
// Control groups of the interface and the group number that means any.
inline constexpr LONG kTriggerControlGroups = 10;

// What the game tells of selections: the selection the game keeps in step
// for each player slot (null: nobody has one), and the local player's
// control groups (0 to 9; null: no groups) and super groups.
struct STriggerSelectionHooks {
  bool (*pfnIsSelected)(int player, const SEntity* entity) = nullptr;
  bool (*pfnIsInControlGroup)(const SEntity* entity, LONG group) = nullptr;
  bool (*pfnIsInSuperGroup)(const SEntity* entity) = nullptr;
};
extern STriggerSelectionHooks g_TriggerSelectionHooks;

// Finished living entities whose level passes the relation; entities
// without attack data pass every relation, another relation passes none
// of the others (levels compared without sign: level 0 is the highest).
LONG TriggerCountEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG relation, LONG level);
// Finished entities of the owner (removed ones too) whose entity kind is
// the category and whose terrain index is the terrain (2: any).
LONG TriggerCountCategory(BYTE owner, LONG category, LONG terrain, const TriggerLocation& location);
// Living entities not yet finished whose construction has begun.
LONG TriggerCountUnfinished(BYTE owner, LONG typeIndex, const TriggerLocation& location);
// Living entities the player sees, has explored but sees no more (under
// fog), or has never explored (under the shroud). A player code that names
// no slot counts nothing.
LONG TriggerCountVisible(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location);
LONG TriggerCountFogged(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location);
LONG TriggerCountShrouded(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location);
// Whether the entity's present activity matches the code (ETriggerActivity;
// 13, 14 and unknown codes never do).
bool TriggerEntityPerformsAction(const SEntity* entity, LONG action);
LONG TriggerCountPerformingAction(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG action);
// The items the owner's producers in the place hold running or waiting:
// of the product's unique type id, or all for 0.
LONG TriggerCountQueuedProduction(BYTE owner, LONG productTypeId, const TriggerLocation& location);
// Entities of the type in the place in the player's selection: 254 and
// 251 (and 255) name the local player; 12, 13 and the codes of slots 12
// and 13 count nothing.
LONG TriggerCountSelected(BYTE player, LONG typeIndex, const TriggerLocation& location);
// In the local player's control group (0 to 9; 10 and above: any group; a
// negative group: none), or in a group a super group lists. Both count
// nothing in a game with more than one human player, whose machines hold
// different groups.
LONG TriggerCountInGroup(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG group);
LONG TriggerCountInSuperGroup(BYTE owner, LONG typeIndex, const TriggerLocation& location);
// More than one human player takes part (the interface inputs of one
// machine must not steer the game).
bool TriggerGameHasSeveralHumans();
// The entity triggers of the item type the selected entities carry.
LONG TriggerCountItems(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location);
// Living entities of the owner (any for the every-player codes) and the
// occupant type garrisoned in the hosts of the host type in the place.
LONG TriggerCountGarrisoned(BYTE owner, LONG hostTypeIndex, const TriggerLocation& location, LONG occupantTypeIndex);
