/*
 * Answers run-time type questions by walking linked class records, and keeps one process-wide
 * module state for start-up values and registered window classes. AfxWinInit has to run before
 * AfxRegisterWndClass, because each registration takes the stored instance. Nothing here locks the
 * shared state.
 */
#include "platform/mfc/MfcApp.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "platform/mfc/MfcWnd.h"

// The root of each chain: its null base ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject{"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Records are compared by address, and the walk starts at the class itself, so a class counts as
  // derived from itself.
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

namespace {

struct SMfcModuleState {
  HINSTANCE hInstance = nullptr;
  std::string strCommandLine;
  std::map<std::tuple<UINT, HCURSOR, HBRUSH, HICON>, std::string> classNames;
};

SMfcModuleState& MfcModule() {
  static SMfcModuleState state;
  return state;
}

}  // namespace

BOOL AfxWinInit(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int /*showCommand*/) {
  MfcModule().hInstance = instance;
  MfcModule().strCommandLine = commandLine != nullptr ? commandLine : "";
  return TRUE;
}

HINSTANCE AfxGetInstanceHandle() { return MfcModule().hInstance; }
HINSTANCE AfxGetResourceHandle() { return MfcModule().hInstance; }
LPCSTR XxxAfxGetCommandLine() { return MfcModule().strCommandLine.c_str(); }

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  SMfcModuleState& module = MfcModule();
  const auto key = std::make_tuple(classStyle, cursor, background, icon);
  const auto found = module.classNames.find(key);
  // Map entries don't move when others are added, so the pointer handed out stays valid.
  if (found != module.classNames.end()) return found->second.c_str();
  char name[96];
  // With 64-bit pointers the longest name is about 72 characters, well inside the 96.
  std::snprintf(name, sizeof(name), "VrnWnd:%x:%p:%p:%p", classStyle, cursor, background, icon);
  WNDCLASSA windowClass{};
  windowClass.style = classStyle;
  windowClass.lpfnWndProc = XxxMfcWndProc;
  windowClass.hInstance = module.hInstance;
  windowClass.hIcon = icon;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  // A failed set is not remembered, so the next call tries again.
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  return module.classNames.emplace(key, name).first->second.c_str();
}
