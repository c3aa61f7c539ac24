/*
 * Reports fatal errors along two separate paths. A C++ exception goes through the log, the
 * registered listeners and a message box, with stack frames named from the linker map. A hardware
 * fault arrives inside a signal handler, so that path writes straight to standard error from stack
 * buffers and data cached beforehand. XxxInstallFatalReport prepares the cache and connects both
 * paths, and must run before a fault can be reported with section offsets. Both paths raise the
 * same in-handler flag and share the register formatting.
 */
#include "core/FatalError.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "core/ErrorMessages.h"
#include "core/HardwareFault.h"
#include "core/LinkerMap.h"
#include "core/XxxLog.h"
#include "core/XxxMessageBox.h"
#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/dbghelp/ElfImage.h"

namespace {

// Raised at the start of either report. The exception report lowers it on both of its exits, while
// the fault report leaves it at 1.
std::atomic<BYTE> g_bInFatalHandler{0};
CXxxFatalExceptionListener* g_listeners[XXX_FATAL_LISTENER_MAX] = {};
int g_nListeners = 0;

// Async-signal-safe output for the fault report.
void Put(const char* text) {
  // write may take only part of the text, so the loop goes on from where it stopped. An error or a
  // zero result gives up quietly, since there is nowhere left to report it.
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Writes value as digits lowercase hexadecimal digits at text; returns the
// end. Async-signal-safe.
char* FormatHex(char* text, unsigned long long value, int digits) {
  // The highest digit comes first, and digits above the requested width are dropped: 0x1f with 4
  // digits becomes "001f". The target needs room for digits + 1 characters.
  for (int i = 0; i < digits; ++i) text[i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 0xF];
  text[digits] = '\0';
  return text + digits;
}

void PutHex(unsigned long long value, int digits) {
  // Holds the widest case, 16 digits of a 64-bit value and the terminator.
  char text[17];
  FormatHex(text, value, digits);
  Put(text);
}

// Copies text with its terminator and returns the address of that terminator, so calls can be
// chained without searching for the end again. The caller must provide the room.
char* Append(char* target, const char* text) {
  while (*text != '\0') *target++ = *text++;
  *target = '\0';
  return target;
}

constexpr char kFramesHeader[] = "\r\nAddress   Logical addr   Function                   Source";

// The register lines of the report, 64-bit registers in the places of the
// 32-bit ones. Async-signal-safe.
constexpr int kRegisterLines = 4;
// Each line takes at most 35 label characters, five 16-digit values and a terminator, 116 bytes in
// all, which fits the 160 given. A longer label or another column has to stay within that size.
void FormatRegisterLines(const CONTEXT& c, char lines[kRegisterLines][160]) {
  struct SReg {
    const char* label;
    DWORD64 value;
  };
  const SReg table[kRegisterLines][5] = {
      {{"rax: ", c.Rax}, {"  rbx: ", c.Rbx}, {"  rcx: ", c.Rcx}, {"  rdx: ", c.Rdx}, {"  flags: ", c.EFlags}},
      {{"rsi: ", c.Rsi}, {"  rdi: ", c.Rdi}, {"  rbp: ", c.Rbp}, {"  rsp: ", c.Rsp}, {"  rip: ", c.Rip}},
      {{"r8 : ", c.R8}, {"  r9 : ", c.R9}, {"  r10: ", c.R10}, {"  r11: ", c.R11}, {"  r12: ", c.R12}},
      {{"r13: ", c.R13}, {"  r14: ", c.R14}, {"  r15: ", c.R15}, {"  cs : ", c.SegCs}, {"  ss : ", c.SegSs}},
  };
  for (int i = 0; i < kRegisterLines; ++i) {
    char* end = lines[i];
    *end = '\0';
    for (const SReg& reg : table[i]) {
      end = Append(end, reg.label);
      end = FormatHex(end, reg.value, 16);
    }
  }
}

// The program's sections and load bias, read at installation so that the
// signal handler can give logical addresses without reading files.
struct SCachedSection {
  DWORD number;
  DWORD64 address;
  DWORD64 size;
};
constexpr int kMaxCachedSections = 64;
SCachedSection g_programSections[kMaxCachedSections];
int g_nProgramSections = 0;
DWORD64 g_programBias = 0;

// Runs in normal context because it uses a vector and reads the image file. Its own address serves
// to find the module that is the program. When a step fails, the section count stays 0 and fault
// reports show plain addresses only.
void CacheProgramSections() {
  char path[1024];
  DWORD64 bias = 0;
  if (!XxxModuleOfAddress(reinterpret_cast<DWORD64>(&CacheProgramSections), path, sizeof(path), &bias)) return;
  std::vector<SXxxImageSection> sections;
  if (!XxxReadImageSections(path, sections)) return;
  int count = 0;
  for (const SXxxImageSection& section : sections) {
    // Sections beyond the fixed table are left out; frames in them are then printed without a
    // logical address.
    if (count == kMaxCachedSections) break;
    g_programSections[count++] = {section.number, section.address, section.size};
  }
  g_programBias = bias;
  g_nProgramSections = count;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// One frame of the report's table.
struct SFatalFrame {
  char module[256];
  bool inProgram;
  DWORD section;
  DWORD64 offset;
  DWORD64 address;
};

// Step 4 of the report, for an exception that carries a context: the
// frames with their logical addresses, named from the program's linker map,
// then the registers.
void LogContextFrames(const CONTEXT& context) {
  // Works in three passes: collect the frames with section and offset, let the linker map fill in
  // names and lines for all of them at once, then log them in stack order. It allocates memory and
  // reads files, so it belongs to the exception path and not to the signal handler.
  XxxLog("%s", kFramesHeader);
  DWORD64 addresses[XXX_FATAL_MAX_FRAMES];
  const int count = XxxWalkThreadStack(addresses, XXX_FATAL_MAX_FRAMES, &context);
  char program[1024] = {};
  XxxModuleOfAddress(reinterpret_cast<DWORD64>(&LogContextFrames), program, sizeof(program), nullptr);

  std::vector<SFatalFrame> frames;
  std::string sectionsOf;
  std::vector<SXxxImageSection> sections;
  for (int i = 0; i < count; ++i) {
    char module[1024];
    DWORD64 bias = 0;
    // The walk ends at the first address that no module or section contains; the frames collected
    // up to there are still reported.
    if (!XxxModuleOfAddress(addresses[i], module, sizeof(module), &bias)) break;
    // Neighbouring frames often lie in the same module, so the section table is read again only
    // when the module path changes.
    if (sectionsOf != module) {
      sectionsOf = module;
      XxxReadImageSections(module, sections);
    }
    SFatalFrame frame{};
    if (!XxxImageLogicalAddress(sections, addresses[i] - bias, &frame.section, &frame.offset)) break;
    const char* name = BaseName(module);
    // The name is cut to leave one byte free. As the frame was zeroed, that byte terminates it.
    const size_t length = std::min(std::strlen(name), sizeof(frame.module) - 1);
    std::memcpy(frame.module, name, length);
    frame.inProgram = std::strcmp(module, program) == 0;
    frame.address = addresses[i];
    frames.push_back(frame);
  }

  // requests runs parallel to frames, with the same index for the same frame. The list below
  // points into this vector, so it must not be resized before the results are read.
  std::vector<SXxxMapAddress> requests(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    requests[i].section = frames[i].section;
    requests[i].offset = static_cast<std::uint32_t>(frames[i].offset);
    requests[i].address = static_cast<std::uint32_t>(frames[i].address);
    // Copies the whole fixed array, terminator included, so objectName must be at least as large
    // as module.
    std::memcpy(requests[i].objectName, frames[i].module, sizeof(frames[i].module));
  }
  SXxxMapAddressList list{static_cast<std::uint32_t>(requests.size()), requests.data()};
  XxxMapFile map;
  map.Load(XxxLinkerMapPath(program).c_str(), list);

  for (size_t i = 0; i < frames.size(); ++i) {
    // The map describes the program alone; for a frame in another module just the module name is
    // logged.
    if (!frames[i].inProgram) {
      XxxLog("%s", frames[i].module);
      continue;
    }
    const SXxxMapAddress& request = requests[i];
    // The map marks decorated names with a '?'.
    const char* decorated = request.functionName[0] == '?' ? request.functionName + 1 : request.functionName;
    char function[1024] = {};
    if (decorated[0] != '\0') UnDecorateSymbolName(decorated, function, sizeof(function), UNDNAME_NAME_ONLY);
    // The byte count is the distance from the start of the source line: offset 0x1234 with a line
    // offset of 0x1230 prints "+ 4 bytes".
    XxxLog("%08llx  %04x:%08x  %-30s  Line %4d + %3d bytes of %s  (%s)",
           static_cast<unsigned long long>(frames[i].address), static_cast<unsigned>(request.section),
           static_cast<unsigned>(request.offset), function, static_cast<int>(request.line),
           static_cast<int>(request.offset - request.lineOffset), request.sourceFile, request.objectName);
  }

  char lines[kRegisterLines][160];
  FormatRegisterLines(context, lines);
  XxxLog("\r\n%s", lines[0]);
  for (int i = 1; i < kRegisterLines - 1; ++i) XxxLog("%s", lines[i]);
  XxxLog("%s\r\n", lines[kRegisterLines - 1]);
  XxxLog("%s", "");
}

}  // namespace

bool XxxAddFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  // A null listener or a full table is refused. Duplicates are not looked for, so a listener added
  // twice is called twice and has to be removed twice.
  if (listener == nullptr || g_nListeners == XXX_FATAL_LISTENER_MAX) return false;
  g_listeners[g_nListeners++] = listener;
  return true;
}

void XxxRemoveFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  for (int i = 0; i < g_nListeners; ++i) {
    if (g_listeners[i] != listener) continue;
    // Later entries move down one place, which keeps the call order and leaves no gap for the
    // callback loop to run into.
    for (int j = i + 1; j < g_nListeners; ++j) g_listeners[j - 1] = g_listeners[j];
    g_listeners[--g_nListeners] = nullptr;
    return;
  }
}

