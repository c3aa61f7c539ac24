// A small game for the fuzz targets of movement records: a game server, the
// globals, one walking entity type and a few units of it on the root map.
#pragma once

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityManager.h"

class GameServer;
struct SEntity;

class CFuzzMoveGame {
 public:
  explicit CFuzzMoveGame(int units);
  ~CFuzzMoveGame();
  CFuzzMoveGame(const CFuzzMoveGame&) = delete;
  CFuzzMoveGame& operator=(const CFuzzMoveGame&) = delete;

  SEntity* Unit(int i) { return m_Units[static_cast<size_t>(i)]; }
  SEntity* Root() { return m_pRoot; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  std::vector<SEntity*> m_Units;
  SEntity* m_pRoot = nullptr;
};
