/*
 * Reads and writes the terrains, levels and tilesets of the game data as nested keyed blocks, and
 * answers lookups among them. A tileset stores identifiers in the archive but pointers in memory,
 * and these are looked up while its block is read, so levels and terrains have to come before
 * tilesets. Each count has to come before its records, since it sizes the array they are read
 * into. LinkTerrains is a separate pass that gives terrains and textures their index and owner,
 * and it relies on the arrays having their final size.
 */
#include "gamedata/tables/TilesetTable.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

// Entry k is the list that the border block at place k belongs to: the first block goes to list
// 11, the fifth to list 0 and the last to list 4. Each number from 0 to 13 appears exactly once,
// so no list is filled twice or left out. Changing the order would move borders between lists in
// existing data.
const int g_TerrainBorderListOrder[TERRAIN_BORDER_LISTS] = {11, 12, 7, 10, 0, 8, 2, 13, 3, 6, 1, 5, 9, 4};

namespace {

const char* const kCliffListKeys = "Cliff";
// Entry i is 12000 + 1000 * i. SLevel::ReadKeyed works the list number out from the id with that
// formula, so these values cannot be changed on their own.
constexpr DWORD kCliffListIds[LEVEL_CLIFF_LISTS] = {12000, 13000, 14000, 15000, 16000, 17000};

// Reads a count chunk and gives the records after GameOrcResize.
template <class T, int kLine, DWORD kFlags>
int ReadCountInto(const SGameDataArchiveContext& context, CXxxDArray<T, kLine, kFlags>& array, long long n) {
  // The count is checked before anything is resized. Callers loop up to the number returned, which
  // is the array's real size.
  GameOrcResize(array, context.CheckCount(n));
  return array.GetCount();
}

// Ids have a meaning only within their block: 1000 is the count in the list, the chance in an item
// and the texture path in the item's texture block. Each level therefore has its own loop, which
// runs until its own closing 0.
void ReadBorderList(const SGameDataArchiveContext& context, SBorderTextureList& list) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1000, 2000, [&] { return ReadCountInto(context, list.Items, pArchive->ReadUInt16()); },
      [&](int i) {
        SBorderTextureItem& item = list.Items[i];
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 1000: item.fChance = pArchive->ReadFloat(); break;
            case 1500: item.dwId = pArchive->ReadUInt32(); break;
            case 2000: item.Texture.ReadKeyed(context); break;
            default: pArchive->Skip(); break;
          }
        }
      });
}

void WriteBorderList(const SGameDataArchiveContext& context, const SBorderTextureList& list) {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(6001, "BorderTexture");
  // The count goes out ahead of the items, because the reader sizes the list from it.
  pArchive->WriteUInt16(1000, "wNum", static_cast<WORD>(list.GetCount()));
  for (const SBorderTextureItem& item : list.Items) {
    pArchive->BeginBlock(2000, "Item");
    // A chance of 1 is left out, so an item has to start with 1 for the value to come back on
    // reading.
    if (item.fChance != 1.0f) pArchive->WriteFloat(1000, "fChance", item.fChance);
    pArchive->WriteUInt32(1500, "dwId", item.dwId);
    item.Texture.WriteKeyed(context, 2000);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

}  // namespace

void STerrainTexture::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 1000:
        // The archive holds a path, which the tables turn into an index. Without tables there is
        // nothing to look it up in, so the chunk is passed over and the index keeps its value.
        if (context.pTables != nullptr) iTextureIndex = context.pTables->ReadTexturePath(context);
        else pArchive->Skip();
        break;
      // The stored value and its working copy start out equal, here and in the three cases below.
      // A missing chunk touches neither of them.
      case 2000: fX = fWorkX = pArchive->ReadFloat(); break;
      case 3000: fY = fWorkY = pArchive->ReadFloat(); break;
      case 4000: fWidth = fWorkWidth = pArchive->ReadFloat(); break;
      case 5000: fHeight = fWorkHeight = pArchive->ReadFloat(); break;
      default: pArchive->Skip(); break;
    }
  }
}

