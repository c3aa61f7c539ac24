// The media library's front: the backend choice, the calls on a handle, the
// error texts and the fake backend.
#include "platform/divx/DivxMediaLib.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/divx/DivxInternal.h"

namespace {

// Read again by each OpenDivxFile and DivxSetNumAudVidBuffers, so a switch steers later calls
// only; a clip already open keeps answering through its own virtual methods.
std::atomic<EXxxDivxBackend> g_DivxBackend{EXxxDivxBackend::Real};
std::atomic<PFN_DIVXOPENCLIP> g_pfnDivxOpener{nullptr};
// Each OpenDivxFile overwrites this, a success with DIVX_OK, because a failed opening leaves no
// clip whose dwLastError could hold the reason.
std::atomic<DWORD> g_dwDivxOpenError{DIVX_OK};
std::atomic<int> g_nDivxOpenClips{0};

// The fake backend's script and log.
std::mutex g_DivxFakeMutex;
SXxxDivxFakeScript g_DivxFakeScript;
std::vector<std::string> g_DivxFakeCalls;

// The mutex is not recursive, so neither this nor FakeScript may be called by code that already
// holds it.
void FakeLog(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  g_DivxFakeCalls.push_back(text);
}

// Hands out a copy, so the caller can go on reading it without the lock while another thread sets
// a new script.
SXxxDivxFakeScript FakeScript() {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  return g_DivxFakeScript;
}

struct SDivxFakeClip final : SDivxClip {
  explicit SDivxFakeClip(const SXxxDivxFakeScript& script) : script(script) {}

  // Logs before it decides, so a refused call still shows in the log. With nRefuseStep 4, for
  // example, ModeSet is logged and then answers DIVX_E_REFUSED, while GetContentInfo (step 3) goes
  // through.
  DWORD Step(int step, const char* text) {
    FakeLog(text);
    return script.nRefuseStep == step ? DIVX_E_REFUSED : DIVX_OK;
  }
  DWORD GetContentInfo(SDivxContentInfo* pInfo) override {
    if (Step(3, "DivxGetContentInfo") != DIVX_OK) return DIVX_E_REFUSED;
    pInfo->dwWidth = script.dwWidth;
    pInfo->dwHeight = script.dwHeight;
    pInfo->dFrameRate = script.dFrameRate;
    pInfo->nFrameCount = script.nFrameCount;
    return DIVX_OK;
  }
  DWORD ModeSet(DWORD dwMode) override {
    if (Step(4, "DivxModeSet") != DIVX_OK) return DIVX_E_REFUSED;
    return dwMode == DIVX_MODE_VIDEO ? DIVX_OK : DIVX_E_MODE;
  }
  DWORD SetOutputVideoFormat(DWORD dwFormat) override {
    if (Step(5, "DivxSetOutputVideoFormat") != DIVX_OK) return DIVX_E_REFUSED;
    return dwFormat == DIVX_OUTPUT_X8R8G8B8 ? DIVX_OK : DIVX_E_MODE;
  }
  DWORD SetVideoBuffer(BYTE* pBuffer) override {
    if (Step(pBuffer != nullptr ? 6 : 0, pBuffer != nullptr ? "DivxSetVideoBuffer" : "DivxSetVideoBuffer(null)") !=
        DIVX_OK) {
      return DIVX_E_REFUSED;
    }
    // Only the pointer is kept: the memory stays the caller's and must outlive every DoFrame that
    // writes to it.
    pVideo = pBuffer;
    return DIVX_OK;
  }
  DWORD SetAudioBuffer(BYTE* pBuffer) override { return Step(7, "DivxSetAudioBuffer"); }
  DWORD DoFrame() override {
    FakeLog("DivxDoFrame(" + std::to_string(nCurrent) + ")");
    // The buffer is tested before the position, so a clip without one answers DIVX_E_NOBUFFER even
    // past its end. Drawing does not advance nCurrent; calling again paints the same frame.
    if (pVideo == nullptr) return DIVX_E_NOBUFFER;
    if (nCurrent >= script.nFrameCount) return DIVX_E_ENDOFCLIP;
    // The script's colours may cover fewer frames than nFrameCount: with two given, frames 0 and 1
    // use them and frame 2 takes XxxDivxFakeColour(2).
    const DWORD colour = static_cast<std::size_t>(nCurrent) < script.colours.size()
                             ? script.colours[static_cast<std::size_t>(nCurrent)]
                             : XxxDivxFakeColour(nCurrent);
    const std::size_t pixels = static_cast<std::size_t>(script.dwWidth) * script.dwHeight;
    for (std::size_t i = 0; i < pixels; ++i) {
      // At the default width of 96, pixel 96 starts the second row and holds colour + 96. The sum
      // runs over the whole DWORD, so a carry out of the lowest byte changes the next one.
      const DWORD pixel = script.bNumberedPixels ? colour + static_cast<DWORD>(i) : colour;
      // Copied bytewise because a BYTE buffer need not be aligned for DWORD. Rows follow each
      // other without padding, so the default 96 x 64 picture fills 24,576 bytes.
      std::memcpy(pVideo + i * 4, &pixel, 4);
    }
    return DIVX_OK;
  }
  DWORD NextFrame() override {
    FakeLog("DivxNextFrame");
    ++nCurrent;
    // Stepping just past the last frame still succeeds. With 12 frames, the step from 11 to 12
    // answers DIVX_OK, DoFrame at 12 answers DIVX_E_ENDOFCLIP, and so does the step to 13.
    return nCurrent <= script.nFrameCount ? DIVX_OK : DIVX_E_ENDOFCLIP;
  }
  DWORD GotoFrame(DWORD dwFrame) override {
    FakeLog("DivxGotoFrame(" + std::to_string(dwFrame) + ")");
    // Capped before the cast: 0xFFFFFFFF would otherwise turn into -1 and pass the test below as a
    // frame inside the clip. The position moves even when the answer is DIVX_E_ENDOFCLIP.
    nCurrent = static_cast<INT>(std::min<DWORD>(dwFrame, 0x7FFFFFFF));
    return nCurrent < script.nFrameCount ? DIVX_OK : DIVX_E_ENDOFCLIP;
  }

