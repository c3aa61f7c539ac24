/*
 * Converts PCM blocks to 16-bit output, or copies them when the formats already agree. Setup turns
 * the two formats into a kind, a bit set that picks one of sixteen prebuilt loops, and a 16.16
 * step. Convert then works out how many frames fit both buffers, runs that loop and reports the
 * bytes used on each side. The phase carries a fractional source position from one call to the
 * next, so the blocks of one stream must be converted in order.
 */
#include "sound/device/PcmConverter.h"

#include <algorithm>
#include <cstring>

namespace se {

namespace {

using FrameLoop = void (*)(const BYTE* source, BYTE* dest, DWORD frames, DWORD step, DWORD phase);

inline int Sample16(const BYTE* p) { return static_cast<short>(static_cast<WORD>(p[0] | p[1] << 8)); }
// Unsigned 8-bit data has its zero at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
inline int Sample8(const BYTE* p) { return (static_cast<int>(p[0]) - 128) * 256; }

inline void Put16(BYTE* p, int value) {
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(static_cast<unsigned>(value) >> 8);
}

// Needed only where two channels are summed: 30000 + 10000 is held at 32767. The lower limit is
// -32767, not -32768.
inline int Saturate(int value) { return std::clamp(value, -32767, 32767); }

// One loop per conversion kind: the format is chosen once per call, never
// per sample.
template <bool SourceStereo, bool Source16, bool Resample, bool OutputStereo>
void ConvertFrames(const BYTE* source, BYTE* dest, DWORD frames, DWORD step, DWORD phase) {
  constexpr DWORD sampleBytes = Source16 ? 2 : 1;
  constexpr DWORD frameBytes = sampleBytes * (SourceStereo ? 2 : 1);
  // 64 bits, as the position can pass 32 bits in a long block.
  unsigned long long position = phase;
  for (DWORD i = 0; i < frames; ++i) {
    const unsigned long long frame = Resample ? (position >> 16) : i;
    const BYTE* in = source + frame * frameBytes;
    int left;
    int right;
    if constexpr (Source16) {
      left = Sample16(in);
      right = SourceStereo ? Sample16(in + 2) : left;
    } else {
      left = Sample8(in);
      right = SourceStereo ? Sample8(in + 1) : left;
    }
    if constexpr (OutputStereo) {
      Put16(dest, left);
      Put16(dest + 2, right);
      dest += 4;
    } else {
      Put16(dest, SourceStereo ? Saturate(left + right) : left);
      dest += 2;
    }
    if constexpr (Resample) position += step;
  }
}

// The bit tests must agree with the KIND_ constants: kind 5 is 1 + 4, an 8-bit stereo source
// resampled to mono.
template <BYTE Kind>
constexpr FrameLoop LoopOf() {
  return &ConvertFrames<(Kind & 1) != 0, (Kind & 2) != 0, (Kind & 4) != 0, (Kind & 8) != 0>;
}

// Indexed by m_nKind, so entry n must be LoopOf<n>.
constexpr FrameLoop kLoops[16] = {
    LoopOf<0>(),  LoopOf<1>(),  LoopOf<2>(),  LoopOf<3>(),  LoopOf<4>(),  LoopOf<5>(),
    LoopOf<6>(),  LoopOf<7>(),  LoopOf<8>(),  LoopOf<9>(),  LoopOf<10>(), LoopOf<11>(),
    LoopOf<12>(), LoopOf<13>(), LoopOf<14>(), LoopOf<15>(),
};

}  // namespace

void CPcmConverter::Setup(DWORD dwOutputRate, bool bOutputStereo, DWORD dwSourceRate, bool bSourceStereo,
                          DWORD dwSourceBits) {
  const bool source16 = dwSourceBits == 16;
  m_dwOutputFrameBytes = bOutputStereo ? 4 : 2;
  m_dwSourceFrameBytes = (bSourceStereo ? 2 : 1) * (source16 ? 2 : 1);
  m_dwPhase = 0;
  // Each zero rate takes the other side's value; if both are 0 they count as equal and no step is
  // computed, which also avoids a division by zero.
  if (dwOutputRate == 0) dwOutputRate = dwSourceRate;
  if (dwSourceRate == 0) dwSourceRate = dwOutputRate;
  if (dwOutputRate == dwSourceRate && bOutputStereo == bSourceStereo && source16) {
    m_bConverting = false;
    return;
  }
  m_bConverting = true;
  m_nKind = 0;
  if (dwOutputRate != dwSourceRate) {
    m_nKind = KIND_RESAMPLE;
    // In 64 bits: source rates of 65,536 Hz and more overflow 32 bits here.
    const unsigned long long step = (static_cast<unsigned long long>(dwSourceRate) << 16) / dwOutputRate;
    // 22050 Hz to 44100 Hz gives 0x8000, half a source frame per output frame. The lower limit of
    // 1 keeps Convert from dividing by 0.
    m_dwStep = static_cast<DWORD>(std::clamp<unsigned long long>(step, 1, 0xFFFFFFFFull));
  }
  if (source16) m_nKind |= KIND_SOURCE_16BIT;
  if (bSourceStereo) m_nKind |= KIND_SOURCE_STEREO;
  if (bOutputStereo) m_nKind |= KIND_OUTPUT_STEREO;
}

void CPcmConverter::Convert(const BYTE* pSource, DWORD* pdwSourceBytes, BYTE* pDest, DWORD* pdwDestBytes) {
  const DWORD sourceBytes = *pdwSourceBytes;
  const DWORD destBytes = *pdwDestBytes;
  if (!m_bConverting) {
    // A plain copy counts bytes and does not round to whole frames.
    const DWORD n = std::min(sourceBytes, destBytes);
    if (n > 0) std::memcpy(pDest, pSource, n);
    *pdwSourceBytes = n;
    *pdwDestBytes = n;
    return;
  }
  const DWORD room = destBytes / m_dwOutputFrameBytes;
  const DWORD sourceFrames = sourceBytes / m_dwSourceFrameBytes;
  DWORD frames;
  DWORD consumed;
  const DWORD phase = m_dwPhase;
  if ((m_nKind & KIND_RESAMPLE) != 0) {
    // The output frames the source can give: output frame i reads source
    // frame floor((phase + i * step) / 65536), which must be below
    // sourceFrames. All in 64 bits.
    const unsigned long long span = static_cast<unsigned long long>(sourceFrames) << 16;
    // Four source frames at step 0x8000 and phase 0 give 0x40000 / 0x8000 = 8 output frames.
    const unsigned long long available = span > phase ? (span - phase) / m_dwStep : 0;
    if (room < available) {
      frames = room;
      // With room for 3 of those 8, end is 0x18000: one source frame is consumed and phase 0x8000
      // is kept, so the next call starts halfway through the second frame.
      const unsigned long long end = phase + static_cast<unsigned long long>(frames) * m_dwStep;
      consumed = static_cast<DWORD>(end >> 16) * m_dwSourceFrameBytes;
      m_dwPhase = static_cast<DWORD>(end & 0xFFFF);
    } else {
      frames = static_cast<DWORD>(available);
      // Takes a trailing partial frame as well, so a caller that loops until its source is used up
      // comes to an end.
      consumed = sourceBytes;
      m_dwPhase = 0;
    }
  } else {
    frames = std::min(sourceFrames, room);
    consumed = frames * m_dwSourceFrameBytes;
  }
  // Uses the phase saved on entry, since m_dwPhase may already hold the next call's value.
  if (frames > 0) kLoops[m_nKind](pSource, pDest, frames, m_dwStep, phase);
  *pdwSourceBytes = consumed;
  *pdwDestBytes = frames * m_dwOutputFrameBytes;
}

}  // namespace se
