// Sound file images (WAV and Ogg Vorbis): the format probe, the duration,
// both loaders, and the readers of every sample that loads, to a 22,050 Hz
// mono and a 44,100 Hz stereo voice in 4,096-byte reads. A sample that
// does not loop must report its end within its output length, one decode
// chunk in the voice's format and one read; a looping one is read a fixed
// number of times.
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "sound/device/SampleData.h"
#include "sound/device/SampleReader.h"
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
