/*
 * Holds the pointer to the installed trigger editor, cleans names and rewrites quoted names in a
 * trigger text. The location and camera renames of CTriggerTextReferences both end in
 * ReplaceQuoted and differ in the quote character they pass, so renaming a location leaves a
 * camera of the same name alone.
 */
#include "editor/triggers/TriggerReferences.h"

#include "editor/triggereditor/TriggerEditorData.h"

namespace {

ITriggerReferences* g_pTriggerReferences = nullptr;

}  // namespace

void SetTriggerReferences(ITriggerReferences* references) { g_pTriggerReferences = references; }
ITriggerReferences* TriggerReferences() { return g_pTriggerReferences; }

std::string SanitizeTriggerName(const std::string& name) {
  std::string safe = name;
  TriggerEditorData::MakeTriggerSafeName(safe.data());
  return safe;
}

std::string SanitizeCameraName(const std::string& name) {
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    // Quotes go before SanitizeTriggerName runs, which would turn ' into the " that ends a camera
    // reference.
    if (c != '\'' && c != '"') safe += c;
  }
  return SanitizeTriggerName(safe);
}

int ReplaceQuoted(std::string* text, char quote, const std::string& from, const std::string& to) {
  const std::string needle = quote + from + quote;
  const std::string replacement = quote + to + quote;
  int count = 0;
  std::size_t at = 0;
  while ((at = text->find(needle, at)) != std::string::npos) {
    text->replace(at, needle.size(), replacement);
    // Going on behind the replacement keeps 'a' -> ''a'' from matching its own result without end.
    at += replacement.size();
    ++count;
  }
  return count;
}

void CTriggerTextReferences::RenameQuotedLocation(const std::string& oldName, const std::string& newName) {
  ReplaceQuoted(&text, '\'', oldName, newName);
}

void CTriggerTextReferences::RenameLocationInTree(const std::string& oldName, const std::string& newName) {
  treeRenames.push_back(oldName + " -> " + newName);
}

void CTriggerTextReferences::RenameQuotedCamera(const std::string& oldName, const std::string& newName) {
  ReplaceQuoted(&text, '"', oldName, newName);
}
