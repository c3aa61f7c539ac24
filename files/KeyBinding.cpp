// Key names, bind groups and key bindings of the console.
#include "files/KeyBinding.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxFormat.h"
#include "files/Console.h"
#include "files/ConsoleBuiltins.h"
#include "gui/GuiInput.h"
#include "gui/GuiKeyEvents.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

constexpr DWORD kKeyLShift = 42;
constexpr DWORD kKeyRShift = 54;
constexpr DWORD kKeyLCtrl = 29;
constexpr DWORD kKeyRCtrl = 285;
constexpr DWORD kKeyLAlt = 56;
constexpr DWORD kKeyRAlt = 312;
// Keys from this code up cannot be bound to repeat, so ParseKeyName refuses "*MWheel0", whose code
// is 520.
constexpr DWORD kFirstNoRepeatKey = 519;
constexpr int kKeyNameSize = 256;

// One row of the name table. The alias may be null, and two keys may share one alias, as LShift
// and RShift share "Shift".
struct SFixedKeyName {
  DWORD key;
  const char* defaultName;
  const char* aliasName;
};

constexpr SFixedKeyName kFixedNames[] = {
    {1, "Escape", "Esc"}, {2, "1", nullptr}, {3, "2", nullptr}, {4, "3", nullptr}, {5, "4", nullptr},
    {6, "5", nullptr}, {7, "6", nullptr}, {8, "7", nullptr}, {9, "8", nullptr}, {10, "9", nullptr},
    {11, "0", nullptr}, {14, "Backspace", nullptr}, {15, "Tab", nullptr}, {28, "Enter", nullptr},
    {29, "LCtrl", "Ctrl"}, {41, "Tilde", nullptr}, {42, "LShift", "Shift"}, {43, "\\", "Backslash"},
    {54, "RShift", "Shift"}, {55, "Num*", nullptr}, {56, "LAlt", "Alt"}, {57, "Space", nullptr},
    {58, "CapsLock", nullptr}, {59, "F1", nullptr}, {60, "F2", nullptr}, {61, "F3", nullptr},
    {62, "F4", nullptr}, {63, "F5", nullptr}, {64, "F6", nullptr}, {65, "F7", nullptr}, {66, "F8", nullptr},
    {67, "F9", nullptr}, {68, "F10", nullptr}, {69, "Pause", nullptr}, {70, "ScrollLock", nullptr},
    {74, "Num-", nullptr}, {78, "Num+", nullptr}, {84, "SysReq", nullptr}, {86, "IAcute", nullptr},
    {87, "F11", nullptr}, {88, "F12", nullptr}, {124, "F13", nullptr}, {125, "F14", nullptr},
    {126, "F15", nullptr}, {127, "F16", nullptr}, {128, "F17", nullptr}, {129, "F18", nullptr},
    {130, "F19", nullptr}, {131, "F20", nullptr}, {132, "F21", nullptr}, {133, "F22", nullptr},
    {134, "F23", nullptr}, {135, "F24", nullptr}, {284, "NumEnter", nullptr}, {285, "RCtrl", "Ctrl"},
    {309, "Num/", nullptr}, {311, "PrntScrn", nullptr}, {312, "RAlt", "Alt"}, {325, "NumLock", nullptr},
    {326, "Break", nullptr}, {327, "Home", nullptr}, {328, "Up", nullptr}, {329, "PageUp", nullptr},
    {331, "Left", nullptr}, {333, "Right", nullptr}, {335, "End", nullptr}, {336, "Down", nullptr},
    {337, "PageDown", nullptr}, {338, "Insert", nullptr}, {339, "Delete", nullptr}, {342, "Help", nullptr},
    {349, "Application", nullptr}, {512, "Mouse0", "LButton"}, {513, "Mouse1", "RButton"},
    {514, "Mouse2", "MButton"}, {515, "Mouse3", "XButton1"}, {516, "Mouse4", "XButton2"},
    {517, "Mouse5", nullptr}, {518, "Mouse6", nullptr}, {519, "Mouse7", nullptr}, {520, "MWheel0", "WheelUp"},
    {521, "MWheel1", "WheelDn"}, {522, "MWheel2", nullptr}, {523, "MWheel3", nullptr},
};

// The fixed names by key code, with their lengths and whether the alias is
// shared with another key; built once at compile time so that looking a key
// up costs no search.
struct SFixedKeyEntry {
  const SFixedKeyName* names = nullptr;
  std::size_t defaultLength = 0;
  std::size_t aliasLength = 0;
  bool sharedAlias = false;
};

// Accepts null and answers 0 for it, since many rows have no alias.
constexpr std::size_t TextLength(const char* text) {
  std::size_t n = 0;
  while (text != nullptr && text[n] != '\0') ++n;
  return n;
}

