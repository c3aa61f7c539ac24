/*
 * Collects log text in memory outputs and hands them to the sinks on a flush. Logging calls do
 * nothing while there is no system object. The first line logged opens the log, which names it,
 * creates the main output and writes the date and system information; text then goes through
 * RawWrite. A flush deletes the outputs but keeps the name, so later lines are appended to the
 * file of that name. The assert and warning functions build on this, combining log entries with a
 * message box and acting on the answer.
 */
#include "core/errors/XxxLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors/StackTrace.h"
#include "core/system/SystemInfo.h"
#include "core/objects/VirtualStruct.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxFormat.h"
#include "core/system/XxxSystem.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Time.h"

bool g_bXxxAssertExit = false;

namespace {

constexpr int kLineBufferSize = 2048;
// Leaves room for the line ending: 2045 characters, CR, LF and the terminating zero fill the
// 2048-byte buffer exactly.
constexpr int kLongestLine = 2045;
constexpr int kOutputAllocLine = 141;
constexpr const char* kMessageCaption = "Vorna Message";
// ShowBox passes no owner window, so MB_TASKMODAL is what blocks the calling thread's other
// top-level windows while the box is up. Callers add only the button flags.
constexpr UINT kBoxStyle = MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND;

struct SSink {
  PFN_XXXLOGSINK sink;
  void* context;
};
// The connected sinks; static storage, so connecting allocates nothing.
constexpr int kMaxSinks = 16;
SSink g_aSinks[kMaxSinks];
int g_nSinks = 0;
// While set, the one sink every flush hands its outputs to.
SSink g_Override{nullptr, nullptr};

CXxxLog* Log() { return g_pXxxSystem != nullptr ? &g_pXxxSystem->log : nullptr; }

// Holds the log's lock while the system object's locking is on.
class CLogLock {
 public:
  // The decision to lock is taken once and kept in section, so the destructor leaves exactly what
  // was entered even if locking is switched on or off in between. The null test on log comes first
  // because a log from Log() implies that g_pXxxSystem is set.
  explicit CLogLock(CXxxLog* log)
      : section(log != nullptr && log->lockInitialised && g_pXxxSystem->IsLocking() ? &log->lock : nullptr) {
    if (section != nullptr) EnterCriticalSection(section);
  }
  ~CLogLock() {
    if (section != nullptr) LeaveCriticalSection(section);
  }
  CLogLock(const CLogLock&) = delete;
  CLogLock& operator=(const CLogLock&) = delete;

 private:
  CRITICAL_SECTION* section;
};

// Appends text to the main output, or to the file named by the log's name
// while there is no main output.
void RawWrite(CXxxLog* log, const char* text, std::size_t length) {
  if (log == nullptr || text == nullptr) return;
  // Failures while writing end here, so that a logging call does not throw into code that may
  // already be handling an error.
  try {
    if (log->mainStream != nullptr) {
      log->mainStream->Write(text, static_cast<DWORD>(length));
    } else if (log->name[0] != 0) {
      FILE* file = std::fopen(log->name, "ab");
      if (file != nullptr) {
        std::fwrite(text, 1, length, file);
        std::fclose(file);
      }
    }
  } catch (...) {
  }
}

void InfoWriter(void* value, const char* text) {
  RawWrite(static_cast<CXxxLog*>(value), text, std::strlen(text));
}

// Shows a box through the platform layer; the answer.
int ShowBox(const char* text, UINT type) { return MessageBoxA(nullptr, text, kMessageCaption, type); }

}  // namespace

CXxxLog::CXxxLog()
    : name{}, lock{}, lockInitialised(false), firstOutput(nullptr), lastOutput(nullptr), flushed(false), flags(0),
      mainStream(nullptr) {}

CXxxLog::~CXxxLog() { TearDown(); }

void CXxxLog::InitLock() {
  if (lockInitialised) return;
  InitializeCriticalSection(&lock);
  lockInitialised = true;
}

