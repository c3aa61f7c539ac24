/*
 * Keeps commands, variables and aliases in one table of pointers, whose index is the handle that
 * callers hold; 0 means none. RunCommand finds the entry a statement names and calls its handler,
 * runs its text, or prints or sets the variable. A variable's new text goes through
 * StoreVariableText, which may replace the whole record, so code that holds a record must fetch it
 * again by index after a change. The May checks judge entries by their flags and by the tester and
 * developer modes, which are themselves variables in the table.
 */
#include "files/Console.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors/ErrorMessages.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/containers/TextUtilities.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxFormat.h"
#include "files/ConsoleBuiltins.h"
#include "gui/GuiKeyEvents.h"
#include "platform/win32/Win32Error.h"

// Set by CreateConsole before the built-in commands are registered and cleared by the destructor;
// null means there is no console.
CConsole* g_pConsole = nullptr;

IGameConsole* GetGameConsole() { return g_pConsole; }

namespace {

// Slot 0 stays empty, so the first table of 64 slots holds 63 entries.
constexpr int kTableGrowStep = 64;
constexpr int kVariableAllocLine = 4610;
constexpr int kTableAllocLine = 4611;
// Print doubles its buffer from the first size to the largest, reached exactly after nine
// doublings: 544 * 512 = 278528.
constexpr int kPrintFirstSize = 544;
constexpr int kPrintMaxSize = 278528;
// A text shorter than its place by more than this is moved into a block of
// its own size.
constexpr DWORD kShrinkSlack = 32;


// Text that does not start with a number gives 0, and anything after the number is ignored: "1.5x"
// gives 1.5.
float TextToFloat(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Turns the allocator's exception into null, so that callers can answer with a result code. The
// zero fill matters to AddEntry, where a null slot is a free one.
void* AllocOrNull(std::size_t size, int line) {
  try {
    return XxxAlloc(static_cast<DWORD>(size), XXX_ALLOC_ZEROFILL, "", line, nullptr, nullptr);
  } catch (CXxxException&) {
    return nullptr;
  }
}

// Answers a number getter's value: 0x00048000 as the last error for a true 0.
float NumberResult(float value) {
  // A bad index also answers 0, but with CONSOLE_E_BADARG as the last error; this is how a caller
  // tells the two apart.
  if (value == 0.0f) SetLastError(XXX_OK);
  return value;
}
DWORD FlagsResult(DWORD value) {
  if (value == 0) SetLastError(XXX_OK);
  return value;
}

}  // namespace

bool CConsoleNameTraits::Equal(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() && strncasecmp(a.GetText(), b.GetText(), a.GetLength()) == 0;
}

// Case does not count, so "bind" finds "Bind" and two entries cannot differ in case alone.
bool ConsoleNamesEqual(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool ConsoleNameMatches(const char* name, const char* pattern) {
  return XxxWildcardCompare(name, pattern, static_cast<int>(std::strlen(pattern)), nullptr) == 0;
}

// ---------------------------------------------------------------------------
// Creation and destruction

DWORD CreateConsole(DWORD options, DWORD version) {
  // One code covers three refusals: another version, options beyond 16 bits and a console that
  // already exists.
  if (version != CONSOLE_VERSION || options > 0xFFFF || g_pConsole != nullptr) return ConsoleFail(CONSOLE_E_EXISTS);
  CConsole* console = new (std::nothrow) CConsole();
  if (console == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  g_pConsole = console;
  const DWORD result = console->RegisterBuiltinCommands();
  if (XxxFailed(result)) {
    // Taken back before the delete, so that GetGameConsole does not hand out a console that is
    // being destroyed.
    g_pConsole = nullptr;
    delete console;
    return ConsoleFail(result);
  }
  return 0;
}

// The hook is made here but receives no keys until InitGameGui adds it to the list. The root group
// is active from the start.
CConsole::CConsole() : m_pKeyHook(std::make_unique<CGuiKeyHook>(this, &CConsole::DispatchKeyEvent)) {
  m_RootGroup.m_bActive = true;
}

// The order matters: closing an open window still switches bind groups, so the window goes before
// the groups, and the bindings go before the commands they are linked to.
CConsole::~CConsole() {
  ReleaseGameGui(false);
  RemoveAllBindings();
  DestroyAllGroups();
  for (int i = 1; i < m_nTableSize; ++i) {
    if (m_ppEntries[i] == nullptr) continue;
    // Commands were made with new. A variable is one raw block with its texts inside, so a single
    // XxxFree releases all of it.
    if (m_ppEntries[i]->kind == CONSOLE_ENTRY_COMMAND) {
      delete static_cast<SConsoleCommand*>(m_ppEntries[i]);
    } else {
      XxxFree(m_ppEntries[i]);
    }
  }
  XxxFree(m_ppEntries);
  if (g_pConsole == this) g_pConsole = nullptr;
}

// The console deletes itself, so it must have come from new and nothing may use it after this
// call.
void CConsole::Shutdown() {
  ExecuteAsUser("unbindall");
  delete this;
}

namespace {

// Read when InitGameGui runs; while it is null the console works without a window.
PFN_CONSOLEWINDOWMAKER s_pfnConsoleWindowMaker = nullptr;

// The variables whose non-zero value switches tester and developer mode on.
constexpr char kTesterSwitch[] = "con_TesterMode";
constexpr char kDeveloperSwitch[] = "con_DeveloperMode";

DWORD ToggleConsoleCommand(int, const char**, void* userData) {
  if (auto* console = static_cast<CConsole*>(userData)) console->ToggleWindow();
  return 0;
}

}  // namespace

void SetConsoleWindowMaker(PFN_CONSOLEWINDOWMAKER maker) { s_pfnConsoleWindowMaker = maker; }

PFN_CONSOLEWINDOWMAKER GetConsoleWindowMaker() { return s_pfnConsoleWindowMaker; }

// The sink connects once however often this runs: a list holds a sink once.
DWORD CConsole::InitGameGui() {
  GuiGetKeyHooks().Add(m_pKeyHook.get());
  // An existing window is kept, so calling again makes no second one, but it does make the first
  // if a maker has been set since.
  if (m_pWindow == nullptr && s_pfnConsoleWindowMaker != nullptr) m_pWindow = s_pfnConsoleWindowMaker(this);
  return 0;
}

void CConsole::MoveKeyHookBehind() {
  // A hook that is not in this list is left out of it: this call changes the hook's place but does
  // not connect it.
  if (m_pKeyHook->GetList() != &GuiGetKeyHooks()) return;
  GuiGetKeyHooks().Remove(m_pKeyHook.get());
  GuiGetKeyHooks().Add(m_pKeyHook.get());
}

void CConsole::ReleaseGameGui(bool flag) {
  GuiGetKeyHooks().Remove(m_pKeyHook.get());
  if (m_pWindow == nullptr) return;
  // An open window is closed first, while it still exists, so that the bind groups return to what
  // they were before it opened.
  if (m_bWindowOpen) ToggleWindow();
  IConsoleWindow* window = m_pWindow;
  // Cleared before the delete, so that a ToggleWindow reached from the window's destructor finds
  // no window.
  m_pWindow = nullptr;
  delete window;
}

// Opening remembers the current bind group, pushes the console's own and switches the locked group
// off; closing undoes these steps. The window is told last, when the groups are already switched.
// Without a window nothing changes, not even the open state.
void CConsole::ToggleWindow() {
  if (m_pWindow == nullptr) return;
  m_bWindowOpen = !m_bWindowOpen;
  if (m_bWindowOpen) {
    m_pGroupBeforeWindow = m_pCurrentGroup;
    if (m_pConsoleGroup != nullptr) PushBindGroup(m_pConsoleGroup);
    if (m_pLockedGroup != nullptr) m_pLockedGroup->m_bActive = false;
  } else {
    if (m_pConsoleGroup != nullptr) PopBindGroup(m_pConsoleGroup);
    // If the pop left the console's group current, the group remembered at opening takes over
    // again.
    if (m_pCurrentGroup == m_pConsoleGroup) m_pCurrentGroup = m_pGroupBeforeWindow;
    m_pGroupBeforeWindow = nullptr;
    if (m_pLockedGroup != nullptr) m_pLockedGroup->m_bActive = true;
  }
  m_pWindow->OnOpenChanged(m_bWindowOpen);
}

// Stops at the first registration that fails and returns its code; CreateConsole then deletes the
// console together with whatever was registered so far.
DWORD CConsole::RegisterBuiltinCommands() {
  // Index 0 means no switch yet, so both modes read as off until the indices are stored at the
  // end.
  m_nTesterSwitch = 0;
  m_nDeveloperSwitch = 0;
  struct SBuiltin {
    const char* name;
    PFNCONSOLECOMMAND handler;
  };
  const SBuiltin scripts[] = {{"Exec", &CConsoleBuiltins::Exec}, {"SaveConfig", &CConsoleBuiltins::SaveConfig}};
  const SBuiltin binds[] = {{"Bind", &CConsoleBuiltins::Bind},           {"Unbind", &CConsoleBuiltins::Unbind},
                            {"UnbindAll", &CConsoleBuiltins::UnbindAll}, {"BindList", &CConsoleBuiltins::BindList},
                            {"KeyNameList", &CConsoleBuiltins::KeyNameList}};
  const SBuiltin lists[] = {{"CmdList", &CConsoleBuiltins::CmdList},     {"CmdBindList", &CConsoleBuiltins::CmdBindList},
                            {"Set", &CConsoleBuiltins::Set},             {"Toggle", &CConsoleBuiltins::Toggle},
                            {"Reset", &CConsoleBuiltins::Reset},         {"ResetAll", &CConsoleBuiltins::ResetAll},
                            {"VarList", &CConsoleBuiltins::VarList},     {"Alias", &CConsoleBuiltins::Alias},
                            {"UnaliasAll", &CConsoleBuiltins::UnaliasAll}, {"AliasList", &CConsoleBuiltins::AliasList}};
  DWORD result = 0;
  for (const SBuiltin& b : scripts) {
    if (XxxFailed(result = RegisterCommand(b.name, b.handler, this, 0, nullptr))) return result;
  }
  m_pConsoleGroup = CreateBindGroup("Console", nullptr);
  if (m_pConsoleGroup == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  if (XxxFailed(result = RegisterVariable("AutoComplete", "1", 0, nullptr, nullptr, &m_nAutoComplete))) return result;
  if (XxxFailed(result = RegisterVariable("UseDefKeyNames", "1", 0, nullptr, nullptr, &m_nUseDefKeyNames))) {
    return result;
  }
  for (const SBuiltin& b : binds) {
    if (XxxFailed(result = RegisterCommand(b.name, b.handler, this, 0, nullptr))) return result;
  }
  if (XxxFailed(result = BuildKeyNameTable())) return result;
  for (const SBuiltin& b : lists) {
    if (XxxFailed(result = RegisterCommand(b.name, b.handler, this, 0, nullptr))) return result;
  }
  // Opens and closes the console window; no key is bound to it.
  if (XxxFailed(result = RegisterCommand("ToggleConsole", &ToggleConsoleCommand, this, 0, nullptr))) return result;
  // The two mode switches, gated by their own modes: typed input can neither
  // see nor set them, a script file (a profile's "Startup.con") can. Not
  // archived, so a saved configuration never switches a mode on.
  int tester = 0;
  int developer = 0;
  if (XxxFailed(result = RegisterVariable(kTesterSwitch, "0", CONSOLE_FLAG_TESTER | CONSOLE_FLAG_NOARCHIVE,
                                          nullptr, nullptr, &tester))) {
    return result;
  }
  if (XxxFailed(result = RegisterVariable(kDeveloperSwitch, "0",
                                          CONSOLE_FLAG_DEVELOPER | CONSOLE_FLAG_NOARCHIVE, nullptr, nullptr,
                                          &developer))) {
    return result;
  }
  m_nTesterSwitch = tester;
  m_nDeveloperSwitch = developer;
  return XXX_OK;
}

// Reads the record directly instead of through GetVariableFloat. The switch carries the developer
// flag, so that getter would ask IsGated, which asks this method again, without end.
bool CConsole::IsDeveloperMode() {
  SConsoleVariable* v = m_nDeveloperSwitch != 0 ? VariableAt(m_nDeveloperSwitch) : nullptr;
  return v != nullptr && v->currentValue != 0.0f;
}

// Developer mode includes tester mode, so either switch opens the entries marked for testers.
bool CConsole::IsTesterMode() {
  SConsoleVariable* v = m_nTesterSwitch != 0 ? VariableAt(m_nTesterSwitch) : nullptr;
  return (v != nullptr && v->currentValue != 0.0f) || IsDeveloperMode();
}

// An empty text fails too, since its terminating zero is not a valid first character.
bool CConsole::IsValidName(const char* text) const {
  if (text == nullptr || !IsNameStart(static_cast<unsigned char>(text[0]))) return false;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (!IsNameChar(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// Replaces each character that is not allowed with an underscore and keeps the length: "2nd-run"
// becomes "_nd_run". An empty text stays empty and is still not a valid name.
CXxxString CConsole::MakeValidName(const char* text) const {
  CXxxString name(text != nullptr ? text : "");
  for (int i = 0; i < name.GetLength(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name.GetText()[i]);
    if (i == 0 ? !IsNameStart(c) : !IsNameChar(c)) name.SetAt(i, '_');
  }
  return name;
}

// ---------------------------------------------------------------------------
// Entry table

SConsoleEntry* CConsole::GetEntry(int index) const {
  // Null for index 0, for an index outside the table and for a free slot, so callers need a single
  // test.
  return index > 0 && index < m_nTableSize ? m_ppEntries[index] : nullptr;
}

// Fills the first free slot, or grows the table when there is none. Returns the index, or 0 when
// memory runs out; the table is then unchanged and the entry still belongs to the caller.
int CConsole::AddEntry(SConsoleEntry* entry) {
  // The extra 1 counts the unused slot 0. With no table yet, the test fails and the first one is
  // allocated.
  if (m_nEntries + 1 < m_nTableSize) {
    for (int i = 1; i < m_nTableSize; ++i) {
      if (m_ppEntries[i] == nullptr) {
        m_ppEntries[i] = entry;
        ++m_nEntries;
        return i;
      }
    }
  }
  const int oldSize = m_nTableSize;
  auto** fresh = static_cast<SConsoleEntry**>(
      AllocOrNull(sizeof(SConsoleEntry*) * static_cast<std::size_t>(oldSize + kTableGrowStep), kTableAllocLine));
  if (fresh == nullptr) return 0;
  if (oldSize > 0) std::memcpy(fresh, m_ppEntries, sizeof(SConsoleEntry*) * static_cast<std::size_t>(oldSize));
  XxxFree(m_ppEntries);
  m_ppEntries = fresh;
  m_nTableSize = oldSize + kTableGrowStep;
  // The first table starts at slot 1. Later the old size is the first new slot: a full table of 64
  // puts the entry in slot 64.
  const int index = oldSize == 0 ? 1 : oldSize;
  m_ppEntries[index] = entry;
  ++m_nEntries;
  return index;
}

int CConsole::FindEntry(const char* name, BYTE kind) const {
  for (int i = 1; i < m_nTableSize; ++i) {
    const SConsoleEntry* e = m_ppEntries[i];
    if (e != nullptr && e->kind == kind && ConsoleNamesEqual(e->name, name)) return i;
  }
  return 0;
}

// Used when registering, because commands, variables and aliases share one set of names.
int CConsole::FindAnyEntry(const char* name) const {
  for (int i = 1; i < m_nTableSize; ++i) {
    const SConsoleEntry* e = m_ppEntries[i];
    if (e != nullptr && ConsoleNamesEqual(e->name, name)) return i;
  }
  return 0;
}

// Answers null with CONSOLE_E_BADARG as the last error for a free slot, a bad index or an entry of
// another kind. The methods below rely on this and just return on null.
SConsoleCommand* CConsole::CommandAt(int index) {
  SConsoleEntry* e = GetEntry(index);
  if (e == nullptr || e->kind != CONSOLE_ENTRY_COMMAND) {
    SetLastError(CONSOLE_E_BADARG);
    return nullptr;
  }
  return static_cast<SConsoleCommand*>(e);
}

// Keep the index rather than this pointer across a change: StoreVariableText may put a new record
// in the slot and free this one.
SConsoleVariable* CConsole::VariableAt(int index) {
  SConsoleEntry* e = GetEntry(index);
  if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE) {
    SetLastError(CONSOLE_E_BADARG);
    return nullptr;
  }
  return static_cast<SConsoleVariable*>(e);
}

// ---------------------------------------------------------------------------
// Access checks

bool CConsole::IsGated(DWORD flags) {
  // An entry marked for both testers and developers needs developer mode, which satisfies both
  // tests.
  return ((flags & CONSOLE_FLAG_TESTER) != 0 && !IsTesterMode()) ||
         ((flags & CONSOLE_FLAG_DEVELOPER) != 0 && !IsDeveloperMode());
}

// The hidden flag is not tested: a hidden command is missing from CmdList but still runs when
// typed.
bool CConsole::MayCall(const SConsoleCommand* command) {
  return (command->flags & CONSOLE_FLAG_INTERNAL) == 0 && !IsGated(command->flags);
}

bool CConsole::MayRead(const SConsoleVariable* variable) {
  return (variable->flags & (CONSOLE_FLAG_INTERNAL | CONSOLE_FLAG_HIDDEN)) == 0 && !IsGated(variable->flags);
}

// A running script gets past the tester and developer gates, but not past the read-only and
// internal flags. Hidden variables can be set, though MayRead refuses to show them.
bool CConsole::MaySet(const SConsoleVariable* variable) {
  if ((variable->flags & (CONSOLE_FLAG_READONLY | CONSOLE_FLAG_INTERNAL)) != 0) return false;
  return m_nScriptDepth > 0 || !IsGated(variable->flags);
}

// ---------------------------------------------------------------------------
// Commands

DWORD CConsole::RegisterCommand(const char* name, PFNCONSOLECOMMAND handler, void* userData, DWORD flags,
                                int* outIndex) {
  if (name == nullptr || handler == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  if (!IsValidName(name)) return ConsoleFail(CONSOLE_E_BADNAME);
  // Registering a command twice is refused, unlike a variable, which RegisterVariable updates.
  if (FindAnyEntry(name) != 0) return ConsoleFail(CONSOLE_E_NAMEUSED);
  auto* command = new (std::nothrow) SConsoleCommand{};
  if (command == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  command->kind = CONSOLE_ENTRY_COMMAND;
  command->name = name;
  command->flags = flags & 0xFFFFu;
  command->handler = handler;
  command->userData = userData;
  const int index = AddEntry(command);
  if (index == 0) {
    // The table did not take the command, so it is still owned here.
    delete command;
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  ++m_nCommands;
  if (outIndex != nullptr) *outIndex = index;
  return 0;
}

int CConsole::FindCommand(const char* name) {
  if (name == nullptr) {
    SetLastError(CONSOLE_E_BADARG);
    return 0;
  }
  const int index = FindEntry(name, CONSOLE_ENTRY_COMMAND);
  if (index == 0) SetLastError(CONSOLE_E_NOTFOUND);
  return index;
}

// The command's bindings are unlinked before it is deleted, so none is left pointing at it. The
// slot is then free for the next AddEntry, which means that an index kept after this call can come
// to stand for a different entry.
DWORD CConsole::UnregisterCommand(int index) {
  SConsoleCommand* command = CommandAt(index);
  if (command == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  while (command->pFirstBinding != nullptr) UnlinkFromCommand(command->pFirstBinding);
  delete command;
  m_ppEntries[index] = nullptr;
  --m_nEntries;
  --m_nCommands;
  return 0;
}

// An unknown name ends as CONSOLE_E_BADARG, because FindCommand's 0 is refused as an index.
DWORD CConsole::RemoveCommand(const char* name) { return UnregisterCommand(FindCommand(name)); }

DWORD CConsole::GetCommandFlags(int index) {
  SConsoleCommand* c = CommandAt(index);
  return c != nullptr ? FlagsResult(c->flags) : 0;
}

// Returns the flags from before the change, whereas adding or removing bits returns the flags
// after it.
DWORD CConsole::SetCommandFlags(int index, DWORD flags) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return 0;
  const DWORD old = c->flags;
  c->flags = flags & 0xFFFFu;
  return FlagsResult(old);
}

DWORD CConsole::AddCommandFlags(int index, DWORD bits) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return 0;
  c->flags = (c->flags | bits) & 0xFFFFu;
  return FlagsResult(c->flags);
}

DWORD CConsole::RemoveCommandFlags(int index, DWORD bits) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return 0;
  c->flags &= ~bits;
  return FlagsResult(c->flags);
}

PFNCONSOLECOMMAND CConsole::GetCommandHandler(int index, void** outUserData) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return nullptr;
  if (outUserData != nullptr) *outUserData = c->userData;
  return c->handler;
}

// The user data is passed by address so that null can mean "leave it as it is", while the address
// of a null pointer stores null.
PFNCONSOLECOMMAND CConsole::SetCommandHandler(int index, PFNCONSOLECOMMAND handler, void* const* userDataIn) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return nullptr;
  // A null handler is refused, since RunCommand calls the handler without a test. The last error
  // is XXX_OK here, which sets this case apart from a bad index.
  if (handler == nullptr) {
    SetLastError(XXX_OK);
    return nullptr;
  }
  if (userDataIn != nullptr) c->userData = *userDataIn;
  PFNCONSOLECOMMAND old = c->handler;
  c->handler = handler;
  return old;
}

void* CConsole::GetCommandUserData(int index) {
  SConsoleCommand* c = CommandAt(index);
  return c != nullptr ? c->userData : nullptr;
}

void* CConsole::SetCommandUserData(int index, void* value) {
  SConsoleCommand* c = CommandAt(index);
  if (c == nullptr) return nullptr;
  void* old = c->userData;
  c->userData = value;
  return old;
}

// ---------------------------------------------------------------------------
// Variables

SConsoleVariable* CConsole::NewVariableBlock(const char* name, const char* defaultText, const char* currentText) {
  // The record and its three texts share one block: the record, then name, default and current
  // text, each with its zero. "Volume" with default "1" and current "0.5" adds 7 + 2 + 4 = 13
  // bytes. The text pointers lead into the block, so they must not be freed singly or used after
  // it is gone.
  const std::size_t nameSize = std::strlen(name) + 1;
  const std::size_t defaultSize = std::strlen(defaultText) + 1;
  const std::size_t currentSize = std::strlen(currentText) + 1;
  const std::size_t blockSize = sizeof(SConsoleVariable) + nameSize + defaultSize + currentSize;
  void* block = AllocOrNull(blockSize, kVariableAllocLine);
  if (block == nullptr) return nullptr;
  auto* v = new (block) SConsoleVariable{};
  char* texts = static_cast<char*>(block) + sizeof(SConsoleVariable);
  v->kind = CONSOLE_ENTRY_VARIABLE;
  v->name = texts;
  std::memcpy(texts, name, nameSize);
  v->nameSize = static_cast<DWORD>(nameSize);
  v->blockSize = static_cast<DWORD>(blockSize);
  v->defaultText = texts + nameSize;
  std::memcpy(v->defaultText, defaultText, defaultSize);
  v->defaultCapacity = static_cast<DWORD>(defaultSize);
  v->defaultValue = TextToFloat(v->defaultText);
  v->currentText = v->defaultText + defaultSize;
  std::memcpy(v->currentText, currentText, currentSize);
  v->currentSize = static_cast<DWORD>(currentSize);
  v->currentCapacity = static_cast<DWORD>(currentSize);
  v->currentValue = TextToFloat(v->currentText);
  return v;
}

// Replaces the default or the current text and its number together, in place if it fits, otherwise
// in a new record under the same index. It neither asks the callback nor counts a change;
// SetVariableValue does both.
DWORD CConsole::StoreVariableText(int index, const char* text, bool asDefault) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  const DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
  const DWORD capacity = asDefault ? v->defaultCapacity : v->currentCapacity;
  // With a capacity of 40, a size of 8 leaves 32 unused and stays in place; a size of 7 leaves 33
  // and moves to a smaller block.
  if (size <= capacity && capacity - size <= kShrinkSlack) {
    char* place = asDefault ? v->defaultText : v->currentText;
    // The new text may overlap the place it is written to, which memcpy does not allow.
    std::memmove(place, text, size);
    if (asDefault) {
      v->defaultValue = TextToFloat(place);
    } else {
      v->currentSize = size;
      v->currentValue = TextToFloat(place);
    }
    return 0;
  }
  // Copies the name and the other text out of the old record, so that record must live until the
  // new one is complete. If the allocation fails, the variable keeps its old value.
  SConsoleVariable* fresh =
      NewVariableBlock(v->name, asDefault ? text : v->defaultText, asDefault ? v->currentText : text);
  if (fresh == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  // A new block starts with empty fields, so whatever is not text has to be carried over by hand;
  // a field added to the record needs a line here if it must survive a change.
  fresh->flags = v->flags;
  fresh->changeCount = v->changeCount;
  fresh->callback = v->callback;
  fresh->callbackUserData = v->callbackUserData;
  m_ppEntries[index] = fresh;
  XxxFree(v);
  return 0;
}

// The path of a change of value: ask the callback, store the text, then mark and count the change.
// Setting the same text again counts as a change too.
DWORD CConsole::SetVariableValue(int index, const char* text, bool askCallback) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  // The text may lie in the record or in a buffer that the callback reuses.
  const CXxxString value(text != nullptr ? text : "");
  // The callback runs before the text is stored, so it still sees the old value in the variable,
  // and it gets the new one as the third argument.
  if (askCallback && v->callback != nullptr) {
    const CXxxString name(v->name);
    const char* argv[3] = {"Set", name.GetText(), value.GetText()};
    // A callback that returns 0 refuses the value. The caller is told so only while a binding
    // runs; otherwise the answer is 0, as for a change that was made.
    if (v->callback(3, argv, v->callbackUserData) == 0) {
      return m_bBindingRunning ? 0xFFFFFFFFu : 0;
    }
    if (VariableAt(index) == nullptr) return ConsoleFail(CONSOLE_E_BADARG);  // the callback removed it
  }
  const DWORD result = StoreVariableText(index, value.GetText(), false);
  if (XxxFailed(result)) return result;
  // Fetched again, since storing may have replaced the record.
  v = VariableAt(index);
  v->flags |= CONSOLE_FLAG_CHANGED;
  ++v->changeCount;
  return 0;
}

// The setters with a format share this one buffer, so its text lasts only until the next of them
// runs.
void CConsole::FormatInto(const char* format, va_list args) {
  XxxVsnprintf(m_szFormat, sizeof(m_szFormat), format, args);
}

DWORD CConsole::SetVariable(int index, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  return SetVariableValue(index, m_szFormat, true);
}

// The text is taken as it stands; percent signs have no meaning here, unlike in SetVariable.
DWORD CConsole::SetVariableText(int index, const char* text) { return SetVariableValue(index, text, true); }

// Skips the callback, which therefore cannot refuse the value. Success is reported as XXX_OK
// instead of 0.
DWORD CConsole::SetVariableSilent(int index, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  const DWORD result = SetVariableValue(index, m_szFormat, false);
  return XxxFailed(result) ? result : XXX_OK;
}

// Changes the default alone: the current value, the change count and the callback are not
// involved.
DWORD CConsole::SetVariableDefault(int index, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  return StoreVariableText(index, m_szFormat, true);
}

DWORD CConsole::RegisterVariable(const char* name, const char* defaultText, DWORD flags, PFNCONSOLECOMMAND callback,
                                 void* userData, int* outIndex) {
  if (name == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  if (!IsValidName(name)) return ConsoleFail(CONSOLE_E_BADNAME);
  if (defaultText == nullptr) defaultText = "";
  flags &= 0xFFFFu;
  if (m_bRecordDefaults) {
    try {
      const CXxxString key(name);
      // The first default recorded for a name stays, even if a later registration brings another.
      if (!m_RegisteredDefaults.Find(key)) m_RegisteredDefaults.Set(key, CXxxString(defaultText));
    } catch (CXxxException&) {
      return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
    }
  }
  // Registering an existing variable again gives it the new default as its value too, after asking
  // the callback it already has.
  int index = FindEntry(name, CONSOLE_ENTRY_VARIABLE);
  if (index != 0) {
    const CXxxString text(defaultText);  // the default may be one of the variable's own texts
    DWORD result = StoreVariableText(index, text.GetText(), true);
    if (XxxFailed(result)) return result;
    result = SetVariableValue(index, text.GetText(), true);
    if (XxxFailed(result)) return ConsoleFail(result);
    // The two stores above may have replaced the record, so it is looked up only now.
    SConsoleVariable* v = VariableAt(index);
    // Overwrites all flags, including the changed mark that SetVariableValue has just set, unless
    // the caller's flags contain it.
    v->flags = flags;
    // The first callback stays with its user data; a later registration supplies one only where
    // there was none.
    if (v->callback == nullptr) {
      v->callback = callback;
      v->callbackUserData = userData;
    }
    if (outIndex != nullptr) *outIndex = index;
    return 0;
  }
  // No variable has this name, so a match here is a command or an alias.
  if (FindAnyEntry(name) != 0) return ConsoleFail(CONSOLE_E_NAMEUSED);
  SConsoleVariable* v = NewVariableBlock(name, defaultText, defaultText);
  if (v == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  // Fields are set directly, so a new variable starts without a call to its callback and without a
  // counted change.
  v->flags = flags;
  v->callback = callback;
  v->callbackUserData = userData;
  index = AddEntry(v);
  if (index == 0) {
    XxxFree(v);
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  ++m_nVariables;
  if (outIndex != nullptr) *outIndex = index;
  return 0;
}

int CConsole::FindVariable(const char* name) {
  if (name == nullptr) {
    SetLastError(CONSOLE_E_BADARG);
    return 0;
  }
  const int index = FindEntry(name, CONSOLE_ENTRY_VARIABLE);
  if (index == 0) SetLastError(CONSOLE_E_NOTFOUND);
  return index;
}

// Outside its mode a tester or developer variable reads as its default, so a value left over from
// that mode has no effect. The pointer is good until the variable's text changes or the variable
// is removed.
const char* CConsole::GetVariableString(int index) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return nullptr;
  return IsGated(v->flags) ? v->defaultText : v->currentText;
}

// Gives the default's number under the same gate as GetVariableString, so text and number agree.
float CConsole::GetVariableFloat(int index) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return 0.0f;
  return NumberResult(IsGated(v->flags) ? v->defaultValue : v->currentValue);
}

const char* CConsole::GetVariableDefault(int index) {
  SConsoleVariable* v = VariableAt(index);
  return v != nullptr ? v->defaultText : nullptr;
}

float CConsole::GetVariableDefaultFloat(int index) {
  SConsoleVariable* v = VariableAt(index);
  return v != nullptr ? NumberResult(v->defaultValue) : 0.0f;
}

DWORD CConsole::GetVariableFlags(int index) {
  SConsoleVariable* v = VariableAt(index);
  return v != nullptr ? FlagsResult(v->flags) : 0;
}

DWORD CConsole::GetVariableChangeCount(int index) {
  SConsoleVariable* v = VariableAt(index);
  // A count of 0 sets the last error to XXX_OK, as a true 0 of the flags does.
  return v != nullptr ? FlagsResult(v->changeCount) : 0;
}

DWORD CConsole::SetVariableFlags(int index, DWORD flags) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return 0;
  const DWORD old = v->flags;
  // Replaces the whole set, so the changed mark is lost unless the caller passes it in.
  v->flags = flags & 0xFFFFu;
  return FlagsResult(old);
}

DWORD CConsole::AddVariableFlags(int index, DWORD bits) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return 0;
  v->flags = (v->flags | bits) & 0xFFFFu;
  return FlagsResult(v->flags);
}

DWORD CConsole::RemoveVariableFlags(int index, DWORD bits) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return 0;
  v->flags &= ~bits;
  return FlagsResult(v->flags);
}

PFNCONSOLECOMMAND CConsole::GetVariableCallback(int index, void** outUserData) {
  // Goes through GetEntry, so a bad index gives null without touching the last error, unlike the
  // getters above.
  SConsoleEntry* e = GetEntry(index);
  if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE) return nullptr;
  auto* v = static_cast<SConsoleVariable*>(e);
  if (outUserData != nullptr) *outUserData = v->callbackUserData;
  return v->callback;
}

PFNCONSOLECOMMAND CConsole::SetVariableCallback(int index, PFNCONSOLECOMMAND callback, void* const* userDataIn) {
  SConsoleEntry* e = GetEntry(index);
  // A null callback is refused, so this call can exchange a callback but not remove one.
  if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE || callback == nullptr) return nullptr;
  auto* v = static_cast<SConsoleVariable*>(e);
  if (userDataIn != nullptr) v->callbackUserData = *userDataIn;
  PFNCONSOLECOMMAND old = v->callback;
  v->callback = callback;
  return old;
}

