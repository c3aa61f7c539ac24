// The core's exception family. Every class-level failure travels as a
// CXxxCException (hardware faults translated into exceptions) or as a
// CXxxException (a result code with its message text).
#pragma once

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Types.h"

// Opaque Win32-style exception information of a translated fault.
struct EXCEPTION_POINTERS;

// Win32 exception codes that translated faults carry.
inline constexpr DWORD EXCEPTION_GUARD_PAGE = 0x80000001u;
inline constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
inline constexpr DWORD EXCEPTION_SINGLE_STEP = 0x80000004u;
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD EXCEPTION_INVALID_HANDLE = 0xC0000008u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025u;
inline constexpr DWORD EXCEPTION_INVALID_DISPOSITION = 0xC0000026u;
inline constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
inline constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092u;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;

// The fixed English name of a Win32 exception code, or null when the code is
// not one of them.
const char* XxxExceptionCodeName(DWORD code);

class CXxxCException {
 public:
  CXxxCException(DWORD code, EXCEPTION_POINTERS* pointers);
  CXxxCException(const CXxxCException& other) = default;
  CXxxCException& operator=(const CXxxCException& other) = default;
  ~CXxxCException();

  virtual bool IsSerious() const;
  virtual DWORD GetCode();
  virtual const char* GetText();
  virtual void FatalExceptionHandler();
  // Writes "Fatal exception in %s: %#08x: %s" into buffer; returns the
  // length, or 0 when formatting failed.
  virtual int FormatFatalMessage(char* buffer, int size);

  DWORD code;
  EXCEPTION_POINTERS* pointers;
  // Symbol-library state of the fatal report; zero in a new exception.
  void* hSymProcess = nullptr;
  void* hDbgHelp = nullptr;
  void* hImageHlp = nullptr;
  void* pMappedDebugInfo = nullptr;
  bool bSymInitialised = false;
};

class CXxxException : public CXxxCException {
 public:
  static constexpr int kTextSize = 1024;

  // Code = the thread's last Win32 error; text empty until UpdateText.
  CXxxException();
  // Sets the thread's last error to code and fills the text from the
  // error-message table.
  explicit CXxxException(DWORD code);
  CXxxException(const CXxxException& other) = default;
  CXxxException& operator=(const CXxxException& other) = default;

  bool IsSerious() const override;
  DWORD GetCode() override;
  const char* GetText() override;

  virtual void UpdateText();

  char text[kTextSize];
};

class CVrnException : public CXxxException {
 public:
  explicit CVrnException(DWORD code) : CXxxException(code) {}
  virtual ~CVrnException() = default;
  virtual const char* GetMessageText() { return CXxxCException::GetText(); }
};

class CVrnMemoryException : public CXxxException {
 public:
  explicit CVrnMemoryException(DWORD code = XXX_E_OUTOFMEMORY) : CXxxException(code) {}
};

// The program's new-handler: a failed allocation throws CXxxException
// 0x80048008 (out of memory) instead of returning.
[[noreturn]] void XxxOutOfMemoryHandler();

// The non-serious codes of CXxxException::IsSerious.
bool XxxIsSeriousCode(DWORD code);

// The program's file name without its folder, as the fatal message shows it.
const char* XxxProgramFileName();
