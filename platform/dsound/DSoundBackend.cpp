/*
 * Holds the process-wide choice of sound backend and works out a default at start-up. With no name
 * given, it starts SDL's audio briefly to see which driver comes up, then stops it again. The
 * backend and its reason are stored together, only once the choice has succeeded.
 */
#include "platform/dsound/DSoundBackend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "platform/dsound/DSoundInternal.h"

namespace {
std::atomic<EXxxDSoundBackend> g_DSoundBackend{EXxxDSoundBackend::Null};
// Written by the start-up's choice only (main thread).
std::string g_DSoundChoiceText;

bool IsDummyDriver(const char* name) { return name != nullptr && SDL_strcasecmp(name, "dummy") == 0; }
}  // namespace

void XxxSetDSoundBackend(EXxxDSoundBackend backend) { g_DSoundBackend.store(backend); }

EXxxDSoundBackend XxxGetDSoundBackend() { return g_DSoundBackend.load(); }

bool XxxChooseDSoundBackend(const char* choice, EXxxDSoundBackend* chosen) {
  EXxxDSoundBackend backend = EXxxDSoundBackend::Null;
  std::string why = "named";
  if (choice == nullptr || choice[0] == '\0') {
    // SDL's silent driver plays nothing: the null backend does the same
    // without a thread of SDL's.
    if (IsDummyDriver(std::getenv("SDL_AUDIODRIVER"))) {
      why = "SDL_AUDIODRIVER=dummy";
    } else if (XxxDSoundSdlStart()) {
      const char* driver = SDL_GetCurrentAudioDriver();
      if (IsDummyDriver(driver)) {
        why = "SDL_AUDIODRIVER=dummy";
      } else {
        backend = EXxxDSoundBackend::SDL;
        // Copied into the string while SDL's audio is still running, since the driver is no longer
        // current after the stop below.
        why = driver != nullptr ? driver : "";
      }
      XxxDSoundSdlStop();
    } else {
      why = "no audio device";
    }
  } else if (std::strcmp(choice, "sdl") == 0) {
    backend = EXxxDSoundBackend::SDL;
    why = "sdl";
  } else if (std::strcmp(choice, "null") != 0) {
    // Leaves before anything is stored, so the earlier backend, its text and *chosen stay
    // untouched.
    return false;
  }
  g_DSoundChoiceText = why;
  XxxSetDSoundBackend(backend);
  if (chosen != nullptr) *chosen = backend;
  return true;
}

// The pointer is good only until the next choice rewrites the string.
const char* XxxDSoundChoiceText() { return g_DSoundChoiceText.c_str(); }
