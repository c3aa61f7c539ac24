/*
 * Turns trigger script lines into portraits, animations, HUD flashes, pictures and quest window
 * changes. Each action takes the same path: ParseParams fills the members from the line, Execute
 * hands them to a presentation function, and SerializeFields passes the base fields and then the
 * members to the stream. Members are serialized in the order the class declares them, which often
 * differs from the order in the script line. The sizes of an action's own fields add up to the
 * second template argument of its base class, so a new or resized field means changing both.
 */
#include "triggers/TriggerShowActions.h"

#include <string>

#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTexts.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

// ---- Portraits and animations.

void TrigActionShowUnitPortrait::ParseParams(ParamCursor& cursor) {
  // The size comes from sizeof, which works because the member is an array; as a pointer it would
  // give the pointer's size.
  ReadTriggerTextKey(cursor, m_szShown, sizeof m_szShown);
  cursor.Expect("Duration:").ReadInt(m_iDuration).Expect("sec").Expect("Portrait");
  cursor.Expect("Position:").ReadInt(m_iPosition).Expect("Face:").ReadInt(m_iFaceId);
  cursor.Expect("bIdleAnim:").ReadInt(m_iIdle).Expect("OnlyInGameAnim:").ReadInt(m_iAnimationOnly);
  // Must follow the reads above, since it needs the face id. Looking the type up here lets Execute
  // use the index directly.
  m_iFaceType = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iFaceId));
}

void TrigActionShowUnitPortrait::Execute() {
  // The casts keep the low bits only: a position of 258 would arrive as 2. For the two flags
  // anything but 0 counts as set.
  ShowIngameUnitPortrait(static_cast<BYTE>(m_iPosition), static_cast<WORD>(m_iFaceType), m_iDuration, m_iIdle != 0,
                         m_iAnimationOnly != 0);
}

void TrigActionShowUnitPortrait::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szShown, sizeof m_szShown);
  // The list order is the stream layout, so moving an entry changes where the later values are
  // found. Both the id and the index found for it are kept. Six values of 4 bytes make the 24 in
  // the base class argument.
  for (LONG* field : {&m_iFaceId, &m_iFaceType, &m_iDuration, &m_iPosition, &m_iIdle, &m_iAnimationOnly})
    SerializeTriggerLong(stream, *field);
}

void TrigActionAmimateUnitPortrait::ParseParams(ParamCursor& cursor) {
  // The labels come in the order of the line: "Position: 2 Duration: 500 ms" gives position 2 and
  // duration 500.
  cursor.Expect("Position:").ReadInt(m_iPosition).Expect("Duration:").ReadInt(m_iDuration).Expect("ms");
}

void TrigActionAmimateUnitPortrait::Execute() { AnimateIngameUnitPortrait(m_iPosition, m_iDuration); }

void TrigActionAmimateUnitPortrait::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPosition);
  SerializeTriggerLong(stream, m_iDuration);
}

void TrigActionPlayInGameAnim::ParseParams(ParamCursor& cursor) {
  // The name is a single bare word, not a quoted text like the quest names, so it cannot be read
  // with ReadQuoted.
  cursor.ReadWord(m_szAnimation, sizeof m_szAnimation).Expect("LastAnim:").ReadInt(m_iLast);
}

void TrigActionPlayInGameAnim::Execute() {
  // Starts the animation even without a trigger object; only the bookkeeping below needs one.
  TriggerPlayIngameAnimation(m_szAnimation, m_iLast != 0);
  if (g_pScenarioTriggers == nullptr) return;
  // The sound mode is switched on only when the flag was still 0. A second animation started while
  // it is 1 plays without switching the mode again, so the flag has to be tested before it is set.
  if (g_pScenarioTriggers->m_bIngameAnimation == 0) TriggerSetSoundAnimationMode(true);
  g_pScenarioTriggers->m_bIngameAnimation = 1;
}

void TrigActionPlayInGameAnim::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szAnimation, sizeof m_szAnimation);
  SerializeTriggerLong(stream, m_iLast);
}

