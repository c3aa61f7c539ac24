// A game saved half-way and loaded into a new game plays on as the game
// that was never saved: the units are made again (in their own slots when
// those are free, else in others with their ids remapped), and every frame
// after the load computes what the uninterrupted game computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/CommandController.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/entities/EntityRefs.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ContinueSupport.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"

namespace {

constexpr int kContinueUnits = 18;

struct SContinueRun {
  // Per frame: the Move thinkers' share of the check value and the
  // synchronised random position after the frame.
  std::vector<ULONGLONG> shares;
  std::vector<DWORD> pointers;
  // Per unit at the end: its state as text.
  std::vector<std::string> states;
  // The slots of the units at the end.
  std::vector<WORD> slots;
};

struct SContinueSave : SServerSave {
  std::vector<EntityId> units;
  // The units' states as the save was made.
  std::vector<std::string> states;
};

template <typename T>
void ContinueAppendBits(std::string& text, const T& value) {
  static_assert(sizeof(T) % 4 == 0);
  DWORD words[sizeof(T) / 4];
  std::memcpy(words, &value, sizeof(T));
  for (DWORD word : words) text += std::to_string(word) + " ";
}

// With thinkerStates false, the parts' thinker states are left out: a part
// waiting for another thinker loads as acting (the awaited thinker is not
// saved).
std::string ContinueState(SEntity* unit, AttributeContainer* container, bool thinkerStates = true) {
  std::string text;
  if (unit == nullptr) return "gone";
  text += std::to_string(unit->wTypeIndex) + " " + std::to_string(unit->Owner) + " ";
  ContinueAppendBits(text, unit->fpPos);
  ContinueAppendBits(text, unit->fpCenterPos);
  ContinueAppendBits(text, unit->mpPos.fp);
  text += std::to_string(unit->mpPos.sp.x) + "," + std::to_string(unit->mpPos.sp.y) + " ";
  ContinueAppendBits(text, unit->fHp);
  ContinueAppendBits(text, unit->Dir);
  // The running game's own fields: damage and pressure on their way, holds
  // and freezes, the colour, what the entity holds and who presses on it.
  ContinueAppendBits(text, unit->afMotion);
  text += std::to_string(unit->PauseCount) + " " + std::to_string(unit->FreezeCount) + " " +
          std::to_string(unit->cColorIndex) + " " + std::to_string(unit->ListA.GetCount()) + " " +
          std::to_string(unit->ListB.GetCount()) + " ";
  for (int i = 0; i < AttributeContainer::kControllerCount; ++i) {
    const CAttributePart* part = container->GetController(i)->GetPart(unit);
    if (part == nullptr) {
      text += "- ";
      continue;
    }
    text += std::to_string(part->m_ucActionState);
    if (thinkerStates) text += "/" + std::to_string(part->GetState());
    text += " ";
  }
  return text;
}

// One frame of the scenario's own steps: every 10 frames each mover takes a
// new goal drawn from the synchronised numbers and turns to it; each frame
// it steps a third of a cell towards the goal (the walks of the Move
// machine have their own scenarios below).
void ContinueDriveFrame(int frame, const std::vector<SEntity*>& units) {
  if (frame % 10 == 0) {
    for (SEntity* unit : units) {
      MovePart* part = g_pCAMove->GetMovePart(unit);
      if (part == nullptr) continue;
      SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
      part->GetMoveTarget()->SetTargetEntity(goal, 1, 0);
      CPlayerResources::AddResource(g_aPlayerRecords[goal->Owner], frame / 10 % 4, 10.0f, kResourceFlagHarvested,
                                    nullptr);
      unit->SetHp(unit->fHp - 0.25f);
      g_pCARotate->RotateToEntity(unit, goal, 0);
    }
  }
  StepTestMoversTowardGoals(units);
}

GameServer* ContinueStartServer() {
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  // Units asked to make room get passive moves as in a started game (a
  // load installs the hook again).
  InstallAreaGameHooks();
  return server;
}

void ContinueEndServer(GameServer* server) {
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

// Runs frames [from, to) and gathers what each frame computed.
void ContinueRunFrames(GameServer* server, const std::vector<SEntity*>& units, int from, int to,
                       SContinueRun& run) {
  AttributeContainer* container = server->m_pAttributeContainer;
  for (int frame = from; frame < to; ++frame) {
    ContinueDriveFrame(frame, units);
    server->Think();
    const ULONGLONG before = container->GetCheckValue();
    const ULONGLONG after = container->ComputeCheckValue();
    run.shares.push_back(after - before - CAttributeTarget::GetStaticId());
    run.pointers.push_back(CSyncRand::st_Global.m_dwPointer);
  }
}

void ContinueFinish(GameServer* server, const std::vector<SEntity*>& units, SContinueRun& run) {
  for (SEntity* unit : units) {
    run.states.push_back(ContinueState(unit, server->m_pAttributeContainer));
    run.slots.push_back(unit != nullptr ? unit->Id.wId : 0);
  }
}

// The game from its start to the last frame; with a save frame, the bytes
// of the game as it stood after that frame.
SContinueRun ContinueRunWhole(int frames, int saveAfter, SContinueSave* save) {
  GameServer* server = ContinueStartServer();
  SContinueRun run;
  {
    CTestWorld world;
    CWorldAttribute* grid = GetEntityWorld(world.MapEntity());
    // Slots ahead of the units are taken and given back, so that the
    // units do not stand in the first free slots of a new game.
    std::vector<SEntity*> fillers;
    for (int i = 0; i < 40; ++i) fillers.push_back(world.Spawn(TT_TREE, kEntityOwnerNeutral, 1, 1));
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER, TT_BUILDING, TT_TOWER};
    std::vector<SEntity*> units;
    for (int i = 0; i < kContinueUnits; ++i) {
      const CellPos cell{static_cast<SHORT>(2 * (3 + i * 3)), static_cast<SHORT>(2 * (5 + (i * 7) % 40)), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 6],
                                                     static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit != nullptr) units.push_back(unit);
    }
    for (SEntity* filler : fillers) world.Manager().ReleaseEntitySlot(filler);
    // A wall post and its piece stand beside them; the piece falls on
    // frame 45 and its post with it.
    Vec3 postPlace{31.0f, 121.0f, 0.0f};
    Vec3 piecePlace{36.0f, 121.0f, 0.0f};
    world.Manager().CreateEntityAt(
        1, world.MapEntity(), CellPos{31, 121, 0}, TT_TREE, kEntityOwnerNeutral, &postPlace, 0,
        CEntityArea::Create(grid, postPlace.x, postPlace.y, 0.0f, 0.0f, 0.0f, kEntityAreaPost, 0.0f, 0), 0.0f);
    SEntity* piece = world.Manager().CreateEntityAt(
        1, world.MapEntity(), CellPos{36, 121, 0}, TT_TREE, kEntityOwnerNeutral, &piecePlace, 0,
        CEntityArea::Create(grid, piecePlace.x, piecePlace.y, 0.0f, 90.0f, 10.0f, kEntityAreaWall, 0.0f, 0), 0.0f);
    for (int frame = 0; frame < frames; ++frame) {
      if (frame == 45 && piece != nullptr) g_pCADie->Kill(piece, 0, 0, nullptr, 255);
      ContinueRunFrames(server, units, frame, frame + 1, run);
      if (frame + 1 == saveAfter && save != nullptr) {
        SaveServerBytes(server, *save);
        for (SEntity* unit : units) {
          save->units.push_back(unit->Id);
          save->states.push_back(ContinueState(unit, server->m_pAttributeContainer, false));
        }
      }
    }
    ContinueFinish(server, units, run);
  }
  ContinueEndServer(server);
  return run;
}

