// The record through which the action elements of one run see their source,
// their target, the run's mode and their results. Elements address it by
// byte offset (the item offsets of their parameters), so its layout is
// fixed: entities are stored as 32-bit handles (the entity's slot in the
// entity table, 0 = none) and resolved through the bounds-checked table.
//
// Item offsets: an element parameter that names an item is a 32-bit value
// whose low 31 bits are a byte offset into the context. Without the top bit
// the item is the bytes at that offset; with it, the 32-bit word at that
// offset holds a handle and the item is the bytes the handle names. Handles
// are resolved through a bounds-checked table of regions:
//   0                       none
//   1 .. 15,999             the entity record in that slot of the entity
//                           table (read only; a free slot names nothing)
//   0x01000000 | offset     the context of the run itself, from that byte
//                           offset (offset below 88)
//   0x02000000 .. 0xFF000000, a view of the run: the top byte minus 2 is
//                           the entry of the run's view table, the low 24
//                           bits the byte offset inside the view (so a
//                           handle plus n names the view n bytes on)
// Every other value names nothing. The views (see docs/formats-saves.md):
//   player record      8 bytes: byte 0 the slot; at kPlayerViewDataOffset
//                      the handle of the player's data view
//   player data        8 bytes: at kPlayerDataCountsOffset the handle of
//                      the player's count table
//   count table        the player's type counters (15 u16 a type, type
//                      index order), read only
//   entity type        12 bytes: byte 0 the table's owner byte, at 4 the
//                      type index, at kEntityTypeDamageOffset the handle
//                      of its damage table
//   damage table       the type's damage values (12 bytes a damage type:
//                      hit percentage, armour, impression as f32),
//                      writable
//   value element      its image: a zero word, then the payload; read only
//   element tree       names a tree of the run (no bytes)
// A view names its record by slot and index and is looked up again at
// every access; the table is emptied when the outermost run begins and
// ends, so a handle that no element of the run stored names nothing. A read that names no live region, or
// that does not fit inside it, gives zeros; such a write changes nothing;
// either is logged once per run.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class _TgActElement;
struct SEntity;
struct SEntityType;

struct SActionContext {
  DWORD dwTarget;         // 0: the entity acted on (target kinds 1 and 4)
  DWORD dwCaster;         // 4: the acting entity
  BYTE abItems[40];       // 8: the items of the tree
  DWORD dwEntity3;        // 48: first extra entity
  DWORD dwEntity4;        // 52: second extra entity
  DWORD dwMode;           // 56: 1 acting run, 2 evaluating run, 3 further run
  DWORD dwKind;           // 60: target kind (1 = the ordinary hit)
  DWORD dwWord;           // 64: the caller's word
  float fTotalA;          // 68
  float fTotalB;          // 72
  DWORD dwResultFlags;    // 76: kActionResult... bits
  BYTE bResultByte;       // 80: the condition outcome
  BYTE bResultByteSet;    // 81: 1 when an element wrote the result byte
  BYTE abPad1[2];         // 82
  BYTE bPlayerByte;       // 84: handed to the kill of the target
  BYTE bRelation;         // 85: the caster's owner towards the target's owner
  BYTE bCasterOwner;      // 86
  BYTE bPad2;             // 87
};
static_assert(sizeof(SActionContext) == 88);
static_assert(offsetof(SActionContext, dwEntity3) == 48);
static_assert(offsetof(SActionContext, dwMode) == 56);
static_assert(offsetof(SActionContext, fTotalA) == 68);
static_assert(offsetof(SActionContext, dwResultFlags) == 76);
static_assert(offsetof(SActionContext, bResultByte) == 80);
static_assert(offsetof(SActionContext, bPlayerByte) == 84);
static_assert(offsetof(SActionContext, bCasterOwner) == 86);

// Result flags of an element.
inline constexpr DWORD kActionResultKill = 0x1;
inline constexpr DWORD kActionResultStop = 0x100;
inline constexpr DWORD kActionResultStopOther = 0x200;
inline constexpr DWORD kActionResultEndTrigger = 0x400;
inline constexpr DWORD kActionResultEndTriggerToo = 0x800;

