// Sound file images (WAV and Ogg Vorbis): the format probe, the duration,
// both loaders, and the readers of every sample that loads, to a 22,050 Hz
// mono and a 44,100 Hz stereo voice in 4,096-byte reads. A sample that
// does not loop must report its end within its output length, one decode
// chunk in the voice's format and one read; a looping one is read a fixed
// number of times. Every image that a device takes as a sample is played
// as well, on a null-backend device without looping: on a one-second voice
// (statically when the sound fits) and on a voice of a tenth of a second
// (streamed unless the sound is shorter), pass by pass until the voice
// stops, within the passes its output length allows. A sound longer than
// 20 seconds is played for a few passes and then stopped.
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SampleData.h"
#include "sound/device/SampleReader.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "tools/sound/SoundWriter.h"

namespace {

constexpr DWORD kReadBytes = 4096;
constexpr int kLoopingReads = 24;

void CheckFormat(const se::SSampleFormat& format) {
  if ((format.nChannels != 1 && format.nChannels != 2) || (format.nBitsPerSample != 8 && format.nBitsPerSample != 16) ||
      format.dwSampleRate == 0 || format.dwSampleRate > se::SOUND_MAX_SAMPLE_RATE) {
    std::abort();
  }
}

void ReadThrough(se::CSampleReader& reader, se::CSampleData& sample, DWORD rate, bool stereo) {
  std::vector<BYTE> buffer(kReadBytes);
  se::SPlayParams params;
  reader.SetOutputFormat(rate, stereo);
  if (reader.Open(&sample, &params) != XXX_OK) return;
  // One decode chunk (or the WAV data's last partial step) in the voice's
  // format: the source bytes scaled by the ratio of the byte rates.
  const se::SSampleFormat& format = sample.GetFormat();
  const double sourceByteRate = static_cast<double>(format.dwSampleRate) * format.nChannels * format.nBitsPerSample / 8;
  const double outputByteRate = static_cast<double>(rate) * (stereo ? 4 : 2);
  const double chunk = se::COggReader::DECODE_CHUNK_BYTES * outputByteRate / sourceByteRate;
  const double limit = reader.GetOutputLength() + chunk + 2.0 * kReadBytes;
  double read = 0;
  while (!reader.IsEnded()) {
    if (reader.Read(buffer.data(), kReadBytes) != XXX_OK) std::abort();
    read += kReadBytes;
    if (read > limit) std::abort();
  }
  // Past the end: silence only.
  reader.Read(buffer.data(), kReadBytes);
  for (BYTE b : buffer) {
    if (b != 0) std::abort();
  }
  params.bLoop = 1;
  if (reader.Open(&sample, &params) != XXX_OK) std::abort();
  reader.Seek(0);
  for (int i = 0; i < kLoopingReads && !reader.IsEnded(); ++i) {
    if (reader.Read(buffer.data(), kReadBytes) != XXX_OK) std::abort();
  }
}

template <class Sample, class Reader>
bool LoadAndRead(const std::uint8_t* data, DWORD size) {
  Sample sample;
  const DWORD result = sample.Load(data, size);
  if (result != XXX_OK) {
    if (result != XXX_E_BADFORMAT && result != XXX_E_OUTOFMEMORY) std::abort();
    if (sample.GetData() != nullptr || sample.GetDataSize() != 0) std::abort();
    return false;
  }
  CheckFormat(sample.GetFormat());
  Reader reader;
  if (reader.Init() != XXX_OK) return true;
  ReadThrough(reader, sample, 22050, false);
  ReadThrough(reader, sample, 44100, true);
  return true;
}

// The device's rate, and the bytes of its voices' 16-bit mono sound.
constexpr DWORD kDeviceRate = 22050;
constexpr DWORD kDeviceByteRate = kDeviceRate * 2;
// Sounds longer than this many output bytes are played only for a few
// passes.
constexpr DWORD kLongestPlayedThrough = 20 * kDeviceByteRate;
constexpr int kPassesOfALongSound = 16;

// While the device plays, the tick clock stands still: its thread then
// runs no pass of its own and every pass is this target's.
DWORD StandingTick() { return 1000u; }

bool Silent(const std::vector<SHORT>& out) {
  for (SHORT v : out) {
    if (v != 0) return false;
  }
  return true;
}

void PlayThrough(se::CSoundDevice& device, se::CSampleData* sample, DWORD divisor) {
  se::SVoiceFormat format;
  format.dwBufferDivisor = divisor;
  format.dwSampleRate = kDeviceRate;
  se::CVoice2D* voice = nullptr;
  if (device.Create2DVoice(format, &voice) != XXX_OK) std::abort();
  se::SPlayParams params;
  if (voice->PlaySample(sample, params, 1.0f) != XXX_OK) {
    voice->Release();
    return;
  }
  // Passes of half the buffer at most, so that no pass misses a turn of
  // the ring.
  const DWORD bufferBytes = voice->GetBufferBytes();
  const DWORD passFrames = bufferBytes / 4;
  const DWORD passBytes = passFrames * 2;
  std::vector<SHORT> out(passFrames);
  IDirectSound8* directSound = device.GetDirectSound();
  const DWORD length = voice->GetReader()->GetOutputLength();
  if (voice->GetState() == se::CVoice::STATE_STATIC) {
    int passes = 0;
    while (voice->IsPlaying()) {
      if (++passes > 8) std::abort();
      XxxDSoundNullRender(directSound, out.data(), passFrames);
      device.UpdateVoices();
    }
    if (voice->GetState() != se::CVoice::STATE_STATIC) std::abort();
  } else if (length > kLongestPlayedThrough) {
    for (int i = 0; i < kPassesOfALongSound; ++i) {
      XxxDSoundNullRender(directSound, out.data(), passFrames);
      device.UpdateVoices();
    }
    voice->Stop();
  } else {
    // The reader ends within its length and one decode chunk in the voice's
    // format; the voice has played that and its buffer a pass later.
    const se::SSampleFormat& f = sample->GetFormat();
    const double sourceByteRate = static_cast<double>(f.dwSampleRate) * f.nChannels * f.nBitsPerSample / 8;
    const double chunk = se::COggReader::DECODE_CHUNK_BYTES * kDeviceByteRate / sourceByteRate;
    const double limit = (length + chunk + bufferBytes) / passBytes + 4;
    int passes = 0;
    while (voice->GetState() != se::CVoice::STATE_IDLE) {
      if (++passes > limit) std::abort();
      XxxDSoundNullRender(directSound, out.data(), passFrames);
      device.UpdateVoices();
    }
  }
  // A stopped voice is heard no more.
  XxxDSoundNullRender(directSound, out.data(), passFrames);
  if (!Silent(out)) std::abort();
  voice->Release();
}

void PlayOnDevice(const std::uint8_t* data, DWORD size) {
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  XxxSetTickCountSource(&StandingTick);
  {
    se::CSoundDevice device;
    se::SDeviceFormat format;
    format.dwSampleRate = kDeviceRate;
    format.bStereo = 0;
    if (device.Init(format, nullptr) != XXX_OK) std::abort();
    se::CSampleData* sample = nullptr;
    const DWORD created = device.CreateSample(data, size, &sample);
    if (created == XXX_OK) {
      PlayThrough(device, sample, 1000);
      PlayThrough(device, sample, 10000);
    } else if (created != se::SE_E_NOSAMPLE && created != XXX_E_OUTOFMEMORY) {
      std::abort();
    }
    device.Shutdown();
  }
  XxxSetTickCountSource(nullptr);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return false;
  const DWORD bytes = static_cast<DWORD>(size);
  se::SSampleFormat format;
  const bool probed = se::ProbeSoundFormat(data, bytes, &format);
  if (probed) CheckFormat(format);
  se::GetSoundDuration(data, bytes);
  const bool wave = LoadAndRead<se::CWaveSampleData, se::CWaveReader>(data, bytes);
  const bool ogg = LoadAndRead<se::COggSampleData, se::COggReader>(data, bytes);
  if (probed != (wave || ogg)) std::abort();
  if (wave || ogg) PlayOnDevice(data, bytes);
  return wave || ogg;
}

}  // namespace

