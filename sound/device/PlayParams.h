// The play parameters of a voice: what the sound engine gives a voice with
// every sample it plays (the readers look only at bLoop).
#pragma once

#include "platform/win32/Win32Types.h"

namespace se {

struct SPlayParams {
  float fVolume = 1.0f;             // descriptor volume, a linear factor
  BYTE bLoop = 0;                   // loop the sample
  BYTE bLoopDependOnTime = 0;       // with bLoop: where playback starts
  float fMinDistance = 0.0f;        // 3-D: full gain up to this distance
  float fMaxDistance = 0.0f;        // 3-D: gain stops falling here
  BYTE bMuteAtMaxDistance = 0;      // 3-D: stop at or beyond the maximum distance
  DWORD dwStartTime = 0;            // start offset into the sample in milliseconds
};

}  // namespace se