void STerrainTexture::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwBlockId, "Texture");
  // The path is written instead of the index, since an index has meaning only within the tables at
  // hand. Index 0 stands for no texture and writes no path.
  if (iTextureIndex != 0 && context.pTables != nullptr)
    pArchive->WriteString(1000, "iTextureIndex", context.pTables->GetTexturePath(iTextureIndex));
  // Only the stored values are written, not the working copies. Positions of 0 and sizes of 1 are
  // left out, so these must also be the values a texture has before it is read.
  if (fX != 0.0f) pArchive->WriteFloat(2000, "fX", fX);
  if (fY != 0.0f) pArchive->WriteFloat(3000, "fY", fY);
  if (fWidth != 1.0f) pArchive->WriteFloat(4000, "fWidth", fWidth);
  if (fHeight != 1.0f) pArchive->WriteFloat(5000, "fHeight", fHeight);
  pArchive->EndBlock();
}

void STerrain::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  // Counts the border blocks met so far in this terrain; the blocks carry no list number of their
  // own.
  int iBorderBlock = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 1000: dwId = pArchive->ReadUInt32(); break;
      case 2000: pArchive->ReadString(pszName); break;
      case 3000: wSqrWidth = pArchive->ReadUInt16(); break;
      case 4000: wSqrHeight = pArchive->ReadUInt16(); break;
      case 2500: dwSummerFlags = pArchive->ReadUInt32(); break;
      case 2700: dwWinterFlags = pArchive->ReadUInt32(); break;
      case 10: ucSquareFlags = pArchive->ReadUInt8(); break;
      case 5000: Texture.ReadKeyed(context); break;
      case 6001:
        // The block's place in the file decides its list; there are 14.
        if (iBorderBlock < TERRAIN_BORDER_LISTS) {
          // The third block, for example, finds iBorderBlock at 2 and goes to list 7. The place
          // advances for an empty list too, so a writer must put out a block even for a list
          // without items, or the later ones would land in the wrong lists.
          ReadBorderList(context, BorderTextures[g_TerrainBorderListOrder[iBorderBlock++]]);
        } else {
          pArchive->Skip();
        }
        break;
      case 6500: ucBorderTextureSize = pArchive->ReadUInt8(); break;
      case 8000: ucLayer = pArchive->ReadUInt8(); break;
      default: pArchive->Skip(); break;
    }
  }
  // This has to wait until the loop is done, because list 0 arrives only with the fifth border
  // block. The flag is worked out from the first item's texture and is not part of what WriteKeyed
  // stores. It is only ever set here, not cleared.
  const SBorderTextureList& first = BorderTextures[0];
  if (first.GetCount() > 0 && first.Items[0].Texture.iTextureIndex > 0) ucHasBorder = 1;
}

void STerrain::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwBlockId, "Terrain");
  pArchive->WriteUInt32(1000, "dwId", dwId);
  pArchive->WriteString(2000, "pszName", pszName);
  pArchive->WriteUInt16(3000, "wSqrWidth", wSqrWidth);
  pArchive->WriteUInt16(4000, "wSqrHeight", wSqrHeight);
  // Flags of 0 are left out, here and in the two lines below; the reader then keeps what the
  // terrain started with.
  if (dwSummerFlags != 0) pArchive->WriteUInt32(2500, "dwSummerFlags", dwSummerFlags);
  if (dwWinterFlags != 0) pArchive->WriteUInt32(2700, "dwWinterFlags", dwWinterFlags);
  if (ucSquareFlags != 0) pArchive->WriteUInt8(10, "ucSquareFlags", ucSquareFlags);
  Texture.WriteKeyed(context, 5000);
  // Block k is read into list T[k]; writing it from there keeps every list
  // in its place over a write and a read.
  for (int k = 0; k < TERRAIN_BORDER_LISTS; ++k) WriteBorderList(context, BorderTextures[g_TerrainBorderListOrder[k]]);
  pArchive->WriteUInt8(6500, "ucBorderTextureSize", ucBorderTextureSize);
  pArchive->WriteUInt8(8000, "ucLayer", ucLayer);
  pArchive->EndBlock();
}

