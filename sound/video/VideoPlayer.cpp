/*
 * Plays a clip by passing two textures between three places: free, decoded and shown. Open creates
 * and clears both, Restart takes one as the shown picture, DecodeFrame fills the other from the
 * clip's video buffer, and Update swaps them when the clock says a frame is due. Update also moves
 * the library forward and raises the waiting count, which lets the next DecodeFrame work. With one
 * texture shown, only one is left to decode into, so the two calls must alternate for the picture
 * to advance. Close releases everything through the list of all slots.
 */
#include "sound/video/VideoPlayer.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "core/system/OsLayer.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "sound/device/PlayParams.h"
#include "sound/device/Voice.h"

namespace se {

namespace {

// One decoded picture's row into a frame texture. Nothing reads the texture
// before the screen draws it, and the two textures take turns, so the row
// it lands in is long out of the cache: streaming stores write it without
// fetching it first (a plain copy reads each line of the texture before
// writing it, which costs about as much again as the copy).
void CopyPictureRow(BYTE* pTarget, const BYTE* pSource, std::size_t nBytes) {
#if defined(__SSE2__)
  // Streaming stores need a 16-byte aligned target, so the bytes up to the next boundary are
  // copied plainly. A target 4 bytes past a boundary gives a head of 12; an aligned one gives 16 %
  // 16 = 0.
  const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(pTarget) % 16) % 16;
  if (nBytes < head + 64) {
    std::memcpy(pTarget, pSource, nBytes);
    return;
  }
  std::memcpy(pTarget, pSource, head);
  std::size_t i = head;
  for (; i + 64 <= nBytes; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(pTarget + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(pTarget + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(pTarget + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(pTarget + i + 48), d);
  }
  // For a 404-byte row with a head of 12, six blocks bring i to 396 and the last 8 bytes are
  // copied here.
  std::memcpy(pTarget + i, pSource + i, nBytes - i);
#else
  std::memcpy(pTarget, pSource, nBytes);
#endif
}

// The streaming stores are seen by every later read once this has run.
void FinishPictureRows() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

CVideoPlayer::CVideoPlayer() { m_AllSlots.reserve(SLOT_LIST_GROWTH); }

CVideoPlayer::~CVideoPlayer() { Close(); }

DWORD CVideoPlayer::LockSlot(const SVideoFrameSlot& slot, BYTE** ppBits, INT* pnPitch) {
  const SDivxContentInfo& info = m_pFile->GetInfo();
  const RECT rect{0, 0, static_cast<LONG>(info.dwWidth), static_cast<LONG>(info.dwHeight)};
  SW3TextureLock lock;
  const DWORD result = slot.pTexture->LockLevel(0, false, &lock, &rect);
  if (result != XXX_OK) return result;
  *ppBits = static_cast<BYTE*>(lock.pBits);
  *pnPitch = lock.nPitch;
  return XXX_OK;
}

DWORD CVideoPlayer::Open(const char* pszName, CW3Device* pDevice, CVoice* pVoice, CSampleData* pSample) {
  Close();
  m_pFile = new (std::nothrow) CDivxFile();
  if (m_pFile == nullptr || !m_pFile->Open(pszName) || pDevice == nullptr) return VIDEO_E_OPEN;
  if (pVoice != nullptr && pSample != nullptr) {
    m_pAudioClock = new (std::nothrow) SVideoAudioClock();
    if (m_pAudioClock == nullptr) return VIDEO_E_OPEN;
    m_pAudioClock->pVoice = pVoice;
    m_pAudioClock->pSample = pSample;
  }
  m_nFreeSlots = 0;
  m_nDecodedSlots = 0;
  const SDivxContentInfo& info = m_pFile->GetInfo();
  const RECT rect{0, 0, static_cast<LONG>(info.dwWidth), static_cast<LONG>(info.dwHeight)};
  for (int i = 0; i < SLOT_CAPACITY; ++i) {
    SVideoFrameSlot slot;
    if (pDevice->CreateTexture(&slot.pTexture, VIDEO_TEXTURE_WIDTH, VIDEO_TEXTURE_HEIGHT, D3DFMT_X8R8G8B8, 1) !=
            XXX_OK ||
        slot.pTexture == nullptr) {
      return VIDEO_E_OPEN;
    }
    if (slot.pTexture->GetSubTexture(rect, &slot.pSubTexture) != XXX_OK || slot.pSubTexture == nullptr) {
      slot.pSubTexture = nullptr;
      // Listed even without its sub-texture, so that Close still releases the texture.
      m_AllSlots.push_back(slot);
      return VIDEO_E_OPEN;
    }
    m_AllSlots.push_back(slot);
    BYTE* bits = nullptr;
    INT pitch = 0;
    if (LockSlot(slot, &bits, &pitch) != XXX_OK) return VIDEO_E_OPEN;
    for (DWORD y = 0; y < info.dwHeight; ++y) {
      // Rows step by the lock's pitch, not by the clip's width, because the texture is 1024 pixels
      // wide whatever the clip's size.
      std::memset(bits + static_cast<std::ptrdiff_t>(y) * pitch, 0, static_cast<std::size_t>(info.dwWidth) * 4);
    }
    if (slot.pTexture->UnlockRect(0) != XXX_OK) return VIDEO_E_OPEN;
    m_aFreeSlots[m_nFreeSlots++] = slot;
  }
  m_nFramesAdvanced = 0;
  m_qwStartTime = 0;
  m_bStopped = 1;
  return XXX_OK;
}

void CVideoPlayer::Restart() {
  // Takes the top free slot: after Open the free count falls from 2 to 1, leaving one slot for
  // DecodeFrame.
  if (m_nFreeSlots > 0) m_ShownSlot = m_aFreeSlots[--m_nFreeSlots];
  if (m_pAudioClock != nullptr) {
    m_pAudioClock->qwStartTime = XxxGetTimeUs();
    if (m_pAudioClock->pVoice != nullptr && m_pAudioClock->pSample != nullptr) {
      SPlayParams params;
      params.fVolume = 1.0f;
      params.bLoop = 0;
      params.bLoopDependOnTime = 0;
      params.fMinDistance = 1.0f;
      params.fMaxDistance = 100.0f;
      params.bMuteAtMaxDistance = 1;
      params.dwStartTime = 0;
      m_pAudioClock->pVoice->PlaySample(m_pAudioClock->pSample, params, 1.0f);
    }
  }
  m_qwStartTime = XxxGetTimeUs();
  m_bStopped = 0;
  // DecodeFrame does nothing while this is 0, so the first decoded picture depends on it.
  m_nFramesWaiting = 1;
}

ULONGLONG CVideoPlayer::GetTime() {
  if (m_pAudioClock != nullptr && m_pAudioClock->pVoice != nullptr && m_pAudioClock->pVoice->IsPlaying()) {
    const double played = m_pAudioClock->pVoice->GetPlayTime();
    // Written as a negated test so that NaN gives 0 as well.
    if (!(played > 0.0)) return 0;
    return static_cast<ULONGLONG>(static_cast<DWORD>(XxxDoubleToInt(std::min(played, 2147483647.0))));
  }
  const ULONGLONG now = XxxGetTimeUs();
  // A clock reading before the start gives 0, where the unsigned difference would wrap to a huge
  // time.
  return now >= m_qwStartTime ? now - m_qwStartTime : 0;
}

DWORD CVideoPlayer::DecodeFrame() {
  // XXX_OK here means only that there was nothing to do, not that a frame was decoded.
  if (m_nFramesWaiting == 0 || m_pFile == nullptr || m_nFreeSlots == 0 || m_nDecodedSlots >= SLOT_CAPACITY) {
    return XXX_OK;
  }
  DivxDoFrame(m_pFile->GetHandle());
  const SVideoFrameSlot slot = m_aFreeSlots[m_nFreeSlots - 1];
  BYTE* bits = nullptr;
  INT pitch = 0;
  const DWORD locked = LockSlot(slot, &bits, &pitch);
  // A refused lock leaves the slot free and the frame waiting.
  if (locked != XXX_OK) return locked;
  --m_nFreeSlots;
  const SDivxContentInfo& info = m_pFile->GetInfo();
  const std::size_t rowBytes = static_cast<std::size_t>(info.dwWidth) * 4;
  const BYTE* source = m_pFile->GetVideoBuffer();
  for (DWORD y = 0; y < info.dwHeight; ++y) {
    CopyPictureRow(bits + static_cast<std::ptrdiff_t>(y) * pitch, source + y * rowBytes, rowBytes);
  }
  // The fence comes before the unlock, so the streamed rows are complete by the time the texture
  // is handed back.
  FinishPictureRows();
  slot.pTexture->UnlockRect(0);
  m_aDecodedSlots[m_nDecodedSlots++] = slot;
  --m_nFramesWaiting;
  return XXX_OK;
}

CW3Texture* CVideoPlayer::Update(BYTE* pbNewFrame) {
  if (m_bStopped != 0 || m_pFile == nullptr) return m_ShownSlot.pSubTexture;
  const SDivxContentInfo& info = m_pFile->GetInfo();
  const double frameTime = 1000000.0 / info.dFrameRate;
  const double due = std::min(static_cast<double>(GetTime()) / frameTime, 2147483647.0);
  // Frames due by now minus frames already advanced. At 25 frames a second a frame lasts 40000
  // microseconds; at 200000 microseconds 5 are due, and with 3 advanced n is 2.
  const LONGLONG n = static_cast<LONGLONG>(XxxDoubleToInt(due)) - static_cast<LONGLONG>(m_nFramesAdvanced);
  if (pbNewFrame != nullptr) *pbNewFrame = 0;
  // A frame is due but none was decoded (its lock was refused): the shown
  // one stays and the frame stays due.
  if (n >= 1 && m_nDecodedSlots > 0) {
    // One decode is requested however many frames were due, so late ones are passed over.
    ++m_nFramesWaiting;
    if (pbNewFrame != nullptr) *pbNewFrame = 1;
    // The old picture goes in at the bottom of the free list while DecodeFrame takes from the top,
    // so the slot shown last is reused last. There is room for it, because a decoded slot is not
    // in the free list.
    for (int i = m_nFreeSlots; i > 0; --i) m_aFreeSlots[i] = m_aFreeSlots[i - 1];
    m_aFreeSlots[0] = m_ShownSlot;
    ++m_nFreeSlots;
    m_ShownSlot = m_aDecodedSlots[0];
    for (int i = 1; i < m_nDecodedSlots; ++i) m_aDecodedSlots[i - 1] = m_aDecodedSlots[i];
    --m_nDecodedSlots;
    const HDIVXFILE file = m_pFile->GetHandle();
    // A lag of up to three frames is stepped through one at a time; a longer one jumps. With 10
    // advanced and n = 5 the target is frame 15.
    if (n <= 3) {
      for (LONGLONG i = 0; i < n; ++i) DivxNextFrame(file);
    } else {
      DivxGotoFrame(file, static_cast<DWORD>(m_nFramesAdvanced + n));
    }
    m_nFramesAdvanced += static_cast<DWORD>(n);
  }
  // A clip with a frame count of 0 passes this test at its first Update.
  if (static_cast<LONGLONG>(m_nFramesAdvanced) >= info.nFrameCount) m_bStopped = 1;
  return m_ShownSlot.pSubTexture;
}

void CVideoPlayer::Pause() {
  if (m_pAudioClock != nullptr && m_pAudioClock->pVoice != nullptr) m_pAudioClock->pVoice->Stop();
  m_bStopped = 1;
}

void CVideoPlayer::Close() {
  if (m_pAudioClock != nullptr && m_pAudioClock->pVoice != nullptr) m_pAudioClock->pVoice->Stop();
  // The free, decoded and shown slots are copies of entries in this list, so releasing through it
  // alone drops each reference once.
  for (const SVideoFrameSlot& slot : m_AllSlots) {
    if (slot.pSubTexture != nullptr) slot.pSubTexture->Release();
    if (slot.pTexture != nullptr) slot.pTexture->Release();
  }
  m_AllSlots.clear();
  m_nFreeSlots = 0;
  m_nDecodedSlots = 0;
  m_ShownSlot = SVideoFrameSlot();
  delete m_pFile;
  m_pFile = nullptr;
  delete m_pAudioClock;
  m_pAudioClock = nullptr;
  m_nFramesWaiting = 0;
  m_bStopped = 1;
}

}  // namespace se
