// The value elements of the scenario's own numbers: the scenario and
// campaign variables of the component's variable table, a server rule
// switch read by its console name, and numbers a player types into the
// chat.
#pragma once

#include <string>

#include "triggers/elements/TriggerElement.h"

inline constexpr int kTriggerVariableNameSize = 256;
inline constexpr int kTriggerChatKeywordSize = 8192;
inline constexpr int kTriggerChatNameSize = 255;
inline constexpr int kTriggerChatNameCount = 5;

template <LONG Id, DWORD OwnSize>
class TriggerOwnValue : public ValueLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ValueLine::GetSize() + OwnSize; }
  void BindStorage() override { m_pStorage = &m_fUnused; }

 protected:
  float m_fUnused = 0.0f;
};

// 16: "[" slot "]" name. Reading the line names the slot at once; an
// assignment writes the slot's value (only while the game runs).
class TrigValueScenarioVariable : public TriggerOwnValue<16, kTriggerVariableNameSize + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "ScenarioVariable"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;

  char m_szName[kTriggerVariableNameSize] = {};
  LONG m_iSlot = 0;
};

// 17: as 16 for the campaign values; the slot's campaign name is set by an
// assignment, not by reading the line.
class TrigValueCampaignVariable : public TriggerOwnValue<17, kTriggerVariableNameSize + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "CampaignVariable"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;

  char m_szName[kTriggerVariableNameSize] = {};
  LONG m_iSlot = 0;
};

// 18: a console variable by its quoted name. Only the server rule switches
// ("svi_...", which the start block gives every peer alike) are read, as
// 1.0 or 0.0; any other name reads 0.0 and is logged once. An assignment
// does nothing.
class TrigValueConsoleValue : public TriggerOwnValue<18, kTriggerVariableNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "ConsoleValue"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;

  char m_szVariable[kTriggerVariableNameSize] = {};

 private:
  bool m_bLogged = false;
};

// 20: "written by Player" p "is" "key" "Store number in:" and five variable
// names. Reads 1.0 in the think in which a chat line of the player begins
// with the key's text (its numbers then stored), else 0.0. A save stores
// the last answer without scanning the chat.
class TrigValueChatmessage
    : public TriggerOwnValue<20, 4 + kTriggerChatKeywordSize + kTriggerChatNameCount * kTriggerChatNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "Chatmessage"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  float GetSavedValue() override { return m_fLast; }

  LONG m_iPlayer = 0;
  char m_szKeyword[kTriggerChatKeywordSize] = {};
  char m_aszNames[kTriggerChatNameCount][kTriggerChatNameSize] = {};

 private:
  float m_fLast = 0.0f;
};

// The text of a key in the trigger text's data part: a greater-than sign,
// the key, "<N>", the text, "<F>" (the key found without regard to case,
// the text as written). Empty when the key is missing, when "<F>" is
// missing or when another "<N>" comes first.
std::string FindTriggerKeyText(const char* key);
