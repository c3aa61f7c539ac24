// Which backend DirectSoundCreate8 opens, the null backend's knobs and the
// rendering that tests and headless runs drive. The null backend is the
// default, so tests and tools that set nothing never open a sound card; the
// program chooses once at start-up with XxxChooseDSoundBackend.
#pragma once

#include <vector>

#include "platform/dsound/DSoundInterfaces.h"

enum class EXxxDSoundBackend {
  Null,  // no thread of its own: renders into memory when asked, or on a thread at real speed
  SDL,   // SDL2 audio: SDL's callback asks the mixer for its frames
};

void XxxSetDSoundBackend(EXxxDSoundBackend backend);
EXxxDSoundBackend XxxGetDSoundBackend();

// The start-up choice. choice "null" or "sdl" names the backend; null or ""
// chooses by itself: SDL when SDL's audio subsystem starts on a driver that
// plays (not SDL's "dummy", which SDL_AUDIODRIVER may name), else the null
// backend. An unknown name is refused: false, the backend stays as it was.
// On success *chosen (when given) holds the choice.
bool XxxChooseDSoundBackend(const char* choice, EXxxDSoundBackend* chosen);
// Why the last choice came out as it did, for the log: SDL's driver name
// for SDL ("pulseaudio", "alsa", "disk", ...); for null "named" (asked for
// by name), "no audio device" or "SDL_AUDIODRIVER=dummy". "" before any
// choice.
const char* XxxDSoundChoiceText();

// ---------------------------------------------------------------------------
// The SDL backend: DirectSoundCreate8 starts SDL's audio subsystem and opens
// the default output device at 44,100 Hz, 16-bit stereo (the output format
// until the primary's SetFormat changes it, which opens the device again);
// when either fails it answers DSERR_NODRIVER. The device runs from the
// start (silence while nothing plays) until the device object goes.

// ---------------------------------------------------------------------------
// The null backend.

// Failures on request, for the sound engine's start-up failure paths; each
// fires once and is then used up.
// The next DirectSoundCreate8 fails with result.
void XxxDSoundNullFailCreate(HRESULT result);
// The n-th CreateSoundBuffer call (1 = the next, of any device) fails with
// result.
void XxxDSoundNullFailCreateBuffer(int n, HRESULT result);
// The next SetFormat of a primary buffer fails with result.
void XxxDSoundNullFailSetFormat(HRESULT result);
// The next SetCooperativeLevel (of a valid level) fails with result.
void XxxDSoundNullFailCooperativeLevel(HRESULT result);
// Every failure on request taken back.
void XxxDSoundNullRestoreDefaults();

// Renders frames output frames of a null device into out (frames times the
// output's channels samples). DSERR_INVALIDPARAM for another backend's
// device, a null out, or while the device renders on its own thread.
HRESULT XxxDSoundNullRender(IDirectSound8* directSound, SHORT* out, DWORD frames);
// The same into a new array (empty on failure).
std::vector<SHORT> XxxDSoundNullRender(IDirectSound8* directSound, DWORD frames);

// Starts rendering at real speed on a thread of the device's own (the output
// is thrown away), for headless runs: every few milliseconds it renders the
// frames that GetTickCount says are due. Stopped by XxxDSoundNullStopThread
// or when the device goes. DSERR_INVALIDPARAM for another backend's device,
// DSERR_INVALIDCALL when it runs already, DSERR_GENERIC when no thread
// starts.
HRESULT XxxDSoundNullStartThread(IDirectSound8* directSound);
HRESULT XxxDSoundNullStopThread(IDirectSound8* directSound);

// ---------------------------------------------------------------------------
// Both backends.

// The underruns the device's mixer counted (DSoundMixer.h), 0 for null.
DWORD XxxDSoundUnderruns(IDirectSound8* directSound);
// The output format the mixer renders (the primary's), or zeros for null.
WAVEFORMATEX XxxDSoundOutputFormat(IDirectSound8* directSound);
// The output frames the device's mixer rendered since it was made (SDL's
// callback, the null thread or XxxDSoundNullRender), 0 for null.
ULONGLONG XxxDSoundRenderedFrames(IDirectSound8* directSound);

// Stepped rendering, for runs whose clocks are stepped (the tests' scripted
// sessions): while it is on, a device's mixer renders only the output
// frames granted to it and waits for the rest (SDL's callback waits in the
// mixer), so that what has played by each step is the same on every run,
// however busy the machine. A device starts with nothing granted. Turning
// it off lets every mixer run on; while a device closes its output (SDL
// waits for the callback), its stepped mixer gives silence and plays
// nothing of its buffers.
void XxxDSoundSetStepped(bool on);
bool XxxDSoundIsStepped();
// Grants the device's mixer frames output frames in all since the device
// was made (a smaller number than before takes nothing back).
// DSERR_INVALIDPARAM for null.
HRESULT XxxDSoundGrantFrames(IDirectSound8* directSound, ULONGLONG frames);
// Waits at most timeoutMs real milliseconds until the device's mixer has
// rendered frames in all: whether it has (false at once for null).
bool XxxDSoundWaitRendered(IDirectSound8* directSound, ULONGLONG frames, DWORD timeoutMs);