void CXxxLog::DeleteOutputs() {
  // mainStream points into one of the outputs deleted below. Clearing it first makes RawWrite turn
  // to the named file.
  mainStream = nullptr;
  while (firstOutput != nullptr) {
    SXxxLogOutput* output = firstOutput;
    firstOutput = output->next;
    // The output was built with placement new in memory from XxxStructAlloc, so it is destroyed by
    // hand and its memory returned separately. Its next pointer has to be read before that.
    output->~SXxxLogOutput();
    XxxStructFree(output);
  }
  lastOutput = nullptr;
}

void CXxxLog::TearDown() {
  DeleteOutputs();
  if (lockInitialised) DeleteCriticalSection(&lock);
  // Makes a second TearDown skip the lock, as happens when the destructor follows an explicit
  // call, and makes CLogLock stop using it.
  lockInitialised = false;
  name[0] = 0;
  flushed = false;
  flags = 0;
}

void CXxxLog::Flush() {
  if (flushed || firstOutput == nullptr) return;
  // Set before any sink runs, so a sink that causes another flush of this log returns at once
  // instead of recursing. An empty log does not get this far and can still be flushed later.
  // TearDown clears the mark.
  flushed = true;
  try {
    for (SXxxLogOutput* output = firstOutput; output != nullptr; output = output->next) {
      const CXxxMemBlock block(output->buffer);
      if (g_Override.sink != nullptr) {
        try {
          g_Override.sink(g_Override.context, output->name, block, output->next == nullptr);
        } catch (...) {
        }
        continue;
      }
      for (int i = 0; i < g_nSinks; ++i) {
        // Each sink has its own try block, so one that throws does not keep the output from the
        // sinks after it.
        try {
          g_aSinks[i].sink(g_aSinks[i].context, output->name, block, output->next == nullptr);
        } catch (...) {
        }
      }
    }
  } catch (...) {
  }
  DeleteOutputs();
}

CXxxMemStream* XxxAddLogFile(const char* name) {
  CXxxLog* log = Log();
  if (log == nullptr) return nullptr;
  try {
    auto* output = static_cast<SXxxLogOutput*>(XxxStructAlloc(sizeof(SXxxLogOutput), kOutputAllocLine));
    new (output) SXxxLogOutput{nullptr, {}, CXxxDArrayBase(1, nullptr), {}};
    XxxSnprintf(output->name, sizeof(output->name), "%s", name != nullptr ? name : "");
    // The stream is tied to the buffer only now, when the output is at its final address; the
    // output must not be moved or copied afterwards.
    output->stream.Attach(CXxxMemStream::kModeWrite, &output->buffer);
    if (log->lastOutput != nullptr) {
      log->lastOutput->next = output;
    } else {
      log->firstOutput = output;
    }
    // Outputs are appended at the tail, so the list keeps the order of creation. XxxMainLogText
    // relies on this when it reads the first output.
    log->lastOutput = output;
    return &output->stream;
  } catch (...) {
    return nullptr;
  }
}

bool XxxFlushLogFile(CXxxMemStream* stream) {
  CXxxLog* log = Log();
  if (log == nullptr || stream == nullptr) return false;
  SXxxLogOutput* taken = nullptr;
  {
    // The lock covers only the unlinking. The sinks run after it is released, so a slow sink does
    // not hold up other threads' log lines.
    CLogLock guard(log);
    SXxxLogOutput* previous = nullptr;
    for (SXxxLogOutput* output = log->firstOutput; output != nullptr; previous = output, output = output->next) {
      if (&output->stream != stream) continue;
      if (previous != nullptr) {
        previous->next = output->next;
      } else {
        log->firstOutput = output->next;
      }
      // When the tail is taken, its predecessor becomes the tail; for a sole output that is null,
      // which matches the now empty list.
      if (log->lastOutput == output) log->lastOutput = previous;
      output->next = nullptr;
      taken = output;
      break;
    }
  }
  if (taken == nullptr) return false;
  // A log of its own hands the output to the sinks and deletes it.
  CXxxLog alone;
  // With a single output in the list, the sinks are told that it is the last one. The temporary
  // log has its own flushed mark, so the shared log can still be flushed.
  alone.firstOutput = alone.lastOutput = taken;
  alone.Flush();
  return true;
}

