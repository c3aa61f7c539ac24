/*
 * Turns a complete file image in memory into a stored sample with a format block, trying it as PCM
 * WAV or Ogg Vorbis. A WAV sample keeps just its PCM bytes, while an Ogg sample keeps the whole
 * compressed image and uses vorbisfile here only to learn its format and length. vorbisfile
 * reaches the image through four callbacks over an SOggCursor, the same set COggReader uses for
 * playback. Each Load starts with Clear and stores data only once every check has passed, so a
 * failed one leaves an empty sample. The two probing functions load a temporary sample and keep
 * nothing but its format.
 */
#include "sound/device/SampleData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/objects/RiffChunks.h"
#include "sound/device/OggCursor.h"

namespace se {

namespace {

DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

bool IsPlayableFormat(DWORD channels, DWORD bits, DWORD rate) {
  return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 1 && rate <= SOUND_MAX_SAMPLE_RATE;
}

size_t CursorRead(void* destination, size_t itemSize, size_t itemCount, void* source) {
  SOggCursor* cursor = static_cast<SOggCursor*>(source);
  // CursorSeek accepts positions past the end, so the position is tested here before the
  // subtraction below could wrap.
  if (itemSize == 0 || itemCount == 0 || cursor->llPosition < 0 || cursor->llPosition >= cursor->dwSize) return 0;
  const unsigned long long left = cursor->dwSize - static_cast<unsigned long long>(cursor->llPosition);
  // Dividing instead of multiplying keeps a huge request from overflowing. With 100 bytes left, a
  // request for 8192 items of size 1 copies 100 bytes.
  unsigned long long n = itemCount > left / itemSize ? left : static_cast<unsigned long long>(itemSize) * itemCount;
  std::memcpy(destination, cursor->pImage + cursor->llPosition, static_cast<size_t>(n));
  cursor->llPosition += static_cast<long long>(n);
  // vorbisfile reads with an item size of 1: the count is the bytes.
  return static_cast<size_t>(n / itemSize);
}

int CursorSeek(void* source, ogg_int64_t offset, int whence) {
  SOggCursor* cursor = static_cast<SOggCursor*>(source);
  long long base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = cursor->llPosition; break;
    case SEEK_END: base = cursor->dwSize; break;
    default: return 0;
  }
  // Offsets come from the stream's own data: kept far from overflowing.
  if (offset < -(1LL << 40) || offset > (1LL << 40)) return -1;
  // A position before the start is refused and leaves the cursor where it was. One past the end is
  // kept, and the next read gives 0.
  const long long position = base + offset;
  if (position < 0) return -1;
  cursor->llPosition = position;
  return 0;
}

// ov_clear calls this, but the cursor owns nothing: the image belongs to the sample.
int CursorClose(void*) { return 0; }

long CursorTell(void* source) { return static_cast<long>(static_cast<SOggCursor*>(source)->llPosition); }

}  // namespace

ov_callbacks OggCursorCallbacks() {
  ov_callbacks callbacks;
  callbacks.read_func = &CursorRead;
  callbacks.seek_func = &CursorSeek;
  callbacks.close_func = &CursorClose;
  callbacks.tell_func = &CursorTell;
  return callbacks;
}

DWORD SoundRoundBytes(double value) {
  // Written as a negated test so that NaN also lands here. The clamp below must come before the
  // cast, since converting an out-of-range double to an integer is undefined.
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(std::nearbyint(value));
}

DWORD SoundPcmLength(DWORD dwChannels, DWORD dwRate, DWORD dwDuration) {
  // The first factor is a double, so the product cannot wrap at 32 bits. Stereo at 44100 Hz for
  // 1500 ms gives 2 x 44100 x 2 x 1500 x 0.001 = 264600 bytes.
  return SoundRoundBytes(static_cast<double>(dwChannels) * dwRate * 2.0 * dwDuration * 0.001);
}

CSampleData::~CSampleData() { delete[] m_pData; }

void CSampleData::Clear() {
  delete[] m_pData;
  m_pData = nullptr;
  m_dwDataSize = 0;
  m_Format = SSampleFormat();
}

DWORD CWaveSampleData::Load(const BYTE* pImage, DWORD dwSize) {
  Clear();
  if (!XxxRiffIsForm(pImage, dwSize, XxxRiffId("WAVE"))) return XXX_E_BADFORMAT;
  SXxxRiffChunk format;
  if (!XxxRiffFindChunk(pImage, dwSize, XXX_RIFF_HEADER_SIZE, XxxRiffId("fmt "), &format)) return XXX_E_BADFORMAT;
  // The last field read below, the bit depth, ends at byte 16.
  if (format.dwSize < 16) return XXX_E_BADFORMAT;
  const BYTE* body = pImage + format.dwOffset;
  const WORD tag = ReadLe16(body);
  const WORD channels = ReadLe16(body + 2);
  const DWORD rate = ReadLe32(body + 4);
  const WORD bits = ReadLe16(body + 14);
  // This also guarantees a non-zero byte rate for the division at the end.
  if (tag != 1 || !IsPlayableFormat(channels, bits, rate)) return XXX_E_BADFORMAT;
  // "data" is searched from where "fmt " ends: a "data" chunk before it is
  // not found.
  SXxxRiffChunk data;
  if (!XxxRiffFindChunk(pImage, dwSize, format.NextOffset(), XxxRiffId("data"), &data)) return XXX_E_BADFORMAT;
  // An empty "data" chunk is accepted: one byte is allocated, the size stays 0 and so does the
  // duration.
  BYTE* bytes = new (std::nothrow) BYTE[data.dwSize > 0 ? data.dwSize : 1];
  if (bytes == nullptr) return XXX_E_OUTOFMEMORY;
  std::memcpy(bytes, pImage + data.dwOffset, data.dwSize);
  m_pData = bytes;
  m_dwDataSize = data.dwSize;
  m_Format.dwSampleRate = rate;
  m_Format.nBitsPerSample = static_cast<BYTE>(bits);
  m_Format.nChannels = static_cast<BYTE>(channels);
  m_Format.dwPcmBytes = data.dwSize;
  // 64-bit arithmetic, because size x 1000 passes 32 bits from about 4.3 MB on. The result is
  // rounded down: 100000 bytes of 8-bit mono at 22050 Hz give 4535 ms.
  const unsigned long long byteRate = static_cast<unsigned long long>(bits / 8) * channels * rate;
  m_Format.dwDuration = static_cast<DWORD>(static_cast<unsigned long long>(data.dwSize) * 1000 / byteRate);
  return XXX_OK;
}

