// Building in the determinism scenario: workers of two players build a
// planned site together, two repair a damaged building, an idle worker
// helps on a site by itself, and a cancelled site refunds its cost; run
// twice from the same synchronised random stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ContinueSupport.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

struct SBuildRun {
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  std::vector<ULONGLONG> frames;    // per frame: progress, hit points and positions
  int built = 0;
  float repairedHp[2] = {0.0f, 0.0f};
  float refund[2] = {0.0f, 0.0f};
  int helped = 0;
  int offTheGrid = 0;  // idle workers at the end whose footprint the map grid lacks
};

SEntity* BuildRunMake(CAttributeTestWorld& w, WORD type, SHORT x, SHORT y, BYTE owner) {
  SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                                  nullptr, 0.0f);
  EXPECT_NE(e, nullptr);
  return e;
}

SEntity* BuildRunPlanned(CAttributeTestWorld& w, SHORT x, SHORT y, BYTE owner) {
  SEntity* e = w.World().Manager().CreateBuildSite(3, w.World().MapEntity(), CellPos{x, y, 0}.ToFloat(), TT_TOWER,
                                                   owner, nullptr);
  EXPECT_NE(e, nullptr);
  return e;
}

// The scenario to `frames`; with saveAfter, the game as it stood after that
// many frames goes into `save`; with `load`, the game starts from that save
// at its frame instead of from its placements.
SBuildRun RunBuildScenario(int frames, int saveAfter = -1, SWorldSave* save = nullptr,
                           const SWorldSave* load = nullptr) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  SEntityType& worker = w.World().Type(TT_WORKER);
  worker.MoveShell->fPathUnitPerFrame = 0.35f;
  if (worker.SelectShell == nullptr) worker.SelectShell = std::make_unique<SelectShell>();
  worker.BuildShell->fRepairSpace = 1.0f;
  worker.BuildShell->buildableTypes = {SBuildableType{w.World().Type(TT_TOWER).etiIndex, 0},
                                       SBuildableType{w.World().Type(TT_BUILDING).etiIndex, 0}};
  OnBuildShell& tower = *w.World().Type(TT_TOWER).OnBuildShell;
  tower.fBuildTime = 3.0f;
  tower.fStartPercentage = 0.0f;
  tower.fOnBuildSpace = 3.0f;
  tower.resources.af[0] = 60.0f;
  OnBuildShell& hall = *w.World().Type(TT_BUILDING).OnBuildShell;
  hall.fBuildTime = 20.0f;
  hall.fOnRepairSpace = 2.0f;
  // The halls stand damaged: 500 of 1,000 hit points.
  w.World().Type(TT_BUILDING).fP.MaxHp = 1000.0f;
  w.SetFrame(1);
  struct SSide {
    std::vector<SEntity*> workers;
    SEntity* site = nullptr;
    SEntity* helpSite = nullptr;
    SEntity* hall = nullptr;
    SEntity* cancelled = nullptr;
  } sides[2];
  // The named entities, per side: the site, the second site, the
  // cancelled site, the hall and the five workers.
  std::vector<SEntity*> named;
  int start = 0;
  if (load == nullptr) {
    for (int s = 0; s < 2; ++s) {
      const BYTE owner = static_cast<BYTE>(s + 1);
      const SHORT y = s == 0 ? 20 : 70;
      named.push_back(BuildRunPlanned(w, 30, y, owner));
      named.push_back(BuildRunPlanned(w, 44, y, owner));
      named.push_back(BuildRunPlanned(w, 52, y, owner));
      SEntity* home = BuildRunMake(w, TT_BUILDING, 20, static_cast<SHORT>(y + 8), owner);
      if (home != nullptr) home->fHp = 500.0f;
      named.push_back(home);
      for (int i = 0; i < 4; ++i)
        named.push_back(BuildRunMake(w, TT_WORKER, static_cast<SHORT>(24 + 2 * i), static_cast<SHORT>(y + 4), owner));
      // The helper stands idle beside the second site.
      named.push_back(BuildRunMake(w, TT_WORKER, 46, static_cast<SHORT>(y + 3), owner));
    }
  } else {
    EXPECT_EQ(LoadTestWorld(w.Server(), *load, named), 0u);
    start = load->frame;
  }
  for (int s = 0; s < 2; ++s) {
    SSide& side = sides[s];
    const std::size_t at = static_cast<std::size_t>(s) * 9;
    side.site = named.at(at);
    side.helpSite = named.at(at + 1);
    side.cancelled = named.at(at + 2);
    side.hall = named.at(at + 3);
    side.workers.assign(named.begin() + static_cast<long>(at + 4), named.begin() + static_cast<long>(at + 9));
  }
  SBuildRun run;
  DWORD lastGathering = 0;
  for (int frame = start; frame < frames; ++frame) {
    if (frame == saveAfter && save != nullptr) SaveTestWorld(w.Server(), frame, named, *save);
    if (frame == 5) {
      for (SSide& side : sides) {
        // Two workers build the site; one of the other two, drawn from
        // the synchronised stream, starts the second site.
        EXPECT_TRUE(g_pCABuild->StartBuild(side.workers[0], side.site, kBuildTargetBuild, 0, 0));
        EXPECT_TRUE(g_pCABuild->StartBuild(side.workers[1], side.site, kBuildTargetBuild, 0, 0));
        SEntity* starter = side.workers[2 + CSyncRand::st_Global.Next() % 2];
        EXPECT_TRUE(g_pCABuild->StartBuild(starter, side.helpSite, kBuildTargetBuild, 0, 0));
      }
    }
    if (frame == 20) {
      for (int s = 0; s < 2; ++s) {
        const float before = g_aPlayerRecords[s + 1].afResources[0];
        g_pCAOnBuild->Cancel(sides[s].cancelled, 0, 0, nullptr);
        run.refund[s] = g_aPlayerRecords[s + 1].afResources[0] - before;
      }
    }
    if (frame == 200) {
      for (SSide& side : sides) {
        EXPECT_TRUE(g_pCABuild->StartBuild(side.workers[0], side.hall, kBuildTargetRepair, 0, 0));
        EXPECT_TRUE(g_pCABuild->StartBuild(side.workers[1], side.hall, kBuildTargetRepair, 0, 0));
      }
    }
    w.Server()->Think();
    ULONGLONG value = 0;
    for (SSide& side : sides) {
      for (SEntity* site : {side.site, side.helpSite})
        value += FloatBits(g_pCAOnBuild->GetProgress(site)) * 7ull + FloatBits(site->fHp);
      value += FloatBits(side.hall->fHp) * 11ull;
      for (SEntity* e : side.workers) value += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
    }
    run.frames.push_back(value);
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
    for (SSide& side : sides)
      if (g_pCABuild->GetTargetEntity(side.workers[4]) == side.helpSite) ++run.helped;
  }
  for (int s = 0; s < 2; ++s) {
    for (SEntity* site : {sides[s].site, sides[s].helpSite}) run.built += g_pCAOnBuild->IsBuilt(site) ? 1 : 0;
    run.repairedHp[s] = sides[s].hall->fHp;
    for (SEntity* e : sides[s].workers) {
      const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
      if (g_pCABuild->GetBuildPart(e)->GetState() == CThinker::IDLE && (onMap == nullptr || onMap->iCellCount == 0))
        ++run.offTheGrid;
    }
  }
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismBuild, WorkersBuildRepairHelpAndCancelTheSameTwice) {
  const SBuildRun first = RunBuildScenario(450);
  const SBuildRun second = RunBuildScenario(450);
  ASSERT_EQ(first.frames.size(), 450u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.built, second.built);
  EXPECT_EQ(first.helped, second.helped);
  EXPECT_EQ(first.repairedHp[0], second.repairedHp[0]);
  EXPECT_EQ(first.repairedHp[1], second.repairedHp[1]);
  // Both players built both sites (the second with the helper that came by
  // itself), repaired their hall whole, and got the cancelled site's cost
  // back in full.
  EXPECT_EQ(first.built, 4);
  EXPECT_GT(first.helped, 0);
  EXPECT_EQ(first.repairedHp[0], 1000.0f);
  EXPECT_EQ(first.repairedHp[1], 1000.0f);
  EXPECT_EQ(first.refund[0], 60.0f);
  EXPECT_EQ(first.refund[1], 60.0f);
  // Every builder done with its work stands in its own footprint again.
  EXPECT_EQ(first.offTheGrid, 0);
  ASSERT_FALSE(first.gathered.empty());
  // Pinned.
  EXPECT_EQ(first.gathered.back(), 170015730331ull);
  EXPECT_EQ(first.frames.back(), 149908132434ull);
}

