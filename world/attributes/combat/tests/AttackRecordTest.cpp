// The attack record of a saved game: a record made by hand from its byte
// layout, every cut and every impossible value refused with 0x80048005,
// round trips with weapons, the levels rebuilt from the experience on a
// full load, and weapon lists that no longer match the shell's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionElement.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"

namespace {

void AttackRecordPutFloat(std::vector<BYTE>& out, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(out, bits);
}

void AttackRecordPutZeros(std::vector<BYTE>& out, std::size_t n) { out.insert(out.end(), n, 0); }

void AttackRecordPutU16(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// The attack's own route without points: count, break-point index, the
// four bytes, size, request frame, range, target, start and break point.
constexpr std::ptrdiff_t kAttackRecordEmptyRouteBytes = 4 + 4 + 4 + 12 + 37 + 26 + 26;
// Where the tail's weapon ids begin, counted from the record's end: the two
// ids, the last attacker and hit (42 bytes), the range of the last
// approach, the two places, the route, the entity held in a grip and the
// word of a trap it does not hold.
constexpr std::ptrdiff_t kAttackRecordWeaponsFromEnd = 8 + 42 + 4 + 8 + kAttackRecordEmptyRouteBytes + 8 + 4;

// The record of an idle part of a shell without weapons, by hand.
struct SAttackRecordFixture {
  BYTE state = 0;
  DWORD level = 1;
  float experience = 42.5f;
  BYTE count = 0;
  float reach = 8.0f;
  float lastRange = 2.25f;

  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out;
    out.push_back(0);  // thinker: sleep frames
    out.push_back(0);  // thinker: idle
    PutU32(out, 0);    // target flags
    out.push_back(0);  // target type
    PutU32(out, 7);    // target id
    PutU32(out, 0);    // rise frame
    PutU32(out, 0);    // value words
    PutU32(out, 0);
    AttackRecordPutZeros(out, 37);  // no target
    PutU32(out, 0);                 // no weapon
    PutU32(out, 12);                // action-state frame
    out.push_back(state);           // action state
    PutU32(out, 0x11);              // last shooting frame
    PutU32(out, 0x22);              // readied frame
    PutU32(out, 3);                 // kills
    PutU32(out, level);
    AttackRecordPutFloat(out, experience);
    out.push_back(count);  // weapon count
    out.push_back(2);      // fire setting
    out.push_back(5);      // flags
    PutU32(out, 1);        // three saved words
    PutU32(out, 2);
    PutU32(out, 3);
    AttackRecordPutFloat(out, reach);
    PutU32(out, 9);  // attack order number
    out.push_back(5);  // targeting thinker: sleeps 5 frames more
    out.push_back(2);
    PutU32(out, 4);            // in that state for 4 frames
    PutU32(out, 0x55);         // its last look
    PutU32(out, 0);            // no weapon in use
    PutU32(out, 0);            // none readied
    // The last attacker: on no map at cell (5, 6), level 0, at (2.5, 3.5,
    // 0.0), no id, hit at frame 0x33; the last hit at game time 0x44.
    AttackRecordPutZeros(out, 8);
    AttackRecordPutU16(out, 5);
    AttackRecordPutU16(out, 6);
    AttackRecordPutU16(out, 0);
    AttackRecordPutFloat(out, 2.5f);
    AttackRecordPutFloat(out, 3.5f);
    AttackRecordPutFloat(out, 0.0f);
    AttackRecordPutZeros(out, 8);
    PutU32(out, 0x33);
    PutU32(out, 0x44);
    AttackRecordPutFloat(out, lastRange);  // the range when the last approach set out
    PutU32(out, 0xFFFFFFFFu);  // the idle part has no place
    PutU32(out, 0);            // the targeting thinker first in its slot
    // The attack's own route: none taken (no points, break point 0, the
    // rest zero).
    AttackRecordPutZeros(out, static_cast<std::size_t>(kAttackRecordEmptyRouteBytes));
    AttackRecordPutZeros(out, 8);  // no entity held in a grip
    PutU32(out, 0);                // no trap
    return out;
  }
};

class AttackRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActionTestLog().clear();
    g.Arm(TT_TOWER, {});
    SetLevels(TT_TOWER, {10.0f, 20.0f, 30.0f});
    tower = g.Place(TT_TOWER, 20, 20, 1);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(CAAttack::GetAttackPart(tower), nullptr);
  }
  void TearDown() override { ActionTestLog().clear(); }
  void SetLevels(WORD type, std::initializer_list<float> thresholds) {
    for (int player = 0; player < kTestPlayerCount; ++player) {
      SEntityType* t = GetPlayerEntityType(type, player);
      if (t == nullptr || t->AttackShell == nullptr) continue;
      t->AttackShell->levelUps.clear();
      int i = 0;
      for (float threshold : thresholds) {
        SLevelUp entry;
        entry.xpValue = threshold;
        const std::string name = "level" + std::to_string(++i);
        entry.pTgAction.pChain =
            AttackTestChain(NewTestElement<CTestResultElement>(name.c_str(), 0.0f, 0.0f, 0u, BYTE{0}));
        t->AttackShell->levelUps.push_back(std::move(entry));
      }
    }
  }
  // Reads the bytes into the entity's part; the exception's code or 0.
  static DWORD Read(SEntity* entity, const std::vector<BYTE>& bytes, int mode = 0) {
    CWorldStream stream(mode, bytes.data(), bytes.size());
    try {
      g_pCAAttack->SerializeEntityData(entity, stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return stream.GetRemaining() == 0 ? 0u : 1u;
  }
  static std::vector<BYTE> Write(SEntity* entity) {
    CWorldStream stream(1);
    g_pCAAttack->SerializeEntityData(entity, stream);
    return stream.GetBuffer();
  }

  CAttackTestGame g;
  SEntity* tower = nullptr;
};

TEST_F(AttackRecordTest, AHandMadeRecordIsReadAndWrittenAgain) {
  const std::vector<BYTE> bytes = SAttackRecordFixture().Bytes();
  ASSERT_EQ(bytes.size(), 309u);
  ASSERT_EQ(Read(tower, bytes), 0u);
  const CAttackPart* part = CAAttack::GetAttackPart(tower);
  EXPECT_EQ(part->m_dwLastShootingFrame, 0x11u);
  EXPECT_EQ(part->m_dwReadiedFrame, 0x22u);
  EXPECT_EQ(part->m_iKillCount, 3);
  EXPECT_EQ(part->m_iLevel, 1);
  EXPECT_EQ(part->m_fExperience, 42.5f);
  EXPECT_EQ(part->m_ucFireSetting, 2);
  EXPECT_EQ(part->m_ucFlags, 5);
  EXPECT_EQ(part->m_adwSavedWords[2], 3u);
  EXPECT_EQ(part->m_fTargetingReach, 8.0f);
  EXPECT_EQ(part->m_dwAttackOrder, 9u);
  // The targeting thinker sleeps the 5 frames it had left.
  ASSERT_NE(part->m_pTargetingThinker, nullptr);
  EXPECT_EQ(part->m_pTargetingThinker->GetState(), CThinker::SLEEP);
  EXPECT_EQ(part->m_pTargetingThinker->GetSleepFrames(), 5);
  // It fell asleep 4 frames ago (a wake-up is ignored for 6 frames more)
  // and last looked for a target at frame 0x55.
  EXPECT_EQ(part->m_pTargetingThinker->FramesInState(), 4u);
  EXPECT_EQ(part->m_pTargetingThinker->m_dwLastTargetingFrame, 0x55u);
  EXPECT_EQ(part->m_dwActionFrame, 12u);
  EXPECT_EQ(part->m_LastAttackerPos.sp.x, 5);
  EXPECT_EQ(part->m_LastAttackerPos.sp.y, 6);
  EXPECT_EQ(part->m_LastAttackerPos.fp.y, 3.5f);
  EXPECT_EQ(part->m_dwLastAttackerFrame, 0x33u);
  EXPECT_EQ(part->m_dwLastHitTime, 0x44u);
  EXPECT_EQ(part->m_fLastTargetRange, 2.25f);
  EXPECT_EQ(Write(tower), bytes);
}

TEST_F(AttackRecordTest, EveryCutFailsWithTheReadCode) {
  const std::vector<BYTE> bytes = SAttackRecordFixture().Bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(Read(tower, cut), XXX_E_STREAMREAD) << n;
  }
}

