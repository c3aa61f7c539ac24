/*
 * Derives the blink from elapsed time alone: dark at 0 to 199 ms of a period, lit at 200 to 399.
 */
#include "game/interface/ObjectFlasher.h"

#include <cstring>

ObjectFlasher::ObjectFlasher(const char* control, INT left, INT top, INT right, INT bottom, DWORD lifetimeMs,
                             DWORD startMs)
    : m_iLeft(left), m_iTop(top), m_iRight(right), m_iBottom(bottom), m_dwLifetime(lifetimeMs), m_dwStart(startMs) {
  // At most 31 characters are copied into the zeroed array, so the name stays terminated.
  if (control != nullptr) std::strncpy(m_szControl, control, sizeof m_szControl - 1);
}

bool ObjectFlasher::IsLit(DWORD nowMs) const { return Elapsed(nowMs) % kPeriodMs >= kPeriodMs / 2; }

bool ObjectFlasher::IsOver(DWORD nowMs) const { return Elapsed(nowMs) > m_dwLifetime; }
