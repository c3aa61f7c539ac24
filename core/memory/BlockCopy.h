// Block-copy routines, one of which is chosen by the processor's features and
// called through g_pfnXxxCopy by the 3D engine and the movie code. Every
// routine copies forward and does not handle overlapping buffers.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

using PFNXXXCOPY = void (*)(void* destination, const void* source, std::size_t count);

struct SXxxCopyRoutine {
  char name[8];
  PFNXXXCOPY copy;
  bool (*available)();  // null: always available
};

inline constexpr int XXX_COPY_ROUTINE_COUNT = 4;
// "cpu v1", "fpu v1", "mmx v1", "mmx v2", in this order.
extern const SXxxCopyRoutine g_XxxCopyRoutines[XXX_COPY_ROUTINE_COUNT];

// The routine in use: "cpu v1" until XxxSelectCopyRoutine.
extern PFNXXXCOPY g_pfnXxxCopy;

// Chooses "mmx v1" when the processor has MMX, "cpu v1" otherwise.
void XxxSelectCopyRoutine(bool hasMmx);

// True when this processor has the MMX instructions.
bool XxxHasMmx();
