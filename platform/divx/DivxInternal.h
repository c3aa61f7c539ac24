// What the media library's front and its backends share: the open clip's
// common part, which the backends extend.
#pragma once

#include "platform/divx/DivxMediaLib.h"

struct SDivxClip {
  virtual ~SDivxClip() = default;
  // The calls on an open clip, answered by its backend.
  virtual DWORD GetContentInfo(SDivxContentInfo* pInfo) = 0;
  virtual DWORD SetVideoBuffer(BYTE* pBuffer) = 0;
  virtual DWORD SetAudioBuffer(BYTE* pBuffer) = 0;
  virtual DWORD ModeSet(DWORD dwMode) = 0;
  virtual DWORD SetOutputVideoFormat(DWORD dwFormat) = 0;
  virtual DWORD DoFrame() = 0;
  virtual DWORD NextFrame() = 0;
  virtual DWORD GotoFrame(DWORD dwFrame) = 0;

  DWORD dwLastError = DIVX_OK;
};

// The real backend's opening; null with the reason in *pdwError.
SDivxClip* XxxDivxOpenRealClip(const char* pszName, DWORD* pdwError);