// The save loaded into the new game's server; answers the saved units
// through the load's remap table, or none with the load's exception code in
// loadResult.
std::vector<SEntity*> ContinueLoad(GameServer* server, const SContinueSave& save, DWORD& loadResult) {
  loadResult = LoadServerBytes(server, save);
  if (loadResult != 0) return {};
  std::vector<SEntity*> units;
  for (const EntityId& id : save.units) units.push_back(RemappedLoadedId(id).Resolve());
  return units;
}

// A new game of the same test world takes the save and runs on from its
// frame; answers the load's exception code in loadResult.
SContinueRun ContinueRunLoaded(const SContinueSave& save, int from, int frames, DWORD& loadResult,
                               std::vector<std::string>* loadedStates = nullptr) {
  GameServer* server = ContinueStartServer();
  SContinueRun run;
  {
    CTestWorld world;
    const std::vector<SEntity*> units = ContinueLoad(server, save, loadResult);
    if (loadResult == 0) {
      if (loadedStates != nullptr)
        for (SEntity* unit : units) loadedStates->push_back(ContinueState(unit, server->m_pAttributeContainer, false));
      ContinueRunFrames(server, units, from, frames, run);
      ContinueFinish(server, units, run);
    }
  }
  ContinueEndServer(server);
  return run;
}

TEST(DeterminismContinue, AGameLoadedFromItsSavePlaysOnAsTheUninterruptedGame) {
  constexpr int kFrames = 600;
  constexpr int kSaveAfter = 300;
  const SContinueRun whole = ContinueRunWhole(kFrames, -1, nullptr);
  SContinueSave save;
  const SContinueRun first = ContinueRunWhole(kSaveAfter, kSaveAfter, &save);
  ASSERT_EQ(save.units.size(), static_cast<std::size_t>(kContinueUnits));
  DWORD loadResult = 0;
  std::vector<std::string> loadedStates;
  const SContinueRun loaded = ContinueRunLoaded(save, kSaveAfter, kFrames, loadResult, &loadedStates);
  ASSERT_EQ(loadResult, 0u);
  // Loaded, every unit stands as it stood when the game was saved.
  EXPECT_EQ(loadedStates, save.states);
  EXPECT_EQ(save.pointer, whole.pointers[kSaveAfter - 1]);
  // Up to the save both games are the same game.
  ASSERT_EQ(first.shares.size(), static_cast<std::size_t>(kSaveAfter));
  EXPECT_EQ(first.shares, std::vector<ULONGLONG>(whole.shares.begin(), whole.shares.begin() + kSaveAfter));
  // After the load every frame computes what the uninterrupted game did.
  ASSERT_EQ(loaded.shares.size(), static_cast<std::size_t>(kFrames - kSaveAfter));
  EXPECT_EQ(loaded.shares, std::vector<ULONGLONG>(whole.shares.begin() + kSaveAfter, whole.shares.end()));
  EXPECT_EQ(loaded.pointers, std::vector<DWORD>(whole.pointers.begin() + kSaveAfter, whole.pointers.end()));
  // Every unit ends in the same state, in the slot it had (the load makes
  // each again in its free slot).
  EXPECT_EQ(loaded.states, whole.states);
  ASSERT_EQ(loaded.slots.size(), whole.slots.size());
  int moved = 0;
  for (std::size_t i = 0; i < whole.slots.size(); ++i) moved += loaded.slots[i] != whole.slots[i] ? 1 : 0;
  EXPECT_EQ(moved, 0);
  // The units did move and turn between the save and the end.
  EXPECT_NE(whole.shares[kSaveAfter], whole.shares.back());
  // Pinned: the Move share of the save's frame and of the last frame.
  EXPECT_EQ(whole.shares[kSaveAfter - 1], 13632782343ull);
  EXPECT_EQ(whole.shares.back(), 13628473353ull);
  EXPECT_EQ(whole.pointers.back(), 23u);
}

// ---- Walkers saved in the middle of their walks ----------------------------
//
// Twelve units of three kinds and two fliers crowd a corner of the map:
// every 40 frames each takes a new goal drawn from the synchronised
// numbers, or follows another one; those in the way of others are asked to
// make room and step aside. The game is saved between two orders, loaded
// into a new game and run on: every frame's Move share and the walkers'
// positions are the uninterrupted game's.

constexpr int kWalkUnits = 14;

struct SWalkRun {
  std::vector<ULONGLONG> shares;
  // Per frame: the bit patterns of the walkers' positions, summed.
  std::vector<ULONGLONG> positions;
  std::vector<std::string> states;
  // Walkers whose move was under way when the game was saved, and those
  // in the air then.
  int movingAtSave = 0;
  int flyingAtSave = 0;
  // Walkers whose head command was a passive move when the game was saved
  // (they had been asked to make room), and the passive moves given in
  // the whole run.
  int passiveAtSave = 0;
  DWORD passiveMoves = 0;
};

// The walkers walk at their own speeds.
void WalkPrepareTypes(CTestWorld& world) {
  for (WORD type : {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER}) {
    world.Type(type).MoveShell->fPathUnitPerFrame = type == TT_WORKER ? 0.35f : 0.5f;
  }
}

void WalkOrders(int frame, const std::vector<SEntity*>& units, const EntityId& map) {
  if (frame % 40 != 0) return;
  for (std::size_t i = 0; i < units.size(); ++i) {
    SEntity* e = units[i];
    Complexid target;
    if (i % 4 == 3) {
      target.AssignEntity(units[(i + 1) % units.size()]);
      g_pCAMove->MoveTo(e, target, eTypeFollow, 0, nullptr, 0.0f, 3.0f);
      continue;
    }
    MapPos to;
    to.eidMap = map;
    to.sp = {static_cast<SHORT>(8 + CSyncRand::st_Global.Next() % 30),
             static_cast<SHORT>(8 + CSyncRand::st_Global.Next() % 30), 0};
    to.FloatFromCell();
    target.AssignMapPos(to);
    g_pCAMove->MoveTo(e, target, eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f);
  }
}

