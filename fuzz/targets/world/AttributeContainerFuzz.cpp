// The attribute controllers' blocks of a saved game, read into a small game
// (two produced units with tracks aiming at each other and a tower site on a
// footprint with a queued command). The
// first byte chooses the read mode (0 or 3), the rest is the container's
// data. A read that fails must leave the container as it was: the target
// traps when the state saved after the failure differs from the one before.
#include <memory>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/MapControllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

class CFuzzCmd : public CmdBase {
 public:
  explicit CFuzzCmd(BYTE type) : CmdBase(GetCommandControl(), 0, nullptr, 0, 0), m_ucType(type) {}
  BYTE GetType() const override { return m_ucType; }
  const char* GetClassName() const override { return "CFuzzCmd"; }
  BYTE m_ucType;
};

// One small game. The game keeps a reference on its commands so that they
// outlive any load, and Reset loads its first state back.
class CFuzzGame {
 public:
  CFuzzGame() : m_Types(4) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    m_Types[3].AttackShell = std::make_unique<AttackShell>();
    m_Types[3].OnBuildShell = std::make_unique<OnBuildShell>();
    m_Types[2].OnProduceShell = std::make_unique<OnProduceShell>();
    m_Types[3].SquareBaseShell = std::make_unique<SquareBaseShell>();
    // The units lay tracks: their track parts' records are in the block.
    m_Types[2].TrackShell = std::make_unique<TrackShell>();
    m_Types[2].TrackShell->fDistLimit = 2.0f;
    m_Types[2].TrackShell->dwNumMaxNode = 4;
    m_Types[2].TrackShell->dwFlags = 1;
    SetGlobalEntityTypes(m_Types.data(), 3);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    SEntity* a = m_Manager.NewEntityOf(root, 2, 0);
    SEntity* b = m_Manager.NewEntityOf(root, 2, 1);
    SEntity* tower = m_Manager.NewEntityOf(root, 3, 1);
    for (SEntity* e : {a, b, tower}) e->mpPos.eidMap = root->Id;
    g_pCAMove->GetMovePart(a)->GetMoveTarget()->SetTargetEntity(b, 2, 1);
    g_pCAMove->GetMovePart(b)->GetMoveTarget()->SetTargetEntity(a, 3, 0);
    m_Commands = {new CFuzzCmd(eCmdAttack), new CFuzzCmd(eCmdPatrol), new CFuzzCmd(eCmdMove)};
    for (CmdBase* command : m_Commands) command->AddRef(nullptr);
    g_pACommand->QueueCommand(tower, m_Commands[0], 0);
    g_pACommand->QueueCommand(a, m_Commands[1], 0);
    g_pACommand->QueueCommand(a, m_Commands[2], 0);
    // The tower's site waits for a unit and is linked to another site.
    OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(tower);
    site->Progress = 40.0f;
    site->Waiters.AddEntity(a);
    site->Partner = b->Id;
    g_pCAOnProduce->GetProducedPart(a)->m_fProgress = 100.0f;
    g_pCASquareBase->GetSquareBasePart(tower)->m_dwLastContactFrame = 12;
    // A finished building's state, which a load takes back.
    g_pCASquareBase->GetSquareBasePart(tower)->m_ucState = kSquareBaseBuilt;
    // A morph waits in the Morph controller's retry list.
    g_pCAMorph->QueueMorph(a, 1234, 5);
    m_First = Save();
  }
  ~CFuzzGame() {
    m_Manager.Release();
    for (CmdBase* command : m_Commands) command->Release(nullptr);
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CFuzzGame(const CFuzzGame&) = delete;
  CFuzzGame& operator=(const CFuzzGame&) = delete;

  std::vector<BYTE> Save() {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    m_pServer->m_pAttributeContainer->Serialize(writer);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  void Reset() {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_First.size()), m_First.data());
    m_pServer->m_pAttributeContainer->Serialize(reader);
  }
  AttributeContainer* Main() { return m_pServer->m_pAttributeContainer; }
  const std::vector<BYTE>& First() const { return m_First; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  std::vector<CmdBase*> m_Commands;
  std::vector<BYTE> m_First;
};

bool ReadInto(CFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> before = game.Save();
  std::vector<BYTE> body(data + 1, data + size);
  CXxxMemStream reader;
  reader.Open(data[0] % 2 == 0 ? CXxxMemStream::kModeReadCreate : CXxxMemStream::kModeRead,
              static_cast<DWORD>(body.size()), body.empty() ? nullptr : body.data());
  try {
    game.Main()->Serialize(reader);
  } catch (CXxxCException&) {
    if (game.Save() != before) __builtin_trap();
    return false;
  }
  game.Save();
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    // A program of its own: one game for every input, put back after each.
    static CFuzzGame game;
    const bool accepted = ReadInto(game, data, size);
    game.Reset();
    if (game.Save() != game.First()) __builtin_trap();
    return accepted;
  }
  // Beside the other targets, which make and end games of their own.
  CFuzzGame game;
  return ReadInto(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(attribute_container) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(attribute_container) {
  FuzzSeeds seeds;
  std::vector<BYTE> saved;
  {
    CFuzzGame game;
    saved = game.Save();
  }
  for (BYTE mode : {0, 1}) {
    FuzzBytes bytes{mode};
    bytes.insert(bytes.end(), saved.begin(), saved.end());
    seeds.push_back(bytes);
  }
  // An empty container's blocks.
  seeds.push_back(FuzzBytes(1 + 28 * 8, 0));
  return seeds;
}
