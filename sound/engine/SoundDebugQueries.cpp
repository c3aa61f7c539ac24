// The read-only queries behind the sound debug listing: the channel pool's
// playing and parked instances and the statistics object. Voice fields are
// read under the device's lock, which the sound thread holds while it
// changes them.
#include "gamedata/sounds/SoundDesc.h"
#include "sound/device/SampleData.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "sound/engine/ChannelPool.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/SoundStats.h"

namespace se {

namespace {

// Reads the place through the peek form, so a debug query leaves the instance's stored m_vPos as
// it was. The three distances are written just for a 3-D sound; for a 2-D one those fields keep
// what the caller put there.
void FillPlace(const CSoundInstance* pInstance, bool b3D, SSoundDebugInfo* pInfo) {
  const D3DVECTOR position = pInstance->PeekCurrentPosition();
  pInfo->vPosition[0] = position.x;
  pInfo->vPosition[1] = position.y;
  pInfo->vPosition[2] = position.z;
  pInfo->b3D = b3D ? 1 : 0;
  if (b3D) {
    pInfo->fMinDistance = pInstance->m_Play.fMinDistance;
    pInfo->fMaxDistance = pInstance->m_Play.fMaxDistance;
    pInfo->fCutoffDistance = pInstance->fCutoffDistance;
  }
}

void FillName(const CSoundInstance* pInstance, SSoundDebugInfo* pInfo) {
  if (pInstance->m_pDesc != nullptr) pInfo->strName = pInstance->m_pDesc->pszName;
}

}  // namespace

int CChannelPool::CountList(const CSoundInstance* pHead) {
  int n = 0;
  for (; pHead != nullptr; pHead = pHead->m_pNext) ++n;
  return n;
}

// Follows iIndex links from the head: with three instances, index 2 gives the third and index 3
// runs off the end to null. A negative index is turned away first, because the loop would not run
// for it and the head would be returned.
const CSoundInstance* CChannelPool::ListAt(const CSoundInstance* pHead, int iIndex) {
  if (iIndex < 0) return nullptr;
  for (; pHead != nullptr && iIndex > 0; pHead = pHead->m_pNext) --iIndex;
  return pHead;
}

// Takes 2-D or 3-D from the set of the instance's channel type, and false means no such index or
// no pInfo. Without a voice, the pan, played time, converting flag and volume stay as the caller
// left them.
bool CChannelPool::GetPlayingInfo(int iIndex, SSoundDebugInfo* pInfo) const {
  const CSoundInstance* instance = ListAt(m_pPlaying, iIndex);
  if (instance == nullptr || pInfo == nullptr) return false;
  const bool b3D = instance->m_pChannelType != nullptr && Is3DSet(instance->m_pChannelType->pSet);
  FillPlace(instance, b3D, pInfo);
  if (const CChannel* channel = instance->m_pChannel; channel != nullptr && channel->pVoice != nullptr) {
    CVoice* voice = channel->pVoice;
    if (m_pDevice != nullptr) m_pDevice->Lock();
    if (b3D) pInfo->fPan = voice->GetPan();
    // The voice reports its play time in microseconds, so 250000 becomes 250 ms.
    pInfo->nPlayedMs = static_cast<LONG>(SoundRoundBytes(voice->GetPlayTime() * 0.001));
    pInfo->bConverting = voice->IsConverting() ? 1 : 0;
    pInfo->fVolume = voice->GetVolume();
    if (m_pDevice != nullptr) m_pDevice->Unlock();
  }
  const CSample* sample = instance->m_pSample;
  pInfo->nDurationMs = sample != nullptr && sample->m_pData != nullptr
                           ? static_cast<LONG>(sample->m_pData->GetFormat().dwDuration)
                           : 0;
  FillName(instance, pInfo);
  return true;
}

// Judges 3-D by the type stored in the instance: music, UI and dialogue are 2-D, the rest 3-D. The
// voice fields and the duration are not written here.
bool CChannelPool::GetParkedInfo(int iIndex, SSoundDebugInfo* pInfo) const {
  const CSoundInstance* instance = ListAt(m_pParked, iIndex);
  if (instance == nullptr || pInfo == nullptr) return false;
  const DWORD type = instance->eChannelType;
  FillPlace(instance, type != eCT_Music && type != eCT_UI && type != eCT_Dialogue, pInfo);
  FillName(instance, pInfo);
  return true;
}

D3DVECTOR CSoundStats::GetListenerPosition() const {
  return m_pDevice != nullptr ? m_pDevice->GetListenerPosition() : D3DVECTOR{0.0f, 0.0f, 0.0f};
}

// Both counters are copied under one lock, so they belong to the same moment. Without a device the
// last values taken stay.
void CSoundStats::TakeDeviceCounters() {
  if (m_pDevice == nullptr) return;
  m_pDevice->Lock();
  m_dwCounter[0] = m_pDevice->m_dwDebugCounter[0];
  m_dwCounter[1] = m_pDevice->m_dwDebugCounter[1];
  m_pDevice->Unlock();
}

}  // namespace se
