// The scenario-wide chunks besides header, settings and maps: start
// locations, cameras, water materials, sound descriptions and id lists.
#include <algorithm>

#include "gamedata/sounds/SoundDescTable.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioChunkIo.h"

namespace {

// Four floats as leaves 10, 20, 30, 40 of the block being written.
void WriteFourFloats(CChunkArchive& ar, const float* values) {
  for (int i = 0; i < 4; ++i) MapChunkWriteValue(ar, static_cast<DWORD>(10 * (i + 1)), values[i]);
}

// Leaves 10, 20, 30, 40 of the block just entered into four floats.
void ReadFourFloats(CChunkArchive& ar, float* values) {
  // A leaf missing from the block leaves its float untouched, so callers fill the array with
  // current values first and a partial block changes only what it names.
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    // The id picks the float: leaf 30 goes to values[30 / 10 - 1], that is values[2]. Ids such as
    // 15 or 50, and nested blocks, are passed over, which keeps the index within 0..3.
    if (id >= 10 && id <= 40 && id % 10 == 0 && !MapChunkIsBlock(ar, size)) MapChunkReadValue(ar, values[id / 10 - 1]);
  });
}

void WriteColorBlock(CChunkArchive& ar, DWORD id, const SWaterColor& color) {
  ar.BeginBlock(id);
  const float values[4] = {color.fRed, color.fGreen, color.fBlue, color.fAlpha};
  WriteFourFloats(ar, values);
  ar.EndBlock();
}

void ReadColorBlock(CChunkArchive& ar, SWaterColor& color) {
  // Starts from the colour's present channels, so a channel the block lacks survives the
  // assignment back.
  float values[4] = {color.fRed, color.fGreen, color.fBlue, color.fAlpha};
  ReadFourFloats(ar, values);
  color = {values[0], values[1], values[2], values[3]};
}

void WriteIdLeaf(CChunkArchive& ar, DWORD id, const std::vector<DWORD>& ids) {
  // The leaf holds the bare values with no count: three ids make 12 bytes, and ReadIdLeaf gets the
  // count back by dividing the size by 4.
  ar.WriteChunk(id, ids.data(), static_cast<DWORD>(ids.size() * 4));
}

}  // namespace

void CScenario::WriteStartLocations() {
  m_Archive.BeginBlock(kScenarioChunkStartLocations);
  // Every slot is written, used or not, because a block carries no slot number and the reader
  // tells slots apart by their order alone.
  for (const SStartLocation& start : m_aStartLocations) {
    m_Archive.BeginBlock(10);
    MapChunkWriteValue(m_Archive, 10, start.iX);
    MapChunkWriteValue(m_Archive, 20, start.iY);
    MapChunkWriteValue(m_Archive, 30, start.dwMapId);
    m_Archive.EndBlock();
  }
  m_Archive.EndBlock();
}

void CScenario::ReadStartLocations() {
  int slot = 0;
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    // The slot is checked before the array is indexed, so blocks past the last slot are ignored.
    // Children with another id do not use up a slot.
    if (id != 10 || slot >= kScenarioPlayerSlots || !MapChunkIsBlock(m_Archive, size)) return;
    SStartLocation& start = m_aStartLocations[slot++];
    MapChunkForEachChild(m_Archive, [&](DWORD child, DWORD childSize) {
      if (MapChunkIsBlock(m_Archive, childSize)) return;
      if (child == 10) MapChunkReadValue(m_Archive, start.iX);
      if (child == 20) MapChunkReadValue(m_Archive, start.iY);
      if (child == 30) MapChunkReadValue(m_Archive, start.dwMapId);
    });
    // Checked after all leaves are in, so their order does not matter: a start location with map
    // id 0 ends up with iX -1, whatever x was stored.
    if (start.dwMapId == 0) start.iX = -1;
  });
}

void CScenario::WriteCameras() {
  m_Archive.BeginBlock(kScenarioChunkCameras);
  for (const SScenarioCamera& camera : m_Cameras) {
    m_Archive.BeginBlock(10);
    WriteTextLeaf(m_Archive, 10, camera.strName);
    MapChunkWriteValue(m_Archive, 20, camera.dwNumber);
    MapChunkWriteValue(m_Archive, 30, camera.dwMapId);
    m_Archive.BeginBlock(40);
    MapChunkWriteValue(m_Archive, 10, camera.fX);
    MapChunkWriteValue(m_Archive, 20, camera.fY);
    MapChunkWriteValue(m_Archive, 30, camera.fZ);
    m_Archive.EndBlock();
    MapChunkWriteValue(m_Archive, 50, camera.fRotX);
    MapChunkWriteValue(m_Archive, 60, camera.fRotY);
    MapChunkWriteValue(m_Archive, 70, camera.fDistance);
    MapChunkWriteValue(m_Archive, 80, camera.fFourth);
    m_Archive.EndBlock();
  }
  m_Archive.EndBlock();
}

