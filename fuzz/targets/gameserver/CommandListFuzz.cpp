// The saved command list of a game, read into a small game with two units.
// The first byte chooses the read mode (0 or 3), the rest is the list. A
// read that fails must leave no command behind; one that succeeds is
// written again, dumped and then dropped.
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// Feeds saved command lists to a game server's command control. CFuzzCommandGame sets up the
// global state the commands work on, which is the type table, two units on one map and the server,
// and takes it down again. Read turns away empty input and passes a game to ReadInto, which
// serializes the body into the control, then saves, dumps and checksums what came in and drops it.
// The seeds go the other way: MakeCommands fills a control and Save turns it into bytes.
class CFuzzCommandGame {
 public:
  CFuzzCommandGame() : m_Types(4) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    // The global table points into m_Types, so it is filled first and unset in the destructor
    // body, before the vector itself goes. Count 3 covers index 2, the type of both units.
    SetGlobalEntityTypes(m_Types.data(), 3);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    m_pA = m_Manager.NewEntityOf(root, 2, 1);
    m_pB = m_Manager.NewEntityOf(root, 2, 1);
    for (SEntity* e : {m_pA, m_pB}) e->mpPos.eidMap = root->Id;
    m_eidMap = root->Id;
  }
  ~CFuzzCommandGame() {
    // The server goes first, while the units and the type table its commands refer to are still in
    // place.
    delete m_pServer;
    m_Manager.Release();
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CFuzzCommandGame(const CFuzzCommandGame&) = delete;
  CFuzzCommandGame& operator=(const CFuzzCommandGame&) = delete;

  CommandControl* Control() { return m_pServer->GetCommandContainer()->GetControl(); }
  // The loop ends because deleting a thinker also takes it out of the control's list; the first
  // one is fetched anew each time, so no pointer to a deleted thinker is followed.
  void DropAll() {
    while (CThinker* first = Control()->GetFirstThinker()) delete first;
  }
  // The stream writes into a local array, so the bytes are copied out before that array is
  // destroyed.
  std::vector<BYTE> Save() {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    Control()->Serialize(writer);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  // One command of each class, from several origins.
  void MakeCommands() {
    CEntityRefArray both;
    both.Add(NEntityRefs::ToRef(m_pA->Id));
    both.Add(NEntityRefs::ToRef(m_pB->Id));
    CEntityRefArray one;
    one.Add(NEntityRefs::ToRef(m_pA->Id));
    MapPos pos;
    pos.eidMap = m_eidMap;
    pos.sp = {12, 14, 0};
    // The cell has to be set before this call, which works out the float position from it.
    pos.FloatFromCell();
    Complexid at;
    at.AssignMapPos(pos);
    Complexid on;
    on.AssignEntityId(m_pB->Id);
    CommandControl* c = Control();
    // The pointers are not kept: each command is reached again through the control it is given
    // here, both by Save and by DropAll.
    new CmdMove(c, &both, 1, 0, &at, 0, kCmdFlagAttackMove, 0x10, 0.5f, 3.0f);
    new CmdMove(c, &one, 1, 5, &on, 7, kCmdFlagScenarioTrigger | kCmdFlagNext, 0, 0.0f, 0.0f);
    new CmdPassiveMove(c, &one, 1, 0, nullptr, 0, 0);
    new CmdPatrol(c, &both, 1, 0, &at, 0, kCmdFlagNext);
    new CmdFormation(c, &both, 1, 0, &at, 2, 0, 45.0f);
    new CmdHoldPosition(c, &one, 1, 0, nullptr, 0, kCmdFlagPrev);
    CmdStop* stop = new CmdStop(c, &both, 1, 0, nullptr, 0, 0);
    stop->SetIdle();
    new CmdPickupItem(c, &one, 1, 0, &on, 0, 0);
    new CmdPause(c, &one, 1, 0, nullptr, 1, 0);
    CmdBuild* build = new CmdBuild(c, &both, 1, 0, &at, 0, kCmdFlagBuildChain, 2, -7);
    // The placed site is no constructor argument, so it is set on the finished command to get a
    // build order that already has its site into the seed.
    build->m_eidPlacedSite = m_pB->Id;
    build->m_ucPlaceFlags = kBuildPlacedNewSite;
    new CmdBuildWall(c, &one, 1, 0, &at, 0, 0, 2, 4.5f, 90.0f, -1.0f);
    new CmdProduce(c, &one, 1, 0, nullptr, 0, 0, 1002);
    new CmdCancelProduction(c, &one, 1, 0, 0, 0, 255);
    new CmdWaitForBuildingSite(c, &one, 1, 0, &on, 0, kCmdFlagNext);
    new CmdAttack(c, &both, 1, 0, &on, 3, kCmdFlagAttackMove, 0x44);
    new CmdActivateWeapon(c, &one, 1, 0, &at, 0, 0, 0x45);
    new CmdAutoCast(c, &one, 1, 0, 1, 0, 0x46, 1);
    new CmdAutoRepair(c, &both, 1, 0, 0, 0, 1);
    new CmdSetAggresion(c, &both, 1, 0, nullptr, 2, 0);
    new CmdSetWeaponTargetingMode(c, &one, 1, 0, 0, 0, 3, 4, 5);
    new CmdSelfKill(c, &one, 1, 0, nullptr, 1, 0);
    new CmdHarvest(c, &both, 1, 0, &on, 2, 0);
    new CmdGarrison(c, &one, 1, 0, &on, 0, kCmdFlagGarrison);
    new CmdUnGarrison(c, &one, 1, 0, &at, 0, 0);
    new CmdSetRally(c, &one, 1, 0, &at, 0, kCmdFlagNext);
    // The server's own orders are saved.
    new CmdPassiveMove(c, &one, 1, 0, nullptr, 0, kCmdFlagGSCommand | kCmdFlagPrev);
    new CmdPause(c, &one, 1, 0, nullptr, 72, kCmdFlagGSCommand);
    // A group attack with the routes planned for its entities.
    CmdAttack* group = new CmdAttack(c, &both, 1, 0, &on, 0, 0, 0);
    // Each unit gets a route of its own with three points, x = 10, 11 and 12, in row 14 for the
    // first unit and row 16 for the second, so the two differ in the saved bytes.
    for (SEntity* e : {m_pA, m_pB}) {
      auto* route = new CAttackPath(e);
      for (SHORT x = 10; x < 13; ++x) {
        SPathPoint point;
        point.id = m_eidMap;
        point.x = x;
        point.y = static_cast<SHORT>(e == m_pA ? 14 : 16);
        route->AppendPoint(point);
      }
      route->m_cidTarget = on;
      group->KeepEntityData(e, route);
    }
  }

 private:
  // Backs the global type table by address, so it must not be resized while the game exists.
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  // Both units belong to m_Manager; these pointers are of no use after its Release.
  SEntity* m_pA = nullptr;
  SEntity* m_pB = nullptr;
  EntityId m_eidMap;
};

bool ReadInto(CFuzzCommandGame& game, const std::uint8_t* data, std::size_t size) {
  // Needs size >= 1, which Read makes sure of. An input of the mode byte alone gives an empty
  // body, and the stream is then opened on null with length 0.
  std::vector<BYTE> body(data + 1, data + size);
  CXxxMemStream reader;
  reader.Open(data[0] % 2 == 0 ? CXxxMemStream::kModeReadCreate : CXxxMemStream::kModeRead,
              static_cast<DWORD>(body.size()), body.empty() ? nullptr : body.data());
  try {
    game.Control()->Serialize(reader);
  } catch (CXxxCException&) {
    // The trap stops the process, so a command left over from a refused list shows up as a crash
    // and not as an ordinary rejected input.
    if (game.Control()->GetThinkerCount() != 0) __builtin_trap();
    return false;
  }
  game.Save();
  std::string dump;
  game.Control()->OutOfSyncDump(dump, 0);
  for (CThinker* at = game.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl()) {
    // The cast holds as long as the control has only commands among its thinkers. The checksum's
    // value is not used; the call is there to run over fields that came from the input.
    const CmdBase* command = static_cast<const CmdBase*>(at);
    (void)command->GetCrc();
  }
  // Leaves the control empty, as the failure path demands too, so no command outlives the read.
  game.DropAll();
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  return FuzzReadWithState<CFuzzCommandGame>([&](CFuzzCommandGame& game) { return ReadInto(game, data, size); });
}

}  // namespace

VORNA_FUZZ_TARGET(command_list) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(command_list) {
  FuzzSeeds seeds;
  std::vector<BYTE> saved;
  {
    // The game ends with this block, before the seeds are put together; only the copied bytes live
    // on.
    CFuzzCommandGame game;
    game.MakeCommands();
    saved = game.Save();
  }
  // The same list goes in under both modes, since ReadInto looks at the parity of the byte: 0
  // selects kModeReadCreate and 1 selects kModeRead.
  for (BYTE mode : {0, 1}) {
    FuzzBytes bytes{mode};
    bytes.insert(bytes.end(), saved.begin(), saved.end());
    seeds.push_back(bytes);
  }
  seeds.push_back(FuzzBytes{0, 252});
  return seeds;
}
