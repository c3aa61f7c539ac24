/*
 * Turns trigger requests for texts, signals, portraits, sounds, animations and quests into calls
 * on one installed presentation object. An operation first applies its own gates, such as an
 * installed presentation, the animation flag, the player code or a sound or unit that must
 * resolve, and drops the request without queuing it when one fails, so the presentation has to be
 * installed before the first request that matters. Helpers that only compute, such as the hint
 * title, control name, signal kind and volume factor, need no presentation. Console lines take
 * another path: they are checked against an allow-list and go to the console global.
 */
#include "triggers/TriggerPresentation.h"

#include <strings.h>

#include <cstring>
#include <set>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerUnitOps.h"
#include "world/entities/Entity.h"

// Read here only to name the scenario in log messages; no decision depends on it.
std::string g_strTriggerScenarioName;

namespace {

// Not owned: nothing here deletes the object, so whoever installs it must keep it alive until
// another one, or null, is installed in its place.
ITriggerPresentation* g_pTriggerPresentation = nullptr;

ITriggerPresentation* Installed() { return g_pTriggerPresentation; }

// True when an operation restricted to animations must not act now.
bool HeldBackForAnimation(bool onlyInAnimation) { return onlyInAnimation && !IsTriggerAnimationPlaying(); }

// A plain function, so that its address can be passed as the uiText parameter of
// MakeTriggerHintText. It reads the installed pointer at the time of the call.
std::string PresentationUiText(int number) {
  return g_pTriggerPresentation != nullptr ? g_pTriggerPresentation->GetUiText(number) : std::string();
}

// Commands a trigger line may run: they only print what the console holds.
constexpr const char* kAllowedConsoleCommands[] = {"CmdList", "CmdBindList", "VarList", "AliasList", "BindList",
                                                   "KeyNameList"};

// The size is tested before the lookup. With 256 lines held, the next refused line empties the set
// even if it was among them, and is then logged again as the first entry.
constexpr std::size_t kMaxRememberedRefusals = 256;

// A function-local static is built on first use, so it does not depend on the order in which other
// files' globals are initialised.
std::set<std::string>& RefusedLines() {
  static std::set<std::string> lines;
  return lines;
}

}  // namespace

// The caller can keep the returned pointer and install it again later to undo a temporary
// replacement.
ITriggerPresentation* InstallTriggerPresentation(ITriggerPresentation* presentation) {
  ITriggerPresentation* previous = g_pTriggerPresentation;
  g_pTriggerPresentation = presentation;
  return previous;
}

ITriggerPresentation* GetTriggerPresentation() { return g_pTriggerPresentation; }

// Without a trigger component no animation counts as playing, so operations restricted to
// animations are held back then.
bool IsTriggerAnimationPlaying() { return g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bIngameAnimation != 0; }

// ---- Texts.

void ShowTriggerSpeech(const std::string& text, DWORD durationMs, bool onlyInAnimation, const std::string& speaker) {
  if (HeldBackForAnimation(onlyInAnimation) || Installed() == nullptr) return;
  std::string shown = text;
  // Speaker "Ann" with text "Go" gives gold mark, "Ann", line feed, white mark, "Go". Without a
  // speaker the text is passed on with no mark added.
  if (!speaker.empty()) shown = std::string(kTriggerTextGold) + speaker + "\n" + kTriggerTextWhite + text;
  // The flag is asked again because an unrestricted text also gets here during an animation, and
  // must then use the animation slot as well.
  if (IsTriggerAnimationPlaying())
    Installed()->ShowNotice(kNoticeSlotAnimation, shown, durationMs, 0);
  else
    Installed()->ShowNotice(kNoticeSlotText, shown, durationMs, kNoticeFadeMs);
}

void ShowTriggerText(const std::string& text, LONG seconds, bool onlyInAnimation) {
  // Zero and negative seconds become 0 ms; cast directly, -1 would turn into a huge unsigned
  // duration. 5 seconds give 5000 ms.
  const DWORD ms = seconds > 0 ? static_cast<DWORD>(seconds) * 1000u : 0u;
  ShowTriggerSpeech(text, ms, onlyInAnimation, std::string());
}

// Has no animation gate and does not change slot, so a notice goes to slot 6 with its fade even
// while an animation plays.
void ShowTriggerNotice(const std::string& text, DWORD durationMs) {
  if (Installed() != nullptr) Installed()->ShowNotice(kNoticeSlotNotice, text, durationMs, kNoticeFadeMs);
}

