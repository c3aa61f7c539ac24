/*
 * Keeps one engine service for the whole program and an optional replacement for it. The sound
 * interface feeds the service its switch, listener and pool, and each query for sources asks the
 * pool again, so indices hold only until the pool changes.
 */
#include "sound/SoundDebug.h"

#include "sound/SoundInterface.h"
#include "sound/engine/ChannelPool.h"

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

int CSoundDebug::GetSourceCount() const { return m_pPool != nullptr ? m_pPool->CountPlaying() : 0; }

bool CSoundDebug::GetSource(int index, SSoundSourceDebug* out) const {
  SSoundDebugInfo info;
  // On failure the output is left as it was.
  if (m_pPool == nullptr || out == nullptr || !m_pPool->GetPlayingInfo(index, &info)) return false;
  for (int i = 0; i < 3; ++i) out->position[i] = info.vPosition[i];
  out->is3D = info.b3D != 0;
  out->distances[0] = info.fMinDistance;
  out->distances[1] = info.fMaxDistance;
  out->distances[2] = info.fCutoffDistance;
  out->name = info.strName.GetText();
  return true;
}

ISoundDebug* GetSoundDebug() {
  // A replacement is returned even while the engine is not initialised. It is not owned, so it
  // must outlive its use here.
  if (s_pOverride != nullptr) return s_pOverride;
  return g_Interface.IsInitialised() ? &s_EngineDebug : nullptr;
}

void SetSoundDebug(ISoundDebug* service) { s_pOverride = service; }

CSoundDebug& GetEngineSoundDebug() { return s_EngineDebug; }

}  // namespace se
