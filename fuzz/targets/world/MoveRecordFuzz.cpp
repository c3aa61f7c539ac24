// One entity's Move record of a saved game, read into a unit of a small
// game, or the Move controller's block of a saved game. The first byte
// chooses (its value modulo 3): the record read in mode 0, in mode 3, or
// the block read in mode 3 (which puts back the unit's area record and the
// stepping order); the mode-3 reads have the load's remap table in place. The unit stands in an area of its own. Whatever the
// bytes, the read ends in the record or in a result code; the unit's
// record is put back after each input.
#include <memory>
#include <vector>

#include "fuzz/FuzzMoveSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

class CMoveFuzzGame : public CFuzzMoveGame {
 public:
  CMoveFuzzGame() : CFuzzMoveGame(1), m_pArea(std::make_unique<CWorldArea>(kAreaTypeMap, nullptr, nullptr, 0.0f, 0.0f, 64.0f)) {
    Unit(0)->pAreaEntity = m_pArea->m_GroundUnits.Add(Unit(0), Unit(0)->pType, kAreaRecordGround);
    m_First = Save();
  }
  ~CMoveFuzzGame() {
    // The record goes with the area, before the unit is released.
    Unit(0)->pAreaEntity = nullptr;
  }
  CMoveFuzzGame(const CMoveFuzzGame&) = delete;
  CMoveFuzzGame& operator=(const CMoveFuzzGame&) = delete;

  std::vector<BYTE> Save() {
    CWorldStream writer(1);
    g_pCAMove->SerializeEntityData(Unit(0), writer);
    return writer.GetBuffer();
  }
  std::vector<BYTE> SaveBlock() {
    CWorldStream writer(1);
    g_pCAMove->SerializeBlock(writer, true);
    return writer.GetBuffer();
  }
  void Reset() {
    CWorldStream reader(0, m_First.data(), m_First.size());
    g_pCAMove->SerializeEntityData(Unit(0), reader);
  }
  MovePart* Part() { return g_pCAMove->GetMovePart(Unit(0)); }
  const std::vector<BYTE>& First() const { return m_First; }

 private:
  std::unique_ptr<CWorldArea> m_pArea;
  std::vector<BYTE> m_First;
};

// A game's load reads its records with the load's remap table in place,
// which also turns on the checks of saved frames against the server's.
class CMoveFuzzRemapScope {
 public:
  explicit CMoveFuzzRemapScope(bool on) : m_pKept(g_pLoadRemap) {
    static std::vector<DWORD> s_Remap(kLoadRemapSize, 0);
    if (on) g_pLoadRemap = s_Remap.data();
  }
  ~CMoveFuzzRemapScope() { g_pLoadRemap = m_pKept; }
  CMoveFuzzRemapScope(const CMoveFuzzRemapScope&) = delete;
  CMoveFuzzRemapScope& operator=(const CMoveFuzzRemapScope&) = delete;

 private:
  DWORD* m_pKept;
};

bool MoveFuzzReadInto(CMoveFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  const int choice = data[0] % 3;
  CWorldStream reader(choice == 0 ? 0 : 3, data + 1, size - 1);
  const CMoveFuzzRemapScope remap(choice != 0);
  try {
    if (choice == 2)
      g_pCAMove->SerializeBlock(reader, true);
    else
      g_pCAMove->SerializeEntityData(game.Unit(0), reader);
  } catch (CXxxCException&) {
    return false;
  }
  // What was read saves again.
  game.Save();
  return true;
}

bool MoveFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CMoveFuzzGame game;
    const bool accepted = MoveFuzzReadInto(game, data, size);
    game.Reset();
    return accepted;
  }
  CMoveFuzzGame game;
  return MoveFuzzReadInto(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(move_record) {
  FuzzRunReader([&] { return MoveFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(move_record) {
  FuzzSeeds seeds;
  std::vector<BYTE> idle;
  std::vector<BYTE> walking;
  std::vector<BYTE> idleBlock;
  std::vector<BYTE> walkingBlock;
  {
    CMoveFuzzGame game;
    idle = game.Save();
    idleBlock = game.SaveBlock();
    // A unit on its way: a route of three points, anchored, a stop angle.
    MovePart* part = game.Part();
    CAttackPath* path = part->GetPath();
    for (SHORT i = 0; i < 3; ++i) {
      SPathPoint point;
      point.x = static_cast<SHORT>(4 + i);
      point.y = 9;
      path->AppendPoint(point);
    }
    path->m_iBreakpointIndex = 1;
    part->HoldPosition = 1;
    part->SetStopDirection(nullptr, 45.0f);
    part->NeedFlightHeight = 1;
    part->Desired = 3.0f;
    // Asleep for a while, its Follow thinker awake, its area record on
    // its way.
    part->Sleep(5);
    part->GetFollow()->Activate();
    if (AreaEntity* record = AArea::GetRecord(game.Unit(0))) record->SetGoal(9.0f, 9.0f, 0, 0.0f, 0.0f);
    walking = game.Save();
    walkingBlock = game.SaveBlock();
  }
  for (const std::vector<BYTE>* record : {&idle, &walking})
    for (BYTE mode : {0, 1}) {
      FuzzBytes bytes{mode};
      bytes.insert(bytes.end(), record->begin(), record->end());
      seeds.push_back(bytes);
    }
  for (const std::vector<BYTE>* block : {&idleBlock, &walkingBlock}) {
    FuzzBytes bytes{2};
    bytes.insert(bytes.end(), block->begin(), block->end());
    seeds.push_back(bytes);
  }
  return seeds;
}
