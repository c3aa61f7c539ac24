// How trigger elements reach what the players see and hear: the HUD notice
// board, blinking frames over HUD controls, minimap signals, unit
// portraits, the sound engine, in-game animations, the quest window and the
// console. The operations below apply the trigger-wide rules (player codes,
// the in-game animation flag of the trigger component) and hand the rest to
// the presentation the game installs (ITriggerPresentation); without one
// they show nothing. Only the quest states and the in-game animation state
// are read back by triggers; everything else changes only what a machine
// shows.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct TriggerLocation;

// HUD notice board slots the triggers use.
inline constexpr int kNoticeSlotAnimation = 0;
inline constexpr int kNoticeSlotHint = 1;
inline constexpr int kNoticeSlotCountdown = 2;
inline constexpr int kNoticeSlotCounter = 3;
inline constexpr int kNoticeSlotText = 5;
inline constexpr int kNoticeSlotNotice = 6;
inline constexpr DWORD kNoticeFadeMs = 2000;
inline constexpr DWORD kHintDurationMs = 15000;
inline constexpr DWORD kCounterDurationMs = 2000;
// Colour marks of coloured GUI texts.
inline constexpr const char* kTriggerTextGold = "\bFFE6D084";
inline constexpr const char* kTriggerTextWhite = "\bFFFFFFFF";
inline constexpr const char* kTriggerTextBright = "\bFFFEFEFE";
// The hint icon, U+E00E in UTF-8.
inline constexpr const char* kTriggerHintIcon = "\xEE\x80\x8E";
// The blinking frame over a HUD control: its period and lifetimes.
inline constexpr DWORD kFlasherPeriodMs = 400;
inline constexpr DWORD kFlasherLongLifetimeMs = 3200;
inline constexpr DWORD kFlasherShortLifetimeMs = 1200;

// What the game provides. Every operation is for this machine's screen and
// speakers, apart from the quest list, which every machine keeps alike.
class ITriggerPresentation {
 public:
  virtual ~ITriggerPresentation() = default;

  // HUD notice board.
  virtual void ShowNotice(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs) = 0;
  virtual void ClearNotice(int slot) = 0;
  // A text of the UI text table by number.
  virtual std::string GetUiText(int number) = 0;
  // Lays a blinking frame over the HUD control of that name.
  virtual void FlashControl(const char* name, DWORD lifetimeMs) = 0;
  virtual void PostMinimapSignal(LONG kind, float x, float y, LONG map) = 0;
  // Kind 4: the HUD's "UnitPortrait" window shows the type.
  virtual void RefreshUnitPortrait(WORD typeIndex, DWORD durationMs) = 0;
  // Closes "IngameUnitPortrait0" and opens a new one of the type.
  virtual void OpenIngamePortrait(int kind, WORD typeIndex, DWORD durationMs, bool idle) = 0;
  virtual void AnimateIngamePortrait(LONG animation) = 0;

  // Sound engine: a sound is a descriptor id.
  virtual void PlaySound(LONG sound, LONG offsetMs) = 0;
  virtual void PlaySound3D(LONG sound, float x, float y, float z) = 0;
  virtual void PlaySoundAtUnit(LONG sound, const EntityId& unit) = 0;
  virtual void AttachSound(LONG sound, const EntityId& unit) = 0;
  virtual void MoveSound(LONG sound, float x, float y, float z) = 0;
  virtual void StopSound(LONG sound, DWORD fadeMs) = 0;
  virtual void SetSoundVolume(LONG sound, float factor) = 0;
  virtual void SetChannelVolume(LONG channel, float volume) = 0;
  virtual void SetSoundAnimationMode(bool on) = 0;

  // In-game animations.
  virtual void PlayIngameAnimation(const char* name, bool last) = 0;
  virtual void SetAnimationSkippable(bool skippable) = 0;
  virtual bool IsIngameAnimationFinished(const char* name) = 0;

  // The quest window.
  virtual void CreateQuest(const std::string& id, const std::string& title, const std::string& description,
                           LONG number) = 0;
  virtual void AddObjective(const std::string& id, const std::string& quest, const std::string& description) = 0;
  virtual void ModifyObjective(const std::string& id, LONG status, const std::string& description) = 0;
  virtual void SetQuestStatus(const std::string& quest, LONG status) = 0;
  virtual void ShowQuest(const std::string& quest) = 0;
  // 1 when the quest has the status, else 0 (an unknown quest included,
  // which the list records).
  virtual LONG QuestStatus(const std::string& quest, LONG status) = 0;
  virtual LONG ObjectiveStatus(const std::string& objective, LONG status) = 0;
  virtual void SetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action) = 0;
};

// The installed presentation (null: none). Installing answers the one it
// replaces.
ITriggerPresentation* InstallTriggerPresentation(ITriggerPresentation* presentation);
ITriggerPresentation* GetTriggerPresentation();

// Whether an in-game animation plays (the trigger component's flag).
bool IsTriggerAnimationPlaying();

