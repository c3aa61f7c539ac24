/*
 * Keeps the stored line breaks (marker, CR, LF) whole while a text is edited, moves language texts
 * to and from a text table, and carries a renamed id into the trigger lines that use it. Exporting
 * strips the markers and files each text under a category derived from the trigger lines; building
 * from the table puts the markers back and yields the record form that LanguageTextStore::Load
 * reads. Renames go through a replaceable carrier, by default one that rewrites the four texts of
 * the open trigger editor dialog.
 */
#include "editor/triggereditor/TextEditorTexts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/XxxLog.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/TextTable.h"
#include "platform/win32/Win32Clipboard.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Negative starts count as 0, so callers can look two or three places back from a line feed near
// the beginning.
std::size_t FindFrom(const std::string& text, char c, long from) {
  return text.find(c, from < 0 ? 0 : static_cast<std::size_t>(from));
}

// Markers counted from the start; a marker at the very first position
// ends the count.
int CountMarkers(const std::string& text) {
  int count = 0;
  for (std::size_t p = text.find(kLineBreakMarker); p != npos && p > 0; p = text.find(kLineBreakMarker, p + 1)) {
    ++count;
  }
  return count;
}

// Marks the line break whose line feed is at p; answers where the walk goes
// on and sets caret (when given) as the edit field places it.
std::size_t MarkOneBreak(std::string& text, std::size_t p, int* caret) {
  const long lf = static_cast<long>(p);
  const std::size_t m = FindFrom(text, kLineBreakMarker, lf - 3);
  // The marker is already two places before the line feed, so the break is complete.
  if (m != npos && static_cast<long>(m) == lf - 2) return p + 1;
  // One character stands between the marker and the rest of the break, and it is moved behind the
  // line feed. Marker, x, CR, LF becomes marker, CR, LF, x, with the caret at 4, after the x.
  if (m != npos && static_cast<long>(m) == lf - 3) {
    const char moved = text[p - 2];
    text.erase(p - 2, 1);
    text.insert(p, 1, moved);
    if (caret != nullptr) *caret = lf + 1;
    return p + 1;
  }
  // A break with CR needs the marker alone; a bare line feed gets both. In "a", LF, "b" the line
  // feed moves from 1 to 3, and the caret and the walk continue at 4, before the "b".
  if (text[p - 1] == '\r') {
    text.insert(p - 1, 1, kLineBreakMarker);
  } else {
    text.insert(p, std::string{kLineBreakMarker, '\r'});
    ++p;
  }
  if (caret != nullptr) *caret = static_cast<int>(p + 2);
  return p + 2;
}

void MarkBreaks(std::string& text, int* caret) {
  // The walk stops at a line feed in position 0, since MarkOneBreak reads the character before it.
  for (std::size_t p = text.find('\n'); p != npos && p > 0; p = text.find('\n', p)) p = MarkOneBreak(text, p, caret);
}

bool HasQuoted(const std::string& line, const std::string& prefix, const std::string& id) {
  return line.find(prefix + "\"" + id + "\"") != npos;
}

bool Begins(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// Line feeds stay as the only sign of a break, and a text with nothing left becomes a single
// blank.
std::string WithoutMarkers(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != kLineBreakMarker && *p != '\r') out.push_back(*p);
  }
  return out.empty() ? std::string(" ") : out;
}

class CTriggerTextRenameCarrier : public ITextRenameCarrier {
 public:
  void CarryRename(const char* oldId, const char* newId) override {
    TriggerEditorData* data = g_pTriggerEditorData;
    // Without editor data or an open dialog there are no lines to rewrite, and the rename is not
    // carried anywhere.
    if (data == nullptr || data->GetDialog() == nullptr) return;
    TriggerEditorDialogTexts& texts = *data->GetDialog();
    const char* catalogue = data->GetCommandCatalogueText().GetText();
    for (CXxxString* text : {&texts.scenario, &texts.userDefined, &texts.melee, &texts.campaign}) {
      CarryTextRenameIntoLines(*text, catalogue, oldId, newId);
    }
  }
};

CTriggerTextRenameCarrier g_DefaultCarrier;
ITextRenameCarrier* g_pCarrier = nullptr;

}  // namespace