void XxxFatalExceptionCallbacks(CXxxCException& exception) {
  for (int i = 0; i < g_nListeners; ++i) {
    // Each listener has its own try block, so one that throws is logged and the next ones still
    // get their call.
    try {
      g_listeners[i]->OnFatalException(exception);
    } catch (CXxxCException& e) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler: an exception occured in the signal (code: %#08x)",
             static_cast<unsigned>(e.code));
    } catch (...) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler: an exception occured in the signal (code: %#08x)",
             static_cast<unsigned>(XXX_E_FAIL));
    }
  }
}

BYTE XxxInFatalHandler() { return g_bInFatalHandler.load(); }

// Every stage catches CXxxCException separately, so a failure in one does not cost the later ones.
// Returns true when no message could be formatted, in which case listeners and message box are
// skipped, and false once the report has run through.
bool XxxFatalExceptionReport(CXxxCException& exception) {
  g_bInFatalHandler = 1;
  try {
    XxxMinimizeTopmostWindows(nullptr);
  } catch (CXxxCException& e) {
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
           static_cast<unsigned>(e.code));
  }
  char message[256];
  int length = 0;
  try {
    length = exception.FormatFatalMessage(message, sizeof(message));
  } catch (CXxxCException&) {
    length = 0;
  }
  if (length <= 0) {
    g_bInFatalHandler = 0;
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler: failed to get fatal exception message");
    return true;
  }
  try {
    XxxLog("%s", "");
    XxxLog("%s", message);
  } catch (CXxxCException& e) {
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
           static_cast<unsigned>(e.code));
  }
  // Only an exception that brings a processor context has a stack to walk; others go on directly
  // to the listeners.
  if (exception.pointers != nullptr && exception.pointers->ContextRecord != nullptr) {
    try {
      LogContextFrames(*exception.pointers->ContextRecord);
    } catch (CXxxCException& e) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
             static_cast<unsigned>(e.code));
    }
  }
  XxxFatalExceptionCallbacks(exception);
  try {
    // The log is flushed before the modal box opens, so its content does not depend on the user
    // closing the box.
    XxxFlushLog();
    // The text is formatted anew because the listeners received the exception by non-const
    // reference. XXX_E_NOMESSAGEBOX suppresses the box, not the flush.
    if (exception.code != XXX_E_NOMESSAGEBOX && exception.FormatFatalMessage(message, sizeof(message)) > 0) {
      // The message carries texts from outside: it is shown as it stands.
      XxxMessageBox(nullptr, message, nullptr, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    }
  } catch (CXxxCException& e) {
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
           static_cast<unsigned>(e.code));
  }
  g_bInFatalHandler = 0;
  return false;
}

