// The transmission settings a scenario collects before it performs a
// transmission (TriggerTransmission.h), as the trigger component keeps them.
#pragma once

#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"
#include "world/math/WorldIds.h"

inline constexpr DWORD kTransmissionVisionSet = 0x01;
inline constexpr DWORD kTransmissionSignalSet = 0x02;
inline constexpr DWORD kTransmissionHighlightSet = 0x08;
inline constexpr DWORD kTransmissionDelaySet = 0x10;
inline constexpr DWORD kTransmissionFlagMask = 0x1B;
inline constexpr BYTE kTriggerTransmissionTag = 0xA9;
inline constexpr DWORD kTriggerTransmissionCursorLimit = 65536;

struct TriggerTransmissionMarker {
  EntityId unit;
  BYTE ucOwner = 0;
  LONG iTypeIndex = 0;
  TriggerLocation location;
  LONG iValue = 0;
};

struct TriggerTransmissionState {
  DWORD dwFlags = 0;
  TriggerLocation visionLocation;
  LONG iVisionSeconds = 0;
  TriggerTransmissionMarker signal;
  TriggerTransmissionMarker highlight;
  LONG iDelayMs = 0;
  // The length the last perform worked out.
  LONG iTotalMs = 0;
  // The variant cursor of each transmission sound (by sound id), rising.
  std::vector<std::pair<DWORD, DWORD>> cursors;

  // Whether the saved section needs the part.
  bool IsEmpty() const { return dwFlags == 0 && iTotalMs == 0 && cursors.empty(); }
  DWORD& CursorOf(DWORD sound);
};

