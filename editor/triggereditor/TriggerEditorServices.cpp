// The trigger editor's entry points for the rest of the editor, and the
// text operations of its dialog texts that they reach.
#include "editor/triggereditor/TriggerEditorServices.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "editor/triggereditor/TriggerPathSettings.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/scenario/Scenario.h"

namespace {
namespace trigservices {

constexpr char kUnknownLocation[] = "UnknownLocation";
constexpr char kQuotedUnknownLocation[] = "'UnknownLocation'";
constexpr char kUnitTypesWord[] = "Unittypes";
constexpr char kAnyWhere[] = "AnyWhere";
constexpr char kStartLocation[] = "StartLocation";

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool Holds(const CXxxString& text, const char* part) { return std::strstr(text.GetText(), part) != nullptr; }

// The four trigger texts with their blocks.
std::array<std::pair<CXxxString*, CXxxString*>, 4> TextsOf(TriggerEditorDialogTexts& texts) {
  return {{{&texts.scenario, &texts.scenarioBlock},
           {&texts.userDefined, &texts.userDefinedBlock},
           {&texts.melee, &texts.meleeBlock},
           {&texts.campaign, &texts.campaignBlock}}};
}

// Runs an operation of TriggerText on each text and its block.
template <typename F>
void OnEachText(TriggerEditorDialogTexts& texts, F&& operation) {
  for (const auto& [text, block] : TextsOf(texts)) {
    TriggerText working;
    working.text = *text;
    working.block = *block;
    operation(working);
    *text = working.text;
    *block = working.block;
  }
}

// "AnyWhere", a start location ("StartLocation" and its number) or a map,
// each in any case.
bool IsBuiltInLocation(const std::string& word, const std::vector<std::string>& maps) {
  if (strcasecmp(word.c_str(), kAnyWhere) == 0) return true;
  constexpr std::size_t kStartLength = sizeof(kStartLocation) - 1;
  if (word.size() > kStartLength && word.size() <= kStartLength + 2 &&
      strncasecmp(word.c_str(), kStartLocation, kStartLength) == 0) {
    int number = 0;
    for (std::size_t i = kStartLength; i < word.size(); ++i) {
      if (word[i] < '0' || word[i] > '9') return false;
      number = number * 10 + (word[i] - '0');
    }
    return number <= kTriggerMenuStartLocations;
  }
  return std::any_of(maps.begin(), maps.end(),
                     [&](const std::string& map) { return strcasecmp(map.c_str(), word.c_str()) == 0; });
}

std::string NameOfLocation(const SMapLocation& location) {
  return std::string(location.szName, strnlen(location.szName, sizeof location.szName));
}

}  // namespace trigservices
}  // namespace

// ---------------------------------------------------------------------------
// Messages

std::string FormatTriggerMessage(const char* format, const std::string& first, const std::string& second) {
  const std::string pattern = trigservices::OrEmpty(format);
  const std::string* arguments[] = {&first, &second};
  std::string out;
  std::size_t next = 0;
  std::size_t from = 0;
  for (std::size_t at = pattern.find("%s"); at != std::string::npos; at = pattern.find("%s", from)) {
    out.append(pattern, from, at - from);
    if (next < 2) out += *arguments[next++];
    from = at + 2;
  }
  out.append(pattern, from, std::string::npos);
  return out;
}

std::string TriggerBoxText(const std::string& message) {
  if (message.size() <= kTriggerBoxTextLimit) return message;
  return message.substr(0, kTriggerBoxTextLimit - 3) + "...";
}