void AdjustLineBreakMarkers(const std::string& before, std::string& text, int& caret) {
  // Fewer markers than before mean that an edit removed one, so the rest of that break has to go
  // too. If "a", marker, CR, LF, "b" lost its marker, the CR and LF are erased, leaving "ab" with
  // the caret at 1. This must come before MarkBreaks, which would otherwise put the marker back
  // and undo the deletion. Just the first incomplete break is removed.
  if (CountMarkers(text) < CountMarkers(before)) {
    for (std::size_t p = text.find('\n'); p != npos && p > 0; p = text.find('\n', p + 1)) {
      const std::size_t m = FindFrom(text, kLineBreakMarker, static_cast<long>(p) - 2);
      if (m != npos && m + 2 == p) continue;
      const std::size_t from = text[p - 1] == '\r' ? p - 1 : p;
      text.erase(from, p + 1 - from);
      caret = static_cast<int>(from);
      break;
    }
  }
  MarkBreaks(text, &caret);
  // Drops markers that have no line feed two places on. It runs after MarkBreaks, when new breaks
  // have their markers. After an erase p stays put, because the next character has moved into its
  // place.
  for (std::size_t p = text.find(kLineBreakMarker); p != npos && p > 0; p = text.find(kLineBreakMarker, p)) {
    if (p + 2 < text.size() && text[p + 2] == '\n') {
      ++p;
      continue;
    }
    text.erase(p, 1);
    caret = static_cast<int>(p);
  }
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
}

void MarkLineBreaks(std::string& text) { MarkBreaks(text, nullptr); }

// An empty result means that the line does not use the text. The id is compared inside its quotes,
// so Hint1 does not match "Hint12". The blank that ends each command word keeps WriteLanguageText
// apart from WriteLanguageTextDelayed. Labels with a leading "!" carry the whole line. The first
// match decides, so an id used as both title and description of a quest is labelled as the title.
std::string LanguageTextUseLabel(const std::string& line, const std::string& id) {
  if (!HasQuoted(line, "", id)) return {};
  if (line.find("(Chatmessage written by ") != npos && HasQuoted(line, "is ", id)) return "!" + line;
  if (Begins(line, "WriteLanguageText ")) return "!" + line;
  if (Begins(line, "WriteLanguageTextDelayed ")) return "Conversation";
  if (Begins(line, "WriteLanguageMessageDelayed ")) {
    const std::size_t blank = line.find(' ');
    // The number after the first blank picks the label: 5 gives "Scenario Hint", while 0 or
    // something that is not a number gives "Quest Failed".
    const long number = std::strtol(line.c_str() + blank + 1, nullptr, 10);
    return number != 0 ? "Scenario Hint" : "Quest Failed";
  }
  if (Begins(line, "WriteLanguageCounter ")) return "Scenario Counter";
  if (Begins(line, "ShowUnitPortrait ")) return "!" + line;
  if (Begins(line, "MessageBox ")) return "!" + line;
  if (Begins(line, "CreateQuest ") && HasQuoted(line, "Title: ", id)) return "Quest Title";
  if (Begins(line, "CreateQuest ") && HasQuoted(line, "Description: ", id)) return "Quest Description";
  if (Begins(line, "AddObjective ") && HasQuoted(line, "Description: ", id)) return "Quest Objective";
  if (Begins(line, "ModifyObjective ") && HasQuoted(line, "Description: ", id)) return "!" + line;
  if (Begins(line, "PerformTransmission ")) return "Conversation";
  return {};
}

void ExportLanguageTexts(CTextTable& table, const LanguageTextStore& store, const char* triggerText) {
  const std::string whole = triggerText != nullptr ? triggerText : "";
  // The lines that follow a line feed.
  std::vector<std::string> lines;
  for (std::size_t p = whole.find('\n'); p != npos; p = whole.find('\n', p + 1)) {
    const std::size_t end = whole.find('\n', p + 1);
    lines.push_back(whole.substr(p + 1, (end == npos ? whole.size() : end) - p - 1));
  }
  for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry)) {
    const std::string id = entry->id.GetText();
    STextEntry row;
    row.text = XxxWindows1252ToUtf8(WithoutMarkers(entry->text.GetText()).c_str()).c_str();
    row.translation = row.text;
    row.state = TEXT_STATE_UNTRANSLATED;
    const std::string key = XxxWindows1252ToUtf8((kTextTableIdPrefix + id).c_str());
    bool used = false;
    // The key stays the same for every line that uses the text, and only the category differs
    // between the calls. With a null trigger text there are no lines, and all texts go to the
    // unused category.
    for (const std::string& line : lines) {
      const std::string label = LanguageTextUseLabel(line, id);
      if (label.empty()) continue;
      used = true;
      row.category = XxxWindows1252ToUtf8(label.c_str()).c_str();
      table.SetEntry(key.c_str(), row);
    }
    if (!used) {
      row.category = kTextUnusedCategory;
      table.SetEntry(key.c_str(), row);
    }
  }
}

