// The save helpers of the AI classes: every AI class writes its fields one
// by one at fixed widths through these, on the stream of its computer
// player's save (modes 1 and 2 write, 0 and 3 read). References between AI
// objects travel as the ids of the owner's object-id table; entity types
// as their index and table; texts with their length. Check words mark the
// borders of the parts of a player's state: written and read, never
// compared.
#pragma once

#include <functional>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/objects/XxxObjectIdTable.h"
#include "platform/win32/Win32Types.h"

class CAIP;
class CAIPlayer;
class CXxxMemStream;
struct EntityId;
struct MapPos;
struct SEntityType;

// The computer player whose save or load runs on the stream; null when
// none does. CAIPlayer::Serialize sets and clears it.
CAIPlayer* AIStreamPlayer(const CXxxMemStream& stream);
void AISetStreamPlayer(const CXxxMemStream* stream, CAIPlayer* player);
// The stream's player, or CXxxException 0x80048811 when the stream is no
// player's (an AI object read outside a player's load).
CAIPlayer* AIRequireStreamPlayer(const CXxxMemStream& stream);

// The check word: the stream's float counter + 34712.9296875, written as
// its four bytes (or four bytes read and dropped); the counter then grows
// by 1. The counter starts at 0 at the start of the "AI" entry and for
// every stream the helpers had not seen last.
inline constexpr float kAICheckWordBase = 34712.9296875f;
void AIResetCheckWords(const CXxxMemStream& stream);
void WriteCheckWord(CXxxMemStream& stream);

// One value at its width, little-endian.
void SerializeValue(CXxxMemStream& stream, BYTE& value);
void SerializeValue(CXxxMemStream& stream, WORD& value);
void SerializeValue(CXxxMemStream& stream, DWORD& value);
void SerializeValue(CXxxMemStream& stream, LONG& value);
void SerializeValue(CXxxMemStream& stream, float& value);
// The bytes [begin, end) as they stand (byte arrays only).
void SerializeValue(CXxxMemStream& stream, BYTE* begin, BYTE* end);

// A handle of the stream player's object-id table as its id: a handle that
// designates nothing is saved as 0; a read id is resolved in the table (an
// id whose object is read later resolves once it is read; 0 and an id whose
// object was gone at the save designate nothing). A read id the table
// never gave (at or above its next id) throws 0x80048811.
void SerializeReference(CXxxMemStream& stream, CXxxObjectHandle& handle);
// The same for a reference that may die at any time (a node of a handle
// list): a read id the table never gave designates nothing instead of
// refusing the load, and takes no placeholder.
void SerializeWeakReference(CXxxMemStream& stream, CXxxObjectHandle& handle);

// A pointer to an AI object of the stream's player, saved as the object's
// id: an object the player's table no longer holds (deleted) saves as 0. A
// read id gives the object (once it is read, when it comes later in the
// stream), or null when it designates nothing.
void SerializeObjectPointerOf(CXxxMemStream& stream, CAIP* current, const std::function<void(CAIP*)>& assign);
template <typename T>
void SerializeObjectPointer(CXxxMemStream& stream, T*& pointer) {
  SerializeObjectPointerOf(stream, pointer, [&pointer](CAIP* object) { pointer = dynamic_cast<T*>(object); });
}

// A u32 count of entries that take at least entryBytes each, written as
// it stands. Read, a count above limit throws 0x80048811 and one the bytes
// left cannot hold throws pastBytesCode, before anything is made for them.
DWORD AISerializeCount(CXxxMemStream& stream, DWORD count, DWORD limit, DWORD entryBytes,
                       DWORD pastBytesCode = XXX_E_BADFORMAT);

// A text: check word, u32 length + 1, the bytes with their terminating
// zero, check word. A read length of 0 or past kAITextLimit, or one the
// bytes left cannot hold, and a text without its zero at the end, throw
// 0x80048811 (0x80048005 when the bytes end early).
inline constexpr DWORD kAITextLimit = 65536;
void SerializeText(CXxxMemStream& stream, std::string& text);

// An entity type: check word, u8 1 when there is one (0: none), then its
// index and its table number (u32 each: the slot whose table holds it, 28
// for the common table), check word. A read table number above 14 selects
// the common table; an index outside the table chosen, or a presence byte
// above 1, throws 0x80048811.
void SerializeEntityType(CXxxMemStream& stream, const SEntityType*& type);

// A map position in its world form (u32 byte count, at most 64, and the
// bytes); a count past 64 or bytes left over throw 0x80048811.
void AISerializeMapPos(CXxxMemStream& stream, MapPos& pos);

// An entity id as its 8 bytes: kind, a zero byte, slot (u16), unique number
// (u32); read as it stands (the reader maps it).
inline constexpr DWORD kAIEntityIdBytes = 8;
void AISerializeEntityId(CXxxMemStream& stream, EntityId& id);

// The stream routines of the plans' and bases' fixed records: 12 or 16 raw
// bytes, written in modes 1 and 2 and read in every other mode.
void AISerializeRaw12(CXxxMemStream& stream, void* record);
void AISerializeRaw16(CXxxMemStream& stream, void* record);
