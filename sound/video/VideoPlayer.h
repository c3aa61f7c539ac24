// The movie clip player: decodes a clip's frames into a pair of 1024 x 512
// textures that a screen draws, in step with the soundtrack voice's playing
// time or, without one, with the microsecond clock. One texture is shown
// while the other receives the next decoded frame; frames that are late
// are skipped, not decoded.
//
// A screen's loop: Open, Restart, then once a pass DecodeFrame and Update
// (redraw with a new frame) until IsStopped, then Close.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "sound/video/DivxFile.h"

class CW3Device;
class CW3Texture;

namespace se {

class CVoice;
class CSampleData;

inline constexpr DWORD VIDEO_E_OPEN = 0x80049009u;

// One texture and its sub-texture of the clip's rectangle.
struct SVideoFrameSlot {
  CW3Texture* pTexture = nullptr;
  CW3Texture* pSubTexture = nullptr;
};

// The soundtrack: its voice and sample (neither owned) and when it
// started, in microseconds.
struct SVideoAudioClock {
  CVoice* pVoice = nullptr;
  CSampleData* pSample = nullptr;
  ULONGLONG qwStartTime = 0;
};

class CVideoPlayer {
 public:
  static constexpr int SLOT_CAPACITY = 2;
  static constexpr std::size_t SLOT_LIST_GROWTH = 32;

  CVideoPlayer();
  CVideoPlayer(const CVideoPlayer&) = delete;
  CVideoPlayer& operator=(const CVideoPlayer&) = delete;
  ~CVideoPlayer();

  // XXX_OK, or VIDEO_E_OPEN on any failure (the slots made so far stay
  // listed for Close). The soundtrack plays only when both voice and
  // sample are given.
  DWORD Open(const char* pszName, CW3Device* pDevice, CVoice* pVoice, CSampleData* pSample);
  // Starts playback: a cleared picture is shown, the soundtrack starts,
  // the clock starts and one frame waits to be decoded.
  void Restart();
  // Decodes the waiting frame into a free slot; the texture lock's result
  // when it is refused (the slot stays free and the frame waiting).
  DWORD DecodeFrame();
  // The sub-texture to show; *pbNewFrame is set when it changed since the
  // last call (untouched while stopped).
  CW3Texture* Update(BYTE* pbNewFrame);
  // Microseconds since Restart: the soundtrack's playing time while it
  // plays, else the microsecond clock.
  ULONGLONG GetTime();
  void Pause();
  // Stops the soundtrack, releases every slot, closes the clip and drops
  // the soundtrack's clock.
  void Close();

  bool IsStopped() const { return m_bStopped != 0; }
  DWORD GetWidth() const { return m_pFile != nullptr ? m_pFile->GetInfo().dwWidth : 0; }
  DWORD GetHeight() const { return m_pFile != nullptr ? m_pFile->GetInfo().dwHeight : 0; }
  DWORD GetFramesAdvanced() const { return m_nFramesAdvanced; }
  DWORD GetFramesWaiting() const { return m_nFramesWaiting; }
  int GetFreeSlotCount() const { return m_nFreeSlots; }
  int GetDecodedSlotCount() const { return m_nDecodedSlots; }
  const CDivxFile* GetFile() const { return m_pFile; }

 private:
  // Locks the clip's rectangle of the slot's texture and hands out its
  // rows.
  DWORD LockSlot(const SVideoFrameSlot& slot, BYTE** ppBits, INT* pnPitch);

  SVideoFrameSlot m_aFreeSlots[SLOT_CAPACITY];
  int m_nFreeSlots = 0;
  SVideoFrameSlot m_aDecodedSlots[SLOT_CAPACITY];
  int m_nDecodedSlots = 0;
  SVideoFrameSlot m_ShownSlot;
  std::vector<SVideoFrameSlot> m_AllSlots;
  CDivxFile* m_pFile = nullptr;
  SVideoAudioClock* m_pAudioClock = nullptr;
  DWORD m_nFramesAdvanced = 0;
  ULONGLONG m_qwStartTime = 0;
  BYTE m_bStopped = 0;
  DWORD m_nFramesWaiting = 0;
};

}  // namespace se
