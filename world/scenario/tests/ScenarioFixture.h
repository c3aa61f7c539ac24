// Hand-made scenario chunk streams and small scenarios for the scenario
// tests.
#pragma once

#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

// Writes a chunk stream item by item; Finish closes the top level.
class CStreamBuilder {
 public:
  CStreamBuilder() {
    m_Stream.OpenWrite(0x1000, 0x1000);
    ar.SetStream(&m_Stream);
    ar.WriteHeader();
  }
  ~CStreamBuilder() { ar.SetStream(nullptr); }

  void Header(DWORD lowest, DWORD version) {
    const DWORD words[4] = {0, 0, lowest, version};
    ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  }
  template <typename T>
  void Leaf(DWORD id, const T& value) {
    ar.WriteChunk(id, &value, sizeof(T));
  }
  void Text(DWORD id, const char* text, DWORD size) { ar.WriteChunk(id, text, size); }
  // A map block of the given size with its map id.
  void Map(LONG width, LONG height, DWORD mapId) {
    SMapChainOwner owner;
    CMap map(width, height, &owner);
    map.m_dwMapId = mapId;
    WriteMapChunk(ar, map);
  }
  std::vector<BYTE> Finish() {
    ar.Close();
    return std::vector<BYTE>(m_Stream.GetBuffer(), m_Stream.GetBuffer() + m_Stream.GetSize());
  }

  CChunkArchive ar;

 private:
  CMemoryStream m_Stream;
};

inline DWORD LoadBytes(CScenario& scenario, const std::vector<BYTE>& bytes) {
  return scenario.Load(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The saved chunk stream of the scenario.
inline std::vector<BYTE> SavedBytes(CScenario& scenario) {
  scenario.Save();
  return std::vector<BYTE>(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
}

inline CMap* AddMap(CScenario& scenario, LONG width, LONG height, DWORD mapId) {
  CMap* map = new CMap(width, height, &scenario);
  map->m_dwMapId = mapId;
  scenario.AppendMap(map);
  return map;
}
