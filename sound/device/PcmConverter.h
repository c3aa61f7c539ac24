// Turns a sample's PCM data (8- or 16-bit, mono or stereo, any rate) into a
// voice's format (16-bit signed, mono or stereo, the voice's rate):
// nearest-sample resampling with a 16.16 fixed-point step; mono is doubled
// to stereo and stereo summed to mono with saturation.
#pragma once

#include "platform/win32/Win32Types.h"

namespace se {

class CPcmConverter {
 public:
  // Conversion kind bits.
  static constexpr BYTE KIND_SOURCE_STEREO = 1;
  static constexpr BYTE KIND_SOURCE_16BIT = 2;
  static constexpr BYTE KIND_RESAMPLE = 4;
  static constexpr BYTE KIND_OUTPUT_STEREO = 8;

  // Any source width other than 16 is taken as 8-bit. A rate of 0 on either
  // side is taken as equal to the other side's (no resampling).
  void Setup(DWORD dwOutputRate, bool bOutputStereo, DWORD dwSourceRate, bool bSourceStereo, DWORD dwSourceBits);
  // Converts as many whole output frames as both sides allow; on return
  // *pdwSourceBytes holds the bytes consumed and *pdwDestBytes the bytes
  // written. When resampling, the consumed bytes are whole source frames,
  // or all the source bytes once the source is used up; the fraction of a
  // source frame that a call limited by its room has passed is kept for
  // the next call, so that calls of any size resample at the true ratio
  // and always make progress.
  void Convert(const BYTE* pSource, DWORD* pdwSourceBytes, BYTE* pDest, DWORD* pdwDestBytes);
  // Forgets the kept fraction (a new position in the source); Setup does
  // this too.
  void ResetPosition() { m_dwPhase = 0; }

  bool IsConverting() const { return m_bConverting; }
  BYTE GetKind() const { return m_nKind; }
  DWORD GetStep() const { return m_dwStep; }
  DWORD GetOutputFrameBytes() const { return m_dwOutputFrameBytes; }
  DWORD GetSourceFrameBytes() const { return m_dwSourceFrameBytes; }

 private:
  bool m_bConverting = false;
  BYTE m_nKind = 0;
  DWORD m_dwStep = 0x10000;
  DWORD m_dwOutputFrameBytes = 2;
  DWORD m_dwSourceFrameBytes = 2;
  // The 16.16 position within the first source frame of the next call.
  DWORD m_dwPhase = 0;
};

}  // namespace se