void ShowTriggerCounter(const std::string& text) {
  if (Installed() == nullptr) return;
  if (text.empty())
    Installed()->ClearNotice(kNoticeSlotCounter);
  else
    Installed()->ShowNotice(kNoticeSlotCounter, text, kCounterDurationMs, 0);
}

int TriggerHintTitleNumber(LONG kind) {
  // Indexed by kind, so kind 2 gives 263. The range check below must match the eight entries, and
  // no entry may be 0, because 0 is the answer for "no title".
  constexpr int kTitles[] = {264, 258, 263, 261, 260, 262, 259, 265};
  return kind >= 0 && kind <= 7 ? kTitles[kind] : 0;
}

// Takes the text lookup as a parameter, so the result can be built without a presentation; a null
// lookup leaves the title blank. Kind 0 with "Build a base" and a trailing line feed gives bright
// mark, icon, UI text 264, line feed, gold mark, "Build a base".
std::string MakeTriggerHintText(const std::string& text, LONG kind, std::string (*uiText)(int number)) {
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
  if (body.empty()) return {};
  const int title = TriggerHintTitleNumber(kind);
  if (title == 0) return {};
  std::string out = kTriggerTextBright;
  out += kTriggerHintIcon;
  out += uiText != nullptr ? uiText(title) : std::string();
  out += "\n";
  out += kTriggerTextGold;
  out += body;
  return out;
}

void ShowTriggerHint(const std::string& text, LONG kind) {
  if (Installed() == nullptr) return;
  // Trimmed here as well, because MakeTriggerHintText answers an empty string both for a blank
  // text and for an unknown kind. The two must be told apart: a blank text leaves the slot alone,
  // an unknown kind overwrites it with an empty text.
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.pop_back();
  if (trimmed.empty()) return;
  // A kind past the titles shows an empty text.
  Installed()->ShowNotice(kNoticeSlotHint, MakeTriggerHintText(trimmed, kind, &PresentationUiText), kHintDurationMs,
                      kNoticeFadeMs);
}

// ---- HUD controls, minimap, portraits.

const char* TriggerHudControlName(LONG group, LONG index) {
  // The tables are static and hold string literals, so the returned name stays valid after the
  // call.
  static const char* const kGroup0[] = {"Menu", "Quest", "Swap", "AllyWin", "ChatInput", "Restart"};
  static const char* const kGroup1[] = {"CameraWheel", "MinimapMode", "MinimapMode2",
                                        "AlliedColors", "PutSignal",   "SetFormation"};
  static const char* const kGroup2[] = {"Attack", "Stop", "Rally", "ATG", "REP", "Garrison"};
  static const char* const kGroup3[] = {"Spec1", "Spec2", "Spec3", "Spec4",  "Spec5",  "Spec6",
                                        "Spec7", "Spec8", "Spec9", "Spec10", "Spec11", "Spec12"};
  // The index is taken as unsigned, so that a negative one still names a
  // control of the group.
  const DWORD at = static_cast<DWORD>(index);
  // Each divisor must equal the length of its table. Index 7 in group 0 wraps to 1, "Quest"; index
  // -1 is 4294967295 as unsigned, which leaves 3 in every group: "AllyWin" in group 0 and "Spec4"
  // in group 3.
  switch (group) {
    case 0: return kGroup0[at % 6];
    case 1: return kGroup1[at % 6];
    case 2: return kGroup2[at % 6];
    case 3: return kGroup3[at % 12];
    default: return nullptr;
  }
}

// With the 400 ms flasher period, groups 0 and 1 last eight periods and the others three.
DWORD TriggerFlashLifetime(LONG group) { return group == 0 || group == 1 ? kFlasherLongLifetimeMs : kFlasherShortLifetimeMs; }

void FlashHudControl(LONG group, LONG index) {
  const char* name = TriggerHudControlName(group, index);
  if (name != nullptr && Installed() != nullptr) Installed()->FlashControl(name, TriggerFlashLifetime(group));
}

LONG TriggerMinimapSignalKind(LONG kind) {
  // Tested before the range below, which also contains 1 and 3 and would turn them into 0.
  if (kind == 1 || kind == 3) return 1;
  if (kind >= 0 && kind <= 5) return 0;
  return kind;
}

bool TriggerSignalIsForLocalTeam(BYTE code) {
  // These codes must be caught first: ResolveTriggerOwner returns them unchanged, so the
  // comparison below would not match them to a player's record id.
  if (code == kTriggerPlayerAll || code == kTriggerPlayerPlaying) return true;
  // Both sides are resolved, so impersonation counts on both: a code matches when it ends at the
  // same record id as the local player. Relations between players are not consulted.
  return ResolveTriggerOwner(code) == ResolveTriggerOwner(kTriggerPlayerLocal);
}

