#include "sound/device/SampleReader.h"

#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"

namespace se {

// ---------------------------------------------------------------------------
// Common part.

const SSampleFormat* CSampleReader::GetFormat() const {
  return m_pSample != nullptr ? &m_pSample->GetFormat() : nullptr;
}

void CSampleReader::SetOutputFormat(DWORD dwRate, bool bStereo) {
  m_dwOutputRate = dwRate;
  m_bOutputStereo = bStereo ? 1 : 0;
}

void CSampleReader::SetupOutput(DWORD dwSourceBits) {
  const SSampleFormat& format = m_pSample->GetFormat();
  m_Converter.Setup(m_dwOutputRate, m_bOutputStereo != 0, format.dwSampleRate, format.nChannels > 1, dwSourceBits);
  m_dwOutputLength = SoundPcmLength(m_bOutputStereo != 0 ? 2 : 1, m_dwOutputRate, format.dwDuration);
}

void CSampleReader::FillSilence(BYTE* pDest, DWORD dwBytes) {
  if (dwBytes > 0) std::memset(pDest, 0, dwBytes);
}

// ---------------------------------------------------------------------------
// WAV.

DWORD CWaveReader::Init() { return XXX_OK; }

DWORD CWaveReader::Open(CSampleData* pSample, const SPlayParams* pParams) {
  if (pSample == nullptr) return XXX_E_BADFORMAT;
  m_pSample = pSample;
  m_pParams = pParams;
  m_dwReadOffset = 0;
  m_bEnded = 0;
  m_nEmptyPasses = 0;
  SetupOutput(pSample->GetFormat().nBitsPerSample);
  return XXX_OK;
}

int CWaveReader::Seek(DWORD dwMilliseconds) {
  if (m_pSample == nullptr) return -1;
  const SSampleFormat& format = m_pSample->GetFormat();
  const DWORD frameBytes = format.nBitsPerSample / 8 * format.nChannels;
  DWORD offset = 0;
  if (dwMilliseconds != 0) {
    offset = SoundRoundBytes(static_cast<double>(frameBytes) * format.dwSampleRate * dwMilliseconds * 0.001);
  }
  if (frameBytes > 0) offset -= offset % frameBytes;
  m_dwReadOffset = offset < m_pSample->GetDataSize() ? offset : m_pSample->GetDataSize();
  m_Converter.ResetPosition();
  return 0;
}

void CWaveReader::ReachEnd() {
  if (IsLooping() && m_nEmptyPasses < 2) {
    m_dwReadOffset = 0;
    m_Converter.ResetPosition();
    ++m_nEmptyPasses;
    return;
  }
  m_bEnded = 1;
}

DWORD CWaveReader::Read(BYTE* pDest, DWORD dwBytes) {
  if (m_pSample == nullptr) m_bEnded = 1;
  DWORD written = 0;
  while (written < dwBytes && m_bEnded == 0) {
    const DWORD size = m_pSample->GetDataSize();
    const DWORD frameBytes = m_Converter.GetSourceFrameBytes();
    // A trailing partial frame counts as the end of the data.
    if (size - m_dwReadOffset < frameBytes) {
      ReachEnd();
      continue;
    }
    // Whole frames only: a copy that took a trailing odd byte would shift
    // every later sample of a loop by one byte.
    DWORD consumed = (size - m_dwReadOffset) / frameBytes * frameBytes;
    DWORD produced = dwBytes - written;
    m_Converter.Convert(m_pSample->GetData() + m_dwReadOffset, &consumed, pDest + written, &produced);
    m_dwReadOffset += consumed;
    written += produced;
    if (produced > 0) m_nEmptyPasses = 0;
    // Room for less than one output frame: the rest stays silent.
    if (consumed == 0 && produced == 0) break;
    if (size - m_dwReadOffset < frameBytes) ReachEnd();
  }
  FillSilence(pDest + written, dwBytes - written);
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// Ogg Vorbis.

COggReader::~COggReader() {
  Close();
  delete[] m_pChunk;
}

DWORD COggReader::Init() {
  if (m_pChunk != nullptr) return XXX_OK;
  m_pChunk = new (std::nothrow) BYTE[DECODE_CHUNK_BYTES];
  return m_pChunk != nullptr ? XXX_OK : XXX_E_OUTOFMEMORY;
}

void COggReader::Close() {
  if (m_bOpen != 0) ov_clear(&m_File);
  m_bOpen = 0;
  m_dwChunkLeft = 0;
  m_dwChunkPosition = 0;
}

DWORD COggReader::Open(CSampleData* pSample, const SPlayParams* pParams) {
  Close();
  m_pSample = pSample;
  m_pParams = pParams;
  m_bEnded = 0;
  m_nFailedChunks = 0;
  m_nEmptyPasses = 0;
  m_ullDecodedBytes = 0;
  if (pSample == nullptr || m_pChunk == nullptr) return XXX_E_BADFORMAT;
  m_Cursor.pImage = pSample->GetData();
  m_Cursor.dwSize = pSample->GetDataSize();
  m_Cursor.llPosition = 0;
  std::memset(&m_File, 0, sizeof(m_File));
  if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, OggCursorCallbacks()) != 0) {
    std::memset(&m_File, 0, sizeof(m_File));
    return XXX_E_BADFORMAT;
  }
  m_bOpen = 1;
  m_nBitstream = -1;
  DecodeChunk();
  SetupOutput(16);
  return XXX_OK;
}

