// The console as modules hold it: two abstract interfaces whose operations
// are the console's table of operations, in that order. IConsole has the
// operations of variables, commands, aliases, key bindings and running text;
// IGameConsole adds the game window and the script folder. CConsole (in
// files/Console.h) implements IGameConsole.
//
// The order of the operations below is the order of the table: add new
// operations only at the end of IGameConsole, never between others.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "files/ConsoleEntries.h"
#include "platform/win32/Win32Types.h"

class CBindGroup;
class CResourceSource;
struct SGuiKeyEvent;

// Receives every text the console prints.
class IConsoleOutputListener {
 public:
  virtual ~IConsoleOutputListener() = default;
  virtual void OnConsoleOutput(const char* text) = 0;
};

using PFNENUMCOMMANDBINDINGS = void (*)(int command, DWORD key, DWORD flags, CBindGroup* group, void* userData);

// The console's operations 0 to 65. Operations answer result codes (0 or
// 0x00048000 for success, negative on failure, stored as the thread's last
// error); getters of plain values answer 0 or null on failure.
class IConsole {
 public:
  // 0: destroys the console; the object is gone afterwards.
  virtual void Shutdown() = 0;
  // 1: an empty operation.
  virtual void Reserved1() = 0;
  // 2: runs a script file of the game data, opened through the source.
  virtual DWORD ExecFileFromArchive(CResourceSource* source, const char* format, ...)
      __attribute__((format(printf, 3, 4))) = 0;
  // 3, 4: the tester and developer modes.
  virtual bool IsTesterMode() = 0;
  virtual bool IsDeveloperMode() = 0;
  // 5: true for a non-empty name by the naming rule.
  virtual bool IsValidName(const char* text) const = 0;
  // 6: a copy with every character that may not stand in a name made "_".
  virtual CXxxString MakeValidName(const char* text) const = 0;
  // 7: prints a formatted text to every output listener.
  virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // 8: the output-listener list.
  virtual CXxxDArray<IConsoleOutputListener*>& GetOutputListeners() = 0;

  // 9 to 26: bind groups, key names and bindings.
  virtual CBindGroup* CreateBindGroup(const char* name, CBindGroup* parent) = 0;
  virtual CBindGroup* FindBindGroup(const char* name) = 0;
  virtual const char* GetBindGroupName(CBindGroup* group) = 0;
  virtual void SetBindGroupActive(CBindGroup* group, bool active, bool recurse) = 0;
  virtual void DeactivateTopLevelGroups() = 0;
  virtual bool IsBindGroupActive(CBindGroup* group) = 0;
  virtual DWORD Bind(DWORD key, DWORD flags, CBindGroup* group, const char* format, ...)
      __attribute__((format(printf, 5, 6))) = 0;
  virtual const char* FindBindingText(DWORD key, DWORD flags, CBindGroup* group) = 0;
  virtual void GetBinding(CXxxString* outText, DWORD key, DWORD flags, const char* groupName,
                          CXxxString* outGroupName, bool activeOnly) = 0;
  // out holds 256 characters.
  virtual void KeyToName(DWORD key, DWORD flags, char* out) const = 0;
  virtual bool ParseKeyName(const char* text, DWORD* outFlags, DWORD* outKeys) = 0;
  virtual void BeginDefaultBinds() = 0;
  virtual void EndDefaultBinds() = 0;
  virtual CBindGroup* PushBindGroup(CBindGroup* group) = 0;
  virtual CBindGroup* PopBindGroup(CBindGroup* group) = 0;
  virtual void SetLockedBindGroup(CBindGroup* group) = 0;
  virtual void GetCommandKeyName(CXxxString* outText, const char* commandText, const char* groupName,
                                 bool guiNames, bool defaultOnly) = 0;
  virtual void GetKeyBindings(CXxxDArray<CXxxString>* outList, DWORD key, DWORD flags) = 0;

