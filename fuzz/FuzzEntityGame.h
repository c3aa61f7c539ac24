// A small game for the fuzz targets that read stored entities: a soldier,
// a worker, a tower site and a wall post of two active players (the
// soldier holds the running game's fields that saves carry), over the root
// entity as its map.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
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

class CEntityFuzzGame {
 public:
  CEntityFuzzGame() : m_Types(5) {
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
  ~CEntityFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CEntityFuzzGame(const CEntityFuzzGame&) = delete;
  CEntityFuzzGame& operator=(const CEntityFuzzGame&) = delete;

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
    return m_Manager.LoadEntityAt(in, Place()) != nullptr;
  }
  // The place stored entities are made again at: a cell on the root.
  MapPos Place() {
    MapPos there;
    there.eidMap = m_Manager.GetTable()[1].Id;
    there.sp = {7, 9, 0};
    return there;
  }
  // The living entities of the table.
  int CountLiving() {
    int n = 0;
    for (DWORD slot = 1; slot <= m_Manager.GetHighestSlot(); ++slot)
      n += m_Manager.GetTable()[slot].Id.uqId != 0 && m_Manager.GetTable()[slot].DeadTime == 0 ? 1 : 0;
    return n;
  }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pSoldier = nullptr;
};
