// The handlers of the console's built-in commands. Each receives the console
// as its user data.
#pragma once

#include "files/Console.h"
#include "platform/win32/Win32Error.h"

struct CConsoleBuiltins {
  // Variables and commands.
  static DWORD Set(int argc, const char** argv, void* userData);
  static DWORD PlainSet(CConsole* console, int argc, const char** argv);
  static DWORD Toggle(int argc, const char** argv, void* userData);
  static DWORD Reset(int argc, const char** argv, void* userData);
  static DWORD ResetAll(int argc, const char** argv, void* userData);
  static DWORD VarList(int argc, const char** argv, void* userData);
  static DWORD CmdList(int argc, const char** argv, void* userData);
  // Aliases and key bindings.
  static DWORD Alias(int argc, const char** argv, void* userData);
  static DWORD UnaliasAll(int argc, const char** argv, void* userData);
  static DWORD AliasList(int argc, const char** argv, void* userData);
  static DWORD Bind(int argc, const char** argv, void* userData);
  static DWORD Unbind(int argc, const char** argv, void* userData);
  static DWORD UnbindAll(int argc, const char** argv, void* userData);
  static DWORD BindList(int argc, const char** argv, void* userData);
  static DWORD KeyNameList(int argc, const char** argv, void* userData);
  static DWORD CmdBindList(int argc, const char** argv, void* userData);
  // Script files.
  static DWORD Exec(int argc, const char** argv, void* userData);
  static DWORD SaveConfig(int argc, const char** argv, void* userData);
};

// Case-insensitive comparison of two names.
bool ConsoleNamesEqual(const char* a, const char* b);
// The wildcard name match of the listing commands: the name matched against
// the pattern over the pattern's length.
bool ConsoleNameMatches(const char* name, const char* pattern);

// Stores the code as the thread's last error and answers it.
inline DWORD ConsoleFail(DWORD code) {
  SetLastError(code);
  return code;
}
