// The sound of a game: the race's music, the spoken announcements (one at a
// time, never overlapping), the sounds of what the game server reports
// about entities, the units' spoken responses to selections and orders, the
// leave-game jingle, cinematic mode, speech ducking and the freeze of all of
// it while a network game is paused. Everything plays through the sound
// engine's interface (se::g_Interface unless tests set another).
//
// Main thread only.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "sound/events/SoundEventTimer.h"
#include "world/math/WorldIds.h"

class CWeapon;
struct MapPos;
struct SEntity;
struct SEntityType;

namespace se {
class CInterface;
}

// Sound ids the handler plays whatever the race.
inline constexpr DWORD kSoundBuildOrderGiven = 75884282;
inline constexpr DWORD kSoundChatDefault = 75882201;
inline constexpr DWORD kSoundChatSecond = 6612110;
inline constexpr DWORD kSoundChatThird = 6612115;
// The leave-game jingle of races 0, 1 and 2; one more for a won game.
inline constexpr DWORD kSoundLeaveJingle[3] = {75883904, 75883906, 75883908};
// The draw races whose harvest sounds a resource carries.
inline constexpr DWORD kSoundRaceEmpire = 213420753;
inline constexpr DWORD kSoundRaceBeast = 213420754;
inline constexpr DWORD kSoundRaceFallen = 213420755;
// Bits of the game control's state flags that the handler reads: no game
// music, and the game decided by the end-of-game evaluation.
inline constexpr DWORD kSoundGameFlagNoMusic = 0x2;
inline constexpr DWORD kSoundGameFlagDecided = 0x8000;
// The click window of the responses and the time a response that could not
// be queued still holds its unit.
inline constexpr DWORD kSoundClickWindowMs = 2000;
inline constexpr DWORD kSoundResponseMinMs = 1500;
// The result of a started game's sound.
inline constexpr DWORD kSoundEventsOk = 0x00048000;

class SoundEventHandler {
 public:
  // The game control's state flags; null reads 0.
  using PFN_GameFlags = DWORD (*)();

  SoundEventHandler() = default;
  SoundEventHandler(const SoundEventHandler&) = delete;
  SoundEventHandler& operator=(const SoundEventHandler&) = delete;

  // ---- A game's sound.
  DWORD StartGame();
  void EndGame();
  void LeaveGame();

  // ---- Entity events (the server's messages and the interface).
  void OnEntityCreated(SEntity* entity);
  void OnEntityDied(SEntity* entity);
  void OnSelfDestruct(SEntity* entity);
  void OnGarrison(SEntity* entity);
  void OnUngarrison(SEntity* entity);
  void OnWeaponLaunch(SEntity* entity, CWeapon* weapon);
  void OnHit(SEntity* attacker, CWeapon* weapon, SEntity* target);
  void OnUnitProduced(SEntity* entity);

  // ---- Announcements.
  void OnUpgradeDone();
  void OnResearchDone();
  void OnCompleted();
  void OnUnderAttack(bool notLocalPlayers);
  // Resource codes: 0 gold, 1 wood, 3 gem.
  void OnCannotAfford(int resource);
  void OnResourcesLow(int resource);
  void OnResourcesDepleted(int resource);
  void OnNoFood(SEntity* entity);
  void OnBuildPlaced(bool placed);
  void PlayChatSound(DWORD id);
  void OnMapSignal(const MapPos& position);
  void OnRallyPointOrder();
  void OnHudMessage42(SEntity* entity);

  // ---- Unit responses.
  void OnUnitSelected(SEntity* entity);
  void OnUnitMoveOrder(SEntity* entity);
  void OnUnitAttackOrder(SEntity* entity);

  // ---- Modes.
  void SetCinematicMode(bool on);
  bool IsCinematicMode() const { return m_bCinematic; }
  void SetSpeechDucking(bool on, DWORD delay, bool immediate);
  bool IsDucking() const { return m_bDucking; }
  void StartTriggerSound(DWORD id, DWORD duration);
  void StopTriggerSound();
  // A network game paused and resumed.
  void PauseSounds();
  void ResumeSounds();

  // The interface sounds play through (null: se::g_Interface).
  void SetInterface(se::CInterface* sound) { m_pSound = sound; }
  se::CInterface& Sound() const;
  // Where the game control's state flags come from (null: none).
  void SetGameFlagsSource(PFN_GameFlags source) { m_pfnGameFlags = source; }

  // The fourteen ids of the local player's race, in this order.
  DWORD m_dwMusic = 0;
  DWORD m_dwAnnouncement = 0;
  DWORD m_dwGemLow = 0;
  DWORD m_dwGoldLow = 0;
  DWORD m_dwWoodLow = 0;
  DWORD m_dwNoFood = 0;
  DWORD m_dwNoGem = 0;
  DWORD m_dwNoGold = 0;
  DWORD m_dwNoWood = 0;
  DWORD m_dwUpgradeDone = 0;
  DWORD m_dwResearchDone = 0;
  DWORD m_dwCompleted = 0;
  DWORD m_dwUnderAttack = 0;
  DWORD m_dwCannotBuild = 0;
  // The click counter of the responses.
  EntityId m_LastClicked;
  DWORD m_dwClickSpare = 0;
  LONG m_nClicks = 0;
  LONG m_iAnnoyedVariant = -1;
  CSoundEventTimer m_ClickWindow;
  CSoundEventTimer m_AnnoyedTimer;
  bool m_bCinematic = false;
  bool m_bDucking = false;
  float m_fSavedSoundVolume = 0.0f;
  float m_fSavedMusicVolume = 0.0f;
  CSoundEventTimer m_AnnounceTimer;
  // Times the response of one unit.
  CSoundEventTimer m_ResponseTimer;
  EntityId m_ResponseEntity;
  CSoundEventTimer m_TriggerSoundTimer;
  DWORD m_dwTriggerSound = 0;
  // The timers a network pause freezes.
  std::vector<CSoundEventTimer*> m_Timers;

 private:
  void Announce(DWORD id);
  bool Silenced() const { return m_bCinematic || m_bDucking; }
  // Ducking ends at once: groups and master volumes back, trigger sound
  // stopped.
  void EndDuckingNow();
  void PlayAt(int index, SEntity* entity);
  DWORD GameFlags() const { return m_pfnGameFlags != nullptr ? m_pfnGameFlags() : 0; }
  void ResetClicks();
  void Click(const EntityId& id);
  bool ResponseAllowed(SEntity* entity);
  bool Annoyed(const SEntityType* type, int* id, int* variant);
  // Steps 11 and 12 of a response: the talking head and the response timer.
  void TimeResponse(SEntity* entity, DWORD duration);
  // Whether the local player may hear the unit's responses.
  static bool RespondsToLocalPlayer(const SEntity* entity);
  void OrderResponse(SEntity* entity, WORD sound);

  se::CInterface* m_pSound = nullptr;
  PFN_GameFlags m_pfnGameFlags = nullptr;
};

extern SoundEventHandler g_SoundEventHandler;
