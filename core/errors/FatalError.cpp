#include "core/errors/FatalError.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/HardwareFault.h"
#include "core/errors/LinkerMap.h"
#include "core/containers/XxxFormat.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "core/errors/XxxMessageBox.h"
#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/dbghelp/ElfImage.h"

namespace {

std::atomic<BYTE> g_bInFatalHandler{0};
std::atomic<bool> g_bFaultReporting{false};
CXxxFatalExceptionListener* g_listeners[XXX_FATAL_LISTENER_MAX] = {};
int g_nListeners = 0;

// The log file on disk that a fault report ends in; empty: none.
char g_szDiskLogFolder[1024] = {};
char g_szDiskLogPath[1024] = {};

// Async-signal-safe output.
void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// One line of the report, built without allocating or formatting through
// the C library, so that the signal handler can build it too.
class CReportLine {
 public:
  CReportLine() { m_text[0] = '\0'; }
  const char* Text() const { return m_text; }
  void Clear() {
    m_length = 0;
    m_text[0] = '\0';
  }
  void Add(const char* text) { AddPadded(text, 0); }
  // text, then blanks up to width characters (printf's %-<width>s).
  void AddPadded(const char* text, size_t width) {
    size_t count = 0;
    for (; *text != '\0'; ++text, ++count) Put(*text);
    for (; count < width; ++count) Put(' ');
  }
  // value as digits lowercase hexadecimal digits (printf's %0<digits>x).
  void AddHex(unsigned long long value, int digits) {
    for (int i = digits - 1; i >= 0; --i) Put("0123456789abcdef"[(value >> (4 * i)) & 0xF]);
  }
  // value in decimal, right-aligned in width characters (printf's %<width>d).
  void AddDecimal(long long value, size_t width) {
    char digits[24];
    size_t length = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
      digits[length++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[length++] = '-';
    for (size_t i = length; i < width; ++i) Put(' ');
    while (length > 0) Put(digits[--length]);
  }

 private:
  void Put(char c) {
    if (m_length + 1 >= sizeof(m_text)) return;
    m_text[m_length++] = c;
    m_text[m_length] = '\0';
  }
  char m_text[2400];
  size_t m_length = 0;
};

// Where the report's lines go: the log of the exception path, or standard
// error and the log file on disk for a fault.
using PFNREPORTLINE = void (*)(void* context, const char* line);

constexpr char kFramesHeader[] = "\r\nAddress   Logical addr   Function                   Source";

// The register lines of the report, 64-bit registers in the places of the
// 32-bit ones.
constexpr int kRegisterLines = 4;
void WriteRegisterLines(const CONTEXT& c, PFNREPORTLINE put, void* sink) {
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
  static CReportLine line;
  for (int i = 0; i < kRegisterLines; ++i) {
    line.Clear();
    if (i == 0) line.Add("\r\n");
    for (const SReg& reg : table[i]) {
      line.Add(reg.label);
      line.AddHex(reg.value, 16);
    }
    if (i == kRegisterLines - 1) line.Add("\r\n");
    put(sink, line.Text());
  }
  put(sink, "");
}

// The program's file, its linker map, load bias and sections, read once
// (from the file's header and section table alone) so that a report, even
// one written from a signal handler, needs no more than the map.
struct SCachedSection {
  DWORD number;
  DWORD64 address;
  DWORD64 size;
};
constexpr int kMaxCachedSections = 64;
struct SProgramImage {
  std::atomic<bool> cached{false};
  char path[1024];
  char mapPath[1024];
  DWORD64 bias;
  SCachedSection sections[kMaxCachedSections];
  int sectionCount;
};
SProgramImage g_program;

void CacheProgramImage() {
  if (g_program.cached) return;
  DWORD64 bias = 0;
  if (!XxxModuleOfAddress(reinterpret_cast<DWORD64>(&CacheProgramImage), g_program.path, sizeof(g_program.path),
                          &bias)) {
    return;
  }
  std::vector<SXxxImageSection> sections;
  if (!XxxReadImageSections(g_program.path, sections)) return;
  int count = 0;
  for (const SXxxImageSection& section : sections) {
    if (count == kMaxCachedSections) break;
    g_program.sections[count++] = {section.number, section.address, section.size};
  }
  const std::string map = XxxLinkerMapPath(g_program.path);
  XxxCopyText(g_program.mapPath, sizeof(g_program.mapPath), map.c_str());
  g_program.bias = bias;
  g_program.sectionCount = count;
  g_program.cached = true;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Step 4 of the report, for an exception that carries a context: the
// frames with their logical addresses, named from the program's linker map,
// then the registers. Allocates nothing and calls only async-signal-safe
// functions once the program image is cached; not reentrant.
void WriteContextFrames(const CONTEXT& context, PFNREPORTLINE put, void* sink) {
  put(sink, kFramesHeader);
  static DWORD64 addresses[XXX_FATAL_MAX_FRAMES];
  static SXxxMapAddress requests[XXX_FATAL_MAX_FRAMES];
  static bool inProgram[XXX_FATAL_MAX_FRAMES];
  static XxxMapFile map;
  static CReportLine line;
  const int count = XxxWalkThreadStack(addresses, XXX_FATAL_MAX_FRAMES, &context);

  int frames = 0;
  for (int i = 0; i < count; ++i) {
    char module[1024];
    DWORD64 bias = 0;
    if (!XxxModuleOfAddress(addresses[i], module, sizeof(module), &bias)) break;
    SXxxMapAddress& request = requests[frames];
    std::memset(&request, 0, sizeof(request));
    inProgram[frames] = g_program.cached && std::strcmp(module, g_program.path) == 0;
    if (inProgram[frames]) {
      // The program's frames get their section and offset, which the map
      // names; a frame outside every section ends the table.
      const DWORD64 image = addresses[i] - bias;
      for (int j = 0; j < g_program.sectionCount && request.section == 0; ++j) {
        const SCachedSection& section = g_program.sections[j];
        if (image < section.address || image - section.address >= section.size) continue;
        request.section = section.number;
        request.offset = static_cast<std::uint32_t>(image - section.address);
      }
      if (request.section == 0) break;
    }
    request.address = static_cast<std::uint32_t>(addresses[i]);
    XxxCopyText(request.objectName, sizeof(request.objectName), BaseName(module));
    ++frames;
  }

  SXxxMapAddressList list{static_cast<std::uint32_t>(frames), requests};
  if (g_program.cached) map.Load(g_program.mapPath, list);

  for (int i = 0; i < frames; ++i) {
    const SXxxMapAddress& request = requests[i];
    if (!inProgram[i]) {
      put(sink, request.objectName);
      continue;
    }
    // The map marks decorated names with a '?'.
    const char* decorated = request.functionName[0] == '?' ? request.functionName + 1 : request.functionName;
    char function[1024] = {};
    if (decorated[0] != '\0') UnDecorateSymbolName(decorated, function, sizeof(function), UNDNAME_NAME_ONLY);
    // "%08x  %04x:%08x  %-30s  Line %4d + %3d bytes of %s  (%s)"
    line.Clear();
    line.AddHex(addresses[i], addresses[i] > 0xFFFFFFFFull ? 16 : 8);
    line.Add("  ");
    line.AddHex(request.section, 4);
    line.Add(":");
    line.AddHex(request.offset, 8);
    line.Add("  ");
    line.AddPadded(function, 30);
    line.Add("  Line ");
    line.AddDecimal(request.line, 4);
    line.Add(" + ");
    line.AddDecimal(static_cast<long long>(request.offset) - static_cast<long long>(request.lineOffset), 3);
    line.Add(" bytes of ");
    line.Add(request.sourceFile);
    line.Add("  (");
    line.Add(request.objectName);
    line.Add(")");
    put(sink, line.Text());
  }
  WriteRegisterLines(context, put, sink);
}

void LogLine(void*, const char* line) { XxxLog("%s", line); }

// The fault report's output: standard error and, when one is kept, the
// log file on disk (descriptor in context, -1 for none).
void FaultLine(void* context, const char* line) {
  const int file = *static_cast<int*>(context);
  for (int fd : {STDERR_FILENO, file}) {
    if (fd < 0) continue;
    WriteAll(fd, line, std::strlen(line));
    WriteAll(fd, "\r\n", 2);
  }
}

// Opens the log file on disk for a fault report and writes into it what the
// log holds so far (read without its lock: the process is ending). When the
// log was flushed already, its report is on disk and this one follows it.
int OpenDiskLogForFault() {
  if (g_szDiskLogPath[0] == '\0') return -1;
  CXxxLog& log = XxxStaticSystem().log;
  const bool flushed = log.flushed;
  const int file = open(g_szDiskLogPath, O_WRONLY | O_CREAT | O_CLOEXEC | (flushed ? O_APPEND : O_TRUNC), 0644);
  if (file < 0) return -1;
  for (const SXxxLogOutput* output = log.firstOutput; !flushed && output != nullptr; output = output->next) {
    if (std::strcmp(output->name, "Debug.log") != 0 || output->buffer.items == nullptr) continue;
    WriteAll(file, reinterpret_cast<const char*>(output->buffer.items), static_cast<size_t>(output->buffer.count));
  }
  return file;
}

// The log sink that keeps each log output as a file of its name in the
// folder given at start-up.
BYTE WriteLogOutputFile(void*, const char* name, const CXxxMemBlock& data, bool) {
  if (name == nullptr || g_szDiskLogFolder[0] == '\0') return 0;
  // Output names are file names: any folder part is dropped.
  const char* file = BaseName(name);
  if (file[0] == '\0' || std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) return 0;
  const std::string path = std::string(g_szDiskLogFolder) + "/" + file;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  const bool written = data.size == 0 || std::fwrite(data.data, 1, data.size, out) == data.size;
  return std::fclose(out) == 0 && written ? 1 : 0;
}

}  // namespace

const char* XxxGetDiskLogFolder() { return g_szDiskLogFolder; }

bool XxxKeepLogOnDisk(const char* folder) {
  char absolute[1024];
  if (folder == nullptr || folder[0] == '\0') {
    if (getcwd(absolute, sizeof(absolute)) == nullptr) return false;
    folder = absolute;
  }
  const size_t length = std::strlen(folder);
  if (length + 1 + std::strlen("Debug.log") >= sizeof(g_szDiskLogPath)) return false;
  XxxCopyText(g_szDiskLogFolder, sizeof(g_szDiskLogFolder), folder, length);
  XxxSnprintf(g_szDiskLogPath, sizeof(g_szDiskLogPath), "%s/Debug.log", g_szDiskLogFolder);
  return XxxAddLogSink(WriteLogOutputFile, nullptr);
}

bool XxxAddFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  if (listener == nullptr || g_nListeners == XXX_FATAL_LISTENER_MAX) return false;
  g_listeners[g_nListeners++] = listener;
  return true;
}

void XxxRemoveFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  for (int i = 0; i < g_nListeners; ++i) {
    if (g_listeners[i] != listener) continue;
    for (int j = i + 1; j < g_nListeners; ++j) g_listeners[j - 1] = g_listeners[j];
    g_listeners[--g_nListeners] = nullptr;
    return;
  }
}

