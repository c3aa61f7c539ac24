/*
 * Keeps the single set of pointers through which the sound engine reaches the game. Each setter
 * overwrites the pointer before it and nothing here deletes what it points to, so an object that
 * is set must outlive its use or be replaced first. With nothing set, entity queries fall back to
 * a static object over the game's own table, the cinematic question answers false, and the two
 * listener getters return null for the caller to check.
 */
#include "sound/engine/SoundHooks.h"

#include <iterator>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityVisibility.h"

namespace se {

namespace {

// The entity table and the local player's vision.
class CGameSoundEntities final : public ISoundEntities {
 public:
  SEntity* Resolve(const EntityId& id) override { return id.Resolve(); }
  SEntity* GetRecord(const EntityId& id) override { return id.GetRecord(); }
  SWorld* GetWorld(const EntityId& id) override { return id.GetWorld(); }
  bool IsVisibleToLocalPlayer(SEntity* pEntity) override {
    return IsEntityVisibleToPlayer(pEntity, g_ucLocalPlayerSlot);
  }
};

CGameSoundEntities s_GameEntities;
ISoundEntities* s_pEntities = nullptr;
PFN_SoundCinematicMode s_pfnCinematicMode = nullptr;
ITalkingHead* s_pTalkingHead = nullptr;
ISoundStartListener* s_pStartListener = nullptr;

}  // namespace

ISoundEntities* GetSoundEntities() { return s_pEntities != nullptr ? s_pEntities : &s_GameEntities; }

void SetSoundEntities(ISoundEntities* pEntities) { s_pEntities = pEntities; }

void SetCinematicModeSource(PFN_SoundCinematicMode pfnSource) { s_pfnCinematicMode = pfnSource; }

bool IsCinematicMode() { return s_pfnCinematicMode != nullptr && s_pfnCinematicMode(); }

void SetTalkingHead(ITalkingHead* pHead) { s_pTalkingHead = pHead; }

ITalkingHead* GetTalkingHead() { return s_pTalkingHead; }

void SetSoundStartListener(ISoundStartListener* pListener) { s_pStartListener = pListener; }

ISoundStartListener* GetSoundStartListener() { return s_pStartListener; }

const char* SoundChannelTypeWord(DWORD dwChannelType) {
  // The order has to match EChannelType, since the type is the index: 7 gives "dialogue" and 8
  // gives "?".
  static const char* const kWords[] = {"music", "ui", "selection", "movement", "combat", "general", "ambient", "dialogue"};
  return dwChannelType < std::size(kWords) ? kWords[dwChannelType] : "?";
}

}  // namespace se
