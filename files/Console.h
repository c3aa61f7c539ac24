// The console: the program's configuration and command layer. Every module
// registers its settings as named variables and its actions as named
// commands; typed lines, key bindings, aliases and script files reach them
// by name. One console exists, g_pConsole, made by CreateConsole.
//
// Operations answer result codes (0 or 0x00048000 for success, negative on
// failure, stored as the thread's last error). Getters of plain values answer
// 0 or null on failure with the reason in the last error, and store
// 0x00048000 there when a number or a set of flags is really 0.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "files/ConsoleEntries.h"
#include "files/IConsole.h"
#include "files/KeyBinding.h"
#include "platform/win32/Win32Types.h"

struct SGuiKeyEvent;
template <class R, class... A>
class CEventSink;

class CResourceSource;

inline constexpr DWORD CONSOLE_VERSION = 0x1000004;
inline constexpr int CONSOLE_FORMAT_SIZE = 512;
inline constexpr int CONSOLE_TOKEN_SIZE = 512;
inline constexpr int CONSOLE_MAX_ARGS = 256;
inline constexpr int CONSOLE_MAX_LINE = 511;
inline constexpr int CONSOLE_PATH_SIZE = 1024;
// Nesting of console texts (aliases, Exec, handlers running text) allowed
// before a text is refused.
inline constexpr int CONSOLE_MAX_NESTING = 32;
// Texts that one outermost text may run inside itself in all (an alias that
// runs itself twice would otherwise take 2^32 runs within the nesting).
inline constexpr int CONSOLE_MAX_NESTED_RUNS = 4096;

// Result codes of the console.
inline constexpr DWORD CONSOLE_E_BADARG = 0x80048002u;
inline constexpr DWORD CONSOLE_E_EXISTS = 0x80048003u;
inline constexpr DWORD CONSOLE_E_OUTOFMEMORY = 0x80048008u;
inline constexpr DWORD CONSOLE_E_NOTFOUND = 0x8004800Cu;
inline constexpr DWORD CONSOLE_E_BADNAME = 0x8004800Du;
inline constexpr DWORD CONSOLE_E_NAMEUSED = 0x8004800Eu;
inline constexpr DWORD CONSOLE_E_OPEN = 0x80048806u;
inline constexpr DWORD CONSOLE_E_READ = 0x8004880Cu;
inline constexpr DWORD CONSOLE_E_WRITE = 0x8004880Du;
inline constexpr DWORD CONSOLE_E_CREATEPATH = 0x80048819u;

class CConsole;
extern CConsole* g_pConsole;

// Reads a script file of the game data for ExecFileFromArchive: the bytes
// of the file at the resolved path into text (empty for an empty file) and
// 0, or the code of the refusal (XXX_E_WIN32_ACCESSDENIED for a source or a
// file outside the data folder's own archives, CONSOLE_E_OPEN, CONSOLE_E_READ,
// CONSOLE_E_OUTOFMEMORY). The game data's resource sources install it when
// the first of them that can serve the data folder is made
// (gamedata/resources/ConsoleResources.h); while it is null no source serves
// the data folder.
using PFN_CONSOLEREADRESOURCE = DWORD (*)(CResourceSource* source, const char* path, std::string* text);
extern PFN_CONSOLEREADRESOURCE g_pfnConsoleReadResource;

DWORD CreateConsole(DWORD options, DWORD version);

// The console window on screen: a half-screen panel with the console's
// output, a command line and a prompt. The game makes it (the GUI is a
// layer above the console) through the maker it installs before
// CConsole::InitGameGui runs; without a maker the console has no window.
class IConsoleWindow {
 public:
  virtual ~IConsoleWindow() = default;
  // The window-open flag changed: the window slides in or out, joins or
  // leaves the GUI's root, and takes or gives back the keyboard.
  virtual void OnOpenChanged(bool open) = 0;
};
using PFN_CONSOLEWINDOWMAKER = IConsoleWindow* (*)(CConsole* console);
void SetConsoleWindowMaker(PFN_CONSOLEWINDOWMAKER maker);
PFN_CONSOLEWINDOWMAKER GetConsoleWindowMaker();

