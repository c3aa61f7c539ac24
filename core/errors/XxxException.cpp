/*
 * Turns fault and result codes into text, grades them as serious or not, and converts Win32 errors
 * into result codes. The base exception looks its text up on request, first in the fixed name
 * table and then in the error-message table. The derived one keeps its own copy of the text, and
 * refreshing that copy also sets the thread's last error. Both share one fatal message format
 * through the virtual getters.
 */
#include "core/errors/XxxException.h"

#include <cstdio>
#include <cstring>

#include "core/errors/ErrorMessages.h"
#include "core/containers/XxxFormat.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Process.h"

namespace {

struct CodeName {
  DWORD code;
  const char* text;
};

constexpr CodeName kExceptionNames[] = {
    {EXCEPTION_GUARD_PAGE, "Guard page"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "Datatype misalignment"},
    {EXCEPTION_BREAKPOINT, "A breakpoint was encountered"},
    {EXCEPTION_SINGLE_STEP, "Single step"},
    {EXCEPTION_ACCESS_VIOLATION, "Access violation"},
    {EXCEPTION_IN_PAGE_ERROR, "Page error"},
    {EXCEPTION_INVALID_HANDLE, "Invalid handle"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal instruction"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "Noncontinuable exception"},
    {EXCEPTION_INVALID_DISPOSITION, "Invalid disposition"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "Array bounds exceeded"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "Denormal floating-point operand"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "Floating-point divide by zero"},
    {EXCEPTION_FLT_INEXACT_RESULT, "Inexact floating-point result"},
    {EXCEPTION_FLT_INVALID_OPERATION, "Invalid floating-point operation"},
    {EXCEPTION_FLT_OVERFLOW, "Floating-point overflow"},
    {EXCEPTION_FLT_STACK_CHECK, "Floating-point stack overflow"},
    {EXCEPTION_FLT_UNDERFLOW, "Floating-point underflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "Integer divide by zero"},
    {EXCEPTION_INT_OVERFLOW, "Integer overflow"},
    {EXCEPTION_PRIV_INSTRUCTION, "Instruction not allowed in the current machine mode"},
    {EXCEPTION_STACK_OVERFLOW, "Stack overflow"},
};

}  // namespace

const char* XxxExceptionCodeName(DWORD code) {
  for (const CodeName& entry : kExceptionNames) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

// Throwing is what gets out of operator new, which calls a handler that merely returns again after
// each failed retry. The exception does not derive from std::bad_alloc.
void XxxOutOfMemoryHandler() { throw CXxxException(XXX_E_OUTOFMEMORY); }

// An unlisted code counts as serious. The exempt range stops at 0x80048007, so out of memory,
// 0x80048008, is serious.
bool XxxIsSeriousCode(DWORD code) {
  if (code >= 0x80048000u && code <= 0x80048007u) return false;
  switch (code) {
    case 0x8004800Fu:
    case 0x8004A005u:
    case 0x8004A00Au:
    case 0x8004A00Bu:
      return false;
    default:
      return true;
  }
}

DWORD XxxResultFromWin32(DWORD error) {
  DWORD result;
  if (error == 0) {
    result = 0;
  } else if (error == 2) {
    result = XXX_E_FILENOTFOUND;
  } else if ((error & 0x1FFF0000u) != 0) {
    // Some of bits 16 to 28 are set, so the value is kept as a finished result code: 5 becomes
    // 0x80070005 below, and 0x80070005 passed in again comes back unchanged.
    result = error;
  } else {
    result = error | 0x80070000u;
  }
  SetLastError(result);
  return result;
}

const char* XxxProgramFileName() {
  // One buffer per thread: the returned pointer outlives the call, but the next call on the same
  // thread rewrites the text.
  static thread_local char name[MAX_PATH * 4];
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (n == 0) return "Vorna";
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  XxxCopyText(name, sizeof(name), base);
  return name;
}

// ---------------------------------------------------------------------------

CXxxCException::CXxxCException(DWORD c, EXCEPTION_POINTERS* p) : code(c), pointers(p) {}

CXxxCException::~CXxxCException() = default;

bool CXxxCException::IsSerious() const { return false; }

DWORD CXxxCException::GetCode() { return code; }

const char* CXxxCException::GetText() {
  if (const char* name = XxxExceptionCodeName(code)) return name;
  return XxxGetErrorText(code);
}

void CXxxCException::FatalExceptionHandler() { XxxRunFatalExceptionHandler(*this); }

int CXxxCException::FormatFatalMessage(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // GetCode and GetText may run in either order. CXxxException::GetCode refreshes the same array
  // that GetText points to, so the refreshed text is printed both ways.
  int n = std::snprintf(buffer, static_cast<size_t>(size), "Fatal exception in %s: %#08x: %s",
                        XxxProgramFileName(), static_cast<unsigned>(GetCode()), GetText());
  if (n < 0) return 0;
  // snprintf returns the length the full text needs, so a cut text reports what fits: 60
  // characters into a buffer of 32 give 31.
  return n < size ? n : size - 1;
}

// ---------------------------------------------------------------------------

CXxxException::CXxxException() : CXxxCException(GetLastError(), nullptr) { text[0] = '\0'; }

CXxxException::CXxxException(DWORD c) : CXxxCException(c, nullptr) {
  SetLastError(c);
  XxxCopyText(text, sizeof(text), XxxGetErrorText(c));
}

bool CXxxException::IsSerious() const { return XxxIsSeriousCode(code); }

DWORD CXxxException::GetCode() {
  UpdateText();
  return code;
}

const char* CXxxException::GetText() { return text; }

void CXxxException::UpdateText() {
  SetLastError(code);
  XxxCopyText(text, sizeof(text), XxxGetErrorText(code));
}
