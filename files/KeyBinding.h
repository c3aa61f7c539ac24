// Key bindings and bind groups of the console: a binding ties a key code,
// modifiers and press modes to console text inside a named group; groups
// form a tree under the console's root group.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CBindGroup;

// Key codes: 0 to 255 scan codes, 256 to 511 extended scan codes, 512 to 523
// mouse keys and wheel steps.
inline constexpr DWORD KEY_CODE_COUNT = 524;

// Binding flags; the same word describes a key event.
inline constexpr DWORD BIND_KEYCODE = 0x01;
inline constexpr DWORD BIND_CHARACTER = 0x02;
inline constexpr DWORD BIND_PRESS = 0x10;    // "+": the key goes down
inline constexpr DWORD BIND_RELEASE = 0x20;  // "-": the key goes up
inline constexpr DWORD BIND_REPEAT = 0x40;   // "*": auto-repeat while held
inline constexpr DWORD BIND_MODES = 0x70;
inline constexpr DWORD BIND_SHIFT = 0x100;
inline constexpr DWORD BIND_CTRL = 0x200;
inline constexpr DWORD BIND_ALT = 0x400;
inline constexpr DWORD BIND_MODIFIERS = 0xF00;
inline constexpr DWORD BIND_DEFAULT = 0x1000;

struct SKeyBinding {
  SKeyBinding* pNext;  // chain of the key in its group
  SKeyBinding* pPrev;
  DWORD dwKey;
  DWORD dwFlags;
  CBindGroup* pGroup;
  int nCommand;            // 0 when the text names no command
  SKeyBinding* pCmdNext;   // chain of the command
  SKeyBinding* pCmdPrev;
  CXxxString strText;
};

class CBindGroup {
 public:
  CBindGroup() = default;
  CBindGroup(const CBindGroup&) = delete;
  CBindGroup& operator=(const CBindGroup&) = delete;

  const char* GetName() const { return m_pszName; }
  CBindGroup* GetParent() const { return m_pParent; }
  bool IsActive() const { return m_bActive; }
  int GetChildCount() const { return m_Children.GetCount(); }
  CBindGroup* GetChild(int i) const { return m_Children[i]; }
  SKeyBinding* GetFirstBinding(DWORD key) const { return key < KEY_CODE_COUNT ? m_apBindings[key] : nullptr; }

 private:
  friend class CConsole;

  CBindGroup* m_pParent = nullptr;
  CXxxDArray<CBindGroup*> m_Children;
  const char* m_pszName = "";
  bool m_bActive = false;
  SKeyBinding* m_apBindings[KEY_CODE_COUNT] = {};
};
