/*
 * Holds the record of each player slot and resets them all, numbering each by its index.
 */
#include "game/PlayerRecords.h"

SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];

void ResetPlayerRecords() {
  for (int i = 0; i < kPlayerSlotCount; ++i) {
    g_aPlayerRecords[i] = SPlayerRecord{};
    g_aPlayerRecords[i].ucSlot = static_cast<BYTE>(i);
  }
}