// Runs inside the signal handler, so it keeps to stack buffers, write and the tables cached at
// installation. Logging, allocating or reading the map here could deadlock on a lock the
// interrupted code holds.
void XxxFatalFaultReport(DWORD code, int signal, siginfo_t* info, void* context) {
  g_bInFatalHandler = 1;
  Put("\n\nFatal exception in ");
  Put(XxxProgramFileName());
  Put(": 0x");
  PutHex(code, 8);
  Put(": ");
  const char* name = XxxExceptionCodeName(code);
  Put(name != nullptr ? name : "Unknown error");
  Put("\n");
  Put(kFramesHeader);
  Put("\n");
  // backtrace() was called once at installation, so it loads nothing here.
  void* frames[XXX_FATAL_MAX_FRAMES + 4];
  // The four extra entries leave room for the handler's own frames, which are skipped below.
  int count = backtrace(frames, XXX_FATAL_MAX_FRAMES + 4);
  CONTEXT registers;
  XxxContextFromSignal(context, &registers);
  // Frames before the faulting instruction belong to the signal handler.
  int skip = 0;
  // If frames[2] holds the faulting instruction, printing starts at index 2. Without a context or
  // a match, skip stays 0 and the handler's frames are printed too.
  for (int i = 0; context != nullptr && i < count; ++i) {
    if (reinterpret_cast<DWORD64>(frames[i]) == registers.Rip) {
      skip = i;
      break;
    }
  }
  for (int i = skip, shown = 0; i < count && shown < XXX_FATAL_MAX_FRAMES; ++i, ++shown) {
    const auto address = reinterpret_cast<DWORD64>(frames[i]);
    char line[64];
    char* end = FormatHex(line, address, 16);
    // Frames in the program get their section and offset, which the linker
    // map beside the program names; naming them here is not signal-safe.
    for (int j = 0; j < g_nProgramSections; ++j) {
      const SCachedSection& section = g_programSections[j];
      const DWORD64 image = address - g_programBias;
      // The lower bound is tested first so that the unsigned subtraction cannot wrap. With bias
      // 0x500000, address 0x501234 gives image address 0x1234; in a section at 0x1000 that is
      // offset 0x234.
      if (image < section.address || image - section.address >= section.size) continue;
      end = Append(end, "  ");
      end = FormatHex(end, section.number, 4);
      end = Append(end, ":");
      end = FormatHex(end, image - section.address, 8);
      break;
    }
    Put(line);
    Put("\n");
  }
  if (context != nullptr) {
    char lines[kRegisterLines][160];
    FormatRegisterLines(registers, lines);
    Put("\r\n");
    for (const auto& line : lines) {
      Put(line);
      Put("\n");
    }
    Put("\r\n\n");
  }
  (void)signal;
  (void)info;
}

void XxxInstallFatalReport() {
  void* warmUp[2];
  // The first call may load the unwinder library and allocate memory, which must not happen in a
  // signal handler. The frames it returns are not used.
  backtrace(warmUp, 2);
  CacheProgramSections();
  g_pfnXxxFatalExceptionHandler = [](CXxxCException& exception) { XxxFatalExceptionReport(exception); };
  // Comes last, when the section cache and backtrace are ready for the handler.
  XxxSetFatalFaultHandler(XxxFatalFaultReport);
}