TEST_F(AttackRecordTest, ImpossibleValuesFailWithTheReadCode) {
  const struct {
    const char* what;
    SAttackRecordFixture record;
    DWORD code;
  } cases[] = {
      {"three levels of three", {0, 3, 30.0f, 0, 8.0f}, 0u},
      {"a fourth level of three", {0, 4, 30.0f, 0, 8.0f}, XXX_E_STREAMREAD},
      {"a negative level", {0, 0xFFFFFFFFu, 30.0f, 0, 8.0f}, XXX_E_STREAMREAD},
      {"action state 4", {4, 1, 30.0f, 0, 8.0f}, 0u},
      {"action state 5", {5, 1, 30.0f, 0, 8.0f}, XXX_E_STREAMREAD},
      {"negative experience", {0, 1, -1.0f, 0, 8.0f}, XXX_E_STREAMREAD},
      {"experience not a number", {0, 1, std::nanf(""), 0, 8.0f}, XXX_E_STREAMREAD},
      {"a weapon count the shell does not have", {0, 1, 30.0f, 1, 8.0f}, XXX_E_STREAMREAD},
      {"an endless reach", {0, 1, 30.0f, 0, INFINITY}, XXX_E_STREAMREAD},
      {"no last approach (-1)", {0, 1, 30.0f, 0, 8.0f, -1.0f}, 0u},
      {"a last approach range not a number", {0, 1, 30.0f, 0, 8.0f, std::nanf("")}, XXX_E_STREAMREAD},
      {"an endless last approach range", {0, 1, 30.0f, 0, 8.0f, INFINITY}, XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(tower, c.record.Bytes()), c.code) << c.what;
}

// Read from a game's save, the readied frame may not lie after the save's
// frame, as the last shooting frame may not: each at the limit and one past.
TEST_F(AttackRecordTest, TheShootingAndReadiedFramesOfALoadedRecordAreInRange) {
  g.w.SetFrame(200);
  const DWORD now = XxxGetGameServerFrame();
  const std::vector<BYTE> fixture = SAttackRecordFixture().Bytes();
  const std::size_t shootingAt = 2 + kAttributeTargetRecordSize + 4 + 4 + 1;
  ASSERT_EQ(fixture[shootingAt], 0x11);
  ASSERT_EQ(fixture[shootingAt + 4], 0x22);
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  const struct {
    const char* what;
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"last shooting at the save's frame", shootingAt, now, 0},
      {"last shooting one after it", shootingAt, now + 1, XXX_E_BADFORMAT},
      {"readied at the save's frame", shootingAt + 4, now, 0},
      {"readied one after it", shootingAt + 4, now + 1, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = fixture;
    for (int i = 0; i < 4; ++i) bytes[c.at + static_cast<std::size_t>(i)] = static_cast<BYTE>(c.value >> (8 * i));
    EXPECT_EQ(Read(tower, bytes, 3), c.code) << c.what;
  }
  g_pLoadRemap = before;
}

TEST_F(AttackRecordTest, ACutRecordInTheGameLeavesEveryPartAsItWas) {
  CAttackPart* part = CAAttack::GetAttackPart(tower);
  part->m_iKillCount = 4;
  part->m_fExperience = 15.0f;
  part->m_iLevel = 1;
  std::vector<BYTE> saved = CAttributeTestWorld::Save(g.w.Main());
  part->m_iKillCount = 6;
  part->m_fExperience = 25.0f;
  part->m_iLevel = 2;
  // The blocks up to the middle of the tower's record: Command's, then the
  // tower's id and half its record.
  CWorldStream commands(1);
  g_pACommand->SerializeBlock(commands, false);
  saved.resize(commands.GetBuffer().size() + 8 + 50);
  EXPECT_EQ(CAttributeTestWorld::Load(g.w.Main(), saved), XXX_E_STREAMREAD);
  EXPECT_EQ(part->m_iKillCount, 6);
  EXPECT_EQ(part->m_fExperience, 25.0f);
  EXPECT_EQ(part->m_iLevel, 2);
}

class AttackRecordWeaponsTest : public AttackRecordTest {
 protected:
  void SetUp() override {
    AttackRecordTest::SetUp();
    bow = g.Shell(501, 5.0f);
    sword = g.Shell(502, 1.0f);
    g.Arm(TT_ARCHER, {bow, sword});
    SetLevels(TT_ARCHER, {10.0f, 20.0f, 30.0f});
    archer = g.Place(TT_ARCHER, 10, 10, 1);
    next = g.Place(TT_ARCHER, 30, 10, 1);
    ASSERT_NE(next, nullptr);
    part = CAAttack::GetAttackPart(archer);
  }
  WeaponShell* bow = nullptr;
  WeaponShell* sword = nullptr;
  SEntity* archer = nullptr;
  SEntity* next = nullptr;
  CAttackPart* part = nullptr;
};

TEST_F(AttackRecordWeaponsTest, ARecordWithWeaponsRoundTrips) {
  part->m_iKillCount = 5;
  part->m_apWeapons[1]->m_fLastShotTime = 700.0f;
  part->m_apWeapons[0]->SetState(3);
  const std::vector<BYTE> bytes = Write(archer);
  // 309 bytes and one weapon record of 206 bytes per shell entry.
  EXPECT_EQ(bytes.size(), 309u + 2 * 206u);
  part->m_iKillCount = 0;
  part->m_apWeapons[1]->m_fLastShotTime = 0.0f;
  part->m_apWeapons[0]->SetState(0);
  ASSERT_EQ(Read(archer, bytes), 0u);
  EXPECT_EQ(part->m_iKillCount, 5);
  EXPECT_EQ(part->m_apWeapons[1]->m_fLastShotTime, 700.0f);
  EXPECT_EQ(part->m_apWeapons[0]->GetState(), 3);
  EXPECT_EQ(Write(archer), bytes);
}

// A trap the archer holds is saved with its record (a presence word, then
// the chain's kind and elements) and comes back as it was; it springs at
// the archer's next attack, its chain run once with the archer as caster
// against the target, and is spent.
TEST_F(AttackRecordWeaponsTest, AHeldTrapIsSavedAndSpringsOnceAtTheNextAttack) {
  part->m_pTrapChain = AttackTestChain(XxxNewStruct<CSpellAction_HpChange>(0, -7.0f));
  const std::vector<BYTE> bytes = Write(archer);
  EXPECT_GT(bytes.size(), 309u + 2 * 206u + 4);
  DeleteActionChain(&part->m_pTrapChain);
  ASSERT_EQ(Read(archer, bytes, 3), 0u);
  ASSERT_NE(part->m_pTrapChain, nullptr);
  ASSERT_EQ(part->m_pTrapChain->GetCount(), 1);
  const auto* loaded = dynamic_cast<const CSpellAction_HpChange*>(part->m_pTrapChain->GetElementAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->fAmount, -7.0f);
  EXPECT_EQ(Write(archer), bytes);
  const float hp = next->fHp;
  Complexid aim;
  aim.AssignEntity(next);
  part->Start(aim, part->m_apWeapons[0], 0, 0, nullptr, nullptr);
  EXPECT_EQ(next->fHp, hp - 7.0f);
  EXPECT_EQ(part->m_pTrapChain, nullptr);
  part->Stop();
  part->Start(aim, part->m_apWeapons[0], 0, 0, nullptr, nullptr);
  EXPECT_EQ(next->fHp, hp - 7.0f);
}

// A trap's presence word other than 0 and 1 is refused with 0x80048811 and a
// trap cut short with 0x80048005; the trap the part held stays.
TEST_F(AttackRecordWeaponsTest, ABadTrapIsRefusedAndTheHeldTrapStays) {
  std::vector<BYTE> bytes = Write(archer);
  part->m_pTrapChain = AttackTestChain(XxxNewStruct<CSpellAction_HpChange>(0, -7.0f));
  const _TgActionChain* held = part->m_pTrapChain;
  bytes[bytes.size() - 4] = 2;
  EXPECT_EQ(Read(archer, bytes, 3), XXX_E_BADFORMAT);
  EXPECT_EQ(part->m_pTrapChain, held);
  const std::vector<BYTE> withTrap = Write(archer);
  const std::vector<BYTE> cut(withTrap.begin(), withTrap.end() - 3);
  EXPECT_EQ(Read(archer, cut, 3), XXX_E_STREAMREAD);
}

// The weapon in use and the readied one come back as they were, also
// where they are not the target's weapon.
TEST_F(AttackRecordWeaponsTest, AFullLoadGivesBackTheWeaponsInUseMidFight) {
  SEntity* near = g.Place(TT_SOLDIER, 13, 10, 2);
  SEntity* far = g.Place(TT_SOLDIER, 60, 10, 2);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  CWeapon* bowWeapon = part->m_apWeapons[0];
  CWeapon* swordWeapon = part->m_apWeapons[1];
  const struct {
    const char* what;
    SEntity* target;
    // 0 a bow attack stepped once, 1 then stopped, 2 the sword chosen.
    int how;
    CWeapon* current;
    CWeapon* readied;
  } cases[] = {
      {"shooting", near, 0, bowWeapon, bowWeapon},
      {"walking up to a far target", far, 0, bowWeapon, nullptr},
      {"stopped after a shot", near, 1, nullptr, bowWeapon},
      {"the sword chosen without a target", nullptr, 2, swordWeapon, swordWeapon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    part->Stop();
    part->m_pReadiedWeapon = nullptr;
    if (c.how == 2) {
      CAAttack::SelectWeapon(archer, sword->dwUniqueId, 0);
    } else {
      ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(c.target), bowWeapon, kAttackOrdered, 0, nullptr, nullptr));
      part->Step();
      if (c.how == 1) part->Stop();
    }
    ASSERT_EQ(part->m_pCurrentWeapon, c.current);
    ASSERT_EQ(part->m_pReadiedWeapon, c.readied);
    const std::vector<BYTE> bytes = Write(archer);
    part->m_pCurrentWeapon = c.current == bowWeapon ? swordWeapon : bowWeapon;
    part->m_pReadiedWeapon = c.readied == bowWeapon ? swordWeapon : bowWeapon;
    ASSERT_EQ(Read(archer, bytes, 3), 0u);
    EXPECT_EQ(part->m_pCurrentWeapon, c.current);
    EXPECT_EQ(part->m_pReadiedWeapon, c.readied);
    // Written again alike (the walker's part waited for its Move part: it
    // reads back acting, so only the weapons are compared).
    const std::vector<BYTE> again = Write(archer);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(again.end() - kAttackRecordWeaponsFromEnd, again.end() - kAttackRecordWeaponsFromEnd + 8,
                           bytes.end() - kAttackRecordWeaponsFromEnd));
  }
  // An id none of the weapons has reads as none.
  std::vector<BYTE> bytes = Write(archer);
  const std::size_t current = bytes.size() - static_cast<std::size_t>(kAttackRecordWeaponsFromEnd);
  ASSERT_EQ(bytes[current], sword->dwUniqueId & 0xFF);
  bytes[current] = 0x77;
  ASSERT_EQ(Read(archer, bytes, 3), 0u);
  EXPECT_EQ(part->m_pCurrentWeapon, nullptr);
  EXPECT_EQ(part->m_pReadiedWeapon, swordWeapon);
}

