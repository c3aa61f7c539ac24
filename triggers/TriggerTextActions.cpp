/*
 * Reads, runs and stores the trigger actions that show texts, counters, hints, message boxes and
 * transmissions, or that pass on a console line. ParseParams fills fixed-size fields from the
 * trigger line; texts named by key are looked up there, but their placeholders stay in the field
 * until Execute expands them, so names and values are those of the moment of showing. The delayed
 * actions then split the rest of their trigger off, found through g_pCurrentTrigger and the
 * scenario's running triggers. SerializeFields handles the base fields first and then the action's
 * own in a fixed order.
 */
#include "triggers/TriggerTextActions.h"

#include <string>

#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerTexts.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

PFN_TRIGGERMESSAGEBOX g_pfnTriggerMessageBox = nullptr;

// The lookup happens once, while the line is read, so the field holds the text and not the key. A
// later change of the text data or the translations does not reach an action already built. A key
// without an entry or translation leaves an empty field and reports no error.
void ReadTriggerTextKey(ParamCursor& cursor, char* field, int size) {
  char key[kTriggerKeySize] = {};
  cursor.ReadQuoted(key, sizeof key);
  CopyTriggerField(field, size, GetTriggerText(key));
}

namespace {

// Moves the actions behind the executing one into a trigger that waits the
// seconds.
void SplitTriggerAfter(ActionLine* action, LONG seconds) {
  // Without a running set there is nothing to split, and the helper returns with the trigger as it
  // was.
  if (g_pScenarioTriggers == nullptr || g_pScenarioTriggers->GetRunning() == nullptr) return;
  g_pScenarioTriggers->GetRunning()->SplitDelayed(g_pCurrentTrigger, action, seconds, true);
}

}  // namespace

void TrigActionWriteSimpleText::ParseParams(ParamCursor& cursor) { cursor.ReadQuoted(m_szShown, sizeof m_szShown); }

// The text goes out as typed: ExpandTriggerText is not called here, so this action fills in no
// "{Player 1}".
void TrigActionWriteSimpleText::Execute() { ShowTriggerText(std::string(m_szShown), 5, false); }

void TrigActionWriteSimpleText::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
}

void TrigActionWriteLanguageText::ParseParams(ParamCursor& cursor) {
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
}

void TrigActionWriteLanguageText::Execute() {
  // The time is taken from the expanded text, not the stored one, so a long player name lengthens
  // it: 80 bytes give 8 seconds, 12 bytes give the minimum of 3.
  const std::string shown = ExpandTriggerText(m_szShown);
  ShowTriggerText(shown, TriggerTextSeconds(shown.size()), false);
}

void TrigActionWriteLanguageText::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
}

void TrigActionWriteLanguageTextDelayed::ParseParams(ParamCursor& cursor) {
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
  cursor.Expect("Delay:").ReadInt(m_iDelay).Expect("sec").Expect("InGameAnim:").ReadInt(m_iAnimationOnly);
}

void TrigActionWriteLanguageTextDelayed::Execute() {
  ShowTriggerText(ExpandTriggerText(m_szShown), m_iDelay, m_iAnimationOnly != 0);
  // The split comes after the showing and does not look at the animation flag: the actions behind
  // wait m_iDelay seconds whether or not the flag is set.
  SplitTriggerAfter(this, m_iDelay);
}

void TrigActionWriteLanguageTextDelayed::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  SerializeTriggerLong(stream, m_iDelay);
  SerializeTriggerLong(stream, m_iAnimationOnly);
}

void TrigActionWriteLanguageMessageDelayed::ParseParams(ParamCursor& cursor) {
  cursor.ReadInt(m_iKind);
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
  cursor.Expect("Delay:").ReadInt(m_iDelay);
}

void TrigActionWriteLanguageMessageDelayed::Execute() {
  ShowTriggerHint(ExpandTriggerText(m_szShown), m_iKind);
  SplitTriggerAfter(this, m_iDelay);
}

// The stored order is text, kind, delay, although the trigger line gives the kind before the text.
void TrigActionWriteLanguageMessageDelayed::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  SerializeTriggerLong(stream, m_iKind);
  SerializeTriggerLong(stream, m_iDelay);
}

void TrigActionWriteLanguageCounter::ParseParams(ParamCursor& cursor) {
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
  // The name can be had only while a trigger is being built; a line read at another time stores an
  // empty name. Names longer than 63 characters are cut to the field.
  const char* name = g_pTriggerBeingBuilt != nullptr ? g_pTriggerBeingBuilt->GetName() : "";
  CopyTriggerField(m_szTrigger, sizeof m_szTrigger, name != nullptr ? name : "");
}

void TrigActionWriteLanguageCounter::Execute() { ShowTriggerCounter(ExpandTriggerText(m_szShown)); }

void TrigActionWriteLanguageCounter::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  SerializeTriggerChars(stream, m_szTrigger, sizeof m_szTrigger);
}

void TrigActionWriteText::ParseParams(ParamCursor& cursor) {
  cursor.Expect("x:").ReadInt(m_iX).Expect("y:").ReadInt(m_iY);
  cursor.Expect("width:").ReadInt(m_iWidth).Expect("height:").ReadInt(m_iHeight);
  cursor.Expect("duration:").ReadInt(m_iDuration).ReadQuoted(m_szShown, sizeof m_szShown);
}

