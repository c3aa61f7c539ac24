/*
 * Gives the value elements their numbers from outside the expression: variable table slots, server
 * rule switches and chat lines. ParseParams takes an element's fields from the trigger text,
 * SerializeFields passes the same fields through a stream, and Evaluate looks the value up afresh
 * on each call. The variable elements reach their table through g_pScenarioTriggers; while that is
 * null, or has no table, reads give 0 and assignments are dropped.
 */
#include "triggers/elements/VariableValues.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/errors/XxxLog.h"
#include "gameserver/server/ServerRules.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerVariables.h"
#include "triggers/elements/ParamCursor.h"

namespace {

TriggerVariableTable* Table() {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
}

// The slot is not range-checked here, so the table calls receive it as written: "[3] Gold" gives
// slot 3 and the name "Gold".
void ReadSlotAndName(ParamCursor& cursor, LONG& slot, char* name) {
  cursor.Expect("[").ReadInt(slot).Expect("]").ReadWord(name, kTriggerVariableNameSize);
}

}  // namespace

// The match is found in m_TextUpper but the result is cut from m_Text, so both strings must agree
// byte for byte in their offsets. The leading ">" stops the key "AB" from matching the end of
// "XAB".
std::string FindTriggerKeyText(const char* key) {
  if (g_pScenarioTriggers == nullptr || key == nullptr || key[0] == '\0') return std::string();
  std::string upper = std::string(">") + key + "<N>";
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string& text = g_pScenarioTriggers->m_Text;
  const size_t at = g_pScenarioTriggers->m_TextUpper.find(upper);
  if (at == std::string::npos || at + upper.size() > text.size()) return std::string();
  const size_t from = at + upper.size();
  const size_t end = text.find("<F>", from);
  const size_t next = text.find("<N>", from);
  // With ">KEY<N>Hi<F>" at offset 0, from is 7 and end is 9, which gives "Hi". An earlier "<N>"
  // means the text was not closed before another key; later matches are not tried.
  if (end == std::string::npos || (next != std::string::npos && next < end)) return std::string();
  return text.substr(from, end - from);
}

void TrigValueScenarioVariable::ParseParams(ParamCursor& cursor) {
  ReadSlotAndName(cursor, m_iSlot, m_szName);
  if (TriggerVariableTable* table = Table()) table->SetName(m_iSlot, m_szName);
}

// Name before slot, after the base fields: this order is the stream layout.
void TrigValueScenarioVariable::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szName, sizeof m_szName);
  SerializeTriggerLong(stream, m_iSlot);
}

void TrigValueScenarioVariable::Assign(float x) {
  if (TriggerVariableTable* table = Table()) table->SetValue(m_iSlot, x);
}

float TrigValueScenarioVariable::Evaluate() {
  const TriggerVariableTable* table = Table();
  return table != nullptr ? table->GetValue(m_iSlot) : 0.0f;
}

void TrigValueCampaignVariable::ParseParams(ParamCursor& cursor) { ReadSlotAndName(cursor, m_iSlot, m_szName); }

void TrigValueCampaignVariable::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szName, sizeof m_szName);
  SerializeTriggerLong(stream, m_iSlot);
}

void TrigValueCampaignVariable::Assign(float x) {
  if (TriggerVariableTable* table = Table()) table->SetCampaignValue(m_iSlot, x, m_szName);
}

float TrigValueCampaignVariable::Evaluate() {
  const TriggerVariableTable* table = Table();
  return table != nullptr ? table->GetCampaignValue(m_iSlot) : 0.0f;
}

void TrigValueConsoleValue::ParseParams(ParamCursor& cursor) {
  cursor.ReadQuoted(m_szVariable, sizeof m_szVariable);
}

void TrigValueConsoleValue::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szVariable, sizeof m_szVariable);
}

float TrigValueConsoleValue::Evaluate() {
  for (int i = 0; i < ServerRules::kSwitchCount; ++i)
    if (strcasecmp(m_szVariable, ServerRules::kNames[i]) == 0) return g_ServerRules.Get(i) ? 1.0f : 0.0f;
  // The flag belongs to the element and is not serialized, so two elements with the same unknown
  // name log once each.
  if (!m_bLogged) {
    m_bLogged = true;
    XxxLog("Trigger console value \"%.64s\": not a server rule switch, reads 0\n", m_szVariable);
  }
  return 0.0f;
}

// Only the text found for the key is kept, not the key itself, so g_pScenarioTriggers must already
// hold its text here. A missing key leaves m_szKeyword empty.
void TrigValueChatmessage::ParseParams(ParamCursor& cursor) {
  char key[kTriggerChatKeywordSize] = {};
  cursor.Expect("written").Expect("by").Expect("Player").ReadInt(m_iPlayer).Expect("is");
  cursor.ReadQuoted(key, sizeof key);
  const std::string text = FindTriggerKeyText(key);
  // Leaves one byte for the terminator: a text of 10000 bytes is cut to 8191.
  const size_t length = text.size() < sizeof m_szKeyword - 1 ? text.size() : sizeof m_szKeyword - 1;
  std::memcpy(m_szKeyword, text.data(), length);
  m_szKeyword[length] = '\0';
  cursor.Expect("Store").Expect("number").Expect("in:");
  for (char* name : m_aszNames) cursor.ReadWord(name, kTriggerChatNameSize);
}

void TrigValueChatmessage::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerChars(stream, m_szKeyword, sizeof m_szKeyword);
  for (char* name : m_aszNames) SerializeTriggerChars(stream, name, kTriggerChatNameSize);
}

float TrigValueChatmessage::Evaluate() {
  const char* names[kTriggerChatNameCount];
  for (int i = 0; i < kTriggerChatNameCount; ++i) names[i] = m_aszNames[i];
  // Kept for GetSavedValue, which must not scan again.
  m_fLast = ScanChatForNumbers(m_iPlayer, m_szKeyword, names) ? 1.0f : 0.0f;
  return m_fLast;
}