// The handle of an entity of the entity table (its slot); 0 for none and
// for a record that is not one of the table's.
DWORD ActionEntityHandle(const SEntity* entity);
// The record in use behind a handle; null for 0, for a slot past the table
// and for a free slot.
SEntity* ResolveActionEntity(DWORD handle);

inline SEntity* GetContextTarget(const SActionContext* context) {
  return context != nullptr ? ResolveActionEntity(context->dwTarget) : nullptr;
}
inline SEntity* GetContextCaster(const SActionContext* context) {
  return context != nullptr ? ResolveActionEntity(context->dwCaster) : nullptr;
}

// The acting player: the owner byte of the context's caster; 255 without one.
BYTE GetActingPlayer(const SActionContext* context);
void SetResultByte(SActionContext* context, BYTE value);
void AndResultByte(SActionContext* context, BYTE value);
BYTE GetResultByte(const SActionContext* context);

// The element globals that the evaluating runs reset: five words and three
// flag bytes.
struct SActionElementGlobals {
  DWORD adwWords[5];
  BYTE abFlags[3];
};
extern SActionElementGlobals g_ActionElementGlobals;

// Item addressing.
inline constexpr DWORD kActionItemIndirect = 0x80000000u;
inline constexpr DWORD kActionHandleKindMask = 0xFF000000u;
inline constexpr DWORD kActionHandleContext = 0x01000000u;
// A handle of the running context from that byte offset (0 for an offset
// past the context).
DWORD MakeContextItemHandle(DWORD offset);
// Offsets inside the views.
inline constexpr DWORD kPlayerViewDataOffset = 4;       // A
inline constexpr DWORD kPlayerDataCountsOffset = 4;     // B
inline constexpr DWORD kEntityTypeDamageOffset = 8;     // C
inline constexpr DWORD kPlayerViewSize = 8;
inline constexpr DWORD kPlayerDataViewSize = 8;
inline constexpr DWORD kEntityTypeViewSize = 12;
// Entries of the view table of one run.
inline constexpr int kActionViewTableSize = 254;
// The first top byte of a view handle.
inline constexpr DWORD kActionHandleFirstView = 0x02000000u;

// Handles of views; 0 when the record does not exist or the table is full.
// Asking twice for the same record answers the same handle.
DWORD MakePlayerItemHandle(BYTE slot);
DWORD MakeEntityTypeItemHandle(DWORD typeIndex, BYTE player);
class _VirtualStruct;
// A value element (its image) or an element tree of the run.
DWORD MakeObjectItemHandle(_VirtualStruct* object);
// What a handle names, for the elements that take records rather than
// bytes: the entity type (null for every other handle), the object of an
// object handle at offset 0.
SEntityType* ResolveActionEntityType(DWORD handle);
_VirtualStruct* ResolveActionObject(DWORD handle);
// Empties the view table (the runner calls it around the outermost run).
void ResetActionViews();
int GetActionViewCount();

// Copies size bytes of the item into out; zeros (and false) when the item
// names no live region or does not fit in it.
bool ReadActionItem(SActionContext* context, DWORD item, void* out, DWORD size);
// Copies size bytes into the item; nothing (and false) when the item names
// no writable region or does not fit in it.
bool WriteActionItem(SActionContext* context, DWORD item, const void* data, DWORD size);
// Copies the payload of a value element (4, 4, 2 or 1 bytes) into the item.
class _VValueElement;
bool CopyValueToActionItem(SActionContext* context, DWORD item, const _VValueElement* value);
// Item accesses that missed since the start of the program, and how many of
// them were logged (one per run).
extern DWORD g_dwActionItemMisses;
extern DWORD g_dwActionItemMissesLogged;

// Runs the element's Execute on the context. An exception that leaves it
// writes "!crash %s (%d)" with the element's class name and (the low 32
// bits of) its address to the log and goes on to the caller.
DWORD ThinkShell(_TgActElement* element, SActionContext* context);
