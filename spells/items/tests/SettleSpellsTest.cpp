// The spells that settle and remove items: what a carrying-out run does and
// what an estimate run counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/items/SettleSpells.h"
#include "world/entities/EntityWorldAccess.h"
#include "spells/toggles/ToggleActions.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypes.h"

namespace settle_spells_test {

// Trees built from text are released through their own virtual-style Delete() call, so a plain
// unique_ptr, which would use a delete expression, does not fit them.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// The tree type serves as the item throughout: SetUp gives it an item record, and each test
// settles it on one of two soldiers. An item that has been settled shows up as an entity trigger,
// which is what the tests count.
class SettleSpellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetEntityItemRegistry().Reset();
    auto record = std::make_unique<EntityItemType>();
    record->SettleType = 3;
    // The registry receives a plain pointer while the next line moves ownership into the type.
    // Moving a unique_ptr leaves the address unchanged, so the registered pointer stays valid.
    GetEntityItemRegistry().Register(record.get());
    w.World().Type(TT_TREE).EntityItemType = std::move(record);
    // A player may have a type record apart from the shared one, and the spells may look the item
    // up there. The address check skips lookups that return the shared record itself, and each
    // separate copy gets a record of its own because a unique_ptr cannot be shared.
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player))
        if (copy != &w.World().Type(TT_TREE) && copy->EntityItemType == nullptr)
          copy->EntityItemType = std::make_unique<EntityItemType>(*w.World().Type(TT_TREE).EntityItemType);
    item.dwIndex = TT_TREE;
    item.dwUniqueId = w.World().Type(TT_TREE).etiIndex.dwUniqueId;
    caster = w.Spawn(TT_SOLDIER, 4, 4, 1);
    target = w.Spawn(TT_SOLDIER, 6, 4, 1);
  }
  void TearDown() override {
    // Undoes SetUp for the players' copies first. Where the lookup returns the shared type, its
    // record goes here and the reset after the loop finds an empty pointer, which does no harm.
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player)) copy->EntityItemType.reset();
    w.World().Type(TT_TREE).EntityItemType.reset();
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
  }
  // Mode 1 carries the spell out and mode 2 only estimates. Everything not set here is zero, so
  // the totals start at 0 and a test can compare them with exact values.
  SActionContext Context(DWORD mode) {
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    context.dwMode = mode;
    context.dwKind = 1;
    context.dwCaster = ActionEntityHandle(caster);
    context.dwTarget = ActionEntityHandle(target);
    return context;
  }
  int Items(const SEntity* e) { return g_pCAOnTrigger->CountEntityTriggers(e, item.dwUniqueId); }

  CAttributeTestWorld w;
  SEntityTypeKey item;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(SettleSpellsTest, SettlingActsOnlyWhenCarryingOutAndNeverCounts) {
  CSpell_SettleItem spell;
  spell.m_Item = item;
  // The estimate goes first, while the target still has no item; after the run a count of 1 could
  // not show whether the estimate had settled one as well.
  SActionContext estimate = Context(2);
  spell.Execute(&estimate);
  EXPECT_EQ(Items(target), 0);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  SActionContext run = Context(1);
  spell.Execute(&run);
  EXPECT_EQ(Items(target), 1);
  EXPECT_EQ(run.fTotalA, 0.0f);
  // On the caster instead.
  spell.m_bOnCaster = 1;
  spell.Execute(&run);
  EXPECT_EQ(Items(caster), 1);
}

TEST_F(SettleSpellsTest, RemovingAnItemTheTargetDoesNotCarryNeitherRemovesNorCounts) {
  CSpell_SettleItem spell;
  spell.m_Item = item;
  spell.m_bRemove = 1;
  // CanApply and the estimate have to agree: with nothing to remove, the first says no and the
  // second adds nothing.
  EXPECT_FALSE(spell.CanApply(caster, target));
  SActionContext estimate = Context(2);
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  // With the item: the estimate counts, the run takes it away.
  CSpell_SettleItem give;
  give.m_Item = item;
  SActionContext run = Context(1);
  give.Execute(&run);
  ASSERT_EQ(Items(target), 1);
  EXPECT_TRUE(spell.CanApply(caster, target));
  // This is the same context as before, not a fresh one. Its total was still 0, so the 1 comes
  // wholly from this call, and the item count after it shows that estimating took nothing away.
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Items(target), 1);
  spell.Execute(&run);
  EXPECT_EQ(Items(target), 0);
}

