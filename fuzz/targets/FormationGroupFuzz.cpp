// One formation group's record of a saved game, read in a small game with
// two units. The first byte chooses the read mode (0 or 3), the rest is the
// record. Whatever the bytes, the read ends in a group or in a result code;
// a group made in mode 3 is written again and destroyed.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/PlayerRecords.h"
#include "gamedata/EntityType.h"
#include "gamedata/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/FormationGroup.h"
#include "world/attributes/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

class CFormationFuzzGame {
 public:
  CFormationFuzzGame() : m_Types(3) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].MoveShell->fPathUnitPerFrame = 0.5f;
    SetGlobalEntityTypes(m_Types.data(), 2);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    for (SEntity*& unit : m_pUnits) {
      unit = m_Manager.NewEntityOf(root, 2, 0);
      unit->mpPos.eidMap = root->Id;
    }
    m_pMapRoot = root;
  }
  ~CFormationFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CFormationFuzzGame(const CFormationFuzzGame&) = delete;
  CFormationFuzzGame& operator=(const CFormationFuzzGame&) = delete;

  SEntity* Unit(int i) { return m_pUnits[i]; }
  SEntity* Root() { return m_pMapRoot; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pUnits[2] = {nullptr, nullptr};
  SEntity* m_pMapRoot = nullptr;
};

bool FormationFuzzReadInto(const std::uint8_t* data, std::size_t size) {
  const int mode = data[0] % 2 == 0 ? 0 : 3;
  CWorldStream reader(mode, data + 1, size - 1);
  SFormationGroupState state;
  try {
    FormationGroup::ReadState(reader, &state);
    if (mode != 3) return true;
    FormationGroup* group = FormationGroup::FromState(state, mode);
    // What was read writes again.
    CWorldStream writer(1);
    group->Write(writer);
    g_pCAMove->DeleteFormation(group);
  } catch (CXxxCException&) {
    return false;
  }
  return true;
}

bool FormationFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CFormationFuzzGame game;
    return FormationFuzzReadInto(data, size);
  }
  CFormationFuzzGame game;
  return FormationFuzzReadInto(data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(formation_group) {
  FuzzRunReader([&] { return FormationFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(formation_group) {
  FuzzSeeds seeds;
  std::vector<BYTE> records[2];
  {
    CFormationFuzzGame game;
    // A group of the two units ordered to a cell, laid out or not, and
    // with its ground chain started.
    for (BYTE layout : {0, 1}) {
      FormationGroup group;
      group.AddMember(game.Unit(0));
      group.AddMember(game.Unit(1));
      MapPos at;
      at.eidMap = game.Root()->Id;
      at.sp = {20, 30, 0};
      at.FloatFromCell();
      Complexid target;
      target.AssignMapPos(at);
      const float facing = 45.0f;
      group.SetFormationTarget(target, layout, 1, &facing);
      group.GetGround().m_dwStartFrame = 7;
      g_pCAMove->SetFormationLink(game.Unit(0), &group);
      CWorldStream writer(1);
      group.Write(writer);
      records[layout] = writer.GetBuffer();
      g_pCAMove->SetFormationLink(game.Unit(0), nullptr);
    }
  }
  for (const std::vector<BYTE>& record : records)
    for (BYTE mode : {0, 1}) {
      FuzzBytes bytes{mode};
      bytes.insert(bytes.end(), record.begin(), record.end());
      seeds.push_back(bytes);
    }
  return seeds;
}