DWORD COggSampleData::Load(const BYTE* pImage, DWORD dwSize) {
  Clear();
  if (pImage == nullptr && dwSize > 0) return XXX_E_BADFORMAT;
  // The stream is opened on the sample's own copy, which becomes the stored data on success and is
  // deleted on each failure path.
  BYTE* copy = new (std::nothrow) BYTE[dwSize > 0 ? dwSize : 1];
  if (copy == nullptr) return XXX_E_OUTOFMEMORY;
  if (dwSize > 0) std::memcpy(copy, pImage, dwSize);
  SOggCursor cursor;
  cursor.pImage = copy;
  cursor.dwSize = dwSize;
  OggVorbis_File file;
  std::memset(&file, 0, sizeof(file));
  if (ov_open_callbacks(&cursor, &file, nullptr, 0, OggCursorCallbacks()) != 0) {
    delete[] copy;
    return XXX_E_BADFORMAT;
  }
  const vorbis_info* info = ov_info(&file, -1);
  DWORD result = XXX_E_BADFORMAT;
  // The signed fields are tested before the casts, which would turn a negative value into a large
  // one. The depth is 16 because the reader decodes to 16 bits.
  if (info != nullptr && info->channels > 0 && info->rate > 0 &&
      IsPlayableFormat(static_cast<DWORD>(info->channels), 16, static_cast<DWORD>(info->rate))) {
    const DWORD channels = static_cast<DWORD>(info->channels);
    const DWORD rate = static_cast<DWORD>(info->rate);
    const double total = ov_time_total(&file, -1);
    double milliseconds = 0.0;
    // OV_EINVAL is what vorbisfile answers when it cannot tell the length. The duration then stays
    // 0 and the sample still loads.
    if (total != OV_EINVAL && total > 0.0) milliseconds = std::trunc(total * 1000.0);
    // A length of 2^32 ms and more (or NaN) cannot be a real sound.
    if (milliseconds >= 0.0 && milliseconds < 4294967296.0) {
      m_Format.dwSampleRate = rate;
      m_Format.nBitsPerSample = 16;
      m_Format.nChannels = static_cast<BYTE>(channels);
      m_Format.dwDuration = static_cast<DWORD>(milliseconds);
      // Computed from the truncated duration, not from a count of decoded samples: 1.2345 s of
      // mono at 22050 Hz becomes 1234 ms and 54419 bytes. COggReader uses this length as its
      // decoding limit.
      m_Format.dwPcmBytes = SoundPcmLength(channels, rate, m_Format.dwDuration);
      result = XXX_OK;
    }
  }
  ov_clear(&file);
  if (result != XXX_OK) {
    delete[] copy;
    m_Format = SSampleFormat();
    return result;
  }
  m_pData = copy;
  // The size of the compressed image; the decoded length is in dwPcmBytes.
  m_dwDataSize = dwSize;
  return XXX_OK;
}

namespace {

// Makes, loads and deletes a sample of type T; the format block on success.
template <class T>
bool LoadFormat(const BYTE* pImage, DWORD dwSize, SSampleFormat* pFormat) {
  T* sample = new (std::nothrow) T;
  if (sample == nullptr) return false;
  const bool loaded = sample->Load(pImage, dwSize) == XXX_OK;
  if (loaded) *pFormat = sample->GetFormat();
  delete sample;
  return loaded;
}

}  // namespace

bool ProbeSoundFormat(const BYTE* pImage, DWORD dwSize, SSampleFormat* pFormat) {
  // A local block takes the result, so the caller's is untouched when neither kind loads.
  SSampleFormat format;
  if (!LoadFormat<CWaveSampleData>(pImage, dwSize, &format) && !LoadFormat<COggSampleData>(pImage, dwSize, &format)) {
    return false;
  }
  if (pFormat != nullptr) *pFormat = format;
  return true;
}

DWORD GetSoundDuration(const BYTE* pImage, DWORD dwSize) {
  SSampleFormat format;
  // A WAV shorter than 1 ms has duration 0 and goes on to the Ogg try: 40 bytes of 16-bit mono at
  // 22050 Hz give 40 x 1000 / 44100 = 0.
  if (LoadFormat<CWaveSampleData>(pImage, dwSize, &format) && format.dwDuration != 0) return format.dwDuration;
  if (LoadFormat<COggSampleData>(pImage, dwSize, &format)) return format.dwDuration;
  return 0;
}

}  // namespace se
