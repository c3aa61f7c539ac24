// Copies of entity types for the players' own tables. A copy duplicates the
// shells a player's researches may change and shares the rest with the
// record it was copied from; objects (class 3) share all their unit shells.
#pragma once

#include <memory>

#include "gamedata/entities/EntityType.h"

// A private copy of an attack shell: its own weapon entries and overrides;
// a weapon the original owns is copied, a weapon of the shared table is
// shared, and each entry's override points into the copy's own list.
std::unique_ptr<AttackShell> CopyAttackShell(const AttackShell& from);

// Objects share their unit shells with the global record.
inline bool SharesUnitShells(const SEntityType& type) { return type.cType == 3; }

// Makes `to` a copy of `from`: every plain field and text; the square-base
// and die shells duplicated; the OnWorld, OnShelter, random-type and
// physics shells shared; the sight shell and the other unit shells
// duplicated, except for objects, which share them. `to` must hold no
// shells (a fresh record or one given back by ReleaseCopiedEntityType).
void AssignEntityType(SEntityType& to, const SEntityType& from);

// Lets go of the shells a copy shares (without destroying them) and
// destroys the ones it owns.
void ReleaseCopiedEntityType(SEntityType& type);
