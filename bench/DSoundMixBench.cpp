// The sound layer's mixer against a plain loop: 64 playing buffers (40 mono
// 22,050 Hz ones with volume and a 3-D gain and side, 24 stereo 44,100 Hz
// ones with volume and pan) rendered for 10 s of 44,100 Hz stereo in blocks
// of 1,024 frames. The plain loop does the same interpolation with the
// same two gains per buffer, 32-bit accumulation and clamping over the same
// sample arrays, without cursors, locks or status. Goal: the layer at most
// 1.3 times the plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dsound/DSoundBackend.h"
#include "platform/dsound/DSoundMixer.h"

namespace {

// Mixes one set of 64 voices in two ways and times each. BenchVoices makes the samples and
// settings, SBenchLayer loads them into looping DirectSound buffers on the null backend, and
// SBenchPlain mixes the arrays directly. Before the layer is timed, fresh instances of both must
// render identical blocks, so the two times stand for equal work. Both sides keep their play
// positions from block to block.
constexpr DWORD kOutputRate = 44100;
constexpr DWORD kBlock = 1024;
constexpr DWORD kSeconds = 10;

// The layer is given volume, pan and position and works out its own gains; the plain loop reads
// only the finished gains.
struct SBenchVoice {
  DWORD rate;
  WORD channels;
  std::vector<SHORT> samples;  // one second, interleaved
  SXxxDSoundGains gains;
  LONG volume;
  LONG pan;
  float position[3];
};

std::vector<SBenchVoice> BenchVoices() {
  std::vector<SBenchVoice> voices;
  DWORD seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the sample is taken from
    // bits 8 to 23.
    return static_cast<SHORT>((seed >> 8) & 0xFFFF);
  };
  for (int i = 0; i < 64; ++i) {
    SBenchVoice voice{};
    const bool spatial = i < 40;
    voice.rate = spatial ? 22050 : 44100;
    voice.channels = spatial ? 1 : 2;
    voice.samples.resize(static_cast<size_t>(voice.rate) * voice.channels);
    for (SHORT& sample : voice.samples) sample = next();
    // In hundredths of a decibel: voice 0 plays at 0, voice 19 at -1900, and voice 20 starts again
    // at 0.
    voice.volume = -100 * (i % 20);
    voice.pan = spatial ? 0 : (i % 5 - 2) * 1500;
    voice.position[0] = spatial ? static_cast<float>(i % 7) - 3.0f : 0.0f;
    voice.position[1] = 0.0f;
    // The depth runs from 1 to 4, so no spatial voice sits on the listener at the origin.
    voice.position[2] = spatial ? 1.0f + static_cast<float>(i % 4) : 0.0f;
    double gain3D = 1.0;
    double side3D = 0.0;
    if (spatial) {
      // The default listener and distances are used because SBenchLayer sets neither; changing
      // them on one side only would make the renders differ.
      const SXxxDSound3DResult law =
          XxxDSound3DLaw(SXxxDSound3DListener{}, voice.position, DS3D_DEFAULTMINDISTANCE, DS3D_DEFAULTMAXDISTANCE);
      gain3D = law.gain;
      side3D = law.side;
    }
    voice.gains = XxxDSoundChannelGains(voice.volume, voice.pan, gain3D, side3D);
    voices.push_back(std::move(voice));
  }
  return voices;
}

// The layer: a null device with the voices as playing looping buffers.
struct SBenchLayer {
  IDirectSound8* ds = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;

  // The backend is chosen before the device is created. The primary buffer is needed only to set
  // the output format and is released at once.
  explicit SBenchLayer(const std::vector<SBenchVoice>& voices) {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    DirectSoundCreate8(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX output{WAVE_FORMAT_PCM, 2, kOutputRate, kOutputRate * 4, 4, 16, 0};
    DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    IDirectSoundBuffer* primary = nullptr;
    ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr);
    primary->SetFormat(&output);
    primary->Release();
    for (const SBenchVoice& voice : voices) {
      const bool spatial = voice.channels == 1;
      const WORD align = static_cast<WORD>(voice.channels * 2);
      WAVEFORMATEX format{WAVE_FORMAT_PCM, voice.channels, voice.rate, voice.rate * align, align, 16, 0};
      DSBUFFERDESC desc{sizeof(DSBUFFERDESC), spatial ? 0x10094u : 0x100C0u,
                        static_cast<DWORD>(voice.samples.size() * 2), 0, &format, {}};
      IDirectSoundBuffer* buffer = nullptr;
      ds->CreateSoundBuffer(&desc, &buffer, nullptr);
      void* part = nullptr;
      DWORD bytes = 0;
      // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored. The lock starts at offset 0, so
      // there is no wrapped second part to ask for.
      buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
      std::memcpy(part, voice.samples.data(), bytes);
      buffer->Unlock(part, bytes, nullptr, 0);
      buffer->SetVolume(voice.volume);
      if (spatial) {
        IDirectSound3DBuffer* buffer3D = nullptr;
        buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer3D));
        buffer3D->SetPosition(voice.position[0], voice.position[1], voice.position[2], DS3D_IMMEDIATE);
        buffer3D->Release();
      } else {
        buffer->SetPan(voice.pan);
      }
      buffer->Play(0, 0, DSBPLAY_LOOPING);
      // The vector takes over the reference from CreateSoundBuffer; the destructor releases it
      // before the device.
      buffers.push_back(buffer);
    }
  }
  ~SBenchLayer() {
    for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
    ds->Release();
  }
};

