/*
 * Turns a numeric result code into readable text and gives unhandled failures a last place to be
 * shown. XxxGetErrorText splits codes by kind: program codes become a key for the installed table
 * lookup, while codes of the 0x8007xxxx form go through a fixed table and then the errno texts.
 * Either way the result is copied into one per-thread buffer. The two fatal paths sit on top: one
 * prints an exception's own message unless a handler is installed, the other shows a code's text
 * and ends the process.
 */
#include "core/errors/ErrorMessages.h"

#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxFormat.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

PFN_XXXERRORTABLELOOKUP g_pfnXxxErrorTableLookup = nullptr;
// Null selects the plain stderr output in XxxRunFatalExceptionHandler; XxxInstallFatalReport
// replaces it with the full report.
PFN_XXXFATALEXCEPTIONHANDLER g_pfnXxxFatalExceptionHandler = nullptr;

namespace {

thread_local char t_errorText[1024];

// Shared by both tables below: error holds a bare Win32 number in the first and a whole 32-bit
// status code in the second.
struct Win32Text {
  DWORD error;
  const char* text;
};

// Texts of the Win32 error numbers that our layers produce.
constexpr Win32Text kWin32Texts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_INVALID_DATATYPE, "The specified datatype is invalid."},
};

// Texts of the status codes that the program's hardware-fault path reports
// besides the exception codes with fixed names.
constexpr Win32Text kStatusTexts[] = {
    {0x40000015u, "Fatal application exit: the program ended itself (abort)."},
};

}  // namespace

// Reads constant data only, without locks or allocation. XxxFatalFaultReport calls it while
// reporting a fault, so it has to stay that way.
const char* XxxStatusCodeText(DWORD code) {
  for (const Win32Text& entry : kStatusTexts) {
    if (entry.error == code) return entry.text;
  }
  return nullptr;
}

const char* XxxWin32ErrorText(DWORD error) {
  for (const Win32Text& entry : kWin32Texts) {
    if (entry.error == error) return entry.text;
  }
  return nullptr;
}

// Inverts XxxWin32ErrorFromErrno by trying each errno from 1 upwards. When several errnos map to
// the same error, the lowest one supplies the text; an error that none maps to costs the full scan
// and gives null.
const char* XxxErrnoTextOfWin32Error(DWORD error, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return nullptr;
  // Every errno the files layer does not know becomes ERROR_INVALID_FUNCTION:
  // that number names no single errno.
  if (error == ERROR_INVALID_FUNCTION) return nullptr;
  constexpr int kLastErrno = 4095;
  for (int number = 1; number <= kLastErrno; ++number) {
    if (XxxWin32ErrorFromErrno(number) != error) continue;
    const char* text = strerror_r(number, buffer, size);
    // This strerror_r returns a pointer that may refer to the library's own string instead of
    // buffer, so the text is copied to keep the promise that the result is in buffer.
    if (text != buffer) XxxCopyText(buffer, size, text);
    return buffer;
  }
  return nullptr;
}

// Bits 11 to 15 pick the group and the low 11 bits are the number: low bits 0x0805 give group bits
// 0x0800 and number 5. An unlisted group adds no name, as in "Error.5.Message". As with snprintf,
// a key that doesn't fit is cut while its full length is returned.
int XxxErrorMessageKey(DWORD code, char* buffer, size_t size) {
  const char* group = "";
  switch (code & 0xF800u) {
    case XXX_GROUP_GENERAL: group = "General."; break;
    case XXX_GROUP_FILE: group = "File."; break;
    case XXX_GROUP_DISPLAY: group = "Display."; break;
    case XXX_GROUP_SOUND: group = "Sound."; break;
    case XXX_GROUP_NETWORK: group = "Network."; break;
    case XXX_GROUP_GAME: group = "Game."; break;
    default: break;
  }
  int n = std::snprintf(buffer, size, "Error.%s%u.Message", group, static_cast<unsigned>(code & 0x7FFu));
  return n < 0 ? 0 : n;
}

const char* XxxGetErrorText(DWORD code) {
  // Read before anything else, because the lookup and formatting calls below may change the last
  // error; it is put back before returning.
  const DWORD savedError = GetLastError();
  if (code == XXX_E_LASTERROR) code = savedError;

  if (XxxIsProgramCode(code)) {
    char fallback[64];
    std::snprintf(fallback, sizeof(fallback), "Cannot find message for error code: %#010x",
                  static_cast<unsigned>(code));
    const char* text = nullptr;
    if (g_pfnXxxErrorTableLookup != nullptr) {
      // The longest key, such as "Error.Display.2047.Message", has 26 characters, so 64 bytes are
      // enough.
      char key[64];
      XxxErrorMessageKey(code, key, sizeof(key));
      text = g_pfnXxxErrorTableLookup(key);
    }
    XxxCopyText(t_errorText, sizeof(t_errorText), text != nullptr ? text : fallback);
  } else {
    // Win32 errors: our table, then the C library's text of the errno that
    // maps to the error.
    const char* text = nullptr;
    char system[256];
    // The low 16 bits carry the Win32 number: 0x80070002 gives 2, ERROR_FILE_NOT_FOUND, whose text
    // comes straight from the table.
    if ((code & 0xFFFF0000u) == 0x80070000u) {
      const DWORD error = code & 0xFFFFu;
      text = XxxWin32ErrorText(error);
      if (text == nullptr) text = XxxErrnoTextOfWin32Error(error, system, sizeof(system));
    } else if (code == 0) {
      text = XxxWin32ErrorText(0);
    } else {
      text = XxxStatusCodeText(code);
    }
    // The copy is needed because text may point into system, which ends with this block.
    XxxCopyText(t_errorText, sizeof(t_errorText), text != nullptr ? text : "Unknown error");
  }

  SetLastError(savedError);
  return t_errorText;
}

void XxxRunFatalExceptionHandler(CXxxCException& exception) {
  if (g_pfnXxxFatalExceptionHandler != nullptr) {
    g_pfnXxxFatalExceptionHandler(exception);
    return;
  }
  char message[1200];
  // A result of zero or less means there is no usable message, and nothing is printed.
  if (exception.FormatFatalMessage(message, sizeof(message)) > 0) {
    std::fprintf(stderr, "\n%s\n", message);
  }
}

// ---------------------------------------------------------------------------

#include <cstdlib>

#include "core/errors/XxxMessageBox.h"

// Receives the code as the caller passed it, with XXX_E_LASTERROR not yet resolved.
PFN_XXXFATALERROR g_pfnXxxFatalError = nullptr;

void XxxFatalError(DWORD code) {
  if (g_pfnXxxFatalError != nullptr) g_pfnXxxFatalError(code);
  if (code == XXX_E_LASTERROR) code = GetLastError();
  const char* text = XxxGetErrorText(code);
  XxxMinimizeTopmostWindows(nullptr);
  // The text comes from outside the program: it is shown as it stands.
  XxxMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  // std::exit runs atexit handlers and static destructors but doesn't unwind the stack, so
  // destructors of the callers' local objects don't run.
  std::exit(-1);
}
