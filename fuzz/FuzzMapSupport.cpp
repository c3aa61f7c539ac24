#include "fuzz/FuzzMapSupport.h"

#include <cstring>
#include <memory>
#include <vector>

#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/scenario/Scenario.h"

namespace {

// A chunk body (items and end marker) written by the archive.
template <typename F>
std::vector<BYTE> ChunkBody(F write) {
  CMemoryStream stream;
  stream.OpenWrite(0x400, 0x400);
  CChunkArchive ar(&stream);
  write(ar);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void CopyItems(CChunkArchive& in, CChunkArchive& out, bool insideMap) {
  DWORD size = 0;
  while (DWORD id = in.ReadChunkHeader(&size)) {
    if (MapChunkIsBlock(in, size)) {
      out.BeginBlock(id);
      CopyItems(in, out, id == kMapChunk);
      out.EndBlock();
    } else if (!(insideMap && id == kMapChunkPreview)) {
      void* data = nullptr;
      const DWORD n = in.ReadAllocatedData(&data);
      out.WriteChunk(id, data, n);
      XxxFileFree(data);
    }
    in.SkipChunk();
  }
}

}  // namespace

void FuzzSmallMinimapLayers(CMap& map) {
  if (map.m_pStoredChunks == nullptr) return;
  map.m_pStoredChunks->minimapLayers = ChunkBody([](CChunkArchive& ar) {
    MapChunkWriteValue(ar, 10, static_cast<WORD>(4));
    MapChunkWriteValue(ar, 20, static_cast<WORD>(4));
    const std::vector<BYTE> picture(4 * 4 * 2, 0x5A);
    ar.WriteChunk(30, picture.data(), static_cast<DWORD>(picture.size()));
    ar.WriteChunk(40, picture.data(), static_cast<DWORD>(picture.size()));
  });
}

void FuzzFillMap(CMap& map, const CFakeMapGameData& data) {
  const LONG W = map.m_iWidth, H = map.m_iHeight;
  for (DWORD i = 0; i < map.m_dwVertexCount; i += 3) map.m_pVertices[i].fHeight = 0.25f * static_cast<float>(i % 13);
  map.m_dwFlags |= MAP_FLAG_CAMERA_HEIGHTMAP;
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
    map.m_pVertices[i].fHeight2 = map.m_pVertices[i].fHeight + (i % 7 == 0 ? 1.5f : 0.0f);
  for (DWORD i = 0; i < map.m_dwCellCount; i += 9) map.m_pCells[i].fValue = static_cast<float>(i % 5);
  for (DWORD i = 0; i < map.m_dwVertexValueCount; i += 11) map.m_pVertexValues[i] = 0.5f;
  if (map.m_pVertexColors != nullptr)
    for (DWORD i = 0; i < map.m_dwVertexCount; i += 17) map.m_pVertexColors[i] = {0x00336699u, 80, 40};
  map.GetCell(3, 3)->ucFlags ^= MAP_CELL_DIAGONAL;
  map.GetCell(5, 2)->ucFlags ^= MAP_CELL_DIAGONAL;
  // Stacks: one of two kinds, the same again (stored as a reference), and a
  // marked one.
  SCellStack stack{};
  stack.ucCount = 2;
  stack.apKinds[0] = &data.kinds[0];
  stack.apKinds[1] = &data.kinds[1];
  map.m_pCellStacks[map.GetCellIndex(1, 1)] = stack;
  map.m_pCellStacks[map.GetCellIndex(3, 1)] = stack;
  stack.ucFlags |= MAP_STACK_MARK;
  stack.ucCount = 1;
  stack.apKinds[0] = &data.kinds[2];
  if (W > 6 && H > 6) map.m_pCellStacks[map.GetCellIndex(1, 3)] = stack;
  map.SetTileset(&data.tileset);
  const BYTE pixels[4 * 4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
  map.m_MinimapPicture.Set(4, 4, 8, 23, pixels, sizeof(pixels));
  if (SMapStoredChunks* stored = map.m_pStoredChunks) {
    MapLight light;
    light.afPos[0] = 3.5f;
    light.afPos[1] = 2.0f;
    light.afPos[2] = -4.0f;
    light.fMinRadius = 1.0f;
    light.fMaxRadius = 6.0f;
    light.dwDiffuse = 0x00FF8040u;
    light.dwSpecular = 0x00204080u;
    light.adwStored[0] = 7;
    light.adwStored[1] = 9;
    stored->lights.assign(2, light);
  }
  FuzzSmallMinimapLayers(map);
  // Two keys in every track (the writer leaves out tracks 3 and 4).
  CMapObjectLists& tracks = map.m_Tracks;
  CMapObjectLists::DefaultShadow(*tracks.m_Shadow.Append());
  CMapObjectLists::DefaultFactorPair(*tracks.m_FactorPair.Append());
  CMapObjectLists::DefaultFog(*tracks.m_Fog.Append());
  tracks.m_Fog[1].dwColor = 0x00808080u;
  CMapObjectLists::DefaultAmbient(*tracks.m_Ambient.Append());
  CMapObjectLists::DefaultGroupSet(*tracks.m_GroupSet.Append());
  CMapObjectLists::DefaultWeather1(*tracks.m_Weather1.Append());
  CMapObjectLists::DefaultWeather23(*tracks.m_Weather23.Append());
  CMapObjectLists::DefaultLightSet(*tracks.m_LightSet.Append());
  tracks.m_ByteTrack.Append()->ucValue = 3;
  tracks.m_ObjectLightSet.Append()->dwValue = 7;
  tracks.m_BytePairTrack.Append()->ucValue = 9;
  tracks.m_adwPhase[1] = 1234;
  map.m_strCameraName = "Start camera";
  map.m_fCameraStartX = 10.0f;
  map.m_fCameraStartY = 12.0f;
  map.m_dwMapId = 7;
  map.SetPlayableRect({4, 4, 2 * W - 4, 2 * H - 4});
}

void FuzzFillScenario(CScenario& scenario) {
  scenario.m_strName = "Seed scenario";
  scenario.m_strLoadingTitle = "Loading";
  scenario.m_strDescription = "Two maps";
  scenario.m_strAuthor = "Fuzz";
  scenario.m_ScenarioId.Data1 = 0x12345678u;
  scenario.m_ucUseScenarioSettings = 1;
  scenario.m_ucGameType = 2;
  scenario.m_dwSelectableOptions = 0x15;
  SMapLocation location;
  location.iX = 5;
  location.iY = 6;
  location.ucRange = 3;
  location.dwMapId = 7;
  std::strcpy(location.szName, "Ford");
  scenario.m_Locations.push_back(location);
  scenario.SetTriggerScript("OnStart: Say \"hello\"");
  scenario.m_PlayerSetup = {1, 2, 3, 4, 5, 6, 7, 8};
  scenario.m_EntityTypeData = {9, 8, 7};
  scenario.m_PlacedEntities = {1, 0, 0, 0};
  scenario.m_NeededTypeIds = {11, 12};
  scenario.m_aPlayerTypeIds[1] = {21, 22};
  scenario.m_aStartLocations[0] = {10, 11, 7};
  SScenarioCamera camera;
  camera.strName = "Overview";
  camera.dwNumber = 1;
  camera.dwMapId = 7;
  camera.fX = 3.0f;
  scenario.m_Cameras.push_back(camera);
  scenario.m_ExtraSoundIds = {31, 32};
  SWaterMaterial water = DefaultWaterMaterial();
  water.dwId = 0x10002;
  scenario.m_WaterMaterials.push_back(water);
}

FuzzBytes FuzzWithoutPreviewPictures(const FuzzBytes& stream) {
  CMemoryStream input;
  input.OpenRead(stream.data(), static_cast<int>(stream.size()));
  CChunkArchive in(&input);
  CMemoryStream output;
  output.OpenWrite(0x10000, 0x10000);
  CChunkArchive out(&output);
  FuzzBytes result;
  if (!in.ReadHeader()) {
    out.WriteHeader();
    CopyItems(in, out, false);
    output.WriteByte(CHUNK_TYPE_END);
    result = FuzzStreamBytes(output);
  }
  in.SetStream(nullptr);
  out.SetStream(nullptr);
  return result;
}
