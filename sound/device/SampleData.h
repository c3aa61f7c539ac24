// Device-level samples: a sound kept from a complete file image in memory,
// PCM WAV (RIFF/WAVE with format tag 1) or Ogg Vorbis. Every image is taken
// as hostile: a refused one gives 0x80048811 (0x80048008 when memory runs
// out) and keeps nothing.
#pragma once

#include "platform/win32/Win32Types.h"
#include "sound/device/DeviceObject.h"

namespace se {

// What the layer plays: 1 or 2 channels, 8 or 16 bits, 1 to 192,000 Hz.
inline constexpr DWORD SOUND_MAX_SAMPLE_RATE = 192000;

// The format block of a sample (and the answer of ProbeSoundFormat).
struct SSampleFormat {
  DWORD dwSampleRate = 0;
  BYTE nBitsPerSample = 0;
  BYTE nChannels = 0;
  DWORD dwPcmBytes = 0;  // the decoded length in the sample's own format
  DWORD dwDuration = 0;  // milliseconds
};

class CSampleData : public CDeviceObject {
 public:
  static constexpr DWORD KIND_OGG = 1;
  static constexpr DWORD KIND_WAVE = 2;

  ~CSampleData() override;
  // Loads a file image; the sample keeps its own copy of what it needs.
  // 0x00048000, 0x80048811 (format refused) or 0x80048008 (no memory).
  virtual DWORD Load(const BYTE* pImage, DWORD dwSize) = 0;

  const BYTE* GetData() const { return m_pData; }
  DWORD GetDataSize() const { return m_dwDataSize; }
  const SSampleFormat& GetFormat() const { return m_Format; }
  DWORD GetKind() const { return m_dwKind; }

 protected:
  explicit CSampleData(DWORD dwKind) : m_dwKind(dwKind) {}
  // Frees the stored data and clears the format block.
  void Clear();

  DWORD m_dwDataSize = 0;
  BYTE* m_pData = nullptr;
  SSampleFormat m_Format;
  DWORD m_dwKind;
};

// Stores the PCM bytes of the "data" chunk.
class CWaveSampleData final : public CSampleData {
 public:
  CWaveSampleData() : CSampleData(KIND_WAVE) {}
  DWORD Load(const BYTE* pImage, DWORD dwSize) override;
};

// Stores the whole image; it is decoded as it plays.
class COggSampleData final : public CSampleData {
 public:
  COggSampleData() : CSampleData(KIND_OGG) {}
  DWORD Load(const BYTE* pImage, DWORD dwSize) override;
};

// The format block of the first of WAV and Ogg Vorbis that loads the image,
// copied to *pFormat when it is not null; false when neither loads.
bool ProbeSoundFormat(const BYTE* pImage, DWORD dwSize, SSampleFormat* pFormat);
// The duration in milliseconds: the WAV sample's when it loads with a
// non-zero duration, else the Ogg Vorbis sample's when it loads, else 0.
DWORD GetSoundDuration(const BYTE* pImage, DWORD dwSize);

// round(value), clamped to 0 ... 0xFFFFFFFF (NaN gives 0).
DWORD SoundRoundBytes(double value);
// round(channels x rate x 2 x duration x 0.001): the length in bytes of
// duration milliseconds of 16-bit sound.
DWORD SoundPcmLength(DWORD dwChannels, DWORD dwRate, DWORD dwDuration);

}  // namespace se