DWORD CConsole::ResetVariable(int index) {
  SConsoleVariable* v = VariableAt(index);
  if (v == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  // Leaving such a variable alone counts as success, so the Reset command prints nothing for it.
  if ((v->flags & CONSOLE_FLAG_NORESET) != 0) return 0;
  // The default text lies in the record that is about to change; SetVariableValue copies it first.
  return SetVariableValue(index, v->defaultText, true);
}

// Results of the single resets are not collected: a variable whose callback refuses keeps its
// value and the rest are still reset.
DWORD CConsole::ResetAllVariables(bool onlyUserSettable) {
  // The size and the slot are read anew on each round, because a callback may add entries or
  // replace the table on the way.
  for (int i = 1; i < m_nTableSize; ++i) {
    SConsoleEntry* e = m_ppEntries[i];
    if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE) continue;
    if (onlyUserSettable && !MaySet(static_cast<SConsoleVariable*>(e))) continue;
    ResetVariable(i);
  }
  return 0;
}

// Gives the default from the first recorded registration, which can differ from the variable's
// present default after SetVariableDefault. A name without a record gives an empty text.
const char* CConsole::GetRegisteredDefault(const char* name) {
  if (name == nullptr) return "";
  auto it = m_RegisteredDefaults.Find(CXxxString(name));
  return it ? it.Value().GetText() : "";
}

