// Path texts and folder operations. Both '\' and '/' separate components;
// names are byte strings. The file part of a path is the text after its
// last separator.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

inline bool XxxIsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The file part (the whole path without a separator); null for null.
const char* XxxPathFileName(const char* path);
// Behind the last '.' of the file part; null when the file part has none.
const char* XxxPathExtension(const char* path);
// The extension's length, copied (cut to size) into buffer when given. With
// no extension the buffer is emptied and the result is the position of the
// last separator (0 without one). -1 for null.
int XxxPathGetExtension(const char* path, char* buffer, int size);
void XxxPathRemoveExtension(char* buffer);
void XxxPathSetExtension(char* buffer, int size, const char* ext);
void XxxPathReplaceExtension(char* buffer, int size, const char* ext);
// Keeps the text up to and including the last separator.
void XxxPathRemoveFileName(char* buffer);
void XxxPathGetFolder(const char* path, char* dst, int dstSize);
// Cuts the run of separators (and blanks) that ends the path.
void XxxPathStripTrailingSeparators(char* buffer);
// Rewrites buffer relative to base (".\rest"); false and no change when base
// is not a prefix at a component boundary, or when the result would be
// longer than the path (the caller's buffer holds only the path).
bool XxxPathMakeRelative(char* buffer, const char* base);
// A path starting with '.' (after blanks) joined to base; any other path as
// it is, without its leading blanks.
CXxxString XxxPathMakeAbsolute(const char* path, const char* base);

bool XxxIsDirectory(const char* path);
bool XxxFileExists(const char* path);
// Creates the folder and every missing parent: 0x48000 (also when it
// exists), 0x80048802 for an empty path or no folder to start from, else the
// folded error of the CreateDirectory that failed.
DWORD XxxCreatePath(const char* path);
// Deletes everything below path and path itself: 0x48000 or a plain Win32
// error number. A folder that cannot be listed gives 0x48000.
DWORD XxxDeleteTree(const char* path, bool force);
// Copies a file, or a folder with everything below it.
DWORD XxxCopyTree(const char* source, const char* destination);

using PFNXXXFINDFILESCALLBACK = bool (*)(const char* fullPath, void* userData);
// Calls callback for every file below folder whose name equals fileName
// without regard to case; with ignoreNumberTag a decimal tag " {1033}" before
// the extension is left out of both names. False when a callback said false.
bool XxxFindFiles(const char* folder, const char* fileName, PFNXXXFINDFILESCALLBACK callback,
                  void* userData, bool ignoreNumberTag);
