// The DirectSound 8 types, records, constants and results that the sound
// device uses, with the interface's own numeric values and field order.
#pragma once

#include "platform/d3d9/D3D9Types.h"  // S_OK, E_FAIL, SUCCEEDED, FAILED
#include "platform/win32/Win32Types.h"

// ---------------------------------------------------------------------------
// Results.

inline constexpr HRESULT XxxMakeDSoundResult(DWORD code) { return static_cast<HRESULT>(0x88780000u | code); }

inline constexpr HRESULT DS_OK = 0;
// The code goes in the low bits: 10 is 0x0A, which gives 0x8878000A. The top bit makes the HRESULT
// negative, so FAILED sees it as an error.
inline constexpr HRESULT DSERR_ALLOCATED = XxxMakeDSoundResult(10);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = XxxMakeDSoundResult(30);
// This one and the others written out in full are the general COM and Win32 results, not codes of
// DirectSound's own 0x8878 range, so they must not go through XxxMakeDSoundResult.
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_INVALIDCALL = XxxMakeDSoundResult(50);
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = XxxMakeDSoundResult(70);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_BADFORMAT = XxxMakeDSoundResult(100);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_NODRIVER = XxxMakeDSoundResult(120);
inline constexpr HRESULT DSERR_BUFFERLOST = XxxMakeDSoundResult(150);
inline constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// The codes above are written in decimal and the results here in hexadecimal: 150 is 0x96 and 50
// is 0x32. A code entered in the wrong base fails to compile here.
static_assert(DSERR_BUFFERLOST == static_cast<HRESULT>(0x88780096u));
static_assert(DSERR_INVALIDCALL == static_cast<HRESULT>(0x88780032u));
static_assert(DSERR_BADFORMAT == static_cast<HRESULT>(0x88780064u));
static_assert(DSERR_NODRIVER == static_cast<HRESULT>(0x88780078u));

// ---------------------------------------------------------------------------
// Constants.

// Cooperative levels.
inline constexpr DWORD DSSCL_NORMAL = 0x1;
// The levels are numbers, not bits. EXCLUSIVE (3) contains the bits of both NORMAL and PRIORITY,
// so compare a level as a whole instead of masking it.
inline constexpr DWORD DSSCL_PRIORITY = 0x2;
inline constexpr DWORD DSSCL_EXCLUSIVE = 0x3;
inline constexpr DWORD DSSCL_WRITEPRIMARY = 0x4;

// Buffer capabilities (DSBUFFERDESC::dwFlags).
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
// Each capability is a bit of its own, so a description can combine them with a bitwise or.
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr DWORD DSBCAPS_STICKYFOCUS = 0x00004000;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;

// A flag for starting playback. Its value equals DSBSTATUS_PLAYING, not DSBSTATUS_LOOPING, so play
// flags and status bits can't stand in for each other.
inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
// A looping buffer that is playing reports this together with DSBSTATUS_PLAYING, which makes 0x5;
// test the bits singly.
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

inline constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

// Volume is attenuation in hundredths of a decibel: -10000 is -100 dB, and the maximum of 0 is the
// sound unchanged, so nothing can be amplified.
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
// Pan uses the same hundredths of a decibel. The sign picks the side that stays at full level, and
// the other side is lowered by up to 100 dB.
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_CENTER = 0;
inline constexpr LONG DSBPAN_RIGHT = 10000;

inline constexpr DWORD DSBSIZE_MIN = 4;
// 268,435,455 bytes, one less than 256 MiB.
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// 3-D settings take effect at once (the only mode this layer takes).
inline constexpr DWORD DS3D_IMMEDIATE = 0x00000000;
inline constexpr DWORD DS3D_DEFERRED = 0x00000001;

// The modes are exclusive values, and NORMAL is 0, so a mode has to be compared with ==; a bit
// test could never find NORMAL.
inline constexpr DWORD DS3DMODE_NORMAL = 0x00000000;
inline constexpr DWORD DS3DMODE_HEADRELATIVE = 0x00000001;
inline constexpr DWORD DS3DMODE_DISABLE = 0x00000002;

inline constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
// Far enough that attenuation by distance practically never stops unless a nearer limit is set.
inline constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;
inline constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
inline constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
inline constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
inline constexpr float DS3D_MINROLLOFFFACTOR = 0.0f;
inline constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
inline constexpr float DS3D_MINDOPPLERFACTOR = 0.0f;
inline constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;

// DSCAPS::dwFlags.
inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x00000001;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x00000002;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x00000004;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x00000008;
inline constexpr DWORD DSCAPS_CONTINUOUSRATE = 0x00000010;
// The secondary bits are the four mono, stereo, 8-bit and 16-bit primary bits moved up by eight:
// 0x1 becomes 0x100 and 0x8 becomes 0x800.
inline constexpr DWORD DSCAPS_SECONDARYMONO = 0x00000100;
inline constexpr DWORD DSCAPS_SECONDARYSTEREO = 0x00000200;
inline constexpr DWORD DSCAPS_SECONDARY8BIT = 0x00000400;
inline constexpr DWORD DSCAPS_SECONDARY16BIT = 0x00000800;

inline constexpr WORD WAVE_FORMAT_PCM = 1;

// ---------------------------------------------------------------------------
// Identifiers.

inline constexpr bool XxxSameGuid(const GUID& a, const GUID& b) {
  // Compares field by field and not with memcmp, so that the function can be evaluated at compile
  // time.
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// {DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03}: the default playback device.
inline constexpr GUID DSDEVID_DefaultPlayback = {0xDEF00000, 0x9C6D, 0x47ED,
                                                 {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
// The null algorithm identifier: the default 3-D algorithm.
inline constexpr GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The three interface identifiers differ only in the last byte of Data1 (0x84, 0x85, 0x86), so a
// comparison must include that field.
inline constexpr GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE,
                                                {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DListener = {0x279AFA84, 0x4981, 0x11CE,
                                                    {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE,
                                                  {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// ---------------------------------------------------------------------------
// Records.

// The sample format, in its 18-byte packed layout.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  // The fields up to here take 4 bytes, so this one would be aligned even without packing. What
  // the packing removes is the 2 bytes of padding after cbSize, which would make the record 20
  // bytes.
  DWORD nSamplesPerSec;
  // For PCM this is nSamplesPerSec times nBlockAlign: 44,100 Hz in 16-bit stereo gives 44,100 * 4
  // = 176,400.
  DWORD nAvgBytesPerSec;
  // For PCM the bytes of one sample across all channels: 2 channels * 16 bits / 8 = 4.
  WORD nBlockAlign;
  WORD wBitsPerSample;
  // The number of extra format bytes that follow the record; plain PCM has none.
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;

// A buffer's description. dwSize must be sizeof(DSBUFFERDESC) (40 bytes on
// this 64-bit build, where the pointer is 8 bytes).
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  // Four DWORDs put this pointer at offset 16, already aligned to 8. With the 16-byte GUID after
  // it the size comes to 40 with no padding.
  WAVEFORMATEX* lpwfxFormat;
  GUID guid3DAlgorithm;
};

// The device's capabilities. dwSize must be sizeof(DSCAPS).
struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
// Twenty-four DWORDs of 4 bytes each. Adding or dropping a field breaks the size that callers put
// in dwSize.
static_assert(sizeof(DSCAPS) == 96);
