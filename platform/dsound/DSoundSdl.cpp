// The SDL2 backend: SDL's audio thread asks the mixer for every block.
#include <SDL.h>

#include "platform/dsound/DSoundInternal.h"

namespace {

// Runs on SDL's audio thread, so Render may be called while other threads use the same device.
void SDLCALL DSoundSdlCallback(void* user, Uint8* stream, int length) {
  auto* device = static_cast<CXxxDSoundDevice*>(user);
  const WAVEFORMATEX format = device->OutputFormat();
  // Samples are 16-bit, so stereo makes a 4-byte frame and a 4,096-byte request renders 1,024
  // frames.
  const int frameBytes = format.nChannels * 2;
  // Without this a format of zero channels would divide by zero below.
  if (frameBytes == 0 || length <= 0) return;
  device->Render(reinterpret_cast<SHORT*>(stream), static_cast<DWORD>(length / frameBytes));
}

}  // namespace

bool XxxDSoundSdlStart() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void XxxDSoundSdlStop() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

UINT XxxDSoundSdlOpen(CXxxDSoundDevice* device, const WAVEFORMATEX& format) {
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = static_cast<int>(format.nSamplesPerSec);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(format.nChannels);
  wanted.samples = static_cast<Uint16>(XXX_DSOUND_BLOCK_FRAMES);
  wanted.callback = &DSoundSdlCallback;
  wanted.userdata = device;
  SDL_AudioSpec obtained;
  // No changes allowed: SDL converts to what the device takes.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  // SDL never gives 0 as a valid device id, so 0 serves as the failure result here too.
  if (id == 0) return 0;
  // SDL opens a device paused; the callback gets no calls until this line.
  SDL_PauseAudioDevice(id, 0);
  return id;
}

void XxxDSoundSdlClose(UINT id) { SDL_CloseAudioDevice(id); }