void SCliffList::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1000, 2000, [&] { return ReadCountInto(context, Items, pArchive->ReadUInt16()); },
      [&](int i) {
        SCliffItem& item = Items[i];
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 1000: item.fChance = pArchive->ReadFloat(); break;
            case 40: item.dwCliffSetFlags = pArchive->ReadUInt32(); break;
            // The entity reference is a block of its own with its own ids. The test for 9999 comes
            // after the whole block, so it also drops a dwValue that was read, whichever chunk
            // came first.
            case 3000:
              for (DWORD sub = pArchive->ReadNextId(); sub != 0; sub = pArchive->ReadNextId()) {
                if (sub == 1000) item.Eti.dwUniqueId = pArchive->ReadUInt32();
                else if (sub == 2000) item.Eti.dwValue = pArchive->ReadUInt32();
                else pArchive->Skip();
              }
              // 9999 names no entity type.
              if (item.Eti.dwUniqueId == 9999) item.Eti = SCliffEntityTypeRef();
              break;
            default: pArchive->Skip(); break;
          }
        }
      });
}

void SCliffList::WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const {
  pArchive->BeginBlock(dwBlockId, kCliffListKeys);
  pArchive->WriteUInt16(1000, "wNum", static_cast<WORD>(GetCount()));
  for (const SCliffItem& item : Items) {
    pArchive->BeginBlock(2000, "Item");
    if (item.fChance != 1.0f) pArchive->WriteFloat(1000, "fChance", item.fChance);
    // Only the identifier is stored; dwValue is not written.
    pArchive->BeginBlock(3000, "Eti");
    pArchive->WriteUInt32(1000, "dwUniqueId", item.Eti.dwUniqueId);
    pArchive->EndBlock();
    if (item.dwCliffSetFlags != 0) pArchive->WriteUInt32(40, "dwCliffSetFlags", item.dwCliffSetFlags);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

bool SLevel::HasCliffSetName(int iSlot) const {
  // The range is tested first, so any slot number may be passed; one outside the array simply
  // counts as having no name.
  return iSlot >= 0 && iSlot < LEVEL_CLIFF_SET_NAMES && strCliffSetName[iSlot].GetLength() > 0;
}

int SLevel::GetLastCliffSetName() const {
  // Searching from the end finds the highest slot in use and ignores gaps: with names in slots 0
  // and 3 the result is 3. If no slot has a name it is -1.
  for (int i = LEVEL_CLIFF_SET_NAMES - 1; i >= 0; --i) {
    if (HasCliffSetName(i)) return i;
  }
  return -1;
}

void SLevel::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  // Name chunks carry no slot number, so their order decides the slot.
  int iNameSlot = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 1000: dwId = pArchive->ReadUInt32(); break;
      case 2000: pArchive->ReadString(pszName); break;
      case 3000: fHeight = pArchive->ReadFloat(); break;
      case 3100: fMiddleHeight = pArchive->ReadFloat(); break;
      case 3280: dwFlags = pArchive->ReadUInt32(); break;
      case 5000: cRampDefaultLength = pArchive->ReadInt8(); break;
      case 6000: cRampMinLength = pArchive->ReadInt8(); break;
      case 7000: cRampMaxLength = pArchive->ReadInt8(); break;
      case 8000: cRampStartDefaultLength = pArchive->ReadInt8(); break;
      case 9000: cRampStartMinLength = pArchive->ReadInt8(); break;
      case 10000: cRampStartMaxLength = pArchive->ReadInt8(); break;
      case 11000: bHaveRamp = pArchive->ReadBool(); break;
      case 10:
        // There are 32 slots; further names have none.
        if (iNameSlot < LEVEL_CLIFF_SET_NAMES) pArchive->ReadString(strCliffSetName[iNameSlot++]);
        else pArchive->Skip();
        break;
      case 12000: case 13000: case 14000: case 15000: case 16000: case 17000:
        // The id gives the list: 14000 leads to (14000 - 12000) / 1000 = 2. The case labels keep
        // the result within 0 to 5.
        CliffLists[(id - 12000) / 1000].ReadKeyed(context);
        break;
      default: pArchive->Skip(); break;
    }
  }
}

