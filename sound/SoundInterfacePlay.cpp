// Playing, moving and stopping sounds through the interface: the choice of
// a variant, the list of sounds waiting to start and the start pass that
// Think runs over it.
#include <new>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/ChannelPool.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/SoundHooks.h"
#include "triggers/RandomIndex.h"
#include "world/entities/Entity.h"

namespace se {

namespace {

// The entity type of a living entity source, else null.
const SEntityType* SourceEntityType(const SSoundSource* pSource) {
  if (pSource == nullptr || pSource->bKind != 0) return nullptr;
  const SEntity* entity = GetSoundEntities()->Resolve(pSource->Entity);
  return entity != nullptr ? entity->pType : nullptr;
}

// The instance matches the descriptor (null: any) and the source filter
// (null: any; only an entity filter matches, and only instances of that
// entity).
bool Matches(const CSoundInstance* pInstance, const SoundDesc* pDesc, const SSoundSource* pFilter) {
  if (pDesc != nullptr && pInstance->m_pDesc != pDesc) return false;
  if (pFilter == nullptr) return true;
  // A position filter matches nothing, so stopping with one leaves every instance alone.
  if (pFilter->bKind != 0) return false;
  return pInstance->m_bHasSource && pInstance->m_Source.bKind == 0 &&
         pInstance->m_Source.Entity.SameEntity(pFilter->Entity);
}

// Stops the matching instances of a pool list; only the first when
// bFirstOnly. True when one was stopped.
bool StopInList(CChannelPool* pPool, CSoundInstance* pHead, const SoundDesc* pDesc, const SSoundSource* pFilter,
                bool bImmediate, bool bNoPark, DWORD dwFadeMs, bool bFirstOnly) {
  CSoundInstance* next = nullptr;
  for (CSoundInstance* instance = pHead; instance != nullptr; instance = next) {
    // Read before the stop, which may take the instance out of this list.
    next = instance->m_pNext;
    if (!Matches(instance, pDesc, pFilter)) continue;
    // Set ahead of the call so that the flag is in place while the pool stops the instance.
    instance->m_bNoPark = bNoPark;
    pPool->StopInstance(instance, bImmediate, dwFadeMs);
    if (bFirstOnly) return true;
  }
  // Without bFirstOnly the walk ends here whatever it stopped. The result means something only
  // with bFirstOnly set, which is why StopVoices tests both.
  return false;
}

// Takes the first match from the head. In the pending list, where QueueSound links at the head,
// that is the newest one.
CSoundInstance* FirstOf(CSoundInstance* pHead, const SoundDesc* pDesc) {
  for (CSoundInstance* instance = pHead; instance != nullptr; instance = instance->m_pNext) {
    if (instance->m_pDesc == pDesc) return instance;
  }
  return nullptr;
}

void Resource(CSoundInstance* pInstance, const SSoundSource& source) {
  // FirstOf gives null when a list holds no instance of the sound.
  if (pInstance == nullptr) return;
  pInstance->m_bHasSource = true;
  pInstance->SetSource(source);
}

}  // namespace

// A negative iVariant asks for a random choice, while one past the end is refused, not replaced.
// With 3 variants, 1 gives 1, 5 gives -1 and -1 gives a random index. Callers must treat -1 as
// nothing to play.
int CInterface::ChooseVariant(SoundDesc* pDesc, int iVariant) {
  const int count = pDesc->sounds.GetCount();
  if (count <= 0) return -1;
  if (iVariant >= 0) return iVariant < count ? iVariant : -1;
  // A single variant needs no random draw.
  if (count == 1) return 0;
  return static_cast<int>(RandomIndex(&pDesc->dwCreationTime, static_cast<DWORD>(count)));
}

void CInterface::PlaySound(DWORD dwId, const SSoundSource* pSource, DWORD dwOffset, DWORD dwFadeIn,
                           DWORD* pDuration, DWORD dwDelay) {
  CSoundDescTable* table = GetDescTable();
  if (table == nullptr) return;
  PlaySoundIndex(table->FindIndexById(dwId), pSource, dwOffset, pDuration, -1, dwFadeIn, dwDelay);
}

void CInterface::PlaySoundIndex(int iIndex, const SSoundSource* pSource, DWORD dwOffset, DWORD* pDuration,
                                int iVariant, DWORD dwFadeIn, DWORD dwDelay) {
  SoundDesc* desc = GetDesc(iIndex);
  // 1. Without sound only the duration, from a device-less store.
  if (!m_bActive) {
    // Here the call is purely a length query. A missing descriptor or a refused variant leaves
    // *pDuration as it was; a variant without a sample sets it to 0.
    if (pDuration == nullptr || !m_bSampleStoreOnly || desc == nullptr) return;
    const int variant = ChooseVariant(desc, iVariant);
    if (variant < 0) return;
    const SSoundItem& item = desc->sounds[variant];
    *pDuration = item.iSoundIndex.GetLength() > 0 && item.pSample != nullptr ? item.pSample->GetDuration() : 0;
    return;
  }
  // 2.
  if (desc == nullptr) return;
  // 3. A looping sound at a unit with ambient sounds of its own plays the
  // unit's ambient loop.
  if (desc->bLoop) {
    // Ambient sounds 2 and 3 decide whether the unit takes over, but sound 1 is what plays. The
    // caller's offset, fade, variant and delay are dropped and *pDuration is not written.
    if (const SEntityType* type = SourceEntityType(pSource);
        type != nullptr && (type->wAmbientSound2 != 0 || type->wAmbientSound3 != 0)) {
      const int ambient = type->wAmbientSound1;
      const SoundDesc* ambientDesc = GetDesc(ambient);
      // Queued directly, not through PlaySoundIndex: an ambient sound that loops at this same unit
      // would be redirected again without end.
      if (ambientDesc != nullptr) QueueSound(ambient, pSource, 0, ambientDesc->dwFadeIn, nullptr, -1, 0);
      return;
    }
  }
  // 4.
  QueueSound(iIndex, pSource, dwOffset, dwFadeIn, pDuration, iVariant, dwDelay);
}

// Starts nothing itself: the instance waits in m_pPending until StartPass takes it. Every early
// return leaves the list unchanged.
void CInterface::QueueSound(int iIndex, const SSoundSource* pSource, DWORD dwOffset, DWORD dwFadeIn,
                            DWORD* pDuration, int iVariant, DWORD dwDelay) {
  // 1. and 2.
  SoundDesc* desc = GetDesc(iIndex);
  if (desc == nullptr) return;
  const int variant = ChooseVariant(desc, iVariant);
  if (variant < 0) return;
  // 3.
  const SSoundItem& item = desc->sounds[variant];
  // A sample whose data is not there is skipped, not queued to wait for it.
  if (item.iSoundIndex.GetLength() == 0 || item.pSample == nullptr || item.pSample->GetData() == nullptr) return;
  // 4.
  if (pDuration != nullptr) *pDuration = item.pSample->GetDuration();
  // 5.
  auto* instance = new (std::nothrow) CSoundInstance;
  if (instance == nullptr) return;
  if (pSource != nullptr) {
    // Copied into the instance, because callers such as PlaySound3D pass a local that is gone
    // before the start pass runs.
    instance->m_Source = *pSource;
    instance->m_bHasSource = true;
  }
  instance->m_pSample = item.pSample;
  instance->m_pDesc = desc;
  instance->Setup(dwOffset, dwFadeIn, dwDelay);
  // After Setup, so that the forced channel type has the last word.
  if (m_bOnly2DChannels) instance->eChannelType = eCT_UI;
  // Linking at the head makes StartPass visit the newest request first.
  instance->LinkAtHead(&m_pPending);
}

// Empties the pending list of everything that is due. Parkable loops and sounds that are not 3-D
// go to the pool during the walk; 3-D one-shots are collected, sorted by distance and started
// after it, so the nearer ones get the first chance at a channel. Needs a channel pool.
void CInterface::StartPass(const SWorld* pWorldFilter) {
  // One time serves the whole pass. Start ticks are compared by signed difference, which holds
  // when the tick counter wraps: a start at 0x00000010 seen from 0xFFFFFFF0 is 32 ms ahead and
  // still waits. A start tick of 0 means no delay.
  const DWORD now = GetTickCount();
  // Without a device, distances are measured from the origin.
  const D3DVECTOR listener = m_pDevice != nullptr ? m_pDevice->GetListenerPosition() : D3DVECTOR{0.0f, 0.0f, 0.0f};
  m_StartOrder.clear();
  CSoundInstance* next = nullptr;
  for (CSoundInstance* instance = m_pPending; instance != nullptr; instance = next) {
    // Read first, since the instance may be unlinked or deleted below.
    next = instance->m_pNext;
    // 1. A delayed start still in the future waits.
    if (instance->dwStartTick != 0 && static_cast<LONG>(instance->dwStartTick - now) > 0) continue;
    // 2.
    instance->Unlink();
    // 3. A one-shot of another world than the one shown.
    if (pWorldFilter != nullptr && !instance->m_Play.bLoop) {
      const SWorld* world = instance->GetWorld();
      // An instance that belongs to no world passes the filter.
      if (world != nullptr && !IsSameSoundWorld(world, pWorldFilter)) {
        delete instance;
        continue;
      }
    }
    // 4. 3-D one-shots start nearest first.
    if (instance->Is3D() && !instance->IsParkableLoop()) {
      // Already unlinked, the instance belongs to this pass alone, so refusing it means deleting
      // it. A full start order drops it for good; it is not retried on the next pass.
      if (!m_pChannelPool->CanStart(instance) || m_StartOrder.size() >= SE_START_ORDER_SIZE) {
        delete instance;
        continue;
      }
      m_StartOrder.push_back(SStartEntry{instance, SoundDistance(listener, instance->GetCurrentPosition())});
      continue;
    }
    // 5.
    if (instance->IsParkableLoop()) {
      m_pChannelPool->Park(instance);
    } else if (XxxFailed(m_pChannelPool->StartInstance(instance)) && instance->m_ppHead == nullptr) {
      // A null m_ppHead says that no list took the instance, so this is the last pointer to it. If
      // the pool linked it in spite of the failure, deleting it is not this pass's job.
      delete instance;
    }
  }
  const size_t n = m_StartOrder.size();
  // Written as i + 1 < n because n is unsigned: n - 1 would wrap for an empty list. Distances 30,
  // 10, 20 become 10, 30, 20 after the first round and 10, 20, 30 after the second.
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (m_StartOrder[i].fDistance > m_StartOrder[j].fDistance) std::swap(m_StartOrder[i], m_StartOrder[j]);
    }
  }
  for (const SStartEntry& entry : m_StartOrder) {
    if (XxxFailed(m_pChannelPool->StartInstance(entry.pInstance)) && entry.pInstance->m_ppHead == nullptr) {
      delete entry.pInstance;
    }
  }
  // The entries point to instances that have been handed over or deleted, so none may stay behind.
  m_StartOrder.clear();
}

