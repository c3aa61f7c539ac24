// Items of the action context read and written through offsets and
// handles, and the mana and hit-point spell actions on units of the test
// world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/actions/ActionElement.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"

namespace spell_action_test {

// gtest builds a new fixture for each test, so the world, both soldiers and the context start
// afresh and no test sees another's changes. The fixture never deletes the caster or the target.
class SpellActionTest : public ::testing::Test {
 protected:
  // Runs once before the first fixture is built, so the shape table is there before any test
  // constructs its world.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // The context is cleared before the handles go in, since clearing it afterwards would wipe them.
  // It refers to both units by handle and not by pointer. Mode 1 is the one in which hit-point
  // changes take effect; the tests below switch to 2 for an evaluating run.
  void SetUp() override {
    caster = w.Spawn(TT_SOLDIER, 3, 3, 1);
    target = w.Spawn(TT_SOLDIER, 5, 3, 2);
    std::memset(&context, 0, sizeof context);
    context.dwTarget = ActionEntityHandle(target);
    context.dwCaster = ActionEntityHandle(caster);
    context.dwMode = 1;
    context.dwKind = 1;
  }
  // Writes the fields directly, so a test can set up pairs such as 3 mana with a maximum of 0
  // without any limit being applied.
  static void SetMana(SEntity* e, float mana, float maximum) {
    e->fMaxMana = maximum;
    e->fMana = mana;
  }
  // Bypasses SEntity::SetHp, so preparing a unit is a plain field write.
  static void SetHp(SEntity* e, float hp, float maximum) {
    e->fMaxHp = maximum;
    e->fHp = hp;
  }

