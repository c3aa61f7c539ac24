// The process-wide log. Every output is a named, growing buffer in memory;
// the main output is "Debug.log". A fatal exception or an out-of-sync dump
// flushes the log once, handing every output to the connected log sinks.
#pragma once

#include <cstdarg>
#include <string>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Types.h"

struct SXxxLogOutput {
  SXxxLogOutput* next;
  char name[260];
  CXxxDArrayBase buffer;
  CXxxMemStream stream;
};

// A log sink: (context, output name, the output's bytes, last output?).
using PFN_XXXLOGSINK = BYTE (*)(void* context, const char* name, const CXxxMemBlock& data, bool last);

class CXxxLog {
 public:
  static constexpr DWORD kAssertBoxShowing = 0x2;

  CXxxLog();
  CXxxLog(const CXxxLog&) = delete;
  CXxxLog& operator=(const CXxxLog&) = delete;
  ~CXxxLog();

  void InitLock();
  // Deletes every output and the lock; the log is as built.
  void TearDown();
  // Hands every output to the sinks once and deletes them.
  void Flush();
  void DeleteOutputs();

  char name[1024];
  CRITICAL_SECTION lock;
  bool lockInitialised;
  SXxxLogOutput* firstOutput;
  SXxxLogOutput* lastOutput;
  bool flushed;
  DWORD flags;
  CXxxMemStream* mainStream;
};

void XxxOpenLog();
// A new output named name (cut to 259 characters); its stream, or null.
CXxxMemStream* XxxAddLogFile(const char* name);
// Takes the output whose stream this is off the log, hands it alone to the
// sinks and deletes it; later log lines no longer reach it. False when the
// log holds no such output (a flush has already handed it on).
bool XxxFlushLogFile(CXxxMemStream* stream);
void XxxLogText(const char* text);
void XxxLogV(const char* format, va_list args);
void XxxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void XxxLogNoNewline(const char* format, ...) __attribute__((format(printf, 1, 2)));
void XxxFlushLog();
// The text the main output holds so far (empty when the log has no output).
std::string XxxMainLogText();

// Sinks are called in the order they were added; a sink is added once.
bool XxxAddLogSink(PFN_XXXLOGSINK sink, void* context);
void XxxRemoveLogSink(PFN_XXXLOGSINK sink, void* context);
// While a sink is set here, every flush hands its outputs to it alone and
// not to the connected sinks (null: to the connected sinks again). A
// caller that wants one output in a place of its own, and nowhere else,
// sets it around that output's flush.
void XxxSetLogSinkOverride(PFN_XXXLOGSINK sink, void* context);

// Set when an assert answered "No" ends the program.
extern bool g_bXxxAssertExit;

void XxxAssert(const char* text, const char* file, int line);
// Answers whether the caller should break into the debugger.
bool XxxDebugAssert(int buttons, const char* file, int line, const char* expression, const char* format, ...);
void XxxCodeWarning(const char* text, const char* file, int line);
// Whether a debugger is attached to the process.
bool XxxIsDebuggerPresent();
