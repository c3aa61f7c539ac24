/*
 * Holds the sound hub and its callback as constant-initialised globals, plus two pure rules:
 * frames to milliseconds, 2 giving 67, and version order.
 */
#include "core/thinkers/StaticInit.h"

#include "core/system/FloatRounding.h"

constinit CMessageControl g_SoundMessageControl("SoundMessageControl");
constinit PFN_SoundServerMessages g_pfnSoundServerMessages = nullptr;

LONG XxxGameTimeFromFrames(LONG frames) {
  const float ms = static_cast<float>(frames) * 33.333332f;
  return XxxFloatToInt(ms);
}

bool XxxIsGameVersionOlder(DWORD highA, DWORD lowA, DWORD highB, DWORD lowB) {
  if (highA != highB) return highA < highB;
  return (lowA >> 16) < (lowB >> 16);
}
