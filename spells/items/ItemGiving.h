// Giving and taking the items of the spell actions: an item is named by its
// type key and found on an entity by the key's unique id; a given item comes
// from a player's own entity-type table or from the global one.
#pragma once

#include "spells/items/SettleSpells.h"

class CXxxMemStream;
class _EntityTriggerElement;
struct SEntity;
struct SEntityType;
struct SActionParam;

// The item type of the key's index: the table owner's own copy when an
// owner is given, else the global type; null for a key without a unique id
// or an index that names no type.
const SEntityType* GetItemTypeOfKey(const SEntityTypeKey& key, const SEntity* tableOwner);
// Gives the holder the item (AddItemTrigger) with the source as its
// creator; null when nothing was given.
_EntityTriggerElement* GiveItemOfKey(SEntity* holder, const SEntityTypeKey& key, const SEntity* tableOwner,
                                     const SEntity* source);
// The holder's first trigger of the item; null without one.
_EntityTriggerElement* FindCarriedItem(const SEntity* holder, DWORD uniqueId);
// Removes the holder's first trigger of the item; false when it carries none.
bool RemoveCarriedItem(SEntity* holder, DWORD uniqueId);

// A key from a reference parameter (index and unique id); empty otherwise.
SEntityTypeKey ItemKeyOfParam(const SActionParam* param);

// The key in an image: index, then unique id.
void WriteItemKey(CXxxMemStream& stream, const SEntityTypeKey& key);
SEntityTypeKey ReadItemKey(CXxxMemStream& stream);

// Neither dead nor dying.
bool IsLivingEntity(const SEntity* entity);