const char* CConsole::GetRegisteredDefaultByIndex(int index) {
  SConsoleEntry* e = GetEntry(index);
  return e != nullptr ? GetRegisteredDefault(e->name) : "";
}

// ---------------------------------------------------------------------------
// Output

void CConsole::Print(const char* format, ...) {
  CXxxString text;
  int size = kPrintFirstSize;
  // Tries again with a doubled buffer while the formatter reports that the text did not fit. A
  // format error ends the loop at once, as more room would not help, and at the largest size the
  // loop ends whatever the result.
  for (;;) {
    char* buffer = text.GetBuffer(size);
    // A formatting call uses the argument list up, so each attempt starts a fresh one.
    va_list args;
    va_start(args, format);
    const int n = XxxVsnprintf(buffer, static_cast<std::size_t>(size), format, args);
    va_end(args);
    if (n >= 0 || n == XXX_FORMAT_ERROR || size >= kPrintMaxSize) break;
    size = size * 2 > kPrintMaxSize ? kPrintMaxSize : size * 2;
  }
  text.UpdateLength();
  PrintText(text.GetText());
}

void CConsole::PrintText(const char* text) {
  // The count is read again before each call, so a listener that shortens the list does not make
  // the loop run past its end.
  for (int i = 0; i < m_OutputListeners.GetCount(); ++i) m_OutputListeners[i]->OnConsoleOutput(text);
}