// The last attacker and the last hit come back with the record (the
// automatic targeting falls back on that attacker; a death credits it).
TEST_F(AttackRecordWeaponsTest, TheLastAttackerAndTheLastHitRoundTrip) {
  part->m_LastAttackerPos = next->mpPos;
  part->m_LastAttackerId = next->Id;
  part->m_dwLastAttackerFrame = 1234;
  part->m_dwLastHitTime = 56789;
  part->m_HeldEntity = next->Id;
  const std::vector<BYTE> bytes = Write(archer);
  // The held entity closes the record, before the word of no trap.
  EntityId written;
  std::memcpy(&written.uqId, bytes.data() + bytes.size() - 8, 4);
  EXPECT_EQ(written.uqId, next->Id.uqId);
  part->m_HeldEntity = EntityId();
  part->m_LastAttackerPos = MapPos();
  part->m_LastAttackerId = EntityId();
  part->m_dwLastAttackerFrame = 0;
  part->m_dwLastHitTime = 0;
  ASSERT_EQ(Read(archer, bytes), 0u);
  EXPECT_EQ(part->m_LastAttackerId.Resolve(), next);
  EXPECT_TRUE(part->m_LastAttackerPos.Equals(next->mpPos));
  EXPECT_EQ(part->m_dwLastAttackerFrame, 1234u);
  EXPECT_EQ(part->m_dwLastHitTime, 56789u);
  EXPECT_EQ(part->m_HeldEntity.Resolve(), next);
  EXPECT_EQ(Write(archer), bytes);
}

