// Two armies, swordsmen and archers, walk at each other across the test
// world: their orders and state lines are the same in a second run and in
// a run continued from armies saved while one of them waits for its
// stragglers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"

namespace {

// With 250 ms a frame, a full run covers 15 seconds of the player's clock.
constexpr int kFrames = 60;
constexpr DWORD kFrameMs = 250;

// The fixture plays the part of the game loop: it ticks the clock, lets the armies think, carries
// out their formation orders as walks and moves the units cell by cell. A run therefore depends
// only on the armies' state, the unit snapshot and the clock, which are the three things a replay
// has to put back.
class AIArmyWalk : public AIArmy {
 protected:
  // What a unit was doing: its cell, and the cell it walks to (none: it
  // stands).
  struct SUnitState {
    CellPos cell;
    bool bMoving = false;
    CellPos target;
  };
  // A frame of -1 means nothing has been taken yet; Run fills the record at most once.
  struct SSaved {
    int frame = -1;
    DWORD clock = 0;
    std::vector<BYTE> west, east;
    std::vector<SUnitState> units;
  };

  void SetUp() override {
    AIArmy::SetUp();
    // The order of m_Units is relied on throughout: 0 to 5 are the soldiers, 6 to 11 the archers.
    // Soldier 4 stands at x 8 + 2 * 1 = 10, y 20 + 2 * 1 = 22.
    for (SHORT i = 0; i < 6; ++i) m_Units.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(8 + 2 * (i % 3)), static_cast<SHORT>(20 + 2 * (i / 3))));
    for (SHORT i = 0; i < 6; ++i) m_Units.push_back(Unit(TT_ARCHER, static_cast<SHORT>(54 + 2 * (i % 3)), static_cast<SHORT>(24 + 2 * (i / 3))));
    m_Start = Snapshot();
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.eidMap = game.w.World().MapEntity()->Id;
    pos.sp = CellPos{x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
  // Gives -1 for a reference to none of the twelve units.
  int IndexOf(const SXxxEntityRef& ref) const {
    for (std::size_t i = 0; i < m_Units.size(); ++i)
      if (m_Units[i]->pEntity->Id.wId == ref.wSlot) return static_cast<int>(i);
    return -1;
  }
  // The states come in the order of m_Units, which Restore needs to match them to the units again.
  std::vector<SUnitState> Snapshot() const {
    std::vector<SUnitState> units;
    for (const SAIEntity* unit : m_Units) {
      SUnitState state;
      state.cell = unit->pEntity->mpPos.sp;
      state.bMoving = g_pCAMove->IsMoving(unit->pEntity);
      MapPos at;
      if (state.bMoving && g_pCAMove->GetTarget(unit->pEntity)->GetMapPos(&at)) state.target = at.sp;
      units.push_back(state);
    }
    return units;
  }
  // Sets the unit down at once without the move controller. Both copies of the cell must agree,
  // and the float position is made from the new cell, so it comes last.
  void Place(SEntity* entity, const CellPos& cell) {
    entity->mpPos.sp = cell;
    entity->spPos = cell;
    entity->mpPos.FloatFromCell();
  }
  void Walk(SEntity* entity, const CellPos& to) {
    Complexid target;
    target.AssignMapPos(Cell(to.x, to.y));
    g_pCAMove->MoveTo(entity, target, 0, 0, nullptr, 0.0f, 0.0f);
    if (MovePart* part = g_pCAMove->GetMovePart(entity)) part->LastPositionFrame = 1000000;
  }
  void Restore(const std::vector<SUnitState>& units) {
    for (std::size_t i = 0; i < m_Units.size(); ++i) {
      SEntity* entity = m_Units[i]->pEntity;
      // Any walk left from the previous run ends first; a unit that stood in the snapshot would
      // otherwise keep its old goal.
      g_pCAMove->Stop(entity);
      Place(entity, units[i].cell);
      if (units[i].bMoving) Walk(entity, units[i].target);
    }
  }
  // Takes the six units from index first on, so first is 0 for the soldiers and 6 for the archers.
  CAIP_Army* MakeArmy(const char* name, std::size_t first, BYTE kind, const MapPos& target) {
    CAIP_Army* army = AIGetMilitary(&Player())->CreateArmy(name);
    for (std::size_t i = first; i < first + 6; ++i) army->AddUnit(m_Units[i]);
    army->SetFormation(kind);
    army->m_Home.ucKind = kAIRefLead;
    army->SetTarget(target);
    return army;
  }
  // Reads the chain's head afresh on each pass, so the loop relies on DeleteArmy taking the army
  // out of the chain.
  void DropArmies() {
    CAIP_Military* military = AIGetMilitary(&Player());
    while (CAIP_Army* army = military->ArmyOf(military->GetArmyChain().head)) military->DeleteArmy(army);
  }
  // The armies' lines of one frame: each army's state and formations,
  // then the group orders raised in the frame (units by index).
  void Lines(CAIP_Army* army, std::string& text) {
    army->GetDebugText(text, true);
    char line[256];
    std::snprintf(line, sizeof line, "%s members %lu formations %zu ordering %d close %d\n", army->GetName(),
                  static_cast<unsigned long>(army->GetMemberCount()), army->m_Formations.size(),
                  static_cast<int>(army->m_bOrdering), static_cast<int>(army->m_bClose));
    text += line;
    for (const CAIP_Formation* formation : army->m_Formations) {
      std::snprintf(line, sizeof line, " %s %lu -> %d,%d\n", formation->GetName(),
                    static_cast<unsigned long>(formation->GetMemberCount()), formation->GetTarget().mpPos.sp.x,
                    formation->GetTarget().mpPos.sp.y);
      text += line;
    }
  }
  // Frames from..kFrames of the two armies; the saved state taken at the
  // first frame from saveFrom on where an army waits.
  std::vector<std::string> Run(CAIP_Army* west, CAIP_Army* east, int from, int saveFrom, SSaved* saved) {
    std::vector<std::string> frames;
    const CAIOrderPool& events = Player().GetEvents();
    // Orders already in the pool, from making the armies or from an earlier run, are not part of
    // this run's text.
    std::size_t seen = events.GetCount();
    for (int frame = from; frame < kFrames; ++frame) {
      Player().m_dwClock += kFrameMs;
      std::string text = "frame " + std::to_string(frame) + "\n";
      for (CAIP_Army* army : {west, east}) {
        army->Think();
        Lines(army, text);
      }
      // Runs after both armies have thought, and seen carries over between frames, so each order
      // is written and carried out once.
      for (; seen < events.GetCount(); ++seen) {
        const CAIOrder* order = events.GetAt(seen);
        if (order->ucKind != eAIOrderFormation) continue;
        MapPos at;
        order->Target.GetMapPos(&at);
        text += "order " + std::to_string(at.sp.x) + "," + std::to_string(at.sp.y) + " hold " +
                std::to_string(order->ucAttack) + ":";
        for (int i = 0; i < order->Units.GetCount(); ++i) {
          const int index = IndexOf(order->Units[i]);
          text += " " + std::to_string(index);
          // An order naming a unit outside the fixture still shows as -1 in the text but moves
          // nobody.
          if (index >= 0) Walk(m_Units[static_cast<std::size_t>(index)]->pEntity, at.sp);
        }
        text += "\n";
      }
      // Every walker takes one cell towards its goal, the archers every
      // second frame (the stragglers).
      for (std::size_t i = 0; i < m_Units.size(); ++i) {
        SEntity* entity = m_Units[i]->pEntity;
        if (!g_pCAMove->IsMoving(entity) || (i >= 6 && frame % 2 != 0)) continue;
        MapPos goal;
        if (!g_pCAMove->GetTarget(entity)->GetMapPos(&goal)) continue;
        CellPos cell = entity->mpPos.sp;
        // The two comparisons give the sign of the way left: from x 8 to goal 56 the step is +1 -
        // 0, and at the goal it is 0. Both axes step together, so a walk is diagonal until one
        // axis is level, and it can't overshoot.
        cell.x = static_cast<SHORT>(cell.x + (goal.sp.x > cell.x) - (goal.sp.x < cell.x));
        cell.y = static_cast<SHORT>(cell.y + (goal.sp.y > cell.y) - (goal.sp.y < cell.y));
        Place(entity, cell);
        if (cell.x == goal.sp.x && cell.y == goal.sp.y) g_pCAMove->Stop(entity);
      }
      frames.push_back(text);
      // The state is taken at the end of the frame, after thinking and walking, so a continued run
      // must begin at the following frame with the saved clock.
      if (saved != nullptr && saved->frame < 0 && frame >= saveFrom && (west->m_bOrdering != 0 || east->m_bOrdering != 0)) {
        saved->frame = frame;
        saved->clock = Player().m_dwClock;
        saved->west = Save(*west);
        saved->east = Save(*east);
        saved->units = Snapshot();
      }
    }
    return frames;
  }

  std::vector<SAIEntity*> m_Units;
  std::vector<SUnitState> m_Start;
};

TEST_F(AIArmyWalk, TwoRunsAndARunContinuedFromTheSavedArmiesGiveTheSameOrdersAndLines) {
  const DWORD clock = Player().m_dwClock;
  SSaved saved;
  CAIP_Army* west = MakeArmy("Swords", 0, kAIFormationTight, Cell(56, 26));
  CAIP_Army* east = MakeArmy("Bows", 6, kAIFormationSafeLoose, Cell(10, 22));
  const std::vector<std::string> first = Run(west, east, 0, 10, &saved);
  // The rest of the test uses saved.frame as an offset, so it must not go on with -1.
  ASSERT_GE(saved.frame, 10) << "no army waited for its stragglers";
  // Both armies walked and waited on the way.
  std::string all;
  for (const std::string& frame : first) all += frame;
  EXPECT_NE(all.find("ordering 1"), std::string::npos);
  // The blank after the word keeps "ordering" in the state lines from matching.
  EXPECT_NE(all.find("order "), std::string::npos);
  // The second run from the start.
  DropArmies();
  // The units go back only after the old armies are gone, and before the new ones are made from
  // them.
  Restore(m_Start);
  Player().m_dwClock = clock;
  west = MakeArmy("Swords", 0, kAIFormationTight, Cell(56, 26));
  east = MakeArmy("Bows", 6, kAIFormationSafeLoose, Cell(10, 22));
  EXPECT_EQ(Run(west, east, 0, 0, nullptr), first);
  // The armies read back from the saved bytes go on from there.
  DropArmies();
  Restore(saved.units);
  Player().m_dwClock = saved.clock;
  CAIP_Army* westLoaded = nullptr;
  CAIP_Army* eastLoaded = nullptr;
  ASSERT_EQ(Load(saved.west, &westLoaded), 0u);
  ASSERT_EQ(Load(saved.east, &eastLoaded), 0u);
  Forget(westLoaded);
  Forget(eastLoaded);
  // Compared before the armies think again, since a think may change what they would write.
  EXPECT_EQ(Save(*westLoaded), saved.west);
  EXPECT_EQ(Save(*eastLoaded), saved.east);
  const std::vector<std::string> continued = Run(westLoaded, eastLoaded, saved.frame + 1, 0, nullptr);
  // Saved at frame 10, for example, the continued run gives frames 11 to 59, compared with the
  // last 49 entries of the first run.
  EXPECT_EQ(continued, std::vector<std::string>(first.begin() + saved.frame + 1, first.end()));
  westLoaded->Delete();
  eastLoaded->Delete();
}

}  // namespace
