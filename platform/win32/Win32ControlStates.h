// The state a control class keeps for each of its windows: one record a
// window, made on first use and dropped when the window goes
// (WM_NCDESTROY), behind one lock. The lock is never held while a message
// is sent: callers copy what they need out of the record first.
#pragma once

#include <map>
#include <mutex>

#include "platform/win32/Win32Types.h"

template <typename T>
class CXxxControlStates {
 public:
  template <typename F>
  auto With(HWND window, F f) {
    std::lock_guard<std::mutex> guard(m_lock);
    return f(m_states[window]);
  }
  void Forget(HWND window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_states.erase(window);
  }

 private:
  std::mutex m_lock;
  std::map<HWND, T> m_states;
};