void WalkRunFrames(GameServer* server, const std::vector<SEntity*>& units, const EntityId& map, int from, int to,
                   SWalkRun& run) {
  AttributeContainer* container = server->m_pAttributeContainer;
  for (int frame = from; frame < to; ++frame) {
    WalkOrders(frame, units, map);
    server->Think();
    const ULONGLONG before = container->GetCheckValue();
    const ULONGLONG after = container->ComputeCheckValue();
    run.shares.push_back(after - before - CAttributeTarget::GetStaticId());
    ULONGLONG sum = 0;
    for (const SEntity* e : units) sum += FloatBits(e->fpPos.x) + 3ull * FloatBits(e->fpPos.y);
    run.positions.push_back(sum);
  }
}

SWalkRun WalkRunWhole(int frames, int saveAfter, SContinueSave* save) {
  GameServer* server = ContinueStartServer();
  SWalkRun run;
  {
    CTestWorld world;
    InstallGameMapSide();
    server->m_pAttributeContainer->MakeCurrent();
    WalkPrepareTypes(world);
    // The walkers do not take the first free slots of a new game.
    std::vector<SEntity*> fillers;
    for (int i = 0; i < 40; ++i) fillers.push_back(world.Spawn(TT_TREE, kEntityOwnerNeutral, 1, 1));
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER};
    std::vector<SEntity*> units;
    for (int i = 0; i < kWalkUnits - 2; ++i) {
      const CellPos cell{static_cast<SHORT>(14 + (i % 4) * 20), static_cast<SHORT>(16 + (i / 4) * 50), 0};
      SEntity* e = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 3],
                                                 static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(e, nullptr);
      if (e != nullptr) units.push_back(e);
    }
    // Two fliers take to the air.
    for (SHORT i = 0; i < 2; ++i) {
      SEntity* e = world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{static_cast<SHORT>(30 + 8 * i), 30, 0},
                                                 TT_FLYER, static_cast<BYTE>(i), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(e, nullptr);
      if (e == nullptr) continue;
      g_pCAMove->ChangeLayer(e, 1);
      units.push_back(e);
    }
    for (SEntity* filler : fillers) world.Manager().ReleaseEntitySlot(filler);
    const EntityId map = world.MapEntity()->Id;
    for (int frame = 0; frame < frames; ++frame) {
      WalkRunFrames(server, units, map, frame, frame + 1, run);
      if (frame + 1 != saveAfter || save == nullptr) continue;
      SaveServerBytes(server, *save);
      for (SEntity* e : units) {
        save->units.push_back(e->Id);
        run.movingAtSave += g_pCAMove->IsMoving(e) ? 1 : 0;
        const AreaEntity* record = AArea::GetRecord(e);
        run.flyingAtSave += e->ucLayer == 1 && record != nullptr && record->ucKind == kAreaRecordAir ? 1 : 0;
        const CmdBase* head = g_pACommand->GetHeadCommand(e);
        run.passiveAtSave += head != nullptr && head->GetType() == eCmdPassiveMove ? 1 : 0;
      }
    }
    run.passiveMoves = GetCommandControl()->GetQueuedCount(eCmdPassiveMove);
    for (SEntity* e : units) run.states.push_back(ContinueState(e, server->m_pAttributeContainer));
  }
  RemoveGameMapSide();
  ContinueEndServer(server);
  return run;
}

// With placeAfresh, the walkers' area records are placed anew after the
// load, as the entity section alone leaves them.
SWalkRun WalkRunLoaded(const SContinueSave& save, int from, int frames, DWORD& loadResult, bool placeAfresh = false) {
  GameServer* server = ContinueStartServer();
  SWalkRun run;
  {
    CTestWorld world;
    WalkPrepareTypes(world);
    const std::vector<SEntity*> units = ContinueLoad(server, save, loadResult);
    if (loadResult == 0) {
      for (SEntity* unit : units) {
        if (!placeAfresh || unit == nullptr) continue;
        g_pAArea->ReleaseEntityData(unit);
        g_pAArea->PlaceEntity(unit, unit->pType);
      }
      WalkRunFrames(server, units, world.MapEntity()->Id, from, frames, run);
      for (SEntity* e : units) run.states.push_back(ContinueState(e, server->m_pAttributeContainer));
    }
  }
  RemoveGameMapSide();
  ContinueEndServer(server);
  return run;
}

TEST(DeterminismContinue, WalkersSavedMidWalkWalkOnAsInTheUninterruptedGame) {
  constexpr int kFrames = 600;
  constexpr int kSaveAfter = 310;
  const SWalkRun whole = WalkRunWhole(kFrames, -1, nullptr);
  SContinueSave save;
  const SWalkRun first = WalkRunWhole(kSaveAfter, kSaveAfter, &save);
  ASSERT_EQ(save.units.size(), static_cast<std::size_t>(kWalkUnits));
  // Saved while most of them walk, two of them in the air.
  EXPECT_GE(first.movingAtSave, kWalkUnits / 2);
  EXPECT_EQ(first.flyingAtSave, 2);
  // One of them had been asked to make room and was stepping aside when the
  // game was saved (its passive move must come back with the load, or it
  // is asked anew); more make room after the save (pinned: 4 and 15 passive
  // moves given).
  EXPECT_EQ(first.passiveAtSave, 1);
  EXPECT_EQ(first.passiveMoves, 5u);
  EXPECT_EQ(whole.passiveMoves, 18u);
  DWORD loadResult = 0;
  const SWalkRun loaded = WalkRunLoaded(save, kSaveAfter, kFrames, loadResult);
  ASSERT_EQ(loadResult, 0u);
  ASSERT_EQ(loaded.shares.size(), static_cast<std::size_t>(kFrames - kSaveAfter));
  EXPECT_EQ(loaded.shares, std::vector<ULONGLONG>(whole.shares.begin() + kSaveAfter, whole.shares.end()));
  EXPECT_EQ(loaded.positions, std::vector<ULONGLONG>(whole.positions.begin() + kSaveAfter, whole.positions.end()));
  EXPECT_EQ(loaded.states, whole.states);
  // They walked after the load.
  EXPECT_NE(whole.positions[kSaveAfter], whole.positions[kSaveAfter + 30]);
  // Pinned: the Move share and the positions of the last frame.
  EXPECT_EQ(whole.shares.back(), 15795539781ull);
  EXPECT_EQ(whole.positions.back(), 61712783326ull);
}

