/*
 * Reads variable references out of trigger text and keeps one display text per variable in a table
 * of slots. RebuildVariables clears the table, cuts out the parenthesised references and passes
 * them to RegisterVariableReference, which finds the slot from keyword and index and either stores
 * the reference's text or answers with the slot's. Scenario and campaign variables with the same
 * index share a slot but not its buffers. The order of calls matters, since what one reference
 * stores decides how a later one is answered.
 */
#include "editor/triggereditor/TriggerVariables.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/triggereditor/NamedText.h"

namespace {

CStringBuffer VariableBuffer(const std::string& text) {
  return CStringBuffer(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

void TriggerVariableTable::Clear() {
  for (TriggerVariable& slot : m_Slots) {
    slot.scenarioToken.Empty();
    slot.scenarioText.Empty();
    slot.campaignToken.Empty();
    slot.campaignText.Empty();
  }
}

CStringBuffer TriggerVariableTable::RegisterVariableReference(const char* text, bool replace, bool placeholder,
                                                              CStringBuffer* previousText, CStringBuffer* foundText) {
  if (previousText != nullptr) previousText->Empty();
  if (foundText != nullptr) foundText->Empty();
  const std::string_view view = text != nullptr ? std::string_view(text) : std::string_view();
  // Both tests look only at position 0, so a leading blank or parenthesis makes the text count as
  // no reference.
  const bool scenario = view.rfind(kScenarioVariableWord, 0) == 0;
  const bool campaign = !scenario && view.rfind(kCampaignVariableWord, 0) == 0;
  if (!scenario && !campaign) return CStringBuffer(text != nullptr ? text : "");

  const std::size_t open = view.find('[');
  const std::size_t close = view.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return CStringBuffer(text);
  // The index stands between the enclosing characters: from two after "["
  // to one before "]".
  std::string index;
  // In "ScenarioVariable[ 3 ]" the brackets stand at 16 and 20, so one character is taken from
  // position 18: "3". Brackets closer than four apart leave the index empty.
  if (close >= open + 3) index.assign(view.substr(open + 2, close - 1 - (open + 2)));
  if (scenario && index.empty()) return CStringBuffer(text);
  // Read as an unsigned number ("%u": blanks and a sign first; no number
  // reads as 0). The index comes from the scenario's text: one that names
  // no slot, also by running past the number's range, leaves every slot and
  // the text as they are.
  errno = 0;
  char* stop = nullptr;
  const unsigned long long value = std::strtoull(index.c_str(), &stop, 10);
  // "-1" wraps to the largest unsigned value without ERANGE and is turned away by the range test;
  // "254" is the last index taken.
  if (errno == ERANGE || value >= static_cast<unsigned long long>(kTriggerVariableCount)) return CStringBuffer(text);
  const auto number = static_cast<std::size_t>(value);

  TriggerVariable& slot = m_Slots[number];
  CStringBuffer& token = scenario ? slot.scenarioToken : slot.campaignToken;
  CStringBuffer& held = scenario ? slot.scenarioText : slot.campaignText;
  token.Assign(view.data(), static_cast<int>(close + 1));

  std::string found;
  if (const std::size_t brace = view.find('{', close + 1); brace != std::string_view::npos) {
    if (const std::size_t end = view.find('}', brace + 1); end != std::string_view::npos)
      found.assign(view.substr(brace, end + 1 - brace));
  }
  // Copied before the slot can change below, so the caller gets the old text.
  if (previousText != nullptr) previousText->Assign(held);
  if (foundText != nullptr) foundText->Assign(found.c_str(), static_cast<int>(found.size()));

  // Neither replacing path reaches the Assign below: a slot answered with the placeholder keeps
  // its empty text, though its token is already set.
  if (placeholder && held.IsEmpty()) return VariableBuffer(ReplaceEveryOccurrence(view, found, kVariableTextPlaceholder));
  if (replace && !held.IsEmpty()) {
    const std::string_view slotText(held.GetText(), static_cast<std::size_t>(held.GetLength()));
    return VariableBuffer(ReplaceEveryOccurrence(view, found, slotText));
  }
  // An empty slot takes the reference's text; without replace the
  // reference read last wins.
  held.Assign(found.c_str(), static_cast<int>(found.size()));
  return CStringBuffer(text);
}

bool TriggerVariableTable::IsVariableTextDefined(const char* displayText) const {
  if (displayText == nullptr) return false;
  for (const TriggerVariable& slot : m_Slots) {
    // The emptiness test keeps an empty displayText from matching unfilled slots.
    if (std::strcmp(slot.scenarioText.GetText(), displayText) == 0 && !slot.scenarioText.IsEmpty()) return true;
    if (std::strcmp(slot.campaignText.GetText(), displayText) == 0 && !slot.campaignText.IsEmpty()) return true;
  }
  return false;
}

void TriggerVariableTable::RebuildVariables(const char* triggerText) {
  Clear();
  const std::string_view view = triggerText != nullptr ? std::string_view(triggerText) : std::string_view();
  std::size_t position = 0;
  while (position < view.size()) {
    const std::size_t scenario = view.find(kScenarioVariableWord, position);
    const std::size_t campaign = view.find(kCampaignVariableWord, position);
    // npos is the largest size_t, so the smaller position is the nearer keyword, and npos comes
    // out only when both are absent.
    const std::size_t keyword = scenario < campaign ? scenario : campaign;
    if (keyword == std::string_view::npos) break;
    // Starting one character early catches the parenthesis right before the keyword: in
    // "(ScenarioVariable[ 3 ] {Gold})" the keyword is at 1 and the search starts at 0.
    const std::size_t open = view.find('(', keyword > 0 ? keyword - 1 : 0);
    if (open != std::string_view::npos) {
      const std::size_t close = view.find(')', open + 1);
      if (close != std::string_view::npos) {
        const std::string reference(view.substr(open + 1, close - open - 1));
        RegisterVariableReference(reference.c_str(), false, false);
      }
    }
    position = keyword + 1;
  }
}