void TriggerSendMinimapSignal(BYTE code, LONG kind, const TriggerLocation& location) {
  if (Installed() == nullptr || IsTriggerAnimationPlaying() || !TriggerSignalIsForLocalTeam(code)) return;
  Installed()->PostMinimapSignal(TriggerMinimapSignalKind(kind), location.mpPos.fp.x, location.mpPos.fp.y,
                             static_cast<LONG>(location.mpPos.eidMap.wId));
}

void TriggerSendMinimapSignalUnit(BYTE code, LONG kind, const EntityId& unit) {
  if (Installed() == nullptr || IsTriggerAnimationPlaying() || !TriggerSignalIsForLocalTeam(code)) return;
  // The unit is looked up once and its current position is copied into the signal, so the
  // coordinates sent do not follow the unit when it moves on. A unit that does not resolve sends
  // nothing.
  const SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr) return;
  Installed()->PostMinimapSignal(TriggerMinimapSignalKind(kind), entity->mpPos.fp.x, entity->mpPos.fp.y,
                             static_cast<LONG>(entity->mpPos.eidMap.wId));
}

void ShowIngameUnitPortrait(int kind, WORD typeIndex, LONG seconds, bool idle, bool onlyInAnimation) {
  if (Installed() == nullptr) return;
  const DWORD ms = seconds > 0 ? static_cast<DWORD>(seconds) * 1000u : 0u;
  // Handled before the animation gate, so kind 4 is refreshed even when onlyInAnimation is set and
  // no animation plays; idle has no effect on it.
  if (kind == 4) {
    Installed()->RefreshUnitPortrait(typeIndex, ms);
    return;
  }
  if (HeldBackForAnimation(onlyInAnimation)) return;
  Installed()->OpenIngamePortrait(kind, typeIndex, ms, idle);
}

void AnimateIngameUnitPortrait(LONG, LONG animation) {
  if (Installed() != nullptr) Installed()->AnimateIngamePortrait(animation);
}

// ---- Sounds.

namespace {

// The descriptor id the sound side plays for a trigger's sound number (its
// entry in the scenario's sound list); false for a number that names no
// entry, which plays nothing.
bool SoundIdOf(LONG number, LONG& id) {
  const SoundDesc* desc = FindTriggerSound(number);
  if (desc == nullptr) return false;
  // Written only on success. Callers may use id only after a true answer.
  id = static_cast<LONG>(desc->dwUniqueId);
  return true;
}

}  // namespace

void TriggerPlaySound(LONG sound, bool onlyInAnimation) { TriggerPlaySoundFromOffset(sound, 0, onlyInAnimation); }

void TriggerPlaySoundFromOffset(LONG sound, LONG offsetMs, bool onlyInAnimation) {
  LONG id = 0;
  // The lookup stands last in the chain, so it runs only once the other gates have passed, and id
  // is filled whenever the call below is reached.
  if (!HeldBackForAnimation(onlyInAnimation) && Installed() != nullptr && SoundIdOf(sound, id))
    Installed()->PlaySound(id, offsetMs);
}

// Takes no animation flag, so a sound started during an animation can still be stopped after it
// has ended.
void TriggerStopSound(LONG sound, DWORD fadeMs) {
  LONG id = 0;
  if (Installed() != nullptr && SoundIdOf(sound, id)) Installed()->StopSound(id, fadeMs);
}

void TriggerResumeSound(LONG sound) {
  LONG id = 0;
  if (Installed() != nullptr && SoundIdOf(sound, id)) Installed()->PlaySound(id, 0);
}

void TriggerResetSound(LONG sound) {
  LONG id = 0;
  // 1.0 is the factor TriggerVolumeFactor gives for 100 percent.
  if (Installed() != nullptr && SoundIdOf(sound, id)) Installed()->SetSoundVolume(id, 1.0f);
}

// Clamping comes before the scaling, so the factor stays between 0 and 1: 35 gives 0.35, 250 gives
// 1 and -5 gives 0.
float TriggerVolumeFactor(LONG percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return static_cast<float>(percent) * 0.01f;
}

void TriggerSetSoundVolume(LONG sound, LONG percent, bool onlyInAnimation) {
  LONG id = 0;
  if (!HeldBackForAnimation(onlyInAnimation) && Installed() != nullptr && SoundIdOf(sound, id))
    Installed()->SetSoundVolume(id, TriggerVolumeFactor(percent));
}