void SLevel::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwBlockId, "Level");
  pArchive->WriteUInt32(1000, "dwId", dwId);
  pArchive->WriteString(2000, "pszName", pszName);
  pArchive->WriteFloat(3000, "fHeight", fHeight);
  pArchive->WriteFloat(3100, "fMiddleHeight", fMiddleHeight);
  if (dwFlags != 0) pArchive->WriteUInt32(3280, "dwFlags", dwFlags);
  pArchive->WriteInt8(5000, "cRampDefaultLength", cRampDefaultLength);
  pArchive->WriteInt8(6000, "cRampMinLength", cRampMinLength);
  pArchive->WriteInt8(7000, "cRampMaxLength", cRampMaxLength);
  pArchive->WriteInt8(8000, "cRampStartDefaultLength", cRampStartDefaultLength);
  pArchive->WriteInt8(9000, "cRampStartMinLength", cRampStartMinLength);
  pArchive->WriteInt8(10000, "cRampStartMaxLength", cRampStartMaxLength);
  pArchive->WriteBool(11000, "bHaveRamp", bHaveRamp);
  // Empty slots below the last name are written as well, to keep the later names in place. With
  // names in slots 0 and 3 four chunks go out, two of them empty. Without names last is -1 and the
  // loop does not run.
  const int last = GetLastCliffSetName();
  for (int i = 0; i <= last; ++i) pArchive->WriteString(10, "strCliffSetName", strCliffSetName[i]);
  // Each list has its own id, so unlike the border lists these do not depend on their order when
  // read.
  for (int i = 0; i < LEVEL_CLIFF_LISTS; ++i) CliffLists[i].WriteKeyed(pArchive, kCliffListIds[i]);
  pArchive->EndBlock();
}

// The three arrays are exchanged together, because the references inside the tilesets point at
// records of the level and terrain arrays.
void CTilesetTable::Swap(CTilesetTable& other) {
  m_Tilesets.Swap(other.m_Tilesets);
  m_Terrains.Swap(other.m_Terrains);
  m_Levels.Swap(other.m_Levels);
}

void CTilesetTable::SetNumLevels(int n) {
  if (n < 0) n = 0;
  // With an unchanged count the levels keep their contents, and pointers to them stay good.
  // Tilesets hold plain pointers into this array, so after a change that moves or removes levels
  // their references have to be set again.
  if (n != m_Levels.GetCount()) GameOrcResize(m_Levels, n);
}

void CTilesetTable::SetNumTerrains(int n) {
  if (n < 0) n = 0;
  // The same holds for terrains, and in addition their textures point back at them, so
  // LinkTerrains has to run again after a change of size.
  if (n != m_Terrains.GetCount()) GameOrcResize(m_Terrains, n);
}

// No reference in this table points at a tileset, so the resize is done even when the count stays
// the same.
void CTilesetTable::SetNumTilesets(int n) { GameOrcResize(m_Tilesets, n); }

void CTilesetTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  // These limits start at 0 and not at the present array sizes, so a record block that comes
  // before its count is skipped. With a count of 2 and three level blocks, the third is skipped
  // too.
  int levels = 0, terrains = 0, tilesets = 0;
  int nextLevel = 0, nextTerrain = 0, nextTileset = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 10:
        // A repeated count starts the filling again at record 0. If the number is the same, the
        // levels are not cleared first, and values missing from the new blocks stay.
        SetNumLevels(context.CheckCount(pArchive->ReadInt32()));
        levels = m_Levels.GetCount();
        nextLevel = 0;
        break;
      case 20:
        if (nextLevel < levels) m_Levels[nextLevel++].ReadKeyed(context);
        else pArchive->Skip();
        break;
      case 30:
        SetNumTerrains(context.CheckCount(pArchive->ReadInt32()));
        terrains = m_Terrains.GetCount();
        nextTerrain = 0;
        break;
      case 40:
        if (nextTerrain < terrains) m_Terrains[nextTerrain++].ReadKeyed(context);
        else pArchive->Skip();
        break;
      case 3000:
        SetNumTilesets(context.CheckCount(pArchive->ReadInt32()));
        tilesets = m_Tilesets.GetCount();
        nextTileset = 0;
        break;
      case 4000:
        // The tileset looks up its levels and terrains during this call, so only those read by now
        // can be found.
        if (nextTileset < tilesets) ReadTileset(context, m_Tilesets[nextTileset++]);
        else pArchive->Skip();
        break;
      default: pArchive->Skip(); break;
    }
  }
}