void TrigActionWriteText::Execute() { ShowTriggerText(std::string(m_szShown), m_iDuration, false); }

void TrigActionWriteText::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The text is stored first although the line gives it last. The five numbers follow in the order
  // they are declared.
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  SerializeTriggerLong(stream, m_iX);
  SerializeTriggerLong(stream, m_iY);
  SerializeTriggerLong(stream, m_iWidth);
  SerializeTriggerLong(stream, m_iHeight);
  SerializeTriggerLong(stream, m_iDuration);
}

void TrigActionExecuteConsoleCommand::ParseParams(ParamCursor& cursor) {
  cursor.ReadQuoted(m_szCommand, sizeof m_szCommand);
}

void TrigActionExecuteConsoleCommand::Execute() { ExecuteTriggerConsoleLine(m_szCommand); }

void TrigActionExecuteConsoleCommand::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szCommand, sizeof m_szCommand);
}

void TrigActionMessageBox::ParseParams(ParamCursor& cursor) {
  static const char* const kButtonKeys[kTriggerMessageBoxButtons] = {"B1:", "B2", "B3", "B4", "B5",
                                                                     "B6",  "B7", "B8:", "B9:"};
  cursor.Expect("VariableName:").ReadWord(m_szVariable, sizeof m_szVariable);
  cursor.Expect("Value:");
  ReadTriggerTextKey(cursor, m_szTitle, sizeof m_szTitle);
  // All nine buttons are read and kept, though Execute passes on the first three, so the cursor
  // moves past every button and the stored action stays complete.
  for (int i = 0; i < kTriggerMessageBoxButtons; ++i) {
    cursor.Expect(kButtonKeys[i]);
    ReadTriggerTextKey(cursor, m_aszButtons[i], sizeof m_aszButtons[i]);
  }
}

void TrigActionMessageBox::Execute() {
  // The answer is one machine's input: a game with more than one human
  // player opens no box, so that every machine keeps the same variables.
  if (g_pfnTriggerMessageBox == nullptr || TriggerGameHasSeveralHumans()) return;
  const std::string title = ExpandTriggerText(m_szTitle);
  // These strings own the characters that texts points to, so the pointers hold only until Execute
  // returns. An opener that needs the texts longer has to copy them.
  std::string buttons[kTriggerMessageBoxShownButtons];
  const char* texts[kTriggerMessageBoxShownButtons] = {};
  for (int i = 0; i < kTriggerMessageBoxShownButtons; ++i) {
    buttons[i] = ExpandTriggerText(m_aszButtons[i]);
    texts[i] = buttons[i].c_str();
  }
  g_pfnTriggerMessageBox(m_szVariable, title.c_str(), texts, kTriggerMessageBoxShownButtons);
}

void TrigActionMessageBox::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szVariable, sizeof m_szVariable);
  SerializeTriggerChars(stream, m_szTitle, sizeof m_szTitle);
  // The loop variable is a plain pointer, so sizeof would give the pointer's size; the length of a
  // button field has to be named by its constant.
  for (char* button : m_aszButtons) SerializeTriggerChars(stream, button, kTriggerLookedUpTextSize);
}

void TrigActionPerformTransmission::ParseParams(ParamCursor& cursor) {
  cursor.Expect("InGame:").ReadInt(m_iInGame).Expect("Sound:").ReadInt(m_iSound);
  cursor.Expect("ShowUnitPortrait:").ReadInt(m_iPortraitId).Expect("Text:");
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
  cursor.Expect("Duration:").ReadInt(m_iDuration).Expect("ms").Expect("Last:").ReadInt(m_iLast);
  cursor.Expect("Narrator:").ReadInt(m_iNarrator);
  // The index is worked out once here and used by Execute. The unique id is kept beside it and
  // stored too.
  m_iPortraitType = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iPortraitId));
}

void TrigActionPerformTransmission::Execute() {
  const std::string shown = ExpandTriggerText(m_szShown);
  const LONG length = PerformTriggerTransmission(m_iInGame != 0, m_iSound, m_iPortraitType, shown, m_iDuration,
                                                 m_iLast != 0, m_iNarrator != 0);
  // A transmission that does not fit the animation state runs nothing.
  if (length < 0) return;
  // From here the length is zero or more. The negative answer above returns early, which leaves
  // m_iLength as it was and the trigger unsplit, so the actions behind run on at once.
  m_iLength = length;
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->GetRunning() != nullptr)
    g_pScenarioTriggers->GetRunning()->SplitDelayedRealTime(g_pCurrentTrigger, this, m_iLength);
}

void TrigActionPerformTransmission::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  // These eight LONGs are the 32 bytes that the class adds to the text size in its GetSize. A new
  // field has to change both places.
  for (LONG* field : {&m_iInGame, &m_iSound, &m_iPortraitId, &m_iPortraitType, &m_iDuration, &m_iLast, &m_iLength,
                      &m_iNarrator})
    SerializeTriggerLong(stream, *field);
}
