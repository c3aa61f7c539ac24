/*
 * Picks a variant index from a state the caller holds, by table for two to four variants and by a
 * multiply-and-add step for more. RandomIndex asks RandomIndexSequence for a table, and a null
 * answer selects the arithmetic.
 */
#include "triggers/RandomIndex.h"

namespace {

// Each index equally often (for three, index 0 once more), in an order
// shuffled once (docs/formats.md, "Random variant sequences").
constexpr BYTE kSequence2[RANDOM_INDEX_SEQUENCE_LENGTH] = {
    0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1,
    0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1};
constexpr BYTE kSequence3[RANDOM_INDEX_SEQUENCE_LENGTH] = {
    0, 0, 2, 2, 0, 0, 1, 0, 0, 2, 1, 1, 1, 0, 2, 1, 2, 0, 0, 2, 1, 1, 2, 0, 2, 2, 1, 2, 2, 1, 2, 2,
    1, 1, 0, 0, 2, 1, 0, 0, 1, 0, 0, 2, 2, 1, 0, 1, 0, 1, 1, 2, 1, 0, 1, 1, 1, 0, 0, 2, 2, 2, 2, 0};
constexpr BYTE kSequence4[RANDOM_INDEX_SEQUENCE_LENGTH] = {
    3, 2, 0, 2, 1, 2, 3, 2, 2, 2, 2, 0, 3, 1, 2, 0, 0, 0, 1, 2, 0, 1, 3, 3, 3, 2, 0, 2, 2, 1, 3, 0,
    0, 3, 3, 1, 1, 1, 2, 1, 0, 3, 0, 1, 1, 3, 1, 1, 3, 2, 0, 2, 0, 3, 1, 0, 0, 3, 2, 1, 0, 3, 1, 3};

}  // namespace

const BYTE* RandomIndexSequence(DWORD n) {
  switch (n) {
    case 2:
      return kSequence2;
    case 3:
      return kSequence3;
    case 4:
      return kSequence4;
    default:
      return nullptr;
  }
}

DWORD RandomIndex(DWORD* pState, DWORD n) {
  if (pState == nullptr || n < 2) return 0;
  // The state advances before the lookup, so state 63 wraps to 0 and reads the first entry.
  if (const BYTE* sequence = RandomIndexSequence(n); sequence != nullptr) {
    *pState = (*pState + 1) % RANDOM_INDEX_SEQUENCE_LENGTH;
    return sequence[*pState];
  }
  *pState = *pState * 880951u + 1585799u;
  // With state 0 and n 5 the new state is 1585799, its remainder by 32767 is 12983, and the index
  // is 3.
  return (*pState % 0x7fffu) % n;
}
