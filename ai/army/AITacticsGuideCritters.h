// The ambient creatures of the neutral player: every second each idle
// critter gets a new destination. Ground critters stroll to a reachable
// cell nearby, flying critters fly to a far reachable cell, and the two
// edge walkers head for the edge of the map (in a network game they are
// removed). Every draw comes from the synchronised random stream in a
// fixed order, so all peers move the critters alike.
#pragma once

#include <map>
#include <vector>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;
struct SEntity;

class CMapGrid;

// The cells a reach search found, in its order. The game's search keeps
// each node of its wave as one entry (a cell, or a block's square of cells
// row by row, as the wave hands them out), so that only the one cell drawn
// is made a position; a test's search gives its positions as they are.
class CAICritterReach {
 public:
  void Clear();
  void AddPos(const MapPos& pos);
  // The cell x, y, z of the map (side 1), or the side x side cells from
  // x, y on level 0, row by row.
  void AddNode(const CMapGrid* map, SHORT x, SHORT y, SHORT z, WORD side);
  DWORD GetCount() const { return m_dwCount; }
  // The index-th cell found; index below the count.
  MapPos At(DWORD index) const;

 private:
  struct SRun {
    DWORD dwFirst;
    SHORT x;
    SHORT y;
    SHORT z;
    WORD wSide;  // 0: the position m_Positions[dwPos]
    DWORD dwPos;
    const CMapGrid* pMap;
  };
  std::vector<SRun> m_Runs;
  std::vector<MapPos> m_Positions;
  DWORD m_dwCount = 0;
};

// The reachable cells around the entity for its move type, in the search's
// order (mode and radius as the search takes them). The game's search
// unless a test installs its own (null: the game's).
using PFN_AICRITTERREACH = void (*)(SEntity* entity, BYTE mode, float radius, CAICritterReach& out);
void AISetCritterReachSearch(PFN_AICRITTERREACH search);
// The game's search: a wave over the cells the entity can reach with its
// move class on its layer, handed out nearest band first.
void AICritterReachOfGame(SEntity* entity, BYTE mode, float radius, CAICritterReach& out);
// Whether the game's start block makes it a network game; the game
// installs it, without it no game is one.
using PFN_AICRITTERNETWORK = bool (*)();
void AISetCritterNetworkCheck(PFN_AICRITTERNETWORK check);
// What the installed check answers (false without one).
bool AICritterNetworkGame();

class CAITactics_GuideCritters : public CAITactics, public IAICritterGuide {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  // No critter moves before this server frame.
  static constexpr DWORD kFirstFrame = 30;
  // The edge walkers' unique type ids.
  static constexpr DWORD kEdgeWalkerIds[2] = {11776744, 11778376};
  static constexpr float kEdgeMargin = 4.0f;
  static constexpr DWORD kGroundPause = 4000;
  static constexpr DWORD kGroundPauseRange = 4000;
  static constexpr float kGroundRadius = 22.0f;
  static constexpr BYTE kGroundMode = 1;
  static constexpr DWORD kFlightPause = 20000;
  static constexpr float kFlightRadius = 200.0f;
  static constexpr BYTE kFlightMode = 3;
  // A flyer closer than this to its last destination picks a new one.
  static constexpr float kFlightArrival = 3.0f;
  static constexpr DWORD kCritterMoveType = 13;
  // The most critters a saved tactic may hold.
  static constexpr DWORD kMostCritters = 16000;

  // What the tactic keeps of each critter: when it moves next (game time,
  // 0 before its first move) and where it last went.
  struct SCritterState {
    DWORD dwNextMove = 0;
    MapPos LastDestination;
  };

  explicit CAITactics_GuideCritters(CAIPlayer* player);
  CAITactics_GuideCritters(const CAITactics_GuideCritters&) = delete;
  CAITactics_GuideCritters& operator=(const CAITactics_GuideCritters&) = delete;
  CAITactics_GuideCritters(SAILoad, CXxxMemStream& stream);
  ~CAITactics_GuideCritters() override;

  static const char* AIClassName() { return "CAITactics_GuideCritters"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_GuideCritters)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  bool IsCorrupt() const override { return false; }
  // The tactic part, the critter heap in its order, m_nFound, then per
  // critter of the heap its next-move time and last destination (28
  // bytes). Counts the bytes left cannot hold throw 0x80048005; a state
  // count other than the heap's 0x80048811.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  void StepCritter(SAIEntity* record);
  // A critter not yet in the heap joins it (value 0) with a fresh state.
  void AddCritter(SAIEntity* record) override;

  // The state kept for the critter; a fresh one when none is kept.
  SCritterState& StateOf(const SAIEntity* record) { return m_States[record]; }
  CAIEntityIdHeap& GetCritters() { return m_Critters; }

  // The factory of the element's look-up: only the neutral creatures'
  // player (slot 12) gets the tactic, and never while it loads.
  static CAIThink* New(CAIPlayer* player);

  CAIEntityIdHeap m_Critters;
  DWORD m_nFound = 0;

 private:
  static bool IsEdgeWalker(const SEntity* entity);
  // The point on the map's edge an edge walker goes to; false without a
  // map.
  static bool EdgePoint(const SEntity* entity, MapPos* out);
  std::map<const SAIEntity*, SCritterState> m_States;
  CAICritterReach m_Scratch;
};
