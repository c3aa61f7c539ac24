// Files the programs' tests read back: a whole file, an entry of a saved
// scenario package (unscrambled and unpacked as the data layer reads it)
// and its scenario stream, and the gzip form the reference pictures are
// kept in.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "world/scenario/ScenarioPackage.h"

namespace editortest {

// The file's bytes (empty when it cannot be read).
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry of that name in a saved scenario package (empty when the
// package holds none).
inline std::vector<BYTE> ScenarioPackageEntry(const std::filesystem::path& package, const char* name) {
  const std::string bytes = ReadWholeFile(package);
  if (bytes.empty()) return {};
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  reader.SetStream(&stream);
  reader.ReadDirectory();
  if (reader.Find(name) == nullptr) return {};
  DWORD size = 0;
  void* data = reader.ReadFile(name, &size);
  if (data == nullptr) return {};
  std::vector<BYTE> out(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  XxxFileFree(data);
  return out;
}

// The package's scenario stream.
inline std::vector<BYTE> ScenarioPackageStream(const std::filesystem::path& package) {
  return ScenarioPackageEntry(package, "Scenario.scn");
}

// A file gzip-packed into another, and unpacked; false when a file cannot
// be read or written (or the packed one is damaged).
inline bool GzipFile(const std::string& from, const std::string& to) {
  const std::string bytes = ReadWholeFile(from);
  gzFile out = gzopen(to.c_str(), "wb9");
  if (out == nullptr) return false;
  const bool written =
      !bytes.empty() && gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
  return gzclose(out) == Z_OK && written;
}

inline bool GunzipFile(const std::string& from, const std::string& to) {
  gzFile in = gzopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::string bytes;
  char buffer[65536];
  int read = 0;
  while ((read = gzread(in, buffer, sizeof(buffer))) > 0) bytes.append(buffer, static_cast<std::size_t>(read));
  gzclose(in);
  if (read < 0 || bytes.empty()) return false;
  std::ofstream out(to, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace editortest
