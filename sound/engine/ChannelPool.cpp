/*
 * Shares a fixed number of device voices among sound instances and decides which may sound. Init
 * builds three sets of channels and a type table that points into them; StartInstance checks an
 * instance, picks or steals a channel and hands over to Assign. An instance with a voice is on
 * m_pPlaying, and a loop that lost its voice waits on m_pParked. Update has to be called
 * regularly: it revives parked loops, collects ended sounds, moves 3-D voices and carries out
 * fades. Voices are taken away through LoseVoice, which may delete the instance, so walks over the
 * playing list that call it fetch the next pointer first.
 */
#include "sound/engine/ChannelPool.h"

#include <iterator>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatBits.h"
#include "gamedata/sounds/SoundDesc.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SampleData.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/SoundHooks.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace se {

namespace {

// The fixed table of the channel types, by type.
struct STypeRow {
  // Compared only among the holders of one set: a newcomer takes a channel from a strictly lower
  // priority, so dialogue (750) can displace UI (600), but neither competes with the 3-D types.
  DWORD dwPriority;
  int iSet;       // CChannelPool::SET_*
  int iMute;      // mute category
  int iVolume;    // volume category
  DWORD dwLimit;  // instances of one descriptor holding voices; 0: no limit
};
// Indexed directly by channel type, so the row order must follow the type values. Ambient is the
// one row whose two categories differ: it is muted on its own but follows the sound volume.
constexpr STypeRow kTypeRows[SE_CHANNEL_TYPE_COUNT] = {
    {700, CChannelPool::SET_STREAM, SE_CATEGORY_MUSIC, SE_CATEGORY_MUSIC, 1},  // music
    {600, CChannelPool::SET_2D, SE_CATEGORY_SOUND, SE_CATEGORY_SOUND, 1},      // UI
    {400, CChannelPool::SET_3D, SE_CATEGORY_TALK, SE_CATEGORY_TALK, 0},        // selection
    {300, CChannelPool::SET_3D, SE_CATEGORY_TALK, SE_CATEGORY_TALK, 0},        // movement
    {200, CChannelPool::SET_3D, SE_CATEGORY_SOUND, SE_CATEGORY_SOUND, 0},      // combat
    {500, CChannelPool::SET_3D, SE_CATEGORY_SOUND, SE_CATEGORY_SOUND, 0},      // general
    {100, CChannelPool::SET_3D, SE_CATEGORY_AMBIENT, SE_CATEGORY_SOUND, 3},    // ambient
    {750, CChannelPool::SET_2D, SE_CATEGORY_TALK, SE_CATEGORY_TALK, 1},        // dialogue
};

// The types of each volume category, in the order their volume is applied.
constexpr DWORD kMusicTypes[] = {eCT_Music};
// These lists have to agree with the iVolume column above. SetMasterVolume walks the lists while
// GetEffectiveVolume reads the column, so a type missing here would take a new volume only at its
// next start.
constexpr DWORD kSoundTypes[] = {eCT_UI, eCT_Combat, eCT_General, eCT_Ambient};
constexpr DWORD kTalkTypes[] = {eCT_Movement, eCT_Selection, eCT_Dialogue};

// The shortest time between two starts of one descriptor.
constexpr DWORD kRepeatGuardMs = 30;

// The set rows Init makes: rate, kind.
constexpr DWORD kStreamRate = 44100;
// The 2-D and 3-D mono sets share this rate, so Init needs the kind as well as the rate to find a
// type's set.
constexpr DWORD kVoiceRate = 22050;
constexpr DWORD kStreamVoices = 2;

// Takes an instance off its descriptor's nPlaying once; the flag makes a second call harmless.
// Assign sets it only after the voice has started, so the limit in CanStart counts real holders.
void Uncount(CSoundInstance* pInstance) {
  if (!pInstance->m_bCounted) return;
  pInstance->m_bCounted = false;
  if (pInstance->m_pDesc != nullptr) --pInstance->m_pDesc->nPlaying;
}

}  // namespace

float SoundDistance(const D3DVECTOR& a, const D3DVECTOR& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return RoughBitSqrt(dx * dx + dy * dy + dz * dz);
}

