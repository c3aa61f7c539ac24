// The World-move controller's per-entity record (a flight, with its target)
// read into a small game: a projectile aimed at a soldier. The first byte
// chooses the read mode (0 or 3), the rest is the record. A record that
// reads is flown for a few frames, so that whatever values it holds pass
// through the flight step, its end and its dump.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"

namespace {

// The moving fields of an entity record that a flight changes.
struct SFlightFuzzPlace {
  MapPos mpPos;
  CellPos spPos;
  Vec3 fpPos;
  Vec3 fpCenterPos;
  float Dir;
  float HDir;
  DWORD dwFlags2;
  void* pWorldPlace;

  // Take and Put must list the same fields. One that is missing from either would keep the value
  // an input gave it when Reset puts the arrow back.
  void Take(const SEntity* e) {
    mpPos = e->mpPos;
    spPos = e->spPos;
    fpPos = e->fpPos;
    fpCenterPos = e->fpCenterPos;
    Dir = e->Dir;
    HDir = e->HDir;
    dwFlags2 = e->dwFlags2;
    pWorldPlace = e->pWorldPlace;
  }
  void Put(SEntity* e) const {
    e->mpPos = mpPos;
    e->spPos = spPos;
    e->fpPos = fpPos;
    e->fpCenterPos = fpCenterPos;
    e->Dir = Dir;
    e->HDir = HDir;
    e->dwFlags2 = dwFlags2;
    e->pWorldPlace = pWorldPlace;
  }
};

// A world of one soldier and one arrow that can be rewound. The constructor flies two frames and
// keeps the arrow's place and its record as the reference state, and Reset returns to that state.
// Construction and destruction both change process-wide tables, so only one game may exist at a
// time: the end of one would clear the entity types under the other.
class CFlightFuzzGame {
 public:
  CFlightFuzzGame() : m_Types(4) {
    InitFastMathTables();
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_iServerFrame = 50;
    m_Types[2].MoveShell = std::make_unique<MoveShell>();
    auto shell = std::make_unique<WorldMoveShell>();
    shell->cFlags = kWorldMoveHoming;
    shell->fMoveTime = 10.0f;
    shell->fParabolicY = 1.0f;
    shell->fSinAbsX = 0.5f;
    shell->fSinRepeatX = 2.0f;
    shell->fSpinY = 0.2f;
    m_Types[3].WorldMoveShell = std::move(shell);
    // The types must be registered before the entities are made, since the manager is given only
    // their numbers: 2 for the soldier, 3 for the arrow.
    SetGlobalEntityTypes(m_Types.data(), 3);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    m_pSoldier = m_Manager.NewEntityOf(root, 2, 1);
    m_pArrow = m_Manager.NewEntityOf(root, 3, 0);
    m_pSoldier->fpCenterPos = m_pSoldier->fpPos = {20.0f, 12.0f, 0.0f};
    m_pArrow->fpCenterPos = m_pArrow->fpPos = {4.0f, 6.0f, 1.0f};
    Complexid target;
    target.AssignEntity(m_pSoldier);
    g_pCAWorldMove->StartFlight(m_pArrow, target, 1, kWorldMoveGoOn, 0.0f);
    // Two frames bring the server from frame 50 to 52, the number that Reset writes back. A change
    // to the starting frame or to this count has to be made there too.
    Fly(2);
    m_Place.Take(m_pArrow);
    m_First = Record();
  }
  ~CFlightFuzzGame() {
    // The entities are released first, while the server, the type table and the controllers still
    // exist. The steps after it undo the global set-up of the constructor.
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CFlightFuzzGame(const CFlightFuzzGame&) = delete;
  CFlightFuzzGame& operator=(const CFlightFuzzGame&) = delete;

  std::vector<BYTE> Record() {
    CWorldStream out(1);
    g_pCAWorldMove->SerializeEntityData(m_pArrow, out);
    return out.GetBuffer();
  }
  // Throws CXxxCException on a record it cannot read, and the arrow's part may by then be partly
  // overwritten. A caller that goes on using the game has to call Reset.
  void Read(int mode, const BYTE* data, std::size_t size) {
    CWorldStream in(mode, data, size);
    g_pCAWorldMove->SerializeEntityData(m_pArrow, in);
  }
  void Fly(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The frame number goes up before the controller runs, so each run sees a new frame: Fly(3)
      // from frame 52 runs at 53, 54 and 55.
      ++m_pServer->m_iServerFrame;
      g_pCAWorldMove->Run();
    }
  }
  // The first state again: the frame, the arrow's place and its record.
  void Reset() {
    m_pServer->m_iServerFrame = 52;
    m_Place.Put(m_pArrow);
    Read(3, m_First.data(), m_First.size());
  }
  SEntity* Arrow() const { return m_pArrow; }
  const std::vector<BYTE>& First() const { return m_First; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pSoldier = nullptr;
  SEntity* m_pArrow = nullptr;
  SFlightFuzzPlace m_Place{};
  std::vector<BYTE> m_First;
};

bool ReadFlight(CFlightFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  // An even first byte reads in mode 3, an odd one in mode 0. The seeds' selectors 0 and 1
  // therefore mean modes 3 and 0, not modes 0 and 1.
  const int mode = data[0] % 2 == 0 ? 3 : 0;
  try {
    game.Read(mode, data + 1, size - 1);
  } catch (CXxxCException&) {
    // The game may be shared with later inputs, so a refused record is undone as fully as one that
    // was flown.
    game.Reset();
    return false;
  }
  game.Fly(3);
  std::string text;
  g_pCAWorldMove->DumpEntity(game.Arrow(), text);
  // The part is looked up again after the flight steps and tested for null, as the values read may
  // have ended the flight.
  if (const WorldMovePart* part = g_pCAWorldMove->GetWorldMovePart(game.Arrow()))
    g_pCAWorldMove->HasClearFlight(game.Arrow(), part->m_pTarget->target);
  game.Reset();
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    // Building a game is much more work than one read, so a run of its own keeps a single game for
    // all inputs. This relies on ReadFlight leaving it in the reference state on both of its
    // return paths.
    static CFlightFuzzGame game;
    const bool accepted = ReadFlight(game, data, size);
    // Stops at the very input after which the arrow's record differs from the reference, before a
    // later input can start from a changed state.
    if (game.Record() != game.First()) __builtin_trap();
    return accepted;
  }
  CFlightFuzzGame game;
  return ReadFlight(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(world_move_flight) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(world_move_flight) {
  FuzzSeeds seeds;
  std::vector<BYTE> flying;
  std::vector<BYTE> landed;
  {
    CFlightFuzzGame game;
    flying = game.Record();
    // Without its leg flag the flight lands and the part rests.
    g_pCAWorldMove->GetWorldMovePart(game.Arrow())->m_pTarget->flags = 0;
    // Thirty more frames take the game from 52 to 82. No Reset follows, as this game is local to
    // the block and is used for nothing after the landed record.
    game.Fly(30);
    landed = game.Record();
  }
  for (BYTE mode : {0, 1}) seeds.push_back(FuzzWithSelector(mode, flying));
  seeds.push_back(FuzzWithSelector(0, landed));
  return seeds;
}
