/*
 * Gives the triggers one way to reach seven numbered type fields and carries the values they set
 * through a saved game. On saving, Collect turns the noted fields into sorted entries by reading
 * each distinct copy, and Write puts them behind a tag byte. On loading, the caller checks for the
 * tag, Read validates the entries against the type tables, and Apply stores the values and hands
 * back the note list. The global and player tables must therefore be built before Read runs.
 * Collect, Read and Apply share CopyIn, so a table number means the same in each.
 */
#include "triggers/TriggerTypeAttributes.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr LONG kLastAttribute = 6;
constexpr DWORD kMaxCopies = kPlayerSlotCount;

bool IsByteAttribute(DWORD attribute) { return attribute >= 1 && attribute <= 3; }

// The copy of the type a table names: the global record (255) or a
// player's own copy; null for any other table.
SEntityType* CopyIn(DWORD table, DWORD typeIndex) {
  if (table == kTriggerTypeAttributeGlobalTable) return GetEntityType(static_cast<int>(typeIndex));
  if (table >= static_cast<DWORD>(kPlayerSlotCount)) return nullptr;
  const SPlayerRecord& record = g_aPlayerRecords[table];
  // Type numbers start at 1 and index the array directly, with nothing subtracted: with a count of
  // 40, numbers 1 to 40 pass and 0 and 41 give null.
  if (record.pEntityTypes == nullptr || typeIndex == 0 || typeIndex > record.wEntityTypeCount) return nullptr;
  return &record.pEntityTypes[typeIndex];
}

// The tables holding a copy of the type: the global one (255), then each
// player slot with a table of his own (a copy shared with an earlier table
// once).
std::vector<std::pair<DWORD, SEntityType*>> CopiesOf(WORD typeIndex) {
  std::vector<std::pair<DWORD, SEntityType*>> copies;
  auto add = [&copies](DWORD table, SEntityType* copy) {
    if (copy == nullptr) return;
    // Copies are compared by address, so the first table to offer one keeps it. If slots 2 and 5
    // share an array, the type is listed once, under 2.
    for (const auto& known : copies)
      if (known.second == copy) return;
    copies.emplace_back(table, copy);
  };
  // The global table goes first, so a slot that points at the global record adds nothing and the
  // value is filed under 255.
  add(kTriggerTypeAttributeGlobalTable, CopyIn(kTriggerTypeAttributeGlobalTable, typeIndex));
  for (int player = 0; player < kPlayerSlotCount; ++player)
    add(static_cast<DWORD>(player), CopyIn(static_cast<DWORD>(player), typeIndex));
  return copies;
}

bool ReadField(SEntityType* type, DWORD attribute, float* value) {
  if (IsByteAttribute(attribute)) {
    // The field is a signed char but counts as 0 to 255. The cast through BYTE keeps a stored -56
    // from reading as -56 instead of 200.
    const signed char* field = TriggerTypeByteField(type, static_cast<LONG>(attribute));
    if (field == nullptr) return false;
    *value = static_cast<float>(static_cast<BYTE>(*field));
    return true;
  }
  const float* field = TriggerTypeFloatField(type, static_cast<LONG>(attribute));
  if (field == nullptr) return false;
  *value = *field;
  return true;
}

}  // namespace

// The pointer leads into the type's own shell, so writing through it changes that copy. A null
// type gives null, which lets callers pass on a failed table lookup unchecked.
float* TriggerTypeFloatField(SEntityType* type, LONG attribute) {
  OnProduceShell* produce = type != nullptr ? type->OnProduceShell.get() : nullptr;
  if (produce == nullptr) return nullptr;
  switch (attribute) {
    case 0: return &produce->fBuildTime;
    case 4: return &produce->resources.af[0];
    case 5: return &produce->resources.af[1];
    // Numbering and array part ways here: attributes 4 and 5 are elements 0 and 1, but 6 is
    // element 3.
    case 6: return &produce->resources.af[3];
    default: return nullptr;
  }
}

signed char* TriggerTypeByteField(SEntityType* type, LONG attribute) {
  SquareBaseShell* base = type != nullptr ? type->SquareBaseShell.get() : nullptr;
  // As a DWORD a negative attribute becomes a huge number and fails the range test, so the index
  // below stays within 0 to 2.
  if (base == nullptr || !IsByteAttribute(static_cast<DWORD>(attribute))) return nullptr;
  return &base->HeadRoom[attribute - 1];
}

std::vector<SEntityType*> TriggerEveryCopyOfType(WORD typeIndex) {
  std::vector<SEntityType*> types;
  for (const auto& copy : CopiesOf(typeIndex)) types.push_back(copy.second);
  return types;
}

bool IsTriggerTypeAttributeField(LONG attribute) { return attribute >= 0 && attribute <= kLastAttribute; }