CChannelPool::CChannelPool() {
  // Neither Init nor Release touches volumes or mutes, so they outlast a new Init.
  for (float& v : m_fMaster) v = 1.0f;
  for (float& v : m_fGroup) v = 1.0f;
  for (bool& b : m_bMute) b = false;
}

// ---------------------------------------------------------------------------
// Set-up and release.

CChannelSet* CChannelPool::AddSet(DWORD dwRate, int iKind, DWORD uCount) {
  // The sets are held by pointer, so the address returned here and the ones kept in the types stay
  // valid when m_Sets grows.
  auto set = std::make_unique<CChannelSet>();
  set->dwBufferParam = 1000;
  set->dwRate = dwRate;
  set->iKind = iKind;
  set->uCount = uCount;
  m_Sets.push_back(std::move(set));
  return m_Sets.back().get();
}

DWORD CChannelPool::Init(CSoundDevice* pDevice, int n2D, int n3D) {
  Release();
  m_pDevice = pDevice;
  // A negative 2-D count makes an empty set.
  const DWORD count2D = n2D > 0 ? static_cast<DWORD>(n2D) : 0;
  // A negative 3-D count turns into a huge DWORD and is capped at SE_MAX_3D_CHANNELS, unlike the
  // 2-D count.
  const DWORD count3D = static_cast<DWORD>(n3D) <= SE_MAX_3D_CHANNELS ? static_cast<DWORD>(n3D) : SE_MAX_3D_CHANNELS;
  // The order of these three calls has to match the SET_* indices, by which kTypeRows, Is3DSet and
  // GetStreamVoice look up m_Sets.
  AddSet(kStreamRate, SE_SET_2D_STEREO, kStreamVoices);
  AddSet(kVoiceRate, SE_SET_2D_MONO, count2D);
  AddSet(kVoiceRate, SE_SET_3D_MONO, count3D);

  for (auto& set : m_Sets) {
    // Without a device the sets stay empty but the types are still built, so a start fails for
    // want of a channel and Init succeeds.
    if (m_pDevice == nullptr) break;
    SVoiceFormat format;
    format.dwBufferDivisor = set->dwBufferParam;
    format.dwSampleRate = set->dwRate;
    format.wBitsPerSample = 16;
    format.bStereo = set->iKind == SE_SET_2D_STEREO ? 1 : 0;
    for (DWORD i = 0; i < set->uCount; ++i) {
      CVoice* voice = nullptr;
      if (set->iKind == SE_SET_3D_MONO) {
        CVoice3D* voice3D = nullptr;
        // A voice that can't be made ends its set early and is not an error: the set works with
        // the channels it has, and uCount still holds the number asked for.
        if (XxxFailed(m_pDevice->Create3DVoice(format, &voice3D))) break;
        voice = voice3D;
      } else {
        CVoice2D* voice2D = nullptr;
        if (XxxFailed(m_pDevice->Create2DVoice(format, &voice2D))) break;
        voice = voice2D;
      }
      if (voice == nullptr) break;
      auto channel = std::make_unique<CChannel>();
      channel->pVoice = voice;
      set->channels.push_back(std::move(channel));
    }
  }

  for (DWORD t = 0; t < SE_CHANNEL_TYPE_COUNT; ++t) {
    const CChannelSet* row = m_Sets[kTypeRows[t].iSet].get();
    auto type = std::make_unique<CChannelType>();
    type->dwPriority = kTypeRows[t].dwPriority;
    type->dwRate = row->dwRate;
    type->iKind = row->iKind;
    for (auto& set : m_Sets) {
      if (set->dwRate == type->dwRate && set->iKind == type->iKind) {
        type->pSet = set.get();
        break;
      }
    }
    if (type->pSet == nullptr) return XXX_E_FAIL;
    // Pushed in type order, so that m_Types can be indexed by channel type.
    m_Types.push_back(std::move(type));
  }
  return XXX_OK;
}

void CChannelPool::Release() {
  while (m_pPlaying != nullptr) delete m_pPlaying;
  while (m_pParked != nullptr) delete m_pParked;
  // The voices go after the instances, whose channels point at them. The two loops above end only
  // because a deleted instance takes itself off its list.
  for (auto& set : m_Sets) {
    for (auto& channel : set->channels) {
      if (channel->pVoice != nullptr) channel->pVoice->Release();
      channel->pVoice = nullptr;
    }
  }
  m_Sets.clear();
  m_Types.clear();
  m_pDevice = nullptr;
}

