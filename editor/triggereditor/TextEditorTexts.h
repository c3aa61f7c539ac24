// The text editor's work on language texts that needs no window: the line
// break markers of the edit field (a line break shows as 0xAB, CR, LF and is
// stored so), the export of the texts into a translation table with the
// use of each text in the trigger lines, the texts of a translated table
// turned back into the store's serialised form, the export files' names,
// and the carrying of renamed identifiers into trigger lines. Texts are
// the editor's 8-bit (Windows-1252) bytes; the table holds UTF-8.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "editor/triggereditor/LanguageTextStore.h"

class CTextTable;

inline constexpr char kLineBreakMarker = '\xAB';
inline constexpr char kTextTableIdPrefix[] = "TE.";
inline constexpr char kTextUnusedCategory[] = "Unusable";
// An imported identifier is cut to this many bytes (an error is logged).
inline constexpr int kImportedTextIdLimit = 255;

// After a change of the edit field from before to text: a removed marker
// takes its line break with it, a character typed between a marker and its
// line break moves to the next line's start, every line break gets its
// marker and every marker without its line break goes. caret follows.
void AdjustLineBreakMarkers(const std::string& before, std::string& text, int& caret);

// Every line break of a text comes to be preceded by its marker (a bare
// line feed becomes marker, CR, LF); a character between a marker and its
// line break moves to the next line's start.
void MarkLineBreaks(std::string& text);

// What a trigger line that names the identifier in double quotes uses it
// for (the category of its exported row); empty when the line is no use.
std::string LanguageTextUseLabel(const std::string& line, const std::string& id);

// Adds a row "TE.<id>" for every entry of the store: the text without its
// markers and CR characters (a blank when nothing is left), the category of
// its last use in the trigger text's lines ("Unusable" without one),
// state 2.
void ExportLanguageTexts(CTextTable& table, const LanguageTextStore& store, const char* triggerText);

// The store's serialised form of a table's "TE." entries (the translation,
// or the text where that is empty), in the order of their identifiers,
// line breaks marked.
std::string BuildLanguageTextFromTable(const CTextTable& table);

// The path with its final extension (after the last dot of the last
// component) replaced by ext (without the dot); one is added when there is
// none.
std::string ReplaceFinalExtension(const std::string& path, const char* ext);

// In every line of the text that names oldId in double quotes and whose
// command (its first word) takes a "LANGUAGETEXT" argument in the
// catalogue, the first such quote names newId instead. Answers whether
// anything changed.
bool CarryTextRenameIntoLines(CXxxString& text, const char* catalogue, const char* oldId, const char* newId);

// Where the text editor's renames go when it confirms: the trigger texts
// (the trigger editor's trees, once they are built, install their own).
class ITextRenameCarrier {
 public:
  virtual ~ITextRenameCarrier() = default;
  virtual void CarryRename(const char* oldId, const char* newId) = 0;
};
// The carrier in use (null: the trigger editor data's dialog texts).
void SetTextRenameCarrier(ITextRenameCarrier* carrier);
ITextRenameCarrier& GetTextRenameCarrier();