void COggReader::SilentChunk() {
  std::memset(m_pChunk, 0, DECODE_CHUNK_BYTES);
  m_dwChunkPosition = 0;
  m_dwChunkLeft = DECODE_CHUNK_BYTES;
  m_ullDecodedBytes += DECODE_CHUNK_BYTES;
}

void COggReader::DecodeChunk() {
  m_dwChunkPosition = 0;
  m_dwChunkLeft = 0;
  const DWORD channels = m_pSample->GetFormat().nChannels;
  // The length the stream's own positions give: a stream that does not
  // loop ends there even when it would decode on (positions that lie about
  // the length), so that it always ends within its length and one chunk
  // (the voice stops at the length anyway). A looping one turns back to
  // the start one chunk later at the latest.
  const unsigned long long limit = static_cast<unsigned long long>(m_pSample->GetFormat().dwPcmBytes) +
                                   (IsLooping() ? DECODE_CHUNK_BYTES : 0);
  for (;;) {
    long got = 0;
    if (m_ullDecodedBytes < limit) {
      got = ov_read(&m_File, reinterpret_cast<char*>(m_pChunk), static_cast<int>(DECODE_CHUNK_BYTES), 0, 2, 1,
                    &m_nBitstream);
    }
    if (got > 0) {
      // A later link of a chained stream with another channel count or
      // rate would be read in the wrong format: it counts as damage.
      const vorbis_info* info = ov_info(&m_File, m_nBitstream);
      const SSampleFormat& format = m_pSample->GetFormat();
      if (info == nullptr || static_cast<DWORD>(info->channels) != channels ||
          static_cast<DWORD>(info->rate) != format.dwSampleRate) {
        if (++m_nFailedChunks >= MAX_FAILED_CHUNKS) m_bEnded = 1;
        SilentChunk();
        return;
      }
      m_nFailedChunks = 0;
      m_nEmptyPasses = 0;
      m_dwChunkLeft = static_cast<DWORD>(got);
      m_ullDecodedBytes += static_cast<unsigned long long>(got);
      return;
    }
    if (got == 0) {
      // End of the stream: back to the start when looping, unless the
      // stream gave nothing since the last time (it has no sound at all).
      if (IsLooping() && m_nEmptyPasses < 2 && ov_time_seek(&m_File, 0.0) == 0) {
        ++m_nEmptyPasses;
        m_ullDecodedBytes = 0;
        continue;
      }
      m_bEnded = 1;
      SilentChunk();
      return;
    }
    // A gap in the stream: silence, and decoding goes on after the damage.
    // Any other failure, or too many in a row, ends the stream.
    if (got != OV_HOLE || ++m_nFailedChunks >= MAX_FAILED_CHUNKS) m_bEnded = 1;
    SilentChunk();
    return;
  }
}

DWORD COggReader::Read(BYTE* pDest, DWORD dwBytes) {
  DWORD written = 0;
  if (m_bOpen == 0) m_bEnded = 1;
  while (written < dwBytes && m_bEnded == 0) {
    if (m_dwChunkLeft == 0) {
      DecodeChunk();
      if (m_bEnded != 0) break;
    }
    DWORD consumed = m_dwChunkLeft;
    DWORD produced = dwBytes - written;
    m_Converter.Convert(m_pChunk + m_dwChunkPosition, &consumed, pDest + written, &produced);
    m_dwChunkPosition += consumed;
    m_dwChunkLeft -= consumed;
    written += produced;
    if (consumed == 0 && produced == 0) {
      // Less than one output frame of room: the rest stays silent.
      if (dwBytes - written < m_Converter.GetOutputFrameBytes()) break;
      // Less than one source frame left in the chunk: dropped.
      m_dwChunkLeft = 0;
    }
  }
  FillSilence(pDest + written, dwBytes - written);
  return XXX_OK;
}

int COggReader::Seek(DWORD dwMilliseconds) {
  if (m_bOpen == 0) return OV_EINVAL;
  const int result = ov_time_seek(&m_File, dwMilliseconds * 0.001);
  m_dwChunkLeft = 0;
  m_dwChunkPosition = 0;
  m_Converter.ResetPosition();
  if (result == 0) {
    const SSampleFormat& format = m_pSample->GetFormat();
    m_ullDecodedBytes = SoundPcmLength(format.nChannels, format.dwSampleRate, dwMilliseconds);
  }
  return result;
}

}  // namespace se