bool CChannelPool::Is3DSet(const CChannelSet* pSet) const {
  // The casts to CVoice3D rest on this test: only the set at SET_3D is filled with 3-D voices. The
  // size check makes it false before Init and after Release.
  return pSet != nullptr && m_Sets.size() > SET_3D && m_Sets[SET_3D].get() == pSet;
}

// ---------------------------------------------------------------------------
// Starting.

bool CChannelPool::CanStart(CSoundInstance* pInstance) {
  // Changes nothing, so a refusal leaves the instance where it was, parked loops included.
  if (pInstance == nullptr || pInstance->m_pDesc == nullptr) return false;
  const DWORD type = pInstance->eChannelType;
  if (type >= SE_CHANNEL_TYPE_COUNT) return false;
  // nPlaying counts holders, so the fourth ambient sound of a descriptor is refused while three
  // play. The repeat guard subtracts unsigned ticks and so survives the counter's wrap: from
  // 0xFFFFFFF0 to 0x0A is 26 ms, still under 30.
  SoundDesc* desc = pInstance->m_pDesc;
  // 1. Instances of one descriptor at once.
  if (kTypeRows[type].dwLimit != 0 && desc->nPlaying >= kTypeRows[type].dwLimit) return false;
  // 2. The repeat guard.
  if (GetTickCount() - desc->dwLastStart < kRepeatGuardMs) return false;
  // 3. Mutes: music starts muted (paused).
  if (m_bMute[type] && type != eCT_Music) return false;
  // 4. A unit that still speaks gives no further response.
  SEntity* entity = pInstance->GetSourceEntity();
  if ((type == eCT_Selection || type == eCT_Movement) && entity != nullptr && entity->pVisual != nullptr &&
      static_cast<CW3Entity*>(entity->pVisual)->GetSoundCount() > 0) {
    return false;
  }
  // 5. Distance.
  if (pInstance->Is3D()) {
    const D3DVECTOR listener =
        m_pDevice != nullptr ? m_pDevice->GetListenerPosition() : D3DVECTOR{0.0f, 0.0f, 0.0f};
    // Both limits refuse only what lies beyond them; a sound exactly at the cut-off may start.
    // Without a device the listener is taken to be at the origin.
    const float d = SoundDistance(listener, pInstance->GetCurrentPosition());
    if (d > pInstance->fCutoffDistance) return false;
    if (pInstance->m_Play.bMuteAtMaxDistance != 0 && d > pInstance->m_Play.fMaxDistance) return false;
  }
  // 6. Fog of war, except in cinematic mode.
  if (!IsCinematicMode() && entity != nullptr && !GetSoundEntities()->IsVisibleToLocalPlayer(entity)) return false;
  return true;
}

