// The software mixer's laws, in integer arithmetic so that a rendered
// sample can be stated exactly.
//
// Output: 16-bit signed PCM at the primary buffer's format (1 or 2
// channels). Each block of output frames is rendered in one pass over every
// playing secondary buffer, holding the layer's lock for the pass; the pass
// allocates nothing and waits on nothing else.
//
// Reading a buffer: a frame of an 8-bit buffer is unsigned (128 is silence)
// and becomes (byte - 128) * 256; a 16-bit frame is taken as it is. Each
// buffer keeps its position as a frame index and a 16-bit fraction, and
// steps by XxxDSoundStep(its rate, the output rate) per output frame. The
// value at a position is XxxDSoundInterpolate(frame, next frame, fraction)
// for every channel; the next frame after the last is frame 0 in a looping
// buffer and the last frame itself in a one-shot buffer. At fraction 0 the
// next frame is not read.
//
// Gains: every buffer has two channel gains in 16-bit fixed point (65536 is
// unity) from XxxDSoundChannelGains; a sample value v adds
// XxxDSoundScale(v, gain) to its output channel. A mono buffer feeds both
// channels with its one value, a stereo buffer its left to the left and its
// right to the right. Into a mono output, a stereo buffer gives
// (left + right) >> 1 and the gain is XxxDSoundMonoGain (no pan).
// The output channels accumulate in 32 bits and are clamped to -32768 ..
// 32767 at the end of the pass.
//
// Cursors: a buffer's play cursor is its frame index times its block
// align, so it advances by exactly the frames that were consumed. A looping
// buffer wraps to frame 0. A one-shot buffer that steps past its last frame
// stops: it drops DSBSTATUS_PLAYING and its play cursor rests at 0, so that
// a later Play plays it again from the start. A buffer of n bytes plays
// n / block align whole frames; a trailing partial frame is never heard.
//
// Locked regions: while a region handed out by Lock is locked, the mixer
// reads none of its bytes. A frame (or the next frame it interpolates
// towards) that lies in a locked region is read as silence, and the buffer
// counts one underrun for each pass in which that happened.
#pragma once

#include "platform/win32/Win32Types.h"

// Regions of one buffer that may be locked at once.
inline constexpr int XXX_DSOUND_MAX_LOCKS = 8;
// The frames of output the mixer renders in one pass (longer requests are
// rendered in passes of this size).
inline constexpr DWORD XXX_DSOUND_BLOCK_FRAMES = 1024;
// Sample rates that buffers and the output take.
inline constexpr DWORD XXX_DSOUND_MIN_BUFFER_RATE = 100;
inline constexpr DWORD XXX_DSOUND_MIN_OUTPUT_RATE = 8000;
inline constexpr DWORD XXX_DSOUND_MAX_RATE = 192000;

// The position step per output frame: (source rate << 16) / output rate,
// rounded down.
inline DWORD XxxDSoundStep(DWORD sourceRate, DWORD outputRate) {
  return static_cast<DWORD>((static_cast<ULONGLONG>(sourceRate) << 16) / outputRate);
}

// Linear interpolation between neighbouring frames: s0 + ((s1 - s0) *
// fraction >> 16), the shift arithmetic (rounding towards minus infinity).
inline LONG XxxDSoundInterpolate(LONG s0, LONG s1, DWORD fraction) {
  return s0 + static_cast<LONG>((static_cast<LONGLONG>(s1 - s0) * static_cast<LONGLONG>(fraction)) >> 16);
}

// A value times a gain: (v * gain + 32768) >> 16, the shift arithmetic. Unity
// gain (65536) leaves every 16-bit value as it is.
inline LONG XxxDSoundScale(LONG value, LONG gain) { return (value * gain + 32768) >> 16; }

// An attenuation in hundredths of a decibel (0 or more) and a linear factor
// (0 to 1) as a 16-bit fixed-point gain: round(65536 * 10^(-attenuation /
// 2000) * factor), half away from zero; 0 from 10000 (100 dB) on.
// Attenuation 600 gives 32846, 2000 gives 6554.
LONG XxxDSoundGainQ16(LONG attenuation, double factor);

// The channel gains of a buffer at volume (DSBVOLUME_MIN .. 0) and pan
// (DSBPAN_LEFT .. DSBPAN_RIGHT) with the 3-D gain and side of
// XxxDSound3DLaw (1 and 0 for a buffer without 3-D):
//   left  = XxxDSoundGainQ16(-volume + max(pan, 0),  gain3D * (1 - max(side, 0)))
//   right = XxxDSoundGainQ16(-volume + max(-pan, 0), gain3D * (1 - max(-side, 0)))
// The pan lowers the opposite channel by |pan| hundredths of a decibel; the
// 3-D side lowers the far channel linearly (a source straight to one side is
// not heard by the other).
struct SXxxDSoundGains {
  LONG left;
  LONG right;
};
SXxxDSoundGains XxxDSoundChannelGains(LONG volume, LONG pan, double gain3D, double side3D);
// The gain into a mono output: XxxDSoundGainQ16(-volume, gain3D).
LONG XxxDSoundMonoGain(LONG volume, double gain3D);

// The 3-D law (distances in the units of the positions; the listener's
// distance factor does not scale them):
//   d = |source - listener|
//   gain = 1 for d <= minimum distance, else (minimum / min(d, maximum))
//          raised to the roll-off factor: with roll-off 1, about 6 dB less
//          for each doubling of the distance, and no further fall past the
//          maximum distance;
//   side = (source - listener) . right / d, where right = top x front
//          normalised (front (0, 0, 1) and top (0, 1, 0) give right
//          (1, 0, 0)); 0 when d is 0. Positive: the source is to the right.
// Every buffer has the default minimum distance DS3D_DEFAULTMINDISTANCE and
// maximum distance DS3D_DEFAULTMAXDISTANCE. Computed in double precision.
struct SXxxDSound3DResult {
  double gain;
  double side;
};
struct SXxxDSound3DListener {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float front[3] = {0.0f, 0.0f, 1.0f};
  float top[3] = {0.0f, 1.0f, 0.0f};
  float rolloff = 1.0f;
};
SXxxDSound3DResult XxxDSound3DLaw(const SXxxDSound3DListener& listener, const float source[3], float minDistance,
                                  float maxDistance);

// How far the write cursor leads the play cursor of a playing buffer: 10 ms
// of its frames (rate / 100, at least 1), but at most one frame less than
// the buffer holds, times the block align.
DWORD XxxDSoundWriteLead(DWORD rate, DWORD blockAlign, DWORD bufferBytes);
