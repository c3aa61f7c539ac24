/*
 * Turns the pending lists into one tagged byte record, reads such a record back and derives a
 * checksum from it. PendingLocationList fixes the order of the four place lists for writer and
 * reader alike, and the checksum runs over the writer's own bytes, so a change to the layout must
 * be made in the write and read functions together and also changes the checksum. The lists
 * themselves live inside the game's trigger component. A reader first peeks for the tag, since the
 * part is optional, and then reads the part from that same byte.
 */
#include "triggers/TriggerAIPending.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/Crc32.h"
#include "core/objects/XxxMemStream.h"
#include "triggers/ScenarioTriggers.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000 and a
// negative zero keeps its sign bit through saving and loading.
DWORD PendingFloatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float PendingBitsFloat(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The lists in the part's order: the defend list, then lists 1 to 3.
const std::vector<SAILocationEntry>* PendingLocationList(const TriggerPendingAILists& lists, int index) {
  return index == 0 ? &lists.defend : &lists.locations[index - 1];
}
// Must map indexes exactly as the const overload does, since one serves the writer and the other
// the reader: 0 is the defend list, 3 is locations[2].
std::vector<SAILocationEntry>* PendingLocationList(TriggerPendingAILists& lists, int index) {
  return index == 0 ? &lists.defend : &lists.locations[index - 1];
}

void WritePendingByte(CXxxMemStream& stream, BYTE value) { stream.Write(&value, 1); }

BYTE ReadPendingByte(CXxxMemStream& stream) {
  BYTE value = 0;
  stream.Read(&value, 1);
  return value;
}

// A stored 32-bit word that must fit a narrower signed field.
LONG PendingNarrowField(DWORD word, LONG low, LONG high) {
  // The signed cast lets one range check catch both ends: with the range 0 to 0xFFFF, a stored
  // 0xFFFFFFFF becomes -1 and fails just as 0x10000 does.
  const LONG value = static_cast<LONG>(word);
  if (value < low || value > high) throw CXxxException(XXX_E_BADFORMAT);
  return value;
}

// A count whose entries the bytes left can hold; otherwise the part ends
// early.
DWORD ReadPendingCount(CXxxMemStream& stream, DWORD entryBytes) {
  const DWORD count = XxxReadDword(stream);
  // The product needs 64 bits: 0x40000000 entries of 12 bytes would wrap to 0 in 32 bits and pass.
  // Checking here also bounds the resize that callers do with the count.
  if (static_cast<unsigned long long>(count) * entryBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  return count;
}

}  // namespace

bool TriggerPendingAILists::IsEmpty() const {
  if (!army.entries.empty() || !defend.empty()) return false;
  for (const auto& list : locations)
    if (!list.empty()) return false;
  // Settings of any other bits (a negative zero too) are saved.
  return PendingFloatBits(army.fMaxResourceValue) == 0 && PendingFloatBits(army.fPriority) == 0;
}

// The pointer leads into the trigger component, so it must not be kept beyond that component's
// life.
TriggerPendingAILists* GetTriggerPendingAILists() {
  return g_pScenarioTriggers != nullptr ? &g_pScenarioTriggers->m_PendingAI : nullptr;
}

void WriteTriggerPendingAILists(CXxxMemStream& stream, const TriggerPendingAILists& lists) {
  WritePendingByte(stream, kTriggerPendingAITag);
  XxxWriteDword(stream, static_cast<DWORD>(lists.army.entries.size()));
  for (const SAIArmyCompositionEntry& entry : lists.army.entries) {
    XxxWriteDword(stream, static_cast<DWORD>(entry.iTypeIndex));
    XxxWriteDword(stream, static_cast<DWORD>(entry.iNumber));
    XxxWriteDword(stream, PendingFloatBits(entry.fRatio));
  }
  XxxWriteDword(stream, PendingFloatBits(lists.army.fMaxResourceValue));
  XxxWriteDword(stream, PendingFloatBits(lists.army.fPriority));
  // Runs to kTriggerLocationLists inclusive because the defend list takes index 0. With all lists
  // empty the part is 1 + 4 + 8 + 4 × 4 = 29 bytes.
  for (int i = 0; i <= kTriggerLocationLists; ++i) {
    const std::vector<SAILocationEntry>& list = *PendingLocationList(lists, i);
    XxxWriteDword(stream, static_cast<DWORD>(list.size()));
    for (const SAILocationEntry& entry : list) WriteAILocationEntry(stream, entry);
  }
}

bool TriggerPendingAIListsFollow(const CXxxMemStream& stream) {
  // Only peeks, so the position stays on the tag that the read function expects; the test for
  // remaining bytes must come first to keep the access inside the buffer.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerPendingAITag;
}

DWORD ReadTriggerPendingAILists(CXxxMemStream& stream, TriggerPendingAILists& lists) {
  lists.Clear();
  try {
    if (ReadPendingByte(stream) != kTriggerPendingAITag) return XXX_E_BADFORMAT;
    const DWORD compositions = ReadPendingCount(stream, kTriggerPendingCompositionSize);
    lists.army.entries.resize(compositions);
    for (SAIArmyCompositionEntry& entry : lists.army.entries) {
      entry.iTypeIndex = PendingNarrowField(XxxReadDword(stream), 0, 0xFFFF);
      entry.iNumber = static_cast<LONG>(XxxReadDword(stream));
      entry.fRatio = PendingBitsFloat(XxxReadDword(stream));
    }
    lists.army.fMaxResourceValue = PendingBitsFloat(XxxReadDword(stream));
    lists.army.fPriority = PendingBitsFloat(XxxReadDword(stream));
    // A saved game's map entities come back in new slots: a place follows
    // its map.
    const DWORD* remap =
        g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bLoading != 0 ? g_pLoadRemap : nullptr;
    // Each count is checked against the bytes left at that moment, after the earlier lists have
    // been consumed. The remap is null unless the trigger component is loading.
    for (int i = 0; i <= kTriggerLocationLists; ++i) {
      std::vector<SAILocationEntry>& list = *PendingLocationList(lists, i);
      list.resize(ReadPendingCount(stream, kTriggerPendingLocationSize));
      for (SAILocationEntry& entry : list) ReadAILocationEntry(stream, entry, remap);
    }
  } catch (CXxxCException& e) {
    lists.Clear();
    return e.GetCode();
  }
  return XXX_OK;
}

// The array is declared before the stream that writes into it and so outlives it. crc arrives by
// value, so the caller's variable stays as it was.
DWORD TriggerPendingAIChecksum(const TriggerPendingAILists& lists, DWORD crc) {
  CXxxDArrayBase bytes(1, "PendingAILists");
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &bytes);
  WriteTriggerPendingAILists(stream, lists);
  const DWORD result = XxxCrc32(bytes.GetItems(), bytes.GetCount(), &crc);
  stream.Close();
  return result;
}
