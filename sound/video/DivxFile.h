// One open movie clip of the media library, with the buffers it decodes
// into: the video buffer (width x height x 4 bytes) and the audio buffer.
#pragma once

#include "platform/divx/DivxMediaLib.h"
#include "platform/win32/Win32Types.h"

namespace se {

// The frame textures' size: the largest clip picture the player shows.
inline constexpr DWORD VIDEO_TEXTURE_WIDTH = 1024;
inline constexpr DWORD VIDEO_TEXTURE_HEIGHT = 512;

class CDivxFile {
 public:
  static constexpr DWORD AUDIO_BUFFER_BYTES = 10485760;
  static constexpr DWORD AUDIO_BUFFERS = 20;
  static constexpr DWORD VIDEO_BUFFERS = 20;

  CDivxFile() = default;
  CDivxFile(const CDivxFile&) = delete;
  CDivxFile& operator=(const CDivxFile&) = delete;
  ~CDivxFile() { Close(); }

  // Opens the clip, failing (false) at the first refusal; what was made
  // so far is given back. A clip whose picture does not fit the frame
  // textures, has no pixels, no positive finite frame rate or a negative
  // frame count is refused before its buffers are allocated.
  bool Open(const char* pszName);
  // Takes the video buffer back from the library, closes the clip and
  // frees both buffers; nothing when closed.
  void Close();

  bool IsOpen() const { return m_hFile != nullptr; }
  HDIVXFILE GetHandle() const { return m_hFile; }
  const SDivxContentInfo& GetInfo() const { return m_Info; }
  const BYTE* GetVideoBuffer() const { return m_pVideoBuffer; }
  // The text of the library's last refusal that Open fetched (empty when
  // none).
  const char* GetErrorText() const { return m_szError; }

 private:
  HDIVXFILE m_hFile = nullptr;
  SDivxContentInfo m_Info;
  BYTE* m_pVideoBuffer = nullptr;
  BYTE* m_pAudioBuffer = nullptr;
  char m_szError[DIVX_ERROR_TEXT_LENGTH] = {};
};

}  // namespace se