// The error text goes in as an argument, so a percent sign in it is not taken for a format.
void CConsole::PrintErrorText(DWORD code) { Print("%s", XxxGetErrorText(code)); }

// ---------------------------------------------------------------------------
// Dispatch of one statement

DWORD CConsole::RunCommand(int argc, const char** argv, bool checked) {
  // Runs one statement already split into words, with the name first. With checked set, the
  // entry's flags decide what is allowed; without it, they are not consulted here.
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  const char* name = argv[0];
  for (int i = 0; i < m_nTableSize; ++i) {
    SConsoleEntry* e = m_ppEntries[i];
    if (e == nullptr || !ConsoleNamesEqual(e->name, name)) continue;
    if (e->kind == CONSOLE_ENTRY_ALIAS) {
      return RunText(static_cast<SConsoleAlias*>(e)->text, true);
    }
    if (e->kind == CONSOLE_ENTRY_COMMAND) {
      auto* c = static_cast<SConsoleCommand*>(e);
      // An unchecked Set takes a separate path that ignores the flags and creates no variables.
      if (c->handler == &CConsoleBuiltins::Set && !checked) return CConsoleBuiltins::PlainSet(this, argc, argv);
      // A barred entry is passed over rather than refused, so the user gets the same "Unknown
      // command" answer as for a name that does not exist.
      if (checked && !MayCall(c)) continue;
      return c->handler(argc, argv, c->userData);
    }
    auto* v = static_cast<SConsoleVariable*>(e);
    // A variable's name alone prints it. With more words the first one after the name becomes the
    // value and the rest are ignored.
    if (argc == 1) {
      if (checked && !MayRead(v)) continue;
      Print("\"%s\" is:\"%s\" default:\"%s\"", v->name, v->currentText, v->defaultText);
      return 0;
    }
    if (checked && !MaySet(v)) continue;
    const DWORD result = SetVariableValue(i, argv[1], true);
    if (XxxFailed(result)) {
      PrintErrorText(result);
      return result;
    }
    return 0;
  }
  Print("Unknown command \"%s\" - type cmdlist for the list of available commands", name);
  return ConsoleFail(CONSOLE_E_NOTFOUND);
}

