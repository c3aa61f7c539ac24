// Readers: what a voice plays a sample through. A reader decodes (Ogg
// Vorbis) and converts the sample into the voice's 16-bit format, loops it
// or ends it with silence. Every voice owns one reader of each kind; the
// voice calls them under the device lock.
#pragma once

#include <vorbis/vorbisfile.h>

#include "platform/win32/Win32Types.h"
#include "sound/device/OggCursor.h"
#include "sound/device/PcmConverter.h"
#include "sound/device/PlayParams.h"
#include "sound/device/SampleData.h"

namespace se {

class CSampleReader {
 public:
  CSampleReader() = default;
  CSampleReader(const CSampleReader&) = delete;
  CSampleReader& operator=(const CSampleReader&) = delete;
  virtual ~CSampleReader() = default;

  virtual DWORD Init() = 0;
  // Starts the sample from its beginning: position, end flag and converter
  // are set up again. The sample and the parameters must outlive the play.
  virtual DWORD Open(CSampleData* pSample, const SPlayParams* pParams) = 0;
  // Fills the destination: converted sound, then silence past the end of a
  // sound that does not loop. Never fails.
  virtual DWORD Read(BYTE* pDest, DWORD dwBytes) = 0;
  virtual bool IsEnded() const { return m_bEnded != 0; }
  // Moves to a time in milliseconds: 0 on success, else a negative code.
  virtual int Seek(DWORD dwMilliseconds) = 0;
  // The length of the sound in the output format, in bytes.
  virtual DWORD GetOutputLength() const { return m_dwOutputLength; }
  // The sample's format block; null before the first Open.
  virtual const SSampleFormat* GetFormat() const;
  virtual bool IsConverting() const { return m_Converter.IsConverting(); }

  // The voice's format: its rate and whether it plays in stereo.
  void SetOutputFormat(DWORD dwRate, bool bStereo);
  const CPcmConverter& GetConverter() const { return m_Converter; }

 protected:
  // Sets up the converter from the sample's format and computes the output
  // length.
  void SetupOutput(DWORD dwSourceBits);
  bool IsLooping() const { return m_pParams != nullptr && m_pParams->bLoop != 0; }
  // Fills the rest of the destination with silence.
  static void FillSilence(BYTE* pDest, DWORD dwBytes);

  DWORD m_dwOutputRate = 22050;
  BYTE m_bOutputStereo = 0;
  const SPlayParams* m_pParams = nullptr;
  CSampleData* m_pSample = nullptr;
  BYTE m_bEnded = 0;
  DWORD m_dwOutputLength = 0;
  CPcmConverter m_Converter;
};

class CWaveReader final : public CSampleReader {
 public:
  DWORD Init() override;
  DWORD Open(CSampleData* pSample, const SPlayParams* pParams) override;
  DWORD Read(BYTE* pDest, DWORD dwBytes) override;
  // The byte offset of the time, rounded down to a whole frame.
  int Seek(DWORD dwMilliseconds) override;
  DWORD GetReadOffset() const { return m_dwReadOffset; }

 private:
  // The data has no whole frame left: back to the start when looping,
  // else the end.
  void ReachEnd();

  DWORD m_dwReadOffset = 0;
  // Returns to the start without any output between them; two in a row
  // mean the sample gives no sound at all, which then ends.
  int m_nEmptyPasses = 0;
};

class COggReader final : public CSampleReader {
 public:
  static constexpr DWORD DECODE_CHUNK_BYTES = 32768;
  // Failed chunks in a row after which a stream counts as ended.
  static constexpr int MAX_FAILED_CHUNKS = 16;

  ~COggReader() override;
  DWORD Init() override;
  DWORD Open(CSampleData* pSample, const SPlayParams* pParams) override;
  DWORD Read(BYTE* pDest, DWORD dwBytes) override;
  // vorbisfile's time seek; what is left of the decoded chunk is dropped.
  int Seek(DWORD dwMilliseconds) override;

 private:
  void Close();
  void DecodeChunk();
  void SilentChunk();

  SOggCursor m_Cursor;
  OggVorbis_File m_File;
  BYTE m_bOpen = 0;
  BYTE* m_pChunk = nullptr;
  int m_nBitstream = -1;
  DWORD m_dwChunkPosition = 0;
  DWORD m_dwChunkLeft = 0;
  int m_nFailedChunks = 0;
  int m_nEmptyPasses = 0;
  // Decoded bytes (silence for damage included) since the start of the
  // stream or the time last sought.
  unsigned long long m_ullDecodedBytes = 0;
};

}  // namespace se
