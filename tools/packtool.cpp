// Lists, adds, extracts and removes entries of a packed archive.
//
//   packtool <first-id> <second-id> <archive> list
//   packtool <first-id> <second-id> <archive> add <entry-name> <file> [stored]
//   packtool <first-id> <second-id> <archive> extract <entry-name> <file>
//   packtool <first-id> <second-id> <archive> extract-all <folder>
//   packtool <first-id> <second-id> <archive> remove <entry-name>
//
// The identifiers are the two 16-byte identifiers of the archive's kind,
// each as 32 hexadecimal digits. Runs that change one archive at the same
// time take turns: each one's addition or removal is made to what the runs
// before it wrote.
//
// The ".ork" resource archives of the data folder have their own commands:
//
//   packtool ork build <archive> [stored] <folder>...
//   packtool ork list <archive>
//   packtool ork extract <archive> <name> <file>
//
// "build" stores every file below the folders under its path relative to
// its folder, with "\" between folder names; a later folder's file replaces
// an earlier one of the same resource name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/XxxException.h"
#include "files/AtomicFile.h"
#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/VrnFileException.h"
#include "gamedata/resources/OrkArchive.h"
#include "gamedata/resources/ResourceName.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: packtool <first-id> <second-id> <archive> list\n"
               "       packtool <first-id> <second-id> <archive> add <entry-name> <file> [stored]\n"
               "       packtool <first-id> <second-id> <archive> extract <entry-name> <file>\n"
               "       packtool <first-id> <second-id> <archive> extract-all <folder>\n"
               "       packtool <first-id> <second-id> <archive> remove <entry-name>\n"
               "       packtool ork build <archive> [stored] <folder>...\n"
               "       packtool ork list <archive>\n"
               "       packtool ork extract <archive> <name> <file>\n"
               "identifiers: 32 hexadecimal digits each\n");
  return 2;
}

bool ParseKey(const char* text, SArchiveKey* key) {
  if (std::strlen(text) != 32) return false;
  for (int i = 0; i < 16; ++i) {
    unsigned value = 0;
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    char* end = nullptr;
    value = static_cast<unsigned>(std::strtoul(pair, &end, 16));
    if (end != pair + 2) return false;
    key->bytes[i] = static_cast<BYTE>(value);
  }
  return true;
}

// The entry name as a path below the output folder: "..", "." and empty
// components, leading separators and drive letters are dropped.
std::string SafeRelativePath(const char* name) {
  std::string result;
  std::string part;
  auto flush = [&] {
    bool drive = part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !drive) {
      if (!result.empty()) result += '/';
      result += part;
    }
    part.clear();
  };
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/') {
      flush();
    } else {
      part += *p;
    }
  }
  flush();
  return result;
}

// Replaces the file in one step: a failed extraction leaves an existing file
// as it was and no partial file behind.
bool WriteFile(const std::string& path, const void* data, DWORD size) {
  if (size > 0x7FFFFFFFu) return false;
  try {
    CreateFoldersForPath(path.c_str());
    XxxWriteFileAtomic(path.c_str(), data, static_cast<int>(size));
  } catch (CXxxException&) {
    return false;
  }
  return true;
}

bool Extract(CPackArchive& archive, const char* name, const std::string& path) {
  DWORD size = 0;
  void* data = archive.ReadFile(name, &size);
  bool ok = WriteFile(path, data, size);
  XxxFileFree(data);
  if (!ok) std::fprintf(stderr, "packtool: cannot write %s\n", path.c_str());
  return ok;
}

// Adds every file below the folder, sorted by name so that the archive does
// not depend on the order of the folder listing.
bool AddOrkFolder(COrkArchiveWriter& writer, const std::filesystem::path& folder, bool bCompress) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "packtool: %s: no such folder\n", folder.c_str());
    return false;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::string name = std::filesystem::relative(file, folder).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "packtool: cannot read %s\n", file.c_str());
      return false;
    }
    writer.Add(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), bCompress);
  }
  return true;
}