// The thinkers of the given set in the order the control steps them: its
// active chain, then the slots of its sleep wheel.
std::vector<const CThinker*> AttackRecordStepOrder(ThinkerControl& control, const std::vector<const CThinker*>& set) {
  std::vector<const CThinker*> order;
  auto take = [&](CXxxLinkChain& chain) {
    for (CXxxLinkItem* item = chain.GetHead(); item != nullptr; item = item->next) {
      const auto* thinker = static_cast<const CThinker*>(item);
      if (std::find(set.begin(), set.end(), thinker) != set.end()) order.push_back(thinker);
    }
  };
  take(control.GetActiveChain());
  for (int slot = 0; slot < ThinkerControl::kWheelSlots; ++slot) take(control.GetSleepSlot(slot));
  return order;
}

// A load links the parts and the targeting thinkers in the order of the
// entities; the block puts them back in the order they stepped in.
TEST_F(AttackRecordWeaponsTest, ALoadedBlockStepsThePartsAndTheTargetingInTheSavedOrder) {
  SEntity* third = g.Place(TT_ARCHER, 50, 10, 1);
  ASSERT_NE(third, nullptr);
  CAttackPart* parts[] = {CAAttack::GetAttackPart(tower), part, CAAttack::GetAttackPart(next),
                          CAAttack::GetAttackPart(third)};
  // Awake: the third, then the archer; asleep in one slot: the next, then
  // the tower. The targeting thinkers sleep in one slot: next, third, archer.
  parts[3]->Activate();
  parts[1]->Activate();
  parts[2]->Sleep(4);
  parts[0]->Sleep(4);
  for (int i : {2, 3, 1}) parts[i]->m_pTargetingThinker->Sleep(7);
  const std::vector<const CThinker*> partSet(std::begin(parts), std::end(parts));
  const std::vector<const CThinker*> targetingSet{parts[1]->m_pTargetingThinker, parts[2]->m_pTargetingThinker,
                                                  parts[3]->m_pTargetingThinker};
  const std::vector<const CThinker*> partOrder{parts[3], parts[1], parts[2], parts[0]};
  const std::vector<const CThinker*> targetingOrder{parts[2]->m_pTargetingThinker, parts[3]->m_pTargetingThinker,
                                                    parts[1]->m_pTargetingThinker};
  ASSERT_EQ(AttackRecordStepOrder(*g_pCAAttack, partSet), partOrder);
  ASSERT_EQ(AttackRecordStepOrder(*g_pCAAttack->GetTargetingControl(), targetingSet), targetingOrder);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(g.w.Main());
  // A state of the chains the load must not keep.
  for (CAttackPart* p : parts) p->Activate();
  for (std::size_t i = 1; i < 4; ++i) parts[i]->m_pTargetingThinker->Activate();
  for (DWORD mode : {0u, 3u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), saved, mode), 0u);
    EXPECT_EQ(AttackRecordStepOrder(*g_pCAAttack, partSet), partOrder);
    EXPECT_EQ(AttackRecordStepOrder(*g_pCAAttack->GetTargetingControl(), targetingSet), targetingOrder);
    EXPECT_EQ(parts[0]->GetState(), CThinker::SLEEP);
    EXPECT_EQ(parts[1]->m_pTargetingThinker->GetState(), CThinker::SLEEP);
    // Saved again, the loaded game writes what was read.
    EXPECT_EQ(CAttributeTestWorld::Save(g.w.Main()), saved);
  }
}

