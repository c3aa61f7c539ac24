#include "core/system/Registry.h"

#include "core/containers/XxxFormat.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Registry.h"

namespace {

// ERROR_MORE_DATA as the registry wrappers report it.
constexpr DWORD kRegMoreData = 0x80048004u;
// The longest REG_SZ that XxxRegGetBool accepts, terminator included.
constexpr DWORD kBoolTextMax = 16;

struct RootName {
  const char* name;
  HKEY key;
};

const RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
};

DWORD Fail(DWORD code) {
  SetLastError(code);
  return code;
}

// Errors of opening, deleting and reading.
DWORD MapReadError(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND) return Fail(XXX_E_FILENOTFOUND);
  if (error == ERROR_MORE_DATA) return Fail(kRegMoreData);
  return XxxResultFromWin32(error);
}

// Splits path into its root key and subkey; false for an unknown or too long
// root name.
bool SplitRegPath(const char* path, HKEY& root, const char*& subKey) {
  if (path == nullptr) return false;
  const char* slash = std::strchr(path, '\\');
  size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
  if (length == 0 || length > static_cast<size_t>(XXX_REG_MAX_ROOT_NAME)) return false;
  for (const RootName& entry : kRootNames) {
    if (std::strlen(entry.name) == length && strncasecmp(entry.name, path, length) == 0) {
      root = entry.key;
      subKey = slash != nullptr ? slash + 1 : "";
      return true;
    }
  }
  return false;
}

// An open key that closes itself.
class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // Opens with full access, and for reading when that is denied (unless
  // fullOnly). Answers 0 or the mapped failure.
  DWORD Open(const char* path, bool fullOnly) {
    HKEY root;
    const char* subKey;
    if (!SplitRegPath(path, root, subKey)) return Fail(XXX_E_BADROOTKEY);
    LSTATUS status = RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, &m_hKey);
    if (status == static_cast<LSTATUS>(ERROR_ACCESS_DENIED) && !fullOnly) {
      status = RegOpenKeyExA(root, subKey, 0, KEY_READ, &m_hKey);
    }
    if (status != 0) {
      m_hKey = nullptr;
      return MapReadError(static_cast<DWORD>(status));
    }
    return 0;
  }

  DWORD Set(const char* name, DWORD type, const void* data, DWORD size) {
    LSTATUS status = RegSetValueExA(m_hKey, name, 0, type, static_cast<const BYTE*>(data), size);
    return status == 0 ? 0 : XxxResultFromWin32(static_cast<DWORD>(status));
  }

  // Reads the type and the size, and the bytes when buffer is given.
  DWORD Query(const char* name, DWORD& type, void* buffer, DWORD& size) {
    LSTATUS status = RegQueryValueExA(m_hKey, name, nullptr, &type, static_cast<BYTE*>(buffer), &size);
    return status == 0 ? 0 : MapReadError(static_cast<DWORD>(status));
  }

  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey = nullptr;
};

DWORD SetValue(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  CRegKey key;
  DWORD result = key.Open(path, false);
  if (result != 0) return result;
  return key.Set(name, type, data, size);
}

}  // namespace

DWORD XxxRegCreateKey(const char* path) {
  HKEY root;
  const char* subKey;
  if (!SplitRegPath(path, root, subKey)) return Fail(XXX_E_BADROOTKEY);
  HKEY key = nullptr;
  DWORD disposition = 0;
  LSTATUS status = RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, &key, &disposition);
  if (status != 0) return XxxResultFromWin32(static_cast<DWORD>(status));
  RegCloseKey(key);
  return 0;
}

DWORD XxxRegDeleteKey(const char* path) {
  HKEY root;
  const char* subKey;
  if (!SplitRegPath(path, root, subKey)) return Fail(XXX_E_BADROOTKEY);
  LSTATUS status = RegDeleteKeyA(root, subKey);
  return status == 0 ? 0 : MapReadError(static_cast<DWORD>(status));
}

DWORD XxxRegDeleteValue(const char* path, const char* name) {
  CRegKey key;
  DWORD result = key.Open(path, true);
  if (result != 0) return result;
  LSTATUS status = RegDeleteValueA(key.Get(), name);
  return status == 0 ? 0 : MapReadError(static_cast<DWORD>(status));
}

