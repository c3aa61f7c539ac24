// The game's sound: its start and end, the announcements and their
// throttle, cinematic mode, speech ducking, the trigger's speech and the
// network pause. Entity events and unit responses: SoundEntityEvents.cpp.
#include "sound/events/SoundEventHandler.h"

#include "files/IConsole.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/SoundHooks.h"
#include "sound/engine/SoundInstance.h"
#include "sound/events/SoundMessageControl.h"
#include "world/entities/EntityManager.h"

// Carries a game's sound from StartGame to EndGame or LeaveGame and plays the announcements in
// between. Most announcements share one timer, so one that comes while another is speaking is
// dropped. Cinematic mode and speech ducking both change the group volumes; ducking also saves and
// lowers the master volumes, which EndDuckingNow puts back. Calls to the engine go through
// Sound(), which uses the global interface unless another is set. StartGame fills the list of
// timers that PauseSounds and ResumeSounds walk through.
SoundEventHandler g_SoundEventHandler;

namespace {

// The channel types that ducking lowers (everything but selections and
// dialogue).
constexpr DWORD kDuckedTypes[] = {se::eCT_Music, se::eCT_UI,      se::eCT_Movement,
                                  se::eCT_Combat, se::eCT_General, se::eCT_Ambient};
constexpr float kDuckedGroupVolume = 0.75f;
constexpr float kDuckedMasterFactor = 0.6f;
constexpr float kCinematicGroupVolume = 0.5f;
constexpr DWORD kCinematicFadeOutMs = 1000;
constexpr DWORD kCinematicEndFadeMs = 2500;
constexpr DWORD kMusicReturnFadeInMs = 2500;
constexpr DWORD kMusicReturnDelayMs = 2700;
constexpr DWORD kTriggerSoundFadeMs = 500;

// The engine takes a plain function here, so the answer comes from the global handler, whichever
// handler's StartGame installed it.
bool HandlerCinematicMode() { return g_SoundEventHandler.IsCinematicMode(); }

// A console value as a number (0 without a console or a variable).
bool LoadDynamic() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return false;
  const int index = console->FindVariable("load_Dynamic");
  return index > 0 && console->GetVariableFloat(index) > 0.0f;
}

}  // namespace

se::CInterface& SoundEventHandler::Sound() const { return m_pSound != nullptr ? *m_pSound : se::g_Interface; }

// ---------------------------------------------------------------------------
// A game's sound.

DWORD SoundEventHandler::StartGame() {
  se::SetCinematicModeSource(&HandlerCinematicMode);
  se::CInterface& sound = Sound();
  const DWORD now = GetTickCount();
  if (CSoundDescTable* table = sound.GetDescTable(); table != nullptr) {
    // Sound indexes run from 1 up to and including the count, because 0 stands for no sound.
    for (int i = 1; i <= table->GetCount(); ++i) {
      SoundDesc* desc = sound.GetDesc(i);
      if (desc == nullptr) continue;
      // What an earlier game left in the descriptors is overwritten before the first sound of this
      // one is played.
      desc->dwLastStart = now;
      desc->fVolumeFactor = 1.0f;
      desc->dwLastPosition = 0;
    }
  }
  SoundMessageControl::Subscribe();
  if ((GameFlags() & kSoundGameFlagNoMusic) == 0) sound.PlaySound(m_dwMusic, nullptr, 0, 0, nullptr, 0);
  if (g_pEntityManager != nullptr) {
    se::ISoundEntities* entities = se::GetSoundEntities();
    SEntitySlotIterator it(nullptr);
    while (SEntity* entity = it.Next()) {
      // Sounds refer to an entity by its id, so an entity whose id does not resolve back to it is
      // passed over. The others get the ambient sound that their creation would have started.
      if (entity->pType != nullptr && entities->Resolve(entity->Id) == entity) OnEntityCreated(entity);
    }
  }
  ResetClicks();
  m_AnnounceTimer.Reset();
  m_ResponseTimer.Reset();
  m_TriggerSoundTimer.Reset();
  // The list is emptied first so that a second StartGame does not enter the timers twice, which
  // would freeze them twice on a pause.
  m_Timers.clear();
  m_Timers.push_back(&m_AnnounceTimer);
  m_Timers.push_back(&m_ResponseTimer);
  m_Timers.push_back(&m_TriggerSoundTimer);
  // Cinematic mode first: a ducking that began before it must not outlive
  // the game (its master volumes would stay lowered).
  if (m_bCinematic) SetCinematicMode(false);
  if (m_bDucking) EndDuckingNow();
  return kSoundEventsOk;
}