DWORD CChannelPool::StartInstance(CSoundInstance* pInstance) {
  // An instance that holds a voice already is not started twice.
  if (pInstance == nullptr || pInstance->m_pChannel != nullptr || !CanStart(pInstance)) return XXX_E_FAIL;
  // Stamped before a channel is looked for, so an attempt that finds none also holds off the same
  // descriptor for 30 ms.
  pInstance->m_pDesc->dwLastStart = GetTickCount();
  // These types use the 3-D set, whose voices a sound without a position can't use, so it goes to
  // the 2-D set as UI. CanStart has already judged it by its former type, and as UI it no longer
  // counts as speech.
  if (!pInstance->Is3D() && pInstance->eChannelType >= eCT_Selection && pInstance->eChannelType <= eCT_Ambient) {
    pInstance->eChannelType = eCT_UI;
  }
  if (pInstance->eChannelType >= m_Types.size()) return XXX_E_FAIL;
  CChannelType* type = m_Types[pInstance->eChannelType].get();
  pInstance->m_pChannelType = type;
  CChannelSet* set = type->pSet;

  CChannel* chosen = nullptr;
  // Three passes, from least to most disruptive: a voice that is not playing, then a 3-D voice out
  // of earshot, then one of lower priority.
  for (auto& channel : set->channels) {
    if (!channel->pVoice->IsPlaying()) {
      chosen = channel.get();
      break;
    }
  }
  if (chosen == nullptr && Is3DSet(set)) {
    for (auto& channel : set->channels) {
      if (static_cast<CVoice3D*>(channel->pVoice)->IsBeyondMaxDistance()) {
        chosen = channel.get();
        break;
      }
    }
  }
  if (chosen == nullptr) {
    // Steal from the lowest priority below the new one; the first wins
    // among equals.
    DWORD lowest = type->dwPriority;
    for (auto& channel : set->channels) {
      const CSoundInstance* holder = channel->pInstance;
      if (holder == nullptr || holder->m_pChannelType == nullptr) continue;
      // Strictly lower, so equals never displace each other. A movement sound (300) facing holders
      // of 400, 100 and 100 takes the first of the two at 100.
      if (holder->m_pChannelType->dwPriority < lowest) {
        lowest = holder->m_pChannelType->dwPriority;
        chosen = channel.get();
      }
    }
  }
  if (chosen == nullptr) return XXX_E_FAIL;
  DWORD result = XXX_OK;
  Assign(chosen, pInstance, &result);
  return result;
}

void CChannelPool::Assign(CChannel* pChannel, CSoundInstance* pInstance, DWORD* pResult) {
  // Even a silent voice may still have an ended instance that Update has not collected. It must
  // leave before the fields below are set, because LoseVoice stops the voice and clears the
  // channel's pInstance.
  if (pChannel->pInstance != nullptr) LoseVoice(pChannel->pInstance);
  pInstance->LinkAtHead(&m_pPlaying);
  pChannel->dwFadeStart = GetTickCount();
  pChannel->dwFadeTime = pInstance->dwFadeIn;
  pChannel->bFadeOut = false;
  pChannel->pInstance = pInstance;

  CVoice* voice = pChannel->pVoice;
  // Master, group and descriptor factors multiply: 0.5 * 0.8 * 0.5 gives 0.2. The fade gain is
  // kept apart, as the play volume.
  voice->m_fGroupVolume.store(GetEffectiveVolume(pInstance->eChannelType) * pInstance->m_pDesc->fVolumeFactor);
  voice->ApplyVolume();
  CSampleData* data = pInstance->m_pSample != nullptr ? pInstance->m_pSample->GetData() : nullptr;
  // With a fade-in the voice starts silent and Update raises it; otherwise it starts at full play
  // volume.
  const DWORD result = voice->PlaySample(data, pInstance->m_Play, pInstance->dwFadeIn != 0 ? 0.0f : 1.0f);
  if (XxxSucceeded(result)) {
    pInstance->m_pChannel = pChannel;
    pInstance->m_bCounted = true;
    ++pInstance->m_pDesc->nPlaying;
    if (Is3DSet(pInstance->m_pChannelType->pSet)) {
      static_cast<CVoice3D*>(voice)->SetPosition(pInstance->GetCurrentPosition());
    }
    if (ISoundStartListener* listener = GetSoundStartListener())
      listener->OnSoundFileStarted(pInstance->eChannelType, pInstance->m_pDesc->dwUniqueId,
                                   pInstance->m_pSample != nullptr ? pInstance->m_pSample->m_strName.GetText() : "");
  }
  // Runs before the result is looked at, so the failure branch has to call EndSpeech to keep the
  // unit's sound count balanced.
  BeginSpeech(pInstance);
  if (XxxFailed(result)) {
    // The channel goes back; the caller keeps or destroys the instance.
    pChannel->pInstance = nullptr;
    pInstance->Unlink();
    EndSpeech(pInstance);
  }
  // Muted music still takes its voice and is paused at once, so that unmuting can resume it.
  if (pInstance->eChannelType == eCT_Music && m_bMute[eCT_Music]) PauseMusic(true);
  *pResult = result;
}

// ---------------------------------------------------------------------------
// Losing voices.