DWORD XxxRegSetString(const char* path, const char* name, const char* text) {
  if (text == nullptr) text = "";
  return SetValue(path, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}

DWORD XxxRegSetDword(const char* path, const char* name, DWORD value) {
  return SetValue(path, name, REG_DWORD, &value, sizeof(value));
}

DWORD XxxRegSetBinary(const char* path, const char* name, const void* data, DWORD size) {
  return SetValue(path, name, REG_BINARY, data, size);
}

DWORD XxxRegSetBool(const char* path, const char* name, bool value) {
  return XxxRegSetString(path, name, value ? "true" : "false");
}

DWORD XxxRegGetSize(const char* path, const char* name) {
  CRegKey key;
  if (key.Open(path, false) != 0) return 0;
  DWORD type = 0;
  DWORD size = 0;
  if (key.Query(name, type, nullptr, size) != 0) return 0;
  return size;
}

DWORD XxxRegGetValueSize(const char* path, const char* name) { return XxxRegGetSize(path, name); }

namespace {

// Opens the key and reads the stored size of a value that must be of the
// wanted type and fit into size bytes.
DWORD OpenSizedValue(CRegKey& key, const char* path, const char* name, DWORD wantedType, DWORD size,
                     DWORD& stored) {
  DWORD result = key.Open(path, false);
  if (result != 0) return result;
  DWORD type = 0;
  stored = 0;
  result = key.Query(name, type, nullptr, stored);
  if (result != 0) return result;
  if (type != wantedType) return Fail(XXX_E_WIN32_INVALIDDATATYPE);
  if (stored > size) return Fail(kRegMoreData);
  return 0;
}

}  // namespace

DWORD XxxRegGetString(const char* path, const char* name, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return Fail(XXX_E_BADROOTKEY);
  buffer[0] = '\0';
  CRegKey key;
  DWORD stored = 0;
  DWORD result = OpenSizedValue(key, path, name, REG_SZ, size, stored);
  if (result != 0) return result;
  // The value is read whole into storage of its own size, so that no caller
  // size can overrun a buffer here.
  DWORD type = 0;
  std::vector<char> text(stored + 1, '\0');
  result = key.Query(name, type, text.data(), stored);
  if (result != 0) return result;
  if (type != REG_SZ) return Fail(XXX_E_WIN32_INVALIDDATATYPE);
  XxxCopyText(buffer, size, text.data(), strnlen(text.data(), stored));
  return 0;
}

DWORD XxxRegGetDword(const char* path, const char* name, DWORD* value) {
  if (value == nullptr) return Fail(XXX_E_BADROOTKEY);
  CRegKey key;
  DWORD result = key.Open(path, false);
  if (result != 0) return result;
  DWORD type = 0;
  DWORD read = 0;
  DWORD size = sizeof(read);
  result = key.Query(name, type, &read, size);
  if (result == kRegMoreData || (result == 0 && (type != REG_DWORD || size != sizeof(read)))) {
    return Fail(XXX_E_WIN32_INVALIDDATATYPE);
  }
  if (result != 0) return result;
  *value = read;
  return 0;
}

DWORD XxxRegGetBinary(const char* path, const char* name, void* buffer, DWORD size) {
  if (buffer == nullptr && size != 0) return Fail(XXX_E_BADROOTKEY);
  CRegKey key;
  DWORD stored = 0;
  DWORD result = OpenSizedValue(key, path, name, REG_BINARY, size, stored);
  if (result != 0) return result;
  DWORD type = 0;
  return key.Query(name, type, buffer, stored);
}

DWORD XxxRegGetBool(const char* path, const char* name, bool* value) {
  if (value == nullptr) return Fail(XXX_E_BADROOTKEY);
  CRegKey key;
  DWORD result = key.Open(path, false);
  if (result != 0) return result;
  char text[kBoolTextMax + 1] = {};
  DWORD type = 0;
  DWORD size = kBoolTextMax;
  result = key.Query(name, type, text, size);
  if (result == kRegMoreData || (result == 0 && type != REG_SZ)) {
    return Fail(XXX_E_WIN32_INVALIDDATATYPE);
  }
  if (result != 0) return result;
  if (strcasecmp(text, "true") == 0) {
    *value = true;
  } else if (strcasecmp(text, "false") == 0) {
    *value = false;
  } else {
    return Fail(XXX_E_WIN32_INVALIDDATATYPE);
  }
  return 0;
}
