// How the interface answers the trigger actions that change only what this
// machine shows: the camera of the map view, the local selection (another
// player's goes to the peers as that player's selection message), and the
// sound mix, text, sound and portrait of a transmission. The length of a
// transmission's sample is read from the sound data whether or not this
// machine has a sound device, so that every machine splits its trigger at
// the same frame.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CResourceSource;
struct SSoundItem;
struct SRect;
struct STriggerTransmissionShow;

// The talking portrait of a transmission in game: a window of the desktop,
// made from its layout "Gui\Gameui\IngameUnitPortrait0.xml" when missing
// (the rectangle holds when the layout gives none).
inline constexpr char kTransmissionPortraitName[] = "IngameUnitPortrait0";
extern const SRect kTransmissionPortraitRect;

// The portrait actions of the triggers on the screen (nothing without a
// desktop): kind 4 holds the HUD portrait "UnitPortrait" on the type for
// the time; any other kind replaces the window "IngameUnitPortrait0" by a
// new one with the type's head that closes after the time (never for 0)
// and holds it on the type for that long. The animation makes that window
// talk for the time, hold or not.
void ShowTriggerPortrait(int kind, WORD typeIndex, DWORD ms);
void TalkOnTriggerPortrait(DWORD ms);
// Installs (or, with false, removes) the camera, selection and
// transmission hooks of the triggers.
void InstallGameTriggerView(bool on);

// The length in ms of the entry's sample as its file gives it, read from
// the game data's files whatever sound device or sample store this machine
// has (0 when the file cannot be read or no sample kind takes it).
DWORD GameTriggerSampleLength(const SSoundItem& item);
// Reads the lengths from another source (null: the game data's files).
void SetGameTriggerSampleSource(CResourceSource* source);

// The transmission's sound mix: groups 0, 3 and 5 at 0.75, group 7 at 1.0
// and the music at 0.6 of its present volume while the mode is on; the
// volumes before it come back when the end time (set by a last
// transmission) has passed.
struct SGameTransmissionMix {
  bool bOn = false;
  float afGroups[4] = {};
  float fMusic = 0.0f;
  DWORD dwEndTick = 0;
};
const SGameTransmissionMix& GetGameTransmissionMix();
void ShowGameTransmission(const STriggerTransmissionShow& show);
// Ends the mode once its end time has passed (called with the tick count).
void StepGameTransmissionMix(DWORD nowTick);

// What the hooks of this machine did, one line each, for the headless
// runner, which prints them with its gathering lines: "view <frame> " and
// "camera move <x> <y> <ms>", "camera lock <0|1>", "camera zoom <z> <ms>",
// "camera fov <f> <ms>", "camera idle <0|1>", "camera reset", "camera set
// <map id> <ms>", "camera follow <count> <ms>", "camera stop", "camera
// focus", "select <count>", "select <count> for <player>" (sent to the
// peers), "messagebox <title> | <button> | ...",
// "answer <button>" and "transmission <sound> <ms> <text>". Off (nothing
// kept) until a caller turns it on.
void SetGameTriggerViewRecording(bool on);
std::vector<std::string> TakeGameTriggerViewLines(LONG frame);

// The trigger message box of a run without a window: the box is kept open
// (its lines are recorded) until AnswerGameTriggerMessage gives the
// answer. A second box replaces an open one. Install with true, remove
// with false (which also forgets an open box).
void InstallHeadlessTriggerMessage(bool on);
// Whether a box is open.
bool IsHeadlessTriggerMessageOpen();
// Presses button 1 to 3 of the open box: its index (0 to 2, as the
// window's answer) becomes the value of the box's scenario variable and
// the box closes. False, and nothing changes, without an open box or for a
// button the box does not show.
bool AnswerGameTriggerMessage(int button);