// ---------------------------------------------------------------------------
// Built-in commands of variables and commands

DWORD CConsoleBuiltins::Set(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  // Counts the command's own name, so 3 means a variable and a value.
  if (argc < 3) {
    console->Print("Usage: Set <variable> <value>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  const int index = console->FindEntry(argv[1], CONSOLE_ENTRY_VARIABLE);
  if (index != 0) {
    // A variable the user may not set is left alone without a message, and the command counts as
    // done.
    if (!console->MaySet(console->VariableAt(index))) return 0;
    const DWORD result = console->SetVariableValue(index, argv[2], true);
    // Nothing is printed while a binding runs, where a callback's refusal also comes back as a
    // failing code.
    if (XxxFailed(result) && !console->m_bBindingRunning) console->PrintErrorText(result);
    return result;
  }
  // An unknown name creates a variable without flags, with the value as its default as well. A
  // name that belongs to a command or alias fails in RegisterVariable and the error is printed.
  const DWORD result = console->RegisterVariable(argv[1], argv[2], 0, nullptr, nullptr, nullptr);
  if (XxxFailed(result)) console->PrintErrorText(result);
  return result;
}

DWORD CConsoleBuiltins::PlainSet(CConsole* console, int argc, const char** argv) {
  // A missing argument and an unknown variable both give index 0, and both get the usage line.
  const int index = argc >= 3 ? console->FindEntry(argv[1], CONSOLE_ENTRY_VARIABLE) : 0;
  if (index == 0) {
    console->Print("Usage: Set <variable> <value>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  const DWORD result = console->SetVariableValue(index, argv[2], true);
  if (XxxFailed(result)) console->PrintErrorText(result);
  return result;
}

DWORD CConsoleBuiltins::Toggle(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  const int index = argc >= 2 ? console->FindEntry(argv[1], CONSOLE_ENTRY_VARIABLE) : 0;
  if (index == 0) {
    console->Print("Usage: Toggle <variable>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  SConsoleVariable* v = console->VariableAt(index);
  if (!console->MaySet(v)) return 0;
  // Any value other than 0 counts as on: 0.5 becomes "0", and the next toggle makes it "1", not
  // 0.5 again.
  const DWORD result = console->SetVariableValue(index, v->currentValue != 0.0f ? "0" : "1", true);
  if (XxxFailed(result)) console->PrintErrorText(result);
  return result;
}

DWORD CConsoleBuiltins::Reset(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  const int index = argc >= 2 ? console->FindEntry(argv[1], CONSOLE_ENTRY_VARIABLE) : 0;
  if (index == 0) {
    console->Print("Usage: Reset <variable>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  if (!console->MaySet(console->VariableAt(index))) return 0;
  const DWORD result = console->ResetVariable(index);
  if (XxxFailed(result)) console->PrintErrorText(result);
  return result;
}

DWORD CConsoleBuiltins::ResetAll(int, const char**, void* userData) {
  // Passing true leaves out the variables the user may not set at this moment.
  return static_cast<CConsole*>(userData)->ResetAllVariables(true);
}

DWORD CConsoleBuiltins::VarList(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  // With "-log" as the second argument the command ends here and prints nothing.
  if (argc >= 3 && std::strcmp(argv[2], "-log") == 0) return 0;
  const char* pattern = argc >= 2 ? argv[1] : nullptr;
  console->Print("  flags: s=system ; t=tester ; d=developer ; r=readonly ; nr=noreset ; na=noarchive");
  int listed = 0;
  for (int i = 1; i < console->m_nTableSize; ++i) {
    SConsoleEntry* e = console->m_ppEntries[i];
    if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE) continue;
    auto* v = static_cast<SConsoleVariable*>(e);
    if (pattern != nullptr && !ConsoleNameMatches(v->name, pattern)) continue;
    // Variables the user may not read are neither listed nor counted, so the total matches the
    // lines above it.
    if (!console->MayRead(v)) continue;
    const DWORD f = v->flags;
    // A flag that is not set prints as blanks of the same width, which keeps the columns in line.
    console->Print("  %c %c %c %c %s %s \"%s\" \"%s\"", (f & CONSOLE_FLAG_SYSTEM) ? 's' : ' ',
                   (f & CONSOLE_FLAG_TESTER) ? 't' : ' ', (f & CONSOLE_FLAG_DEVELOPER) ? 'd' : ' ',
                   (f & CONSOLE_FLAG_READONLY) ? 'r' : ' ', (f & CONSOLE_FLAG_NORESET) ? "nr" : "  ",
                   (f & CONSOLE_FLAG_NOARCHIVE) ? "na" : "  ", v->name, v->currentText);
    ++listed;
  }
  if (listed == 1) {
    console->Print("  1 variable");
  } else {
    console->Print("  %d variables", listed);
  }
  return 0;
}

DWORD CConsoleBuiltins::CmdList(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  const char* pattern = argc >= 2 ? argv[1] : nullptr;
  int listed = 0;
  for (int i = 1; i < console->m_nTableSize; ++i) {
    SConsoleEntry* e = console->m_ppEntries[i];
    if (e == nullptr || e->kind != CONSOLE_ENTRY_COMMAND) continue;
    auto* c = static_cast<SConsoleCommand*>(e);
    // Hidden commands are left out here even though MayCall would let them run.
    if ((c->flags & (CONSOLE_FLAG_INTERNAL | CONSOLE_FLAG_HIDDEN)) != 0 || console->IsGated(c->flags)) continue;
    if (pattern != nullptr && !ConsoleNameMatches(c->name, pattern)) continue;
    console->Print(" %s", c->name);
    ++listed;
  }
  // The total is printed with at most one argument, the pattern; a further argument of any kind
  // suppresses it.
  if (argc <= 2) {
    if (listed == 1) {
      console->Print("1 command");
    } else {
      console->Print("%d commands", listed);
    }
  }
  return 0;
}
