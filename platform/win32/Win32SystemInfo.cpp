/*
 * Answers system queries from fixed values and one process-wide state, and starts the desktop's
 * opener. The version strings travel as one flat block: XxxSetProgramVersionStrings packs and
 * stores it, GetFileVersionInfoSizeA and GetFileVersionInfoA hand it out for the program's own
 * file, and VerQueryValueA parses the caller's copy without touching the state. The block and the
 * clipboard format table share one mutex, while the error mode is a separate atomic. Until strings
 * are set, the version calls report no record.
 */
#include "platform/win32/Win32SystemInfo.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Resources.h"

extern char** environ;

namespace {
namespace systeminfo {

std::atomic<UINT> g_ErrorMode{0};

// The version block: "VXXV", the whole size (DWORD), the count (DWORD),
// then each string's name and value, each ending in 0.
constexpr char kMagic[4] = {'V', 'X', 'X', 'V'};
constexpr char kQueryPrefix[] = "\\StringFileInfo\\040904b0\\";

struct SSystemState {
  std::mutex lock;
  // Empty means that there is no version record; otherwise 12 header bytes and then the strings.
  std::string block;
  std::map<std::string, UINT> formats;  // lower-case name
  // Goes up by one per new name: the first gets 0xC000, the second 0xC001.
  UINT nextFormat = 0xC000;
};

// The static pointer is initialised thread-safely on first use. As the object is not destroyed,
// calls made from other destructors or from threads still running at exit find a valid lock.
SSystemState& State() {
  static auto* state = new SSystemState;  // lives until the process ends
  return *state;
}

// Folds only A to Z, whatever the locale; other bytes, such as accented letters, stay as they are
// and still differ by case.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether the path names the program's own file.
bool IsProgramFile(LPCSTR file) {
  if (file == nullptr) return false;
  char own[4096] = "";
  if (GetModuleFileNameA(nullptr, own, sizeof own) == 0) return false;
  std::string resolved;
  XxxResolvePath(file, &resolved);
  std::string program;
  XxxResolvePath(own, &program);
  // Both sides were resolved the same way, so two spellings of one path can match. The test for
  // empty keeps two paths that both came out empty from counting as equal.
  return !resolved.empty() && resolved == program;
}

}  // namespace systeminfo
}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = 0;
  return TRUE;
}

UINT SetErrorMode(UINT mode) { return systeminfo::g_ErrorMode.exchange(mode); }

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  const int file = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return E_FAIL;
  unsigned char bytes[16];
  size_t have = 0;
  // A read may deliver fewer bytes than asked for, so the loop goes on at the offset reached. The
  // GUID is written after all 16 bytes are in, which leaves it untouched on failure.
  while (have < sizeof bytes) {
    const ssize_t got = read(file, bytes + have, sizeof bytes - have);
    if (got <= 0) {
      close(file);
      return E_FAIL;
    }
    have += static_cast<size_t>(got);
  }
  close(file);
  std::memcpy(guid, bytes, sizeof bytes);
  return S_OK;
}

