#include "platform/win32/Win32Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32UserFolders.h"

// Store file format (text, one record a line):
//   "VornaRegistry 1"                    first line
//   "K <path>"                           a key; <path> is its subkey path below
//                                        the root ("" for the root itself)
//   "V <type> =<name> <hex data>"        a value of the key above it
// Paths and names are escaped: bytes up to 0x20, '%' and from 0x7F on as %XX.

namespace {

constexpr const char* kStoreMagic = "VornaRegistry 1";
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

struct RootInfo {
  ULONG_PTR value;
  const char* fileName;
};

constexpr RootInfo kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT.reg"},   {0x80000001u, "HKEY_CURRENT_USER.reg"},
    {0x80000002u, "HKEY_LOCAL_MACHINE.reg"},  {0x80000003u, "HKEY_USERS.reg"},
    {0x80000005u, "HKEY_CURRENT_CONFIG.reg"},
};
constexpr int kMachineRoot = 2;

std::string Lower(const std::string& text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
  std::map<std::string, Value> values;                   // by lower-case name

  Key* Child(const std::string& childName) {
    auto it = children.find(Lower(childName));
    return it == children.end() ? nullptr : it->second.get();
  }
};

struct OpenKey {
  int root;
  std::vector<std::string> path;
  REGSAM access;
};

std::mutex g_lock;
std::set<OpenKey*> g_openKeys;
std::atomic<bool> g_machineWritable{false};
// The machine root's defaults as an installer would write them: a store
// file beside the program, read under the user's own machine store.
std::string g_machineDefaults;

DWORD RegistryErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_BADDB;
  }
}

std::string StoreFolder() {
  std::string base = XxxXdgFolder("XDG_CONFIG_HOME", ".config");
  if (base.empty()) base = "/tmp/.config";
  return base + "/vorna/registry";
}

DWORD MakeFolders(const std::string& folder) {
  const int error = XxxMakeFolders(folder, 0700);
  return error == 0 ? ERROR_SUCCESS : RegistryErrorFromErrno(error);
}

void AppendEscaped(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (c <= 0x20 || c == '%' || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool DecodeHex(const std::string& text, std::vector<BYTE>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]);
    int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

std::vector<std::string> SplitPath(const char* path) {
  std::vector<std::string> parts;
  if (path == nullptr) return parts;
  std::string current;
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return parts;
}

bool ValidPath(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part.size() > kMaxKeyNameLength) return false;
  }
  return true;
}

// Loaded tree of one root; the whole store file is read on every operation so
// that every open handle sees what others wrote.
class Store {
 public:
  explicit Store(int root) : root_(root) { tree_.reset(new Key()); }

  std::string FilePath() const { return StoreFolder() + "/" + kRoots[root_].fileName; }

  // The machine root first takes its defaults (a defaults file that cannot
  // be read adds nothing), then the user's store over them.
  DWORD Load() {
    if (root_ == kMachineRoot && !g_machineDefaults.empty()) {
      std::string content;
      if (ReadFile(g_machineDefaults, content) == ERROR_SUCCESS && !Parse(content)) tree_.reset(new Key());
    }
    std::string content;
    const DWORD err = ReadFile(FilePath(), content);
    if (err != ERROR_SUCCESS) return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
    return Parse(content) ? ERROR_SUCCESS : ERROR_BADDB;
  }

