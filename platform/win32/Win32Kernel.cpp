/*
 * Carries out Win32 process, thread slot, module and file time calls with POSIX and the dynamic
 * loader. CreateProcessA spawns the program, enters its end event in a shared table and leaves a
 * detached thread waiting for it; that thread stores the exit code and then sets the event, and
 * GetExitCodeProcess reads the table under the same lock. GetModuleHandleA and ImageNtHeader both
 * walk the loaded images with VisitModule, the first by name and the second by start address, and
 * ImageNtHeader keeps what it finds. The time conversions work on their arguments alone, apart
 * from the local time zone.
 */
#include "platform/win32/Win32Kernel.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"

extern char** environ;

namespace {

constexpr ULONGLONG kFileTimeTo1970 = 116444736000000000ull;  // 100-ns units from 1601 to 1970
constexpr ULONGLONG kFileTimePerSecond = 10000000ull;

std::atomic<DWORD> g_dwPriorityClass{NORMAL_PRIORITY_CLASS};

bool IsPriorityClass(DWORD value) {
  switch (value) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
      return true;
    default:
      return false;
  }
}

HANDLE ProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

// Started programs by the handle of their end event.
struct SProcessTable {
  // Guards exitCodes, which watcher threads write while callers read.
  std::mutex lock;
  std::map<HANDLE, DWORD> exitCodes;
};
SProcessTable& Processes() {
  // Not a plain static object, because a detached watcher may still use the table while static
  // objects are destroyed at exit.
  static SProcessTable* table = new SProcessTable;  // lives until the process ends
  return *table;
}

// Quotes are dropped and only switch whether blanks split, so a "b c"d "" gives the three words a,
// b cd and an empty one. An unclosed quote runs to the end of the text, and null gives no words.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The module records of the loaded images, built once per base.
struct SModuleRecord {
  std::string path;
  bool isProgram;
  IMAGE_NT_HEADERS headers;
};

// The request and result of one walk over the images. Each walk needs a fresh one: first must
// start as true, and the header sums in record are added up from zero.
struct SKernelModuleSearch {
  std::uintptr_t base = 0;      // in: the image start to find (0: by name)
  const char* name = nullptr;   // in: the name to find
  std::uintptr_t found = 0;     // out
  SModuleRecord record{};
  bool first = true;
};

// The segment mapped from file offset 0 holds the start of the image. dlpi_addr is only the shift
// from the linked addresses: with a shift of 0 and p_vaddr 0x400000, the image starts at 0x400000.
std::uintptr_t ImageStart(const dl_phdr_info* info) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_offset == 0) return info->dlpi_addr + ph.p_vaddr;
  }
  return 0;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string LowerModuleName(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramPath() {
  char path[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Called by dl_iterate_phdr for each image; 0 continues the walk and 1 ends it, so the first match
// wins.
int VisitModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<SKernelModuleSearch*>(data);
  // The walk reports the program itself first, usually with an empty name, which is why its path
  // comes from ProgramPath.
  const bool isProgram = search->first;
  search->first = false;
  const std::uintptr_t start = ImageStart(info);
  std::string path = isProgram ? ProgramPath() : std::string(info->dlpi_name != nullptr ? info->dlpi_name : "");
  bool match;
  if (search->name == nullptr) {
    // With neither a name nor a base, the program is the one wanted.
    match = search->base != 0 ? start == search->base : isProgram;
  } else {
    std::string wanted = LowerModuleName(BaseName(search->name));
    std::string own = LowerModuleName(BaseName(path));
    // The name may leave out what follows a dot: libfoo finds libfoo.so.1 but not libfoobar.so,
    // since a dot must come right after it.
    match = !own.empty() && (own == wanted || own.rfind(wanted + ".", 0) == 0);
  }
  if (!match || start == 0) return 0;
  search->found = start;
  SModuleRecord& record = search->record;
  record.path = path;
  record.isProgram = isProgram;
  IMAGE_NT_HEADERS& headers = record.headers;
  headers.Signature = 0x00004550u;
  headers.FileHeader.Machine = 0x8664u;
  headers.FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | (isProgram ? 0 : IMAGE_FILE_DLL);
  headers.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    ++headers.FileHeader.NumberOfSections;
    if ((ph.p_flags & PF_X) != 0) {
      headers.OptionalHeader.SizeOfCode += static_cast<DWORD>(ph.p_filesz);
    } else {
      headers.OptionalHeader.SizeOfInitializedData += static_cast<DWORD>(ph.p_filesz);
      if ((ph.p_flags & PF_W) != 0) {
        // The part of a segment beyond its file content is zero-filled memory: p_memsz 0x3000 with
        // p_filesz 0x1000 adds 0x2000.
        headers.OptionalHeader.SizeOfUninitializedData += static_cast<DWORD>(ph.p_memsz - ph.p_filesz);
      }
    }
  }
  struct stat st {};
  // An image without a file that can be read by stat, such as the kernel's vdso, keeps a time
  // stamp of 0.
  if (!path.empty() && stat(path.c_str(), &st) == 0) headers.FileHeader.TimeDateStamp = static_cast<DWORD>(st.st_mtime);
  return 1;
}

}  // namespace

