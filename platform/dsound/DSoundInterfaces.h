// The DirectSound 8 interfaces that the sound device calls: plain classes
// with the interface's names, methods and reference counts. Every buffer is
// mixed in software by the layer's mixer (DSoundMixer.h) and played by the
// backend chosen at start-up (DSoundBackend.h).
//
// Threads: every method may be called from any thread. Each call holds the
// layer's lock only for its own bookkeeping; the bytes of a region handed
// out by Lock are written without it, and the mixer plays silence where it
// meets a region that is still locked (DSoundMixer.h).
#pragma once

#include "platform/dsound/DSoundTypes.h"

struct IDirectSoundBuffer;

struct IDirectSound8 {
  virtual ULONG AddRef() = 0;
  // The device and its output stay alive until the last buffer made by it
  // is released as well.
  virtual ULONG Release() = 0;
  // Buffers from a description (dwSize must be sizeof(DSBUFFERDESC), else
  // DSERR_INVALIDPARAM):
  // - the primary buffer: DSBCAPS_PRIMARYBUFFER, alone or with
  //   DSBCAPS_CTRL3D (then it answers for the listener), no bytes and no
  //   format. Its SetFormat sets the output format.
  // - secondary buffers: flags among DSBCAPS_CTRLVOLUME, DSBCAPS_CTRLPAN,
  //   DSBCAPS_CTRL3D, DSBCAPS_GETCURRENTPOSITION2, DSBCAPS_LOCHARDWARE,
  //   DSBCAPS_LOCSOFTWARE, DSBCAPS_STATIC, DSBCAPS_STICKYFOCUS and
  //   DSBCAPS_GLOBALFOCUS (CTRL3D with CTRLPAN, or with a stereo format, is
  //   DSERR_INVALIDPARAM; another flag is DSERR_INVALIDPARAM); DSBSIZE_MIN
  //   to DSBSIZE_MAX bytes (else DSERR_INVALIDPARAM); a PCM format of 8 or
  //   16 bits, 1 or 2 channels, 100 to 192,000 Hz with its block align and
  //   byte rate filled in (else DSERR_BADFORMAT). A new buffer holds
  //   silence, stands at 0, volume 0 and pan 0.
  // outer must be null (else DSERR_NOAGGREGATION).
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) = 0;
  // dwSize must be sizeof(DSCAPS). Every buffer is mixed in software: the
  // hardware counts (free mixing and 3-D buffers among them) are 0.
  virtual HRESULT GetCaps(DSCAPS* caps) = 0;
  // DSSCL_NORMAL, DSSCL_PRIORITY or DSSCL_EXCLUSIVE; any window, null
  // included. The primary's SetFormat needs DSSCL_PRIORITY or above.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;

 protected:
  virtual ~IDirectSound8() = default;
};