  CAttributeTestWorld w;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
  SActionContext context;
};

// ---------------------------------------------------------------------------
// Items

TEST_F(SpellActionTest, ValueElementsCopyExactlyTheirPayload) {
  _VWORD word(7);
  _VBYTE byte(9);
  _VDWORD dword(0x01020304u);
  _VFLOAT real(2.5f);
  struct Case {
    const _VValueElement* value;
    DWORD item;
    size_t first;
    // first and count give the byte range that the copy may touch: the word at item 8 covers bytes
    // 8 and 9, the float at item 44 covers bytes 44 to 47.
    size_t count;
  } cases[] = {{&word, 8, 8, 2}, {&byte, 8, 8, 1}, {&dword, 12, 12, 4}, {&real, 44, 44, 4}};
  for (const Case& c : cases) {
    // The 0xEE fill makes stray writes visible, zeros included. For the byte value 9 at item 8,
    // byte 8 must become 9 while bytes 7 and 9 must still be 0xEE.
    std::memset(&context, 0xEE, sizeof context);
    SActionContext before = context;
    ASSERT_TRUE(CopyValueToActionItem(&context, c.item, c.value)) << c.item;
    const BYTE* now = reinterpret_cast<const BYTE*>(&context);
    const BYTE* was = reinterpret_cast<const BYTE*>(&before);
    const BYTE* payload = static_cast<const BYTE*>(c.value->GetPayload());
    for (size_t i = 0; i < sizeof context; ++i) {
      if (i >= c.first && i < c.first + c.count)
        EXPECT_EQ(now[i], payload[i - c.first]) << c.count << " byte " << i;
      else
        EXPECT_EQ(now[i], was[i]) << c.count << " byte " << i;
    }
  }
  // Checks the byte order against literal numbers and not against the payload: the word 7 is
  // stored low byte first, as 7 and then 0.
  std::memset(&context, 0, sizeof context);
  ASSERT_TRUE(CopyValueToActionItem(&context, 8, &word));
  EXPECT_EQ(context.abItems[0], 7);
  EXPECT_EQ(context.abItems[1], 0);
}

TEST_F(SpellActionTest, TheTopBitReadsThroughTheHandleStoredAtTheOffset) {
  // Item 8 holds a handle of the context from offset 48; 48 holds a value.
  const DWORD handle = MakeContextItemHandle(48);
  // The handle is copied as raw bytes because abItems is a byte array; it begins at offset 8 of
  // the context.
  std::memcpy(context.abItems, &handle, 4);
  context.dwEntity3 = 0x11223344u;
  DWORD direct = 0;
  DWORD through = 0;
  EXPECT_TRUE(ReadActionItem(&context, 8, &direct, 4));
  // Same offset with the top bit set: the four bytes at 8 are now taken as a handle, which leads
  // to offset 48, so the value there comes back and not the handle itself.
  EXPECT_TRUE(ReadActionItem(&context, 8 | kActionItemIndirect, &through, 4));
  EXPECT_EQ(direct, handle);
  EXPECT_EQ(through, 0x11223344u);
  // A write through the handle lands at 48.
  const DWORD value = 0xCAFEF00Du;
  EXPECT_TRUE(WriteActionItem(&context, 8 | kActionItemIndirect, &value, 4));
  EXPECT_EQ(context.dwEntity3, value);
  // Offset 0 holds the target's handle: the item is its record.
  DWORD first = 0;
  // With the top bit alone the offset is 0, where SetUp stored the target's handle, so the read
  // yields the first four bytes of the target's entity record.
  EXPECT_TRUE(ReadActionItem(&context, kActionItemIndirect, &first, 4));
  EXPECT_EQ(std::memcmp(&first, target, 4), 0);
}

TEST_F(SpellActionTest, MissesReadZerosAndWriteNothing) {
  SEntity* gone = w.Spawn(TT_SOLDIER, 8, 8, 1);
  // The handle is taken while the unit still exists and its slot is released afterwards, which
  // leaves a handle to an entity that is gone. It must not be 0, or the case would merely repeat
  // the one without a handle.
  const DWORD goneHandle = ActionEntityHandle(gone);
  ASSERT_NE(goneHandle, 0u);
  g_pEntityManager->ReleaseEntitySlot(gone);
  const DWORD contextSize = static_cast<DWORD>(sizeof(SActionContext));
  // handleAt8 is placed at offset 8 before each access and matters only to items with the top bit.
  // Ranges are judged by their last byte: four bytes from contextSize - 3 would end at offset
  // contextSize, one past the last valid one. The handle word obeys the same limit, so an indirect
  // item at contextSize - 3 misses even when a single byte is wanted.
  struct Case {
    const char* what;
    DWORD handleAt8;
    DWORD item;
    DWORD size;
    bool reads;
  } cases[] = {
      {"last byte of the context", 0, contextSize - 1, 1, true},
      {"one past the context", 0, contextSize, 1, false},
      {"word over the end", 0, contextSize - 3, 4, false},
      {"freed entity slot", goneHandle, 8 | kActionItemIndirect, 4, false},
      {"no handle", 0, 8 | kActionItemIndirect, 4, false},
      {"unknown handle kind", 0x7F000001u, 8 | kActionItemIndirect, 4, false},
      {"context handle, last byte", MakeContextItemHandle(contextSize - 1), 8 | kActionItemIndirect, 1, true},
      {"context handle, one past", MakeContextItemHandle(contextSize - 1), 8 | kActionItemIndirect, 2, false},
      {"handle word past the end", 0, (contextSize - 3) | kActionItemIndirect, 1, false},
      {"entity record, last byte", ActionEntityHandle(target), 8 | kActionItemIndirect,
       static_cast<DWORD>(sizeof(SEntity)), true},
      {"entity record, one past", ActionEntityHandle(target), 8 | kActionItemIndirect,
       static_cast<DWORD>(sizeof(SEntity)) + 1, false},
  };
  for (const Case& c : cases) {
    std::memcpy(context.abItems, &c.handleAt8, 4);
    // The buffer starts as 0x5A so that a failed read must actively clear it; leaving it untouched
    // would fail the comparison with zeros.
    std::vector<BYTE> out(c.size, 0x5A);
    // The counter is sampled for each case and compared before the write below, so only the read's
    // own miss is counted.
    const DWORD missesBefore = g_dwActionItemMisses;
    EXPECT_EQ(ReadActionItem(&context, c.item, out.data(), c.size), c.reads) << c.what;
    if (!c.reads) {
      EXPECT_EQ(out, std::vector<BYTE>(c.size, 0)) << c.what;
      EXPECT_EQ(g_dwActionItemMisses, missesBefore + 1) << c.what;
    }
    // A write that misses changes nothing.
    const SActionContext before = context;
    const std::vector<BYTE> data(c.size, 0x77);
    // Only the items that cannot be read are written here. Some of the readable ones lead into an
    // entity record, where a write is refused for a different reason, tested after the loop.
    if (!c.reads) {
      EXPECT_FALSE(WriteActionItem(&context, c.item, data.data(), c.size)) << c.what;
      EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0) << c.what;
    }
  }
  // Entity records are read only.
  const DWORD targetHandle = ActionEntityHandle(target);
  std::memcpy(context.abItems, &targetHandle, 4);
  const float before = target->fHp;
  const float changed = before + 5.0f;
  EXPECT_FALSE(WriteActionItem(&context, 8 | kActionItemIndirect, &changed, 4));
  EXPECT_EQ(target->fHp, before);
}

