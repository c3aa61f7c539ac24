// The records of the console's entry table: commands, variables and aliases,
// and the name map that the console keeps its registered defaults and key
// names in.
#pragma once

#include <cstdint>

#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

struct SKeyBinding;

// A console command handler, also the form of a variable's change callback:
// (argument count, argument vector with the name as typed first, user data).
using PFNCONSOLECOMMAND = DWORD (*)(int argc, const char** argv, void* userData);

// Entry kinds.
inline constexpr BYTE CONSOLE_ENTRY_COMMAND = 1;
inline constexpr BYTE CONSOLE_ENTRY_VARIABLE = 2;
inline constexpr BYTE CONSOLE_ENTRY_ALIAS = 3;

// Flags of commands and variables.
inline constexpr DWORD CONSOLE_FLAG_CHANGED = 0x01;
inline constexpr DWORD CONSOLE_FLAG_READONLY = 0x02;
inline constexpr DWORD CONSOLE_FLAG_INTERNAL = 0x04;
inline constexpr DWORD CONSOLE_FLAG_NORESET = 0x08;
inline constexpr DWORD CONSOLE_FLAG_SYSTEM = 0x10;
inline constexpr DWORD CONSOLE_FLAG_HIDDEN = 0x20;
inline constexpr DWORD CONSOLE_FLAG_TESTER = 0x40;
inline constexpr DWORD CONSOLE_FLAG_DEVELOPER = 0x80;
inline constexpr DWORD CONSOLE_FLAG_NOARCHIVE = 0x100;

// The head every entry record starts with.
struct SConsoleEntry {
  BYTE kind;
  const char* name;
};

struct SConsoleCommand : SConsoleEntry {
  DWORD flags;
  PFNCONSOLECOMMAND handler;
  void* userData;
  SKeyBinding* pFirstBinding;  // bindings whose text names this command
};

// One heap block: this header, then the name, the default and the current
// text. The block is rebuilt (and moves) when a text outgrows its place.
struct SConsoleVariable : SConsoleEntry {
  DWORD flags;
  DWORD nameSize;
  DWORD changeCount;
  DWORD blockSize;
  char* defaultText;
  DWORD defaultCapacity;
  float defaultValue;
  char* currentText;
  DWORD currentSize;
  DWORD currentCapacity;
  float currentValue;
  PFNCONSOLECOMMAND callback;
  void* callbackUserData;
};

// One heap block: this header, the text and, for aliases made by the
// "Alias" command, a copy of the name behind it.
struct SConsoleAlias : SConsoleEntry {
  DWORD flags;
  char* text;
  DWORD blockSize;
};

// Case-insensitive text keys: the hash folds "A" to "Z", equal keys have the
// same length and compare equal ignoring case.
struct CConsoleNameTraits {
  static std::uint32_t Hash(const CXxxString& key) { return key.Hash(); }
  static bool Equal(const CXxxString& a, const CXxxString& b);
};
using CConsoleNameMap = CXxxHashMap<CXxxString, CXxxString, CConsoleNameTraits>;