void CInterface::PlaySoundDefault(DWORD dwId) {
  CSoundDescTable* table = GetDescTable();
  if (table == nullptr) return;
  const int index = table->FindIndexById(dwId);
  const SoundDesc* desc = GetDesc(index);
  if (desc == nullptr) return;
  // Starts from the position stored in the descriptor, with a random variant and no source.
  PlaySoundIndex(index, nullptr, desc->dwLastPosition, nullptr, -1, 0, 0);
}

void CInterface::StopSound(DWORD dwId, bool bFade, DWORD dwFadeMs) {
  CSoundDescTable* table = GetDescTable();
  if (table == nullptr) return;
  const int index = table->FindIndexById(dwId);
  // Index 0 would make StopVoices match every sound, so an id that yields it stops nothing.
  if (index == 0) return;
  StopVoices(index, nullptr, !bFade, true, dwFadeMs);
}

// Index 0 means any descriptor and a null source any place, so both together stop everything.
// Pending instances are deleted outright, as they have no voice to fade.
void CInterface::StopVoices(int iIndex, const SSoundSource* pSource, bool bImmediate, bool bNoPark,
                            DWORD dwFadeMs) {
  // 1.
  if (!m_bActive || m_pChannelPool == nullptr) return;
  const SoundDesc* desc = nullptr;
  if (iIndex != 0) {
    desc = GetDesc(iIndex);
    // An unknown index ends here; going on with a null desc would match every sound.
    if (desc == nullptr || desc->sounds.GetCount() == 0) return;
  }
  // 3.
  CSoundInstance* next = nullptr;
  for (CSoundInstance* instance = m_pPending; instance != nullptr; instance = next) {
    next = instance->m_pNext;
    // The limit to one instance does not apply here: every pending match goes, even with both
    // filters given.
    if (Matches(instance, desc, pSource)) delete instance;
  }
  // 4. With both filters one instance stops: the first playing one, else
  // the first parked one.
  const bool firstOnly = desc != nullptr && pSource != nullptr;
  if (StopInList(m_pChannelPool, m_pChannelPool->GetPlaying(), desc, pSource, bImmediate, bNoPark, dwFadeMs,
                 firstOnly) &&
      firstOnly) {
    return;
  }
  StopInList(m_pChannelPool, m_pChannelPool->GetParked(), desc, pSource, bImmediate, bNoPark, dwFadeMs, firstOnly);
}

