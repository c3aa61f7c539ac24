// The trigger variables the scenario's lines name: 255 slots for the
// scenario and campaign variables, each with the reference word and the
// display text last seen for it, so that every line shows one text per
// variable. A reference reads "ScenarioVariable" (or "CampaignVariable"),
// "[", an enclosing character, the index, an enclosing character, "]" and
// later the display text in braces: "ScenarioVariable[ 3 ] {Gold}".
#pragma once

#include <array>

#include "files/StringBuffer.h"

inline constexpr int kTriggerVariableCount = 255;
inline constexpr char kScenarioVariableWord[] = "ScenarioVariable";
inline constexpr char kCampaignVariableWord[] = "CampaignVariable";
inline constexpr char kVariableTextPlaceholder[] = "{variabletext}";

struct TriggerVariable {
  CStringBuffer scenarioToken;
  CStringBuffer scenarioText;
  CStringBuffer campaignToken;
  CStringBuffer campaignText;
};

class TriggerVariableTable {
 public:
  TriggerVariableTable() = default;
  TriggerVariableTable(const TriggerVariableTable&) = delete;
  TriggerVariableTable& operator=(const TriggerVariableTable&) = delete;

  // Registers the reference a text starts with and answers the text, its
  // display text replaced by the slot's (replace) or by the placeholder when
  // the slot has none (placeholder). previousText gets the slot's display
  // text before the call, foundText the one in the reference (either may be
  // null). A text that names no slot (no keyword at its start, no "[" and
  // "]", an index outside 0 to 254) is answered unchanged and touches none.
  CStringBuffer RegisterVariableReference(const char* text, bool replace, bool placeholder,
                                          CStringBuffer* previousText = nullptr, CStringBuffer* foundText = nullptr);
  // Whether a slot's scenario or campaign text is exactly this text (braces
  // included).
  bool IsVariableTextDefined(const char* displayText) const;
  // Empties every slot and registers each reference of the text: the part
  // between the "(" before its keyword and the next ")".
  void RebuildVariables(const char* triggerText);
  void Clear();

  const TriggerVariable& Slot(int index) const { return m_Slots[static_cast<std::size_t>(index)]; }

 private:
  std::array<TriggerVariable, kTriggerVariableCount> m_Slots;
};