// An ordered attack's targeting thinker loads in the state it was saved
// in: one that fell asleep during the attack sleeps on, and one that the
// order left idle stays idle.
TEST_F(AttackRecordWeaponsTest, AnOrderedAttackKeepsItsTargetingThinkersSavedState) {
  SEntity* enemy = g.Place(TT_ARCHER, 14, 10, 2);
  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(enemy), nullptr, kAttackOrdered, 0, nullptr, nullptr));
  ASSERT_NE(part->m_pTargetingThinker, nullptr);
  ASSERT_EQ(part->GetAttackTarget()->type, kAttackOrdered);
  for (const BYTE state : {CThinker::SLEEP, CThinker::IDLE}) {
    SCOPED_TRACE(static_cast<int>(state));
    if (state == CThinker::SLEEP)
      part->m_pTargetingThinker->Sleep(7);
    else
      part->m_pTargetingThinker->SetIdle();
    const std::vector<BYTE> saved = CAttributeTestWorld::Save(g.w.Main());
    part->m_pTargetingThinker->Activate();
    ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), saved, 3), 0u);
    ASSERT_TRUE(part->GetAttackTarget()->target.IsValid());
    EXPECT_EQ(part->m_pTargetingThinker->GetState(), state);
    EXPECT_EQ(CAttributeTestWorld::Save(g.w.Main()), saved);
  }
}

