// Scenarios: the package (a packed archive with the chunk stream, texts,
// quick info and file header) and the bare chunk stream; the player-setup
// block and the placed-entity stream the scenario keeps are then decoded
// the way a game start decodes them, and an accepted scenario's resources
// are preloaded on the recording Direct3D backend without a sound device.
// The placed entities' markers are then drawn into the map's minimap, in
// sight and under the fog with remembered images.
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/TextTable.h"
#include "fuzz/FuzzMapSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/preload/PreloadDevice.h"
#include "gamedata/tables/GameData.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3D9Types.h"
#include "sound/engine/SampleStore.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/MapRectQuery.h"
#include "world/map/MapGameData.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/terrain/Terrain.h"

namespace {

CFakeMapGameData g_FuzzMapData;

// Unique ids of the small world's types: a unit, a race-1 main building,
// a tree, a gold mine, a mine of the objects layer and a ground mark.
constexpr DWORD kFuzzUnitType = 1001;
constexpr DWORD kFuzzTreeType = 1003;
constexpr DWORD kFuzzMineType = 1005;
constexpr DWORD kFuzzGroundMarkType = 1006;
constexpr WORD kPlacedTypeCount = 9;

// The minimap look of a type of the small world: on the minimap (flag 1),
// in the owner's colour (flag 2), with an image, a resource kind, a ground
// mark (flag 0x4000).
struct SMinimapLook {
  DWORD dwFlags2 = 0;
  LONG iImage = 0;
  int iResourceKind = -1;  // -1: no resources
  DWORD dwFlags = 0;
};

// A 16 x 16 map (id 0) with its map entity, players 0, 1 and 12 in play
// and nine types that the minimap marks; the player records and the type
// table that were there before come back afterwards.
class CPlacedWorld {
 public:
  CPlacedWorld()
      : m_pPreviousTypes(g_pEntityTypes), m_wPreviousCount(g_wEntityTypeCount), m_Types(kPlacedTypeCount + 1) {
    for (int i = 0; i < kPlayerSlotCount; ++i) m_aSaved[i] = g_aPlayerRecords[i];
    const DWORD ids[kPlacedTypeCount + 1] = {
        0, 1, 2, kPlayerEntityTypeUniqueId, kFuzzUnitType, 50, kFuzzTreeType, kMinimapClusterTypeId, kFuzzMineType,
        kFuzzGroundMarkType};
    const BYTE kinds[kPlacedTypeCount + 1] = {0, 0, 6, 0, 1, 2, 3, 2, 2, 3};
    const SMinimapLook looks[kPlacedTypeCount + 1] = {{}, {}, {1, 1, 2, 0}, {}, {3, 0, -1, 0}, {1, 1, -1, 0},
                                                       {1, 0, -1, 0}, {1, 1, 0, 0}, {3, 1, 1, 0}, {0, 0, -1, 0x4000}};
    for (WORD i = 1; i <= kPlacedTypeCount; ++i) {
      SEntityType& type = m_Types[i];
      type.etiIndex = {i, ids[i]};
      type.cType = kinds[i];
      type.fP = {50.0f, 100.0f, 10.0f, 20.0f};
      if (i >= 4) type.SquareBaseShell = std::make_unique<SquareBaseShell>();
      type.dwFlags2 = looks[i].dwFlags2;
      type.dwFlags = looks[i].dwFlags;
      type.iMinimapImage = looks[i].iImage;
      type.dwMinimapColor = 0x00204060u + 0x10u * i;
      if (looks[i].iResourceKind >= 0) {
        type.OnHarvestShell = std::make_unique<OnHarvestShell>();
        type.OnHarvestShell->cResourceType = static_cast<BYTE>(looks[i].iResourceKind);
      }
    }
    m_Types[5].OnBuildShell = std::make_unique<OnBuildShell>();
    SetGlobalEntityTypes(m_Types.data(), kPlacedTypeCount);
    ResetPlayerRecords();
    // The game server's containers give the entities their world places,
    // which the minimap's queries walk.
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    for (int slot : {0, 1, 12}) {
      g_aPlayerRecords[slot].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
      g_aPlayerRecords[slot].dwDisplayColor = 0x00102030u * static_cast<DWORD>(slot + 1);
      PreparePlayerTypeTable(g_aPlayerRecords[slot], kPlacedTypeCount);
    }
    g_aPlayerRecords[1].iRaceNumber = 1;
    m_pMap = std::make_unique<CMap>(16, 16, &m_Maps);
    m_Maps.pFirstMap = m_pMap.get();
    SEntityInitStart start;
    start.pfnLoadEntities = [](CEntityManager& manager, void* map) {
      manager.CreateMapEntity(static_cast<CMap*>(map));
    };
    start.pContext = m_pMap.get();
    m_Manager.Init(&start);
  }
  ~CPlacedWorld() {
    m_Manager.Release();
    delete m_pServer;
    NGameServerGlobals::Release();
    m_Maps.pFirstMap = nullptr;
    for (int i = 0; i < kPlayerSlotCount; ++i) g_aPlayerRecords[i] = m_aSaved[i];
    SetGlobalEntityTypes(m_pPreviousTypes, m_wPreviousCount);
  }
  CPlacedWorld(const CPlacedWorld&) = delete;
  CPlacedWorld& operator=(const CPlacedWorld&) = delete;

