// One formation group's record of a saved game, read in a small game with
// two units. The first byte chooses the read mode (0 or 3), the rest is the
// record. Whatever the bytes, the read ends in a group or in a result code;
// a group made in mode 3 is written again and destroyed.
#include <vector>

#include "fuzz/FuzzMoveSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/math/WorldStream.h"

namespace {

class CFormationFuzzGame : public CFuzzMoveGame {
 public:
  CFormationFuzzGame() : CFuzzMoveGame(2) {}
};

bool FormationFuzzReadInto(const std::uint8_t* data, std::size_t size) {
  const int mode = data[0] % 2 == 0 ? 0 : 3;
  CWorldStream reader(mode, data + 1, size - 1);
  SFormationGroupState state;
  try {
    FormationGroup::ReadState(reader, &state);
    if (mode != 3) return true;
    FormationGroup* group = FormationGroup::FromState(state, mode);
    // What was read writes again.
    CWorldStream writer(1);
    group->Write(writer);
    g_pCAMove->DeleteFormation(group);
  } catch (CXxxCException&) {
    return false;
  }
  return true;
}

bool FormationFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CFormationFuzzGame game;
    return FormationFuzzReadInto(data, size);
  }
  CFormationFuzzGame game;
  return FormationFuzzReadInto(data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(formation_group) {
  FuzzRunReader([&] { return FormationFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(formation_group) {
  FuzzSeeds seeds;
  std::vector<BYTE> records[2];
  {
    CFormationFuzzGame game;
    // A group of the two units ordered to a cell, laid out or not, and
    // with its ground chain started.
    for (BYTE layout : {0, 1}) {
      FormationGroup group;
      group.AddMember(game.Unit(0));
      group.AddMember(game.Unit(1));
      MapPos at;
      at.eidMap = game.Root()->Id;
      at.sp = {20, 30, 0};
      at.FloatFromCell();
      Complexid target;
      target.AssignMapPos(at);
      const float facing = 45.0f;
      group.SetFormationTarget(target, layout, 1, &facing);
      group.GetGround().m_dwStartFrame = 7;
      g_pCAMove->SetFormationLink(game.Unit(0), &group);
      CWorldStream writer(1);
      group.Write(writer);
      records[layout] = writer.GetBuffer();
      g_pCAMove->SetFormationLink(game.Unit(0), nullptr);
    }
  }
  for (const std::vector<BYTE>& record : records)
    for (BYTE mode : {0, 1}) {
      FuzzBytes bytes{mode};
      bytes.insert(bytes.end(), record.begin(), record.end());
      seeds.push_back(bytes);
    }
  return seeds;
}