void CScenario::ReadCameras() {
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    if (id != 10 || !MapChunkIsBlock(m_Archive, size)) return;
    // Cameras are appended to those already in the list. The reference stays valid while the
    // leaves are read, since nothing is added to the list until the next camera block.
    SScenarioCamera& camera = m_Cameras.emplace_back();
    MapChunkForEachChild(m_Archive, [&](DWORD child, DWORD childSize) {
      const bool block = MapChunkIsBlock(m_Archive, childSize);
      if (child == 40 && block) {
        // Only three values are wanted, but ReadFourFloats can store a fourth if the block has a
        // leaf 40, so the buffer has room for it and the extra value is dropped.
        float position[4] = {camera.fX, camera.fY, camera.fZ, 0.0f};
        ReadFourFloats(m_Archive, position);
        camera.fX = position[0];
        camera.fY = position[1];
        camera.fZ = position[2];
        return;
      }
      if (block) return;
      switch (child) {
        case 10: m_Archive.ReadString(camera.strName); break;
        case 20: MapChunkReadValue(m_Archive, camera.dwNumber); break;
        case 30: MapChunkReadValue(m_Archive, camera.dwMapId); break;
        case 50: MapChunkReadValue(m_Archive, camera.fRotX); break;
        case 60: MapChunkReadValue(m_Archive, camera.fRotY); break;
        case 70: MapChunkReadValue(m_Archive, camera.fDistance); break;
        case 80: MapChunkReadValue(m_Archive, camera.fFourth); break;
        default: break;
      }
    });
  });
}

void CScenario::WriteWaterMaterials() {
  for (const SWaterMaterial& water : m_WaterMaterials) {
    // Each material gets a top-level block of its own, which is why ReadWaterMaterial deals with a
    // single material per call.
    m_Archive.BeginBlock(kScenarioChunkWater);
    // The id has to come before the layers and colours: the reader looks up its target by it and
    // skips blocks that arrive earlier.
    MapChunkWriteValue(m_Archive, 10, water.dwId);
    for (int i = 0; i < 4; ++i) {
      // Layers 0..3 become blocks 20, 30, 40 and 50; the reader turns the id back with id / 10 -
      // 2.
      m_Archive.BeginBlock(static_cast<DWORD>(20 + 10 * i));
      const SWaterLayer& layer = water.aLayers[i];
      const float values[4] = {layer.fScaleX, layer.fScaleY, layer.fDirX, layer.fDirY};
      WriteFourFloats(m_Archive, values);
      m_Archive.EndBlock();
    }
    m_Archive.BeginBlock(60);
    WriteColorBlock(m_Archive, 10, water.diffuse);
    WriteColorBlock(m_Archive, 20, water.ambient);
    WriteColorBlock(m_Archive, 30, water.specular);
    WriteColorBlock(m_Archive, 40, water.emissive);
    MapChunkWriteValue(m_Archive, 50, water.fSpecularSharpness);
    m_Archive.EndBlock();
    m_Archive.EndBlock();
  }
}

void CScenario::ReadWaterMaterial() {
  SWaterMaterial* water = nullptr;
  bool unknown = false;
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    // Once an id matches no material of the scenario, the rest of the block is skipped, even if
    // another id leaf follows.
    if (unknown) return;
    const bool block = MapChunkIsBlock(m_Archive, size);
    if (id == 10 && !block) {
      DWORD materialId = 0;
      MapChunkReadValue(m_Archive, materialId);
      auto it = std::find_if(m_WaterMaterials.begin(), m_WaterMaterials.end(),
                             [&](const SWaterMaterial& m) { return m.dwId == materialId; });
      // Only materials the scenario has take values from the file.
      water = it != m_WaterMaterials.end() ? &*it : nullptr;
      unknown = water == nullptr;
      return;
    }
    if (water == nullptr || !block) return;
    if (id >= 20 && id <= 50 && id % 10 == 0) {
      // Block 40, for example, fills aLayers[2]. The layer's current values are loaded first so
      // that absent leaves keep them.
      SWaterLayer& layer = water->aLayers[id / 10 - 2];
      float values[4] = {layer.fScaleX, layer.fScaleY, layer.fDirX, layer.fDirY};
      ReadFourFloats(m_Archive, values);
      layer = {values[0], values[1], values[2], values[3]};
    } else if (id == 60) {
      // The order must match the ids 10..40 that WriteWaterMaterials gives the colours, since
      // child / 10 - 1 indexes this array.
      SWaterColor* colors[4] = {&water->diffuse, &water->ambient, &water->specular, &water->emissive};
      MapChunkForEachChild(m_Archive, [&](DWORD child, DWORD childSize) {
        const bool childBlock = MapChunkIsBlock(m_Archive, childSize);
        if (child >= 10 && child <= 40 && child % 10 == 0 && childBlock) ReadColorBlock(m_Archive, *colors[child / 10 - 1]);
        if (child == 50 && !childBlock) MapChunkReadValue(m_Archive, water->fSpecularSharpness);
      });
    }
  });
}

