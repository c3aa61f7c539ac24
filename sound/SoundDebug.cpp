#include "sound/SoundDebug.h"

#include "sound/SoundInterface.h"

namespace se {

namespace {

CSoundDebug s_EngineDebug;
ISoundDebug* s_pOverride = nullptr;

}  // namespace

void CSoundDebug::GetListener(float out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = m_afListener[i];
}

void CSoundDebug::SetListener(float x, float y, float z) {
  m_afListener[0] = x;
  m_afListener[1] = y;
  m_afListener[2] = z;
}

ISoundDebug* GetSoundDebug() {
  if (s_pOverride != nullptr) return s_pOverride;
  return g_Interface.IsInitialised() ? &s_EngineDebug : nullptr;
}

void SetSoundDebug(ISoundDebug* service) { s_pOverride = service; }

CSoundDebug& GetEngineSoundDebug() { return s_EngineDebug; }

}  // namespace se
