// The words of the trigger language the editor knows: the command words
// with the editor's own element ids, and the token types a command's
// signature in the command catalogue may name.
#pragma once

#include <cstdint>

// Ids 2 to 229 without 63.
inline constexpr int kTriggerElementWordCount = 227;
inline constexpr int kTriggerTokenTypeCount = 57;

// Token types of a signature (0: a literal word the line must carry).
enum TriggerTokenType : std::uint32_t {
  kTokenLiteral = 0,
  kTokenEntityTypes = 1,
  kTokenStartTriggerGroup = 2,
  kTokenStartTrigger = 3,
  kTokenQuest = 4,
  kTokenObjective = 5,
  kTokenColorMenu = 6,
  kTokenCamera = 7,
  kTokenLocationMenu = 8,
  kTokenSoundList = 9,
  kTokenBoolean = 10,
  kTokenWorlds = 28,
  kTokenLastMenu = 48,
  kTokenText = 49,
  kTokenLanguageText = 50,
  kTokenDword = 51,
  kTokenFloat = 52,
  kTokenDataFileName = 53,
  kTokenLocation = 54,
  kTokenUnitTypes = 55,
  kTokenColor = 56,
  kTokenVariableText = 57,
};

// The element id of a command word (2 to 229), 0 for an unknown word.
// Leading characters below 0x21 (blanks, control characters, bytes 0x80
// and above) are skipped; the word ends at its first ")"; case is ignored;
// a word of more than 255 characters is unknown.
int ElementIdFromName(const char* word);
// The command word of an element id, or null.
const char* ElementNameFromId(int id);

// The token type of a signature word (1 to 57), 0 for any other word.
// Leading characters below 0x21 are skipped; the rest is compared whole,
// case ignored.
std::uint32_t SignatureTokenTypeFromName(const char* word);
// The signature word of a token type, or null.
const char* SignatureTokenTypeName(std::uint32_t type);
