#include "platform/win32/Win32Hooks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"

namespace {
namespace hooks {

struct SHook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
  DWORD thread;
};

struct SHookTable {
  std::mutex lock;
  std::vector<SHook> hooks;  // the newest first
  std::uintptr_t next = 0x48000;
};

SHookTable& Table() {
  static auto* table = new SHookTable;  // lives until the process ends
  return *table;
}

// The chain of a kind for a thread, the newest first.
std::vector<SHook> Chain(int kind, DWORD thread) {
  SHookTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<SHook> chain;
  for (const SHook& hook : table.hooks) {
    if (hook.kind == kind && hook.thread == thread) chain.push_back(hook);
  }
  return chain;
}

bool MouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_NCMOUSEMOVE && message <= 0x00A9u);
}
bool KeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST && message != WM_CHAR && message != WM_SYSCHAR; }

}  // namespace hooks
}  // namespace

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if ((kind != WH_KEYBOARD && kind != WH_CALLWNDPROC && kind != WH_MOUSE) || proc == nullptr || threadId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  hooks::SHookTable& table = hooks::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  HHOOK handle = reinterpret_cast<HHOOK>(table.next);
  table.next += 4;
  table.hooks.insert(table.hooks.begin(), hooks::SHook{handle, kind, proc, threadId});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  hooks::SHookTable& table = hooks::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = std::find_if(table.hooks.begin(), table.hooks.end(), [&](const hooks::SHook& h) { return h.handle == hook; });
  if (it == table.hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  table.hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  int kind = 0;
  DWORD thread = 0;
  {
    hooks::SHookTable& table = hooks::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = std::find_if(table.hooks.begin(), table.hooks.end(), [&](const hooks::SHook& h) { return h.handle == hook; });
    if (it == table.hooks.end()) return 0;
    kind = it->kind;
    thread = it->thread;
  }
  const std::vector<hooks::SHook> chain = hooks::Chain(kind, thread);
  auto it = std::find_if(chain.begin(), chain.end(), [&](const hooks::SHook& h) { return h.handle == hook; });
  if (it == chain.end() || it + 1 == chain.end()) return 0;
  return (it + 1)->proc(code, wParam, lParam);
}

bool XxxInputHooksSwallow(const MSG& message) {
  const DWORD self = GetCurrentThreadId();
  if (hooks::MouseMessage(message.message)) {
    const std::vector<hooks::SHook> chain = hooks::Chain(WH_MOUSE, self);
    if (chain.empty()) return false;
    // Over the client area (1, HTCLIENT), else the non-client message's code.
    const UINT hit = message.message < WM_MOUSEFIRST ? static_cast<UINT>(message.wParam) : 1u;
    MOUSEHOOKSTRUCT data{message.pt, message.hwnd, hit, 0};
    return chain.front().proc(HC_ACTION, message.message, reinterpret_cast<LPARAM>(&data)) != 0;
  }
  if (hooks::KeyMessage(message.message)) {
    const std::vector<hooks::SHook> chain = hooks::Chain(WH_KEYBOARD, self);
    if (chain.empty()) return false;
    return chain.front().proc(HC_ACTION, message.wParam, message.lParam) != 0;
  }
  return false;
}

void XxxRunCallWndProcHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::vector<hooks::SHook> chain = hooks::Chain(WH_CALLWNDPROC, GetCurrentThreadId());
  if (chain.empty()) return;
  CWPSTRUCT data{lParam, wParam, message, window};
  chain.front().proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&data));
}
