/*
 * Carries a sound's settings and origin from its descriptor into the instance and keeps the
 * instance in an intrusive list. Setup places the source first and then copies the descriptor's
 * values, so descriptor and source must be filled in before it is called. Entity sources are
 * looked up again through the sound hooks at each question, so a dead entity falls back to the
 * stored position and to no world.
 */
#include "sound/engine/SoundInstance.h"

#include "gamedata/sounds/SoundDesc.h"
#include "platform/win32/Win32Time.h"
#include "sound/engine/SoundHooks.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"

namespace se {

CSoundInstance::~CSoundInstance() {
  Unlink();
  // An instance that was not counted must not lower the number, or a refused start would take away
  // another sound's count.
  if (m_bCounted && m_pDesc != nullptr) --m_pDesc->nPlaying;
}

// A dead entity leaves pWorld as the caller gave it. An entity source does not set m_vPos here;
// GetCurrentPosition fills it.
void CSoundInstance::SetSource(const SSoundSource& source) {
  m_Source = source;
  if (m_Source.bKind == 0) {
    if (GetSoundEntities()->Resolve(m_Source.Entity) != nullptr) {
      m_Source.pWorld = GetSoundEntities()->GetWorld(m_Source.Entity);
    }
  } else {
    m_vPos = D3DVECTOR{m_Source.fX, m_Source.fY, m_Source.fZ};
  }
  if (m_pDesc != nullptr) {
    m_Play.fMinDistance = m_pDesc->fMinDistance * SE_DISTANCE_SCALE;
    m_Play.fMaxDistance = m_pDesc->fMaxDistance * SE_DISTANCE_SCALE;
    fCutoffDistance = m_pDesc->fCutoffDistance * SE_DISTANCE_SCALE;
  }
}

void CSoundInstance::Setup(DWORD dwOffset, DWORD dwFadeInMs, DWORD dwDelay) {
  if (m_bHasSource) SetSource(m_Source);
  if (m_pDesc == nullptr) return;
  m_Play.bLoop = m_pDesc->bLoop ? 1 : 0;
  m_Play.bLoopDependOnTime = m_pDesc->bLoopDependOnTime ? 1 : 0;
  m_Play.fVolume = m_pDesc->fVolume;
  m_Play.bMuteAtMaxDistance = m_pDesc->bMuteAtMaxDistance ? 1 : 0;
  m_Play.fMaxDistance = m_pDesc->fMaxDistance * SE_DISTANCE_SCALE;
  m_Play.fMinDistance = m_pDesc->fMinDistance * SE_DISTANCE_SCALE;
  fCutoffDistance = m_pDesc->fCutoffDistance * SE_DISTANCE_SCALE;
  // A type of 8 or more becomes general, which keeps later table lookups in range.
  eChannelType = m_pDesc->ChannelType < SE_CHANNEL_TYPE_COUNT ? m_pDesc->ChannelType : eCT_General;
  m_Play.dwStartTime = dwOffset;
  dwFadeOut = m_pDesc->dwFadeOut;
  dwFadeIn = dwFadeInMs != 0 ? dwFadeInMs : m_pDesc->dwFadeIn;
  // Zero stands for no delay; at tick 5000 a delay of 200 gives 5200.
  dwStartTick = dwDelay != 0 ? GetTickCount() + dwDelay : 0;
}

bool CSoundInstance::Is3D() const {
  return m_bHasSource && eChannelType >= eCT_Selection && eChannelType <= eCT_Ambient;
}

SEntity* CSoundInstance::GetSourceEntity() const {
  if (!m_bHasSource || m_Source.bKind != 0) return nullptr;
  return GetSoundEntities()->Resolve(m_Source.Entity);
}

D3DVECTOR CSoundInstance::PeekCurrentPosition() const {
  if (const SEntity* entity = GetSourceEntity(); entity != nullptr) {
    // World (40, 10) at height 3 becomes (20, 3, -5).
    return D3DVECTOR{0.5f * entity->fpPos.x, entity->fpPos.z, -0.5f * entity->fpPos.y};
  }
  return m_vPos;
}

const D3DVECTOR& CSoundInstance::GetCurrentPosition() {
  m_vPos = PeekCurrentPosition();
  return m_vPos;
}

SWorld* CSoundInstance::GetWorld() const {
  if (!m_bHasSource) return nullptr;
  if (m_Source.bKind != 0) return m_Source.pWorld;
  return GetSoundEntities()->Resolve(m_Source.Entity) != nullptr ? GetSoundEntities()->GetWorld(m_Source.Entity)
                                                                  : nullptr;
}

void CSoundInstance::LinkAtHead(CSoundInstance** ppHead) {
  // Leaving the old list first keeps its neighbours from pointing at a node that has moved
  // elsewhere.
  Unlink();
  m_ppHead = ppHead;
  m_pPrev = nullptr;
  m_pNext = *ppHead;
  if (m_pNext != nullptr) m_pNext->m_pPrev = this;
  *ppHead = this;
}

void CSoundInstance::Unlink() {
  // A null m_ppHead marks an instance in no list, so a second call does nothing.
  if (m_ppHead == nullptr) return;
  if (m_pPrev != nullptr) {
    m_pPrev->m_pNext = m_pNext;
  } else {
    *m_ppHead = m_pNext;
  }
  if (m_pNext != nullptr) m_pNext->m_pPrev = m_pPrev;
  m_pNext = nullptr;
  m_pPrev = nullptr;
  m_ppHead = nullptr;
}

bool IsSameSoundWorld(const SWorld* a, const SWorld* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->eidBaseMap.SameEntity(b->eidBaseMap);
}

}  // namespace se