void CChannelPool::KeepPosition(CSoundInstance* pInstance) {
  if (pInstance->m_pChannel == nullptr || pInstance->m_pDesc == nullptr) return;
  // Reads the voice through m_pChannel, so it must run before the voice is stopped and the channel
  // detached. A play time of 2600 passes 2.6 on for rounding.
  pInstance->m_pDesc->dwLastPosition = SoundRoundBytes(pInstance->m_pChannel->pVoice->GetPlayTime() * 0.001);
}

void CChannelPool::ParkOrDestroy(CSoundInstance* pInstance) {
  if (pInstance->IsParkableLoop() && !pInstance->m_bNoPark) {
    Park(pInstance);
  } else {
    delete pInstance;
  }
}

void CChannelPool::Park(CSoundInstance* pInstance) { pInstance->LinkAtHead(&m_pParked); }

void CChannelPool::LoseVoice(CSoundInstance* pInstance) {
  // The order matters: the position is read while the voice still plays, and the count and speech
  // are settled while the instance surely exists. ParkOrDestroy comes last because it may delete
  // it; callers must not touch pInstance afterwards.
  KeepPosition(pInstance);
  pInstance->Unlink();
  if (CChannel* channel = pInstance->m_pChannel; channel != nullptr) {
    channel->pVoice->Stop();
    channel->pInstance = nullptr;
    pInstance->m_pChannel = nullptr;
  }
  Uncount(pInstance);
  EndSpeech(pInstance);
  ParkOrDestroy(pInstance);
}

void CChannelPool::StopInstance(CSoundInstance* pInstance, bool bImmediate, DWORD dwFadeMs) {
  if (pInstance == nullptr) return;
  CChannel* channel = pInstance->m_pChannel;
  if (channel == nullptr) {
    // Parked or waiting: it has no voice, no count and no speech.
    pInstance->Unlink();
    // A loop stopped while parked is parked again unless m_bNoPark is set, so that flag has to be
    // set first to be rid of it.
    ParkOrDestroy(pInstance);
    return;
  }
  KeepPosition(pInstance);
  // dwFadeMs takes precedence over the instance's own dwFadeOut. This only starts the fade: the
  // instance keeps its channel until a later Update sees the gain fall below zero.
  if (!bImmediate && (dwFadeMs != 0 || pInstance->dwFadeOut != 0)) {
    channel->dwFadeStart = GetTickCount();
    channel->dwFadeTime = dwFadeMs != 0 ? dwFadeMs : pInstance->dwFadeOut;
    channel->bFadeOut = true;
    return;
  }
  LoseVoice(pInstance);
}

void CChannelPool::BeginSpeech(CSoundInstance* pInstance) {
  if (pInstance->eChannelType != eCT_Selection && pInstance->eChannelType != eCT_Movement) return;
  SEntity* entity = pInstance->GetSourceEntity();
  if (entity == nullptr) return;
  // CanStart reads this count to keep a unit from answering while it still speaks, so each
  // AddSound needs its RemoveSound in EndSpeech.
  if (entity->pVisual != nullptr) static_cast<CW3Entity*>(entity->pVisual)->AddSound();
  if (ITalkingHead* head = GetTalkingHead(); head != nullptr) {
    head->StartTalking(pInstance->m_Source.Entity,
                       pInstance->m_pSample != nullptr ? pInstance->m_pSample->GetDuration() : 0);
  }
}

void CChannelPool::EndSpeech(CSoundInstance* pInstance) {
  if (pInstance->eChannelType != eCT_Selection && pInstance->eChannelType != eCT_Movement) return;
  SEntity* entity = pInstance->GetSourceEntity();
  if (entity != nullptr && entity->pVisual != nullptr) static_cast<CW3Entity*>(entity->pVisual)->RemoveSound();
}

// ---------------------------------------------------------------------------
// The update.