void CInterface::StopAll() {
  StopVoices(0, nullptr, true, true, 0);
  // StopVoices returns early when sound is inactive or there is no pool, so the pending list is
  // cleared separately.
  ClearPending();
}

// Goes through the recording call, so it adds a line such as "volume 7 1" and keeps an entry of
// 1.0 for the sound.
void CInterface::ResetSoundVolume(DWORD dwId) { SetSoundVolume(static_cast<LONG>(dwId), 1.0f); }

// Passes the volume to the pool only; the value GetGroupVolume reads back is stored by the LONG
// overload.
void CInterface::SetGroupVolume(DWORD dwType, float fVolume) {
  if (m_pChannelPool != nullptr && dwType < SE_CHANNEL_TYPE_COUNT) m_pChannelPool->SetGroupVolume(dwType, fVolume);
}

void CInterface::MoveSound(DWORD dwId, const SSoundSource& source) {
  if (!m_bActive || m_pChannelPool == nullptr) return;
  CSoundDescTable* table = GetDescTable();
  const SoundDesc* desc = table != nullptr ? GetDesc(table->FindIndexById(dwId)) : nullptr;
  if (desc == nullptr) return;
  // At most one instance from each of the three lists is moved; further instances of the same
  // sound keep their source.
  Resource(FirstOf(m_pPending, desc), source);
  Resource(FirstOf(m_pChannelPool->GetPlaying(), desc), source);
  Resource(FirstOf(m_pChannelPool->GetParked(), desc), source);
}

}  // namespace se
