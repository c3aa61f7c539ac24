// Files the GUI benchmarks hand the GUI, held in memory: uncompressed TGA
// pictures of one colour and any other bytes, under their names.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/resources/ResourceSource.h"

// A width x height picture of one ARGB colour, 32 bits, top row first.
inline std::vector<BYTE> BenchTga(int width, int height, DWORD argb) {
  std::vector<BYTE> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<BYTE>(width);
  bytes[13] = static_cast<BYTE>(width >> 8);
  bytes[14] = static_cast<BYTE>(height);
  bytes[15] = static_cast<BYTE>(height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<BYTE>(argb >> (8 * c)));
  }
  return bytes;
}

class CGuiBenchFiles : public CResourceSource {
 public:
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    ++it->second.record.references;
    return &it->second.record;
  }
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    file.record.data = file.bytes.data();
    file.record.size = static_cast<int>(file.bytes.size());
  }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    SResourceData record;
  };
  std::map<std::string, SFile> m_Files;
};