// The plain loop over the same arrays.
struct SBenchPlain {
  // Held by reference, so the voices must outlive this object.
  const std::vector<SBenchVoice>& voices;
  // Source frame in the high bits, 16-bit fraction in the low ones; kept between Render calls.
  std::vector<ULONGLONG> positions;
  std::vector<LONG> acc;

  explicit SBenchPlain(const std::vector<SBenchVoice>& v) : voices(v), positions(v.size(), 0), acc(kBlock * 2) {}

  template <int kChannels>
  static ULONGLONG Voice(const SBenchVoice& voice, ULONGLONG pos, LONG* a) {
    const SHORT* data = voice.samples.data();
    const DWORD frames = voice.rate;
    const DWORD step = XxxDSoundStep(voice.rate, kOutputRate);
    const LONG gl = voice.gains.left;
    const LONG gr = voice.gains.right;
    // Below this position the index is at most frames - 2, so reading index + 1 stays inside the
    // array.
    const ULONGLONG lastSafe = static_cast<ULONGLONG>(frames - 1) << 16;
    DWORD i = 0;
    while (i < kBlock) {
      // Frames whose next frame lies inside the array go through the loop
      // without a wrap test; the frame at the end wraps to frame 0.
      DWORD run = 1;
      DWORD wrap = frames;  // the next frame is index + 1, or 0 at the last frame
      if (pos < lastSafe) {
        // Counts the steps that start below lastSafe, rounded up. With 65536 left and a step of
        // 32768 it gives 65535 / 32768 + 1 = 2; a third step would start on the last frame.
        run = static_cast<DWORD>(std::min<ULONGLONG>(kBlock - i, (lastSafe - pos - 1) / step + 1));
        wrap = 0;
      }
      for (const DWORD end = i + run; i < end; ++i) {
        const DWORD index = static_cast<DWORD>(pos >> 16);
        const DWORD fraction = static_cast<DWORD>(pos & 0xFFFF);
        // For the last of 22,050 frames this is 22049 + 1 - 22050 = 0, the loop's first frame.
        const DWORD nextIndex = index + 1 - wrap;
        if constexpr (kChannels == 1) {
          const LONG v = fraction == 0 ? data[index] : XxxDSoundInterpolate(data[index], data[nextIndex], fraction);
          a[i * 2] += XxxDSoundScale(v, gl);
          a[i * 2 + 1] += XxxDSoundScale(v, gr);
        } else {
          LONG l = data[index * 2];
          LONG r = data[index * 2 + 1];
          if (fraction != 0) {
            l = XxxDSoundInterpolate(l, data[nextIndex * 2], fraction);
            r = XxxDSoundInterpolate(r, data[nextIndex * 2 + 1], fraction);
          }
          a[i * 2] += XxxDSoundScale(l, gl);
          a[i * 2 + 1] += XxxDSoundScale(r, gr);
        }
        pos += step;
      }
      // Subtracting the length instead of setting 0 keeps the fraction, so the pitch does not
      // drift at the loop point.
      if ((pos >> 16) >= frames) pos -= static_cast<ULONGLONG>(frames) << 16;
    }
    return pos;
  }

  // Writes kBlock * 2 interleaved samples to out. Clamping waits until all voices are summed,
  // since a partial sum may leave the 16-bit range and come back.
  void Render(SHORT* out) {
    std::fill(acc.begin(), acc.end(), 0);
    for (size_t b = 0; b < voices.size(); ++b) {
      positions[b] = voices[b].channels == 1 ? Voice<1>(voices[b], positions[b], acc.data())
                                             : Voice<2>(voices[b], positions[b], acc.data());
    }
    for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<SHORT>(std::clamp<LONG>(acc[i], -32768, 32767));
  }
};

// Whole blocks only: 441,000 / 1,024 rounds down to 430, about 9.98 s.
constexpr DWORD kBlocks = kOutputRate * kSeconds / kBlock;

void BM_DSoundLayerMix(benchmark::State& state) {
  const std::vector<SBenchVoice> voices = BenchVoices();
  SBenchLayer layer(voices);
  // The two render the same samples.
  {
    // Separate instances, so the check leaves the timed layer's cursors at the start.
    SBenchLayer check(voices);
    SBenchPlain plain(voices);
    std::vector<SHORT> a(kBlock * 2), b(kBlock * 2);
    // 50 blocks are 51,200 frames, longer than the one-second voices, so the comparison also
    // covers the wrap of every voice.
    for (int i = 0; i < 50; ++i) {
      XxxDSoundNullRender(check.ds, a.data(), kBlock);
      plain.Render(b.data());
      if (a != b) {
        state.SkipWithError("the layer and the plain loop render different samples");
        return;
      }
    }
  }
  std::vector<SHORT> out(kBlock * 2);
  for (auto _ : state) {
    for (DWORD i = 0; i < kBlocks; ++i) XxxDSoundNullRender(layer.ds, out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DSoundLayerMix)->Unit(benchmark::kMillisecond);

void BM_DSoundPlainLoop(benchmark::State& state) {
  const std::vector<SBenchVoice> voices = BenchVoices();
  SBenchPlain plain(voices);
  std::vector<SHORT> out(kBlock * 2);
  for (auto _ : state) {
    for (DWORD i = 0; i < kBlocks; ++i) plain.Render(out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DSoundPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
