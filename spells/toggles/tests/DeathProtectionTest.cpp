// The amulet that prevents deaths: its charge, its trigger and its image.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "spells/tests/SpellTestWorld.h"
#include "spells/toggles/DeathProtection.h"
#include "spells/toggles/ToggleActions.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace death_protection_test {

// Clone and LoadObject hand back trees that are released through their own Delete(); this deleter
// lets a unique_ptr do it, so a test that leaves early at an ASSERT still frees them.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

TEST(DeathProtection, OneChargePreventsTheFirstDeathOnlyAndTheTriggerGoes) {
  CAttributeTestWorld w;
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  // A known maximum makes the refill visible: the guard is expected to lift 0.5 to exactly 80.
  unit->fMaxHp = 80.0f;
  auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
  trigger->m_pActionChain = spell_test::BuildChainOf("#10334 0");
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(unit, trigger, false));
  unit->fHp = 0.5f;
  EXPECT_TRUE(g_pCAOnTrigger->DeathGuard(unit));
  EXPECT_EQ(unit->fHp, 80.0f);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 0);
  // The single charge took the trigger with it, so this second near-death finds nothing to stop
  // it: the guard answers false and leaves the 0.5 untouched.
  unit->fHp = 0.5f;
  EXPECT_FALSE(g_pCAOnTrigger->DeathGuard(unit));
  EXPECT_EQ(unit->fHp, 0.5f);
}

TEST(DeathProtection, TwoChargesKeepTheTriggerAfterTheFirst) {
  CAttributeTestWorld w;
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  auto* chain = spell_test::BuildChainOf("#10334 0");
  // The count is changed on the chain's own element before the trigger is added, so the trigger
  // starts with two charges.
  static_cast<CToggleSpellAction_DEMAmulett*>(chain->GetElementAt(0))->m_dwCharges = 2;
  auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
  trigger->m_pActionChain = chain;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(unit, trigger, false));
  // The first call takes the charges from 2 to 1 and the trigger stays; the second takes them to 0
  // and the trigger goes.
  EXPECT_TRUE(g_pCAOnTrigger->DeathGuard(unit));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 1);
  EXPECT_TRUE(g_pCAOnTrigger->DeathGuard(unit));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 0);
}

std::vector<BYTE> Save(_TgActElement* element) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  element->Serialize(writer);
  // The bytes are copied out because the array they lie in ends with this function.
  return std::vector<BYTE>(static_cast<const BYTE*>(array.GetItems()),
                           static_cast<const BYTE*>(array.GetItems()) + array.count);
}

TEST(DeathProtection, TheImageKeepsTheChargesAndTheOwnedChain) {
  CToggleSpellAction_DEMAmulett amulet;
  amulet.m_dwCharges = 3;
  auto* kept = XxxNewStruct<_TgActionChain>(0);
  auto* add = XxxNewStruct<CToggleSpellAction_AddHp>(0);
  add->m_fAmount = 5.0f;
  kept->AddElement(add);
  // From here the chain belongs to the amulet; the test never gives it back itself.
  amulet.m_pAction = kept;
  TreePtr copy(static_cast<_TgActElement*>(amulet.Clone()));
  // The clone needs a chain of its own, as two owners of one chain would both release it.
  EXPECT_NE(static_cast<CToggleSpellAction_DEMAmulett*>(copy.get())->m_pAction, kept);
  std::vector<BYTE> bytes = Save(&amulet);
  // The charges follow 7 words that mean nothing when read.
  ASSERT_GE(bytes.size(), 4u + kAmuletImageBytes);
  // Class id 4 bytes plus 7 words of 4 puts the charges at byte 32; this is their low byte.
  EXPECT_EQ(bytes[4 + 28], 3);
  // Junk in bytes 4 to 31 shows that the reader ignores them; the class id in bytes 0 to 3 stays,
  // since LoadObject picks the creator by it.
  for (size_t i = 4; i < 4 + 28; ++i) bytes[i] = 0xEE;
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  TreePtr loaded(static_cast<_TgActElement*>(CVirtualClassType::LoadObject(reader)));
  auto* back = dynamic_cast<CToggleSpellAction_DEMAmulett*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_dwCharges, 3u);
  auto* chain = dynamic_cast<_TgActionChain*>(back->m_pAction);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetCount(), 1);
  EXPECT_EQ(static_cast<CToggleSpellAction_AddHp*>(chain->GetElementAt(0))->m_fAmount, 5.0f);
  // Reading must use up exactly what was written, or an object saved behind this one would start
  // at the wrong byte.
  EXPECT_EQ(reader.GetRemaining(), 0u);
  // Cut inside the image and inside the chain.
  for (size_t keep : {size_t{4 + 20}, bytes.size() - 1}) {
    std::vector<BYTE> cutBytes(bytes.begin(), bytes.begin() + static_cast<long>(keep));
    CXxxMemStream cut;
    cut.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(cutBytes.size()), cutBytes.data());
    // Stays 0 if nothing is thrown, so a cut record that loads fails the check too.
    DWORD code = 0;
    try {
      CVirtualClassType::LoadObject(cut);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_STREAMREAD) << keep;
  }
}

}  // namespace death_protection_test