void CChannelPool::Update(const SWorld* pWorldFilter) {
  const DWORD now = GetTickCount();
  const D3DVECTOR listener = m_pDevice != nullptr ? m_pDevice->GetListenerPosition() : D3DVECTOR{0.0f, 0.0f, 0.0f};

  // Revive parked loops within range. A loop that takes a channel from
  // another parks that one at the head, where this walk does not return.
  if (!m_bMute[eCT_Ambient]) {
    CSoundInstance* next = nullptr;
    for (CSoundInstance* instance = m_pParked; instance != nullptr; instance = next) {
      // Saved first because a successful start moves the instance to the playing list.
      next = instance->m_pNext;
      if (!instance->IsParkableLoop()) continue;
      // A null filter accepts every world.
      if (pWorldFilter != nullptr && !IsSameSoundWorld(instance->GetWorld(), pWorldFilter)) continue;
      const float d = SoundDistance(listener, instance->GetCurrentPosition());
      if (d < instance->m_Play.fMaxDistance && d < instance->fCutoffDistance) {
        StartInstance(instance);
        // A voice that would not play leaves the loop parked.
        if (instance->m_ppHead == nullptr) Park(instance);
      }
    }
  }

  const float factor = m_pDevice != nullptr ? m_pDevice->GetListenerDistanceFactor() : 1.0f;
  CSoundInstance* next = nullptr;
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = next) {
    next = instance->m_pNext;
    CChannel* channel = instance->m_pChannel;
    // No null check is needed for the channel: Assign unlinks an instance whose voice failed, and
    // LoseVoice unlinks it before detaching the channel.
    CVoice* voice = channel->pVoice;
    // a. The sound ended, or the device stopped it.
    if (!voice->IsPlaying() && !voice->IsPaused()) {
      LoseVoice(instance);
      continue;
    }
    // b. A sound of another world than the one shown.
    if (instance->m_bHasSource && pWorldFilter != nullptr) {
      const SWorld* world = instance->GetWorld();
      // A sound whose source has no world is kept.
      if (world != nullptr && !IsSameSoundWorld(world, pWorldFilter)) {
        LoseVoice(instance);
        continue;
      }
    }
    // c. 3-D sounds follow their units and fade out beyond the cut-off.
    if (Is3DSet(instance->m_pChannelType->pSet)) {
      auto* voice3D = static_cast<CVoice3D*>(voice);
      voice3D->SetPosition(instance->GetCurrentPosition());
      // Checked only while no fade runs, or each Update would start the fade-out again. The
      // cut-off is scaled by the listener's distance factor: with 2 and a cut-off of 1000 the
      // limit is 2000.
      if (channel->dwFadeTime == 0 && voice3D->GetListenerDistance() > factor * instance->fCutoffDistance) {
        // Read before StopInstance, which may delete the instance when there is no fade-out.
        const bool fades = instance->dwFadeOut != 0;
        StopInstance(instance, false, 0);
        if (!fades) continue;
      }
    }
    // d. Fades.
    if (channel->dwFadeTime != 0) {
      // The elapsed share of the fade: 125 ms into 500 gives 0.25, a gain of 0.25 when fading in
      // and 0.75 when fading out.
      const float p = static_cast<float>(now - channel->dwFadeStart) / static_cast<float>(channel->dwFadeTime);
      if (channel->bFadeOut) {
        const float gain = 1.0f - p;
        if (gain < 0.0f) {
          LoseVoice(instance);
          continue;
        }
        voice->SetPlayVolume(gain);
      } else if (p >= 1.0f) {
        // A fade time of 0 means that no fade runs, which also turns the cut-off check above back
        // on.
        channel->dwFadeTime = 0;
        voice->SetPlayVolume(1.0f);
      } else {
        voice->SetPlayVolume(p);
      }
      voice->ApplyVolume();
    }
  }
}

// ---------------------------------------------------------------------------
// Volumes, mutes and pause.

float CChannelPool::GetEffectiveVolume(DWORD dwType) const {
  if (dwType >= SE_CHANNEL_TYPE_COUNT) return 0.0f;
  return m_fGroup[dwType] * m_fMaster[kTypeRows[dwType].iVolume];
}

float CChannelPool::GetMasterVolume(int iCategory) const {
  return iCategory >= 0 && iCategory < 3 ? m_fMaster[iCategory] : 0.0f;
}

