// The random index of the sound variants: a small per-descriptor state that
// picks one of n variants. For two to four variants it walks a prepared
// 64-entry sequence in which every index comes equally often, so a sound
// with few variants never repeats one for long.
#pragma once

#include "platform/win32/Win32Types.h"

// Length of each prepared sequence.
inline constexpr DWORD RANDOM_INDEX_SEQUENCE_LENGTH = 64;

// An index in [0, n). For n of 2, 3 and 4 the state advances by 1 modulo 64
// and the index is that entry of n's sequence; for larger n the state
// becomes state x 880951 + 1585799 (wrapping) and the index is
// (state mod 0x7fff) mod n. Callers ask for n of 2 or more; n below 2 gives
// 0 and leaves the state alone.
DWORD RandomIndex(DWORD* pState, DWORD n);

// The prepared sequence of n (2, 3 or 4), else null.
const BYTE* RandomIndexSequence(DWORD n);