std::string BuildLanguageTextFromTable(const CTextTable& table) {
  struct SRow {
    std::string id;
    std::string text;
  };
  std::vector<SRow> rows;
  for (CTextTable::CEntryMap::CIterator it = table.GetEntries().Begin(); it; it.Next()) {
    const char* identifier = it.Key().GetText();
    // The comparison length and the offset below both rely on the prefix being three characters
    // long.
    if (std::strncmp(identifier, kTextTableIdPrefix, 3) != 0) continue;
    const STextEntry& entry = it.Value();
    // A row that has no translation falls back to its source text.
    const CXxxString& text = entry.translation.IsEmpty() ? entry.text : entry.translation;
    rows.push_back({XxxUtf8ToWindows1252(identifier + 3), XxxUtf8ToWindows1252(text.GetText())});
  }
  // Sorting by id makes the output independent of the order in which the table is walked.
  std::sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) { return a.id < b.id; });
  std::string out;
  for (SRow& row : rows) {
    if (row.id.size() > static_cast<std::size_t>(kImportedTextIdLimit)) {
      XxxLog("text import: the identifier \"%.40s...\" is longer than %d characters and was cut", row.id.c_str(),
             kImportedTextIdLimit);
      // The cut is made on the Windows-1252 form, where a character is one byte, so it cannot
      // split one.
      row.id.resize(kImportedTextIdLimit);
    }
    // The store's markers may not appear inside an identifier or a text.
    for (std::string* part : {&row.id, &row.text}) {
      for (const char* marker : {kLanguageTextIdEnd, kLanguageTextEnd, kLanguageTextRecordEnd}) {
        for (std::size_t at = part->find(marker); at != npos; at = part->find(marker, at)) part->erase(at, 3);
      }
    }
    // Table texts mark a break by a line feed alone, so the stored three-byte form is rebuilt
    // here.
    MarkLineBreaks(row.text);
    out += row.id + kLanguageTextIdEnd + row.text + kLanguageTextEnd + kLanguageTextRecordEnd;
  }
  return out;
}

std::string ReplaceFinalExtension(const std::string& path, const char* ext) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  // A dot in a directory name is no extension: "a.b/c" with "txt" becomes "a.b/c.txt", while
  // "a/b.old" becomes "a/b.txt".
  const bool hasExtension = dot != npos && (slash == npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + "." + ext;
}

// Rewrites the first quoted use of the old id in each line whose command passes the catalogue
// test, and assigns the text only if something changed. Neither id may be null. Line feeds are
// preserved, including one at the very end, which leaves an empty last line.
bool CarryTextRenameIntoLines(CXxxString& text, const char* catalogue, const char* oldId, const char* newId) {
  const std::string whole = text.GetText();
  const std::string cat = catalogue != nullptr ? catalogue : "";
  const std::string from = std::string("\"") + oldId + "\"";
  const std::string to = std::string("\"") + newId + "\"";
  std::string out;
  bool changed = false;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('\n', start);
    const bool last = end == npos;
    if (last) end = whole.size();
    std::string line = whole.substr(start, end - start);
    const std::size_t at = line.find(from);
    if (at != npos) {
      const std::string word = line.substr(0, line.find(' '));
      // The line's first word is looked up in the catalogue, and "LANGUAGETEXT" must occur at or
      // after that place. An unknown or empty word makes the search start at the beginning.
      std::size_t wordAt = word.empty() ? npos : cat.find(word);
      if (wordAt == npos) wordAt = 0;
      if (cat.find("LANGUAGETEXT", wordAt) != npos) {
        line.replace(at, from.size(), to);
        changed = true;
      }
    }
    out += line;
    if (last) break;
    out.push_back('\n');
    start = end + 1;
  }
  if (changed) text = out.c_str();
  return changed;
}

// The pointer is stored without taking ownership, so the carrier must outlive its use; null brings
// back the default one.
void SetTextRenameCarrier(ITextRenameCarrier* carrier) { g_pCarrier = carrier; }

ITextRenameCarrier& GetTextRenameCarrier() { return g_pCarrier != nullptr ? *g_pCarrier : g_DefaultCarrier; }