// Saved while the workers walk to the sites, while they build and after the
// repairs began: each save continued in a new game goes on as the
// uninterrupted one, frame by frame, and ends with the same sites, halls and
// workers.
TEST(DeterminismBuild, SavedAtThreeFramesTheWorkersGoOnAsInTheUninterruptedGame) {
  const SBuildRun whole = RunBuildScenario(450);
  for (int saveAfter : {30, 120, 260}) {
    SCOPED_TRACE("saved after frame " + std::to_string(saveAfter));
    SWorldSave save;
    RunBuildScenario(saveAfter + 1, saveAfter, &save);
    ASSERT_FALSE(save.server.empty());
    const SBuildRun loaded = RunBuildScenario(450, -1, nullptr, &save);
    ASSERT_EQ(loaded.frames.size(), static_cast<std::size_t>(450 - saveAfter));
    EXPECT_EQ(loaded.frames, std::vector<ULONGLONG>(whole.frames.begin() + saveAfter, whole.frames.end()));
    EXPECT_EQ(loaded.built, whole.built);
    EXPECT_EQ(loaded.repairedHp[0], whole.repairedHp[0]);
    EXPECT_EQ(loaded.repairedHp[1], whole.repairedHp[1]);
    EXPECT_EQ(loaded.offTheGrid, whole.offTheGrid);
  }
}

}  // namespace