void TrigActionIngameAnimSkip::ParseParams(ParamCursor& cursor) { cursor.ReadInt(m_iSkip); }

// Any value other than 0 is passed as true.
void TrigActionIngameAnimSkip::Execute() { TriggerSkipIngameAnimation(m_iSkip != 0); }

void TrigActionIngameAnimSkip::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iSkip);
}

void TrigActionHighlightIconPositon::ParseParams(ParamCursor& cursor) {
  // The kind follows the word "at" without a label of its own: "at 1 Position: 3" gives kind 1 and
  // position 3.
  cursor.Expect("at").ReadInt(m_iKind).Expect("Position:").ReadInt(m_iPosition);
}

void TrigActionHighlightIconPositon::Execute() { FlashHudControl(m_iKind, m_iPosition); }

void TrigActionHighlightIconPositon::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iKind);
  SerializeTriggerLong(stream, m_iPosition);
}

void TrigActionShowIngamePicture::ParseParams(ParamCursor& cursor) {
  // FadeIn and Duration: are expected as two separate words, and the number after them is in
  // milliseconds.
  cursor.ReadWord(m_szPicture, sizeof m_szPicture).Expect("FadeIn").Expect("Duration:").ReadInt(m_iDuration);
  cursor.Expect("ms").Expect("FromColor").Expect("Red:").ReadInt(m_iRed);
  cursor.Expect("Green:").ReadInt(m_iGreen).Expect("Blue:").ReadInt(m_iBlue);
}

void TrigActionShowIngamePicture::Execute() { TriggerShowPicture(); }

void TrigActionShowIngamePicture::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szPicture, sizeof m_szPicture);
  // With the name before them, these four values of 4 bytes make up the 128 + 16 bytes the class
  // declares.
  for (LONG* field : {&m_iDuration, &m_iRed, &m_iGreen, &m_iBlue}) SerializeTriggerLong(stream, *field);
}

void TrigActionHideIngamePicture::ParseParams(ParamCursor& cursor) {
  // The same shape as the line that shows a picture, but with no name in front and with FadeOut
  // and ToColor as its fixed words.
  cursor.Expect("FadeOut").Expect("Duration:").ReadInt(m_iDuration).Expect("ms").Expect("ToColor");
  cursor.Expect("Red:").ReadInt(m_iRed).Expect("Green:").ReadInt(m_iGreen).Expect("Blue:").ReadInt(m_iBlue);
}

void TrigActionHideIngamePicture::Execute() { TriggerHidePicture(); }

void TrigActionHideIngamePicture::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iDuration, &m_iRed, &m_iGreen, &m_iBlue}) SerializeTriggerLong(stream, *field);
}

// ---- Quests.

void TrigActionCreateQuest::ParseParams(ParamCursor& cursor) {
  // The number stands directly after the quoted name, with no label. It is parsed second but
  // serialized first, as it is the first member.
  cursor.Expect("ID:").ReadQuoted(m_szQuest, sizeof m_szQuest).ReadInt(m_iNumber).Expect("Title:");
  ReadTriggerTextKey(cursor, m_szTitle, sizeof m_szTitle);
  cursor.Expect("Description:");
  ReadTriggerTextKey(cursor, m_szDescription, sizeof m_szDescription);
}

void TrigActionCreateQuest::Execute() {
  // Title and description are held as keys and expanded each time the action runs, so what is
  // serialized is the key and not the finished text.
  TriggerCreateQuest(m_szQuest, ExpandTriggerText(m_szTitle), ExpandTriggerText(m_szDescription), m_iNumber);
}

void TrigActionCreateQuest::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iNumber);
  SerializeTriggerChars(stream, m_szQuest, sizeof m_szQuest);
  SerializeTriggerChars(stream, m_szTitle, sizeof m_szTitle);
  SerializeTriggerChars(stream, m_szDescription, sizeof m_szDescription);
}