void ShowTriggerEditorWarning(const std::string& message) {
  MessageBoxA(GetActiveWindow(), TriggerBoxText(message).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

bool WarnUnknownTriggerCommands(const STriggerConvertReport& report) {
  if (report.unknownLines <= 0) return false;
  ShowTriggerEditorWarning(
      FormatTriggerMessage(kTriggerUnknownCommandsMessage, std::to_string(report.unknownLines), report.firstUnknown));
  return true;
}

// ---------------------------------------------------------------------------
// The dialog texts

void TriggerEditorDialogTexts::RenameLocation(const char* oldName, const char* newName) {
  const char* from = trigservices::OrEmpty(oldName);
  const char* to = trigservices::OrEmpty(newName);
  trigservices::OnEachText(*this, [&](TriggerText& text) {
    const CXxxString kept = text.block;
    text.RenameQuotedInBlock(from, to);
    text.ReplaceText(kept.GetText(), text.block.GetText());
  });
}

void TriggerEditorDialogTexts::RenameQuotedInTexts(const char* oldName, const char* newName) {
  const char* from = trigservices::OrEmpty(oldName);
  const char* to = trigservices::OrEmpty(newName);
  trigservices::OnEachText(*this, [&](TriggerText& text) { text.RenameQuoted(from, to); });
}

void TriggerEditorDialogTexts::RenameCamera(const char* oldName, const char* newName) {
  const char* from = trigservices::OrEmpty(oldName);
  const char* to = trigservices::OrEmpty(newName);
  trigservices::OnEachText(*this, [&](TriggerText& text) { text.RenameCameraInText(from, to); });
}

void TriggerEditorDialogTexts::RenameSoundInTexts(const char* oldName, const char* newName) {
  const char* from = trigservices::OrEmpty(oldName);
  const char* to = trigservices::OrEmpty(newName);
  trigservices::OnEachText(*this, [&](TriggerText& text) { text.RenameSoundInText(from, to); });
}

void TriggerEditorDialogTexts::RenameEntityTypeInTexts(const char* oldName, const char* newName) {
  const char* from = trigservices::OrEmpty(oldName);
  const char* to = trigservices::OrEmpty(newName);
  trigservices::OnEachText(*this, [&](TriggerText& text) { text.RenameEntityTypeInText(from, to); });
}

void TriggerEditorDialogTexts::ReplaceUnitTypes(const char* text) {
  const CXxxString old = trigservices::Holds(scenario, trigservices::kUnitTypesWord)
                             ? CXxxString(trigservices::kUnitTypesWord)
                             : lastInvalidLocation;
  if (old.IsEmpty()) return;
  TriggerText working;
  working.text = scenario;
  working.block = scenarioBlock;
  working.RenameAngleWordInBlock(old.GetText(), trigservices::OrEmpty(text));
  scenario = working.text;
  scenarioBlock = working.block;
}

void TriggerEditorDialogTexts::ReplaceUnknownLocation(const char* newName) {
  if (newName == nullptr || *newName == '\0') return;
  const CXxxString old = trigservices::Holds(scenario, trigservices::kUnknownLocation)
                             ? CXxxString(trigservices::kUnknownLocation)
                             : lastInvalidLocation;
  if (old.IsEmpty()) return;
  RenameLocation(old.GetText(), newName);
}

bool TriggerEditorDialogTexts::CheckTriggerLocations(const SMapLocation* locations, int count, const char* stored) {
  if (scenario.IsEmpty()) return true;
  TriggerText text;
  text.text = scenario;
  // (A line made from the catalogue shows its location word as the
  // catalogue's placeholder; the store writes it 'UnknownLocation'.)
  const CXxxString storedText(stored != nullptr ? stored : "");
  if (!trigservices::Holds(scenario, trigservices::kQuotedUnknownLocation) &&
      trigservices::Holds(storedText, trigservices::kQuotedUnknownLocation))
    text.text = storedText;
  if (trigservices::Holds(text.text, trigservices::kQuotedUnknownLocation)) {
    const std::string name = text.GetTriggerNameContaining(trigservices::kQuotedUnknownLocation);
    const bool inName = name.find(trigservices::kQuotedUnknownLocation) != std::string::npos;
    ShowTriggerEditorWarning(
        FormatTriggerMessage(inName ? kTriggerInvalidNameMessage : kTriggerInvalidLocationMessage, name));
    return false;
  }
  // The names a trigger line may give in single quotes: the scenario's
  // locations, and the names the game reads without one (in any case).
  std::vector<std::string> known;
  if (locations != nullptr && count > 0) {
    known.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) known.push_back(trigservices::NameOfLocation(locations[i]));
  }
  std::vector<std::string> maps;
  if (ITriggerValueLists* lists = GetTriggerValueLists()) maps = lists->MapNames();
  const auto isKnown = [&](const std::string& word) {
    return std::find(known.begin(), known.end(), word) != known.end() || trigservices::IsBuiltInLocation(word, maps);
  };
  const std::string missing = text.FirstUnknownLocation(isKnown);
  lastInvalidLocation = missing.c_str();
  if (missing.empty()) return true;
  const std::string name = text.GetTriggerNameContaining(("'" + missing + "'").c_str());
  ShowTriggerEditorWarning(FormatTriggerMessage(kTriggerMissingLocationMessage, missing, name));
  return false;
}

// ---------------------------------------------------------------------------
// The entry points

bool TriggerEditorData::IsTriggerEditorModified() const { return m_pDialog != nullptr && m_pDialog->modified; }

void TriggerEditorData::SetDataFolder(const char* path) { TriggerPathSettings::SetDataFolder(path); }

void TriggerEditorData::SetSettingsKey(const char* keyPath) { TriggerEditorSettings::SetSettingsKeyPath(keyPath); }

void TriggerEditorData::MakeTriggerSafeName(char* name) {
  if (name == nullptr) return;
  for (char* c = name; *c != '\0'; ++c) {
    switch (*c) {
      case '\'':
        *c = '"';
        break;
      case '(':
        *c = '[';
        break;
      case ')':
        *c = ']';
        break;
      case '&':
        *c = ' ';
        break;
      default:
        break;
    }
  }
}

void TriggerEditorData::ReplaceUnknownLocation(const char* newName) {
  if (m_pDialog != nullptr) m_pDialog->ReplaceUnknownLocation(newName);
}

void TriggerEditorData::RenameLocation(const char* oldName, const char* newName) {
  if (m_pDialog != nullptr) m_pDialog->RenameLocation(oldName, newName);
}

void TriggerEditorData::RenameInTriggerTexts(const char* oldName, const char* newName) {
  if (m_pDialog != nullptr) m_pDialog->RenameQuotedInTexts(oldName, newName);
}

void TriggerEditorData::RenameCameraInTriggerTexts(const char* oldName, const char* newName) {
  if (m_pDialog != nullptr) m_pDialog->RenameCamera(oldName, newName);
}

void TriggerEditorData::ReplaceUnitTypes(const char* text) {
  if (m_pDialog != nullptr) m_pDialog->ReplaceUnitTypes(text);
}

namespace {
namespace trigservices {

const char* LibraryText(const TriggerEditorDialogTexts* texts, CXxxString TriggerEditorDialogTexts::*member) {
  if (texts == nullptr || (texts->*member).IsEmpty()) return nullptr;
  return (texts->*member).GetText();
}

}  // namespace trigservices
}  // namespace

const char* TriggerEditorData::GetUserDefinedText() const {
  return trigservices::LibraryText(m_pDialog.get(), &TriggerEditorDialogTexts::userDefined);
}

const char* TriggerEditorData::GetMeleeText() const {
  return trigservices::LibraryText(m_pDialog.get(), &TriggerEditorDialogTexts::melee);
}

const char* TriggerEditorData::GetCampaignText() const {
  return trigservices::LibraryText(m_pDialog.get(), &TriggerEditorDialogTexts::campaign);
}

bool TriggerEditorData::CheckTriggerLocations(const SMapLocation* locations, int count) {
  if (m_pDialog == nullptr) return true;
  // The trigger part converted as the store converts it, into a text of
  // its own (the stored text is left as it is).
  const CXxxString& scenario = m_pDialog->scenario;
  CXxxString converted;
  if (!scenario.IsEmpty() && !trigservices::Holds(scenario, trigservices::kQuotedUnknownLocation)) {
    CXxxString source = scenario;
    if (source.GetText()[source.GetLength() - 1] != '\n') source.Append("\n", 1);
    ConvertText(source, converted, kTriggerConvertStore, false, nullptr);
  }
  return m_pDialog->CheckTriggerLocations(locations, count, converted.IsEmpty() ? nullptr : converted.GetText());
}