TEST_F(SpellActionTest, MissesAreLoggedOncePerRun) {
  ++g_dwActionChainRuns;  // a run of its own: an earlier test's miss may have been in the last one
  const DWORD loggedBefore = g_dwActionItemMissesLogged;
  DWORD out = 0;
  // Two different items miss within one run, yet the log counter may rise by one only. Both
  // offsets have to lie beyond the context for this to work.
  ReadActionItem(&context, 200, &out, 4);
  ReadActionItem(&context, 201, &out, 4);
  EXPECT_EQ(g_dwActionItemMissesLogged, loggedBefore + 1);
  ++g_dwActionChainRuns;  // another run
  // Item 200 already missed in the previous run and is logged again, so the limit belongs to the
  // run and not to the item.
  ReadActionItem(&context, 200, &out, 4);
  EXPECT_EQ(g_dwActionItemMissesLogged, loggedBefore + 2);
}

// ---------------------------------------------------------------------------
// Mana and hit points

TEST_F(SpellActionTest, HitPointChanges) {
  // Damage that kills leaves 1 hit point and reports the death through the result flag: 6 - 5 = 1
  // sets it, 7 - 5 = 2 does not. Healing is capped, 7 + 8 = 15 becoming 10. In mode 2 neither the
  // hit points nor the flag may change.
  struct Case {
    const char* what;
    float amount;
    float hp;
    float maxHp;
    DWORD mode;
    float expectedHp;
    DWORD expectedFlags;
  } cases[] = {
      {"5 of 6 kills", -5.0f, 6.0f, 10.0f, 1, 1.0f, kActionResultKill},
      {"5 of 7 leaves 2", -5.0f, 7.0f, 10.0f, 1, 2.0f, 0},
      {"heal stops at the maximum", 8.0f, 7.0f, 10.0f, 1, 10.0f, 0},
      {"an evaluating run changes nothing", -5.0f, 7.0f, 10.0f, 2, 7.0f, 0},
      {"an evaluating run at 1 hit point does not kill", -5.0f, 1.0f, 10.0f, 2, 1.0f, 0},
      {"an evaluating run heals nothing", 8.0f, 7.0f, 10.0f, 2, 7.0f, 0},
      {"no change at 1 hit point still kills", 0.0f, 1.0f, 10.0f, 1, 1.0f, kActionResultKill},
  };
  for (const Case& c : cases) {
    SetHp(target, c.hp, c.maxHp);
    context.dwMode = c.mode;
    // All cases share one context, so a kill flag left by an earlier case has to be cleared first.
    context.dwResultFlags = 0;
    CSpellAction_HpChange action(c.amount);
    action.Execute(&context);
    EXPECT_EQ(target->fHp, c.expectedHp) << c.what;
    EXPECT_EQ(context.dwResultFlags, c.expectedFlags) << c.what;
    // CanApply holds in every case, even where executing has no effect, so it says nothing about
    // whether hit points will change.
    EXPECT_TRUE(action.CanApply(caster, target)) << c.what;
  }
}

TEST_F(SpellActionTest, ASiteThatHasNotStartedTakesNoDamage) {
  SEntity* site = w.Spawn(TT_BUILDING, 10, 10, 2);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  SetHp(site, 50.0f, 100.0f);
  context.dwTarget = ActionEntityHandle(site);
  CSpellAction_HpChange action(-5.0f);
  // A site counts as not started when both flags are off and its progress is 0, so all three are
  // put into that state whatever Spawn left there.
  part->Flags = static_cast<BYTE>(part->Flags & ~(kOnBuildMade | kOnBuildWorked));
  part->Progress = 0.0f;
  action.Execute(&context);
  EXPECT_EQ(site->fHp, 50.0f);
  // Once work has started it does.
  part->Progress = 10.0f;
  // Progress alone is enough: the flags are still off, yet the same action now takes 50 down to
  // 45.
  action.Execute(&context);
  EXPECT_EQ(site->fHp, 45.0f);
}