void TriggerSetChannelVolume(LONG channel, LONG percent, bool onlyInAnimation) {
  if (!HeldBackForAnimation(onlyInAnimation) && Installed() != nullptr)
    Installed()->SetChannelVolume(channel, TriggerVolumeFactor(percent));
}

void TriggerResetChannelVolume(LONG channel) {
  if (Installed() != nullptr) Installed()->SetChannelVolume(channel, 1.0f);
}

// Converts to the sound engine's axes: height becomes the second coordinate, the world's y is
// negated into the third, and only the two horizontal values are halved. World (10, 6, 3) becomes
// (5, 3, -3). On false the three outputs are left as they were.
bool TriggerSoundPosition(const TriggerLocation& location, float& x, float& y, float& z) {
  if (!location.mpPos.IsInPlayableArea(0)) return false;
  const Vec3 world = location.mpPos.GetWorldPos();
  x = world.x / 2.0f;
  y = world.z;
  z = -world.y / 2.0f;
  return true;
}

// The answer tells only whether the location is playable. It is true even when nothing sounds
// because of the animation gate, an unknown sound number or no presentation, so it cannot be used
// to learn whether the sound started.
bool TriggerPlaySound3D(LONG sound, const TriggerLocation& location, bool onlyInAnimation) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (!TriggerSoundPosition(location, x, y, z)) return false;
  LONG id = 0;
  if (!HeldBackForAnimation(onlyInAnimation) && Installed() != nullptr && SoundIdOf(sound, id))
    Installed()->PlaySound3D(id, x, y, z);
  return true;
}

bool TriggerPlaySoundFromLocation(LONG sound, const TriggerLocation& location, bool onlyInAnimation) {
  return TriggerPlaySound3D(sound, location, onlyInAnimation);
}

void TriggerPlaySoundFromUnit(LONG sound, const EntityId& unit, bool onlyInAnimation) {
  LONG id = 0;
  // The unit is resolved only to make sure it exists; the presentation receives the id, not the
  // entity pointer.
  if (HeldBackForAnimation(onlyInAnimation) || Installed() == nullptr || ResolveTriggerUnit(unit) == nullptr ||
      !SoundIdOf(sound, id))
    return;
  Installed()->PlaySoundAtUnit(id, unit);
}

void TriggerAttachSound(LONG sound, const EntityId& unit, bool onlyInAnimation) {
  LONG id = 0;
  if (HeldBackForAnimation(onlyInAnimation) || Installed() == nullptr || ResolveTriggerUnit(unit) == nullptr ||
      !SoundIdOf(sound, id))
    return;
  Installed()->AttachSound(id, unit);
}

bool TriggerMoveSound(LONG sound, const TriggerLocation& location, bool onlyInAnimation) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // Checked before the other gates, so the answer has the same meaning as that of
  // TriggerPlaySound3D.
  if (!TriggerSoundPosition(location, x, y, z)) return false;
  LONG id = 0;
  if (!HeldBackForAnimation(onlyInAnimation) && Installed() != nullptr && SoundIdOf(sound, id))
    Installed()->MoveSound(id, x, y, z);
  return true;
}

void TriggerSetSoundAnimationMode(bool on) {
  if (Installed() != nullptr) Installed()->SetSoundAnimationMode(on);
}

// ---- Animations, console and switches.

void TriggerPlayIngameAnimation(const char* name, bool last) {
  // A null name is handed on as an empty string, so the presentation does not receive a null
  // pointer from here.
  if (Installed() != nullptr) Installed()->PlayIngameAnimation(name != nullptr ? name : "", last);
}

void TriggerSkipIngameAnimation(bool skippable) {
  if (Installed() != nullptr) Installed()->SetAnimationSkippable(skippable);
}

bool TriggerIsIngameAnimationFinished(const char* name) {
  // Without a presentation every animation counts as finished; a trigger waiting for the end of
  // one would otherwise wait for good.
  return Installed() == nullptr || Installed()->IsIngameAnimationFinished(name != nullptr ? name : "");
}

bool IsTriggerConsoleLineAllowed(const char* line) {
  if (line == nullptr) return false;
  // The whole line is searched, not just its first word, so "VarList;CmdList" is refused although
  // both commands are on the list.
  if (std::strpbrk(line, ";\r\n") != nullptr) return false;
  while (*line == ' ' || *line == '\t') ++line;
  const std::size_t length = std::strcspn(line, " \t");
  if (length == 0) return false;
  for (const char* allowed : kAllowedConsoleCommands) {
    // The lengths must agree first, because strncasecmp looks at only that many characters: "Var"
    // would otherwise match "VarList". "varlist" passes, since case is ignored.
    if (std::strlen(allowed) == length && strncasecmp(allowed, line, length) == 0) return true;
  }
  return false;
}