// The console object. Module code holds it through IGameConsole
// (GetGameConsole); the console's own files and its tests use g_pConsole,
// which also reaches the members that are not operations of the interfaces.
class CConsole : public IGameConsole {
 public:
  CConsole();
  CConsole(const CConsole&) = delete;
  CConsole& operator=(const CConsole&) = delete;
  ~CConsole() override;

  // State and lifecycle.
  void Shutdown() override;
  void Reserved1() override {}
  DWORD RegisterBuiltinCommands();
  bool IsTesterMode() override;
  bool IsDeveloperMode() override;
  bool IsValidName(const char* text) const override;
  CXxxString MakeValidName(const char* text) const override;

  // Output.
  void Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  CXxxDArray<IConsoleOutputListener*>& GetOutputListeners() override { return m_OutputListeners; }

  // Commands.
  int FindCommand(const char* name) override;
  DWORD RegisterCommand(const char* name, PFNCONSOLECOMMAND handler, void* userData, DWORD flags,
                        int* outIndex) override;
  DWORD RemoveCommand(const char* name) override;
  DWORD UnregisterCommand(int index) override;
  DWORD GetCommandFlags(int index) override;
  DWORD SetCommandFlags(int index, DWORD flags) override;
  DWORD AddCommandFlags(int index, DWORD bits) override;
  DWORD RemoveCommandFlags(int index, DWORD bits) override;
  PFNCONSOLECOMMAND GetCommandHandler(int index, void** outUserData) override;
  PFNCONSOLECOMMAND SetCommandHandler(int index, PFNCONSOLECOMMAND handler, void* const* userDataIn) override;
  void* GetCommandUserData(int index) override;
  void* SetCommandUserData(int index, void* value) override;