void XxxOpenLog() {
  CXxxLog* log = Log();
  if (log == nullptr || log->name[0] != 0) return;
  CLogLock guard(log);
  try {
    // The name is set before anything is written: it marks the log as open, so lines logged from
    // inside the steps below do not open it again, and it gives RawWrite a file to use if no main
    // output could be created.
    std::strcpy(log->name, "Debug.log");
    log->mainStream = XxxAddLogFile("Debug.log");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char line[kLineBufferSize];
    XxxSnprintf(line, sizeof(line), "%04d.%02d.%02d %02d:%02d:%02d\n\n", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
    RawWrite(log, line, std::strlen(line));
    XxxLogSystemInfo(g_XxxSystemInfo, &InfoWriter, log);
  } catch (...) {
  }
}

void XxxLogText(const char* text) {
  CXxxLog* log = Log();
  if (log == nullptr || text == nullptr) return;
  if (log->name[0] == 0) XxxOpenLog();
  CLogLock guard(log);
  RawWrite(log, text, std::strlen(text));
}

void XxxLogV(const char* format, va_list args) {
  try {
    char line[kLineBufferSize];
    line[0] = 0;
    if (format != nullptr) XxxVsnprintf(line, kLineBufferSize, format, args);
    std::size_t length = std::strlen(line);
    // A formatted text of 2047 characters is cut to 2045, which puts CR at index 2045, LF at 2046
    // and the zero at 2047. A null format gives an empty line.
    if (length > static_cast<std::size_t>(kLongestLine)) length = kLongestLine;
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = 0;
    CXxxLog* log = Log();
    if (log == nullptr) return;
    if (log->name[0] == 0) XxxOpenLog();
    CLogLock guard(log);
    RawWrite(log, line, length + 2);
  } catch (...) {
  }
}

void XxxLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  XxxLogV(format, args);
  va_end(args);
}

void XxxLogNoNewline(const char* format, ...) {
  if (format == nullptr) return;
  char text[kLineBufferSize];
  va_list args;
  va_start(args, format);
  XxxVsnprintf(text, kLineBufferSize, format, args);
  va_end(args);
  XxxLogText(text);
}

std::string XxxMainLogText() {
  const CXxxLog& log = XxxStaticSystem().log;
  if (log.firstOutput == nullptr) return {};
  const CXxxDArrayBase& buffer = log.firstOutput->buffer;
  // The length comes from count, so the bytes need no terminating zero. The result is a copy that
  // survives a later flush.
  return std::string(reinterpret_cast<const char*>(buffer.items), static_cast<std::size_t>(buffer.count));
}

void XxxFlushLog() {
  CXxxLog* log = Log();
  if (log != nullptr) log->Flush();
}

bool XxxAddLogSink(PFN_XXXLOGSINK sink, void* context) {
  if (sink == nullptr) return false;
  for (int i = 0; i < g_nSinks; ++i) {
    // Function and context together identify a sink: the same function with another context is a
    // separate entry. Adding an existing pair succeeds without using a slot.
    if (g_aSinks[i].sink == sink && g_aSinks[i].context == context) return true;
  }
  if (g_nSinks == kMaxSinks) return false;
  g_aSinks[g_nSinks++] = {sink, context};
  return true;
}

void XxxSetLogSinkOverride(PFN_XXXLOGSINK sink, void* context) { g_Override = {sink, sink != nullptr ? context : nullptr}; }