  // 27 to 38: commands.
  virtual int FindCommand(const char* name) = 0;
  virtual DWORD RegisterCommand(const char* name, PFNCONSOLECOMMAND handler, void* userData, DWORD flags,
                                int* outIndex) = 0;
  virtual DWORD RemoveCommand(const char* name) = 0;
  virtual DWORD UnregisterCommand(int index) = 0;
  virtual DWORD GetCommandFlags(int index) = 0;
  virtual DWORD SetCommandFlags(int index, DWORD flags) = 0;
  virtual DWORD AddCommandFlags(int index, DWORD bits) = 0;
  virtual DWORD RemoveCommandFlags(int index, DWORD bits) = 0;
  virtual PFNCONSOLECOMMAND GetCommandHandler(int index, void** outUserData) = 0;
  virtual PFNCONSOLECOMMAND SetCommandHandler(int index, PFNCONSOLECOMMAND handler, void* const* userDataIn) = 0;
  virtual void* GetCommandUserData(int index) = 0;
  virtual void* SetCommandUserData(int index, void* value) = 0;

  // 39, 40: the bindings of a command; a GUI key event as key and flags.
  virtual void EnumCommandBindings(int command, PFNENUMCOMMANDBINDINGS function, void* userData) = 0;
  virtual void TranslateKeyEvent(const SGuiKeyEvent& event, bool down, DWORD* outKey, DWORD* outFlags) const = 0;

  // 41, 42: run a formatted text, checked as typed input or unchecked as the
  // program's own.
  virtual DWORD ExecuteAsUser(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual DWORD Execute(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

  // 43 to 60: variables.
  virtual int FindVariable(const char* name) = 0;
  virtual const char* GetVariableDefault(int index) = 0;
  virtual float GetVariableDefaultFloat(int index) = 0;
  virtual const char* GetVariableString(int index) = 0;
  virtual float GetVariableFloat(int index) = 0;
  virtual DWORD GetVariableFlags(int index) = 0;
  virtual DWORD GetVariableChangeCount(int index) = 0;
  virtual DWORD SetVariableDefault(int index, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual DWORD SetVariable(int index, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual DWORD RegisterVariable(const char* name, const char* defaultText, DWORD flags, PFNCONSOLECOMMAND callback,
                                 void* userData, int* outIndex) = 0;
  virtual DWORD SetVariableSilent(int index, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual DWORD SetVariableFlags(int index, DWORD flags) = 0;
  virtual DWORD AddVariableFlags(int index, DWORD bits) = 0;
  virtual DWORD RemoveVariableFlags(int index, DWORD bits) = 0;
  virtual PFNCONSOLECOMMAND GetVariableCallback(int index, void** outUserData) = 0;
  virtual PFNCONSOLECOMMAND SetVariableCallback(int index, PFNCONSOLECOMMAND callback, void* const* userDataIn) = 0;
  virtual DWORD ResetVariable(int index) = 0;
  virtual DWORD ResetAllVariables(bool onlyUserSettable) = 0;

  // 61 to 63: the defaults recorded at registration.
  virtual void SetRecordDefaults(bool on) = 0;
  virtual const char* GetRegisteredDefault(const char* name) = 0;
  virtual const char* GetRegisteredDefaultByIndex(int index) = 0;

  // 64, 65: aliases.
  virtual DWORD SetAlias(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual const char* GetAlias(const char* name) = 0;

 protected:
  IConsole() = default;
  IConsole(const IConsole&) = delete;
  IConsole& operator=(const IConsole&) = delete;
  // The console is destroyed by Shutdown, never through an interface.
  virtual ~IConsole() = default;
};

// The console's operations 66 to 68: the game window and the script folder.
class IGameConsole : public IConsole {
 public:
  // 66: ties the console to the GUI once it exists: GUI key events reach the
  // key bindings from then on. Answers 0; calling it again changes nothing.
  virtual DWORD InitGameGui() = 0;
  // 67: gives back what InitGameGui took when the GUI goes: key events no
  // longer reach the bindings. Harmless without InitGameGui. The flag is not
  // read.
  virtual void ReleaseGameGui(bool flag) = 0;
  // 68: the folder against which script paths are resolved.
  virtual void SetScriptFolder(const char* folder) = 0;

 protected:
  IGameConsole() = default;
  ~IGameConsole() override = default;
};

// The console for module code, or null while none exists.
IGameConsole* GetGameConsole();