// ---- Texts.
// Nothing when onlyInAnimation is set and no animation plays; else slot 5
// for seconds x 1000 ms with a 2000 ms fade, or slot 0 without fade while
// an animation plays.
void ShowTriggerText(const std::string& text, LONG seconds, bool onlyInAnimation);
// As ShowTriggerText with a duration in ms; a speaker's name goes in front.
void ShowTriggerSpeech(const std::string& text, DWORD durationMs, bool onlyInAnimation, const std::string& speaker);
void ShowTriggerNotice(const std::string& text, DWORD durationMs);
// Slot 3 for 2000 ms; an empty text clears the slot.
void ShowTriggerCounter(const std::string& text);
// The hint text with its title (kinds 0 to 7); trailing line feeds and
// blanks dropped, an empty text shows nothing, a kind above 7 shows an
// empty text.
void ShowTriggerHint(const std::string& text, LONG kind);
// The text ShowTriggerHint puts in slot 1 (empty: nothing is shown).
std::string MakeTriggerHintText(const std::string& text, LONG kind, std::string (*uiText)(int number));
// The UI text number of a hint kind's title; 0 for kinds outside 0 to 7.
int TriggerHintTitleNumber(LONG kind);

// ---- HUD controls, minimap, portraits.
// The control a group and index name (null for other groups) and how long
// its frame blinks.
const char* TriggerHudControlName(LONG group, LONG index);
DWORD TriggerFlashLifetime(LONG group);
void FlashHudControl(LONG group, LONG index);
// Kinds 1 and 3 show 1, 0, 2, 4 and 5 show 0, others themselves.
LONG TriggerMinimapSignalKind(LONG kind);
// Whether this machine shows a signal meant for the player code.
bool TriggerSignalIsForLocalTeam(BYTE code);
void TriggerSendMinimapSignal(BYTE code, LONG kind, const TriggerLocation& location);
void TriggerSendMinimapSignalUnit(BYTE code, LONG kind, const EntityId& unit);
void ShowIngameUnitPortrait(int kind, WORD typeIndex, LONG seconds, bool idle, bool onlyInAnimation);
void AnimateIngameUnitPortrait(LONG position, LONG animation);

// ---- Sounds. A sound is named by its number in the scenario's sound list
// (from 1, FindTriggerSound); the presentation is handed that entry's
// descriptor id, and a number that names no entry plays nothing. A channel
// is a sound group's number. The operations with an animation flag return
// at once when it is set and no animation plays; those with a location do
// nothing, and answer false, for a location outside the playable area of
// its map.
void TriggerPlaySound(LONG sound, bool onlyInAnimation);
void TriggerPlaySoundFromOffset(LONG sound, LONG offsetMs, bool onlyInAnimation);
void TriggerStopSound(LONG sound, DWORD fadeMs);
void TriggerResumeSound(LONG sound);
void TriggerResetSound(LONG sound);
// Percent x 0.01, the percent capped at 100 (and negative read as 0).
float TriggerVolumeFactor(LONG percent);
void TriggerSetSoundVolume(LONG sound, LONG percent, bool onlyInAnimation);
void TriggerSetChannelVolume(LONG channel, LONG percent, bool onlyInAnimation);
void TriggerResetChannelVolume(LONG channel);
// (x / 2, height, -y / 2) of the location's point; false outside the
// playable area.
bool TriggerSoundPosition(const TriggerLocation& location, float& x, float& y, float& z);
bool TriggerPlaySound3D(LONG sound, const TriggerLocation& location, bool onlyInAnimation);
bool TriggerPlaySoundFromLocation(LONG sound, const TriggerLocation& location, bool onlyInAnimation);
void TriggerPlaySoundFromUnit(LONG sound, const EntityId& unit, bool onlyInAnimation);
void TriggerAttachSound(LONG sound, const EntityId& unit, bool onlyInAnimation);
bool TriggerMoveSound(LONG sound, const TriggerLocation& location, bool onlyInAnimation);
void TriggerSetSoundAnimationMode(bool on);

// ---- Animations, console and switches.
void TriggerPlayIngameAnimation(const char* name, bool last);
void TriggerSkipIngameAnimation(bool skippable);
bool TriggerIsIngameAnimationFinished(const char* name);
// The scenario's name for the console log (set by the game).
extern std::string g_strTriggerScenarioName;
// Whether a console line may run from a trigger: one command (no ";" or
// line break) whose name is on the allow-list (compared without regard to
// case). The list holds only commands that print; nothing that reads or
// writes files, binds keys, ends the program or changes a rule switch.
bool IsTriggerConsoleLineAllowed(const char* line);
// Runs an allowed line as typed input, passed as data; a refused line runs
// nothing and is logged once per line. Answers the console's result, or
// CONSOLE_E_BADARG for a refused line.
DWORD ExecuteTriggerConsoleLine(const char* line);
// Forgets which refused lines were logged (a new game logs them again).
void ForgetRefusedTriggerConsoleLines();
void TriggerSetConsoleValue(const char* name, float value);
void TriggerSetHighResolutionPathFinder(bool on);
void TriggerSetMaxSelectedUnits(LONG count);
void TriggerShowPicture();
void TriggerHidePicture();

// ---- Quests: the texts are handed over and released on every path, also
// when the quest list throws.
void TriggerCreateQuest(const std::string& id, const std::string& title, const std::string& description,
                        LONG number);
void TriggerAddObjective(const std::string& id, const std::string& quest, const std::string& description);
void TriggerModifyObjective(const std::string& id, LONG status, const std::string& description);
void TriggerModifyQuest(const std::string& quest, LONG status);
void TriggerShowQuest(const std::string& quest);
LONG TriggerQuestStatus(const std::string& quest, LONG status);
LONG TriggerObjectiveStatus(const std::string& objective, LONG status);
void TriggerSetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action);