void XxxRemoveLogSink(PFN_XXXLOGSINK sink, void* context) {
  for (int i = 0; i < g_nSinks; ++i) {
    if (g_aSinks[i].sink != sink || g_aSinks[i].context != context) continue;
    // Closes the gap by shifting instead of moving the last sink in, which keeps the calling
    // order: removing A from A, B, C leaves B, C.
    for (int j = i + 1; j < g_nSinks; ++j) g_aSinks[j - 1] = g_aSinks[j];
    --g_nSinks;
    return;
  }
}

bool XxxIsDebuggerPresent() {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // The kernel writes the process id of the tracer here, or 0 when there is none. atoi skips
      // the tab after the label.
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(file);
  return traced;
}

void XxxAssert(const char* text, const char* file, int line) {
  XxxLog("Assert in file %s, line %d: %s", file != nullptr ? file : "", line, text != nullptr ? text : "");
  char message[512];
  XxxSnprintf(message, sizeof(message), "Assert in file %s\nline %d\n\n%s\n\nContiue?", file != nullptr ? file : "",
              line, text != nullptr ? text : "");
  const int answer = ShowBox(message, MB_YESNO | kBoxStyle);
  XxxLogCurrentStack();
  if (answer == IDNO) {
    // Set before exit, so that code run during the exit can tell that an assert ended the program.
    g_bXxxAssertExit = true;
    std::exit(-1);
  }
}

bool XxxDebugAssert(int buttons, const char* file, int line, const char* expression, const char* format, ...) {
  const bool debugger = XxxIsDebuggerPresent();
  if (!debugger) XxxLogCurrentStack();
  CXxxLog* log = Log();
  if (log != nullptr) {
    // An assert raised while the box of an earlier one is still open returns false at once, which
    // keeps boxes from piling up.
    if (log->flags & CXxxLog::kAssertBoxShowing) return false;
    log->flags |= CXxxLog::kAssertBoxShowing;
  }
  char text[1024];
  text[0] = 0;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    XxxVsnprintf(text, sizeof(text), format, args);
    va_end(args);
  } else if (expression != nullptr) {
    XxxSnprintf(text, sizeof(text), "%s", expression);
  }
  char message[2048];
  XxxSnprintf(message, sizeof(message), "Debug Assertion Failed!\n\nFile: %s\nLine: %d\nExpression: %s",
              file != nullptr ? file : "", line, text);
  if (buttons == 0) {
    char withHint[2048];
    // Built in a second buffer because snprintf must not read from the buffer it writes to.
    XxxSnprintf(withHint, sizeof(withHint), "%s\n\n(Press Retry to debug the program)", message);
    std::memcpy(message, withHint, sizeof(message));
  }
  const int answer = ShowBox(message, (buttons == 0 ? MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 : MB_OK) | kBoxStyle);
  // Cleared before the answer is acted on, since the throw below would otherwise leave the flag
  // set and silence later asserts.
  if (log != nullptr) log->flags &= ~CXxxLog::kAssertBoxShowing;
  if (answer == IDABORT && debugger) std::exit(-1);
  if (answer == IDRETRY && debugger) return true;
  if (answer == IDABORT || answer == IDRETRY) {
    // Without a debugger the failed assertion travels up as a break-point
    // exception of its own to the guards and the fatal report.
    throw CXxxCException(EXCEPTION_BREAKPOINT, nullptr);
  }
  return false;
}

void XxxCodeWarning(const char* text, const char* file, int line) {
  XxxLog("Code warning in file %s, line %d: %s", file != nullptr ? file : "", line, text != nullptr ? text : "");
  char message[512];
  XxxSnprintf(message, sizeof(message),
              "Warning in file %s\nline %d\n\n%s\n\nValami furcsa dolog tortent.\nA logot es az Mvt_n.dmp-t "
              "juttasd el a kodereknek!\nA jatek futhat tovabb.\n",
              file != nullptr ? file : "", line, text != nullptr ? text : "");
  ShowBox(message, MB_OK | kBoxStyle);
  XxxLogCurrentStack();
}
