// The texts that trigger lines show: a line names a key, the text is looked
// up in the text data of the trigger text (the part from "<TEXTDATA>" on,
// entries written ">KEY<N>text<F>") or in the scenario's translations, and
// placeholders in braces are filled in with player names and variable
// values just before the text is shown.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CTextTable;

// The scenario's translated texts ("TE." keys); null: none. The game sets
// it when it loads a scenario's texts.
extern const CTextTable* g_pTriggerTranslations;

// The text of a key in text data kept as written and upper-cased (both of
// the same length): the entry ">KEY<N>text<F>" found in the upper-cased
// copy (the key compared without regard to case), the text taken as
// written. A missing entry, an entry without a "<F>" after it, or one whose
// next "<N>" comes before its "<F>", gives the empty text. A translation of
// "TE." and the key as written in the table wins over the text data.
std::string LookUpTriggerText(const std::string& text, const std::string& upper, const char* key,
                              const CTextTable* translations);
// LookUpTriggerText over the trigger component's text data and
// g_pTriggerTranslations; the empty text outside a game.
std::string GetTriggerText(const char* key);

// What the expansion reads: a player slot's name and a variable by name.
struct STriggerTextSources {
  // The name of a slot 0 to 14.
  std::string (*pfnPlayerName)(int slot) = nullptr;
  // False when no variable has the name.
  bool (*pfnVariable)(const char* name, float& value) = nullptr;
};

// Fills in the placeholders of a text, from the start:
// - "{Player N}" (the word compared without regard to case) with N from 1
//   to 15 becomes the name of player slot N - 1; another number leaves it;
// - a placeholder that is a variable's name (braces included) becomes the
//   variable's value rounded to a whole number (a bias of 1/2046 added);
// every later occurrence of a placeholder is replaced in the same step. A
// brace that no closing one follows ends the expansion (the rest of the
// text stays). Then every byte 0xAB that does not stand inside a valid
// UTF-8 character is removed, and backslash-n becomes a line feed.
std::string ExpandTriggerText(const std::string& text, const STriggerTextSources& sources);
// The same with the game's player names and the trigger variables.
std::string ExpandTriggerText(const std::string& text);

// The seconds a text of that many characters is shown: a tenth of its
// length, at least 3.
LONG TriggerTextSeconds(std::size_t length);

// Copies a text into a zero-terminated field of that size, cut to fit.
void CopyTriggerField(char* field, int size, const std::string& text);
