#include "core/system/Paths.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/TextUtilities.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32FileSearch.h"

namespace {

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

bool EndsWithSeparator(const char* text) {
  size_t n = std::strlen(text);
  return n > 0 && XxxIsPathSeparator(text[n - 1]);
}

bool IsBlankByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x80;
}

// folder + (a separator unless it ends with one) + name.
CXxxString Join(const char* folder, const char* name) {
  CXxxString out(folder);
  if (!EndsWithSeparator(folder)) out.Append("\\", 1);
  out.Append(name, Length(name));
  return out;
}

// The searched form of a file name: the extension removed, a decimal tag
// "{digits}" at the end cut at its brace, the extension put back.
CXxxString WithoutNumberTag(const char* name) {
  const char* ext = XxxPathExtension(name);
  int stem = ext != nullptr ? static_cast<int>(ext - name) - 1 : Length(name);
  int cut = stem;
  if (stem > 0 && name[stem - 1] == '}') {
    int i = stem - 2;
    while (i >= 0 && name[i] >= '0' && name[i] <= '9') --i;
    if (i >= 0 && i < stem - 2 && name[i] == '{') cut = i;
  }
  CXxxString out(name, cut);
  if (ext != nullptr) {
    out.Append(".", 1);
    out.Append(ext, Length(ext));
  }
  return out;
}

bool FindIn(const CXxxString& folder, const char* searched, const CXxxString& normalised,
            PFNXXXFINDFILESCALLBACK callback, void* userData, bool ignoreNumberTag) {
  CXxxString pattern = Join(folder, "*.*");
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool result = true;
  do {
    if (data.cFileName[0] == '.') continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CXxxString sub = Join(folder, data.cFileName);
      sub.Append("\\", 1);
      if (!FindIn(sub, searched, normalised, callback, userData, ignoreNumberTag)) {
        result = false;
        break;
      }
      continue;
    }
    bool match = strcasecmp(data.cFileName, searched) == 0 ||
                 (ignoreNumberTag && strcasecmp(WithoutNumberTag(data.cFileName), normalised) == 0);
    if (match && !callback(Join(folder, data.cFileName), userData)) {
      result = false;
      break;
    }
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return result;
}

bool IsOnlyBlanks(const char* text) {
  text = XxxSkipBlanks(text);
  return text == nullptr || *text == '\0';
}

}  // namespace

const char* XxxPathFileName(const char* path) {
  if (path == nullptr) return nullptr;
  const char* file = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (XxxIsPathSeparator(*p)) file = p + 1;
  }
  return file;
}

const char* XxxPathExtension(const char* path) {
  const char* file = XxxPathFileName(path);
  if (file == nullptr) return nullptr;
  const char* dot = std::strrchr(file, '.');
  return dot != nullptr ? dot + 1 : nullptr;
}

int XxxPathGetExtension(const char* path, char* buffer, int size) {
  if (path == nullptr) return -1;
  const char* ext = XxxPathExtension(path);
  if (ext != nullptr && *ext != '\0') {
    if (buffer != nullptr && size > 0) XxxFormat(buffer, size, "%s", ext);
    return Length(ext);
  }
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  const char* file = XxxPathFileName(path);
  return file == path ? 0 : static_cast<int>(file - path) - 1;
}

void XxxPathRemoveExtension(char* buffer) {
  char* ext = const_cast<char*>(XxxPathExtension(buffer));
  if (ext != nullptr) ext[-1] = '\0';
}

void XxxPathSetExtension(char* buffer, int size, const char* ext) {
  if (buffer == nullptr || size <= 0) return;
  XxxPathRemoveExtension(buffer);
  CXxxString rest(buffer);
  XxxFormat(buffer, size, "%s.%s", rest.GetText(), ext != nullptr ? ext : "");
}

void XxxPathReplaceExtension(char* buffer, int size, const char* ext) {
  if (buffer == nullptr || size <= 0) return;
  if (ext == nullptr) ext = "";
  char* current = const_cast<char*>(XxxPathExtension(buffer));
  if (current != nullptr) {
    int offset = static_cast<int>(current - buffer);
    if (offset < size) XxxFormat(current, size - offset, "%s", ext);
    return;
  }
  int length = Length(buffer);
  if (length < size - 1) XxxFormat(buffer + length, size - length, ".%s", ext);
}

void XxxPathRemoveFileName(char* buffer) {
  if (buffer == nullptr) return;
  const char* file = XxxPathFileName(buffer);
  buffer[file - buffer] = '\0';
}

void XxxPathGetFolder(const char* path, char* dst, int dstSize) {
  if (dst == nullptr || dstSize <= 0) return;
  dst[0] = '\0';
  if (path == nullptr) return;
  int length = static_cast<int>(XxxPathFileName(path) - path);
  if (length > dstSize - 1) length = dstSize - 1;
  std::memcpy(dst, path, static_cast<size_t>(length));
  dst[length] = '\0';
}

void XxxPathStripTrailingSeparators(char* buffer) {
  if (buffer == nullptr) return;
  int i = Length(buffer);
  while (i > 0 && IsBlankByte(buffer[i - 1])) --i;
  if (i == 0) {
    buffer[0] = '\0';
    return;
  }
  if (!XxxIsPathSeparator(buffer[i - 1])) return;
  while (i > 0 && (XxxIsPathSeparator(buffer[i - 1]) || IsBlankByte(buffer[i - 1]))) {
    if (XxxIsPathSeparator(buffer[i - 1])) {
      --i;
    } else {
      // Blanks between separators: cut after the last name only.
      int j = i;
      while (j > 0 && IsBlankByte(buffer[j - 1])) --j;
      if (j > 0 && !XxxIsPathSeparator(buffer[j - 1])) break;
      i = j;
    }
  }
  buffer[i] = '\0';
}

