/*
 * Opens a movie clip through the DivX library and owns the two buffers it decodes into. Open
 * checks the clip's info first, then sets the video mode and pixel format, and hands the buffers
 * over last. Each failure once the handle exists goes through Close, so a failed Open leaves the
 * object closed.
 */
#include "sound/video/DivxFile.h"

#include <cmath>
#include <new>

namespace se {

namespace {

bool FitsTheTextures(const SDivxContentInfo& info) {
  return info.dwWidth > 0 && info.dwHeight > 0 && info.dwWidth <= VIDEO_TEXTURE_WIDTH &&
         info.dwHeight <= VIDEO_TEXTURE_HEIGHT && std::isfinite(info.dFrameRate) && info.dFrameRate > 0.0 &&
         info.nFrameCount >= 0;
}

}  // namespace

bool CDivxFile::Open(const char* pszName) {
  Close();
  // Close leaves this text alone, so a refusal stays readable after the failed Open until the next
  // Open clears it.
  m_szError[0] = '\0';
  if (DivxSetNumAudVidBuffers(AUDIO_BUFFERS, VIDEO_BUFFERS, AUDIO_BUFFER_BYTES) != DIVX_OK) return false;
  m_hFile = OpenDivxFile(pszName);
  if (m_hFile == nullptr) return false;
  SDivxContentInfo info;
  if (DivxGetContentInfo(m_hFile, &info) != DIVX_OK || !FitsTheTextures(info)) {
    Close();
    return false;
  }
  m_Info = info;
  if (DivxModeSet(m_hFile, DIVX_MODE_VIDEO) != DIVX_OK) {
    // The text is fetched before Close, which gives up the handle needed to ask for it.
    DivxFormatErrorMessage(DivxGetLastError(m_hFile), m_szError, DIVX_ERROR_TEXT_LENGTH);
    Close();
    return false;
  }
  if (DivxSetOutputVideoFormat(m_hFile, DIVX_OUTPUT_X8R8G8B8) != DIVX_OK) {
    Close();
    return false;
  }
  const std::size_t videoBytes = static_cast<std::size_t>(m_Info.dwWidth) * m_Info.dwHeight * 4;
  m_pVideoBuffer = new (std::nothrow) BYTE[videoBytes]();
  m_pAudioBuffer = new (std::nothrow) BYTE[AUDIO_BUFFER_BYTES];
  if (m_pVideoBuffer == nullptr || m_pAudioBuffer == nullptr ||
      DivxSetVideoBuffer(m_hFile, m_pVideoBuffer) != DIVX_OK ||
      DivxSetAudioBuffer(m_hFile, m_pAudioBuffer) != DIVX_OK) {
    Close();
    return false;
  }
  return true;
}

void CDivxFile::Close() {
  if (m_hFile != nullptr) {
    DivxSetVideoBuffer(m_hFile, nullptr);
    CloseDivxFile(m_hFile);
    m_hFile = nullptr;
  }
  // Freed only after the clip is closed, since the library was given both pointers; nulling them
  // makes a second Close harmless.
  delete[] m_pVideoBuffer;
  delete[] m_pAudioBuffer;
  m_pVideoBuffer = nullptr;
  m_pAudioBuffer = nullptr;
  m_Info = SDivxContentInfo();
}

}  // namespace se
