#include "platform/dsound/DSoundBackend.h"

#include <atomic>
#include <cstring>

#include "platform/dsound/DSoundInternal.h"

namespace {
std::atomic<EXxxDSoundBackend> g_DSoundBackend{EXxxDSoundBackend::Null};
}  // namespace

void XxxSetDSoundBackend(EXxxDSoundBackend backend) { g_DSoundBackend.store(backend); }

EXxxDSoundBackend XxxGetDSoundBackend() { return g_DSoundBackend.load(); }

bool XxxChooseDSoundBackend(const char* choice, EXxxDSoundBackend* chosen) {
  EXxxDSoundBackend backend = EXxxDSoundBackend::Null;
  if (choice == nullptr || choice[0] == '\0') {
    if (XxxDSoundSdlStart()) {
      backend = EXxxDSoundBackend::SDL;
      XxxDSoundSdlStop();
    }
  } else if (std::strcmp(choice, "sdl") == 0) {
    backend = EXxxDSoundBackend::SDL;
  } else if (std::strcmp(choice, "null") != 0) {
    return false;
  }
  XxxSetDSoundBackend(backend);
  if (chosen != nullptr) *chosen = backend;
  return true;
}
