// A chess world made in code: the board's units placed as the chess
// scenarios place them (generic piece units on the squares, a marker unit
// per colour with its palette beside it), orders recorded, units that walk
// for a few frames, and a synchronised stream of its own, so that two of
// them in one process play like two machines.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessEngine.h"
#include "chess/engine/ChessPosition.h"
#include "gameserver/server/SyncRand.h"

namespace chess_test {

// Indexed by the piece kind less one, because kinds start at 1 and a board value of 0 is an empty
// square.
inline constexpr DWORD kGeneric[7] = {12, 34, 23, 30, 28, 35, 27};
// The palette of colour c, kind k: 100 + 10c + k.
inline DWORD PaletteType(int colour, int kind) { return 100u + 10u * colour + kind; }
// A square is four cells wide: file 3 has its centre at 19 + 12 = 31. The centres run from 19 to
// 47 across and from 17 to 45 down, clear of the markers at 60.
inline int CentreX(BYTE square) { return 19 + 4 * ChessFile(square); }
inline int CentreY(BYTE square) { return 17 + 4 * ChessRank(square); }

// Stands in for the game behind IChessWorld. Orders change the units at once and are recorded,
// while Step, which the test has to call, lets the walking time and the clock run. Two worlds
// given the same calls keep comparable logs.
class CFakeChessWorld : public IChessWorld {
 public:
  struct SUnit {
    SChessUnit info;
    bool alive = true;
    int walkLeft = 0;
    float facing = 0.0f;
    std::set<DWORD> items;
  };

  CFakeChessWorld() {
    // Each world starts its own stream from the same place, so two of them seed equal streams as
    // long as they draw equally often.
    m_Global.IniMode(1, 3, 7);
    // Markers and palettes, away from the board.
    for (int c = 0; c < 2; ++c) {
      Add(21, c, 60, 10 + 10 * c);
      // The palette units belong to owner 14, not to the colour they describe; the first of them
      // shares its marker's cell.
      for (int k = 0; k < 7; ++k) Add(PaletteType(c, k), 14, 60 + 2 * k, 10 + 10 * c);
    }
    m_Types = {12, 21, 62, 34, 23, 30, 28, 35, 27};
  }

  EntityId Add(DWORD type, int owner, int cellX, int cellY) {
    SUnit unit;
    unit.info.id.kind = 1;
    // Ids come from the number of units, which does not shrink because Kill leaves the entry in
    // place. The constructor adds 16 units, so the first piece gets wId 17 and uqId 1016. No uqId
    // is 0, the value that stands for no unit.
    unit.info.id.wId = static_cast<WORD>(m_Units.size() + 1);
    unit.info.id.uqId = 1000 + static_cast<DWORD>(m_Units.size());
    unit.info.dwTypeUniqueId = type;
    unit.info.iOwner = owner;
    Place(unit, cellX, cellY);
    m_Units.push_back(unit);
    return unit.info.id;
  }
  static void Place(SUnit& unit, int x, int y) {
    unit.info.iCellX = x;
    unit.info.iCellY = y;
    unit.info.fX = static_cast<float>(x);
    unit.info.fY = static_cast<float>(y);
  }
  // Generic units on the pieces of the position.
  void PlacePieces(const CChessPosition& position) {
    for (int index = 0; index < 64; ++index) {
      const BYTE piece = position.aBoard[index];
      if (piece == 0) continue;
      // The board is stored rank by rank: index 10 is file 2, rank 1.
      const BYTE square = ChessSquare(index % 8, index / 8);
      Add(kGeneric[ChessKindOf(piece) - 1], ChessColourOf(piece), CentreX(square), CentreY(square));
    }
  }
  // Dead units are not found. The pointer leads into m_Units and becomes invalid when Add makes
  // the vector grow, so it must not be kept.
  SUnit* Find(const EntityId& id) {
    for (SUnit& unit : m_Units)
      if (unit.alive && unit.info.id.SameEntity(id)) return &unit;
    return nullptr;
  }
  // An ordered unit counts as being on its target square immediately, even while IsMoving still
  // reports it as walking.
  SUnit* OnSquare(BYTE square) {
    for (SUnit& unit : m_Units)
      if (unit.alive && unit.info.iCellX == CentreX(square) && unit.info.iCellY == CentreY(square)) return &unit;
    return nullptr;
  }
  // One frame of the world: units walk, the clock runs.
  void Step() {
    ++m_iFrame;
    m_iTime += 33;
    for (SUnit& unit : m_Units)
      if (unit.walkLeft > 0) --unit.walkLeft;
  }

