// The media library of the movie clips: thirteen calls that open a clip,
// report its picture size, frame rate and frame count, and decode its
// pictures one at a time into a buffer of 32-bit pixels (blue, green, red,
// unused: the X8R8G8B8 layout) in rows of width x 4 bytes.
//
// Two backends, chosen at start-up: the real one decodes MPEG-4 Part 2
// video in AVI files (libavformat, libavcodec and libswscale); the fake one
// plays a scripted clip of plain-coloured frames and logs every call, for
// tests.
//
// Clips are never opened by the decoding library itself: the real backend
// asks the clip opener (DivxSetClipOpener) for the clip's bytes and reads
// them through a callback of its own, with the demuxer limited to AVI and
// the decoder to MPEG-4 Part 2. Without an opener no clip opens.
//
// Every call answers DIVX_OK (0) on success unless stated.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// Results of the calls.
inline constexpr DWORD DIVX_OK = 0;
inline constexpr DWORD DIVX_E_HANDLE = 1;      // no open clip
inline constexpr DWORD DIVX_E_ARGUMENT = 2;    // a value out of range
inline constexpr DWORD DIVX_E_MODE = 3;        // a mode or output format the library does not have
inline constexpr DWORD DIVX_E_NOBUFFER = 4;    // no video buffer to decode into
inline constexpr DWORD DIVX_E_DECODE = 5;      // the picture could not be decoded
inline constexpr DWORD DIVX_E_ENDOFCLIP = 6;   // beyond the clip's last frame
inline constexpr DWORD DIVX_E_MEMORY = 7;      // out of memory
inline constexpr DWORD DIVX_E_FORMAT = 8;      // not an AVI clip of MPEG-4 Part 2 video
inline constexpr DWORD DIVX_E_REFUSED = 9;     // refused by the fake backend's script
inline constexpr DWORD DIVX_E_NOFILE = 10;     // the opener has no such clip

// The one mode (decode video) and the one output format (X8R8G8B8).
inline constexpr DWORD DIVX_MODE_VIDEO = 1;
inline constexpr DWORD DIVX_OUTPUT_X8R8G8B8 = 1;

// The largest picture the real backend decodes, in each direction.
inline constexpr DWORD DIVX_MAX_PICTURE_SIDE = 4096;

// The length of the error text buffer, with its terminating zero.
inline constexpr DWORD DIVX_ERROR_TEXT_LENGTH = 1024;

struct SDivxContentInfo {
  DWORD dwWidth = 0;
  DWORD dwHeight = 0;
  double dFrameRate = 0.0;  // frames a second
  INT nFrameCount = 0;
};

struct SDivxClip;
using HDIVXFILE = SDivxClip*;

// The bytes of one clip, handed out by the opener; pfnRelease (when given)
// is called with pContext once the clip is closed.
struct SDivxClipBytes {
  const BYTE* pData = nullptr;
  std::size_t nSize = 0;
  void (*pfnRelease)(void* pContext) = nullptr;
  void* pContext = nullptr;
};
// Fills bytes for the name and answers TRUE, or FALSE when it has no such
// clip.
using PFN_DIVXOPENCLIP = BOOL (*)(const char* pszName, SDivxClipBytes* pBytes);
void DivxSetClipOpener(PFN_DIVXOPENCLIP pfnOpener);
PFN_DIVXOPENCLIP DivxGetClipOpener();

// The library's calls.
// Buffer counts and the audio buffer's size: accepted when each is above 0.
DWORD DivxSetNumAudVidBuffers(DWORD dwAudioBuffers, DWORD dwVideoBuffers, DWORD dwAudioBytes);
// The clip of that name through the clip opener; null on any failure (the
// reason through DivxGetLastError(nullptr)).
HDIVXFILE OpenDivxFile(const char* pszName);
DWORD DivxGetContentInfo(HDIVXFILE hFile, SDivxContentInfo* pInfo);
DWORD DivxModeSet(HDIVXFILE hFile, DWORD dwMode);
DWORD DivxSetOutputVideoFormat(HDIVXFILE hFile, DWORD dwFormat);
// The buffer of width x height x 4 bytes each decoded picture lands in;
// null takes it back.
DWORD DivxSetVideoBuffer(HDIVXFILE hFile, BYTE* pBuffer);
// Taken and kept; the clip's own sound is not decoded.
DWORD DivxSetAudioBuffer(HDIVXFILE hFile, BYTE* pBuffer);
// Decodes the picture at the clip's current frame into the video buffer.
DWORD DivxDoFrame(HDIVXFILE hFile);
// Advances the current frame by one.
DWORD DivxNextFrame(HDIVXFILE hFile);
// Makes the frame the current one: the real backend seeks to the key frame
// at or before it and decodes forward to it.
DWORD DivxGotoFrame(HDIVXFILE hFile, DWORD dwFrame);
// The result of the clip's last call that failed (0 when none has); with a
// null handle, that of the last OpenDivxFile.
DWORD DivxGetLastError(HDIVXFILE hFile);
// The text of a result, cut to fit dwLength characters with the
// terminating zero; the number of characters written without it.
DWORD DivxFormatErrorMessage(DWORD dwError, char* pszBuffer, DWORD dwLength);
DWORD CloseDivxFile(HDIVXFILE hFile);

// ---------------------------------------------------------------------------
// Backends.

enum class EXxxDivxBackend {
  Real,  // libavformat, libavcodec and libswscale (the default)
  Fake,  // the scripted clip below
};
void XxxSetDivxBackend(EXxxDivxBackend backend);
EXxxDivxBackend XxxGetDivxBackend();

// The fake backend's clip: every name opens it. Frame k is one plain
// colour, pColours[k] when given for k, else XxxDivxFakeColour(k); with
// bNumberedPixels, pixel i of the picture (row by row) holds that colour
// plus i instead, so that every pixel of a row differs.
// nRefuseStep makes one step of a clip's opening fail: 1 the buffer counts,
// 2 the opening, 3 the content information, 4 the mode, 5 the output
// format, 6 the video buffer, 7 the audio buffer (0: none).
struct SXxxDivxFakeScript {
  DWORD dwWidth = 96;
  DWORD dwHeight = 64;
  double dFrameRate = 30.0;
  INT nFrameCount = 12;
  std::vector<DWORD> colours;
  int nRefuseStep = 0;
  bool bNumberedPixels = false;
};
DWORD XxxDivxFakeColour(INT frame);
void XxxDivxFakeSetScript(const SXxxDivxFakeScript& script);
// The fake backend's log of calls since the last clear, one text a call:
// "DivxNextFrame", "DivxGotoFrame(6)", "DivxDoFrame(3)" (the frame
// decoded), ...
std::vector<std::string> XxxDivxFakeCalls();
void XxxDivxFakeClearCalls();
// The script to its defaults and the log emptied.
void XxxDivxFakeRestoreDefaults();
// Clips of any backend open now (for leak checks in tests).
int XxxDivxOpenClipCount();
