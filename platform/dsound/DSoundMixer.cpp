/*
 * Mixes the playing secondary buffers into 16-bit output and paces that work when rendering is
 * stepped. Render cuts a request into passes: AwaitGrant says how many frames may be made, MixPass
 * sums the buffers and clamps the result, and NoteRendered wakes the waiting threads. Within a
 * pass, MixInto picks the MixFormat instance for the buffer and output formats, which walks the
 * buffer's position and applies its stored gains. The gain and 3-D functions at the top are pure
 * arithmetic and touch no shared state. Running totals of granted and rendered frames link the
 * mixer to the threads that step it.
 */
#include "platform/dsound/DSoundMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/dsound/DSoundInternal.h"

LONG XxxDSoundGainQ16(LONG attenuation, double factor) {
  // Written as a negated comparison so that a NaN factor also gives 0.
  if (attenuation >= 10000 || !(factor > 0.0)) return 0;
  if (attenuation < 0) attenuation = 0;
  // With the attenuation at least 0 and the factor at most 1, the gain never passes 65536.
  // XxxDSoundScale relies on this: a 16-bit value times 65536 still fits its 32-bit product, a
  // larger gain might not.
  if (factor > 1.0) factor = 1.0;
  const double gain = 65536.0 * std::pow(10.0, -static_cast<double>(attenuation) / 2000.0) * factor;
  return static_cast<LONG>(std::lround(gain));
}

SXxxDSoundGains XxxDSoundChannelGains(LONG volume, LONG pan, double gain3D, double side3D) {
  // Volume is 0 or negative, so this is a positive attenuation to which the pan is added. Volume
  // -600 with pan 1000 and no 3-D attenuates the left by 1600 (gain 10387) and the right by 600
  // (gain 32846).
  const LONG base = -volume;
  SXxxDSoundGains gains;
  gains.left = XxxDSoundGainQ16(base + std::max<LONG>(pan, 0), gain3D * (1.0 - std::max(side3D, 0.0)));
  gains.right = XxxDSoundGainQ16(base + std::max<LONG>(-pan, 0), gain3D * (1.0 - std::max(-side3D, 0.0)));
  return gains;
}

LONG XxxDSoundMonoGain(LONG volume, double gain3D) { return XxxDSoundGainQ16(-volume, gain3D); }

SXxxDSound3DResult XxxDSound3DLaw(const SXxxDSound3DListener& listener, const float source[3], float minDistance,
                                  float maxDistance) {
  double rel[3];
  for (int i = 0; i < 3; ++i) rel[i] = static_cast<double>(source[i]) - static_cast<double>(listener.position[i]);
  const double d = std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
  SXxxDSound3DResult result{1.0, 0.0};
  const double minimum = minDistance;
  // Inside the minimum distance the gain stays 1, which also keeps a distance of 0 out of the
  // division. With minimum 1, distance 4 and roll-off 1 the gain is 0.25.
  if (d > minimum) {
    const double far = std::min(d, static_cast<double>(maxDistance));
    result.gain = std::pow(minimum / far, static_cast<double>(listener.rolloff));
  }
  if (d > 0.0) {
    const double f[3] = {listener.front[0], listener.front[1], listener.front[2]};
    const double t[3] = {listener.top[0], listener.top[1], listener.top[2]};
    // right = top x front
    double r[3] = {t[1] * f[2] - t[2] * f[1], t[2] * f[0] - t[0] * f[2], t[0] * f[1] - t[1] * f[0]};
    // Dividing by this length normalises the right vector, so front and top need not be unit
    // vectors. When they are parallel or zero the length is 0 and the source counts as centred.
    const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0) {
      const double side = (rel[0] * r[0] + rel[1] * r[1] + rel[2] * r[2]) / (length * d);
      // Rounding can carry the quotient slightly past 1, which would make a channel factor in
      // XxxDSoundChannelGains negative.
      result.side = std::clamp(side, -1.0, 1.0);
    }
  }
  return result;
}

DWORD XxxDSoundWriteLead(DWORD rate, DWORD blockAlign, DWORD bufferBytes) {
  if (blockAlign == 0) return 0;
  DWORD frames = std::max<DWORD>(rate / 100, 1);
  const DWORD bufferFrames = bufferBytes / blockAlign;
  // The subtraction below is unsigned and would wrap for a buffer that holds no whole frame.
  if (bufferFrames == 0) return 0;
  // Keeps the write cursor from lapping round onto the play cursor. At rate 22050 and block align
  // 4 the lead is 220 frames, 880 bytes; a buffer of 400 bytes holds 100 frames and gets 99, 396
  // bytes.
  frames = std::min(frames, bufferFrames - 1);
  return frames * blockAlign;
}