TEST_F(SettleSpellsTest, TheRefreshTestCountsOnlyAnItemAboutToRunOut) {
  CSpell_ExtSettleItem spell;
  spell.m_Item = item;
  spell.m_dwFlags = kSettleRefreshTest;
  SActionContext run = Context(1);
  spell.Execute(&run);
  ASSERT_EQ(Items(target), 1);
  _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(target, item.dwUniqueId);
  // With the clock at 1000 and a start time of 0, a duration of 1000 + left ends exactly left
  // units from now.
  w.Server()->m_iGameTime = 1000;
  trigger->m_dwStartTime = 0;
  struct Case {
    DWORD left;
    float counted;
  };
  // The cases close in on the limit from both sides: a duration of 1150 leaves 150 and does not
  // count, while 1149 leaves 149 and does. The comparison is therefore a strict "less than 150".
  for (const Case& c : {Case{200, 0.0f}, Case{151, 0.0f}, Case{150, 0.0f}, Case{149, 1.0f}, Case{100, 1.0f}}) {
    trigger->m_dwDuration = 1000 + c.left;
    // A new context for each case keeps a count from an earlier case out of the total.
    SActionContext estimate = Context(2);
    spell.Execute(&estimate);
    EXPECT_EQ(estimate.fTotalA, c.counted) << c.left;
  }
  // Flags 0: nothing makes it useful.
  spell.m_dwFlags = 0;
  SActionContext estimate = Context(2);
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  // Carry-out only: an estimate does nothing at all.
  spell.m_dwFlags = kSettleCarryOutOnly | kSettleRefreshTest;
  // A duration of 1000 leaves no time at all, well inside the range the refresh test counts. The
  // total of 0 is therefore owed to the carry-out-only flag and not to the item's remaining time.
  trigger->m_dwDuration = 1000;
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
}

TEST_F(SettleSpellsTest, ADeadTargetGetsNothing) {
  CSpell_ExtSettleItem spell;
  spell.m_Item = item;
  // A non-zero DeadTime is enough to make the target count as dead here; it is put back to 0
  // before the fixture is torn down.
  target->DeadTime = 5;
  SActionContext run = Context(1);
  spell.Execute(&run);
  EXPECT_EQ(Items(target), 0);
  target->DeadTime = 0;
}

TEST_F(SettleSpellsTest, TheImagesKeepTheFieldsAndACutOneFails) {
  CSpell_SettleItem settle;
  settle.m_Item = {7, 99};
  settle.m_bOnCaster = 1;
  settle.m_bRemove = 1;
  CSpell_ExtSettleItem ext;
  ext.m_Item = {7, 99};
  ext.m_dwFlags = 0x21;
  ext.m_DamageType = {2, 0};
  // Both classes go through the same round trip by way of their base pointer: write, check the
  // key, load, compare the class name, then load again from a shortened image.
  for (_TgActElement* element : std::vector<_TgActElement*>{&settle, &ext}) {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    element->Serialize(writer);
    std::vector<BYTE> bytes(static_cast<const BYTE*>(array.GetItems()),
                            static_cast<const BYTE*>(array.GetItems()) + array.count);
    // The item key starts at byte 16, with its second half at byte 20. Both values are below 256,
    // so checking the lowest byte of each is enough.
    EXPECT_EQ(bytes[16], 7);
    EXPECT_EQ(bytes[20], 99);
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    _VirtualStruct* loaded = CVirtualClassType::LoadObject(reader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetClassName(), element->GetClassName());
    loaded->Delete();
    // One missing byte must be noticed. The code starts at 0 and changes only in the handler, so a
    // load that ends without an exception fails the comparison too.
    bytes.pop_back();
    CXxxMemStream cut;
    cut.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    DWORD code = 0;
    try {
      CVirtualClassType::LoadObject(cut);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_STREAMREAD);
  }
  // SettleItem: OnCaster, then Remove, in one word.
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  settle.Serialize(writer);
  ASSERT_EQ(array.count, 4u + CSpell_SettleItem::kImageBytes);
  const BYTE* bytes = static_cast<const BYTE*>(array.GetItems());
  // The two switches follow directly after the key, which fills bytes 16 to 23, and take one byte
  // each.
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[25], 1);
}