TEST_F(SpellActionTest, ManaChanges) {
  // Changes are kept between 0 and the maximum: 4 - 10 gives 0, and 45 + 10 gives 50. A unit whose
  // maximum is 0 is refused even for a change of 0.
  struct Case {
    const char* what;
    float amount;
    float mana;
    float maxMana;
    bool applies;
    float expectedMana;
  } cases[] = {
      {"-10 of 4 leaves 0", -10.0f, 4.0f, 50.0f, true, 0.0f},
      {"-10 of 0: nothing to take", -10.0f, 0.0f, 50.0f, false, 0.0f},
      {"+10 at the maximum: no room", 10.0f, 50.0f, 50.0f, false, 50.0f},
      {"+10 near the maximum stops there", 10.0f, 45.0f, 50.0f, true, 50.0f},
      {"0 with mana", 0.0f, 0.0f, 50.0f, true, 0.0f},
      {"0 without a maximum", 0.0f, 0.0f, 0.0f, false, 0.0f},
      {"-1 without a maximum", -1.0f, 3.0f, 0.0f, false, 3.0f},
  };
  for (const Case& c : cases) {
    // Unlike hit points, mana is expected to change in mode 2 exactly as in mode 1. The mana is
    // set again for each mode because the run before has already altered it.
    for (DWORD mode : {1u, 2u}) {
      SetMana(target, c.mana, c.maxMana);
      context.dwMode = mode;
      CSpellAction_ManaChange action(c.amount);
      EXPECT_EQ(action.CanApply(caster, target), c.applies) << c.what;
      // Executed even when CanApply said no, to show that the action then leaves the mana alone:
      // -1 on 3 mana with a maximum of 0 stays at 3.
      action.Execute(&context);
      EXPECT_EQ(target->fMana, c.expectedMana) << c.what << " mode " << mode;
    }
  }
  CSpellAction_ManaChange action(-1.0f);
  EXPECT_FALSE(action.CanApply(caster, nullptr));
}

TEST_F(SpellActionTest, ManaCheckSetsTheFlagByteInEveryMode) {
  // The limit is inclusive: with a check for 30, exactly 30 passes and 29.99 fails.
  struct Case {
    float mana;
    BYTE expected;
  } cases[] = {{30.0f, 1}, {29.99f, 0}, {31.0f, 1}, {0.0f, 0}};
  for (const Case& c : cases) {
    for (DWORD mode : {1u, 2u}) {
      SetMana(target, c.mana, 100.0f);
      context.dwMode = mode;
      // 7 is neither possible result, so the check has to write the byte for a failure as well as
      // for a success.
      context.bResultByte = 7;
      CSpellAction_ManaCheck check(30.0f);
      check.Execute(&context);
      EXPECT_EQ(context.bResultByte, c.expected) << c.mana << " mode " << mode;
    }
  }
  // Without a target the result is 0, although the amount asked for is only 0.
  context.dwTarget = 0;
  CSpellAction_ManaCheck check(0.0f);
  check.Execute(&context);
  EXPECT_EQ(context.bResultByte, 0);
}

TEST_F(SpellActionTest, ManaCheckThroughTheEvaluatingRun) {
  _TgActionChain chain;
  chain.AddElement(XxxNewStruct<CSpellAction_ManaCheck>(0, 30.0f));
  SetMana(caster, 30.0f, 100.0f);
  // The caster is passed as both caster and target, so its own mana decides. The chain's return
  // value follows the check: 1 at 30 mana, 0 at 29.
  EXPECT_EQ(RunActionChainKind2(caster, caster, 1, &chain), 1);
  SetMana(caster, 29.0f, 100.0f);
  EXPECT_EQ(RunActionChainKind2(caster, caster, 1, &chain), 0);
}

TEST_F(SpellActionTest, HasMaxManaSelectsUnitsWithAMaximum) {
  CSpellAction_HasMaxMana action;
  SEntity* slots[2] = {};
  // The list fills the local slots array, starting from a count of 0; the 2 matches the array's
  // length.
  SActionEntityList list{slots, 0, 2};
  SetMana(target, 0.0f, 0.0f);
  EXPECT_FALSE(action.CollectTarget(&list, caster, target));
  EXPECT_EQ(list.iCount, 0);
  // Current mana stays 0 and only the maximum rises, which shows that selection depends on the
  // maximum alone.
  SetMana(target, 0.0f, 40.0f);
  EXPECT_TRUE(action.CanApply(caster, target));
  action.CollectTargets(&list, nullptr, nullptr, nullptr, caster, target);
  ASSERT_EQ(list.iCount, 1);
  EXPECT_EQ(slots[0], target);
  EXPECT_FALSE(action.CanApply(caster, nullptr));
  // Executing it changes nothing.
  const SActionContext before = context;
  action.Execute(&context);
  EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
}

}  // namespace spell_action_test
