// One entity's Move record of a saved game, read into a unit of a small
// game. The first byte chooses the read mode (0 or 3), the rest is the
// record. Whatever the bytes, the read ends in the record or in a result
// code; the unit's record is put back after each input.
#include <vector>

#include "fuzz/FuzzMoveSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/attributes/AttackPath.h"
#include "world/attributes/MoveController.h"
#include "world/math/WorldStream.h"

namespace {

class CMoveFuzzGame : public CFuzzMoveGame {
 public:
  CMoveFuzzGame() : CFuzzMoveGame(1) { m_First = Save(); }

  std::vector<BYTE> Save() {
    CWorldStream writer(1);
    g_pCAMove->SerializeEntityData(Unit(0), writer);
    return writer.GetBuffer();
  }
  void Reset() {
    CWorldStream reader(0, m_First.data(), m_First.size());
    g_pCAMove->SerializeEntityData(Unit(0), reader);
  }
  MovePart* Part() { return g_pCAMove->GetMovePart(Unit(0)); }
  const std::vector<BYTE>& First() const { return m_First; }

 private:
  std::vector<BYTE> m_First;
};

bool MoveFuzzReadInto(CMoveFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  CWorldStream reader(data[0] % 2 == 0 ? 0 : 3, data + 1, size - 1);
  try {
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
  {
    CMoveFuzzGame game;
    idle = game.Save();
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
    walking = game.Save();
  }
  for (const std::vector<BYTE>* record : {&idle, &walking})
    for (BYTE mode : {0, 1}) {
      FuzzBytes bytes{mode};
      bytes.insert(bytes.end(), record->begin(), record->end());
      seeds.push_back(bytes);
    }
  return seeds;
}