// ---------------------------------------------------------------------------
// Mixing one buffer.

namespace {

// The index counts samples, not frames, so stereo callers double the frame index first.
template <bool k16Bit>
inline LONG DSoundReadSample(const BYTE* data, DWORD index) {
  if constexpr (k16Bit) {
    SHORT value;
    // Copying the bytes puts no alignment demand on the buffer's memory.
    std::memcpy(&value, data + index * 2, 2);
    return value;
  } else {
    return (static_cast<LONG>(data[index]) - 128) * 256;
  }
}

// One frame's value for each output channel, before the gains.
template <bool k16Bit, int kChannels, int kOutputChannels>
inline void DSoundFrameValues(const BYTE* data, DWORD index, DWORD next, DWORD fraction, LONG* values) {
  if constexpr (kChannels == 1) {
    const LONG s0 = DSoundReadSample<k16Bit>(data, index);
    const LONG v = fraction == 0 ? s0 : XxxDSoundInterpolate(s0, DSoundReadSample<k16Bit>(data, next), fraction);
    values[0] = v;
    if constexpr (kOutputChannels == 2) values[1] = v;
  } else {
    const LONG l0 = DSoundReadSample<k16Bit>(data, index * 2);
    const LONG r0 = DSoundReadSample<k16Bit>(data, index * 2 + 1);
    LONG l = l0;
    LONG r = r0;
    if (fraction != 0) {
      l = XxxDSoundInterpolate(l0, DSoundReadSample<k16Bit>(data, next * 2), fraction);
      r = XxxDSoundInterpolate(r0, DSoundReadSample<k16Bit>(data, next * 2 + 1), fraction);
    }
    if constexpr (kOutputChannels == 2) {
      values[0] = l;
      values[1] = r;
    } else {
      // The shift rounds towards minus infinity: 3 and -6 give -2.
      values[0] = (l + r) >> 1;
    }
  }
}

}  // namespace

// A lock that runs past the end of the buffer has two parts: bytes1 from its start, and bytes2
// from byte 0. A frame counts as locked if it merely overlaps a part: with block align 4, a lock
// of 2 bytes at 6 catches the frame at 4.
bool CXxxDSoundBuffer::InLockedRegion(DWORD byte) const {
  // Any byte of the frame at byte, [byte, byte + block align).
  const DWORD end = byte + m_Format.nBlockAlign;
  for (const SXxxDSoundLock& lock : m_Locks) {
    if (!lock.used) continue;
    if (byte < lock.start + lock.bytes1 && end > lock.start) return true;
    if (lock.bytes2 != 0 && byte < lock.bytes2) return true;
  }
  return false;
}

