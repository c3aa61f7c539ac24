// A saved scenario package read back by the programs' tests: the whole
// file, and the scenario stream it packs ("Scenario.scn", unscrambled and
// unpacked as the data layer reads it).
#pragma once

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

// The scenario stream of a saved package (empty when it holds none).
inline std::vector<BYTE> ScenarioPackageStream(const std::filesystem::path& package) {
  const std::string bytes = ReadWholeFile(package);
  if (bytes.empty()) return {};
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  reader.SetStream(&stream);
  reader.ReadDirectory();
  if (reader.Find("Scenario.scn") == nullptr) return {};
  DWORD size = 0;
  void* data = reader.ReadFile("Scenario.scn", &size);
  if (data == nullptr) return {};
  std::vector<BYTE> out(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  XxxFileFree(data);
  return out;
}

}  // namespace editortest