VORNA_FUZZ_TARGET(sound_file) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(sound_file) {
  FuzzSeeds seeds;
  struct Wave {
    DWORD rate;
    WORD channels, bits;
    bool list, odd;
  } waves[] = {
      {11025, 1, 8, false, false}, {22050, 1, 16, true, false}, {22050, 2, 8, false, true},
      {44100, 2, 16, true, true},  {16000, 1, 16, false, true},
  };
  for (const Wave& w : waves) {
    soundfiles::SWaveLayout layout;
    layout.bListChunk = w.list;
    layout.bOddChunk = w.odd;
    const std::vector<short> tone = soundfiles::RenderTone(w.rate, w.channels, 440.0, 30, 0.5);
    const std::vector<BYTE> image = soundfiles::WriteWave(w.rate, w.channels, w.bits, tone, layout);
    seeds.emplace_back(image.begin(), image.end());
  }
  struct Ogg {
    DWORD rate;
    WORD channels;
  } oggs[] = {{22050, 1}, {44100, 2}, {11025, 1}};
  for (const Ogg& o : oggs) {
    std::vector<BYTE> image;
    if (soundfiles::WriteOggVorbis(o.rate, o.channels, soundfiles::RenderTone(o.rate, o.channels, 660.0, 60, 0.4), 0.0f,
                                   &image)) {
      seeds.emplace_back(image.begin(), image.end());
    }
  }
  return seeds;
}