void TrigActionModifyQuest::ParseParams(ParamCursor& cursor) {
  // The name buffer here is 256 bytes, one more than in TrigActionCreateQuest, and the class size
  // counts that extra byte.
  cursor.Expect("QuestName:").ReadQuoted(m_szQuest, sizeof m_szQuest).Expect("Status:").ReadInt(m_iStatus);
}

void TrigActionModifyQuest::Execute() { TriggerModifyQuest(m_szQuest, m_iStatus); }

void TrigActionModifyQuest::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iStatus);
  SerializeTriggerChars(stream, m_szQuest, sizeof m_szQuest);
}

void TrigActionAddObjective::ParseParams(ParamCursor& cursor) {
  // The objective's own name comes under "ID:" and the quest it belongs to under "QuestName:";
  // both are quoted.
  cursor.Expect("ID:").ReadQuoted(m_szObjective, sizeof m_szObjective);
  cursor.Expect("QuestName:").ReadQuoted(m_szQuest, sizeof m_szQuest).Expect("Description:");
  ReadTriggerTextKey(cursor, m_szDescription, sizeof m_szDescription);
}

void TrigActionAddObjective::Execute() {
  // The objective goes first and the quest second. Both are plain character arrays, so swapping
  // them would still compile.
  TriggerAddObjective(m_szObjective, m_szQuest, ExpandTriggerText(m_szDescription));
}

void TrigActionAddObjective::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szObjective, sizeof m_szObjective);
  SerializeTriggerChars(stream, m_szQuest, sizeof m_szQuest);
  SerializeTriggerChars(stream, m_szDescription, sizeof m_szDescription);
}

void TrigActionModifyObjective::ParseParams(ParamCursor& cursor) {
  // The objective is named without its quest, unlike in the line that adds it.
  cursor.Expect("ObjectiveName:").ReadQuoted(m_szObjective, sizeof m_szObjective);
  cursor.Expect("Status:").ReadInt(m_iStatus).Expect("Description:");
  ReadTriggerTextKey(cursor, m_szDescription, sizeof m_szDescription);
}

void TrigActionModifyObjective::Execute() {
  // The description key is expanded on each run, just as when the objective was added.
  TriggerModifyObjective(m_szObjective, m_iStatus, ExpandTriggerText(m_szDescription));
}

void TrigActionModifyObjective::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iStatus);
  SerializeTriggerChars(stream, m_szObjective, sizeof m_szObjective);
  SerializeTriggerChars(stream, m_szDescription, sizeof m_szDescription);
}

void TrigActionShowQuest::ParseParams(ParamCursor& cursor) {
  cursor.Expect("QuestName:").ReadQuoted(m_szQuest, sizeof m_szQuest);
}

void TrigActionShowQuest::Execute() { TriggerShowQuest(m_szQuest); }

void TrigActionShowQuest::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The whole 256-byte buffer is named here, which is all that this action adds to the base
  // fields.
  SerializeTriggerChars(stream, m_szQuest, sizeof m_szQuest);
}

void TrigActionQuestWindowIcons::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Type:").ReadInt(m_iTypeId).Expect("Category:").ReadInt(m_iCategory);
  cursor.Expect("Priority:").ReadInt(m_iPriority).Expect("Action:").ReadInt(m_iAction);
  cursor.Expect("State:").ReadInt(m_iState);
  // Done last because the type id has to be read first. The index is stored beside the id and is
  // what Execute passes on.
  m_iTypeIndex = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iTypeId));
}

void TrigActionQuestWindowIcons::Execute() {
  // The type index is cut to 16 bits and the category to 8, while priority and action go through
  // at full width.
  TriggerSetQuestWindowIcon(static_cast<WORD>(m_iTypeIndex), static_cast<BYTE>(m_iCategory), m_iPriority, m_iAction);
}

void TrigActionQuestWindowIcons::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // Id and index are both kept, so Execute does not repeat the lookup after the fields are
  // restored.
  for (LONG* field : {&m_iTypeId, &m_iTypeIndex, &m_iCategory, &m_iPriority, &m_iAction, &m_iState})
    SerializeTriggerLong(stream, *field);
}