constexpr bool SameText(const char* a, const char* b) {
  // A missing text equals nothing, not even another missing text; otherwise keys without an alias
  // would count as sharing one.
  if (a == nullptr || b == nullptr) return false;
  std::size_t i = 0;
  for (; a[i] != '\0' && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

struct SFixedKeyIndex {
  SFixedKeyEntry byKey[KEY_CODE_COUNT];
};

constexpr SFixedKeyIndex BuildFixedKeyIndex() {
  // Keys without a row keep a null names pointer, which is what FixedName hands on. The pointers
  // lead into kFixedNames, so that table has to stay a static constant. A row whose key is
  // KEY_CODE_COUNT or more would index past byKey and stop compilation, as the function is
  // evaluated at compile time.
  SFixedKeyIndex index{};
  for (const SFixedKeyName& n : kFixedNames) {
    SFixedKeyEntry& entry = index.byKey[n.key];
    entry.names = &n;
    entry.defaultLength = TextLength(n.defaultName);
    entry.aliasLength = TextLength(n.aliasName);
    for (const SFixedKeyName& other : kFixedNames) {
      // Marks an alias as shared when a different row has the same one: "Shift" for 42 and 54,
      // "Ctrl" for 29 and 285, "Alt" for 56 and 312.
      if (&other != &n && n.aliasName != nullptr && SameText(other.aliasName, n.aliasName)) entry.sharedAlias = true;
    }
  }
  return index;
}

constexpr SFixedKeyIndex kFixedKeyIndex = BuildFixedKeyIndex();

const SFixedKeyName* FixedName(DWORD key) { return key < KEY_CODE_COUNT ? kFixedKeyIndex.byKey[key].names : nullptr; }

// Needs a row from FixedName; null is not accepted.
bool IsSharedAlias(const SFixedKeyName* fixed) { return kFixedKeyIndex.byKey[fixed->key].sharedAlias; }

bool IsModifierKey(DWORD key) {
  // The right-hand Ctrl and Alt are the left-hand codes plus 256 (285 = 256 + 29, 312 = 256 + 56),
  // so the low byte covers both sides. The right Shift has its own low byte, 54, and is tested
  // separately.
  const DWORD low = key & 0xFFu;
  return low == kKeyLCtrl || low == kKeyLShift || low == kKeyRShift || low == kKeyLAlt;
}

bool NameEquals(const char* name, const char* text, std::size_t length) {
  // The text is a slice without a terminator, so the length is compared before the characters.
  // Case is ignored, and an empty or null name matches nothing.
  return name != nullptr && name[0] != '\0' && std::strlen(name) == length && strncasecmp(name, text, length) == 0;
}

bool IsPressMode(char c) { return c == '+' || c == '-' || c == '*'; }

// The modifier bit that KeyToName leaves out for a modifier key.
DWORD OwnModifier(DWORD key) {
  if (key == kKeyLShift || key == kKeyRShift) return BIND_SHIFT;
  if (key == kKeyLCtrl || key == kKeyRCtrl) return BIND_CTRL;
  if (key == kKeyLAlt || key == kKeyRAlt) return BIND_ALT;
  return 0;
}

// The first word of a binding text, outside comments.
CXxxString FirstWord(const char* text) {
  const char* p = text;
  for (;;) {
    if (p[0] == '/' && p[1] == '/') {
      p += 2;
      while (*p != '\0' && !(*p == '\n' && p[-1] != '\\')) ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      p += 2;
      while (*p != '\0' && !(p[0] == '*' && p[1] == '/')) ++p;
      if (*p != '\0') p += 2;
    } else if (*p == '/' || (*p != '\0' && static_cast<unsigned char>(*p) <= ' ')) {
      ++p;
    } else {
      break;
    }
  }
  const char* end = p;
  while (static_cast<unsigned char>(*end) > ' ') ++end;
  return CXxxString(p, static_cast<int>(end - p));
}

// Appends at n and moves n forward. Text beyond 255 characters is cut off, and the terminator is
// written on every call, so out has to hold kKeyNameSize characters.
void AppendText(char* out, int& n, const char* text) {
  while (*text != '\0' && n < kKeyNameSize - 1) out[n++] = *text++;
  out[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// Key names

DWORD CConsole::BuildKeyNameTable() {
  try {
    for (DWORD i = 0; i < 512; ++i) {
      char name[32];
      // GetKeyNameTextA expects the scan code in bits 16 to 23 and the extended-key flag in bit
      // 24. Shifting i by 16 places sets both, so 256 to 511 are the extended keys: 285 asks for
      // extended scan code 29.
      if (GetKeyNameTextA(static_cast<LONG>(i << 16), name, static_cast<int>(sizeof(name))) <= 0) continue;
      // An extended key whose name equals that of its base key is left without a layout name;
      // otherwise the name would read back as two keys. The base entry is already filled, as it
      // lies 256 steps earlier in the loop.
      if (i >= 256 && strcasecmp(name, m_astrLayoutNames[i - 256].GetText()) == 0) continue;
      m_astrLayoutNames[i] = name;
    }
  } catch (CXxxException&) {
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  m_bKeyNamesBuilt = true;
  return XXX_OK;
}

const char* CConsole::KeyNameOf(DWORD key) const {
  const SFixedKeyName* fixed = FixedName(key);
  // An alias that two keys share ("Shift") would read back as both keys.
  if (fixed != nullptr && fixed->aliasName != nullptr && !IsSharedAlias(fixed)) return fixed->aliasName;
  // A shared alias falls through to here, so code 42 is written as "LShift", while code 1 has
  // already left as "Esc".
  if (fixed != nullptr && fixed->defaultName != nullptr) return fixed->defaultName;
  if (key < 512 && !m_astrLayoutNames[key].IsEmpty()) return m_astrLayoutNames[key].GetText();
  return "???";
}

void CConsole::KeyToName(DWORD key, DWORD flags, char* out) const {
  int n = 0;
  out[0] = '\0';
  if (key == 0) return;
  bool modifier = false;
  // A modifier key does not get its own modifier written, in line with ParseKeyName, which removes
  // that bit.
  if ((flags & BIND_SHIFT) != 0 && key != kKeyLShift && key != kKeyRShift) {
    AppendText(out, n, "shift");
    modifier = true;
  }
  if ((flags & BIND_CTRL) != 0 && key != kKeyLCtrl && key != kKeyRCtrl) {
    AppendText(out, n, modifier ? "+ctrl" : "ctrl");
    modifier = true;
  }
  if ((flags & BIND_ALT) != 0 && key != kKeyLAlt && key != kKeyRAlt) AppendText(out, n, modifier ? "+alt" : "alt");
  // The press mode doubles as the joint between modifier and key: shift with press on F5 gives
  // "shift+F5", ctrl with release gives "ctrl-F5", and press with release gives "+-F5".
  if ((flags & BIND_PRESS) != 0) AppendText(out, n, "+");
  if ((flags & BIND_RELEASE) != 0) AppendText(out, n, "-");
  if ((flags & BIND_REPEAT) != 0) AppendText(out, n, "*");
  AppendText(out, n, KeyNameOf(key));
}

bool CConsole::ParseKeyName(const char* text, DWORD* outFlags, DWORD* outKeys) {
  if (text == nullptr) return false;
  int end = static_cast<int>(std::strlen(text));
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;

  // The fixed names take part when the console variable behind m_nUseDefKeyNames exists and is not
  // zero; layout names are compared either way.
  const bool useDefaultNames = m_nUseDefKeyNames != 0 && GetEntry(m_nUseDefKeyNames) != nullptr &&
                               static_cast<SConsoleVariable*>(GetEntry(m_nUseDefKeyNames))->currentValue != 0.0f;
  DWORD keys[2] = {0, 0};
  // The first two key codes that go by the name.
  auto findKeys = [&](const char* name, std::size_t length) {
    int matches = 0;
    // Lengths first: a name of another length cannot match, so most keys
    // are passed over without comparing text.
    for (DWORD key = 1; key < KEY_CODE_COUNT && matches < 2; ++key) {
      const SFixedKeyEntry& fixed = kFixedKeyIndex.byKey[key];
      bool match = false;
      if (useDefaultNames && fixed.names != nullptr) {
        match = (fixed.aliasLength == length && NameEquals(fixed.names->aliasName, name, length)) ||
                (fixed.defaultLength == length && NameEquals(fixed.names->defaultName, name, length));
      }
      if (!match && key < 512 && static_cast<std::size_t>(m_astrLayoutNames[key].GetLength()) == length) {
        match = NameEquals(m_astrLayoutNames[key].GetText(), name, length);
      }
      // keys is written on a match and at no other time, so endings tried without success leave it
      // at zero. A name shared by two keys fills both places, and a unique name leaves keys[1] at
      // 0.
      if (match) keys[matches++] = key;
    }
    return matches;
  };
  // The key name ends the text and starts at its beginning or after a press
  // mode or a control character (blanks before it passed over). The longest
  // such ending that names a key is taken, so that names holding "+", "-"
  // or "*" themselves ("-", "Num+") read back as well as plain ones; for
  // plain names this is the run after the last press mode.
  int start = -1;
  // Starting from the left tries the longest ending first. In "ctrl+alt*F5" the whole text and
  // "alt*F5" name no key, and "F5" is found at position 9.
  for (int s = 0; s < end && start < 0; ++s) {
    if (s > 0 && !IsPressMode(text[s - 1]) && static_cast<unsigned char>(text[s - 1]) >= ' ') continue;
    int first = s;
    while (first < end && text[first] == ' ') ++first;
    if (first < end && findKeys(text + first, static_cast<std::size_t>(end - first)) > 0) start = first;
  }
  if (start < 0) return false;

  DWORD flags = BIND_KEYCODE;
  // The press modes: the run of "+", "-" and "*" before the name (blanks
  // between allowed), each one counting, so "+-Q" is pressed and released.
  DWORD modes = 0;
  int pos = start - 1;
  while (pos >= 0 && text[pos] == ' ') --pos;
  for (; pos >= 0 && IsPressMode(text[pos]); --pos) {
    modes |= text[pos] == '*' ? BIND_REPEAT : text[pos] == '-' ? BIND_RELEASE : BIND_PRESS;
  }
  // Modifier words before the press mode.
  int i = 0;
  // What remains up to pos must consist of modifier words separated by blanks or "+". For
  // "ctrl+alt*F5" pos is 7 by now, and the words "ctrl" and "alt" set their bits.
  while (i <= pos) {
    if (static_cast<unsigned char>(text[i]) <= ' ' || text[i] == '+') {
      ++i;
      continue;
    }
    int j = i;
    while (j <= pos && static_cast<unsigned char>(text[j]) > ' ' && text[j] != '+') ++j;
    const std::size_t n = static_cast<std::size_t>(j - i);
    DWORD bit = 0;
    if (NameEquals("shift", text + i, n)) {
      bit = BIND_SHIFT;
    } else if (NameEquals("ctrl", text + i, n) || NameEquals("control", text + i, n)) {
      bit = BIND_CTRL;
    } else if (NameEquals("alt", text + i, n)) {
      bit = BIND_ALT;
    }
    // An unknown word or a modifier given twice rejects the whole text, so "shift+shift+F5" fails
    // and the outputs stay unwritten.
    if (bit == 0 || (flags & bit) != 0) return false;
    flags |= bit;
    i = j;
  }
  if ((modes & BIND_REPEAT) != 0 && keys[0] >= kFirstNoRepeatKey) return false;
  // A name without a press mode means press, the same default that BindText, RemoveBinding and
  // FindBinding use.
  flags |= modes != 0 ? modes : BIND_PRESS;
  // A modifier key is never its own modifier: key events on it do not carry
  // it, and KeyToName does not write it.
  flags &= ~OwnModifier(keys[0]);
  if (outFlags != nullptr) *outFlags = flags;
  if (outKeys != nullptr) {
    outKeys[0] = keys[0];
    outKeys[1] = keys[1];
  }
  return true;
}

// ---------------------------------------------------------------------------
// Bind groups

CBindGroup* CConsole::CreateBindGroup(const char* name, CBindGroup* parent) {
  if (!IsValidName(name)) {
    SetLastError(CONSOLE_E_BADNAME);
    return nullptr;
  }
  // A group without a given parent goes under the root, so groups made here have a parent; the
  // code below that takes one out of its old parent counts on it.
  if (parent == nullptr) parent = &m_RootGroup;
  // An existing name does not produce a second group. The group found is moved under the new
  // parent and to the end of both lists, and becomes inactive, while its bindings and children
  // stay with it.
  CBindGroup* group = FindBindGroup(name);
  // A group cannot become its own descendant.
  for (CBindGroup* p = parent; group != nullptr && p != nullptr; p = p->m_pParent) {
    // If A holds B, creating "A" under B would walk from B up to A and be refused here. Such a
    // loop would make the walks up the parents and down the children endless.
    if (p == group) {
      SetLastError(CONSOLE_E_BADARG);
      return nullptr;
    }
  }
  try {
    if (group != nullptr) {
      group->m_pParent->m_Children.RemoveValue(group);
      m_AllGroups.RemoveValue(group);
    } else {
      group = new CBindGroup();
    }
    group->m_pParent = parent;
    group->m_pszName = name;
    group->m_bActive = false;
    parent->m_Children.Add(group);
    m_AllGroups.Add(group);
  } catch (CXxxException&) {
    SetLastError(CONSOLE_E_OUTOFMEMORY);
    return nullptr;
  }
  return group;
}

CBindGroup* CConsole::FindBindGroup(const char* name) {
  if (name == nullptr) return nullptr;
  // The root group is not in m_AllGroups, so no name leads to it.
  for (CBindGroup* group : m_AllGroups) {
    if (strcasecmp(group->m_pszName, name) == 0) return group;
  }
  return nullptr;
}

const char* CConsole::GetBindGroupName(CBindGroup* group) {
  if (group == nullptr) {
    SetLastError(CONSOLE_E_BADARG);
    return nullptr;
  }
  return group->m_pszName;
}

void CConsole::SetBindGroupActive(CBindGroup* group, bool active, bool recurse) {
  if (group == nullptr) return;
  group->m_bActive = active;
  if (!recurse) return;
  // The flag is written through the whole subtree, which overwrites whatever state the children
  // had of their own.
  for (CBindGroup* child : group->m_Children) SetBindGroupActive(child, active, true);
}

bool CConsole::IsBindGroupActive(CBindGroup* group) {
  if (group == nullptr) return false;
  // A group counts as active when it and its ancestors below the root are active; the root's own
  // flag is not read.
  for (CBindGroup* g = group; g != nullptr && g != &m_RootGroup; g = g->m_pParent) {
    if (!g->m_bActive) return false;
  }
  return true;
}

void CConsole::DeactivateTopLevelGroups() {
  // Clearing the direct children of the root is enough to silence whole subtrees, as an active
  // search does not enter an inactive group. Deeper groups keep their flags and take part again
  // once their top-level ancestor is switched on.
  for (CBindGroup* group : m_RootGroup.m_Children) {
    if (group != m_pLockedGroup) group->m_bActive = false;
  }
}

void CConsole::ActivateWithAncestors(CBindGroup* group) {
  // The ancestors have to be on as well, or a search from the root would not reach the group. The
  // walk ends at the locked group without changing its flag.
  for (CBindGroup* g = group; g != nullptr && g != &m_RootGroup && g != m_pLockedGroup; g = g->m_pParent) {
    g->m_bActive = true;
  }
}

CBindGroup* CConsole::PushBindGroup(CBindGroup* group) {
  DeactivateTopLevelGroups();
  if (group == nullptr) return nullptr;
  // Removing the group before adding it moves one that is already stacked to the top and prevents
  // a double entry, which a single PopBindGroup would leave behind.
  m_GroupStack.RemoveValue(group);
  m_GroupStack.Add(group);
  ActivateWithAncestors(group);
  // While the console window is open its group stays above the pushed one, and the locked group is
  // switched off. The pushed group is still recorded as the current one below.
  if (m_bWindowOpen && m_pConsoleGroup != nullptr) {
    m_GroupStack.RemoveValue(m_pConsoleGroup);
    m_GroupStack.Add(m_pConsoleGroup);
    ActivateWithAncestors(m_pConsoleGroup);
    if (m_pLockedGroup != nullptr) m_pLockedGroup->m_bActive = false;
  }
  CBindGroup* previous = m_pCurrentGroup;
  m_pCurrentGroup = group;
  return previous;
}

CBindGroup* CConsole::PopBindGroup(CBindGroup* group) {
  DeactivateTopLevelGroups();
  // Returns the new top of the stack, or the argument itself when it was not stacked or nothing is
  // left. The top-level groups have been switched off by then in each case, and just a remaining
  // top is switched on again.
  if (!m_GroupStack.RemoveValue(group)) return group;
  if (m_GroupStack.GetCount() == 0) return group;
  CBindGroup* top = m_GroupStack[m_GroupStack.GetCount() - 1];
  ActivateWithAncestors(top);
  return top;
}

void CConsole::DestroyAllGroups() {
  for (CBindGroup* group : m_AllGroups) delete group;
  m_AllGroups.DestroyAndFree();
  m_GroupStack.DestroyAndFree();
  m_RootGroup.m_Children.DestroyAndFree();
  // These pointers are cleared along with the lists because the groups they may point to have just
  // been deleted.
  m_pCurrentGroup = m_pLockedGroup = m_pConsoleGroup = m_pGroupBeforeWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Bindings

void CConsole::LinkToCommand(SKeyBinding* binding) {
  // nCommand has to be set before the call. If it does not name a command it is reset to 0, so the
  // binding counts as unlinked.
  SConsoleEntry* e = GetEntry(binding->nCommand);
  if (e == nullptr || e->kind != CONSOLE_ENTRY_COMMAND) {
    binding->nCommand = 0;
    return;
  }
  auto* command = static_cast<SConsoleCommand*>(e);
  binding->pCmdPrev = nullptr;
  // The binding goes to the head of the command's list, so walks over that list meet the latest
  // link first.
  binding->pCmdNext = command->pFirstBinding;
  if (command->pFirstBinding != nullptr) command->pFirstBinding->pCmdPrev = binding;
  command->pFirstBinding = binding;
}

void CConsole::UnlinkFromCommand(SKeyBinding* binding) {
  SConsoleEntry* e = GetEntry(binding->nCommand);
  if (e != nullptr && e->kind == CONSOLE_ENTRY_COMMAND) {
    auto* command = static_cast<SConsoleCommand*>(e);
    // The list head is moved on while pCmdNext is still intact, since the links are cleared at the
    // end. A binding without a command passes through with nothing to change.
    if (command->pFirstBinding == binding) command->pFirstBinding = binding->pCmdNext;
  }
  if (binding->pCmdPrev != nullptr) binding->pCmdPrev->pCmdNext = binding->pCmdNext;
  if (binding->pCmdNext != nullptr) binding->pCmdNext->pCmdPrev = binding->pCmdPrev;
  binding->pCmdNext = binding->pCmdPrev = nullptr;
  binding->nCommand = 0;
}

void CConsole::FreeBinding(SKeyBinding* binding) {
  // The binding leaves the command's list first, then the key's chain in its group, and is deleted
  // last, so neither list keeps a pointer to it. Callers that walk a chain have to read the next
  // pointer before this call.
  UnlinkFromCommand(binding);
  CBindGroup* group = binding->pGroup;
  if (binding->pPrev != nullptr) {
    binding->pPrev->pNext = binding->pNext;
  } else {
    // Without a predecessor the binding is the head of its chain, so the group's slot for the key
    // takes over the next one.
    group->m_apBindings[binding->dwKey] = binding->pNext;
  }
  if (binding->pNext != nullptr) binding->pNext->pPrev = binding->pPrev;
  delete binding;
}

void CConsole::RemoveAllBindings() {
  for (CBindGroup* group : m_AllGroups) {
    for (DWORD key = 0; key < KEY_CODE_COUNT; ++key) {
      while (group->m_apBindings[key] != nullptr) FreeBinding(group->m_apBindings[key]);
    }
  }
}

bool CConsole::KeyCodeFromVirtualKey(DWORD key, DWORD flags, DWORD* out) const {
  // Produces the key code under which bindings are stored. With BIND_KEYCODE the value is already
  // one and is just checked for range, 0 being invalid. Without it, codes from 512 up (the mouse)
  // pass unchanged, 256 to 511 are refused, and smaller values are virtual keys: 0x51, the Q key,
  // becomes scan code 16 on a usual keyboard.
  if ((flags & BIND_KEYCODE) != 0) {
    *out = key;
    return key != 0 && key < KEY_CODE_COUNT;
  }
  if (key >= 512 && key < KEY_CODE_COUNT) {
    *out = key;
    return true;
  }
  if (key >= 256) return false;
  *out = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  return *out != 0;
}

DWORD CConsole::Bind(DWORD key, DWORD flags, CBindGroup* group, const char* format, ...) {
  // A null format is handed on as a null text, which BindText treats as a request to remove the
  // binding.
  if (format == nullptr) return BindText(key, flags, group, nullptr);
  va_list args;
  va_start(args, format);
  // FormatInto leaves its result in m_szFormat, a buffer that belongs to the console, so the text
  // holds until something else is formatted there.
  FormatInto(format, args);
  va_end(args);
  return BindText(key, flags, group, m_szFormat);
}

DWORD CConsole::BindText(DWORD key, DWORD flags, CBindGroup* group, const char* text) {
  if (text == nullptr || text[0] == '\0') return RemoveBinding(key, flags, group);
  // A key cannot be a key code and a character at once, so both flags together are refused.
  if (group == nullptr || (flags & (BIND_KEYCODE | BIND_CHARACTER)) == (BIND_KEYCODE | BIND_CHARACTER)) {
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  DWORD code = 0;
  if ((flags & BIND_CHARACTER) != 0) {
    if (key > 255) return ConsoleFail(CONSOLE_E_BADARG);
    // VkKeyScanA returns the virtual key in the low byte and the shift state in the high byte. The
    // shift state is dropped, so "A" and "a" give the same key, and a modifier counts if the
    // caller passes its flag.
    const UINT vk = static_cast<UINT>(VkKeyScanA(static_cast<CHAR>(key))) & 0xFFu;
    code = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    if (code == 0) return ConsoleFail(CONSOLE_E_BADARG);
  } else if (!KeyCodeFromVirtualKey(key, flags, &code)) {
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  if ((flags & BIND_MODES) == 0) flags |= BIND_PRESS;
  const DWORD modes = flags & BIND_MODES;
  const DWORD modifiers = flags & BIND_MODIFIERS;

  SKeyBinding* match = nullptr;
  // Looks for a binding with the same modifiers and the same text, case ignored. It can be widened
  // with the new modes instead of adding a second one.
  for (SKeyBinding* b = group->m_apBindings[code]; b != nullptr; b = b->pNext) {
    if ((b->dwFlags & BIND_MODIFIERS) == modifiers && strcasecmp(b->strText.GetText(), text) == 0) {
      match = b;
      break;
    }
  }
  if (match != nullptr && (match->dwFlags & BIND_MODES & ~modes) == 0 && (match->dwFlags & modes) == modes) return 0;
  // Keeps the rule that, within a group, one key with one set of modifiers has at most one binding
  // per press mode. If "jump" holds press and release and "duck" is bound to press, "jump" keeps
  // release and "duck" gets press. A binding left without a mode is freed, which is why next is
  // read first.
  for (SKeyBinding* b = group->m_apBindings[code]; b != nullptr;) {
    SKeyBinding* next = b->pNext;
    if ((b->dwFlags & BIND_MODIFIERS) == modifiers) {
      if (b == match) {
        b->dwFlags |= modes;
      } else {
        b->dwFlags &= ~modes;
        if ((b->dwFlags & BIND_MODES) == 0) FreeBinding(b);
      }
    }
    b = next;
  }
  if (match != nullptr) return 0;

  auto* binding = new (std::nothrow) SKeyBinding{};
  if (binding == nullptr) return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  try {
    // Copying the text can throw, so it is done before the binding enters any list; on failure a
    // plain delete undoes everything.
    binding->strText = text;
  } catch (CXxxException&) {
    delete binding;
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  binding->dwKey = code;
  // The stored key is a key code whatever the caller passed, so the character flag is replaced by
  // BIND_KEYCODE. Bindings made while m_bDefaultBinds is set are marked as defaults.
  binding->dwFlags = ((flags & ~BIND_CHARACTER) | BIND_KEYCODE) | (m_bDefaultBinds ? BIND_DEFAULT : 0);
  binding->pGroup = group;
  // link points at the slot to fill, either the group's entry or the last binding's pNext, so an
  // empty chain needs no special case. New bindings go to the end, and searches meet older ones
  // first.
  SKeyBinding** link = &group->m_apBindings[code];
  SKeyBinding* last = nullptr;
  while (*link != nullptr) {
    last = *link;
    link = &(*link)->pNext;
  }
  binding->pPrev = last;
  *link = binding;
  if (m_bDefaultBinds) {
    char name[kKeyNameSize];
    KeyToName(code, binding->dwFlags, name);
    try {
      // The cache key is the group name, a colon and the full command text; GetCommandKeyName
      // builds its key in the same form, so the two have to change together.
      CXxxString cacheKey(group->m_pszName);
      cacheKey.Append(":", 1);
      cacheKey.Append(text, static_cast<int>(std::strlen(text)));
      m_KeyNameCache.Set(cacheKey, CXxxString(name));
    } catch (CXxxException&) {
      // The cache only speeds up look-ups of default keys.
    }
  }
  // The first word decides which command's list holds the binding. A word that is no command
  // leaves nCommand at 0; the binding still works from a key, because DispatchKeyEvent runs the
  // text itself.
  const CXxxString word = FirstWord(text);
  const int command = FindEntry(word.GetText(), CONSOLE_ENTRY_COMMAND);
  if (command != 0) {
    binding->nCommand = command;
    LinkToCommand(binding);
  }
  return 0;
}

DWORD CConsole::RemoveBinding(DWORD key, DWORD flags, CBindGroup* group) {
  DWORD code = 0;
  if (group == nullptr || !KeyCodeFromVirtualKey(key, flags & ~BIND_CHARACTER, &code)) return ConsoleFail(CONSOLE_E_BADARG);
  if ((flags & BIND_MODES) == 0) flags |= BIND_PRESS;
  // request holds the modes still to be removed. Each binding that has some of them takes them out
  // of request, so the walk ends early once all are dealt with.
  DWORD request = flags & BIND_MODES;
  const DWORD modifiers = flags & BIND_MODIFIERS;
  bool changed = false;
  for (SKeyBinding* b = group->m_apBindings[code]; b != nullptr && request != 0;) {
    SKeyBinding* next = b->pNext;
    const DWORD modes = b->dwFlags & BIND_MODES;
    if ((b->dwFlags & BIND_MODIFIERS) == modifiers && (modes & request) != 0) {
      // With no mode left beyond the requested ones the whole binding goes: one with press alone
      // is freed when press is removed.
      if ((modes & ~request) == 0) {
        FreeBinding(b);
      } else {
        b->dwFlags &= ~request;
        UnlinkFromCommand(b);
      }
      request &= ~modes;
      changed = true;
    }
    b = next;
  }
  if (!changed) return ConsoleFail(CONSOLE_E_NOTFOUND);
  return 0;
}

SKeyBinding* CConsole::FindBindingFrom(CBindGroup* group, DWORD key, DWORD flags, CBindGroup** outGroup,
                                       bool activeOnly) {
  // For Shift, Ctrl and Alt keys the modifiers are not compared, so a binding on LShift is found
  // even while Ctrl is held.
  const bool anyModifiers = IsModifierKey(key);
  for (SKeyBinding* b = group->m_apBindings[key]; b != nullptr; b = b->pNext) {
    if (!anyModifiers && (b->dwFlags & BIND_MODIFIERS) != (flags & BIND_MODIFIERS)) continue;
    // One common mode is enough: a binding with press and release answers to a press event as well
    // as to a release event.
    if ((b->dwFlags & flags & BIND_MODES) == 0) continue;
    if (outGroup != nullptr) *outGroup = group;
    return b;
  }
  // The group's own bindings come before those of its children, and the children are searched
  // depth first in list order. With activeOnly an inactive child hides its whole subtree.
  for (CBindGroup* child : group->m_Children) {
    if (activeOnly && !child->m_bActive) continue;
    SKeyBinding* found = FindBindingFrom(child, key, flags, outGroup, activeOnly);
    if (found != nullptr) return found;
  }
  return nullptr;
}

SKeyBinding* CConsole::FindBinding(DWORD key, DWORD flags, CBindGroup* group, CBindGroup** outGroup,
                                   bool activeOnly) {
  DWORD code = 0;
  if (!KeyCodeFromVirtualKey(key, flags & ~BIND_CHARACTER, &code)) {
    SetLastError(CONSOLE_E_BADARG);
    return nullptr;
  }
  if ((flags & BIND_MODES) == 0) flags |= BIND_PRESS;
  if (group == nullptr) group = &m_RootGroup;
  SKeyBinding* found = nullptr;
  // The starting group's own flag is checked here, but not those of its ancestors. Without a group
  // the search starts at the root, so an active search needs the root to be active.
  if (!activeOnly || group->m_bActive) found = FindBindingFrom(group, code, flags, outGroup, activeOnly);
  if (found == nullptr) SetLastError(CONSOLE_E_NOTFOUND);
  return found;
}

const char* CConsole::FindBindingText(DWORD key, DWORD flags, CBindGroup* group) {
  SKeyBinding* b = FindBinding(key, flags, group, nullptr, true);
  return b != nullptr ? b->strText.GetText() : nullptr;
}

void CConsole::GetBinding(CXxxString* outText, DWORD key, DWORD flags, const char* groupName,
                          CXxxString* outGroupName, bool activeOnly) {
  // An unknown group name gives null, and FindBinding then searches from the root, so a misspelt
  // group still finds a binding in other groups.
  CBindGroup* group = FindBindGroup(groupName);
  CBindGroup* found = nullptr;
  SKeyBinding* b = FindBinding(key, flags, group, &found, activeOnly);
  if (outText != nullptr) *outText = b != nullptr ? b->strText.GetText() : "";
  // outGroupName receives the group that holds the binding, which can be a descendant of the one
  // named; it stays untouched when nothing is found.
  if (outGroupName != nullptr && b != nullptr) *outGroupName = found->m_pszName;
}

void CConsole::GetKeyBindings(CXxxDArray<CXxxString>* outList, DWORD key, DWORD flags) {
  for (CBindGroup* group : m_AllGroups) {
    CBindGroup* found = nullptr;
    SKeyBinding* b = FindBinding(key, flags, group, &found, false);
    // A hit inside a descendant is skipped, because that group has its own turn in the loop and
    // would otherwise be listed twice.
    if (b == nullptr || found != group) continue;
    CXxxString entry(group->m_pszName);
    entry.Append(":", 1);
    entry.Append(b->strText.GetText(), b->strText.GetLength());
    outList->Add(entry);
  }
}

void CConsole::EnumCommandBindings(int command, PFNENUMCOMMANDBINDINGS function, void* userData) {
  SConsoleEntry* e = GetEntry(command);
  if (e == nullptr || e->kind != CONSOLE_ENTRY_COMMAND || function == nullptr) return;
  for (SKeyBinding* b = static_cast<SConsoleCommand*>(e)->pFirstBinding; b != nullptr;) {
    // The next link is read before the call, so the walk goes on even if the function frees the
    // binding it was given.
    SKeyBinding* next = b->pCmdNext;
    function(command, b->dwKey, b->dwFlags, b->pGroup, userData);
    b = next;
  }
}

void CConsole::GetCommandKeyName(CXxxString* outText, const char* commandText, const char* groupName, bool guiNames,
                                 bool defaultOnly) {
  *outText = "";
  if (commandText == nullptr || groupName == nullptr) return;
  if (defaultOnly) {
    CXxxString cacheKey(groupName);
    cacheKey.Append(":", 1);
    cacheKey.Append(commandText, static_cast<int>(std::strlen(commandText)));
    auto it = m_KeyNameCache.Find(cacheKey);
    // A default binding known to the cache is answered from it, without a look at the command's
    // list.
    if (it) {
      *outText = it.Value();
      return;
    }
  }
  // The command name ends at the first space, but the whole text is compared below, so "say hi" is
  // not answered with a key bound to "say bye".
  const char* space = std::strchr(commandText, ' ');
  const CXxxString word(commandText, space != nullptr ? static_cast<int>(space - commandText)
                                                      : static_cast<int>(std::strlen(commandText)));
  SConsoleEntry* e = GetEntry(FindEntry(word.GetText(), CONSOLE_ENTRY_COMMAND));
  if (e == nullptr) return;
  for (SKeyBinding* b = static_cast<SConsoleCommand*>(e)->pFirstBinding; b != nullptr; b = b->pCmdNext) {
    if (strcasecmp(b->strText.GetText(), commandText) != 0 || strcasecmp(b->pGroup->m_pszName, groupName) != 0) {
      continue;
    }
    if (defaultOnly && (b->dwFlags & BIND_DEFAULT) == 0) continue;
    char name[kKeyNameSize];
    if (guiNames) {
      DWORD key = b->dwKey;
      // Right-hand modifier keys are shown under the left-hand code. The modifier tests that
      // follow compare against the left code, so the mapping has to come first.
      if (key == kKeyRCtrl) key = kKeyLCtrl;
      if (key == kKeyRShift) key = kKeyLShift;
      if (key == kKeyRAlt) key = kKeyLAlt;
      const bool ctrl = (b->dwFlags & BIND_CTRL) != 0 && key != kKeyLCtrl;
      const bool shift = (b->dwFlags & BIND_SHIFT) != 0 && key != kKeyLShift;
      const bool alt = (b->dwFlags & BIND_ALT) != 0 && key != kKeyLAlt;
      const CXxxString combo = GuiGetKeyComboName(static_cast<INT>(key), ctrl, alt, shift);
      XxxSnprintf(name, kKeyNameSize, "%s", combo.GetText());
    } else {
      KeyToName(b->dwKey, b->dwFlags, name);
    }
    *outText = name;
    return;
  }
}

void CConsole::TranslateKeyEvent(const SGuiKeyEvent& event, bool down, DWORD* outKey, DWORD* outFlags) const {
  const DWORD key = event.wKey;
  DWORD flags = BIND_KEYCODE | (down ? BIND_PRESS : BIND_RELEASE);
  // A repeat event replaces press or release, so a binding for press alone does not run again
  // while the key is held.
  if (event.bRepeat) flags = (flags & ~(BIND_PRESS | BIND_RELEASE)) | BIND_REPEAT;
  if (event.bShift && key != kKeyLShift && key != kKeyRShift) flags |= BIND_SHIFT;
  // The low byte covers the left and the right key (29 and 285 for Ctrl, 56 and 312 for Alt). As
  // in KeyToName, an event on a modifier key does not carry that key's own modifier.
  if (event.bCtrl && (key & 0xFFu) != kKeyLCtrl) flags |= BIND_CTRL;
  if (event.bAlt && (key & 0xFFu) != kKeyLAlt) flags |= BIND_ALT;
  *outKey = key;
  *outFlags = flags;
}

INT CConsole::DispatchKeyEvent(SGuiKeyEvent event, INT down) {
  DWORD key = 0;
  DWORD flags = 0;
  TranslateKeyEvent(event, down != 0, &key, &flags);
  // The mark is set while binding texts run and cleared at the single exit below; a return added
  // in between would leave it set.
  m_bBindingRunning = true;
  bool ran = false;
  CBindGroup* holder = nullptr;
  SKeyBinding* b = FindBinding(key, flags, nullptr, &holder, true);
  if (b != nullptr) {
    // The text is copied because running it may unbind the very key, which would free the binding
    // and its string.
    const CXxxString text(b->strText);
    ran = XxxSucceeded(ExecuteScript(text.GetText(), "", 0, true, false));
    // The text may have changed the groups; the holder's children are read afresh.
    for (int i = 0; !ran && FindBindGroupIndex(holder) && i < holder->GetChildCount(); ++i) {
      // If the first text fails, the other active children of the holding group get a try in order
      // until one text succeeds. The result says whether any did. The holder is looked up again on
      // each pass, as a script may have destroyed it.
      SKeyBinding* other = FindBinding(key, flags, holder->GetChild(i), nullptr, true);
      if (other == nullptr) continue;
      const CXxxString otherText(other->strText);
      ran = XxxSucceeded(ExecuteScript(otherText.GetText(), "", 0, true, false));
    }
  }
  m_bBindingRunning = false;
  return ran ? TRUE : FALSE;
}

bool CConsole::FindBindGroupIndex(CBindGroup* group) const {
  // Compares addresses and does not look into the group, so it can be asked about one that may
  // already be deleted. The root is tested separately, as it is not in the list.
  if (group == &m_RootGroup) return true;
  for (CBindGroup* g : m_AllGroups) {
    if (g == group) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Built-in commands of key bindings

DWORD CConsoleBuiltins::Bind(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  if (argc <= 1) {
    console->Print("Usage: Bind [{+|-|*}]<key> [<group> <command>]");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  DWORD flags = 0;
  DWORD keys[2] = {0, 0};
  if (!console->ParseKeyName(argv[1], &flags, keys)) {
    console->Print("Usage: Bind [+|-|*]<key> [<group> <command>]");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  // argc includes the command's own name. Four or more words bind a key, three show it in one
  // group (or in all groups for "*"), and two show what a search from the root finds.
  if (argc >= 4) {
    CBindGroup* group = console->FindBindGroup(argv[2]);
    if (group == nullptr) {
      try {
        // The name goes into m_GroupNames first, and the group is created from that stored text
        // instead of from argv.
        console->m_GroupNames.Add(CXxxString(argv[2]));
      } catch (CXxxException&) {
        console->PrintErrorText(CONSOLE_E_OUTOFMEMORY);
        return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
      }
      group = console->CreateBindGroup(console->m_GroupNames[console->m_GroupNames.GetCount() - 1].GetText(), nullptr);
      if (group == nullptr) {
        // The error is read at once, since printing could change the thread's last error.
        const DWORD code = GetLastError();
        console->PrintErrorText(code);
        return code;
      }
    }
    for (DWORD key : keys) {
      // The requested modes are taken off both keys first, so the new text replaces an old one.
      // "Not found" is an ordinary result here and is ignored.
      if (key != 0) console->RemoveBinding(key, flags, group);
    }
    DWORD result = console->BindText(keys[0], flags, group, argv[3]);
    if (XxxSucceeded(result) && keys[1] != 0) result = console->BindText(keys[1], flags, group, argv[3]);
    if (XxxFailed(result)) {
      // An empty command makes BindText remove instead of bind. The loop above has already removed
      // the binding, so "not found" is expected then: it is returned but not printed.
      if (result != CONSOLE_E_NOTFOUND) console->PrintErrorText(result);
      return result;
    }
    return 0;
  }
  CBindGroup* group = nullptr;
  if (argc == 3) {
    if (argv[2][0] == '*') {
      for (CBindGroup* g : console->m_AllGroups) {
        CBindGroup* found = nullptr;
        SKeyBinding* b = console->FindBinding(keys[0], flags, g, &found, false);
        // As in GetKeyBindings, a binding found in a child group is left for that group's own
        // turn.
        if (b == nullptr || found != g) continue;
        console->Print("\"%s\" \"%s\" \"%s\" %s%s\r\n", argv[1], g->GetName(), b->strText.GetText(),
                       g->IsActive() ? "" : "[Disabled]", (b->dwFlags & BIND_DEFAULT) ? " [Default]" : "");
      }
      return XXX_OK;
    }
    group = console->FindBindGroup(argv[2]);
    if (group == nullptr) {
      console->Print("invalid group: \"%s\"", argv[2]);
      return ConsoleFail(XXX_E_FAIL);
    }
  }
  bool any = false;
  for (DWORD key : keys) {
    if (key == 0) continue;
    CBindGroup* found = nullptr;
    SKeyBinding* b = console->FindBinding(key, flags, group, &found, false);
    if (b == nullptr) continue;
    char name[kKeyNameSize];
    console->KeyToName(key, b->dwFlags, name);
    // Names with a blank are quoted, so that the printed line can be read back as separate words.
    // Both forms take the same four arguments.
    const char* form = std::strchr(name, ' ') != nullptr ? "\"%s\" \"%s\" \"%s\"%s\r\n" : "%s \"%s\" \"%s\"%s\r\n";
    console->Print(form, name, found->GetName(), b->strText.GetText(),
                   (b->dwFlags & BIND_DEFAULT) ? " [Default]" : "");
    any = true;
  }
  if (!any) console->Print("%s \"\" \"\"", argv[1]);
  return 0;
}

DWORD CConsoleBuiltins::Unbind(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  CBindGroup* group = console->FindBindGroup(argc >= 3 ? argv[2] : "");
  DWORD flags = 0;
  DWORD keys[2] = {0, 0};
  if (group != nullptr && console->ParseKeyName(argc >= 2 ? argv[1] : "", &flags, keys)) {
    if (console->RemoveBinding(keys[0], flags, group) == CONSOLE_E_NOTFOUND && keys[1] != 0) {
      console->RemoveBinding(keys[1], flags, group);
    }
  }
  // The result is 1 in every case, so it does not tell whether a binding was removed.
  return 1;
}

DWORD CConsoleBuiltins::UnbindAll(int, const char**, void* userData) {
  static_cast<CConsole*>(userData)->RemoveAllBindings();
  return 0;
}

DWORD CConsoleBuiltins::BindList(int, const char**, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  int count = 0;
  for (CBindGroup* group : console->m_AllGroups) {
    for (DWORD key = 0; key < KEY_CODE_COUNT; ++key) {
      // The chain is walked in full, because one key can hold several bindings that differ in
      // modifiers or press modes.
      for (SKeyBinding* b = group->GetFirstBinding(key); b != nullptr; b = b->pNext) {
        char name[kKeyNameSize];
        console->KeyToName(key, b->dwFlags, name);
        console->Print("%s \"%s\" \"%s\"\r\n", name, group->GetName(), b->strText.GetText());
        ++count;
      }
    }
  }
  if (count == 1) {
    console->Print("1 binding");
  } else {
    console->Print("%d bindings", count);
  }
  return 0;
}

DWORD CConsoleBuiltins::KeyNameList(int, const char**, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  console->Print("  Default\tAlias\tLayout");
  int count = 0;
  for (DWORD key = 0; key < KEY_CODE_COUNT; ++key) {
    const SFixedKeyName* fixed = FixedName(key);
    const char* defaultName = fixed != nullptr && fixed->defaultName != nullptr ? fixed->defaultName : "";
    const char* aliasName = fixed != nullptr && fixed->aliasName != nullptr ? fixed->aliasName : "";
    // Layout names exist for codes below 512, so the mouse codes show fixed names alone.
    const char* layoutName = key < 512 ? console->m_astrLayoutNames[key].GetText() : "";
    if (defaultName[0] == '\0' && aliasName[0] == '\0' && layoutName[0] == '\0') continue;
    console->Print(" %s\t%s\t%s", defaultName, aliasName, layoutName);
    ++count;
  }
  if (count == 1) {
    console->Print("1 key");
  } else {
    console->Print("%d keys", count);
  }
  return 0;
}

namespace {
// Matches the callback type of EnumCommandBindings; userData must point to an int, which grows by
// one per binding.
void CountBinding(int, DWORD, DWORD, CBindGroup*, void* userData) { ++*static_cast<int*>(userData); }
}  // namespace

DWORD CConsoleBuiltins::CmdBindList(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  if (argc < 2) {
    console->Print("Usage: CmdBindList <command>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  const int command = console->FindEntry(argv[1], CONSOLE_ENTRY_COMMAND);
  if (command == 0) {
    console->Print("unknown command: %s", argv[1]);
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  int count = 0;
  console->EnumCommandBindings(command, &CountBinding, &count);
  if (count == 1) {
    console->Print("1 binding");
  } else {
    console->Print("%d bindings", count);
  }
  return 0;
}