  // The lowest bit of the slot picks the entry, so every slot number stays within the two: slot 3
  // reads entry 1.
  bool PlayerInGame(int slot) override { return m_abInGame[slot & 1]; }
  int PlayerTeam(int slot) override { return m_aiTeam[slot & 1]; }
  // Race 1: marker type 21 (the other races' marker, 12, is the generic
  // pawn's type too).
  int PlayerRace(int) override { return 1; }
  bool PlayerIsComputer(int slot) override { return m_aiDifficulty[slot & 1] >= 0; }
  int PlayerDifficulty(int slot) override { return m_aiDifficulty[slot & 1]; }
  void SetPlayerResult(int slot, int result) override {
    m_aiResult[slot & 1] = result;
    Log("result", slot, result);
  }
  int LocalPlayer() override { return 0; }
  bool InFrame() override { return true; }
  LONG GameTime() override { return m_iTime; }
  LONG Frame() override { return m_iFrame; }
  bool HasWorld() override { return true; }
  // The list holds copies of the living units, in the order they were added; later orders do not
  // show in it.
  std::vector<SChessUnit> Units() override {
    std::vector<SChessUnit> units;
    for (const SUnit& unit : m_Units)
      if (unit.alive) units.push_back(unit.info);
    return units;
  }
  bool GetUnit(const EntityId& id, SChessUnit* out) override {
    // Failed lookups count too, and they leave the caller's unit untouched.
    ++m_iUnitAsks;
    SUnit* unit = Find(id);
    if (unit == nullptr) return false;
    *out = unit->info;
    return true;
  }
  bool IsMoving(const EntityId& id) override {
    ++m_iMovingAsks;
    SUnit* unit = Find(id);
    return unit != nullptr && unit->walkLeft > 0;
  }
  void SetFacing(const EntityId& id, float degrees) override {
    if (SUnit* unit = Find(id)) unit->facing = degrees;
  }
  bool TypeExists(DWORD uniqueId) override { return m_Types.count(uniqueId) != 0; }
  void IssueMove(const EntityId& id, int x, int y, float facing) override {
    SUnit* unit = Find(id);
    if (unit == nullptr) return;
    // The unit jumps to its target and only the walk counter makes the order take time: with 3
    // walk frames, IsMoving turns false after the third Step.
    Place(*unit, x, y);
    unit->walkLeft = m_iWalkFrames;
    unit->facing = facing;
    m_Moves.push_back({id, x, y, facing});
    // The target is packed into one number: cell 31, 45 is logged as 3145.
    Log("move", static_cast<int>(id.uqId), x * 100 + y);
  }
  void Kill(const EntityId& id) override {
    if (SUnit* unit = Find(id)) unit->alive = false;
    // The order is logged even if the unit is already dead, so a repeated kill can be seen in the
    // log.
    Log("kill", static_cast<int>(id.uqId), 0);
  }
  void Morph(const EntityId& id, DWORD type) override {
    // Id, owner and place stay as they are; the change of type goes into m_Morphs and not into the
    // log.
    if (SUnit* unit = Find(id)) unit->info.dwTypeUniqueId = type;
    m_Morphs.push_back({id, type});
  }
  bool HasItemTrigger(const EntityId& id, DWORD item) override {
    SUnit* unit = Find(id);
    return unit != nullptr && unit->items.count(item) != 0;
  }
  void AddItemTrigger(const EntityId& id, DWORD item) override {
    if (SUnit* unit = Find(id)) unit->items.insert(item);
    Log("add", static_cast<int>(id.uqId), static_cast<int>(item & 0xFFFF));
  }
  void RunItemTrigger(const EntityId& id, DWORD item) override {
    // Running a trigger uses it up, so HasItemTrigger is false afterwards until it is added again.
    if (SUnit* unit = Find(id)) unit->items.erase(item);
    Log("run", static_cast<int>(id.uqId), static_cast<int>(item & 0xFFFF));
  }
  bool GetSelection(EntityId* id) override {
    *id = m_Selection;
    // The id is written in either case; a uqId of 0 means nothing is selected.
    return m_Selection.uqId != 0;
  }
  void ClearSelection() override { m_Selection = EntityId(); }
  void ClearMarks() override { m_Marks.clear(); }
  void AddMark(int x, int y, DWORD colour) override { m_Marks.push_back({x, y, colour}); }
  void PrintMonitor(const char* text) override { m_Monitor = text; }
  // Of the 8 bytes, 2 and 3 hold wId, 4 to 7 hold uqId, and the first two stay zero. The kind is
  // not saved.
  void SaveId(const EntityId& id, BYTE* bytes) override {
    std::memset(bytes, 0, 8);
    std::memcpy(bytes + 2, &id.wId, 2);
    std::memcpy(bytes + 4, &id.uqId, 4);
  }
  EntityId LoadId(const BYTE* bytes) override {
    EntityId id;
    std::memcpy(&id.wId, bytes + 2, 2);
    std::memcpy(&id.uqId, bytes + 4, 4);
    // Units made by Add have kind 1, so the kind can be restored from a nonzero uqId; an empty id
    // stays empty.
    if (id.uqId != 0) id.kind = 1;
    return id;
  }
  // Mode 3 from this machine's own synchronised stream.
  void SeedStream(CSyncRand& stream) override {
    const DWORD count = CSyncRand::st_GetTable().dwCount;
    // An empty table has no valid pointer range, so 0 is used and no number is drawn for it. The
    // pointer is drawn before the increment, and that order is part of what keeps two worlds
    // equal.
    const DWORD pointer = count != 0 ? m_Global.GetRandom(count) : 0;
    // The remainder plus one keeps the increment between 1 and kMaxIncrement.
    const DWORD increment = (m_Global.Next() >> 7) % CSyncRand::kMaxIncrement + 1;
    stream.IniMode(1, pointer, increment);
  }

