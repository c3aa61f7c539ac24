// The rules of the game's tables, as the inventory of docs/rules.md expects
// to find them in the code's registries (RulesInventory.h).
#pragma once

#include "platform/win32/Win32Types.h"

namespace rules_inventory {

// What running a rule does:
//   'a' it changes the game;
//   'v' it changes only what one machine shows (camera, sound, texts);
//   'r' a trigger value that is read;
//   'c' it answers a question (the context's result byte), nothing more;
//   'p' it works on the action context only (an item element);
//   'h' it runs the elements it holds;
//   'b' a base whose own body does nothing;
//   'm' a marker that other code looks for;
//   'n' a value element, which has no Execute;
//   'e' an element id that yields an empty chain;
//   'i' inert: the rule has no effect (what it keeps or does is said).
struct SExpectedTriggerRow {
  LONG iId;
  const char* pszKeyword;  // empty for the number element
  const char* pszName;
  bool bValue;
  const char* pszTopic;
  char cEffect;
  const char* pszInertNote;  // what an inert element keeps or does
};

struct SExpectedSpellIdRow {
  int iId;
  const char* pszTopic;
  char cEffect;
  // The code that builds the id itself while the game runs (null: only
  // the definition texts do).
  const char* pszMadeByCode = nullptr;
};

struct SExpectedSpellClassRow {
  const char* pszName;
  const char* pszFamily;
  const char* pszTopic;
  // The class is registered for saved trees (it comes back as itself;
  // the others come back as inert elements, value elements as none).
  bool bRegistered;
  // The class a saved tree gives back when it is not the default (itself
  // when registered, an inert element when not): a class that reports its
  // base's class type, or one that saves as a stand-in and comes back as
  // itself.
  const char* pszSavedAs;
  char cEffect;
};

struct SExpectedEffectKindRow {
  DWORD dwId;
  const char* pszName;
};

struct SExpectedTriggerConditionRow {
  const char* pszName;
  const char* pszWhat;
  const char* pszTopic;
  // The keywords whose elements make it while they run (empty: the
  // trigger text's own lines).
  const char* pszMadeBy;
};

// A rule the code does not carry out yet: its row says so instead of
// "acts", and the inventory lists it under "Not built".
struct SNotBuiltRow {
  const char* pszSide;  // "trigger" or "spell"
  LONG iId;             // 0 for a class
  const char* pszName;
  const char* pszTopic;
  const char* pszMissing;
};

extern const SExpectedTriggerRow kExpectedTriggerRows[];
extern const int kExpectedTriggerRowCount;
extern const SExpectedSpellIdRow kExpectedSpellIdRows[];
extern const int kExpectedSpellIdRowCount;
extern const SExpectedSpellClassRow kExpectedSpellClassRows[];
extern const int kExpectedSpellClassRowCount;
extern const SExpectedEffectKindRow kExpectedEffectKindRows[];
extern const int kExpectedEffectKindRowCount;
extern const SExpectedTriggerConditionRow kExpectedTriggerConditionRows[];
extern const int kExpectedTriggerConditionRowCount;
extern const SNotBuiltRow* const kNotBuiltRows;
extern const int kNotBuiltRowCount;

}  // namespace rules_inventory
