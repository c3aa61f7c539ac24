// The Self-destruct controller's per-entity record (a bullet's flight,
// bounces, reserve, effect chain and hit list) read into a small game: an
// archer's bullet aimed at a soldier. The first byte chooses the read mode
// (0 or 3), the rest is the record. A record that reads is stepped for a few
// frames (flight, explosion, bounce, the way home, death and release), so
// that whatever values it holds pass through the part's states, and its
// dump is written.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"

namespace {

class CSelfDestructFuzzGame {
 public:
  CSelfDestructFuzzGame() : m_Types(4) {
    InitFastMathTables();
    ResetPlayerRecords();
    g_aPlayerRecords[1].aucRelations[0] = kRelationEnemy;
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_iServerFrame = 40;
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    auto flight = std::make_unique<WorldMoveShell>();
    flight->fMoveTime = 5.0f;
    m_Types[3].WorldMoveShell = std::move(flight);
    auto shell = std::make_unique<SelfDestructShell>();
    shell->Bounces.cFlags = kSelfDestructReturnHome;
    shell->Bounces.bounces = {SBounce{kRelationEnemy, 8, kSelfDestructKeepChain, 0.5f}, SBounce{}};
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1, 6.0f, 9.0f, BYTE{1}));
    shell->pTgActionChain.pChain = chain;
    shell->pTgActionChain.iIndex = 1;
    m_Types[3].SelfDestructShell = std::move(shell);
    SetGlobalEntityTypes(m_Types.data(), 3);
    m_Manager.Init();
    // The game's entities are this manager's: deaths release their slots
    // through it (the server made a manager of its own after this one).
    g_pEntityManager = &m_Manager;
    SEntity* root = &m_Manager.GetTable()[1];
    m_pArcher = m_Manager.NewEntityOf(root, 2, 0);
    m_pSoldier = m_Manager.NewEntityOf(root, 2, 1);
    MakeBullet();
  }
  ~CSelfDestructFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CSelfDestructFuzzGame(const CSelfDestructFuzzGame&) = delete;
  CSelfDestructFuzzGame& operator=(const CSelfDestructFuzzGame&) = delete;

  // A new idle bullet at the archer, the others as they were made.
  void MakeBullet() {
    if (m_pBullet == nullptr) m_pBullet = m_Manager.NewEntityOf(&m_Manager.GetTable()[1], 3, 0);
    m_BulletId = m_pBullet->Id;
    m_pServer->m_iServerFrame = 40;
    m_pArcher->fpCenterPos = m_pArcher->fpPos = {4.0f, 6.0f, 0.0f};
    m_pSoldier->fpCenterPos = m_pSoldier->fpPos = {20.0f, 12.0f, 0.0f};
    m_pBullet->fpCenterPos = m_pBullet->fpPos = {4.0f, 6.0f, 1.0f};
    for (SEntity* e : {m_pArcher, m_pSoldier}) {
      e->fMaxHp = e->fHp = 100.0f;
      for (float& word : e->afMotion) word = 0.0f;
    }
  }
  // Removes the bullet (when it still lives) and releases it, and puts
  // back what its release noted: the owner's list of removed types, which
  // the game's types of this world never hold (they are no owner's).
  // Nothing the input made then outlives it, so that the fuzzer's leak
  // check, which looks at the whole heap whenever an input leaves more
  // blocks than it found, has no cause to run.
  void DropBullet() {
    if (SEntity* old = m_BulletId.Resolve()) g_pCADie->Remove(old, 0);
    g_pCADie->Run();
    for (SPlayerRecord& record : g_aPlayerRecords) record.entityTypeSet.Clear();
    m_pBullet = nullptr;
    m_BulletId = EntityId();
  }
  bool HasBullet() const { return m_pBullet != nullptr; }
  void Launch() {
    Complexid target;
    target.AssignEntity(m_pSoldier);
    g_pCASelfDestruct->Launch(m_pBullet, target, 1, 0, nullptr, m_pArcher, 0x03);
  }
  std::vector<BYTE> Record() {
    CWorldStream out(1);
    g_pCASelfDestruct->SerializeEntityData(m_pBullet, out);
    return out.GetBuffer();
  }
  void Read(int mode, const BYTE* data, std::size_t size) {
    CWorldStream in(mode, data, size);
    g_pCASelfDestruct->SerializeEntityData(m_pBullet, in);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++m_pServer->m_iServerFrame;
      g_pCAWorldMove->Run();
      g_pCASelfDestruct->Run();
      g_pCADie->Run();
    }
  }
  SEntity* Bullet() const { return m_pBullet; }
  SEntity* Soldier() const { return m_pSoldier; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pArcher = nullptr;
  SEntity* m_pSoldier = nullptr;
  SEntity* m_pBullet = nullptr;
  EntityId m_BulletId;
};

bool SelfDestructFuzzReadInto(CSelfDestructFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  const int mode = data[0] % 2 == 0 ? 3 : 0;
  const EntityId bullet = game.Bullet()->Id;
  game.Read(mode, data + 1, size - 1);
  std::string text;
  g_pCASelfDestruct->DumpEntity(game.Bullet(), text);
  game.Step(6);
  if (SEntity* live = bullet.Resolve()) {
    g_pCASelfDestruct->BeginHits(live);
    while (g_pCASelfDestruct->NextHit(live) != nullptr) {
    }
    CWorldStream again(1);
    g_pCASelfDestruct->SerializeEntityData(live, again);
  }
  return true;
}

bool SelfDestructFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    // One game for the whole run; each input reads into a bullet of its
    // own, made at its start and released at its end.
    static CSelfDestructFuzzGame game;
    if (!game.HasBullet()) game.MakeBullet();
    bool accepted = false;
    try {
      accepted = SelfDestructFuzzReadInto(game, data, size);
    } catch (CXxxCException&) {
      game.DropBullet();
      throw;
    }
    game.DropBullet();
    return accepted;
  }
  CSelfDestructFuzzGame game;
  return SelfDestructFuzzReadInto(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(self_destruct_record) {
  FuzzRunReader([&] { return SelfDestructFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(self_destruct_record) {
  FuzzSeeds seeds;
  std::vector<BYTE> idle;
  std::vector<BYTE> launched;
  std::vector<BYTE> bounced;
  std::vector<BYTE> bare;
  {
    CSelfDestructFuzzGame game;
    idle = game.Record();
    game.Launch();
    launched = game.Record();
    // Mid-way: a hit recorded, one bounce done, on the way home.
    SelfDestructPart* part = g_pCASelfDestruct->GetSelfDestructPart(game.Bullet());
    part->Bounced.AddEntity(game.Soldier());
    part->BounceCount = 1;
    part->Exploded = 1;
    part->Flag3 = 1;
    bounced = game.Record();
    g_pCASelfDestruct->Stop(game.Bullet());
    part->ReleaseDamage();
    game.Step(1);
  }
  {
    CSelfDestructFuzzGame game;
    game.Launch();
    game.Step(2);
    bare = game.Record();
  }
  for (BYTE mode : {0, 1}) seeds.push_back(FuzzWithSelector(mode, launched));
  seeds.push_back(FuzzWithSelector(0, idle));
  seeds.push_back(FuzzWithSelector(0, bounced));
  seeds.push_back(FuzzWithSelector(1, bare));
  return seeds;
}
