// The entity table's section of a saved game followed by the attribute
// controllers' blocks, or one stored entity with its controllers' data, read
// into a small game (a soldier, a worker, a tower site and a wall post, two
// active players). The first byte chooses: even, the section and the
// blocks; odd, the stored entity put back on the root. Whatever the bytes,
// the read ends in the game loaded or in a result code.
#include <memory>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

class CEntitySectionFuzzGame {
 public:
  CEntitySectionFuzzGame() : m_Types(5) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    m_Types[2].DieShell = std::make_unique<DieShell>();
    m_Types[3].OnBuildShell = std::make_unique<OnBuildShell>();
    m_Types[3].DieShell = std::make_unique<DieShell>();
    m_Types[4].DieShell = std::make_unique<DieShell>();
    for (int i = 1; i < 5; ++i) m_Types[i].fP.MaxHp = m_Types[i].fP.Hp = 50.0f * static_cast<float>(i);
    SetGlobalEntityTypes(m_Types.data(), 4);
    for (int slot : {0, 1}) {
      g_aPlayerRecords[slot].dwFlags |= kPlayerFlagActive;
      PreparePlayerTypeTable(g_aPlayerRecords[slot], 4);
      g_aPlayerRecords[slot].adwTypeState[4] = 1;
    }
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    SEntity* soldier = m_Manager.NewEntityOf(root, 2, 0);
    SEntity* worker = m_Manager.NewEntityOf(root, 2, 1);
    SEntity* site = m_Manager.NewEntityOf(root, 3, 1);
    SEntity* post = m_Manager.NewEntity(1, root, 4, 12, CEntityArea::Create(nullptr, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f, 2,
                                                                             0.0f, 0),
                                        nullptr, 0.0f);
    AttachCreatedEntityArea(post);
    for (SEntity* e : {soldier, worker, site, post}) e->mpPos.eidMap = root->Id;
    soldier->fHp = 60.0f;
    // The running game's fields: a hold on the soldier, the worker's
    // weapon pressing on it, a held entity and a shooter's id.
    soldier->PauseCount = 1;
    soldier->afMotion[2] = 4.0f;
    soldier->ListB.AddEntity(worker);
    worker->ListA.AddEntity(site);
    worker->LastId = soldier->Id;
    g_pCAOnBuild->GetOnBuildPart(site)->Progress = 40.0f;
    m_pSoldier = soldier;
  }
  ~CEntitySectionFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CEntitySectionFuzzGame(const CEntitySectionFuzzGame&) = delete;
  CEntitySectionFuzzGame& operator=(const CEntitySectionFuzzGame&) = delete;

  // The section and the controllers' blocks.
  std::vector<BYTE> SaveGame() {
    CWorldStream section(1);
    m_Manager.Serialize(section);
    std::vector<BYTE> bytes = section.GetBuffer();
    CXxxDArrayBase array;
    CXxxMemStream blocks(CXxxMemStream::kModeWrite, &array);
    m_pServer->m_pAttributeContainer->Serialize(blocks);
    bytes.insert(bytes.end(), array.items, array.items + array.count);
    return bytes;
  }
  std::vector<BYTE> SaveSoldier() {
    CWorldStream out(1);
    m_Manager.SaveEntity(m_pSoldier, out, true);
    return out.GetBuffer();
  }
  bool LoadGame(const BYTE* data, std::size_t size) {
    CWorldStream section(3, data, size);
    m_Manager.Serialize(section);
    const std::size_t used = section.GetPosition();
    std::vector<BYTE> rest(data + used, data + size);
    CXxxMemStream blocks;
    blocks.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(rest.size()), rest.empty() ? nullptr : rest.data());
    m_pServer->m_pAttributeContainer->Serialize(blocks);
    return true;
  }
  bool LoadEntity(const BYTE* data, std::size_t size) {
    CWorldStream in(3, data, size);
    MapPos there;
    there.eidMap = m_Manager.GetTable()[1].Id;
    there.sp = {7, 9, 0};
    return m_Manager.LoadEntityAt(in, there) != nullptr;
  }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pSoldier = nullptr;
};

bool EntitySectionFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CEntitySectionFuzzGame game;
  try {
    return (data[0] & 1) == 0 ? game.LoadGame(data + 1, size - 1) : game.LoadEntity(data + 1, size - 1);
  } catch (CXxxCException&) {
    return false;
  }
}

}  // namespace

VORNA_FUZZ_TARGET(entity_section) {
  FuzzRunReader([&] { return EntitySectionFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(entity_section) {
  FuzzSeeds seeds;
  std::vector<BYTE> game;
  std::vector<BYTE> soldier;
  {
    CEntitySectionFuzzGame source;
    game = source.SaveGame();
    soldier = source.SaveSoldier();
  }
  FuzzBytes first{0};
  first.insert(first.end(), game.begin(), game.end());
  seeds.push_back(first);
  FuzzBytes second{1};
  second.insert(second.end(), soldier.begin(), soldier.end());
  seeds.push_back(second);
  return seeds;
}
