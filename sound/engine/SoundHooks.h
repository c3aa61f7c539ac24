// What the sound engine asks of the game around it: the entities of the
// game server (alive or not, their world, whether the local player sees
// them), the game-side cinematic mode and the portrait's talking head. Each
// has a default that the game connects or the tests replace.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SWorld;

namespace se {

class ISoundEntities {
 public:
  virtual ~ISoundEntities() = default;
  // The entity while the id designates a living one, else null.
  virtual SEntity* Resolve(const EntityId& id) = 0;
  // The slot's record while it holds the id's unique number, dead or
  // alive; else null.
  virtual SEntity* GetRecord(const EntityId& id) { return Resolve(id); }
  // The world of the living entity, else null.
  virtual SWorld* GetWorld(const EntityId& id) = 0;
  // Whether the local player sees the entity.
  virtual bool IsVisibleToLocalPlayer(SEntity* pEntity) = 0;
};

// The entities of the game (the entity table and the local player's
// vision) unless tests put others in their place (null: back to the game's).
ISoundEntities* GetSoundEntities();
void SetSoundEntities(ISoundEntities* pEntities);

// The game-side cinematic mode: false until the game connects its answer
// (null: none).
using PFN_SoundCinematicMode = bool (*)();
void SetCinematicModeSource(PFN_SoundCinematicMode pfnSource);
bool IsCinematicMode();

// The portrait panel's talking head: animates the unit's head for the time
// given when it is the unit shown. Nobody listens until the in-game
// interface connects (null: none).
class ITalkingHead {
 public:
  virtual ~ITalkingHead() = default;
  virtual void StartTalking(const EntityId& entity, DWORD dwDurationMs) = 0;
  // A network pause holds the talking animation (when the panel shows).
  virtual void PauseTalking(bool bPaused) {}
};
void SetTalkingHead(ITalkingHead* pHead);
ITalkingHead* GetTalkingHead();

// Told of every sound that gets a voice: its channel type (0 to 7) and its
// descriptor's id. Nobody listens unless one is set (null: none); the
// scripted sessions log what they hear through it.
class ISoundStartListener {
 public:
  virtual ~ISoundStartListener() = default;
  virtual void OnSoundStarted(DWORD dwChannelType, DWORD dwSoundId) = 0;
  // The same with the file the voice plays (the sample's name in the
  // store, "" when it has none); unless a listener wants the file, only the
  // call above is made.
  virtual void OnSoundFileStarted(DWORD dwChannelType, DWORD dwSoundId, const char* pszFile) {
    (void)pszFile;
    OnSoundStarted(dwChannelType, dwSoundId);
  }
};
void SetSoundStartListener(ISoundStartListener* pListener);
ISoundStartListener* GetSoundStartListener();
// The word of a channel type in such logs: "music", "ui", "selection",
// "movement", "combat", "general", "ambient", "dialogue"; "?" past them.
const char* SoundChannelTypeWord(DWORD dwChannelType);

}  // namespace se