TEST_F(AttackRecordWeaponsTest, AFullLoadRebuildsTheLevelsFromTheExperience) {
  part->m_fExperience = 25.0f;
  part->m_iLevel = 0;
  const std::vector<BYTE> bytes = Write(archer);
  ActionTestLog().clear();
  ASSERT_EQ(Read(archer, bytes, 3), 0u);
  EXPECT_EQ(part->m_iLevel, 2);
  EXPECT_EQ(part->m_fExperience, 25.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"level1", "level2"}));
  // A plain read keeps the saved level.
  ASSERT_EQ(Read(archer, bytes, 0), 0u);
  EXPECT_EQ(part->m_iLevel, 0);
  // With start levels the saved level stands on a full load too.
  for (int player = 0; player < kTestPlayerCount; ++player)
    GetPlayerEntityType(TT_ARCHER, player)->AttackShell->adwRunTime[0] = 1;
  ASSERT_EQ(Read(archer, bytes, 3), 0u);
  EXPECT_EQ(part->m_iLevel, 0);
  EXPECT_EQ(part->m_fExperience, 25.0f);
}

TEST_F(AttackRecordWeaponsTest, AWeaponListThatDiffersFromTheShellKeepsTheBlockAligned) {
  CAttackPart* nextPart = CAAttack::GetAttackPart(next);
  nextPart->m_iKillCount = 8;
  nextPart->m_dwAttackOrder = 77;
  const struct {
    const char* what;
    int change;
  } cases[] = {{"a weapon added", 1}, {"a weapon removed", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.change > 0)
      CAAttack::AddWeapon(archer, g.Shell(503, 3.0f));
    else
      CAAttack::RemoveWeaponsOfShell(archer, bow);
    const std::vector<BYTE> saved = CAttributeTestWorld::Save(g.w.Main());
    nextPart->m_iKillCount = 0;
    nextPart->m_dwAttackOrder = 0;
    ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), saved, 0), 0u);
    EXPECT_EQ(nextPart->m_iKillCount, 8);
    EXPECT_EQ(nextPart->m_dwAttackOrder, 77u);
  }
}

}  // namespace

namespace {

TEST_F(AttackRecordWeaponsTest, StartLevelsAreGivenWithTheirActions) {
  const struct {
    DWORD start;
    LONG level;
    std::vector<std::string> log;
  } cases[] = {{0, 0, {}}, {2, 2, {"level1", "level2"}}, {3, 3, {"level1", "level2", "level3"}},
               {5, 3, {"level1", "level2", "level3"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    part->m_iLevel = 0;
    ActionTestLog().clear();
    GetPlayerEntityType(TT_ARCHER, 1)->AttackShell->adwRunTime[0] = c.start;
    CAAttack::GrantStartLevels(archer);
    // Never past the shell's entries.
    EXPECT_EQ(part->m_iLevel, c.level);
    EXPECT_EQ(ActionTestLog(), c.log);
  }
}

}  // namespace
