// The game-server component that owns the scenario's triggers for one game:
// the library of every trigger read from the scenario's trigger text, the
// running set that is stepped, the trigger clock that stands still during
// in-game animations and the countdown deadlines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gameserver/server/GameServerComponent.h"
#include "world/math/WorldIds.h"
#include "triggers/TriggerAIPending.h"
#include "triggers/TriggerTransmissionState.h"
#include "triggers/TriggerVariables.h"

class ScenarioTriggerSet;

class ScenarioTriggers : public GameServerComponent {
 public:
  static constexpr LONG kDefaultCallingRate = 30;
  static constexpr int kTeamCount = 12;

  explicit ScenarioTriggers(GameServer* server);
  ~ScenarioTriggers() override;

  // Copies the game time into the trigger time (not during an in-game
  // animation), ends an animation whose time has passed, steps the running
  // set, shows the local player's countdown and sleeps the calling rate
  // (its low byte, at most 30 frames). A crash while stepping sets the game
  // server's crash flag and goes on to the caller.
  void Think() override;
  void MakeCurrent() override;
  // Reads the trigger text of the scenario (the start data).
  void PostInit(void* startData) override;
  // The calling rate, the team countdown states, the countdown deadlines,
  // the running set, the variable table, the campaign data items and, when
  // the game holds any, the trap list and the weapon switches
  // (TriggerSavedLists.h) and the pending AI lists (TriggerAIPending.h). A section that ends early fails with 0x80048005,
  // a damaged table, item list or list part with 0x80048811; the triggers
  // read before the cut stay, the rest keeps what it held.
  void Serialize(CXxxMemStream& stream) override;

  // Builds the library and the running set from a scenario's trigger text
  // (null reads as empty). With a preview animation number of 0 or more,
  // only the map initialisation folder and that animation's folder are
  // read.
  void LoadTriggerText(const char* text, LONG previewAnimation = -1);
  void SetCallingRate(LONG frames) { m_iCallingRate = frames; }
  // Whole seconds left on a player slot's countdown (negative once passed).
  LONG GetCountdownSeconds(int slot) const;
  // The seconds left on a player slot's countdown (0 or less once passed).
  float GetCountdownTimeLeft(int slot) const;

  ScenarioTriggerSet* GetLibrary() const { return m_pLibrary; }
  ScenarioTriggerSet* GetRunning() const { return m_pRunning; }
  TriggerVariableTable* GetVariables() const { return m_pVariables; }

  // The first campaign data item of that name (same length and
  // characters); null when none.
  TriggerCampaignDataItem* FindCampaignData(const char* name) const;
  // In a campaign game: hands the campaign record to the campaign progress
  // of the current campaign (g_pfnTriggerCampaignStore).
  void SaveCampaignData();
  // In a campaign game: reads the campaign record the campaign progress
  // keeps (g_pfnTriggerCampaignLoad) into the campaign values and items.
  void LoadCampaignData();

  // The trigger text from "<TEXTDATA>" on, upper-cased and as written.
  std::string m_TextUpper;
  std::string m_Text;
  DWORD m_dwTriggerTime = 0;
  BYTE m_bIngameAnimation = 0;
  BYTE m_bLoading = 0;
  BYTE m_bRefreshCountdown = 0;
  DWORD m_nUnnamedTriggers = 0;
  BYTE m_aTeamCountdown[kTeamCount] = {};
  LONG m_iCallingRate = kDefaultCallingRate;
  // The named data blocks of the campaign, in the order they were added.
  TriggerCampaignDataChain m_CampaignData;
  // The anchored entities that the map trigger of EntitiesActionOnMap
  // freed; its removal anchors them again.
  std::vector<EntityId> m_AnchoredEntities;
  // The units collected for the next trap (TriggerUnitActions.h).
  std::vector<EntityId> m_TrapList;
  // What the AI trigger actions collect for the next computer player's
  // task (TriggerAIPending.h); a new game starts with them empty.
  TriggerPendingAILists m_PendingAI;
  // The settings collected for the next transmission (TriggerTransmission.h).
  TriggerTransmissionState m_Transmission;
  // The entity-type fields the triggers set (type index, attribute; each
  // once), saved as they stand (TriggerTypeAttributes.h).
  std::vector<std::pair<WORD, BYTE>> m_TypeAttributes;
  void NoteTypeAttribute(WORD typeIndex, LONG attribute);

 private:
  ScenarioTriggerSet* m_pLibrary = nullptr;
  ScenarioTriggerSet* m_pRunning = nullptr;
  TriggerVariableTable* m_pVariables = nullptr;
};
// The one component; null outside a game.
extern ScenarioTriggers* g_pScenarioTriggers;
// Per player slot, the trigger-time second at which that player's countdown
// ends (0: none); zeroed by the component's constructor.
inline constexpr int kTriggerCountdownSlots = 12;
extern float g_fTriggerCountdown[kTriggerCountdownSlots];
// The in-game animation the program was started to preview (-1: none).
extern LONG g_iTriggerPreviewAnimation;

// Shows the local player's countdown (seconds; 0 or less clears it): on
// the installed display, else as the countdown line of the notice board
// (ShowTriggerCountdownLine), which is emptied once when the countdown
// ends and left alone while none runs.
using PFN_SHOWTRIGGERCOUNTDOWN = void (*)(float seconds);
extern PFN_SHOWTRIGGERCOUNTDOWN g_pfnShowTriggerCountdown;
void ShowTriggerCountdown(float seconds);
// Switches the sound engine's animation mode; does nothing until the sound
// engine installs it.
using PFN_TRIGGERSOUNDANIMATION = void (*)(bool on);
extern PFN_TRIGGERSOUNDANIMATION g_pfnTriggerSoundAnimationMode;
// Whether the running game is a campaign game; null: it is not.
using PFN_TRIGGERISCAMPAIGNGAME = bool (*)();
extern PFN_TRIGGERISCAMPAIGNGAME g_pfnTriggerIsCampaignGame;
// The campaign progress of the current campaign keeps the record's bytes
// (store) and hands them back (load: false when it keeps none). Installed
// by the profile's campaign progress; null: nothing is kept.
using PFN_TRIGGERCAMPAIGNSTORE = void (*)(const std::vector<BYTE>& record);
using PFN_TRIGGERCAMPAIGNLOAD = bool (*)(std::vector<BYTE>& record);
extern PFN_TRIGGERCAMPAIGNSTORE g_pfnTriggerCampaignStore;
extern PFN_TRIGGERCAMPAIGNLOAD g_pfnTriggerCampaignLoad;