void CTilesetTable::ReadTileset(const SGameDataArchiveContext& context, STileset& tileset) {
  IPropertyArchive* pArchive = context.pArchive;
  int nextLevel = 0, nextTerrain = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 1000: tileset.dwId = pArchive->ReadUInt32(); break;
      case 2000: pArchive->ReadString(tileset.pszName); break;
      case 50: tileset.dwFlags = pArchive->ReadUInt32(); break;
      case 60: tileset.ucInSeason = pArchive->ReadUInt8(); break;
      case 70: tileset.dwCliffMinimapColor = pArchive->ReadUInt32(); break;
      case 10:
        ReadCountInto(context, tileset.LevelReferences, pArchive->ReadInt32());
        // Places that get no reference chunk must hold null, since WriteTileset tells an empty
        // reference from a real one by that.
        for (SLevel*& ref : tileset.LevelReferences) ref = nullptr;
        nextLevel = 0;
        break;
      case 20: {
        // The identifier is read before the test for a free place, so the chunk is consumed even
        // when there is none. An identifier without a level still takes up a place, as null, which
        // keeps the later references at their positions.
        SLevel* pLevel = FindLevel(pArchive->ReadUInt32());
        if (nextLevel < tileset.LevelReferences.GetCount()) tileset.LevelReferences[nextLevel++] = pLevel;
        break;
      }
      case 30:
        ReadCountInto(context, tileset.TerrainReferences, pArchive->ReadInt32());
        for (STerrain*& ref : tileset.TerrainReferences) ref = nullptr;
        nextTerrain = 0;
        break;
      case 40: {
        // Terrains follow the same rule as levels. The 0 written for an empty reference comes back
        // as null as long as no terrain has 0 as its own identifier.
        STerrain* pTerrain = FindTerrain(pArchive->ReadUInt32());
        if (nextTerrain < tileset.TerrainReferences.GetCount()) tileset.TerrainReferences[nextTerrain++] = pTerrain;
        break;
      }
      default: pArchive->Skip(); break;
    }
  }
}

void CTilesetTable::WriteTileset(IPropertyArchive* pArchive, const STileset& tileset) const {
  pArchive->BeginBlock(4000, "Tileset");
  pArchive->WriteUInt32(1000, "dwId", tileset.dwId);
  pArchive->WriteString(2000, "pszName", tileset.pszName);
  if (tileset.dwFlags != 0) pArchive->WriteUInt32(50, "dwFlags", tileset.dwFlags);
  if (tileset.ucInSeason != 0) pArchive->WriteUInt8(60, "ucInSeason", tileset.ucInSeason);
  pArchive->WriteUInt32(70, "dwCliffMinimapColor", tileset.dwCliffMinimapColor);
  // A reference that names nothing is written as identifier 0.
  if (tileset.LevelReferences.GetCount() > 0) {
    pArchive->WriteInt32(10, "iNumLevelReferences", tileset.LevelReferences.GetCount());
    for (const SLevel* pLevel : tileset.LevelReferences)
      pArchive->WriteUInt32(20, "LevelReference", pLevel != nullptr ? pLevel->dwId : 0);
  }
  if (tileset.TerrainReferences.GetCount() > 0) {
    pArchive->WriteInt32(30, "iNumTerrainReferences", tileset.TerrainReferences.GetCount());
    for (const STerrain* pTerrain : tileset.TerrainReferences)
      pArchive->WriteUInt32(40, "TerrainReference", pTerrain != nullptr ? pTerrain->dwId : 0);
  }
  pArchive->EndBlock();
}

void CTilesetTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "Tileset");
  // Levels and terrains have to be written before the tilesets, since reading a tileset searches
  // for them at once.
  if (m_Levels.GetCount() > 0) {
    pArchive->WriteInt32(10, "iNumLevels", m_Levels.GetCount());
    for (const SLevel& level : m_Levels) level.WriteKeyed(context, 20);
  }
  if (m_Terrains.GetCount() > 0) {
    pArchive->WriteInt32(30, "iNumTerrains", m_Terrains.GetCount());
    for (const STerrain& terrain : m_Terrains) terrain.WriteKeyed(context, 40);
  }
  // Unlike the two counts above, this one is written even when it is 0.
  pArchive->WriteInt32(3000, "iNumTilesets", m_Tilesets.GetCount());
  for (const STileset& tileset : m_Tilesets) WriteTileset(pArchive, tileset);
  pArchive->EndBlock();
}

STileset* CTilesetTable::FindTileset(DWORD dwId) {
  // The first match in array order wins, so with a repeated identifier the later tileset is not
  // reached. FindLevel and FindTerrain work the same way.
  for (STileset& tileset : m_Tilesets) {
    if (tileset.dwId == dwId) return &tileset;
  }
  return nullptr;
}

SLevel* CTilesetTable::FindLevel(DWORD dwId) {
  // ReadTileset relies on the null for an unknown identifier, and stores it as an empty reference.
  for (SLevel& level : m_Levels) {
    if (level.dwId == dwId) return &level;
  }
  return nullptr;
}

STerrain* CTilesetTable::FindTerrain(DWORD dwId) {
  for (STerrain& terrain : m_Terrains) {
    if (terrain.dwId == dwId) return &terrain;
  }
  return nullptr;
}

int CTilesetTable::GetLevelIndex(const SLevel* pLevel) const {
  for (int i = 0; i < m_Levels.GetCount(); ++i) {
    // The address is compared, not the identifier, so a copy of a level gives -1, as does null.
    if (&m_Levels[i] == pLevel) return i;
  }
  return -1;
}

int CTilesetTable::GetTerrainIndex(const STerrain* pTerrain) const {
  // Only a pointer to a record of this table matches; the result is the number that LinkTerrains
  // stores in wIndex.
  for (int i = 0; i < m_Terrains.GetCount(); ++i) {
    if (&m_Terrains[i] == pTerrain) return i;
  }
  return -1;
}

// Stores in each terrain and texture where it belongs, so that a texture alone leads back to its
// terrain, list and item. The links are addresses and positions, so they hold only until terrains
// or border items are moved, added or removed.
void CTilesetTable::LinkTerrains() {
  for (int i = 0; i < GetNumTerrains(); ++i) {
    STerrain* terrain = GetTerrain(i);
    terrain->wIndex = static_cast<WORD>(i);
    terrain->Texture.pTerrain = terrain;
    // 0 marks the terrain's own texture, which is why the border lists are numbered from 1.
    terrain->Texture.ucBorderList = 0;
    for (int k = 0; k < TERRAIN_BORDER_LISTS; ++k) {
      SBorderTextureList& list = terrain->BorderTextures[k];
      for (int j = 0; j < list.GetCount(); ++j) {
        STerrainTexture& texture = list.Items[j].Texture;
        texture.pTerrain = terrain;
        // List k is stored as k + 1: list 0 becomes 1 and list 13 becomes 14. Code that goes back
        // to BorderTextures has to subtract 1.
        texture.ucBorderList = static_cast<BYTE>(k + 1);
        // The position is kept in one byte, so it is unique only within a list of up to 256 items.
        texture.ucItemIndex = static_cast<BYTE>(j);
      }
    }
  }
}
