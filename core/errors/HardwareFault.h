// Hardware faults. On Linux a fault arrives as a signal and cannot be
// resumed: the handler maps it to the Win32 exception code that the rest of
// the program knows (0xC0000005 access violation, ...), hands it to the fatal
// path and ends the process.
#pragma once

#include <signal.h>

#include "platform/win32/Win32Types.h"

// The code of an abort (SIGABRT): the program ended itself.
inline constexpr DWORD EXCEPTION_FATAL_APP_EXIT = 0x40000015u;

// Exit status of a process ended by a hardware fault.
inline constexpr int XXX_FAULT_EXIT_STATUS = 3;

// The Win32 exception code of a fault signal with its si_code. A SIGSEGV
// whose address lies next to the stack pointer (stackPointer, 0 when
// unknown) is a stack overflow.
DWORD XxxExceptionCodeFromSignal(int signal, int signalCode, const void* faultAddress, const void* stackPointer);

// Takes a fault before the default path. It runs inside the signal handler,
// on the signal stack, and may only use async-signal-safe calls; when it
// returns, the default path logs the code and ends the process.
using PFNXXXFATALFAULTHANDLER = void (*)(DWORD code, int signal, siginfo_t* info, void* context);
// Null restores the default path alone.
void XxxSetFatalFaultHandler(PFNXXXFATALFAULTHANDLER handler);
// How long the handler may take (60 seconds unless set; at least 1): a
// handler still running then (stuck on a lock the faulting code held) is cut
// short with "The fault report did not finish in time" on standard error,
// and the default path ends the process.
void XxxSetFaultReportSeconds(unsigned seconds);

// Installs the handler for SIGSEGV, SIGFPE, SIGILL, SIGBUS and SIGABRT with a
// signal stack for the calling thread and for every thread that CreateThread
// starts later. Returns false when a signal could not be taken over.
bool XxxInstallHardwareFaultHandler();
// Gives the calling thread its signal stack (threads not started through
// CreateThread call it themselves).
void XxxPrepareFaultStack();

// Writes "Fatal hardware fault 0x<code> (<name>), signal <n>\n" to standard
// error with write(2) alone and ends the process with XXX_FAULT_EXIT_STATUS.
[[noreturn]] void XxxEndOnFault(DWORD code, int signal);