void SoundEventHandler::EndGame() {
  SoundMessageControl::Unsubscribe();
  se::CInterface& sound = Sound();
  sound.StopAll();
  // A game can end while it is paused; without this the engine would stay paused after it.
  sound.Resume();
  if (CSoundDescTable* table = sound.GetDescTable(); table != nullptr) {
    for (int i = 1; i <= table->GetCount(); ++i) {
      SoundDesc* desc = sound.GetDesc(i);
      if (desc == nullptr) continue;
      for (SSoundItem& item : desc->sounds) {
        se::CSample* sample = item.pSample;
        // Only samples of scope 1 are given back here. Others stay in their descriptors for the
        // next game.
        if (item.iSoundIndex.GetLength() == 0 || sample == nullptr || sample->m_iScope != 1) continue;
        // The pointer is cleared before the release, so the descriptor does not keep one to a
        // sample that may be gone.
        item.pSample = nullptr;
        sample->Release();
      }
    }
  }
  m_Timers.clear();
}

void SoundEventHandler::LeaveGame() {
  // Leaving cinematic mode asks for the music again, so it has to come before StopAll and not
  // after it, where the music would join the jingle.
  SetCinematicMode(false);
  if (m_bDucking && !m_bCinematic) EndDuckingNow();
  SoundMessageControl::Unsubscribe();
  se::CInterface& sound = Sound();
  sound.StopAll();
  sound.Resume();
  if (g_ucLocalPlayerSlot >= kPlayerSlotCount) return;
  const SPlayerRecord& local = g_aPlayerRecords[g_ucLocalPlayerSlot];
  // The jingle table is indexed by race, and only 0 to 2 are accepted; with another value the
  // player leaves without a jingle.
  if (local.iRaceNumber < 0 || local.iRaceNumber > 2) return;
  // The ids come in pairs: the table's value for a race, and the next id up when the player was
  // victorious.
  const DWORD jingle = kSoundLeaveJingle[local.iRaceNumber] + ((local.dwFlags & kPlayerFlagVictorious) != 0 ? 1 : 0);
  CSoundDescTable* table = sound.GetDescTable();
  SoundDesc* desc = table != nullptr ? sound.GetDesc(table->FindIndexById(jingle)) : nullptr;
  if (desc == nullptr) return;
  const bool deferred = LoadDynamic();
  for (SSoundItem& item : desc->sounds) {
    // A variant that holds a sample keeps it (and its one reference).
    if (item.iSoundIndex.GetLength() == 0 || item.pSample != nullptr) continue;
    item.pSample = sound.LoadSample(item.iSoundIndex.GetText(), deferred, 1);
  }
  // The samples are loaded in either case; the flag decides only whether the jingle is played now.
  if ((GameFlags() & kSoundGameFlagDecided) == 0) sound.PlaySound(jingle, nullptr, 0, 0, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Announcements.

void SoundEventHandler::Announce(DWORD id) {
  // An announcement that finds the timer running is dropped, not queued. The timer is shared by
  // the different ids, so a finished upgrade can keep a finished research from being announced.
  if (Silenced() || !m_AnnounceTimer.Elapsed()) return;
  DWORD duration = 0;
  Sound().PlaySound(id, nullptr, 0, 0, &duration, 0);
  // The wait is as long as the sound itself; if the call reports no length it is 0.
  m_AnnounceTimer.Start(duration);
}

void SoundEventHandler::OnUpgradeDone() { Announce(m_dwUpgradeDone); }

void SoundEventHandler::OnResearchDone() { Announce(m_dwResearchDone); }

void SoundEventHandler::OnCompleted() { Announce(m_dwCompleted); }

// Goes around the announcement timer in both directions: it is heard over a running announcement
// and does not delay the next one.
void SoundEventHandler::OnUnderAttack(bool notLocalPlayers) {
  if (Silenced() || notLocalPlayers) return;
  Sound().PlaySound(m_dwUnderAttack, nullptr, 0, 0, nullptr, 0);
}

void SoundEventHandler::OnCannotAfford(int resource) {
  // Resource 2 has no sound of its own and, like unknown numbers, is ignored.
  switch (resource) {
    case 0: Announce(m_dwNoGold); break;
    case 1: Announce(m_dwNoWood); break;
    case 3: Announce(m_dwNoGem); break;
    default: break;
  }
}

void SoundEventHandler::OnResourcesLow(int resource) {
  switch (resource) {
    case 0: Announce(m_dwGoldLow); break;
    case 1: Announce(m_dwWoodLow); break;
    case 3: Announce(m_dwGemLow); break;
    default: break;
  }
}

void SoundEventHandler::OnResourcesDepleted(int) { m_AnnounceTimer.Elapsed(); }

void SoundEventHandler::OnNoFood(SEntity* entity) {
  // Building more supply would help only below the race's maximum.
  const int race = entity != nullptr && entity->Owner < kPlayerSlotCount
                       ? static_cast<int>(g_aPlayerRecords[entity->Owner].iRaceNumber)
                       : -1;
  if (race >= 0 && race < kHeadroomKindCount && g_ucLocalPlayerSlot < kPlayerSlotCount) {
    const SPlayerRecord& local = g_aPlayerRecords[g_ucLocalPlayerSlot];
    // With a maximum of 100 and 100 provided nothing is said; with 90 provided the announcement is
    // made. A missing entity gives race -1, which skips this test and announces.
    if (local.aiHeadroomMax[race] <= local.aiHeadroomProvided[race]) return;
  }
  Announce(m_dwNoFood);
}

void SoundEventHandler::OnBuildPlaced(bool placed) {
  Sound().PlaySound(placed ? kSoundBuildOrderGiven : m_dwCannotBuild, nullptr, 0, 0, nullptr, 0);
}

void SoundEventHandler::PlayChatSound(DWORD id) {
  if (id != kSoundChatSecond && id != kSoundChatThird) id = kSoundChatDefault;
  Sound().PlaySound(id, nullptr, 0, 0, nullptr, 0);
}

void SoundEventHandler::OnMapSignal(const MapPos&) {}

void SoundEventHandler::OnRallyPointOrder() {}

void SoundEventHandler::OnHudMessage42(SEntity*) {}

// ---------------------------------------------------------------------------
// Modes.

void SoundEventHandler::SetCinematicMode(bool on) {
  // Without this, a repeated call would fade out the voices and start the music over again.
  if (on == m_bCinematic) return;
  m_bCinematic = on;
  se::CInterface& sound = Sound();
  if (on) {
    sound.StopVoices(0, nullptr, false, true, kCinematicFadeOutMs);
    sound.SetGroupVolume(static_cast<DWORD>(se::eCT_Combat), kCinematicGroupVolume);
    sound.SetGroupVolume(static_cast<DWORD>(se::eCT_General), kCinematicGroupVolume);
    sound.SetGroupVolume(static_cast<DWORD>(se::eCT_Dialogue), 1.0f);
    return;
  }
  sound.StopVoices(0, nullptr, false, true, kCinematicEndFadeMs);
  // The start is delayed by 2700 ms and the fade-out above takes 2500, so the music returns 200 ms
  // after the old voices are gone. The stop has to come first, or it would catch the music too.
  sound.PlaySound(m_dwMusic, nullptr, 0, kMusicReturnFadeInMs, nullptr, kMusicReturnDelayMs);
  sound.SetGroupVolume(static_cast<DWORD>(se::eCT_Combat), 1.0f);
  sound.SetGroupVolume(static_cast<DWORD>(se::eCT_General), 1.0f);
  StopTriggerSound();
}

void SoundEventHandler::SetSpeechDucking(bool on, DWORD delay, bool immediate) {
  // In cinematic mode both the start and the end of ducking are ignored, so the group volumes set
  // there stay in place.
  if (m_bCinematic || on == m_bDucking) return;
  se::CInterface& sound = Sound();
  if (on) {
    if (immediate) return;
    m_bDucking = true;
    for (DWORD type : kDuckedTypes) sound.SetGroupVolume(type, kDuckedGroupVolume);
    sound.SetGroupVolume(static_cast<DWORD>(se::eCT_Dialogue), 1.0f);
    // The volumes are saved before they are lowered, and the check at the top keeps a second start
    // from saving the lowered ones. A volume of 0.8 is lowered to 0.48; saved again it would end
    // at 0.48 instead of 0.8.
    m_fSavedMusicVolume = sound.GetMasterMusicVolume();
    m_fSavedSoundVolume = sound.GetMasterSoundVolume();
    sound.SetMasterMusicVolume(m_fSavedMusicVolume * kDuckedMasterFactor);
    sound.SetMasterSoundVolume(m_fSavedSoundVolume * kDuckedMasterFactor);
    return;
  }
  if (!immediate) {
    // Ducking stays on for the delay: the flag and the lowered volumes remain until EndDuckingNow
    // runs.
    sound.ScheduleDuckingEnd(delay);
    return;
  }
  EndDuckingNow();
}

void SoundEventHandler::EndDuckingNow() {
  se::CInterface& sound = Sound();
  m_bDucking = false;
  sound.ScheduleDuckingEnd(0);
  for (DWORD type : kDuckedTypes) sound.SetGroupVolume(type, 1.0f);
  // The saved volumes are set only when ducking begins, so the callers here test m_bDucking first.
  // Without ducking this would bring back old values.
  sound.SetMasterMusicVolume(m_fSavedMusicVolume);
  sound.SetMasterSoundVolume(m_fSavedSoundVolume);
  StopTriggerSound();
}

void SoundEventHandler::StartTriggerSound(DWORD id, DWORD duration) {
  // The old sound has to be stopped while the timer and the id still describe it. The new one is
  // only noted here; this method does not play it.
  StopTriggerSound();
  m_TriggerSoundTimer.Start(duration);
  m_dwTriggerSound = id;
}

void SoundEventHandler::StopTriggerSound() {
  // A timer that still runs means the speech has not finished; after that there is nothing left to
  // fade out.
  if (!m_TriggerSoundTimer.Elapsed()) Sound().StopSound(m_dwTriggerSound, true, kTriggerSoundFadeMs);
}

void SoundEventHandler::PauseSounds() {
  Sound().Pause();
  if (se::ITalkingHead* head = se::GetTalkingHead(); head != nullptr) head->PauseTalking(true);
  // The timers stop with the sounds they measure. If they ran on, an announcement's wait could end
  // during the pause and the next one would speak over its remainder.
  for (CSoundEventTimer* timer : m_Timers) timer->Freeze();
}

void SoundEventHandler::ResumeSounds() {
  Sound().Resume();
  if (se::ITalkingHead* head = se::GetTalkingHead(); head != nullptr) head->PauseTalking(false);
  for (CSoundEventTimer* timer : m_Timers) timer->Unfreeze();
}