void XxxFatalExceptionCallbacks(CXxxCException& exception) {
  for (int i = 0; i < g_nListeners; ++i) {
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
  if (exception.pointers != nullptr && exception.pointers->ContextRecord != nullptr) {
    try {
      CacheProgramImage();
      WriteContextFrames(*exception.pointers->ContextRecord, LogLine, nullptr);
    } catch (CXxxCException& e) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
             static_cast<unsigned>(e.code));
    }
  }
  XxxFatalExceptionCallbacks(exception);
  try {
    XxxFlushLog();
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

void XxxFatalFaultReport(DWORD code, int signal, siginfo_t* info, void* context) {
  // One report per process: a second thread that faults meanwhile waits
  // for the first to end the process.
  if (g_bFaultReporting.exchange(true)) {
    for (;;) pause();
  }
  g_bInFatalHandler = 1;
  int file = OpenDiskLogForFault();
  static CReportLine line;
  FaultLine(&file, "");
  line.Clear();
  line.Add("Fatal exception in ");
  line.Add(g_program.cached ? BaseName(g_program.path) : XxxProgramFileName());
  line.Add(": 0x");
  line.AddHex(code, 8);
  line.Add(": ");
  const char* name = XxxExceptionCodeName(code);
  if (name == nullptr) name = XxxStatusCodeText(code);
  line.Add(name != nullptr ? name : "Unknown error");
  FaultLine(&file, line.Text());
  if (context != nullptr) {
    CONTEXT registers;
    XxxContextFromSignal(context, &registers);
    WriteContextFrames(registers, FaultLine, &file);
  }
  if (file >= 0) close(file);
  (void)signal;
  (void)info;
}

void XxxInstallFatalReport() {
  // The program's sections and map path come from the file's header and
  // section table: a few kilobytes, however large the program.
  CacheProgramImage();
  g_pfnXxxFatalExceptionHandler = [](CXxxCException& exception) { XxxFatalExceptionReport(exception); };
  XxxSetFatalFaultHandler(XxxFatalFaultReport);
}