int OrkMain(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string command = argv[2];
  const char* path = argv[3];
  try {
    if (command == "build" && argc >= 5) {
      int first = 4;
      const bool bStored = std::strcmp(argv[4], "stored") == 0;
      if (bStored) ++first;
      if (first >= argc) return Usage();
      COrkArchiveWriter writer;
      for (int i = first; i < argc; ++i) {
        if (!AddOrkFolder(writer, argv[i], !bStored)) return 1;
      }
      writer.Write(path);
      std::printf("packtool: %s: %d files\n", path, writer.GetCount());
      return 0;
    }
    if (!FileExists(path)) {
      std::fprintf(stderr, "packtool: %s: no such archive\n", path);
      return 1;
    }
    CFileStream stream(path);
    stream.Open(STREAM_READ);
    std::vector<SOrkDirectoryEntry> entries;
    XxxReadOrkDirectory(&stream, path, entries);
    if (command == "list" && argc == 4) {
      for (const SOrkDirectoryEntry& entry : entries) {
        std::printf("%10u %10u %s %08x%08x %s\n", entry.dwSize, entry.dwPackedSize,
                    entry.dwPackerId == PACKER_ID_ZLIB ? "zlib  " : "stored", entry.key.dwFirst, entry.key.dwSecond,
                    entry.strName.c_str());
      }
      return 0;
    }
    if (command == "extract" && argc == 6) {
      int length = 0;
      const char* start = XxxNormaliseResourceName(argv[4], static_cast<int>(std::strlen(argv[4])), &length);
      const SNameKey key = ResourceNameKey(start, length);
      for (const SOrkDirectoryEntry& entry : entries) {
        if (entry.key != key) continue;
        int size = 0;
        BYTE* data = XxxReadOrkEntry(&stream, entry, path, &size);
        const bool ok = WriteFile(argv[5], data, static_cast<DWORD>(size));
        XxxFileFree(data);
        if (!ok) std::fprintf(stderr, "packtool: cannot write %s\n", argv[5]);
        return ok ? 0 : 1;
      }
      std::fprintf(stderr, "packtool: %s: no entry %s\n", path, argv[4]);
      return 1;
    }
    return Usage();
  } catch (CXxxException& e) {
    const char* what = e.code == VRN_E_FILE_FORMAT ? "not an .ork archive, or damaged" : e.GetText();
    std::fprintf(stderr, "packtool: %s: %s (0x%08x)\n", path, what, static_cast<unsigned>(e.code));
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  if (argc >= 2 && std::strcmp(argv[1], "ork") == 0) return OrkMain(argc, argv);
  if (argc < 5) return Usage();
  SArchiveKey first, second;
  if (!ParseKey(argv[1], &first) || !ParseKey(argv[2], &second)) return Usage();
  const char* path = argv[3];
  std::string command = argv[4];
  CPacker stored;
  CZlibPacker zlib;
  CPackArchive archive(first, second, path);
  archive.AddPacker(&zlib);
  archive.AddPacker(&stored);
  try {
    if (command != "add" && !FileExists(path)) {
      std::fprintf(stderr, "packtool: %s: no such archive\n", path);
      return 1;
    }
    archive.ReadDirectory();
    if (command == "list" && argc == 5) {
      for (const SFileInfo& info : archive.GetDirectory())
        std::printf("%10u %10d %s %s\n", info.dwSize, info.iCompressedSize,
                    info.dwPackerId == PACKER_ID_ZLIB ? "zlib  " : "stored", info.strFileName.GetText());
      return 0;
    }
    if (command == "add" && (argc == 7 || (argc == 8 && std::strcmp(argv[7], "stored") == 0))) {
      archive.AddFile(argv[5], argv[6], argc == 8 ? &stored : &zlib, false);
      archive.Flush();
      return 0;
    }
    if (command == "extract" && argc == 7) {
      if (!archive.FileExists(argv[5])) {
        std::fprintf(stderr, "packtool: %s: no entry %s\n", path, argv[5]);
        return 1;
      }
      return Extract(archive, argv[5], argv[6]) ? 0 : 1;
    }
    if (command == "extract-all" && argc == 6) {
      for (const SFileInfo& info : archive.GetDirectory()) {
        std::string relative = SafeRelativePath(info.strFileName);
        if (relative.empty()) continue;
        if (!Extract(archive, info.strFileName, std::string(argv[5]) + "/" + relative)) return 1;
      }
      return 0;
    }
    if (command == "remove" && argc == 6) {
      if (archive.RemoveFile(argv[5]) == 0) {
        std::fprintf(stderr, "packtool: %s: no entry %s\n", path, argv[5]);
        return 1;
      }
      return 0;
    }
    return Usage();
  } catch (CXxxException& e) {
    const char* what = e.code == VRN_E_FILE_FORMAT ? "not a packed archive of this kind, or damaged"
                       : e.code == VRN_E_FILE_PACKER ? "an entry uses an unknown packer"
                                                     : e.GetText();
    std::fprintf(stderr, "packtool: %s: %s (0x%08x)\n", path, what, static_cast<unsigned>(e.code));
    return 1;
  }
}