void CChannelPool::SetMasterVolume(int iCategory, float fVolume) {
  const DWORD* types = nullptr;
  size_t count = 0;
  switch (iCategory) {
    case SE_CATEGORY_MUSIC:
      types = kMusicTypes;
      count = std::size(kMusicTypes);
      break;
    case SE_CATEGORY_SOUND:
      types = kSoundTypes;
      count = std::size(kSoundTypes);
      break;
    case SE_CATEGORY_TALK:
      types = kTalkTypes;
      count = std::size(kTalkTypes);
      break;
    default:
      return;
  }
  // Stored even before Init, when m_Types is empty and the loop below does nothing; later starts
  // pick it up.
  m_fMaster[iCategory] = fVolume;
  for (size_t i = 0; i < count && types[i] < m_Types.size(); ++i) {
    const DWORD type = types[i];
    for (auto& channel : m_Types[type]->pSet->channels) {
      const CSoundInstance* holder = channel->pInstance;
      // Several types share a set, so channels held by another type are skipped.
      if (holder == nullptr || holder->eChannelType != type) continue;
      channel->pVoice->m_fGroupVolume.store(fVolume * m_fGroup[type] * holder->m_pDesc->fVolumeFactor);
      channel->pVoice->ApplyVolume();
    }
  }
}

void CChannelPool::SetGroupVolume(DWORD dwType, float fVolume) {
  // Only stores the value. Voices already playing keep their volume until it is next computed for
  // them.
  if (dwType < SE_CHANNEL_TYPE_COUNT) m_fGroup[dwType] = fVolume;
}

void CChannelPool::SetDescriptorVolume(const SoundDesc* pDesc, float fFactor) {
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = instance->m_pNext) {
    if (instance->m_pDesc != pDesc || instance->m_pChannel == nullptr) continue;
    CVoice* voice = instance->m_pChannel->pVoice;
    // fFactor is not written to the descriptor, so a later SetMasterVolume goes back to the
    // descriptor's own fVolumeFactor.
    voice->m_fGroupVolume.store(fFactor * GetEffectiveVolume(instance->eChannelType));
    voice->ApplyVolume();
  }
}

void CChannelPool::SetMute(int iCategory, bool bMute) {
  for (DWORD type = 0; type < SE_CHANNEL_TYPE_COUNT; ++type) {
    if (kTypeRows[type].iMute == iCategory) SetTypeMute(type, bMute);
  }
}

void CChannelPool::SetTypeMute(DWORD dwType, bool bMute) {
  // dwType indexes the array unchecked and must be below SE_CHANNEL_TYPE_COUNT, as it is from
  // SetMute. An unchanged state returns early, so repeated calls do not pause or resume music
  // again.
  if (m_bMute[dwType] == bMute) return;
  m_bMute[dwType] = bMute;
  if (dwType == eCT_Music) {
    PauseMusic(bMute);
    return;
  }
  // Unmuting restarts nothing here; loops that the mute parked come back through Update once they
  // are in range.
  if (!bMute) return;
  CSoundInstance* next = nullptr;
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = next) {
    next = instance->m_pNext;
    if (instance->eChannelType == dwType) LoseVoice(instance);
  }
}

void CChannelPool::PauseMusic(bool bPause) {
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = instance->m_pNext) {
    if (instance->eChannelType != eCT_Music || instance->m_pChannel == nullptr) continue;
    if (bPause) {
      instance->m_pChannel->pVoice->Pause();
    } else {
      instance->m_pChannel->pVoice->Resume();
    }
  }
}

void CChannelPool::PauseAll() {
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = instance->m_pNext) {
    // Music is left to its own mute. Update keeps paused voices, so the instances hold their
    // channels until ResumeAll.
    if (instance->eChannelType != eCT_Music && instance->m_pChannel != nullptr) instance->m_pChannel->pVoice->Pause();
  }
}

void CChannelPool::ResumeAll() {
  for (CSoundInstance* instance = m_pPlaying; instance != nullptr; instance = instance->m_pNext) {
    if (instance->eChannelType != eCT_Music && instance->m_pChannel != nullptr) instance->m_pChannel->pVoice->Resume();
  }
}

CVoice* CChannelPool::GetStreamVoice() const {
  // Init adds all the sets together, so a non-empty m_Sets has SET_STREAM. The result is null
  // before Init or when no stream voice could be made, and the pool still owns the voice.
  if (m_Sets.empty() || m_Sets[SET_STREAM]->channels.empty()) return nullptr;
  return m_Sets[SET_STREAM]->channels.front()->pVoice;
}

}  // namespace se