  // The clip's own copy, taken at opening, so a script set later changes only clips opened after
  // it.
  SXxxDivxFakeScript script;
  BYTE* pVideo = nullptr;
  INT nCurrent = 0;
};

// The result of a call on a clip, kept as its last error when it failed.
DWORD Note(HDIVXFILE hFile, DWORD result) {
  // A success leaves the earlier error standing, so a caller may run several calls and ask
  // DivxGetLastError once at the end.
  if (result != DIVX_OK) hFile->dwLastError = result;
  return result;
}

}  // namespace

void DivxSetClipOpener(PFN_DIVXOPENCLIP pfnOpener) { g_pfnDivxOpener.store(pfnOpener); }
PFN_DIVXOPENCLIP DivxGetClipOpener() { return g_pfnDivxOpener.load(); }

DWORD DivxSetNumAudVidBuffers(DWORD dwAudioBuffers, DWORD dwVideoBuffers, DWORD dwAudioBytes) {
  if (g_DivxBackend.load() == EXxxDivxBackend::Fake) {
    FakeLog("DivxSetNumAudVidBuffers(" + std::to_string(dwAudioBuffers) + ", " + std::to_string(dwVideoBuffers) +
            ", " + std::to_string(dwAudioBytes) + ")");
    // Asks the script in force now, as no clip is involved yet, and refuses before the counts are
    // looked at.
    if (FakeScript().nRefuseStep == 1) return DIVX_E_REFUSED;
  }
  // The numbers are only checked here, not stored, and a failure shows in the return value alone,
  // not through DivxGetLastError.
  return dwAudioBuffers > 0 && dwVideoBuffers > 0 && dwAudioBytes > 0 ? DIVX_OK : DIVX_E_ARGUMENT;
}

HDIVXFILE OpenDivxFile(const char* pszName) {
  SDivxClip* clip = nullptr;
  DWORD error = DIVX_OK;
  if (pszName == nullptr) {
    error = DIVX_E_ARGUMENT;
  } else if (g_DivxBackend.load() == EXxxDivxBackend::Fake) {
    FakeLog(std::string("OpenDivxFile(") + pszName + ")");
    const SXxxDivxFakeScript script = FakeScript();
    if (script.nRefuseStep == 2) {
      error = DIVX_E_REFUSED;
    } else {
      // The nothrow form turns a failed allocation of the clip object into a null that can be
      // reported as DIVX_E_MEMORY.
      clip = new (std::nothrow) SDivxFakeClip(script);
      if (clip == nullptr) error = DIVX_E_MEMORY;
    }
  } else {
    clip = XxxDivxOpenRealClip(pszName, &error);
  }
  g_dwDivxOpenError.store(clip != nullptr ? DIVX_OK : error);
  // Counts successful openings only; CloseDivxFile takes one off for each, so the count returns to
  // 0 when every handle has been closed.
  if (clip != nullptr) g_nDivxOpenClips.fetch_add(1);
  return clip;
}