  SPlacedEntityContext Context() {
    SPlacedEntityContext context;
    context.pManager = &m_Manager;
    context.pMaps = &m_Maps;
    context.iColorCount = 8;
    context.pfnLink = [](SEntity*, SEntity*) {};
    context.pfnSetVisual = [](SEntity*, int) {};
    context.pfnAttach = [](SEntity*, const SPlacedAttachment&) {};
    context.pfnStateValue = [](SEntity*, DWORD, DWORD) {};
    context.pfnRegister = [](SEntity*) {};
    return context;
  }
  CEntityManager& Manager() { return m_Manager; }
  CMap& Map() { return *m_pMap; }

 private:
  SEntityType* m_pPreviousTypes;
  WORD m_wPreviousCount;
  SPlayerRecord m_aSaved[kPlayerSlotCount];
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  SMapChainOwner m_Maps;
  std::unique_ptr<CMap> m_pMap;
  CEntityManager m_Manager;
};

// Type 3 of a table of four: a producer of cType 8 with a damage table,
// whose finish chain (text 1) names weapon 1 of type 2.
void AddSetupProducer(std::vector<SEntityType>& table) {
  static WeaponShell weapon;
  table[2].etiIndex = {2, 502};
  table[2].AttackShell = std::make_unique<AttackShell>();
  table[2].AttackShell->weapons.resize(2);
  for (SAttackWeapon& entry : table[2].AttackShell->weapons) entry.pWeapon = &weapon;
  table[3].cType = 8;
  table[3].OnProduceShell = std::make_unique<OnProduceShell>();
  table[3].OnProduceShell->OnFinish.pTgAction.iIndex = 1;
  table[3].onDamage.SizeResistances(2);
}

const char* SetupChainText(LONG index) {
  return index == 1 ? "#1000000 1 #10070 1 {0,1} {0,2} {0,3} #10079 2 {2,502} 1 " : nullptr;
}

// The player setup read into records of its own, with the entity-type
// changes of slot 0 going into a table of its own.
void DecodePlayerSetup(const std::vector<BYTE>& bytes) {
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  for (int i = 0; i < kPlayerSlotCount; ++i) records[static_cast<std::size_t>(i)].ucSlot = static_cast<BYTE>(i);
  SEntityType* previousTypes = g_pEntityTypes;
  const WORD previousCount = g_wEntityTypeCount;
  std::vector<SEntityType> global(4);
  std::vector<SEntityType> own(4);
  for (std::vector<SEntityType>* table : {&global, &own}) AddSetupProducer(*table);
  SetGlobalEntityTypes(global.data(), 3);
  // Slot 12 shares slot 0's table (the seed's thirteenth block changes it).
  for (int slot : {0, 12}) {
    SPlayerRecord& record = records[static_cast<std::size_t>(slot)];
    record.dwFlags = kPlayerFlagExisting;
    record.pEntityTypes = own.data();
    record.wEntityTypeCount = 3;
    record.adwTypeState.assign(4, 0);
  }
  SPlayerSetupTable table(records.data());
  table.iColorCount = 8;
  table.pfnChainText = &SetupChainText;
  table.pfnExtraAmount = [](SPlayerRecord&, SEntityType*, float) {};
  BYTE option = 0;
  ReadPlayerSetup(&option, bytes.data(), static_cast<DWORD>(bytes.size()), table,
                  kPlayerSetupApplyNames | kPlayerSetupApplySetup | kPlayerSetupApplyTypes);
  SetGlobalEntityTypes(previousTypes, previousCount);
}

// Every minimap image is the same 2 x 2 picture, one texel of it partly
// transparent.
class CPlacedMarkerImages : public IMinimapImageSource {
 public:
  bool LockImage(LONG, SMinimapTexels* texels) override {
    *texels = {reinterpret_cast<const BYTE*>(m_adwTexels), sizeof(m_adwTexels), 2, 2, 8, D3DFMT_A8R8G8B8};
    return true;
  }
  void UnlockImage(LONG) override {}