DWORD TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
  }
  return static_cast<DWORD>(key);
}

BOOL TlsFree(DWORD index) {
  if (index == TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(index)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  // An unset slot also reads as null, so the error is cleared to keep an older one from being
  // taken for a failure of this call.
  SetLastError(ERROR_SUCCESS);
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index == TLS_OUT_OF_INDEXES || pthread_setspecific(static_cast<pthread_key_t>(index), value) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

HANDLE GetCurrentProcess() { return ProcessPseudoHandle(); }

DWORD GetPriorityClass(HANDLE process) {
  if (process != ProcessPseudoHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return g_dwPriorityClass.load();
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  if (process != ProcessPseudoHandle() || !IsPriorityClass(priorityClass)) {
    // A wrong handle is reported ahead of a wrong class when both are bad.
    SetLastError(process != ProcessPseudoHandle() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_dwPriorityClass.store(priorityClass);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::vector<char> path(4096);
  // ERANGE means the path did not fit, so the buffer doubles from 4096 to 8192 and so on; other
  // errors end the call.
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    path.resize(path.size() * 2);
  }
  const DWORD length = static_cast<DWORD>(std::strlen(path.data()));
  // For a folder of 10 characters, size 10 returns 11 and copies nothing, while size 11 copies the
  // text with its terminator and returns 10.
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, path.data(), length + 1);
  return length;
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD, LPVOID environment, LPCSTR directory, STARTUPINFOA*, PROCESS_INFORMATION* processInfo) {
  std::vector<std::string> words = SplitWords(commandLine);
  // posix_spawn does not search PATH. The child changes folder before it loads the program, so a
  // relative program path is resolved against directory when one is given.
  std::string program = application != nullptr ? application : (words.empty() ? "" : words[0]);
  if (program.empty() || processInfo == nullptr) {
    SetLastError(program.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With no command line the program still gets its own name as argv[0].
  if (words.empty()) words.push_back(program);
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not change until the spawn has
  // returned.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (environment != nullptr) {
    // Each step skips one text and its terminator, and an empty text ends the block: A=1, B=2 and
    // then an empty text give two variables.
    for (const char* p = static_cast<const char*>(environment); *p != '\0'; p += std::strlen(p) + 1) variables.emplace_back(p);
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (directory != nullptr) posix_spawn_file_actions_addchdir_np(&actions, directory);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                          environment != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error code instead of setting errno.
  if (error != 0) {
    SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : error == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The end event has a name of its own so that the watcher holds a handle of
  // its own to it, whatever the caller does with hProcess.
  static std::atomic<unsigned> s_nextProcess{0};
  char name[64];
  // The counter keeps event names apart when the system gives a later program the same pid.
  std::snprintf(name, sizeof(name), "XxxProcessEnd.%d.%u", static_cast<int>(pid), s_nextProcess.fetch_add(1));
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, name);
  HANDLE watcherHandle = CreateEventA(nullptr, TRUE, FALSE, name);
  {
    SProcessTable& table = Processes();
    std::lock_guard<std::mutex> guard(table.lock);
    // Entered before the watcher starts, because the watcher only updates an entry it finds; a
    // program that ends at once would otherwise lose its exit code.
    table.exitCodes[ended] = STILL_ACTIVE;
  }
  std::thread([pid, ended, watcherHandle] {
    int status = 0;
    // Waits again only after an interrupting signal; a successful wait also clears the ended child
    // from the system's process list.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that exits with 3 reports 3, while one ended by a signal has no exit status and
    // gets the fixed code.
    const DWORD code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 0xC0000005u;
    {
      SProcessTable& table = Processes();
      std::lock_guard<std::mutex> guard(table.lock);
      auto it = table.exitCodes.find(ended);
      if (it != table.exitCodes.end()) it->second = code;
    }
    // Set after the code is stored, so a caller woken by hProcess does not still read
    // STILL_ACTIVE.
    SetEvent(watcherHandle);
    CloseHandle(watcherHandle);
  }).detach();
  processInfo->hProcess = ended;
  processInfo->hThread = nullptr;
  processInfo->dwProcessId = static_cast<DWORD>(pid);
  processInfo->dwThreadId = 0;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  SProcessTable& table = Processes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.exitCodes.find(process);
  // A handle that is not in the table, such as the pseudo handle of this process, has no exit code
  // here.
  if (it == table.exitCodes.end() || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = it->second;
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  SKernelModuleSearch search;
  // A null name leaves both search fields unset, which VisitModule answers with the program.
  search.name = name;
  dl_iterate_phdr(&VisitModule, &search);
  if (search.found == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(search.found);
}

SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T size) {
  if (info == nullptr || size < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(info, 0, sizeof(*info));
  // Rounds down to the start of a 4096-byte page, so 0x12345 gives 0x12000. The region reported is
  // that one page, however far the mapping reaches.
  const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) & ~static_cast<std::uintptr_t>(4095);
  info->BaseAddress = reinterpret_cast<LPVOID>(page);
  info->RegionSize = 4096;
  Dl_info dl{};
  if (address != nullptr && dladdr(address, &dl) != 0) info->AllocationBase = dl.dli_fbase;
  return sizeof(MEMORY_BASIC_INFORMATION);
}

const IMAGE_NT_HEADERS* ImageNtHeader(HMODULE base) {
  static std::mutex* lock = new std::mutex;
  // Map nodes do not move when others are added, so the header pointers handed out stay valid as
  // the map grows.
  static auto* records = new std::map<std::uintptr_t, SModuleRecord>;
  std::lock_guard<std::mutex> guard(*lock);
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(base);
  auto it = records->find(key);
  if (it != records->end()) return &it->second.headers;
  SKernelModuleSearch search;
  search.base = key;
  // Zero has to be refused before the walk, since VisitModule would take it as a request for the
  // program.
  if (key == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dl_iterate_phdr(&VisitModule, &search);
  if (search.found == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &records->emplace(key, search.record).first->second.headers;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (utc == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG value = (static_cast<ULONGLONG>(utc->dwHighDateTime) << 32) | utc->dwLowDateTime;
  // Times before 1970 use the zone offset that applied at the start of 1970.
  time_t seconds = value >= kFileTimeTo1970 ? static_cast<time_t>((value - kFileTimeTo1970) / kFileTimePerSecond)
                                            : 0;
  tm parts{};
  localtime_r(&seconds, &parts);
  // tm_gmtoff is the offset at that moment, daylight saving included, in seconds east of UTC: 3600
  // adds 36000000000 units.
  const LONGLONG offset = static_cast<LONGLONG>(parts.tm_gmtoff) * static_cast<LONGLONG>(kFileTimePerSecond);
  const ULONGLONG shifted = static_cast<ULONGLONG>(static_cast<LONGLONG>(value) + offset);
  local->dwLowDateTime = static_cast<DWORD>(shifted);
  local->dwHighDateTime = static_cast<DWORD>(shifted >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* systemTime) {
  if (time == nullptr || systemTime == nullptr || (time->dwHighDateTime & 0x80000000u) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG value = (static_cast<ULONGLONG>(time->dwHighDateTime) << 32) | time->dwLowDateTime;
  // The subtraction is signed, so earlier dates become negative seconds: a value of 0 gives
  // -11644473600, the start of 1601. Dividing first rounds down, which keeps the milliseconds
  // positive before 1970 too.
  const LONGLONG since1970 = static_cast<LONGLONG>(value / kFileTimePerSecond) -
                             static_cast<LONGLONG>(kFileTimeTo1970 / kFileTimePerSecond);
  time_t seconds = static_cast<time_t>(since1970);
  tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Weekdays start
  // with Sunday as 0 on both sides and need no shift.
  systemTime->wYear = static_cast<WORD>(parts.tm_year + 1900);
  systemTime->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  systemTime->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  systemTime->wDay = static_cast<WORD>(parts.tm_mday);
  systemTime->wHour = static_cast<WORD>(parts.tm_hour);
  systemTime->wMinute = static_cast<WORD>(parts.tm_min);
  systemTime->wSecond = static_cast<WORD>(parts.tm_sec);
  // One millisecond is 10000 units: 12345678 gives 1234, of which 234 remain beside the full
  // second.
  systemTime->wMilliseconds = static_cast<WORD>((value / 10000u) % 1000u);
  return TRUE;
}
