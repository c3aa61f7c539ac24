// The in-game interface's side of the trigger presentation operations: the
// HUD notice board, the quest control, the blinking frames over HUD
// controls, minimap signals, unit portraits, the in-game animation player
// and the sound engine. One object for each game, made by
// StartGameTriggerPresentation (the interface calls it when a game starts)
// and installed for the triggers.
//
// Parts that are least real so far: minimap signals and portraits are kept
// as state (what was asked last) for the windows that will show them. An
// in-game animation goes to the interface's animation player; a game
// without an interface only counts its length, from a table that the game
// (or a test) fills.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/interface/ObjectFlasherWindow.h"
#include "game/interface/QuestControl.h"
#include "triggers/TriggerPresentation.h"

class GameTriggerPresentation : public ITriggerPresentation {
 public:
  struct MinimapSignal {
    LONG kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    LONG map = 0;
  };
  struct Portrait {
    // "UnitPortrait" or "IngameUnitPortrait0"; empty: none open.
    std::string window;
    int kind = 0;
    WORD typeIndex = 0;
    DWORD durationMs = 0;
    bool idle = false;
    LONG animation = -1;
  };
  struct QuestIcon {
    BYTE category = 0;
    LONG priority = 0;
    LONG action = 0;
  };

  GameTriggerPresentation();
  ~GameTriggerPresentation() override;

  void ShowNotice(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs) override;
  void ClearNotice(int slot) override;
  std::string GetUiText(int number) override;
  // Lays a blinking frame window over the control of that name on the
  // active desktop; a control that the desktop does not hold gets none.
  void FlashControl(const char* name, DWORD lifetimeMs) override;
  void PostMinimapSignal(LONG kind, float x, float y, LONG map) override;
  void RefreshUnitPortrait(WORD typeIndex, DWORD durationMs) override;
  void OpenIngamePortrait(int kind, WORD typeIndex, DWORD durationMs, bool idle) override;
  void AnimateIngamePortrait(LONG animation) override;
  void PlaySound(LONG sound, LONG offsetMs) override;
  void PlaySound3D(LONG sound, float x, float y, float z) override;
  void PlaySoundAtUnit(LONG sound, const EntityId& unit) override;
  void AttachSound(LONG sound, const EntityId& unit) override;
  void MoveSound(LONG sound, float x, float y, float z) override;
  void StopSound(LONG sound, DWORD fadeMs) override;
  void SetSoundVolume(LONG sound, float factor) override;
  void SetChannelVolume(LONG channel, float volume) override;
  void SetSoundAnimationMode(bool on) override;
  // Adds the animation's frames x 1000 / 30 ms to the trigger component's
  // animation length and starts the game server's animation mode.
  void PlayIngameAnimation(const char* name, bool last) override;
  void SetAnimationSkippable(bool skippable) override;
  bool IsIngameAnimationFinished(const char* name) override;
  void CreateQuest(const std::string& id, const std::string& title, const std::string& description,
                   LONG number) override;
  void AddObjective(const std::string& id, const std::string& quest, const std::string& description) override;
  void ModifyObjective(const std::string& id, LONG status, const std::string& description) override;
  void SetQuestStatus(const std::string& quest, LONG status) override;
  void ShowQuest(const std::string& quest) override;
  LONG QuestStatus(const std::string& quest, LONG status) override;
  LONG ObjectiveStatus(const std::string& objective, LONG status) override;
  void SetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action) override;

  // Deletes the frame windows whose lifetime is over and clears the
  // notices whose time is over.
  void Think();
  // The quest status window of the quest (its key) on the screen, and the
  // quest selected in the quest window.
  void ShowQuestStatus(const std::string& key);
  // The headless runner's own queue of quest messages: from this call on,
  // every message is kept until TakeQuestLines.
  void ListenForQuestLines();
  std::vector<QuestControl::Event> TakeQuestLines();
  // The frames of an animation by name (without regard to case): a game
  // without an interface counts these, or else the frames of the
  // animation's file in the game data.
  static void SetAnimationFrames(const char* name, DWORD frames);
  static void ClearAnimationFrames();
  static DWORD GetAnimationFrames(const char* name);

  QuestControl& Quests() { return m_Quests; }
  // The frame windows on the active desktop.
  static std::vector<CObjectFlasherWindow*> GetFlashers();
  const std::vector<MinimapSignal>& GetSignals() const { return m_Signals; }
  const Portrait& GetPortrait() const { return m_Portrait; }
  const std::vector<std::string>& GetPlayedAnimations() const { return m_Played; }
  bool IsSkippable() const { return m_bSkippable; }
  // A loaded game's animations and skip switch.
  void RestoreAnimations(std::vector<std::string> played, bool skippable) {
    m_Played = std::move(played);
    m_bSkippable = skippable;
  }
  const std::map<WORD, QuestIcon>& GetQuestIcons() const { return m_Icons; }

 private:
  QuestControl m_Quests;
  std::unique_ptr<QuestControl::Reader> m_pLineReader;
  std::vector<MinimapSignal> m_Signals;
  Portrait m_Portrait;
  std::vector<std::string> m_Played;
  bool m_bSkippable = true;
  std::map<WORD, QuestIcon> m_Icons;
  ITriggerPresentation* m_pPrevious = nullptr;
};

// The trigger text window kind of a notice slot (-1: none).
int TriggerTextKindOfNotice(int slot);

// Makes a new presentation for a game (the old one goes) and installs it.
GameTriggerPresentation& StartGameTriggerPresentation();
// The presentation of the game; null before the first start.
GameTriggerPresentation* GetGameTriggerPresentation();
// Uninstalls and deletes it.
void EndGameTriggerPresentation();
// The game time the presentation counts in (ms; 0 without a game).
DWORD TriggerPresentationNow();