DWORD ExecuteTriggerConsoleLine(const char* line) {
  if (line == nullptr) line = "";
  // An empty line does nothing, as an empty typed line does.
  const char* word = line;
  while (*word == ' ' || *word == '\t') ++word;
  // Has to come before the allow-list test, which answers false for a blank line and would have it
  // logged and reported as refused.
  if (*word == '\0') return XXX_OK;
  if (!IsTriggerConsoleLineAllowed(line)) {
    // The memory of logged lines stays small: when full it starts again.
    if (RefusedLines().size() >= kMaxRememberedRefusals) RefusedLines().clear();
    // insert reports through second whether the line was new, so a trigger that repeats the same
    // refused line does not fill the log.
    if (RefusedLines().insert(line).second)
      XxxLog("Scenario %s: trigger console line refused: %s", g_strTriggerScenarioName.c_str(), line);
    return CONSOLE_E_BADARG;
  }
  // Reached only by allowed lines, so a refused line is logged and answered as refused even when
  // there is no console.
  if (g_pConsole == nullptr) return XXX_OK;
  // The line is an argument and not the format string, so a percent sign in it is not read as a
  // conversion.
  return g_pConsole->ExecuteAsUser("%s", line);
}

void ForgetRefusedTriggerConsoleLines() { RefusedLines().clear(); }

void TriggerSetConsoleValue(const char*, float) {}

void TriggerSetHighResolutionPathFinder(bool on) { g_bHighResPathFinder = on ? 1 : 0; }

void TriggerSetMaxSelectedUnits(LONG) {}
void TriggerShowPicture() {}
void TriggerHidePicture() {}

// ---- Quests. The texts are the caller's strings; copies made here are
// owned by the frame and released however the call ends.

void TriggerCreateQuest(const std::string& id, const std::string& title, const std::string& description,
                        LONG number) {
  if (Installed() == nullptr) return;
  // A throwing quest list must not end the trigger run, so every exception stops here and becomes
  // a log line. The other quest changes down to TriggerShowQuest work the same way.
  try {
    Installed()->CreateQuest(id, title, description, number);
  } catch (...) {
    XxxLog("Scenario %s: quest %s could not be created", g_strTriggerScenarioName.c_str(), id.c_str());
  }
}

void TriggerAddObjective(const std::string& id, const std::string& quest, const std::string& description) {
  if (Installed() == nullptr) return;
  try {
    Installed()->AddObjective(id, quest, description);
  } catch (...) {
    XxxLog("Scenario %s: objective %s could not be added", g_strTriggerScenarioName.c_str(), id.c_str());
  }
}

void TriggerModifyObjective(const std::string& id, LONG status, const std::string& description) {
  if (Installed() == nullptr) return;
  try {
    Installed()->ModifyObjective(id, status, description);
  } catch (...) {
    XxxLog("Scenario %s: objective %s could not be changed", g_strTriggerScenarioName.c_str(), id.c_str());
  }
}

void TriggerModifyQuest(const std::string& quest, LONG status) {
  if (Installed() == nullptr) return;
  try {
    Installed()->SetQuestStatus(quest, status);
  } catch (...) {
    XxxLog("Scenario %s: quest %s could not be changed", g_strTriggerScenarioName.c_str(), quest.c_str());
  }
}

void TriggerShowQuest(const std::string& quest) {
  if (Installed() == nullptr) return;
  try {
    Installed()->ShowQuest(quest);
  } catch (...) {
    XxxLog("Scenario %s: quest %s could not be shown", g_strTriggerScenarioName.c_str(), quest.c_str());
  }
}

LONG TriggerQuestStatus(const std::string& quest, LONG status) {
  if (Installed() == nullptr) return 0;
  try {
    // Any value other than 0 is reduced to 1, so callers can rely on getting exactly 0 or 1.
    return Installed()->QuestStatus(quest, status) != 0 ? 1 : 0;
  } catch (...) {
    // A failed query answers 0, the same as a status the quest does not have. Unlike the quest
    // changes, it leaves no log line.
    return 0;
  }
}

// Follows the rules of TriggerQuestStatus: 0 without a presentation or after an exception,
// otherwise 0 or 1.
LONG TriggerObjectiveStatus(const std::string& objective, LONG status) {
  if (Installed() == nullptr) return 0;
  try {
    return Installed()->ObjectiveStatus(objective, status) != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void TriggerSetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action) {
  if (Installed() != nullptr) Installed()->SetQuestWindowIcon(typeIndex, category, priority, action);
}
