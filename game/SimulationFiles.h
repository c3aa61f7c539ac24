// The files of a headless run: inputs read whole, once, and outputs that
// replace a file in one step, so that a write that fails (a full disk, a
// file size limit) leaves the file that was there whole. Each failure
// comes back with the operating system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// Reads the whole file into bytes (one buffer of the file's size); false
// with the reason when it cannot be read or is larger than limit.
bool SimReadWholeFile(const std::string& path, std::size_t limit, std::vector<BYTE>& bytes, std::string& reason);

// Replaces (or creates) the file with the bytes through the files layer's
// CAtomicFile: they are written to a new file in the same folder, put on
// disk and renamed over the path. On a failure the new file is removed,
// whatever was at the path is left as it was, and reason holds the
// system's text. The file size limit's signal is held off while the file
// is written, so that going past the limit is a failed write and not the
// end of the process.
bool SimReplaceFile(const std::string& path, const void* data, std::size_t size, std::string& reason);

// Whether a file can be made in the folder (empty: the current one): an
// atomic file's temporary file is made there and removed again. False with
// the reason.
bool SimCheckFolderWritable(const std::string& folder, std::string& reason);

// The folder part of a path ("" for a plain name).
std::string SimFolderOf(const std::string& path);
