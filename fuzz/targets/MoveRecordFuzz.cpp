// One entity's Move record of a saved game, read into a unit of a small
// game. The first byte chooses the read mode (0 or 3), the rest is the
// record. Whatever the bytes, the read ends in the record or in a result
// code; the unit's record is put back after each input.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/PlayerRecords.h"
#include "gamedata/EntityType.h"
#include "gamedata/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/AttackPath.h"
#include "world/attributes/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

class CMoveFuzzGame {
 public:
  CMoveFuzzGame() : m_Types(3) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].MoveShell->fPathUnitPerFrame = 0.5f;
    SetGlobalEntityTypes(m_Types.data(), 2);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    m_pUnit = m_Manager.NewEntityOf(root, 2, 0);
    m_pUnit->mpPos.eidMap = root->Id;
    m_First = Save();
  }
  ~CMoveFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CMoveFuzzGame(const CMoveFuzzGame&) = delete;
  CMoveFuzzGame& operator=(const CMoveFuzzGame&) = delete;

  std::vector<BYTE> Save() {
    CWorldStream writer(1);
    g_pCAMove->SerializeEntityData(m_pUnit, writer);
    return writer.GetBuffer();
  }
  void Reset() {
    CWorldStream reader(0, m_First.data(), m_First.size());
    g_pCAMove->SerializeEntityData(m_pUnit, reader);
  }
  MovePart* Part() { return g_pCAMove->GetMovePart(m_pUnit); }
  SEntity* Unit() { return m_pUnit; }
  const std::vector<BYTE>& First() const { return m_First; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pUnit = nullptr;
  std::vector<BYTE> m_First;
};

bool MoveFuzzReadInto(CMoveFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  CWorldStream reader(data[0] % 2 == 0 ? 0 : 3, data + 1, size - 1);
  try {
    g_pCAMove->SerializeEntityData(game.Unit(), reader);
  } catch (CXxxCException&) {
    return false;
  }
  // What was read saves again.
  game.Save();
  return true;
}

bool MoveFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CMoveFuzzGame game;
    const bool accepted = MoveFuzzReadInto(game, data, size);
    game.Reset();
    return accepted;
  }
  CMoveFuzzGame game;
  return MoveFuzzReadInto(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(move_record) {
  FuzzRunReader([&] { return MoveFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(move_record) {
  FuzzSeeds seeds;
  std::vector<BYTE> idle;
  std::vector<BYTE> walking;
  {
    CMoveFuzzGame game;
    idle = game.Save();
    // A unit on its way: a route of three points, anchored, a stop angle.
    MovePart* part = game.Part();
    CAttackPath* path = part->GetPath();
    for (SHORT i = 0; i < 3; ++i) {
      SPathPoint point;
      point.x = static_cast<SHORT>(4 + i);
      point.y = 9;
      path->AppendPoint(point);
    }
    path->m_iBreakpointIndex = 1;
    part->HoldPosition = 1;
    part->SetStopDirection(nullptr, 45.0f);
    part->NeedFlightHeight = 1;
    part->Desired = 3.0f;
    walking = game.Save();
  }
  for (const std::vector<BYTE>* record : {&idle, &walking})
    for (BYTE mode : {0, 1}) {
      FuzzBytes bytes{mode};
      bytes.insert(bytes.end(), record->begin(), record->end());
      seeds.push_back(bytes);
    }
  return seeds;
}