DWORD DivxGetContentInfo(HDIVXFILE hFile, SDivxContentInfo* pInfo) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  if (pInfo == nullptr) return Note(hFile, DIVX_E_ARGUMENT);
  return Note(hFile, hFile->GetContentInfo(pInfo));
}

DWORD DivxModeSet(HDIVXFILE hFile, DWORD dwMode) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->ModeSet(dwMode));
}

DWORD DivxSetOutputVideoFormat(HDIVXFILE hFile, DWORD dwFormat) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->SetOutputVideoFormat(dwFormat));
}

DWORD DivxSetVideoBuffer(HDIVXFILE hFile, BYTE* pBuffer) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->SetVideoBuffer(pBuffer));
}

DWORD DivxSetAudioBuffer(HDIVXFILE hFile, BYTE* pBuffer) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->SetAudioBuffer(pBuffer));
}

DWORD DivxDoFrame(HDIVXFILE hFile) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->DoFrame());
}

DWORD DivxNextFrame(HDIVXFILE hFile) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->NextFrame());
}

DWORD DivxGotoFrame(HDIVXFILE hFile, DWORD dwFrame) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  return Note(hFile, hFile->GotoFrame(dwFrame));
}

DWORD DivxGetLastError(HDIVXFILE hFile) {
  return hFile != nullptr ? hFile->dwLastError : g_dwDivxOpenError.load();
}

DWORD DivxFormatErrorMessage(DWORD dwError, char* pszBuffer, DWORD dwLength) {
  // Indexed by the DIVX_ result codes, 0 to 10, so the order must follow their values and a new
  // code needs its text at the same place.
  static const char* const kTexts[] = {
      "No error",
      "No clip is open",
      "A value is out of range",
      "The mode or output format is not available",
      "No video buffer was given",
      "The picture could not be decoded",
      "The clip has no frame there",
      "Out of memory",
      "The file is not an AVI clip of MPEG-4 Part 2 video",
      "Refused",
      "No clip of that name",
  };
  if (pszBuffer == nullptr || dwLength == 0) return 0;
  const char* text = dwError < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[dwError] : "Unknown error";
  // One character is held back for the terminating zero, which the test for length 0 above makes
  // possible. Code 9 with dwLength 4 gives "Ref" and the answer 3.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), dwLength - 1);
  std::memcpy(pszBuffer, text, length);
  pszBuffer[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD CloseDivxFile(HDIVXFILE hFile) {
  if (hFile == nullptr) return DIVX_E_HANDLE;
  // Asks the clip's own type, not g_DivxBackend, which may have been switched since the opening;
  // it must come before the delete.
  if (dynamic_cast<SDivxFakeClip*>(hFile) != nullptr) FakeLog("CloseDivxFile");
  delete hFile;
  g_nDivxOpenClips.fetch_sub(1);
  return DIVX_OK;
}

void XxxSetDivxBackend(EXxxDivxBackend backend) { g_DivxBackend.store(backend); }
EXxxDivxBackend XxxGetDivxBackend() { return g_DivxBackend.load(); }

DWORD XxxDivxFakeColour(INT frame) {
  // Twelve well-separated colours, then a walk through the cube.
  static const DWORD kColours[12] = {0x00C02020u, 0x0020C020u, 0x002020C0u, 0x00C0C020u, 0x00C020C0u, 0x0020C0C0u,
                                     0x00E08040u, 0x004080E0u, 0x0080E040u, 0x00404040u, 0x00E0E0E0u, 0x00804000u};
  if (frame >= 0 && frame < 12) return kColours[frame];
  // Unsigned arithmetic wraps harmlessly, and each product keeps its low byte, leaving the top
  // byte 0. Frame 12 gives 444, 1092 and 636, cut to 0xBC, 0x44 and 0x7C: 0x00BC447C.
  const DWORD k = static_cast<DWORD>(frame);
  return ((k * 37u) & 0xFFu) << 16 | ((k * 91u) & 0xFFu) << 8 | ((k * 53u) & 0xFFu);
}

void XxxDivxFakeSetScript(const SXxxDivxFakeScript& script) {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  g_DivxFakeScript = script;
}

std::vector<std::string> XxxDivxFakeCalls() {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  return g_DivxFakeCalls;
}

void XxxDivxFakeClearCalls() {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  g_DivxFakeCalls.clear();
}

void XxxDivxFakeRestoreDefaults() {
  std::lock_guard<std::mutex> lock(g_DivxFakeMutex);
  // Script and log are reset under one lock, so no other thread sees the new script beside the old
  // log.
  g_DivxFakeScript = SXxxDivxFakeScript();
  g_DivxFakeCalls.clear();
}

int XxxDivxOpenClipCount() { return g_nDivxOpenClips.load(); }