  // Variables.
  int FindVariable(const char* name) override;
  const char* GetVariableDefault(int index) override;
  float GetVariableDefaultFloat(int index) override;
  const char* GetVariableString(int index) override;
  float GetVariableFloat(int index) override;
  DWORD GetVariableFlags(int index) override;
  DWORD GetVariableChangeCount(int index) override;
  DWORD SetVariableDefault(int index, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  DWORD SetVariable(int index, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  DWORD SetVariableSilent(int index, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  // The text as it stands, never read as a format: the way to store a text
  // that comes from outside (users, chat, maps, servers, saved values).
  DWORD SetVariableText(int index, const char* text);
  DWORD RegisterVariable(const char* name, const char* defaultText, DWORD flags, PFNCONSOLECOMMAND callback,
                         void* userData, int* outIndex) override;
  DWORD SetVariableFlags(int index, DWORD flags) override;
  DWORD AddVariableFlags(int index, DWORD bits) override;
  DWORD RemoveVariableFlags(int index, DWORD bits) override;
  PFNCONSOLECOMMAND GetVariableCallback(int index, void** outUserData) override;
  PFNCONSOLECOMMAND SetVariableCallback(int index, PFNCONSOLECOMMAND callback, void* const* userDataIn) override;
  DWORD ResetVariable(int index) override;
  DWORD ResetAllVariables(bool onlyUserSettable) override;
  void SetRecordDefaults(bool on) override { m_bRecordDefaults = on; }
  const char* GetRegisteredDefault(const char* name) override;
  const char* GetRegisteredDefaultByIndex(int index) override;

  // Aliases.
  DWORD SetAliasText(const char* name, const char* text, bool copyName);
  DWORD SetAlias(const char* name, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  const char* GetAlias(const char* name) override;
  DWORD RemoveAlias(const char* name);

  // Key names.
  DWORD BuildKeyNameTable();
  void KeyToName(DWORD key, DWORD flags, char* out) const override;  // out holds 256 characters
  bool ParseKeyName(const char* text, DWORD* outFlags, DWORD* outKeys) override;

  // Bind groups.
  CBindGroup* CreateBindGroup(const char* name, CBindGroup* parent) override;
  CBindGroup* FindBindGroup(const char* name) override;
  const char* GetBindGroupName(CBindGroup* group) override;
  void SetBindGroupActive(CBindGroup* group, bool active, bool recurse) override;
  bool IsBindGroupActive(CBindGroup* group) override;
  void DeactivateTopLevelGroups() override;
  CBindGroup* PushBindGroup(CBindGroup* group) override;
  CBindGroup* PopBindGroup(CBindGroup* group) override;
  void SetLockedBindGroup(CBindGroup* group) override { m_pLockedGroup = group; }
  CBindGroup* GetRootBindGroup() { return &m_RootGroup; }

  // Bindings.
  DWORD Bind(DWORD key, DWORD flags, CBindGroup* group, const char* format, ...) override
      __attribute__((format(printf, 5, 6)));
  DWORD BindText(DWORD key, DWORD flags, CBindGroup* group, const char* text);
  DWORD RemoveBinding(DWORD key, DWORD flags, CBindGroup* group);
  SKeyBinding* FindBinding(DWORD key, DWORD flags, CBindGroup* group, CBindGroup** outGroup, bool activeOnly);
  const char* FindBindingText(DWORD key, DWORD flags, CBindGroup* group) override;
  void GetBinding(CXxxString* outText, DWORD key, DWORD flags, const char* groupName, CXxxString* outGroupName,
                  bool activeOnly) override;
  void GetKeyBindings(CXxxDArray<CXxxString>* outList, DWORD key, DWORD flags) override;
  void EnumCommandBindings(int command, PFNENUMCOMMANDBINDINGS function, void* userData) override;
  void GetCommandKeyName(CXxxString* outText, const char* commandText, const char* groupName, bool guiNames,
                         bool defaultOnly) override;
  void BeginDefaultBinds() override { m_bDefaultBinds = true; }
  void EndDefaultBinds() override { m_bDefaultBinds = false; }
  void TranslateKeyEvent(const SGuiKeyEvent& event, bool down, DWORD* outKey, DWORD* outFlags) const override;
  // The console's key hook: runs the binding of a GUI key event and answers
  // TRUE when a text ran successfully.
  INT DispatchKeyEvent(SGuiKeyEvent event, INT down);

  // The game GUI. InitGameGui connects the console's sink (bound to
  // DispatchKeyEvent) to the GUI's key hooks and makes the console window
  // through the installed maker (once each, however often it is called);
  // ReleaseGameGui and the destruction of the console disconnect the sink
  // and delete the window.
  DWORD InitGameGui() override;
  void ReleaseGameGui(bool flag) override;
  // The console's key hook goes behind the hooks added since it was
  // connected (a typing field's, say); the window stays as it is. Nothing
  // before InitGameGui.
  void MoveKeyHookBehind();
  // Null before InitGameGui, after ReleaseGameGui and without a maker.
  IConsoleWindow* GetWindow() const { return m_pWindow; }
  // Opens or closes the window: the open flag, the group "Console" pushed
  // (the current group remembered, the locked group inactive) or popped
  // (the locked group active again), then the window's own part. Nothing
  // without a window.
  void ToggleWindow();

  // Running text.
  DWORD ExecuteScript(const char* text, const char* echoText, int echoLength, bool checked, bool echo);
  DWORD ExecuteAsUser(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  DWORD Execute(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  DWORD RunCommand(int argc, const char** argv, bool checked);

  // Script files.
  void SetScriptFolder(const char* folder) override { m_strScriptFolder = folder != nullptr ? folder : ""; }
  const char* GetScriptFolder() const { return m_strScriptFolder; }
  // The second folder that script files may run from (the data folder).
  void SetDataFolder(const char* folder) { m_strDataFolder = folder != nullptr ? folder : ""; }
  void ResolveScriptPath(char* out, int size, const char* path) const;
  DWORD ExecFile(const char* path);
  // Runs a script file of the game data, opened by its resolved path through
  // the source. Only files of the data folder's own archives run: a source
  // over a scenario's or another player's archive, and a scenario's custom
  // files, are refused with XXX_E_WIN32_ACCESSDENIED.
  DWORD ExecFileFromArchive(CResourceSource* source, const char* format, ...) override
      __attribute__((format(printf, 3, 4)));
  DWORD SaveConfig(const char* path, bool systemOnly);
  int GetScriptDepth() const { return m_nScriptDepth; }
  bool IsBindingRunning() const { return m_bBindingRunning; }
  bool IsWindowOpen() const { return m_bWindowOpen; }
  void SetWindowOpen(bool open) { m_bWindowOpen = open; }
  CBindGroup* GetConsoleBindGroup() const { return m_pConsoleGroup; }

  // Entry table (index 0 is never used).
  int GetTableSize() const { return m_nTableSize; }
  SConsoleEntry* GetEntry(int index) const;
  int GetCommandCount() const { return m_nCommands; }
  int GetVariableCount() const { return m_nVariables; }
  int GetAliasCount() const { return m_nAliases; }

  // Access checks of typed input, scripts and bindings.
  bool IsGated(DWORD flags);
  bool MayCall(const SConsoleCommand* command);
  bool MayRead(const SConsoleVariable* variable);
  bool MaySet(const SConsoleVariable* variable);

 private:
  friend struct CConsoleBuiltins;

  int AddEntry(SConsoleEntry* entry);
  int FindEntry(const char* name, BYTE kind) const;
  int FindAnyEntry(const char* name) const;
  SConsoleCommand* CommandAt(int index);
  SConsoleVariable* VariableAt(int index);
  SConsoleVariable* NewVariableBlock(const char* name, const char* defaultText, const char* currentText);
  DWORD StoreVariableText(int index, const char* text, bool asDefault);
  DWORD SetVariableValue(int index, const char* text, bool askCallback);
  void PrintText(const char* text);
  void PrintErrorText(DWORD code);
  DWORD RunText(const char* text, bool checked);
  void FormatInto(const char* format, va_list args);

  void FreeBinding(SKeyBinding* binding);
  void UnlinkFromCommand(SKeyBinding* binding);
  void LinkToCommand(SKeyBinding* binding);
  void DestroyAllGroups();
  void RemoveAllBindings();
  bool KeyCodeFromVirtualKey(DWORD key, DWORD flags, DWORD* out) const;
  void ActivateWithAncestors(CBindGroup* group);
  SKeyBinding* FindBindingFrom(CBindGroup* group, DWORD key, DWORD flags, CBindGroup** outGroup, bool activeOnly);
  const char* KeyNameOf(DWORD key) const;
  bool FindBindGroupIndex(CBindGroup* group) const;

  void WriteConfig(CXxxString& out, bool systemOnly);

  // The sink through which the GUI's key hooks reach DispatchKeyEvent.
  std::unique_ptr<CEventSink<INT, SGuiKeyEvent, INT>> m_pKeyHook;
  SConsoleEntry** m_ppEntries = nullptr;
  int m_nTableSize = 0;
  int m_nEntries = 0;
  int m_nCommands = 0;
  int m_nVariables = 0;
  int m_nAliases = 0;

  int m_nTesterSwitch = 0;
  int m_nDeveloperSwitch = 0;
  bool m_bRecordDefaults = true;
  CConsoleNameMap m_RegisteredDefaults;

  char m_szFormat[CONSOLE_FORMAT_SIZE] = {};
  int m_nScriptDepth = 0;
  int m_nNesting = 0;
  int m_nNestedRuns = 0;  // texts run inside the current outermost text
  bool m_bNestingRefused = false;  // the current outermost text hit a limit
  bool m_bBindingRunning = false;
  CXxxDArray<IConsoleOutputListener*> m_OutputListeners;
  CXxxString m_strScriptFolder;
  CXxxString m_strDataFolder;

  // Key names: default and alias names are fixed; layout names come from
  // the keyboard layout when the table is built.
  CXxxString m_astrLayoutNames[512];
  bool m_bKeyNamesBuilt = false;
  int m_nUseDefKeyNames = 0;
  CConsoleNameMap m_KeyNameCache;

  // Bind groups.
  CBindGroup m_RootGroup;
  CXxxDArray<CBindGroup*> m_AllGroups;     // order of creation
  CXxxDArray<CBindGroup*> m_GroupStack;    // last = top
  CXxxDArray<CXxxString> m_GroupNames;     // names of groups made by "Bind"
  CBindGroup* m_pCurrentGroup = nullptr;
  CBindGroup* m_pLockedGroup = nullptr;
  CBindGroup* m_pConsoleGroup = nullptr;
  bool m_bWindowOpen = false;
  IConsoleWindow* m_pWindow = nullptr;
  CBindGroup* m_pGroupBeforeWindow = nullptr;
  bool m_bDefaultBinds = false;
  int m_nAutoComplete = 0;
};