// The area records the save keeps are what the loaded game walks on: the
// same save with the records placed anew parts from the uninterrupted game
// in the first frame.
TEST(DeterminismContinue, WalkersWithFreshAreaRecordsPartFromTheUninterruptedGame) {
  constexpr int kFrames = 340;
  constexpr int kSaveAfter = 301;
  const SWalkRun whole = WalkRunWhole(kFrames, -1, nullptr);
  SContinueSave save;
  WalkRunWhole(kSaveAfter, kSaveAfter, &save);
  DWORD loadResult = 0;
  const SWalkRun fresh = WalkRunLoaded(save, kSaveAfter, kFrames, loadResult, true);
  ASSERT_EQ(loadResult, 0u);
  ASSERT_FALSE(fresh.positions.empty());
  EXPECT_NE(fresh.positions.front(), whole.positions[kSaveAfter]);
}

// ---- Battles saved half-way ------------------------------------------------
//
// Two sides fight; every 20 frames each idle unit is ordered onto the
// nearest living enemy. A game saved half-way and loaded into a new game
// fights on as the uninterrupted one: the same hit points and positions
// every frame and the same units standing at the end.

// Takes 10 hit points from the target.
class CContinueHit : public _TgActElement {
 public:
  CContinueHit() = default;
  CContinueHit(const CContinueHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CContinueHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    SEntity* target = GetContextTarget(context);
    if (target != nullptr && context->dwMode == 1) target->AddHp(-10.0f);
    context->fTotalA = 10.0f;
    return 0;
  }
};

// A hit of 5 to 9 from the synchronised stream; hit points stop at 0.
class CContinueDrawnHit : public _TgActElement {
 public:
  CContinueDrawnHit() = default;
  CContinueDrawnHit(const CContinueDrawnHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CContinueDrawnHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    SEntity* target = GetContextTarget(context);
    if (target == nullptr) return 0;
    if (context->dwMode != 1) {
      context->fTotalA = 1.0f;
      return 0;
    }
    const float damage = 5.0f + static_cast<float>(CSyncRand::st_Global.Next() % 5);
    target->fHp = target->fHp > damage ? target->fHp - damage : 0.0f;
    context->fTotalA = damage;
    return 0;
  }
};

struct SBattle {
  // Arms the sides' types (before anything is placed or loaded).
  void (*arm)(CAttackTestGame& g);
  // Places both sides.
  std::vector<SEntity*> (*place)(CAttackTestGame& g);
  // The orders of a frame, given before it runs; without, every 20 frames
  // each unit without a target is sent at its nearest enemy.
  void (*orders)(CAttackTestGame& g, const std::vector<SEntity*>& units, int frame) = nullptr;
  // The nearest enemy by the distance of the outlines (else of the
  // centres).
  bool bOutlines = false;
};

struct SBattleRun {
  // Per frame: the hit points and the positions of the units.
  std::vector<ULONGLONG> hits;
  std::vector<ULONGLONG> positions;
  // Per frame: the routes the units walk (whether handed to the walk or
  // searched, the points and the break point they head for).
  std::vector<std::string> routes;
  std::vector<std::string> states;
  // Attack parts that waited for their walks when the game was saved.
  int waitingAtSave = 0;
  // A loaded game's clearance bytes right after the load.
  std::vector<BYTE> loadedClearance;
};

struct SBattleSave : SServerSave {
  std::vector<EntityId> units;
  // What the save held: the server's own commands, the routes the
  // commands kept for their units and the attacks' own routes with points.
  int serverCommands = 0;
  int keptRoutes = 0;
  int attackRoutes = 0;
  // The map grid's clearance bytes and its waiting clearance layers when the
  // game was saved.
  std::vector<BYTE> clearance;
  std::size_t waitingClearanceLayers = 0;
};

// The battle's map grid.
CMapGrid* BattleGrid(CAttackTestGame& g) { return g.w.World().MapEntity()->GetOnShelter()->pMapGrid; }

// Every clearance byte of the grid, layer after layer.
std::vector<BYTE> ClearanceBytes(const CMapGrid* grid) {
  const std::size_t size = static_cast<std::size_t>(kClearanceLayerCount) * grid->m_dwCellsPerLayer;
  return grid->m_pClearance != nullptr ? std::vector<BYTE>(grid->m_pClearance, grid->m_pClearance + size)
                                       : std::vector<BYTE>();
}

void BattleRunFrames(const SBattle& battle, CAttackTestGame& g, const std::vector<SEntity*>& units, int from, int to,
                     SBattleRun& run) {
  for (int frame = from; frame < to; ++frame) {
    if (battle.orders != nullptr) {
      battle.orders(g, units, frame);
    } else if (frame % 20 == 0) {
      for (SEntity* e : units) {
        if (e->fHp <= 0.0f || CAAttack::HasTarget(e)) continue;
        SEntity* nearest = nullptr;
        float best = 0.0f;
        for (SEntity* other : units) {
          if (other->Owner == e->Owner || other->fHp <= 0.0f) continue;
          const float d = battle.bOutlines ? EntityOutlineDistance(e, other, true)
                                           : (other->fpPos.x - e->fpPos.x) * (other->fpPos.x - e->fpPos.x) +
                                                 (other->fpPos.y - e->fpPos.y) * (other->fpPos.y - e->fpPos.y);
          if (nearest == nullptr || d < best) {
            nearest = other;
            best = d;
          }
        }
        if (nearest != nullptr)
          g_pCAAttack->StartAttack(e, g.Target(nearest), nullptr, kAttackOrdered, 0, nullptr, nullptr);
      }
    }
    g.w.Server()->Think();
    ULONGLONG hits = 0;
    ULONGLONG positions = 0;
    for (const SEntity* e : units) {
      hits = hits * 31 + FloatBits(e->fHp);
      positions += FloatBits(e->fpPos.x) + 3ull * FloatBits(e->fpPos.y);
    }
    run.hits.push_back(hits);
    run.positions.push_back(positions);
    std::string routes;
    for (SEntity* e : units) {
      MovePart* mover = g_pCAMove->GetMovePart(e);
      const CAttackPath* path = mover != nullptr ? mover->GetPath() : nullptr;
      if (path == nullptr) continue;
      routes += std::to_string(path->m_bReceived) + "/" + std::to_string(path->GetPointCount()) + "/" +
                std::to_string(path->m_iBreakpointIndex) + " ";
    }
    run.routes.push_back(routes);
  }
}