  static DWORD ReadFile(const std::string& path, std::string& content) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : RegistryErrorFromErrno(errno);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, n);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    return readError ? ERROR_BADDB : ERROR_SUCCESS;
  }

  DWORD Save() const {
    std::string text(kStoreMagic);
    text += '\n';
    std::vector<std::string> path;
    Write(*tree_, path, text);

    std::string folder = StoreFolder();
    DWORD err = MakeFolders(folder);
    if (err != ERROR_SUCCESS) return err;
    std::string target = FilePath();
    std::string temp = target + "." + std::to_string(getpid()) + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return RegistryErrorFromErrno(errno);
    size_t done = 0;
    while (done < text.size()) {
      ssize_t w = write(fd, text.data() + done, text.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        close(fd);
        unlink(temp.c_str());
        return RegistryErrorFromErrno(e);
      }
      done += static_cast<size_t>(w);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
      int e = errno;
      unlink(temp.c_str());
      return RegistryErrorFromErrno(e);
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
      int e = errno;
      unlink(temp.c_str());
      return RegistryErrorFromErrno(e);
    }
    return ERROR_SUCCESS;
  }

  Key* Find(const std::vector<std::string>& path) {
    Key* key = tree_.get();
    for (const std::string& part : path) {
      key = key->Child(part);
      if (key == nullptr) return nullptr;
    }
    return key;
  }

  Key* Create(const std::vector<std::string>& path, bool& created) {
    Key* key = tree_.get();
    created = false;
    for (const std::string& part : path) {
      Key* child = key->Child(part);
      if (child == nullptr) {
        auto node = std::make_unique<Key>();
        node->name = part;
        child = node.get();
        key->children[Lower(part)] = std::move(node);
        created = true;
      }
      key = child;
    }
    return key;
  }

 private:
  static void Write(const Key& key, std::vector<std::string>& path, std::string& out) {
    out += "K ";
    for (size_t i = 0; i < path.size(); ++i) {
      if (i > 0) out += '\\';
      AppendEscaped(out, path[i]);
    }
    out += '\n';
    static const char kHex[] = "0123456789abcdef";
    for (const auto& entry : key.values) {
      const Value& value = entry.second;
      out += "V " + std::to_string(value.type) + " =";
      AppendEscaped(out, value.name);
      out += ' ';
      for (BYTE b : value.data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      out += '\n';
    }
    for (const auto& entry : key.children) {
      path.push_back(entry.second->name);
      Write(*entry.second, path, out);
      path.pop_back();
    }
  }

  bool Parse(const std::string& content) {
    size_t pos = 0;
    bool first = true;
    Key* current = nullptr;
    while (pos < content.size()) {
      size_t end = content.find('\n', pos);
      if (end == std::string::npos) end = content.size();
      std::string line = content.substr(pos, end - pos);
      pos = end + 1;
      if (first) {
        if (line != kStoreMagic) return false;
        first = false;
        continue;
      }
      if (line.empty()) continue;
      if (line.size() < 2 || line[1] != ' ') return false;
      if (line[0] == 'K') {
        std::string path;
        if (!Unescape(line.substr(2), path)) return false;
        std::vector<std::string> parts = SplitPath(path.c_str());
        if (!ValidPath(parts)) return false;
        bool created;
        current = Create(parts, created);
      } else if (line[0] == 'V') {
        if (current == nullptr) return false;
        size_t typeEnd = line.find(' ', 2);
        if (typeEnd == std::string::npos || typeEnd == 2) return false;
        size_t nameEnd = line.find(' ', typeEnd + 1);
        if (nameEnd == std::string::npos || line[typeEnd + 1] != '=') return false;
        std::string typeText = line.substr(2, typeEnd - 2);
        if (typeText.find_first_not_of("0123456789") != std::string::npos || typeText.size() > 9) {
          return false;
        }
        Value value;
        value.type = static_cast<DWORD>(std::strtoul(typeText.c_str(), nullptr, 10));
        if (!Unescape(line.substr(typeEnd + 2, nameEnd - typeEnd - 2), value.name)) return false;
        if (value.name.size() > kMaxValueNameLength) return false;
        if (!DecodeHex(line.substr(nameEnd + 1), value.data)) return false;
        current->values[Lower(value.name)] = std::move(value);
      } else {
        return false;
      }
    }
    return !first || content.empty();
  }

  int root_;
  std::unique_ptr<Key> tree_;
};

int RootIndex(HKEY key) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(key);
  for (int i = 0; i < static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0])); ++i) {
    if (kRoots[i].value == value) return i;
  }
  return -1;
}

REGSAM RootAccess(int root) {
  return (root == kMachineRoot && !g_machineWritable.load()) ? KEY_READ : KEY_ALL_ACCESS;
}

// Resolves a handle to its root and path (caller holds g_lock).
bool Resolve(HKEY key, int& root, std::vector<std::string>& path, REGSAM& access) {
  int index = RootIndex(key);
  if (index >= 0) {
    root = index;
    path.clear();
    access = RootAccess(index);
    return true;
  }
  OpenKey* open = static_cast<OpenKey*>(key);
  if (g_openKeys.count(open) == 0) return false;
  root = open->root;
  path = open->path;
  access = open->access;
  return true;
}

bool WantsWrite(REGSAM desired) { return (desired & kWriteRights) != 0; }

LSTATUS Finish(DWORD error) {
  SetLastError(error);
  return static_cast<LSTATUS>(error);
}

HKEY NewHandle(int root, std::vector<std::string> path, REGSAM desired) {
  OpenKey* open = new OpenKey{root, std::move(path), desired == 0 ? KEY_READ : desired};
  g_openKeys.insert(open);
  return open;
}

