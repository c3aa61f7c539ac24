/*
 * Moves the AI's state to and from a stream, using the same functions for both directions: the
 * stream's IsSaving decides whether a value is written or read. Save and load must therefore make
 * the same calls in the same order, or every later field is read from the wrong place. References
 * between AI objects travel as ids and are resolved in the table of the player that
 * AISetStreamPlayer bound to the stream. The binding and the check word counter are global and
 * each hold one stream at a time.
 */
#include "ai/objects/AISave.h"

#include <cstring>

#include "ai/objects/AIP.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldIds.h"

namespace {

// The stream the check words were counted on last, and its counter.
struct SAICheckWordState {
  const CXxxMemStream* pStream = nullptr;
  float fCounter = 0.0f;
};
SAICheckWordState g_AICheckWords;

// The stream a computer player's save or load runs on, and the player.
struct SAIStreamOwner {
  const CXxxMemStream* pStream = nullptr;
  CAIPlayer* pPlayer = nullptr;
};
SAIStreamOwner g_AIStreamOwner;

}  // namespace

CAIPlayer* AIStreamPlayer(const CXxxMemStream& stream) {
  return g_AIStreamOwner.pStream == &stream ? g_AIStreamOwner.pPlayer : nullptr;
}

// A null in either argument clears both fields, so the pair is bound whole or not at all. Streams
// are told apart by address only; the binding has to be cleared before the stream goes away, or
// another one at the same address would inherit the player.
void AISetStreamPlayer(const CXxxMemStream* stream, CAIPlayer* player) {
  g_AIStreamOwner.pStream = player != nullptr ? stream : nullptr;
  g_AIStreamOwner.pPlayer = stream != nullptr ? player : nullptr;
}

CAIPlayer* AIRequireStreamPlayer(const CXxxMemStream& stream) {
  CAIPlayer* player = AIStreamPlayer(stream);
  if (player == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  return player;
}

void AIResetCheckWords(const CXxxMemStream& stream) {
  g_AICheckWords.pStream = &stream;
  g_AICheckWords.fCounter = 0.0f;
}

// Successive words on one stream hold the base plus 0, plus 1, plus 2 and so on. Reading takes the
// four bytes and drops their value, so the call only keeps the position in step with the save.
void WriteCheckWord(CXxxMemStream& stream) {
  // Moving to another stream restarts the count, and so does coming back to the first one.
  if (g_AICheckWords.pStream != &stream) AIResetCheckWords(stream);
  if (stream.IsSaving()) {
    XxxWriteFloat(stream, g_AICheckWords.fCounter + kAICheckWordBase);
  } else {
    (void)XxxReadDword(stream);
  }
  g_AICheckWords.fCounter += 1.0f;
}

void SerializeValue(CXxxMemStream& stream, BYTE& value) {
  if (stream.IsSaving())
    stream.Write(&value, 1);
  else
    stream.Read(&value, 1);
}

void SerializeValue(CXxxMemStream& stream, WORD& value) {
  // The low byte goes first whatever the machine's byte order: 0x1234 is stored as 34 12.
  BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)};
  if (stream.IsSaving()) {
    stream.Write(bytes, 2);
  } else {
    stream.Read(bytes, 2);
    value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  }
}

void SerializeValue(CXxxMemStream& stream, DWORD& value) {
  if (stream.IsSaving())
    XxxWriteDword(stream, value);
  else
    value = XxxReadDword(stream);
}

void SerializeValue(CXxxMemStream& stream, LONG& value) {
  // The bits pass unchanged through the unsigned word, so -1 is stored as 0xFFFFFFFF and comes
  // back as -1.
  DWORD word = static_cast<DWORD>(value);
  SerializeValue(stream, word);
  value = static_cast<LONG>(word);
}

void SerializeValue(CXxxMemStream& stream, float& value) {
  if (stream.IsSaving())
    XxxWriteFloat(stream, value);
  else
    value = XxxReadFloat(stream);
}

// The range is half open and its length is not stored, so the reader has to pass a range of the
// same size. An empty or reversed range moves no bytes.
void SerializeValue(CXxxMemStream& stream, BYTE* begin, BYTE* end) {
  if (end <= begin) return;
  const DWORD count = static_cast<DWORD>(end - begin);
  if (stream.IsSaving())
    stream.Write(begin, count);
  else
    stream.Read(begin, count);
}

namespace {

// Saving: the id of a handle that designates an object, else 0. Reading:
// the id resolved in the stream player's table; an id at or above the
// table's next id is refused (0x80048811), or designates nothing when
// weak.
void SerializeReferenceId(CXxxMemStream& stream, CXxxObjectHandle& handle, bool weak) {
  if (stream.IsSaving()) {
    // A handle whose object is gone is saved as 0 and so loads as the null handle.
    XxxWriteDword(stream, handle.IsValid() && handle.GetObject() != nullptr ? handle.id : 0);
    return;
  }
  const DWORD id = XxxReadDword(stream);
  if (id == 0) {
    handle = CXxxObjectHandle();
    return;
  }
  CXxxObjectIdTable& table = AIRequireStreamPlayer(stream)->GetObjectIdTable();
  // With a next id of 50, id 49 is resolved, while 50 throws or, for a weak reference, gives the
  // null handle.
  if (id >= table.nextId) {
    if (!weak) throw CXxxException(XXX_E_BADFORMAT);
    handle = CXxxObjectHandle();
    return;
  }
  // A placeholder for an object read later takes no new id either.
  const DWORD next = table.nextId;
  handle = table.Resolve(&stream, id);
  table.nextId = next;
}

}  // namespace

void SerializeReference(CXxxMemStream& stream, CXxxObjectHandle& handle) {
  SerializeReferenceId(stream, handle, false);
}