void XxxSetProgramVersionStrings(const std::vector<std::pair<std::string, std::string>>& strings) {
  std::string body;
  for (const auto& [name, value] : strings) {
    body += name;
    body += '\0';
    body += value;
    body += '\0';
  }
  std::string block(systeminfo::kMagic, 4);
  // The size includes the 12 header bytes: one pair "A", "bc" makes a body of 2 + 3 = 5 bytes and
  // a size of 17, with a count of 1.
  const auto size = static_cast<DWORD>(12 + body.size());
  const auto count = static_cast<DWORD>(strings.size());
  block.append(reinterpret_cast<const char*>(&size), 4);
  block.append(reinterpret_cast<const char*>(&count), 4);
  block += body;
  systeminfo::SSystemState& state = systeminfo::State();
  std::lock_guard<std::mutex> guard(state.lock);
  // An empty list clears the record, so that the size query fails again, instead of storing a
  // block with a header alone.
  state.block = strings.empty() ? std::string() : block;
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  std::string block;
  {
    // The block is copied in a scope of its own, so that the lock is released before IsProgramFile
    // resolves paths.
    systeminfo::SSystemState& state = systeminfo::State();
    std::lock_guard<std::mutex> guard(state.lock);
    block = state.block;
  }
  if (block.empty() || !systeminfo::IsProgramFile(file)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  // Must run before the lock below is taken: it locks the same mutex, which is not recursive. It
  // has also set the last error when it answers 0.
  const DWORD needed = GetFileVersionInfoSizeA(file, nullptr);
  if (needed == 0) return FALSE;
  if (data == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  systeminfo::SSystemState& state = systeminfo::State();
  std::lock_guard<std::mutex> guard(state.lock);
  std::memcpy(data, state.block.data(), state.block.size());
  return TRUE;
}

// Walks the name and value pairs in order and returns the first match. The buffer must hold as
// many bytes as its size field says, and the pointer handed back is valid only as long as that
// buffer.
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  if (block == nullptr || subBlock == nullptr || value == nullptr || length == nullptr) return FALSE;
  const auto* bytes = static_cast<const char*>(block);
  if (std::memcmp(bytes, systeminfo::kMagic, 4) != 0) return FALSE;
  DWORD size = 0, count = 0;
  // Copied out with memcpy because the caller's buffer need not be aligned for a DWORD.
  std::memcpy(&size, bytes + 4, 4);
  std::memcpy(&count, bytes + 8, 4);
  const std::string path = systeminfo::Lower(subBlock);
  const std::string prefix = systeminfo::Lower(systeminfo::kQueryPrefix);
  if (path.compare(0, prefix.size(), prefix) != 0) return FALSE;
  const std::string wanted = path.substr(prefix.size());
  // Each name and value ends in 0 within the block's size.
  size_t at = 12;
  // For the pair "A", "bc" in a block of 17 bytes, at is 12, valueAt 14 and valueLength 2; the
  // reported length is 3 and the next at is 17. A string without its terminator inside the size
  // ends the search with FALSE.
  for (DWORD i = 0; i < count; ++i) {
    const void* nameEnd = at < size ? std::memchr(bytes + at, 0, size - at) : nullptr;
    if (nameEnd == nullptr) return FALSE;
    const size_t valueAt = static_cast<size_t>(static_cast<const char*>(nameEnd) - bytes) + 1;
    const void* valueEnd = valueAt < size ? std::memchr(bytes + valueAt, 0, size - valueAt) : nullptr;
    if (valueEnd == nullptr) return FALSE;
    const std::string name(bytes + at, valueAt - 1 - at);
    const size_t valueLength = static_cast<size_t>(static_cast<const char*>(valueEnd) - (bytes + valueAt));
    if (systeminfo::Lower(name) == wanted) {
      *value = const_cast<char*>(bytes + valueAt);
      *length = static_cast<UINT>(valueLength + 1);
      return TRUE;
    }
    at = valueAt + valueLength + 1;
  }
  return FALSE;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  systeminfo::SSystemState& state = systeminfo::State();
  // Held over both the lookup and the insertion, so two threads registering the same new name get
  // the same number.
  std::lock_guard<std::mutex> guard(state.lock);
  const std::string key = systeminfo::Lower(name);
  auto it = state.formats.find(key);
  if (it != state.formats.end()) return it->second;
  const UINT format = state.nextFormat++;
  state.formats[key] = format;
  return format;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  // The result is a number in the type of a handle: callers compare it with 32 and must not use it
  // as a module.
  const auto answer = [](INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); };
  if (verb != nullptr && strcasecmp(verb, "open") != 0) return answer(SE_ERR_NOASSOC);
  std::string path;
  const char* scheme = file;
  while (scheme != nullptr && ((*scheme >= 'a' && *scheme <= 'z') || (*scheme >= 'A' && *scheme <= 'Z'))) ++scheme;
  // A drive path such as "C:\a" stops the scan at the colon, fails the "://" test and is treated
  // as a file.
  if (file != nullptr && scheme != file && std::strncmp(scheme, "://", 3) == 0) {
    // A web address: only an encrypted one, or this computer's.
    path = file;
    const std::string local = "http://127.0.0.1";
    bool allowed = (path.compare(0, 8, "https://") == 0 && path.size() > 8) ||
                   (path.compare(0, local.size(), local) == 0 &&
                    (path.size() == local.size() || path[local.size()] == ':' || path[local.size()] == '/'));
    // Without the cast, bytes above 0x7F would be negative where char is signed and would count as
    // control bytes.
    for (const char c : path) allowed = allowed && static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
    if (!allowed) return answer(SE_ERR_ACCESSDENIED);
  } else if (file == nullptr || !XxxResolvePath(file, &path)) {
    return answer(SE_ERR_FNF);
  }
  char opener[] = "xdg-open";
  char* arguments[] = {opener, path.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, opener, nullptr, nullptr, arguments, environ) != 0) return answer(SE_ERR_NOASSOC);
  // The opener hands the file on and ends; it is not waited for here, but
  // reaped when it has ended so that it leaves no zombie.
  std::thread([child] {
    int status = 0;
    // Works on a copy of the process id, because ShellExecuteA may have returned by now.
    waitpid(child, &status, 0);
  }).detach();
  return answer(42);
}
