// The first allocations of the process through the program-wide operator
// new. The game's rule is that no static initialiser of ours allocates: a
// program that takes the record at the start of main learns what was
// allocated before it (core/main/StaticInitCheck.cpp). An allocation called
// from the program's own code (its executable's text) is kept with its call
// stack; one called from a shared library (which may use the program's
// operator new too) is only counted. Once taken, or after the first
// XXX_EARLY_ALLOCATIONS_COUNTED allocations, nothing more is noted and an
// allocation costs one load more.
#pragma once

#include <cstddef>

inline constexpr int XXX_EARLY_ALLOCATIONS_KEPT = 16;
inline constexpr int XXX_EARLY_ALLOCATIONS_COUNTED = 4096;
inline constexpr int XXX_EARLY_ALLOCATION_FRAMES = 12;

struct SXxxEarlyAllocation {
  std::size_t size;
  // The return address into the caller of operator new.
  void* caller;
  // The call stack at the allocation, innermost first.
  void* stack[XXX_EARLY_ALLOCATION_FRAMES];
  int frames;
};

struct SXxxEarlyAllocations {
  // Every allocation noted (at most XXX_EARLY_ALLOCATIONS_COUNTED).
  int total;
  // Those called from the program's own code, and the first of them.
  int ours;
  int kept;
  SXxxEarlyAllocation allocations[XXX_EARLY_ALLOCATIONS_KEPT];
};

// Ends the record and copies it; a second call finds nothing.
void XxxTakeEarlyAllocations(SXxxEarlyAllocations* record);

// Whether the address lies in the program's own code (its executable's
// text, not a shared library's).
bool XxxIsProgramCode(const void* address);

// Notes one allocation (the operators call it while the record is open).
void XxxNoteEarlyAllocation(std::size_t size, void* caller);
