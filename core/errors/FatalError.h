// The fatal-error report: what runs when an exception reaches the outermost
// guard of the program, and when a hardware fault arrives as a signal.
#pragma once

#include <signal.h>

#include "core/errors/XxxException.h"
#include "platform/win32/Win32Types.h"

// Connected by subsystems that must act before the program ends (the game
// writes an emergency saved game).
class CXxxFatalExceptionListener {
 public:
  virtual ~CXxxFatalExceptionListener() = default;
  virtual BYTE OnFatalException(CXxxCException& exception) = 0;
};

inline constexpr int XXX_FATAL_LISTENER_MAX = 16;
inline constexpr int XXX_FATAL_MAX_FRAMES = 10;

// Listeners are called in the order they were connected; false when full.
bool XxxAddFatalExceptionListener(CXxxFatalExceptionListener* listener);
void XxxRemoveFatalExceptionListener(CXxxFatalExceptionListener* listener);
// Calls every listener; one that throws is logged and the rest still run.
void XxxFatalExceptionCallbacks(CXxxCException& exception);

// Set while a report is under way.
BYTE XxxInFatalHandler();

// Writes the report of exception into the log, runs the listeners, flushes
// the log once and shows the message (except for 0x80048006). True when the
// fatal message could not be formatted.
bool XxxFatalExceptionReport(CXxxCException& exception);

// Makes XxxFatalExceptionReport the handler of exceptions that reach the
// top of the program, and hands hardware faults to XxxFatalFaultReport.
void XxxInstallFatalReport();

// The report of a hardware fault, written from the signal handler with
// async-signal-safe calls only, to standard error and to the log file on
// disk (XxxKeepLogOnDisk): what the log holds so far, then an empty line,
// the fatal message, up to 10 frames named from the linker map, and the
// registers of the context.
void XxxFatalFaultReport(DWORD code, int signal, siginfo_t* info, void* context);

// Keeps the log on disk when it is flushed (a fatal exception): every log
// output becomes a file of its name ("Debug.log") in folder (null or empty:
// the current folder, taken now), replacing an earlier one; the report of a
// hardware fault goes into "Debug.log" there too. False when the folder's
// path is too long or the sink cannot be connected.
bool XxxKeepLogOnDisk(const char* folder);
// The folder the log is kept in on disk; empty while it is kept nowhere.
const char* XxxGetDiskLogFolder();