// Adds up to the given number of frames to the accumulator, moves the buffer's position on and
// returns whether a locked region was met. The buffer must hold at least one frame and the step
// must not be 0, since count - 1 and the division by step depend on it. MixInto turns away empty
// buffers.
template <bool k16Bit, int kChannels, int kOutputChannels>
bool CXxxDSoundBuffer::MixFormat(LONG* acc, DWORD frames, DWORD step) {
  const BYTE* data = m_pData;
  const DWORD count = m_nFrames;
  const LONG gainL = kOutputChannels == 2 ? m_Gains.left : m_lMonoGain;
  const LONG gainR = m_Gains.right;
  // Position of the last frame in 16.16 form. Below it, index + 1 is still inside the buffer.
  const ULONGLONG lastSafe = static_cast<ULONGLONG>(count - 1) << 16;
  // Frame and fraction are joined into one 64-bit number, so a plain addition carries from the
  // fraction into the frame.
  ULONGLONG pos = (static_cast<ULONGLONG>(m_nFrame) << 16) | m_nFraction;
  bool underrun = false;
  DWORD k = 0;
  LONG values[2];
  while (k < frames) {
    DWORD run;
    if (m_nLocks == 0 && pos < lastSafe) {
      // Every frame of the run has its next frame inside the buffer and no
      // region is locked: the plain loop.
      run = static_cast<DWORD>(std::min<ULONGLONG>(frames - k, (lastSafe - pos - 1) / step + 1));
      LONG* out = acc + static_cast<size_t>(k) * kOutputChannels;
      for (DWORD i = 0; i < run; ++i) {
        const DWORD index = static_cast<DWORD>(pos >> 16);
        DSoundFrameValues<k16Bit, kChannels, kOutputChannels>(data, index, index + 1,
                                                               static_cast<DWORD>(pos & 0xFFFF), values);
        out[0] += XxxDSoundScale(values[0], gainL);
        if constexpr (kOutputChannels == 2) out[1] += XxxDSoundScale(values[1], gainR);
        out += kOutputChannels;
        pos += step;
      }
    } else {
      // Near the end of the buffer, or while anything is locked, frames go one at a time so that
      // each gets its own choice of next frame and its own lock check.
      run = 1;
      const DWORD index = static_cast<DWORD>(pos >> 16);
      const DWORD fraction = static_cast<DWORD>(pos & 0xFFFF);
      DWORD next = index + 1;
      if (next >= count) next = m_bLooping ? 0 : index;
      const DWORD block = m_Format.nBlockAlign;
      if (m_nLocks != 0 &&
          (InLockedRegion(index * block) || (fraction != 0 && InLockedRegion(next * block)))) {
        underrun = true;
      } else {
        DSoundFrameValues<k16Bit, kChannels, kOutputChannels>(data, index, next, fraction, values);
        LONG* out = acc + static_cast<size_t>(k) * kOutputChannels;
        out[0] += XxxDSoundScale(values[0], gainL);
        if constexpr (kOutputChannels == 2) out[1] += XxxDSoundScale(values[1], gainR);
      }
      // The position moves on even when the frame was locked, so a lock silences the buffer
      // without delaying it.
      pos += step;
    }
    k += run;
    if ((pos >> 16) >= count) {
      if (m_bLooping) {
        // A remainder rather than one subtraction, because a large step can pass a short buffer
        // several times. With 4 frames, position 9.5 becomes 1.5.
        pos = ((((pos >> 16) % count)) << 16) | (pos & 0xFFFF);
      } else {
        m_bPlaying = false;
        m_bLooping = false;
        pos = 0;
        // The rest of the pass gets nothing from this buffer, and what it has already added stays
        // in the accumulator.
        break;
      }
    }
  }
  m_nFrame = static_cast<DWORD>(pos >> 16);
  m_nFraction = static_cast<DWORD>(pos & 0xFFFF);
  return underrun;
}

// Choosing the instance once per pass keeps format tests out of the sample loop. Any output
// channel count other than 2 is mixed as mono.
bool CXxxDSoundBuffer::MixInto(LONG* acc, DWORD frames, DWORD outputRate, WORD outputChannels) {
  if (!m_bPlaying || m_nFrames == 0 || frames == 0) return false;
  const DWORD step = XxxDSoundStep(m_Format.nSamplesPerSec, outputRate);
  const bool bits16 = m_Format.wBitsPerSample == 16;
  const bool stereo = m_Format.nChannels == 2;
  if (outputChannels == 2) {
    if (bits16) return stereo ? MixFormat<true, 2, 2>(acc, frames, step) : MixFormat<true, 1, 2>(acc, frames, step);
    return stereo ? MixFormat<false, 2, 2>(acc, frames, step) : MixFormat<false, 1, 2>(acc, frames, step);
  }
  if (bits16) return stereo ? MixFormat<true, 2, 1>(acc, frames, step) : MixFormat<true, 1, 1>(acc, frames, step);
  return stereo ? MixFormat<false, 2, 1>(acc, frames, step) : MixFormat<false, 1, 1>(acc, frames, step);
}

// ---------------------------------------------------------------------------
// Mixing every buffer.

WORD CXxxDSoundDevice::MixPass(SHORT* out, DWORD frames) {
  Enter();
  // Read after Enter and returned, so that Render advances its pointer by the channel count this
  // pass really used.
  const WORD channels = m_Output.nChannels;
  const DWORD rate = m_Output.nSamplesPerSec;
  const size_t values = static_cast<size_t>(frames) * channels;
  // Render and ThreadMain both ask for at most XXX_DSOUND_BLOCK_FRAMES per pass.
  std::memset(m_Accumulator, 0, values * sizeof(LONG));
  for (CXxxDSoundBuffer* buffer : m_Buffers) {
    if (buffer->IsPrimary() || !buffer->IsPlaying()) continue;
    if (buffer->MixInto(m_Accumulator, frames, rate, channels)) m_nUnderruns.fetch_add(1);
  }
  // Clamping waits until every buffer is summed: 30000 + 10000 - 20000 gives 20000, where clamping
  // after each addition would give 12767.
  for (size_t i = 0; i < values; ++i) {
    out[i] = static_cast<SHORT>(std::clamp<LONG>(m_Accumulator[i], -32768, 32767));
  }
  // Counts output frames even when no buffer played. AwaitGrant and WaitRendered measure against
  // this total.
  m_nRendered.fetch_add(frames);
  Leave();
  return channels;
}

