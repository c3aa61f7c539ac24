// The formation group's saved record: a hand-made record read into a
// group, every cut, the counts at and past their limits, an id that is
// taken, and a group written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/formations/tests/FormationTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

// Little-endian bytes of a record, built field by field.
struct SFormationSaveBytes {
  std::vector<BYTE> b;
  void U8(BYTE v) { b.push_back(v); }
  // Low byte first: 0x1234 is stored as 0x34, 0x12, whatever the byte order of the machine running
  // the test.
  void U16(WORD v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  // Copies the bit pattern; a plain conversion to DWORD would turn 30.5 into 30.
  void F32(float f) {
    DWORD v = 0;
    std::memcpy(&v, &f, sizeof v);
    U32(v);
  }
  // Eight bytes: kind, a zero byte, the 16-bit id and the 32-bit id.
  void Id(const EntityId& id) {
    U8(static_cast<BYTE>(id.kind));
    U8(0);
    U16(id.wId);
    U32(id.uqId);
  }
  // The target's position has two more bytes after the three cell values than a member record's:
  // 28 bytes with pad, 26 without. The casts to WORD keep the bits of a negative coordinate.
  void Pos(const EntityId& map, SHORT x, SHORT y, float fx, float fy, bool pad) {
    Id(map);
    U16(static_cast<WORD>(x));
    U16(static_cast<WORD>(y));
    U16(0);
    if (pad) U16(0);
    F32(fx);
    F32(fy);
    F32(0.0f);
  }
};

struct FormationSaveTest : FormationFixture {
  void SetUp() override {
    // The base set-up has to come first, because Unit and MapEntity need its world.
    FormationFixture::SetUp();
    a = Unit(TT_SOLDIER, 10, 10, 10);
    b = Unit(TT_ARCHER, 12, 10, 14);
    map = w->World().MapEntity()->Id;
  }
  // The record of a group (id 77, facing byte 1) ordered to cell (30, 40)
  // with type 1, flags 1 and facing 90, members a (linked) and b, the
  // ground chain started at frame 5 with both members' records and an
  // empty air chain; the counts as given.
  std::vector<BYTE> Fixture(DWORD members = 2, DWORD records = 2) const {
    SFormationSaveBytes r;
    r.U32(77);
    r.U8(1);
    // The target's base record: flags, type, unique id, rise time, values,
    // then the map position target.
    r.U32(1);
    r.U8(1);
    r.U32(0);
    r.U32(0);
    r.U32(0);
    r.U32(0);
    r.U8(2);
    r.Pos(map, 30, 40, 30.0f, 40.0f, true);
    r.Id(EntityId());
    r.F32(90.0f);
    // The count written and the number of entries that follow come from the same argument, so a
    // record past a limit is still complete and can fail by its count alone. Entries alternate
    // between a and b, so larger counts repeat the two ids.
    r.U32(members);
    for (DWORD i = 0; i < members; ++i) {
      r.Id(i % 2 == 0 ? a->Id : b->Id);
      r.U8(i == 0 ? 1 : 0);
    }
    // Ground chain.
    r.U32(5);
    r.U32(0x12);
    r.U8(1);
    r.F32(90.0f);
    r.U8(1);
    r.U32(2);
    r.Id(a->Id);
    r.Id(b->Id);
    r.U32(records);
    for (DWORD i = 0; i < records; ++i) {
      r.Id(i % 2 == 0 ? a->Id : b->Id);
      // The first record aims at cell (30, 40), the second at (31, 40), with the float x at 30.5
      // and 31.5, so the two goals can be told apart.
      r.Pos(map, static_cast<SHORT>(30 + i % 2), 40, 30.5f + static_cast<float>(i % 2), 40.5f, false);
    }
    // Air chain: nothing.
    r.U32(0);
    r.U32(0);
    r.U8(0);
    r.F32(0.0f);
    r.U8(0);
    r.U32(0);
    r.U32(0);
    return r.b;
  }
  // Turns the outcome of a read into a number: the exception's code, or 0 when nothing was thrown.
  // A size below the vector's length presents the record as cut off at that byte.
  static DWORD ReadCode(const std::vector<BYTE>& bytes, SFormationGroupState* state, std::size_t size) {
    CWorldStream reader(3, bytes.data(), size);
    try {
      FormationGroup::ReadState(reader, state);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  }

  SEntity* a = nullptr;
  SEntity* b = nullptr;
  EntityId map;
};

TEST_F(FormationSaveTest, AHandMadeRecordMakesTheGroupItDescribes) {
  const std::vector<BYTE> bytes = Fixture();
  // Sums the record part by part: id 4, facing byte 1, target 58, facing 4, member count 4, two
  // members of 9, ground chain 106, air chain 22, in total 217 bytes. A changed field fails here
  // before the reads below become hard to explain.
  ASSERT_EQ(bytes.size(), 4u + 1 + 58 + 4 + 4 + 2 * 9 + (14 + 4 + 16 + 4 + 2 * 34) + (14 + 8));
  SFormationGroupState state;
  ASSERT_EQ(ReadCode(bytes, &state, bytes.size()), 0u);
  std::unique_ptr<FormationGroup> made(FormationGroup::FromState(state, 3));
  EXPECT_EQ(made->GetId(), 77u);
  EXPECT_EQ(FindFormationGroup(77), made.get());
  EXPECT_EQ(made->m_ucFacingValid, 1);
  EXPECT_EQ(made->GetTarget().type, 1);
  EXPECT_EQ(made->GetTarget().flags, 1u);
  EXPECT_EQ(made->GetTarget().fStopDir, 90.0f);
  EXPECT_EQ(made->GetTarget().target.mpPos.sp.x, 30);
  EXPECT_EQ(made->GetMembers().GetCount(), 2);
  EntFormChain& ground = made->GetGround();
  EXPECT_EQ(ground.m_dwStartFrame, 5u);
  EXPECT_EQ(ground.m_dwOrderFlags, 0x12u);
  EXPECT_EQ(ground.m_ucMoveKind, 1);
  EXPECT_EQ(ground.m_fFacing, 90.0f);
  EXPECT_EQ(ground.m_ucLayoutFlag, 1);
  EXPECT_EQ(ground.GetUnits().GetCount(), 2);
  EXPECT_EQ(ground.GetMemberCount(), 2);
  MapPos goal;
  ASSERT_TRUE(made->GetMemberGoal(b, &goal));
  // b owns the second record, so its goal is the one at 31.
  EXPECT_EQ(goal.sp.x, 31);
  EXPECT_EQ(goal.fp.x, 31.5f);
  EXPECT_EQ(made->GetAir().GetMemberCount(), 0);
  // The member saved as linked is linked again, the other not.
  EXPECT_EQ(g_pCAMove->GetFormation(a), made.get());
  EXPECT_EQ(g_pCAMove->GetFormation(b), nullptr);
  // Written again, the group gives the same bytes.
  CWorldStream writer(1);
  made->Write(writer);
  EXPECT_EQ(writer.GetBuffer(), bytes);
  // Ownership passes to the controller, which unlinks a and removes the group from the lookup;
  // without release() the unique_ptr would delete the group a second time.
  g_pCAMove->DeleteFormation(made.release());
  EXPECT_EQ(g_pCAMove->GetFormation(a), nullptr);
  EXPECT_EQ(FindFormationGroup(77), nullptr);
}

TEST_F(FormationSaveTest, EveryCutEndsTheReadAndLeavesTheStateAsItWas) {
  const std::vector<BYTE> bytes = Fixture();
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    SFormationGroupState state;
    // A marker value: if it survives, the failed read did not write to the caller's state. The
    // last cut lacks a single byte, so even fields read in full must not leak out early.
    state.dwId = 5;
    EXPECT_EQ(ReadCode(bytes, &state, size), XXX_E_STREAMREAD);
    EXPECT_EQ(state.dwId, 5u);
    EXPECT_TRUE(state.members.empty());
  }
}

TEST_F(FormationSaveTest, CountsAreReadUpToTheirLimits) {
  struct SCase {
    DWORD members;
    DWORD records;
    DWORD code;
  } cases[] = {{kFormationSavedMemberLimit, 2, 0},
               {kFormationSavedMemberLimit + 1, 2, XXX_E_BADFORMAT},
               {2, kFormationRecordCount, 0},
               {2, kFormationRecordCount + 1, XXX_E_BADFORMAT}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, " << c.records << " records");
    const std::vector<BYTE> bytes = Fixture(c.members, c.records);
    // A new state for each case, since the sizes below must come from this read alone.
    SFormationGroupState state;
    EXPECT_EQ(ReadCode(bytes, &state, bytes.size()), c.code);
    if (c.code == 0) {
      EXPECT_EQ(state.members.size(), c.members);
      EXPECT_EQ(state.chains[0].recordMembers.size(), c.records);
    }
  }
}

// Read from a game's save, a chain's start frame may not lie after the
// save's frame: at it the record is read, one after it is refused.
TEST_F(FormationSaveTest, AChainStartedAfterTheSaveIsRefused) {
  w->SetFrame(50);
  const DWORD now = XxxGetGameServerFrame();
  const std::vector<BYTE> fixture = Fixture();
  // The bytes before the ground chain: id, facing byte, target, facing, member count and two
  // members, 89 in total. The assertion below checks that the offset really hits the saved frame
  // 5.
  const std::size_t at = 4 + 1 + 58 + 4 + 4 + 2 * 9;
  ASSERT_EQ(fixture[at], 5) << "the ground chain's start frame";
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  // The remap table being set is what makes this a read from a game's save. The pointer is global,
  // so it is put back at the end, before the table it refers to is destroyed.
  g_pLoadRemap = remap.data();
  for (const auto& [frame, code] : {std::pair{now, 0u}, std::pair{now + 1, XXX_E_BADFORMAT}}) {
    std::vector<BYTE> bytes = fixture;
    // Overwrites the start frame in place, low byte first, and leaves the rest of the record
    // valid.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(frame >> (8 * i));
    SFormationGroupState state;
    EXPECT_EQ(ReadCode(bytes, &state, bytes.size()), code) << frame - now;
  }
  g_pLoadRemap = before;
}

TEST_F(FormationSaveTest, AnIdThatAnotherGroupHoldsIsRefused) {
  const std::vector<BYTE> bytes = Fixture();
  SFormationGroupState state;
  ASSERT_EQ(ReadCode(bytes, &state, bytes.size()), 0u);
  std::unique_ptr<FormationGroup> first(FormationGroup::FromState(state, 3));
  // Taken after the first group exists, so the later comparison shows that the refused attempt did
  // not use up an id.
  const DWORD next = g_pGameServer->m_pObjectIdTable->nextId;
  try {
    // If the call returns a group after all, it is deleted at once, so a failing test does not
    // leave a second holder of id 77.
    delete FormationGroup::FromState(state, 3);
    ADD_FAILURE() << "a second group took the id";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
  }
  EXPECT_EQ(FindFormationGroup(77), first.get());
  EXPECT_EQ(g_pGameServer->m_pObjectIdTable->nextId, next);
  g_pCAMove->DeleteFormation(first.release());
}

TEST_F(FormationSaveTest, AGroupWrittenAndReadBackKeepsItsOrderAndGoals) {
  SEntity* c = Unit(TT_SOLDIER, 14, 10, 10);
  SEntity* flyer = Unit(TT_FLYER, 16, 10, 10, 1);
  for (SEntity* e : {a, b, c, flyer}) Group().AddMember(e);
  Order(40, 40);
  const DWORD id = Group().GetId();
  const DWORD next = g_pGameServer->m_pObjectIdTable->nextId;
  CWorldStream writer(1);
  Group().Write(writer);
  // Goals are copied before the group is destroyed, as they are compared with those of the group
  // read back.
  std::vector<MapPos> goals;
  for (SEntity* e : {a, b, c, flyer}) {
    MapPos at;
    ASSERT_TRUE(Group().GetMemberGoal(e, &at));
    goals.push_back(at);
  }
  // The old group has to go first: while it lives it holds the id, and FromState refuses an id
  // that is taken.
  group.reset();
  CWorldStream reader(3, writer.GetBuffer().data(), writer.GetBuffer().size());
  SFormationGroupState state;
  FormationGroup::ReadState(reader, &state);
  EXPECT_EQ(reader.GetRemaining(), 0u);
  group.reset(FormationGroup::FromState(state, 3));
  EXPECT_EQ(Group().GetId(), id);
  // The id is given back, not drawn.
  EXPECT_EQ(g_pGameServer->m_pObjectIdTable->nextId, next);
  // The flyer was created for layer 1, so its record sits in the air chain and the other three are
  // on the ground.
  EXPECT_EQ(Group().GetGround().GetMemberCount(), 3);
  EXPECT_EQ(Group().GetAir().GetMemberCount(), 1);
  int i = 0;
  for (SEntity* e : {a, b, c, flyer}) {
    MapPos at;
    ASSERT_TRUE(Group().GetMemberGoal(e, &at));
    EXPECT_TRUE(at.Equals(goals[static_cast<std::size_t>(i++)]));
  }
  std::string after;
  Group().Dump(after);
  EXPECT_NE(after.find("Ground form num: 3 Air form num: 1"), std::string::npos) << after;
}

}  // namespace