SBattleRun BattleRunWhole(const SBattle& battle, int frames, int saveAfter, SBattleSave* save) {
  SBattleRun run;
  CAttackTestGame g;
  battle.arm(g);
  const std::vector<SEntity*> units = battle.place(g);
  for (SEntity* e : units) EXPECT_NE(e, nullptr);
  for (int frame = 0; frame < frames; ++frame) {
    BattleRunFrames(battle, g, units, frame, frame + 1, run);
    if (frame + 1 != saveAfter || save == nullptr) continue;
    for (CThinker* at = g.w.Commands()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl()) {
      const CmdBase* command = static_cast<const CmdBase*>(at);
      save->serverCommands += command->HasFlag(kCmdFlagGSCommand) ? 1 : 0;
      save->keptRoutes += command->GetEntityDataCount();
    }
    SaveServerBytes(g.w.Server(), *save);
    save->clearance = ClearanceBytes(BattleGrid(g));
    save->waitingClearanceLayers = BattleGrid(g)->m_pClearanceSet->m_DirtyLayers.size();
    for (SEntity* e : units) {
      save->units.push_back(e->Id);
      const CAttributePart* attack = g_pCAAttack->GetPart(e);
      run.waitingAtSave += attack != nullptr && attack->GetState() == CThinker::WAITING ? 1 : 0;
      const CAttackPart* part = CAAttack::GetAttackPart(e);
      save->attackRoutes += part != nullptr && part->m_AttackPath.GetPointCount() > 0 ? 1 : 0;
    }
  }
  for (SEntity* e : units) run.states.push_back(ContinueState(e, g.w.Main()));
  return run;
}

SBattleRun BattleRunLoaded(const SBattle& battle, const SBattleSave& save, int from, int frames) {
  SBattleRun run;
  CAttackTestGame g;
  battle.arm(g);
  const DWORD loaded = LoadServerBytes(g.w.Server(), save);
  EXPECT_EQ(loaded, 0u);
  if (loaded != 0) return run;
  run.loadedClearance = ClearanceBytes(BattleGrid(g));
  std::vector<SEntity*> units;
  for (const EntityId& id : save.units) {
    units.push_back(RemappedLoadedId(id).GetRecord());
    EXPECT_NE(units.back(), nullptr);
  }
  BattleRunFrames(battle, g, units, from, frames, run);
  for (SEntity* e : units) run.states.push_back(ContinueState(e, g.w.Main()));
  return run;
}

// The whole battle, and the battle saved after saveAfter frames, loaded and
// run on to the end, compared.
SBattleRun BattleRunAndCompare(const SBattle& battle, int frames, int saveAfter, int* waitingAtSave = nullptr,
                               SBattleSave* saved = nullptr) {
  const SBattleRun whole = BattleRunWhole(battle, frames, -1, nullptr);
  SBattleSave save;
  const SBattleRun first = BattleRunWhole(battle, saveAfter, saveAfter, &save);
  if (waitingAtSave != nullptr) *waitingAtSave = first.waitingAtSave;
  if (saved != nullptr) *saved = save;
  const SBattleRun loaded = BattleRunLoaded(battle, save, saveAfter, frames);
  // The clearance bytes the searches read: as the saved game showed them,
  // also where they waited for their drawing.
  EXPECT_EQ(loaded.loadedClearance, save.clearance);
  EXPECT_EQ(loaded.hits.size(), static_cast<std::size_t>(frames - saveAfter));
  EXPECT_EQ(loaded.hits, std::vector<ULONGLONG>(whole.hits.begin() + saveAfter, whole.hits.end()));
  EXPECT_EQ(loaded.positions, std::vector<ULONGLONG>(whole.positions.begin() + saveAfter, whole.positions.end()));
  EXPECT_EQ(loaded.routes, std::vector<std::string>(whole.routes.begin() + saveAfter, whole.routes.end()));
  EXPECT_EQ(loaded.states, whole.states);
  return whole;
}

int BattleHitFrames(const SBattleRun& run, int from) {
  int changes = 0;
  for (std::size_t i = static_cast<std::size_t>(from) + 1; i < run.hits.size(); ++i)
    changes += run.hits[i] != run.hits[i - 1] ? 1 : 0;
  return changes;
}

// Two lines of towers shoot at each other.
TEST(DeterminismContinue, ASiegeLoadedFromItsSaveFightsOnAsTheUninterruptedOne) {
  const SBattle siege{[](CAttackTestGame& g) {
                        WeaponShell* cannon = g.Shell(803, 8.0f);
                        cannon->fReloadTime = 700.0f;
                        g.Arm(TT_TOWER, {cannon});
                      },
                      [](CAttackTestGame& g) {
                        std::vector<SEntity*> towers;
                        for (BYTE player = 1; player <= 2; ++player)
                          for (SHORT i = 0; i < 3; ++i)
                            towers.push_back(g.Place(TT_TOWER, static_cast<SHORT>(player == 1 ? 20 : 30),
                                                     static_cast<SHORT>(20 + 6 * i), player));
                        return towers;
                      }};
  const SBattleRun whole = BattleRunAndCompare(siege, 300, 130);
  // The towers did fight after the save (pinned: six frames of hits).
  EXPECT_NE(whole.hits[130], whole.hits.back());
  EXPECT_EQ(BattleHitFrames(whole, 130), 6);
}

// Two lines of five soldiers walk at each other and fight, saved while the
// attacks wait for the walks that bring them into reach. (Hits of 10 on 80
// hit points: the saved share of the hit points gives them back exactly.)
TEST(DeterminismContinue, SoldiersSavedWhileClosingInFightOnAsInTheUninterruptedGame) {
  const SBattle skirmish{
      [](CAttackTestGame& g) { g.Arm(TT_SOLDIER, {g.Shell(811, 1.0f, 0x1, NewTestElement<CContinueHit>())}); },
      [](CAttackTestGame& g) {
        std::vector<SEntity*> soldiers;
        for (BYTE player = 1; player <= 2; ++player)
          for (SHORT i = 0; i < 5; ++i)
            soldiers.push_back(g.Place(TT_SOLDIER, static_cast<SHORT>(player == 1 ? 16 : 56),
                                       static_cast<SHORT>(21 + 4 * i + player), player));
        return soldiers;
      }};
  // Saved at frame 30: the front soldiers reach each other's outlines a few
  // frames later (enemies keep each other at their enemy radius, so they
  // stand by frame 40).
  int waitingAtSave = 0;
  const SBattleRun whole = BattleRunAndCompare(skirmish, 300, 30, &waitingAtSave);
  EXPECT_GT(waitingAtSave, 0);
  // They walked and fought after the save (pinned: the frames with hits).
  EXPECT_NE(whole.positions[30], whole.positions[40]);
  EXPECT_EQ(BattleHitFrames(whole, 30), 16);
}