void CScenario::WriteSoundDescriptions() {
  CSoundDescTable* table = GetScenarioSoundTable();
  // Sounds are written only by the scenario that owns the table; for any other scenario no sound
  // chunk appears.
  if (table == nullptr || table->m_pOwner != this) return;
  for (int i = 0; i < table->m_Sounds.GetCount(); ++i) {
    const SoundDesc* desc = table->m_Sounds[i];
    // A sound made in the scenario is stored as block 30 without an id, as the reader creates it
    // anew. A changed existing sound needs its unique id to be found again, and an unmodified one
    // is left out.
    if (desc->bMadeInScenario) {
      m_Archive.BeginBlock(kScenarioChunkSounds);
      m_Archive.BeginBlock(30);
      desc->WriteChanges(m_Archive);
      m_Archive.EndBlock();
      m_Archive.EndBlock();
    } else if (desc->IsModified()) {
      m_Archive.BeginBlock(kScenarioChunkSounds);
      // Written ahead of block 20, because the reader applies the changes to the sound found by
      // the last id leaf.
      MapChunkWriteValue(m_Archive, 10, desc->dwUniqueId);
      m_Archive.BeginBlock(20);
      desc->WriteChanges(m_Archive);
      m_Archive.EndBlock();
      m_Archive.EndBlock();
    }
  }
}

void CScenario::ReadSoundDescription() {
  CSoundDescTable* table = GetScenarioSoundTable();
  SoundDesc* found = nullptr;
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(m_Archive, size);
    if (id == 10 && !block) {
      DWORD uniqueId = 0;
      MapChunkReadValue(m_Archive, uniqueId);
      // If no sound is found, found is null and a following block 20 is skipped.
      found = table->FindByUniqueId(uniqueId);
    } else if (id == 20 && block && found != nullptr) {
      found->ReadChanges(m_Archive);
    } else if (id == 30 && block) {
      table->CreateSound()->ReadChanges(m_Archive);
    }
  });
}

void CScenario::WriteNeededTypeIds() {
  if (!m_NeededTypeIds.empty()) WriteIdLeaf(m_Archive, kScenarioChunkNeededTypes, m_NeededTypeIds);
}

void CScenario::WritePlayerTypeIds(bool bAlways) {
  bool any = bAlways;
  // With bAlways the block is written even when all lists are empty; otherwise one non-empty list
  // is enough.
  for (const std::vector<DWORD>& ids : m_aPlayerTypeIds) any = any || !ids.empty();
  if (!any) return;
  m_Archive.BeginBlock(kScenarioChunkPlayerTypes);
  for (int slot = 0; slot < kScenarioPlayerSlots; ++slot) {
    if (m_aPlayerTypeIds[slot].empty()) continue;
    // The slot number precedes its list as a single byte. Empty slots are skipped, so position
    // cannot tell the slots apart here, unlike in the start locations.
    MapChunkWriteValue(m_Archive, 10, static_cast<BYTE>(slot));
    WriteIdLeaf(m_Archive, 20, m_aPlayerTypeIds[slot]);
  }
  m_Archive.EndBlock();
}

void CScenario::ReadPlayerTypeIds() {
  int slot = -1;
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(m_Archive, size)) return;
    if (id == 10) {
      // Starts out of range, so a value left unset by the read selects no slot.
      BYTE value = 0xFF;
      MapChunkReadValue(m_Archive, value);
      slot = value < kScenarioPlayerSlots ? value : -1;
    } else if (id == 20 && slot >= 0) {
      m_aPlayerTypeIds[slot] = ReadIdLeaf(m_Archive);
      // Each list needs its own slot leaf: a second list without one is ignored rather than
      // replacing the first.
      slot = -1;
    }
  });
}

void CScenario::ReadExtraSoundIds() {
  std::vector<DWORD> ids = ReadIdLeaf(m_Archive);
  // The ids read go in front of those already held, in their stored order: 7, 8 read into a list
  // holding 5 gives 7, 8, 5. Duplicates are kept.
  m_ExtraSoundIds.insert(m_ExtraSoundIds.begin(), ids.begin(), ids.end());
}
