// Small services of the game data: how much a spell heals or damages, and
// chunk writers that write a value only when it differs from its default.
#pragma once

#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "platform/win32/Win32Types.h"

// What GetHpModify needs to see of a spell's action chain.
class IHpModifyElement {
 public:
  virtual ~IHpModifyElement() = default;
  // The first three parameters: kind, minimum and maximum of the change.
  virtual LONG GetKind() const = 0;
  virtual float GetMin() const = 0;
  virtual float GetMax() const = 0;
};

class IHpModifyChain {
 public:
  virtual ~IHpModifyChain() = default;
  // The first element of that class name; null when the chain has none.
  virtual const IHpModifyElement* FindElement(const char* pszClassName) const = 0;
  // The chain that an area-call element of that class name calls; null
  // when there is no such element or it calls nothing.
  virtual const IHpModifyChain* FindCalledChain(const char* pszClassName) const = 0;
};

inline constexpr const char* kHpModifyClass = "_TAE_StandardHpModify";
inline constexpr const char* kAreaCallClass = "_TAE_MPCall_ExecECallActionInArea";

// The hit-point change a spell's chain makes: kind, minimum, maximum, their
// average, the change per second over the spell's two times (milliseconds;
// 0 when they add up to 0) and the area factor (2 when the change comes
// through an area call). Every output may be null. False, with only the area
// factor set, when the chain makes no such change.
bool GetHpModify(const IHpModifyChain* pChain, DWORD dwTime1, DWORD dwTime2, LONG* pKind, float* pMin, float* pMax,
                 float* pAverage, float* pPerSecond, float* pAreaFactor);

// One data chunk with the id and the value's bytes (a text with its
// terminator), only when the value differs from the default.
void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, BYTE value, BYTE def);
void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, LONG value, LONG def);
void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, float value, float def);
void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, const CXxxString& value, const char* def);