// Five soldiers ordered together at one enemy of a line of five: the order
// plans the group's routes, which the command keeps and each attack takes
// as its own. Saved before the soldiers' first steps, the loaded game walks
// the planned routes (a search of each soldier's own would take other
// ways).
TEST(DeterminismContinue, AGroupAttackSavedBeforeItsFirstStepsWalksThePlannedRoutes) {
  const SBattle charge{
      [](CAttackTestGame& g) { g.Arm(TT_SOLDIER, {g.Shell(812, 1.0f, 0x1, NewTestElement<CContinueHit>())}); },
      [](CAttackTestGame& g) {
        std::vector<SEntity*> soldiers;
        for (BYTE player = 1; player <= 2; ++player)
          for (SHORT i = 0; i < 5; ++i)
            soldiers.push_back(g.Place(TT_SOLDIER, static_cast<SHORT>(player == 1 ? 14 + 3 * (i % 2) : 58),
                                       static_cast<SHORT>(14 + 6 * i + player), player));
        return soldiers;
      },
      [](CAttackTestGame& g, const std::vector<SEntity*>& units, int frame) {
        // The same order again on frame 30: each soldier's attack starts
        // again on the route the order planned for it.
        if (frame != 0 && frame != 30) return;
        CEntityRefArray group;
        for (std::size_t i = 0; i < 5; ++i) group.Add(NEntityRefs::ToRef(units[i]->Id));
        g.w.Server()->GetCommandContainer()->IssueAttack(group, 1, 0, 0, g.Target(units[7]), 812);
      }};
  // Saved with the routes planned: in the frame of the order and in the
  // next (the soldiers take them with their attacks as their queues reach
  // the order).
  for (int saveAfter : {1, 2, 10}) {
    SCOPED_TRACE(saveAfter);
    SBattleSave save;
    const SBattleRun whole = BattleRunAndCompare(charge, 200, saveAfter, nullptr, &save);
    EXPECT_EQ(save.keptRoutes, 5);
    // They walked after the load.
    EXPECT_NE(whole.positions[2], whole.positions[60]);
  }
}

// A soldier held by a spell (its pause count raised) neither fights nor
// walks until the hold ends on frame 80; saved while it is held, the
// loaded soldier stays held as in the uninterrupted game.
TEST(DeterminismContinue, AHeldSoldierSavedWhileHeldStaysHeldAfterALoad) {
  const SBattle held{
      [](CAttackTestGame& g) { g.Arm(TT_SOLDIER, {g.Shell(816, 1.0f, 0x1, NewTestElement<CContinueHit>())}); },
      [](CAttackTestGame& g) {
        return std::vector<SEntity*>{g.Place(TT_SOLDIER, 16, 20, 1), g.Place(TT_SOLDIER, 16, 24, 1),
                                     g.Place(TT_SOLDIER, 30, 22, 2)};
      },
      [](CAttackTestGame& g, const std::vector<SEntity*>& units, int frame) {
        if (frame == 0) ++units[0]->PauseCount;
        if (frame == 80) --units[0]->PauseCount;
        if (frame % 20 != 0) return;
        for (SEntity* e : units)
          if (e->fHp > 0.0f && !CAAttack::HasTarget(e))
            g_pCAAttack->StartAttack(e, g.Target(e->Owner == 1 ? units[2] : units[0]), nullptr, kAttackOrdered, 0,
                                     nullptr, nullptr);
      }};
  const SBattleRun whole = BattleRunAndCompare(held, 200, 30);
  EXPECT_GT(BattleHitFrames(whole, 30), 0);
}

// The route an attack takes with its order is the attack's own until its
// approach walks it: an archer handed a route, saved before its first step
// and loaded into a new game, walks on the route it was handed (a search of
// its own would give another one) and as the uninterrupted game does.
TEST(DeterminismContinue, AnAttacksOwnRouteIsWalkedAfterALoad) {
  constexpr int kFrames = 80;
  auto arm = [](CAttackTestGame& g) { g.Arm(TT_ARCHER, {g.Shell(815, 2.0f)}); };
  // Per frame the archer's position; after the first frame, whether its
  // walk took a route handed to it and the route's points.
  struct SWalk {
    std::vector<ULONGLONG> positions;
    BYTE received = 0;
    LONG points = 0;
  };
  auto walk = [](CAttackTestGame& g, SEntity* archer, int frames) {
    SWalk w;
    for (int frame = 0; frame < frames; ++frame) {
      g.w.Server()->Think();
      w.positions.push_back(FloatBits(archer->fpPos.x) + 3ull * FloatBits(archer->fpPos.y));
      if (frame != 0) continue;
      const CAttackPath* path = g_pCAMove->GetMovePart(archer)->GetPath();
      w.received = path->m_bReceived;
      w.points = path->GetPointCount();
    }
    return w;
  };
  std::vector<BYTE> bytes;
  EntityId saved;
  SWalk whole;
  LONG handed = 0;
  {
    CAttackTestGame g;
    arm(g);
    SEntity* archer = g.Place(TT_ARCHER, 10, 10, 1);
    SEntity* enemy = g.Place(TT_ARCHER, 30, 10, 2);
    ASSERT_NE(enemy, nullptr);
    // A route round a corner: up to y 16, along it and down to the enemy.
    CAttackPath route(archer);
    auto add = [&](SHORT x, SHORT y) {
      SPathPoint point;
      point.id = archer->mpPos.eidMap;
      point.x = x;
      point.y = y;
      route.AppendPoint(point);
    };
    for (SHORT y = 11; y <= 16; ++y) add(10, y);
    for (SHORT x = 11; x <= 26; ++x) add(x, 16);
    for (SHORT y = 15; y >= 11; --y) add(26, y);
    route.m_bSuccess = 1;
    handed = route.GetPointCount();
    const DWORD value[2] = {1, 0};
    ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(enemy), CAAttack::FindWeapon(archer, 815), 0, 1, value,
                                         &route));
    ASSERT_EQ(CAAttack::GetAttackPart(archer)->m_AttackPath.GetPointCount(), handed);
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    g.w.Server()->Serialize(stream);
    bytes.assign(array.items, array.items + array.count);
    saved = archer->Id;
    whole = walk(g, archer, kFrames);
  }
  EXPECT_EQ(whole.received, 1);
  EXPECT_EQ(whole.points, handed);
  CAttackTestGame g;
  arm(g);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  g.w.Server()->Serialize(stream);
  RemapEntityId(g_pLoadRemap, &saved);
  SEntity* archer = saved.Resolve();
  ASSERT_NE(archer, nullptr);
  const SWalk loaded = walk(g, archer, kFrames);
  EXPECT_EQ(loaded.received, 1);
  EXPECT_EQ(loaded.points, handed);
  EXPECT_EQ(loaded.positions, whole.positions);
  // It walked.
  EXPECT_NE(whole.positions.front(), whole.positions.back());
}

