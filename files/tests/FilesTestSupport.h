// A scratch folder per test and small helpers of the file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "files/Packer.h"
#include "files/ScrambleStream.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/vorna_files_XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs f and gives the code of the CXxxException it throws (0 when none).
template <typename F>
DWORD ThrownCode(F&& f) {
  try {
    f();
  } catch (CXxxException& e) {
    return e.code;
  }
  return 0;
}

// An archive key whose bytes count up from the seed, and the same key as the
// 32 hexadecimal digits the archive tool takes.
inline SArchiveKey SequenceArchiveKey(BYTE seed) {
  SArchiveKey key;
  for (int i = 0; i < 16; ++i) key.bytes[i] = static_cast<BYTE>(seed + i);
  return key;
}

inline std::string SequenceArchiveKeyText(BYTE seed) {
  std::string text;
  char pair[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned>(seed + i));
    text += pair;
  }
  return text;
}

// The two packers archives are written with in the tests.
struct TestPackers {
  CPacker stored;
  CZlibPacker zlib;
};