std::vector<TriggerTypeAttribute> CollectTriggerTypeAttributes(std::vector<std::pair<WORD, BYTE>> noted) {
  // unique drops only neighbouring duplicates, so the sort must come first. It also yields the
  // rising order Read insists on: (9,4), (7,5), (9,4) becomes (7,5), (9,4).
  std::sort(noted.begin(), noted.end());
  noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
  std::vector<TriggerTypeAttribute> entries;
  for (const auto& [typeIndex, attribute] : noted) {
    TriggerTypeAttribute entry;
    entry.dwTypeIndex = typeIndex;
    entry.dwAttribute = attribute;
    for (const auto& [table, copy] : CopiesOf(typeIndex)) {
      float value = 0.0f;
      if (ReadField(copy, attribute, &value)) entry.copies.emplace_back(table, value);
    }
    // An entry whose type has no such field in any copy is dropped, because Read rejects a copy
    // count of 0.
    if (!entry.copies.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

void WriteTriggerTypeAttributes(CXxxMemStream& stream, const std::vector<TriggerTypeAttribute>& entries) {
  BYTE tag = kTriggerTypeAttributesTag;
  stream.Write(&tag, 1);
  XxxWriteDword(stream, static_cast<DWORD>(entries.size()));
  for (const TriggerTypeAttribute& entry : entries) {
    XxxWriteDword(stream, entry.dwTypeIndex);
    XxxWriteDword(stream, entry.dwAttribute);
    XxxWriteDword(stream, static_cast<DWORD>(entry.copies.size()));
    for (const auto& [table, value] : entry.copies) {
      XxxWriteDword(stream, table);
      float field = value;
      stream.Write(&field, 4);
    }
  }
}

bool TriggerTypeAttributesFollow(const CXxxMemStream& stream) {
  // The remaining length is tested first, so no byte is fetched at the end of the stream. The
  // position does not move, leaving the tag for Read.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerTypeAttributesTag;
}

DWORD ReadTriggerTypeAttributes(CXxxMemStream& stream, std::vector<TriggerTypeAttribute>& entries) {
  entries.clear();
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kTriggerTypeAttributesTag) return XXX_E_BADFORMAT;
  const DWORD count = XxxReadDword(stream);
  // Checked before the multiplication and the reserve: at the limit of 458752 entries, 20 bytes
  // each make 9175040, well within 32 bits. The 20 are three DWORDs plus one 8-byte copy.
  if (count > kTriggerTypeAttributeLimit) return XXX_E_BADFORMAT;
  // Each entry holds 20 bytes at the least.
  stream.EnsureReadable(count * 20u);
  std::vector<TriggerTypeAttribute> read;
  read.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    TriggerTypeAttribute entry;
    entry.dwTypeIndex = XxxReadDword(stream);
    entry.dwAttribute = XxxReadDword(stream);
    const DWORD copies = XxxReadDword(stream);
    if (entry.dwAttribute > static_cast<DWORD>(kLastAttribute) || GetEntityType(static_cast<int>(entry.dwTypeIndex)) == nullptr ||
        entry.dwTypeIndex > g_wEntityTypeCount || copies == 0 || copies > kMaxCopies)
      return XXX_E_BADFORMAT;
    // Pairs compare by type, then attribute, and equality fails too: after (7,4), (7,5) and (8,0)
    // pass, while a second (7,4) or a (6,6) does not.
    if (!read.empty() && std::make_pair(entry.dwTypeIndex, entry.dwAttribute) <=
                             std::make_pair(read.back().dwTypeIndex, read.back().dwAttribute))
      return XXX_E_BADFORMAT;
    stream.EnsureReadable(copies * 8u);
    for (DWORD k = 0; k < copies; ++k) {
      const DWORD table = XxxReadDword(stream);
      float value = 0.0f;
      stream.Read(&value, 4);
      float present = 0.0f;
      SEntityType* copy = CopyIn(table, entry.dwTypeIndex);
      // The value read into present is not used; the call only proves that this copy has the
      // field.
      if (copy == nullptr || !ReadField(copy, entry.dwAttribute, &present) || !std::isfinite(value)) return XXX_E_BADFORMAT;
      if (IsByteAttribute(entry.dwAttribute) && (value < 0.0f || value > 255.0f || value != std::floor(value)))
        return XXX_E_BADFORMAT;
      entry.copies.emplace_back(table, value);
    }
    read.push_back(std::move(entry));
  }
  // Entries are handed over only once all have passed, so a bad format leaves the caller's list
  // empty, not half filled.
  entries = std::move(read);
  return XXX_OK;
}

// Relies on the checks made by Read: the casts here do not test ranges. A copy or field that is
// not found is skipped, yet its entry is still noted, so a later save collects it again.
std::vector<std::pair<WORD, BYTE>> ApplyTriggerTypeAttributes(const std::vector<TriggerTypeAttribute>& entries) {
  std::vector<std::pair<WORD, BYTE>> noted;
  for (const TriggerTypeAttribute& entry : entries) {
    for (const auto& [table, value] : entry.copies) {
      SEntityType* copy = CopyIn(table, entry.dwTypeIndex);
      if (IsByteAttribute(entry.dwAttribute)) {
        if (signed char* field = TriggerTypeByteField(copy, static_cast<LONG>(entry.dwAttribute)))
          *field = static_cast<signed char>(static_cast<BYTE>(value));
      } else if (float* field = TriggerTypeFloatField(copy, static_cast<LONG>(entry.dwAttribute))) {
        *field = value;
      }
    }
    noted.emplace_back(static_cast<WORD>(entry.dwTypeIndex), static_cast<BYTE>(entry.dwAttribute));
  }
  return noted;
}