// Archers without orders find the enemy that comes near by their automatic
// targeting, which queues the server's own orders: the walk back to where
// they stood, the pause and the attack. Saved while those orders wait in
// the queues, the loaded archers fight and walk back as in the
// uninterrupted game.
TEST(DeterminismContinue, TheAutomaticAttacksOrdersGoOnAfterALoad) {
  const SBattle ambush{
      [](CAttackTestGame& g) {
        g.Arm(TT_ARCHER, {g.Shell(813, 4.0f, 0x1, NewTestElement<CContinueHit>())});
        g.Arm(TT_SOLDIER, {g.Shell(814, 1.0f, 0x1, NewTestElement<CContinueHit>())});
      },
      [](CAttackTestGame& g) {
        std::vector<SEntity*> units;
        for (SHORT i = 0; i < 3; ++i) units.push_back(g.Place(TT_ARCHER, 20, static_cast<SHORT>(20 + 4 * i), 1));
        units.push_back(g.Place(TT_SOLDIER, 34, 24, 2));
        return units;
      },
      [](CAttackTestGame&, const std::vector<SEntity*>&, int) {}};
  // Saved with the orders just made and waiting for their frame, with the
  // attacks under way.
  for (int saveAfter : {6, 9, 40}) {
    SCOPED_TRACE(saveAfter);
    SBattleSave save;
    const SBattleRun whole = BattleRunAndCompare(ambush, 200, saveAfter, nullptr, &save);
    EXPECT_GT(save.serverCommands, 0);
    // They fought and walked after the save.
    EXPECT_GT(BattleHitFrames(whole, saveAfter), 0);
    EXPECT_NE(whole.positions[static_cast<std::size_t>(saveAfter)], whole.positions.back());
  }
}

// A barrel explodes into debris on frame 3 (pieces of an object type: no
// Move data, whose record would keep their bodies); the pieces fly, fall
// and roll to rest. Saved while they fly, the loaded pieces fly on from where they
// were with their speeds, in their saved stepping order, as in the
// uninterrupted game.
TEST(DeterminismContinue, DebrisSavedInFlightFliesOnAsInTheUninterruptedGame) {
  constexpr int kFrames = 80;
  auto arm = [](CAttackTestGame& g) {
    for (WORD t : {TT_TREE, TT_ARCHER}) {
      g.w.World().Type(t).PhysicsShell = std::make_unique<PhysicsShell>();
      g.w.World().Type(t).PhysicsShell->dwFlags = 0x1 | 0x4;
      g.w.World().Type(t).PhysicsShell->fBreaking = 0.8f;
      g.w.World().Type(t).PhysicsShell->fRadius = 0.5f;
    }
    PhysicsShell& bomb = *g.w.World().Type(TT_ARCHER).PhysicsShell;
    bomb.fExplodeRadius = 2.0f;
    bomb.fExplodePower = 2.0f;
    bomb.etiExplode = {TT_TREE, 1};
    bomb.cExplodeNumCreate = 6;
    bomb.cExplodeNumCreateRand = 2;
  };
  // Per frame: the pieces' positions and heights summed, and how many fly.
  struct SDebrisRun {
    std::vector<ULONGLONG> pieces;
    std::vector<int> flying;
  };
  auto step = [](CAttackTestGame& g, SDebrisRun& run) {
    g.w.Server()->Think();
    ULONGLONG sum = 0;
    int flying = 0;
    CEntityManager& manager = g.w.World().Manager();
    for (DWORD slot = 1; slot <= manager.GetHighestSlot(); ++slot) {
      const SEntity* e = &manager.GetTable()[slot];
      if (e->Id.uqId == 0 || e->wTypeIndex != TT_TREE || e->Owner != 12) continue;
      const AreaEntity* body = AArea::GetRecord(e);
      if (body == nullptr) continue;
      sum += FloatBits(body->Position[0]) + 3ull * FloatBits(body->Position[1]) + 7ull * FloatBits(body->fHeight);
      flying += body->ucState == ePhysicsMove ? 1 : 0;
    }
    run.pieces.push_back(sum);
    run.flying.push_back(flying);
  };
  constexpr int kSaveAfter = 6;
  std::vector<BYTE> bytes;
  SDebrisRun whole;
  {
    CAttackTestGame g;
    arm(g);
    SEntity* barrel = g.Place(TT_ARCHER, 40, 40, 1);
    ASSERT_NE(barrel, nullptr);
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame == 3) EXPECT_GE(g_pCAPhysics->Explode(barrel), 4);
      step(g, whole);
      if (frame + 1 != kSaveAfter) continue;
      CXxxDArrayBase array;
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      g.w.Server()->Serialize(stream);
      bytes.assign(array.items, array.items + array.count);
    }
  }
  ASSERT_GT(whole.flying[kSaveAfter - 1], 0);
  CAttackTestGame g;
  arm(g);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  g.w.Server()->Serialize(stream);
  SDebrisRun loaded;
  for (int frame = kSaveAfter; frame < kFrames; ++frame) step(g, loaded);
  EXPECT_EQ(loaded.pieces, std::vector<ULONGLONG>(whole.pieces.begin() + kSaveAfter, whole.pieces.end()));
  EXPECT_EQ(loaded.flying, std::vector<int>(whole.flying.begin() + kSaveAfter, whole.flying.end()));
  // They came to rest within the run.
  EXPECT_NE(whole.pieces[kSaveAfter], whole.pieces.back());
}

// The saved bodies behind the Physics block's 8 zero bytes: the tag, the
// count, then per body the id, the area's number, the place in its list and
// the area record's fields. A hand-made tail is read into the body; bad
// counts, an area past the last, a record of another kind and a body named
// twice are refused with the save's codes and change nothing.
TEST(DeterminismContinue, TheSavedBodiesAreReadOrRefused) {
  CAttackTestGame g;
  g.w.World().Type(TT_ARCHER).PhysicsShell = std::make_unique<PhysicsShell>();
  g.w.World().Type(TT_ARCHER).PhysicsShell->dwFlags = 0x1;
  SEntity* barrel = g.Place(TT_ARCHER, 40, 40, 1);
  ASSERT_NE(barrel, nullptr);
  AreaEntity* body = AArea::GetRecord(barrel);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->ucKind, kAreaRecordPhysics);
  const int areaCount = g_pAArea->GetAreas().GetCount();
  int areaNumber = -1;
  for (int a = 0; a < areaCount; ++a)
    if (g_pAArea->GetAreas().GetAt(a) == body->pOwnerArea) areaNumber = a;
  ASSERT_GE(areaNumber, 0);
  AreaEntity fields = *body;
  fields.Position[0] += 1.5f;
  fields.fVerticalSpeed = 0.25f;
  fields.ucState = ePhysicsMove;
  CWorldStream fieldBytes(1);
  SerializeAreaRecordFields(fieldBytes, fields);
  ASSERT_EQ(fieldBytes.GetBuffer().size(), kAreaRecordFieldsSize);
  auto tail = [&](DWORD count, int bodies, DWORD area, BYTE kind) {
    std::vector<BYTE> b = {0xFF, 0xFF, 0x50, 0x42};
    PutU32(b, count);
    for (int i = 0; i < bodies; ++i) {
      b.push_back(static_cast<BYTE>(barrel->Id.kind)), b.push_back(0);
      b.push_back(static_cast<BYTE>(barrel->Id.wId)), b.push_back(static_cast<BYTE>(barrel->Id.wId >> 8));
      PutU32(b, barrel->Id.uqId);
      PutU32(b, area);
      PutU32(b, 0);
      const std::size_t at = b.size();
      b.insert(b.end(), fieldBytes.GetBuffer().begin(), fieldBytes.GetBuffer().end());
      b[at + 32] = kind;  // the kind byte behind push, start frame, avoidance and steering
    }
    return b;
  };
  auto read = [](const std::vector<BYTE>& bytes) {
    CWorldStream in(3, bytes.data(), bytes.size());
    try {
      g_pCAPhysics->SerializeBlockTail(in);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0u;
  };
  const DWORD area = static_cast<DWORD>(areaNumber);
  struct SCase {
    DWORD count;
    int bodies;
    DWORD area;
    BYTE kind;
    DWORD code;
  } const cases[] = {
      {16001, 0, area, kAreaRecordPhysics, XXX_E_BADFORMAT},
      {2, 1, area, kAreaRecordPhysics, XXX_E_STREAMREAD},
      {1, 1, static_cast<DWORD>(areaCount), kAreaRecordPhysics, XXX_E_BADFORMAT},
      {1, 1, area, kAreaRecordGround, XXX_E_BADFORMAT},
      {2, 2, area, kAreaRecordPhysics, XXX_E_BADFORMAT},
  };
  const float x = body->Position[0];
  for (const SCase& c : cases) {
    EXPECT_EQ(read(tail(c.count, c.bodies, c.area, c.kind)), c.code) << c.count << " " << c.area << " " << int(c.kind);
    EXPECT_EQ(AArea::GetRecord(barrel)->Position[0], x);
  }
  ASSERT_EQ(read(tail(1, 1, area, kAreaRecordPhysics)), 0u);
  body = AArea::GetRecord(barrel);
  EXPECT_EQ(body->Position[0], x + 1.5f);
  EXPECT_EQ(body->fVerticalSpeed, 0.25f);
  EXPECT_EQ(body->ucState, ePhysicsMove);
  // Written again: the same bytes.
  CWorldStream out(1);
  g_pCAPhysics->SerializeBlockTail(out);
  EXPECT_EQ(out.GetBuffer(), tail(1, 1, area, kAreaRecordPhysics));
}

