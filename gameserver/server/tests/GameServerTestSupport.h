// What the game-server tests share: a table file made from its byte layout,
// a resource source that serves it, and a started game.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/resources/ResourceSource.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"

// "Game Data\SyncRand.dat": N, S, then the N values.
inline std::vector<BYTE> MakeSyncRandFile(DWORD count, DWORD scale, DWORD firstValue = 0) {
  std::vector<BYTE> bytes(8 + std::size_t(count) * 4);
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, &scale, 4);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD value = (firstValue + i * 2654435761u) % scale;
    std::memcpy(bytes.data() + 8 + i * 4, &value, 4);
  }
  return bytes;
}

// Serves one file under one name.
class CTestFileSource : public CResourceSource {
 public:
  void Set(const char* name, std::vector<BYTE> bytes) {
    m_strName = name;
    m_Bytes = std::move(bytes);
    m_Data.data = m_Bytes.data();
    m_Data.size = static_cast<int>(m_Bytes.size());
  }
  void Clear() { m_strName.clear(); }
  bool Exists(const char* name) override { return !m_strName.empty() && m_strName == name; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Data.references;
    ++m_iOpened;
    return &m_Data;
  }
  int References() const { return m_Data.references; }
  int m_iOpened = 0;

 private:
  std::string m_strName;
  std::vector<BYTE> m_Bytes;
  SResourceData m_Data;
};

// A byte array and a stream over it.
struct SByteStream {
  CXxxDArrayBase array;
  std::vector<BYTE> Bytes() const { return std::vector<BYTE>(array.items, array.items + array.count); }
};

// Reads bytes with a stream of the mode.
template <typename F>
void ReadBytes(const std::vector<BYTE>& bytes, DWORD mode, F&& reader) {
  CXxxMemStream stream;
  std::vector<BYTE> copy = bytes;
  stream.Open(mode, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  reader(stream);
}