TEST_F(SettleSpellsTest, TheItemToggleChecksFirstAndMarksWhatItGave) {
  // Every copy of the item type gets an action that cannot apply to a
  // soldier (a damage modifier of a type no weapon of it deals).
  for (int player = -1; player < 4; ++player) {
    SEntityType* type = player < 0 ? &w.World().Type(TT_TREE) : GetPlayerEntityType(TT_TREE, player);
    if (type == nullptr || type->EntityItemType == nullptr) continue;
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    auto* modify = XxxNewStruct<CToggleSpellAction_DamageModify>(0);
    modify->m_dwDamageType = 77;
    chain->AddElement(modify);
    if (type->EntityItemType->pAction.pChain != nullptr) type->EntityItemType->pAction.pChain->Delete();
    type->EntityItemType->pAction.pChain = chain;
  }
  CToggleSpellAction_SettleItem toggle;
  toggle.m_dwTypeIndex = item.dwIndex;
  toggle.m_dwTypeUid = item.dwUniqueId;
  toggle.m_bCheckFirst = 1;
  toggle.SwitchOn(target);
  EXPECT_EQ(Items(target), 0);
  toggle.m_bCheckFirst = 0;
  toggle.SwitchOn(target);
  ASSERT_EQ(Items(target), 1);
  // Bit 0x400 on the trigger is the mark by which an item given by the toggle can be told apart.
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(target, item.dwUniqueId)->m_dwFlags & 0x400u, 0u);
  // Switching off leaves it; the removing form takes it away.
  toggle.SwitchOff(target);
  EXPECT_EQ(Items(target), 1);
  // In the text form the unique id comes before the type index.
  TreePtr remover(CActionTreeBuilder().BuildFromText(("#10325 1 {" + std::to_string(item.dwUniqueId) + "," +
                                                          std::to_string(item.dwIndex) + "}")
                                                             .c_str()));
  ASSERT_NE(remover.get(), nullptr);
  remover->SwitchOn(target);
  EXPECT_EQ(Items(target), 0);
}

// A loaded game attaches its triggers again: the item toggle neither gives
// nor takes an item then (the saved game's triggers hold what it did).
TEST_F(SettleSpellsTest, TheItemToggleDoesNothingWhileAGameLoads) {
  CToggleSpellAction_SettleItem toggle;
  toggle.m_dwTypeIndex = item.dwIndex;
  toggle.m_dwTypeUid = item.dwUniqueId;
  {
    // The loading state lasts as long as this object, so the braces set its extent. The same
    // toggle works right after the block, which shows that the scope alone held it back.
    CGameStateLoadingScope loading;
    toggle.SwitchOn(target);
  }
  EXPECT_EQ(Items(target), 0);
  toggle.SwitchOn(target);
  ASSERT_EQ(Items(target), 1);
  // The removing form is checked in the same way, now with an item present that it could take.
  toggle.m_bRemove = 1;
  {
    CGameStateLoadingScope loading;
    toggle.SwitchOn(target);
  }
  EXPECT_EQ(Items(target), 1);
  toggle.SwitchOn(target);
  EXPECT_EQ(Items(target), 0);
}

}  // namespace settle_spells_test