 private:
  DWORD m_adwTexels[4] = {0xFFC08040u, 0x80406020u, 0xFF20A0C0u, 0xFFFFFFFFu};
};

// The local player remembers an image of every entity in the cells, by
// turns out of sight, greyed, seen now or plain, a cell off where it
// stands; every second host hides what it holds.
class CPlacedMarkerMemory : public IMinimapMemorySource {
 public:
  void Collect(const CMap& map, const SMinimapRect& cells, int, std::vector<SMinimapRemembered>* out) override {
    const SMapCellRect rect = {cells.x0, cells.y0, cells.x1, cells.y1};
    int turn = 0;
    for (SEntity* entity : MapRectQuery(const_cast<CMap&>(map), &rect)) {
      SMinimapRemembered image;
      image.pType = entity->pType;
      image.pEntity = turn % 2 == 0 ? entity : nullptr;
      MinimapMarkerPosition(entity, &image.x, &image.y);
      image.x += 1.0f;
      image.ucOwner = entity->Owner;
      image.bOutOfSight = turn % 4 == 0;
      image.bRemembered = turn % 4 == 1;
      image.bSeenNow = turn % 4 == 2;
      out->push_back(image);
      ++turn;
    }
  }
  bool IsHiddenFor(const SEntity* host, int) override { return (host->Id.wId & 1) != 0; }
};

// The markers of the placed entities: every marker layer in sight, then
// under the fog for player 1 with the explored map shown and hidden.
void DrawPlacedMarkers(CMap& map) {
  static CPlacedMarkerImages images;
  static CPlacedMarkerMemory memory;
  IMinimapImageSource* imagesBefore = SetMinimapImageSource(&images);
  IMinimapMemorySource* memoryBefore = SetMinimapMemorySource(&memory);
  const BYTE localBefore = g_ucLocalPlayerSlot;
  const int visibilityBefore = g_TerrainGameState.iVisibility;
  W3Minimap& minimap = map.GetMinimap();
  const LONG side = minimap.GetWidth();
  std::vector<DWORD> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  minimap.BuildResourceClusters();
  const DWORD markers = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3 | MINIMAP_RESOURCES | MINIMAP_OBJECTS |
                        MINIMAP_TILESET_OBJECTS;
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  minimap.Update(pixels.data(), side, side, side * 4, D3DFMT_X8R8G8B8, markers, nullptr);
  g_ucLocalPlayerSlot = 1;
  for (int visibility : {1, 0}) {
    g_TerrainGameState.iVisibility = visibility;
    minimap.Invalidate();
    minimap.Update(pixels.data(), side, side, side * 4, D3DFMT_X8R8G8B8, markers | MINIMAP_FOG, nullptr);
  }
  g_TerrainGameState.iVisibility = visibilityBefore;
  g_ucLocalPlayerSlot = localBefore;
  SetMinimapMemorySource(memoryBefore);
  SetMinimapImageSource(imagesBefore);
}

void DecodeScenarioBlocks(const CScenario& scenario) {
  if (!scenario.m_PlayerSetup.empty()) DecodePlayerSetup(scenario.m_PlayerSetup);
  // The entity table is large: made only for a stream to read.
  if (scenario.m_PlacedEntities.empty()) return;
  CPlacedWorld world;
  const DWORD size = static_cast<DWORD>(scenario.m_PlacedEntities.size());
  ReadPlacedEntities(world.Context(), scenario.m_PlacedEntities.data(), size);
  std::vector<DWORD> typeIds;
  ListPlacedEntityTypes(scenario.m_PlacedEntities.data(), size, typeIds);
  // The same bytes as the update of an entity already placed.
  if (SEntity* placed = world.Manager().FindByScenarioId(1))
    ReadPlacedEntityUpdate(world.Context(), scenario.m_PlacedEntities.data(), size, placed);
  // The editor's import of the same map onto itself.
  ImportPlacedEntities(world.Context(), scenario.m_PlacedEntities.data(), size, 0, 0);
  DrawPlacedMarkers(world.Map());
}

// A placed-entity stream with every leaf the reader knows, state blocks and
// references included.
std::vector<BYTE> FullPlacedStream() {
  CMemoryStream stream;
  stream.OpenWrite(0x400, 0x400);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  const DWORD version = 1;
  ar.WriteChunk(2, &version, 4);
  ar.BeginBlock(5);
  ar.WriteChunk(10, "Name", 5);
  ar.EndBlock();
  ar.BeginBlock(10);
  const DWORD mapId = 0;
  ar.WriteChunk(10, &mapId, 4);
  ar.EndBlock();
  // The fourth gets the object its type always carries; the last three are
  // a gold mine, a mine and a ground mark for the minimap.
  const DWORD types[7] = {kFuzzUnitType,         kPlacedRaceMainBuilding, kFuzzTreeType,      kPlacedAttachedType,
                          kMinimapClusterTypeId, kFuzzMineType,           kFuzzGroundMarkType};
  for (DWORD i = 0; i < 7; ++i) {
    ar.BeginBlock(20);
    ar.BeginBlock(10);
    ar.WriteChunk(10, &types[i], 4);
    ar.BeginBlock(20);
    const BYTE kind = 1;
    const WORD slot = 0;
    const DWORD number = i + 1;
    ar.WriteChunk(10, &kind, 1);
    ar.WriteChunk(20, &slot, 2);
    ar.WriteChunk(30, &number, 4);
    ar.EndBlock();
    const BYTE owner = static_cast<BYTE>(i < 4 ? i : i % 2);
    ar.WriteChunk(30, &owner, 1);
    ar.WriteChunk(40, &mapId, 4);
    const SHORT cell[3] = {static_cast<SHORT>(2 + 4 * i), 0, 3};
    ar.BeginBlock(50);
    for (DWORD c = 0; c < 3; ++c) ar.WriteChunk(10 * (c + 1), &cell[c], 2);
    ar.EndBlock();
    const float centre[3] = {2.5f + 4.0f * static_cast<float>(i), 0.0f, 3.5f};
    for (DWORD block : {60u, 70u, 100u}) {
      if (block == 100 && i == 3) continue;
      ar.BeginBlock(block);
      for (DWORD c = 0; c < 3; ++c) ar.WriteChunk(10 * (c + 1), &centre[c], 4);
      ar.EndBlock();
    }
    const LONG visual = 3;
    ar.WriteChunk(90, &visual, 4);
    const DWORD attached[4] = {30, 4, 1, 0};
    const DWORD attachedCount = i == 0 ? 3u : i == 3 ? 0u : 4u;
    for (DWORD a = 0; a < attachedCount; ++a) ar.WriteChunk(110 + 10 * a, &attached[a], 4);
    const BYTE value = 2;
    ar.WriteChunk(150, &value, 1);
    const float angle = 190.0f;
    ar.WriteChunk(160, &angle, 4);
    ar.EndBlock();
    ar.BeginBlock(30);
    const float hp = 20.0f;
    const float mana = 5.0f;
    const DWORD other = i < 4 ? 3 - i : i - 3;
    const BYTE color = static_cast<BYTE>(5 + 2 * (i % 4));
    const BYTE flags = 0x0F;
    ar.WriteChunk(20, &hp, 4);
    ar.WriteChunk(30, &mana, 4);
    ar.WriteChunk(50, &other, 4);
    ar.WriteChunk(50, &other, 4);
    ar.WriteChunk(55, &color, 1);
    ar.WriteChunk(60, &flags, 1);
    for (DWORD leaf : {40u, 41u, 42u, 70u, 75u}) ar.WriteChunk(leaf, &other, 4);
    ar.WriteChunk(80, &hp, 4);
    ar.EndBlock();
    ar.EndBlock();
  }
  ar.Close();
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A player setup of every slot kind, custom scripts and one changed type.
std::vector<BYTE> FullPlayerSetup() {
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  std::vector<SEntityType> global(4);
  std::vector<SEntityType> own(4);
  for (std::vector<SEntityType>* table : {&global, &own}) AddSetupProducer(*table);
  own[3].fP.MaxHp = 80.0f;
  own[3].fP.MaxMana = 8.0f;
  own[3].onDamage.resistances[0].fArmour = 2.0f;
  own[3].OnProduceShell->resources.af[3] = 9.0f;
  own[3].OnProduceShell->runTimeResources.af[1] = 4.0f;
  own[3].OnProduceShell->dwRunTime = 6;
  own[3].OnProduceShell->fBuildTime = 12.0f;
  own[3].iRandomRotate_Delta = 3;
  own[3].iRandomRotate_RangeMin = 2;
  SEntityType* previousTypes = g_pEntityTypes;
  const WORD previousCount = g_wEntityTypeCount;
  SetGlobalEntityTypes(global.data(), 3);
  records[0].pEntityTypes = own.data();
  records[0].wEntityTypeCount = 3;
  records[0].adwTypeState.assign(4, 2);
  for (int slot = 0; slot < 12; ++slot) {
    SPlayerSetup& setup = records[static_cast<std::size_t>(slot)].setup;
    setup.dwType = static_cast<DWORD>(slot % 8);
    std::strcpy(setup.szName, "Seed");
    setup.iAIScript = slot % 3 == 0 ? kPlayerAIScriptCustom : 2;
    setup.iColor = slot;
    setup.ucHumanPlayable = static_cast<BYTE>(slot % 5 == 1);
    setup.iForce = slot % 2;
    setup.dwLinkedId = slot == 4 ? 77 : 0;
  }
  SPlayerSetupTable table(records.data());
  table.forces.resize(2);
  table.forces[1].m_strName = "Second";
  table.forces[1].SetSecondMode(3);
  std::vector<BYTE> bytes = WritePlayerSetup(nullptr, table, 1);
  SetGlobalEntityTypes(previousTypes, previousCount);
  // A thirteenth player block whose change of type 3 carries an extra
  // amount of 12.5 (the writer keeps none), before the archive's end.
  const BYTE extra[] = {0x31, 10, 22, 0, 0, 0, 0x31, 40, 15, 0, 0, 0, 0x00, 10,   4,    3,    0,
                        0,    0,  0x00, 151, 4, 0, 0, 0x48, 0x41, 0x02, 0x02};
  bytes.insert(bytes.end() - 1, std::begin(extra), std::end(extra));
  return bytes;
}

// The game start's preload of the scenario's maps, listed types and sound
// descriptors, over the game data as it stands.
void PreloadScenario(CScenario& scenario) {
  static CW3Device* device = FuzzCreateRecordingDevice();
  static se::CSampleStore* samples = [] {
    auto* store = new se::CSampleStore;
    store->Init(nullptr, &g_GameData.m_SeasonSource);
    return store;
  }();
  CDevicePreloadServices services(device, samples, nullptr, nullptr);
  SPreloadGame game;
  game.pServices = &services;
  // The scenario keeps no sound table here (none is attached): no sound
  // item is registered, and none keeps a sample past the store's release.
  game.pSounds = nullptr;
  game.dwSeasonId = scenario.m_dwSeason;
  game.iGameKind = 1;
  game.iLocalRace = static_cast<int>(scenario.m_ucGameType % 4);
  game.entityTypeIds = scenario.m_NeededTypeIds;
  game.soundIds = scenario.m_ExtraSoundIds;
  DWORD raceSounds[kPreloadRaceSoundSlots] = {};
  for (int slot = 0; slot < kPreloadRaceSoundSlots; ++slot) game.apRaceSoundSlots[slot] = &raceSounds[slot];
  std::vector<DWORD> usedTerrains;
  game.pUsedTerrainIds = &usedTerrains;
  game.iMapCount = scenario.GetMapCount();
  // Types the scenario may list (a tree of class 3 among them) whose
  // records name objects, images and sounds the game data does not hold.
  std::vector<SEntityType> types(3);
  const DWORD ids[3] = {kFuzzUnitType, 50, kFuzzTreeType};
  const BYTE kinds[3] = {1, 2, 3};
  for (LONG i = 0; i < 3; ++i) {
    SEntityType& type = types[static_cast<std::size_t>(i)];
    type.etiIndex = {i + 1, ids[i]};
    type.cType = kinds[i];
    type.dwRaceUniqueId = kPreloadRaceIds[i];
    type.vsDefault.items.resize(1);
    type.vsDefault.items[0].iW3ObjectIndex = i + 1;
    type.iHeadImage = i + 1;
    type.wAmbientSound1 = static_cast<WORD>(i + 1);
    type.DieShell = std::make_unique<DieShell>();
    type.DieShell->dieItems.resize(1);
    type.DieShell->dieItems[0].eti = {3 - i, ids[2 - i]};
  }
  g_GameData.PreloadGameResources(game, types.data(), 3);
  samples->Release();
  XxxD3DNullClearCalls();
}

bool IsPackage(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && std::memcmp(data, "\xC0\x01\xB4\xB3", 4) == 0;
}

}  // namespace

VORNA_FUZZ_TARGET(scenario) {
  SetMapGameData(&g_FuzzMapData);
  FuzzRunReader([&] {
    CScenario scenario(false);
    DWORD result = 0;
    if (IsPackage(data, size)) {
      CTextTable texts("Scenario");
      result = scenario.LoadFromMemory(data, static_cast<DWORD>(size), &texts, XXX_LANG_ENGLISH_US);
    } else {
      result = scenario.Load(data, static_cast<DWORD>(size));
    }
    DecodeScenarioBlocks(scenario);
    if (static_cast<LONG>(result) >= 0) PreloadScenario(scenario);
    return static_cast<LONG>(result) >= 0;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(scenario) {
  SetMapGameData(&g_FuzzMapData);
  FuzzSeeds seeds;
  CScenario scenario(false);
  FuzzFillScenario(scenario);
  scenario.m_PlayerSetup = FullPlayerSetup();
  scenario.m_PlacedEntities = FullPlacedStream();
  CMap* pMap = new CMap(16, 16, &scenario);
  FuzzFillMap(*pMap, g_FuzzMapData);
  scenario.AppendMap(pMap);
  CMap* pPlain = new CMap(8, 12, &scenario);
  FuzzSmallMinimapLayers(*pPlain);
  scenario.AppendMap(pPlain);
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);
  seeds.emplace_back(package.begin(), package.end());
  if (static_cast<LONG>(scenario.Save()) >= 0) {
    const FuzzBytes stream(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
    seeds.push_back(FuzzWithoutPreviewPictures(stream));
  }
  return seeds;
}