  void Log(const char* what, int a, int b) {
    char line[80];
    // A line reads frame, event and two numbers, such as "4 move 1016 3145". Text beyond 79
    // characters is cut off.
    std::snprintf(line, sizeof line, "%d %s %d %d", static_cast<int>(m_iFrame), what, a, b);
    m_Log.push_back(line);
  }

  struct SMove {
    EntityId id;
    int x, y;
    float facing;
  };
  struct SMark {
    int x, y;
    DWORD colour;
  };
  std::vector<SUnit> m_Units;
  std::set<DWORD> m_Types;
  bool m_abInGame[2] = {true, true};
  int m_aiTeam[2] = {0, 1};
  // -1: a human.
  int m_aiDifficulty[2] = {-1, -1};
  int m_aiResult[2] = {-1, -1};
  LONG m_iFrame = 1;
  LONG m_iTime = 0;
  // Read when a move is ordered, so a change affects later orders and not units already walking.
  // With 0 a unit has arrived at once.
  int m_iWalkFrames = 3;
  // How often the component asked for a unit and whether one walks.
  int m_iUnitAsks = 0;
  int m_iMovingAsks = 0;
  EntityId m_Selection;
  std::vector<SMove> m_Moves;
  std::vector<std::pair<EntityId, DWORD>> m_Morphs;
  std::vector<SMark> m_Marks;
  std::vector<std::string> m_Log;
  std::string m_Monitor;
  CSyncRand m_Global;
};

// Loads a synchronised table of the fixture values for the life of the
// object, so that streams and the hash keys have numbers.
class CChessTableScope {
 public:
  CChessTableScope() {
    const std::vector<DWORD> table = [] {
      std::vector<DWORD> values(1000);
      // The same formula as FixtureRandomTable, so keys and streams match those of the search
      // tests.
      for (DWORD i = 0; i < 1000; ++i) values[i] = i * 2654435761u + 0x9E3779B9u * (i % 7);
      return values;
    }();
    std::vector<BYTE> bytes(8 + 4 * table.size());
    const DWORD count = static_cast<DWORD>(table.size());
    const DWORD scale = 0xFFFFFFFFu;
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, &scale, 4);
    std::memcpy(bytes.data() + 8, table.data(), 4 * count);
    // The result is kept because a constructor cannot return it; 0 means the table was loaded.
    m_dwResult = CSyncRand::st_LoadFromBytes(bytes.data(), bytes.size());
  }
  // The table is shared by the whole process, so scopes must not overlap: the first to end would
  // take the numbers from the other.
  ~CChessTableScope() { CSyncRand::st_Free(); }
  CChessTableScope(const CChessTableScope&) = delete;
  CChessTableScope& operator=(const CChessTableScope&) = delete;
  DWORD m_dwResult = 0;
};

}  // namespace chess_test