struct IDirectSoundBuffer {
  // IID_IDirectSoundBuffer: the buffer itself. IID_IDirectSound3DListener:
  // a primary buffer made with DSBCAPS_CTRL3D. IID_IDirectSound3DBuffer: a
  // secondary buffer made with DSBCAPS_CTRL3D. Anything else:
  // DSERR_NOINTERFACE and *object null. The interfaces share the buffer's
  // reference count.
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The play cursor and the write cursor in bytes. While the buffer plays,
  // the write cursor leads the play cursor by XxxDSoundWriteLead bytes
  // (DSoundMixer.h), modulo the buffer's size; while it is stopped both are
  // the same. Either may be null.
  virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
  // bytes at offset (offset below the size, bytes 1 to the size), from the
  // write cursor with DSBLOCK_FROMWRITECURSOR, or the whole buffer with
  // DSBLOCK_ENTIREBUFFER (one part). A region that runs past the end comes
  // in two parts, the second from the start of the buffer (part2 must then
  // be given); otherwise *part2 is null and *bytes2 0. At most
  // XXX_DSOUND_MAX_LOCKS regions of a buffer are locked at once (then
  // DSERR_INVALIDCALL). The primary buffer cannot be locked
  // (DSERR_INVALIDCALL).
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                       DWORD flags) = 0;
  // part1 must be the first part of a region that is locked, and the byte
  // counts no more than its parts' (else DSERR_INVALIDPARAM).
  virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
  // Plays from the current position; flags 0 or DSBPLAY_LOOPING (reserved
  // and priority 0). Playing a playing buffer changes only its looping.
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  // Stops and keeps the position.
  virtual HRESULT Stop() = 0;
  // Moves the play cursor (rounded down to a whole frame); below the size.
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  // Hundredths of a decibel, DSBVOLUME_MIN (silence) to DSBVOLUME_MAX;
  // needs DSBCAPS_CTRLVOLUME (else DSERR_CONTROLUNAVAIL).
  virtual HRESULT SetVolume(LONG volume) = 0;
  // DSBPAN_LEFT to DSBPAN_RIGHT; needs DSBCAPS_CTRLPAN.
  virtual HRESULT SetPan(LONG pan) = 0;
  // The primary buffer's: the output format, 16-bit PCM, 1 or 2 channels,
  // 8,000 to 192,000 Hz (else DSERR_BADFORMAT). A secondary buffer's
  // format is fixed (DSERR_INVALIDCALL).
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  // Buffers are never lost here: always DS_OK.
  virtual HRESULT Restore() = 0;
  // The volume and the pan last set (0 for a new buffer); each needs its
  // control flag like its setter (else DSERR_CONTROLUNAVAIL), and a null
  // argument is DSERR_INVALIDPARAM.
  virtual HRESULT GetVolume(LONG* volume) = 0;
  virtual HRESULT GetPan(LONG* pan) = 0;

 protected:
  virtual ~IDirectSoundBuffer() = default;
};

// Every setter takes DS3D_IMMEDIATE only (DS3D_DEFERRED and anything else:
// DSERR_INVALIDPARAM), and non-finite values are DSERR_INVALIDPARAM. The
// changes are heard from the next block that the mixer renders.
struct IDirectSound3DListener {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
  // front and top must be non-zero and not parallel.
  virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                 DWORD apply) = 0;
  // Above 0. Stored: distances and the minimum and maximum distances are in
  // the same units, so only the Doppler shift (not rendered) would use it.
  virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
  // DS3D_MINROLLOFFFACTOR to DS3D_MAXROLLOFFFACTOR.
  virtual HRESULT SetRolloffFactor(float factor, DWORD apply) = 0;
  // DS3D_MINDOPPLERFACTOR to DS3D_MAXDOPPLERFACTOR; stored.
  virtual HRESULT SetDopplerFactor(float factor, DWORD apply) = 0;
  // Stored.
  virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
  // The listener's position and distance factor as last set (a null
  // argument: DSERR_INVALIDPARAM).
  virtual HRESULT GetPosition(float* x, float* y, float* z) = 0;
  virtual HRESULT GetDistanceFactor(float* factor) = 0;

 protected:
  virtual ~IDirectSound3DListener() = default;
};

struct IDirectSound3DBuffer {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // DS3DMODE_NORMAL (the default) or DS3DMODE_DISABLE (no 3-D gain or
  // pan); DS3DMODE_HEADRELATIVE is not rendered (DSERR_INVALIDPARAM).
  virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
  virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
  // Stored.
  virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
  // The source's position as last set (a null argument: DSERR_INVALIDPARAM).
  virtual HRESULT GetPosition(float* x, float* y, float* z) = 0;

 protected:
  virtual ~IDirectSound3DBuffer() = default;
};

// Opens the default playback device of the chosen backend (DSoundBackend.h):
// device null or DSDEVID_DefaultPlayback (another device: DSERR_NODRIVER).
// DSERR_NODRIVER as well when the backend has no output to open; outer must
// be null. *directSound is null on failure.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, void* outer);
