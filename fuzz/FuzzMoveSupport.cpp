#include "fuzz/FuzzMoveSupport.h"

#include <memory>

#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/entities/EntityTypes.h"

CFuzzMoveGame::CFuzzMoveGame(int units) : m_Types(3) {
  ResetPlayerRecords();
  NGameServerGlobals::Init();
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  m_Types[2].MoveShell = std::make_unique<MoveShell>();
  m_Types[2].MoveShell->fPathUnitPerFrame = 0.5f;
  SetGlobalEntityTypes(m_Types.data(), 2);
  m_Manager.Init();
  m_pRoot = &m_Manager.GetTable()[1];
  for (int i = 0; i < units; ++i) {
    SEntity* unit = m_Manager.NewEntityOf(m_pRoot, 2, 0);
    unit->mpPos.eidMap = m_pRoot->Id;
    m_Units.push_back(unit);
  }
}

CFuzzMoveGame::~CFuzzMoveGame() {
  m_Manager.Release();
  delete m_pServer;
  SetGlobalEntityTypes(nullptr, 0);
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}