void CXxxDSoundDevice::Render(SHORT* out, DWORD frames) {
  while (frames > 0) {
    const DWORD pass = AwaitGrant(std::min(frames, XXX_DSOUND_BLOCK_FRAMES));
    if (pass == 0) {
      // The output closes while rendering is stepped: silence, and nothing
      // of the buffers is played.
      std::memset(out, 0, static_cast<size_t>(frames) * OutputFormat().nChannels * sizeof(SHORT));
      return;
    }
    const WORD channels = MixPass(out, pass);
    out += static_cast<size_t>(pass) * channels;
    frames -= pass;
    NoteRendered();
  }
}

// ---------------------------------------------------------------------------
// Stepped rendering: one gate for every device. Its mutex guards the flag
// and each device's grant and closing; the mixers and the waiters meet on
// its condition (a mixer takes the mutex after each pass, so that a waiter
// that found too few frames is waiting when it is told).

namespace {

struct SDSoundStepGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool stepped = false;
};

// Made at its first use and never destroyed: a mixer may still wait on it
// while the program ends.
SDSoundStepGate& DSoundStepGate() {
  static SDSoundStepGate* const gate = new SDSoundStepGate;
  return *gate;
}

CXxxDSoundDevice* DSoundDeviceOf(IDirectSound8* directSound) { return dynamic_cast<CXxxDSoundDevice*>(directSound); }

}  // namespace

void CXxxDSoundDevice::NoteRendered() {
  SDSoundStepGate& gate = DSoundStepGate();
  { std::lock_guard<std::mutex> guard(gate.mutex); }
  // Mixers and waiters of all devices share the condition, so all are woken and each tests its own
  // predicate again.
  gate.changed.notify_all();
}

// Blocks while stepping is on and the grant is used up. Without stepping the whole request passes,
// even while closing. With 1500 granted and 1024 rendered, a request for 1024 gets 476.
DWORD CXxxDSoundDevice::AwaitGrant(DWORD wanted) {
  SDSoundStepGate& gate = DSoundStepGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.changed.wait(lock, [&] { return !gate.stepped || m_bClosing || m_nGranted > m_nRendered.load(); });
  if (!gate.stepped) return wanted;
  if (m_bClosing) return 0;
  return static_cast<DWORD>(std::min<ULONGLONG>(wanted, m_nGranted - m_nRendered.load()));
}

// The argument is a running total, not an increment, and a total below the present one changes
// nothing.
void CXxxDSoundDevice::Grant(ULONGLONG frames) {
  SDSoundStepGate& gate = DSoundStepGate();
  {
    std::lock_guard<std::mutex> guard(gate.mutex);
    m_nGranted = std::max(m_nGranted, frames);
  }
  gate.changed.notify_all();
}

// Returns at once if the total is already reached, and false if the time runs out first.
bool CXxxDSoundDevice::WaitRendered(ULONGLONG frames, DWORD timeoutMs) {
  SDSoundStepGate& gate = DSoundStepGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  return gate.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_nRendered.load() >= frames; });
}

void CXxxDSoundDevice::SetClosing(bool closing) {
  SDSoundStepGate& gate = DSoundStepGate();
  {
    std::lock_guard<std::mutex> guard(gate.mutex);
    // Changed under the mutex, so a mixer cannot miss it between testing its predicate and going
    // to sleep.
    m_bClosing = closing;
  }
  gate.changed.notify_all();
}

// Switching off releases every blocked mixer. Frames rendered while it is off still count, so
// after 10000 of them a later grant must exceed 10000 to let anything through.
void XxxDSoundSetStepped(bool on) {
  SDSoundStepGate& gate = DSoundStepGate();
  {
    std::lock_guard<std::mutex> guard(gate.mutex);
    gate.stepped = on;
  }
  gate.changed.notify_all();
}

bool XxxDSoundIsStepped() {
  SDSoundStepGate& gate = DSoundStepGate();
  std::lock_guard<std::mutex> guard(gate.mutex);
  return gate.stepped;
}

HRESULT XxxDSoundGrantFrames(IDirectSound8* directSound, ULONGLONG frames) {
  CXxxDSoundDevice* device = DSoundDeviceOf(directSound);
  if (device == nullptr) return DSERR_INVALIDPARAM;
  device->Grant(frames);
  return DS_OK;
}

// False means either a timeout or an object that is not one of this layer's devices.
bool XxxDSoundWaitRendered(IDirectSound8* directSound, ULONGLONG frames, DWORD timeoutMs) {
  CXxxDSoundDevice* device = DSoundDeviceOf(directSound);
  return device != nullptr && device->WaitRendered(frames, timeoutMs);
}