void SerializeWeakReference(CXxxMemStream& stream, CXxxObjectHandle& handle) {
  SerializeReferenceId(stream, handle, true);
}

// Saving needs a bound player too and never calls assign. Loading calls it at once, perhaps with
// null, and keeps a copy for an object that has not been read yet, so whatever assign captures
// must outlive that wait.
void SerializeObjectPointerOf(CXxxMemStream& stream, CAIP* current, const std::function<void(CAIP*)>& assign) {
  CAIPlayer* player = AIRequireStreamPlayer(stream);
  CXxxObjectHandle handle;
  if (stream.IsSaving()) {
    // The object as the table holds it: a pointer to an object that is gone
    // is never followed.
    CXxxObjectIdTable& table = player->GetObjectIdTable();
    if (current != nullptr && table.used != nullptr) {
      for (auto* node = table.used->head; node != nullptr; node = node->next) {
        // This cast relies on the chain links sitting at the very start of the entry.
        auto* entry = reinterpret_cast<SXxxObjectIdEntry*>(node);
        if (entry->object == static_cast<void*>(current)) {
          handle = CXxxObjectHandle(entry, entry->id);
          break;
        }
      }
    }
    SerializeReference(stream, handle);
    return;
  }
  SerializeReference(stream, handle);
  CAIP* object = AIObjectOf(handle);
  assign(object);
  // An object read later in the stream: the pointer follows once it is.
  if (object == nullptr && handle.IsValid()) player->m_PendingPointers.emplace_back(handle, assign);
}

void SerializeText(CXxxMemStream& stream, std::string& text) {
  WriteCheckWord(stream);
  if (stream.IsSaving()) {
    // The length includes the closing zero: "abc" gives 4 and an empty text 1, which is why a
    // length of 0 is refused on reading. Anything after a zero inside the text is not saved.
    const DWORD length = static_cast<DWORD>(std::strlen(text.c_str())) + 1;
    XxxWriteDword(stream, length);
    stream.Write(text.c_str(), length);
  } else {
    const DWORD length = XxxReadDword(stream);
    if (length == 0 || length > kAITextLimit) throw CXxxException(XXX_E_BADFORMAT);
    // The length must be checked against the remaining bytes before a pointer to them is taken.
    if (length > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
    const BYTE* bytes = stream.ReadPointer(length);
    // The closing zero guarantees that the assignment below stops inside the block.
    if (bytes[length - 1] != 0) throw CXxxException(XXX_E_BADFORMAT);
    text.assign(reinterpret_cast<const char*>(bytes));
  }
  WriteCheckWord(stream);
}

void SerializeEntityType(CXxxMemStream& stream, const SEntityType*& type) {
  WriteCheckWord(stream);
  if (stream.IsSaving()) {
    DWORD index = 0;
    DWORD table = 0;
    // A type that LocateEntityType cannot find is saved as absent and loads as null, just like a
    // null pointer.
    const BYTE present = type != nullptr && LocateEntityType(type, &index, &table) ? 1 : 0;
    stream.Write(&present, 1);
    if (present != 0) {
      XxxWriteDword(stream, index);
      XxxWriteDword(stream, table);
    }
  } else {
    BYTE present = 0;
    stream.Read(&present, 1);
    if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
    type = nullptr;
    if (present != 0) {
      const DWORD index = XxxReadDword(stream);
      const DWORD table = XxxReadDword(stream);
      // Checked before the casts to int, so the lookups get an index from 1 to 65535.
      if (index == 0 || index > 0xFFFFu) throw CXxxException(XXX_E_BADFORMAT);
      // Table numbers below kPlayerSlotCount select that player's own types; any higher number
      // selects the lookup without a player.
      type = table > static_cast<DWORD>(kPlayerSlotCount - 1) ? GetEntityType(static_cast<int>(index))
                                                              : GetPlayerEntityType(static_cast<int>(index), static_cast<int>(table));
      if (type == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    }
  }
  WriteCheckWord(stream);
}

// The fields are written one by one as kind, a zero byte, wId and uqId. The kind travels as an
// unsigned byte, so -1 is stored as 0xFF and restored as -1. The spare byte is dropped on reading.
void AISerializeEntityId(CXxxMemStream& stream, EntityId& id) {
  BYTE kind = static_cast<BYTE>(id.kind);
  BYTE spare = 0;
  SerializeValue(stream, kind);
  SerializeValue(stream, spare);
  SerializeValue(stream, id.wId);
  SerializeValue(stream, id.uqId);
  id.kind = static_cast<signed char>(kind);
}

// Copies the bytes as they lie in memory with no conversion per field, so the record must span at
// least 12 bytes.
void AISerializeRaw12(CXxxMemStream& stream, void* record) {
  auto* bytes = static_cast<BYTE*>(record);
  SerializeValue(stream, bytes, bytes + 12);
}

void AISerializeRaw16(CXxxMemStream& stream, void* record) {
  auto* bytes = static_cast<BYTE*>(record);
  SerializeValue(stream, bytes, bytes + 16);
}

// The count comes by value, so a reading caller has to use the result. The limit and size tests
// apply to reading only, and passing them means that the stream still holds entryBytes for each
// entry.
DWORD AISerializeCount(CXxxMemStream& stream, DWORD count, DWORD limit, DWORD entryBytes, DWORD pastBytesCode) {
  SerializeValue(stream, count);
  if (stream.IsSaving()) return count;
  if (count > limit) throw CXxxException(XXX_E_BADFORMAT);
  // The product is formed in 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and
  // pass.
  if (static_cast<unsigned long long>(count) * entryBytes > stream.GetRemaining()) throw CXxxException(pastBytesCode);
  return count;
}