// Keeps other processes (the game and the editor share the store) out of
// the store folder from loading a store to saving it again, so that no
// process writes back a store that misses what another one wrote meanwhile.
// Readers take no lock: a store file is only ever replaced whole (rename).
class StoreWriteLock {
 public:
  StoreWriteLock() = default;
  StoreWriteLock(const StoreWriteLock&) = delete;
  StoreWriteLock& operator=(const StoreWriteLock&) = delete;
  ~StoreWriteLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }

  DWORD Acquire() {
    const std::string folder = StoreFolder();
    DWORD err = MakeFolders(folder);
    if (err != ERROR_SUCCESS) return err;
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return RegistryErrorFromErrno(errno);
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      close(fd_);
      fd_ = -1;
      return RegistryErrorFromErrno(e);
    }
    return ERROR_SUCCESS;
  }

 private:
  int fd_ = -1;
};

// A key named by (handle, subKey) in a freshly loaded store.
struct Located {
  StoreWriteLock lock;  // held by operations that change the store
  std::unique_ptr<Store> store;
  int root = 0;
  std::vector<std::string> path;
  REGSAM access = 0;
};

enum class Use { kRead, kChange };

// Opens the key named by (key, subKey) in a freshly loaded store. For a
// change the store stays locked against other processes until at goes.
DWORD Locate(HKEY key, LPCSTR subKey, Located& at, Use use) {
  if (!Resolve(key, at.root, at.path, at.access)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> more = SplitPath(subKey);
  if (!ValidPath(more)) return ERROR_INVALID_PARAMETER;
  at.path.insert(at.path.end(), more.begin(), more.end());
  if (use == Use::kChange) {
    const DWORD err = at.lock.Acquire();
    if (err != ERROR_SUCCESS) return err;
  }
  at.store = std::make_unique<Store>(at.root);
  return at.store->Load();
}

// The key an open handle names, for an operation on its values that needs
// the given right from both the handle and the root.
DWORD LocateForValues(HKEY key, REGSAM needed, Located& at, Key*& target) {
  DWORD err = Locate(key, nullptr, at, needed == KEY_QUERY_VALUE ? Use::kRead : Use::kChange);
  if (err != ERROR_SUCCESS) return err;
  if ((at.access & needed) == 0 || (RootAccess(at.root) & needed) == 0) return ERROR_ACCESS_DENIED;
  target = at.store->Find(at.path);
  return target == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  if (result == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  DWORD err = Locate(key, subKey, at, Use::kRead);
  if (err != ERROR_SUCCESS) return Finish(err);
  if (WantsWrite(desired) && (RootAccess(at.root) & KEY_SET_VALUE) == 0) {
    return Finish(ERROR_ACCESS_DENIED);
  }
  if (at.store->Find(at.path) == nullptr) return Finish(ERROR_FILE_NOT_FOUND);
  *result = NewHandle(at.root, std::move(at.path), desired);
  return Finish(ERROR_SUCCESS);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition) {
  if (result == nullptr || options != REG_OPTION_NON_VOLATILE) {
    return Finish(ERROR_INVALID_PARAMETER);
  }
  *result = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  DWORD err = Locate(key, subKey, at, Use::kChange);
  if (err != ERROR_SUCCESS) return Finish(err);
  bool exists = at.store->Find(at.path) != nullptr;
  if ((!exists || WantsWrite(desired)) && (RootAccess(at.root) & KEY_CREATE_SUB_KEY) == 0) {
    return Finish(ERROR_ACCESS_DENIED);
  }
  if (!exists) {
    if ((at.access & KEY_CREATE_SUB_KEY) == 0) return Finish(ERROR_ACCESS_DENIED);
    bool created;
    at.store->Create(at.path, created);
    err = at.store->Save();
    if (err != ERROR_SUCCESS) return Finish(err);
  }
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(at.root, std::move(at.path), desired);
  return Finish(ERROR_SUCCESS);
}

LSTATUS RegCloseKey(HKEY key) {
  if (RootIndex(key) >= 0) return Finish(ERROR_SUCCESS);
  std::lock_guard<std::mutex> guard(g_lock);
  OpenKey* open = static_cast<OpenKey*>(key);
  if (g_openKeys.erase(open) == 0) return Finish(ERROR_INVALID_HANDLE);
  delete open;
  return Finish(ERROR_SUCCESS);
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (subKey == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  DWORD err = Locate(key, subKey, at, Use::kChange);
  if (err != ERROR_SUCCESS) return Finish(err);
  if (at.path.empty()) return Finish(ERROR_ACCESS_DENIED);  // a root is never deleted
  if ((RootAccess(at.root) & KEY_SET_VALUE) == 0) return Finish(ERROR_ACCESS_DENIED);
  Key* target = at.store->Find(at.path);
  if (target == nullptr) return Finish(ERROR_FILE_NOT_FOUND);
  if (!target->children.empty()) return Finish(ERROR_ACCESS_DENIED);
  std::string last = at.path.back();
  at.path.pop_back();
  at.store->Find(at.path)->children.erase(Lower(last));
  return Finish(at.store->Save());
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  if (data != nullptr && dataSize == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  Key* target = nullptr;
  DWORD err = LocateForValues(key, KEY_QUERY_VALUE, at, target);
  if (err != ERROR_SUCCESS) return Finish(err);
  auto it = target->values.find(Lower(valueName != nullptr ? valueName : ""));
  if (it == target->values.end()) return Finish(ERROR_FILE_NOT_FOUND);
  const Value& value = it->second;
  DWORD size = static_cast<DWORD>(value.data.size());
  if (type != nullptr) *type = value.type;
  if (data == nullptr) {
    if (dataSize != nullptr) *dataSize = size;
    return Finish(ERROR_SUCCESS);
  }
  if (*dataSize < size) {
    *dataSize = size;
    return Finish(ERROR_MORE_DATA);
  }
  if (size > 0) std::memcpy(data, value.data.data(), size);
  *dataSize = size;
  return Finish(ERROR_SUCCESS);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  if (data == nullptr && dataSize != 0) return Finish(ERROR_INVALID_PARAMETER);
  std::string name = valueName != nullptr ? valueName : "";
  if (name.size() > kMaxValueNameLength) return Finish(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  Key* target = nullptr;
  DWORD err = LocateForValues(key, KEY_SET_VALUE, at, target);
  if (err != ERROR_SUCCESS) return Finish(err);
  Value value;
  value.name = name;
  value.type = type;
  if (dataSize > 0) value.data.assign(data, data + dataSize);
  target->values[Lower(name)] = std::move(value);
  return Finish(at.store->Save());
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  if (valueName == nullptr || valueNameSize == nullptr || (data != nullptr && dataSize == nullptr)) {
    return Finish(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  Key* target = nullptr;
  DWORD err = LocateForValues(key, KEY_QUERY_VALUE, at, target);
  if (err != ERROR_SUCCESS) return Finish(err);
  // The values lie in the order of their names without regard to case.
  if (index >= target->values.size()) return Finish(ERROR_NO_MORE_ITEMS);
  auto it = target->values.begin();
  std::advance(it, index);
  const Value& value = it->second;
  const DWORD nameLength = static_cast<DWORD>(value.name.size());
  const DWORD size = static_cast<DWORD>(value.data.size());
  // The name's buffer counts its terminator; nothing is written past either buffer.
  if (*valueNameSize <= nameLength || (data != nullptr && *dataSize < size)) {
    if (data != nullptr && *dataSize < size) *dataSize = size;
    return Finish(ERROR_MORE_DATA);
  }
  std::memcpy(valueName, value.name.data(), nameLength);
  valueName[nameLength] = 0;
  *valueNameSize = nameLength;
  if (type != nullptr) *type = value.type;
  if (data != nullptr && size > 0) std::memcpy(data, value.data.data(), size);
  if (dataSize != nullptr) *dataSize = size;
  return Finish(ERROR_SUCCESS);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  std::lock_guard<std::mutex> guard(g_lock);
  Located at;
  Key* target = nullptr;
  DWORD err = LocateForValues(key, KEY_SET_VALUE, at, target);
  if (err != ERROR_SUCCESS) return Finish(err);
  if (target->values.erase(Lower(valueName != nullptr ? valueName : "")) == 0) {
    return Finish(ERROR_FILE_NOT_FOUND);
  }
  return Finish(at.store->Save());
}

void RegSetMachineWritable(BOOL writable) { g_machineWritable.store(writable != FALSE); }

BOOL RegIsMachineWritable() { return g_machineWritable.load() ? TRUE : FALSE; }

void RegSetMachineDefaults(LPCSTR file) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_machineDefaults = file != nullptr ? file : "";
}

DWORD RegGetStoreFolder(char* buffer, DWORD size) {
  std::string folder = StoreFolder();
  if (buffer == nullptr || folder.size() + 1 > size) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}