bool XxxPathMakeRelative(char* buffer, const char* base) {
  if (buffer == nullptr || base == nullptr) return false;
  int baseLength = Length(base);
  for (int i = 0; i < baseLength; ++i) {
    char a = buffer[i];
    char b = base[i];
    if (a == '\0') return false;
    if (a != b && !(XxxIsPathSeparator(a) && XxxIsPathSeparator(b))) return false;
  }
  const char* rest = buffer + baseLength;
  CXxxString result;
  if (baseLength > 0 && XxxIsPathSeparator(base[baseLength - 1])) {
    result = CXxxString(".\\");
  } else if (XxxIsPathSeparator(*rest)) {
    result = CXxxString(".");
  } else {
    return false;
  }
  result.Append(rest, Length(rest));
  if (result.GetLength() > Length(buffer)) return false;
  std::memcpy(buffer, result.GetText(), static_cast<size_t>(result.GetLength()) + 1);
  return true;
}

CXxxString XxxPathMakeAbsolute(const char* path, const char* base) {
  path = XxxSkipBlanks(path);
  if (path == nullptr) return CXxxString();
  if (*path != '.' || base == nullptr) return CXxxString(path);
  CXxxString result(base);
  const char* rest = path + 1;
  if (EndsWithSeparator(base) && *rest != '\0') ++rest;
  result.Append(rest, Length(rest));
  return result;
}

bool XxxIsDirectory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool XxxFileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

DWORD XxxCreatePath(const char* path) {
  if (path == nullptr) return XxxResultFromWin32(ERROR_FILE_NOT_FOUND);
  std::vector<char> copy(path, path + std::strlen(path) + 1);
  XxxPathStripTrailingSeparators(copy.data());
  CXxxString text(copy.data());
  if (text.IsEmpty()) {
    SetLastError(XXX_E_FILENOTFOUND);
    return XXX_E_FILENOTFOUND;
  }
  if (XxxIsDirectory(text) || CreateDirectoryA(text, nullptr)) return XXX_OK;
  DWORD error = GetLastError();
  if (error != ERROR_PATH_NOT_FOUND) return XxxResultFromWin32(error);
  // Walk back to the first existing folder, remembering each missing level.
  int cuts[256];
  int levels = 0;
  int end = text.GetLength();
  for (int i = end - 1; i > 0; --i) {
    if (!XxxIsPathSeparator(text[i]) || XxxIsPathSeparator(text[i - 1])) continue;
    CXxxString prefix(text.GetText(), i);
    if (XxxIsDirectory(prefix)) break;
    if (levels == static_cast<int>(sizeof(cuts) / sizeof(cuts[0]))) break;
    cuts[levels++] = i;
  }
  if (levels == 0) {
    SetLastError(XXX_E_FILENOTFOUND);
    return XXX_E_FILENOTFOUND;
  }
  for (int level = levels - 1; level >= 0; --level) {
    CXxxString prefix(text.GetText(), cuts[level]);
    if (!CreateDirectoryA(prefix, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return XxxResultFromWin32(GetLastError());
    }
  }
  if (!CreateDirectoryA(text, nullptr)) return XxxResultFromWin32(GetLastError());
  return XXX_OK;
}

DWORD XxxDeleteTree(const char* path, bool force) {
  if (path == nullptr || *path == '\0') return XXX_OK;
  CXxxString pattern = Join(path, "*.*");
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return XXX_OK;
  DWORD result = XXX_OK;
  do {
    // Only the folder's own entries are passed over: names beginning with
    // '.' are ordinary files here.
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    CXxxString entry = Join(path, data.cFileName);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      DWORD sub = XxxDeleteTree(entry, force);
      if (sub != XXX_OK) result = sub;
      continue;
    }
    if (DeleteFileA(entry)) continue;
    if (force) {
      SetFileAttributesA(entry, FILE_ATTRIBUTE_NORMAL);
      if (DeleteFileA(entry)) continue;
    }
    result = GetLastError();
  } while (FindNextFileA(search, &data));
  FindClose(search);
  if (!RemoveDirectoryA(path)) return GetLastError();
  return result;
}

DWORD XxxCopyTree(const char* source, const char* destination) {
  if (IsOnlyBlanks(source) || IsOnlyBlanks(destination)) return XXX_OK;
  if (!XxxIsDirectory(source)) {
    if (!CopyFileA(source, destination, FALSE)) return XxxResultFromWin32(GetLastError());
    return XXX_OK;
  }
  DWORD result = XxxCreatePath(destination);
  if (result != XXX_OK) return result;
  CXxxString pattern = Join(source, "*.*");
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return XXX_OK;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    result = XxxCopyTree(Join(source, data.cFileName), Join(destination, data.cFileName));
    if (result != XXX_OK) break;
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return result;
}

bool XxxFindFiles(const char* folder, const char* fileName, PFNXXXFINDFILESCALLBACK callback,
                  void* userData, bool ignoreNumberTag) {
  if (folder == nullptr || fileName == nullptr || callback == nullptr) return true;
  CXxxString normalised = ignoreNumberTag ? WithoutNumberTag(fileName) : CXxxString(fileName);
  return FindIn(CXxxString(folder), fileName, normalised, callback, userData, ignoreNumberTag);
}