// The attack squads of the determinism runs (swordsmen, archers and a tower
// a side; hits of 5 to 9 drawn from the synchronised stream), saved while
// they close in and in the thick of the fight: each save fights on as the
// uninterrupted game.
SBattle SquadsBattle() {
  return SBattle{[](CAttackTestGame& g) {
                   WeaponShell* sword = g.Shell(801, 0.75f, 0x1, NewTestElement<CContinueDrawnHit>());
                   sword->cThreatType = kWeaponKindMelee;
                   sword->fReloadTime = 600.0f;
                   WeaponShell* bow = g.Shell(802, 6.0f, 0x1, NewTestElement<CContinueDrawnHit>());
                   bow->fReloadTime = 1000.0f;
                   bow->fLaunchTime = 200.0f;
                   WeaponShell* cannon = g.Shell(803, 8.0f, 0x1, NewTestElement<CContinueDrawnHit>());
                   cannon->fReloadTime = 1500.0f;
                   g.Arm(TT_SOLDIER, {sword});
                   g.Arm(TT_ARCHER, {bow});
                   g.Arm(TT_TOWER, {cannon});
                 },
                 [](CAttackTestGame& g) {
                   std::vector<SEntity*> units;
                   for (BYTE player = 1; player <= 2; ++player) {
                     const SHORT x = player == 1 ? 12 : 36;
                     for (SHORT i = 0; i < 3; ++i)
                       units.push_back(g.Place(TT_SOLDIER, x, static_cast<SHORT>(20 + 4 * i), player));
                     for (SHORT i = 0; i < 2; ++i)
                       units.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(player == 1 ? x - 4 : x + 4),
                                               static_cast<SHORT>(22 + 4 * i), player));
                     units.push_back(g.Place(TT_TOWER, static_cast<SHORT>(player == 1 ? x + 6 : x - 6), 24, player));
                   }
                   return units;
                 },
                 nullptr,
                 true};
}

TEST(DeterminismContinue, SquadsSavedAsTheyCloseInAndFightFightOnAsTheUninterruptedOnes) {
  const SBattle squads = SquadsBattle();
  // Saved after frame 300, when the first have fallen, a swordsman's
  // approach has just set out: the range it set out from comes back with
  // the load (an approach that finds its target no nearer than that gives
  // up; without it, one swordsman of player 2 faced another way at the
  // end).
  // Saved after frame 45, the squads' steps have changed clearance blocks
  // that wait for their drawing: the loaded game shows what they showed.
  for (int saveAfter : {45, 150, 300}) {
    SCOPED_TRACE("saved after frame " + std::to_string(saveAfter));
    SBattleSave save;
    const SBattleRun whole = BattleRunAndCompare(squads, 390, saveAfter, nullptr, &save);
    if (saveAfter == 45) EXPECT_GT(save.waitingClearanceLayers, 0u);
    // They fought after the save.
    EXPECT_GT(BattleHitFrames(whole, saveAfter), 0);
  }
}

// A unit's area record goes with its death (the unit stays, without a
// record, until it is taken away). Saved so, the loaded game, whose placing
// gives every unit a record, leaves it none either: a record left to it
// would take a place among the records that step and, when it went, change
// the order in which the living ones step.
TEST(DeterminismContinue, AUnitSavedWithoutAnAreaRecordIsLoadedWithoutOne) {
  const SBattle squads = SquadsBattle();
  SBattleSave save;
  {
    CAttackTestGame g;
    squads.arm(g);
    const std::vector<SEntity*> units = squads.place(g);
    SBattleRun run;
    BattleRunFrames(squads, g, units, 0, 45, run);
    g_pAArea->RemoveFromAreas(units[0]);
    ASSERT_EQ(AArea::GetRecord(units[0]), nullptr);
    SaveServerBytes(g.w.Server(), save);
    for (SEntity* e : units) save.units.push_back(e->Id);
  }
  CAttackTestGame g;
  squads.arm(g);
  ASSERT_EQ(LoadServerBytes(g.w.Server(), save), 0u);
  std::vector<SEntity*> loaded;
  for (const EntityId& id : save.units) loaded.push_back(RemappedLoadedId(id).GetRecord());
  ASSERT_NE(loaded[0], nullptr);
  EXPECT_EQ(AArea::GetRecord(loaded[0]), nullptr);
  // The others walk on their saved records.
  int walkers = 0;
  for (std::size_t i = 1; i < loaded.size(); ++i) {
    if (loaded[i] == nullptr || g_pCAMove->GetMovePart(loaded[i]) == nullptr) continue;
    ++walkers;
    EXPECT_NE(AArea::GetRecord(loaded[i]), nullptr) << i;
  }
  EXPECT_EQ(walkers, 9);
}

}  // namespace
