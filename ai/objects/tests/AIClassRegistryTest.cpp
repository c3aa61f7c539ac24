// The AI class table: 98 records in their fixed order, each a name of the
// general class table; the classes find their records by name, a class
// without one of its own is timed under its registered base, and the
// measures are made on a module's first think under slot 12's "Think"
// node, shared by the players, and released at the shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/tests/AITestSupport.h"
#include "core/system/Measure.h"

namespace {

// A tactic module of a class the AI table does not name.
class CAITestUnregisteredTactic : public CAITactics {
 public:
  explicit CAITestUnregisteredTactic(CAIPlayer* player) { InitThink(player, 0); }
  AI_DECLARE_UNREGISTERED_CLASS(CAITestUnregisteredTactic, "CAITactics_Produce")
  void Think() override { ++m_dwThinks; }
  DWORD m_dwThinks = 0;
};

std::vector<std::string> RegisteredNames() {
  std::vector<std::string> names;
  for (CAIClassRegistration* record = CAIClassRegistration::GetFirst(); record != nullptr; record = record->GetNext())
    names.emplace_back(record->GetClassName());
  return names;
}

using AIClassRegistry = AITest;

TEST_F(AIClassRegistry, TheTableHoldsNinetyEightClassesInItsOrder) {
  const SAIClassRegistry& registry = AIGetClassRegistry();
  EXPECT_EQ(registry.dwCount, kAIClassRegistrationCount);
  const std::vector<std::string> names = RegisteredNames();
  ASSERT_EQ(names.size(), kAIClassRegistrationCount);
  // Samples of the order: first, last and some between.
  const std::pair<int, const char*> samples[] = {
      {0, "CAITactics_SimulateBattle"},  {1, "CAITactics_SimulateBattle::CTeam"},
      {5, "CAIClass"},                   {22, "CAIThink"},
      {23, "CAIChain"},                  {24, "CAIChainElement"},
      {25, "CAIMassObject"},             {26, "CAITactics"},
      {40, "CAIE_World::CPowersInRange::CNode"}, {71, "CAIFieldExpSpots::CSpot::CField"},
      {92, "CResourceRequest"},          {97, "CAITactics_CooperativeSpell"}};
  for (const auto& [index, name] : samples) EXPECT_EQ(names[static_cast<size_t>(index)], name) << index;
  // Each name once, each known to the general table; the links agree.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const std::string& name : names) EXPECT_NE(g_VirtualClassTypes.Find(name.c_str()), nullptr) << name;
  EXPECT_EQ(registry.pFirst->GetPrev(), nullptr);
  EXPECT_EQ(registry.pLast->GetNext(), nullptr);
  for (CAIClassRegistration* record = registry.pFirst; record->GetNext() != nullptr; record = record->GetNext())
    EXPECT_EQ(record->GetNext()->GetPrev(), record);
  EXPECT_EQ(AIFindClassRegistration("CAITactics"), AIFindClassRegistration("CAITactics"));
  EXPECT_STREQ(AIFindClassRegistration("CAIP_Army")->GetClassName(), "CAIP_Army");
  EXPECT_EQ(AIFindClassRegistration("CAIE"), nullptr);
  EXPECT_EQ(AIFindClassRegistration("caitactics"), nullptr);
  EXPECT_EQ(AIFindClassRegistration(nullptr), nullptr);
}

// Every class a computer player saves gets a creator with the issue that
// builds it; this list shrinks to the classes that are never read from a
// stream (the ones their owners build: the chat and its lines, the battle
// simulation and its teams, the unsaved helper nodes).
TEST_F(AIClassRegistry, TheClassesStillWithoutACreatorAreTheExpectedOnes) {
  const std::set<std::string> expectedMissing = {
#include "ai/objects/tests/AIClassesWithoutCreator.inc"
  };
  std::set<std::string> missing;
  for (const std::string& name : RegisteredNames()) {
    CVirtualClassType* type = g_VirtualClassTypes.Find(name.c_str());
    ASSERT_NE(type, nullptr) << name;
    if (type->creator == nullptr) missing.insert(name);
  }
  EXPECT_EQ(missing, expectedMissing);
  // Never without a creator: the think nodes a player's think-node chain
  // saves, and the classes this layer builds.
  for (const char* saved : {"CAIThink", "CAITactics", "CAIChain", "CAIChainElement", "CAIClass"})
    EXPECT_EQ(missing.count(saved), 0u) << saved;
}

// A creator asks the stream for its loading player: a stream without one
// is refused with 0x80048811, before anything is read or made.
TEST_F(AIClassRegistry, ACreatorNeedsTheStreamsLoadingPlayer) {
  std::vector<BYTE> bytes(64, 0);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  const DWORD live = static_cast<DWORD>(g_AIObjectChain.count);
  for (PFN_VIRTUALCREATOR creator : {&AICreateFromStream<CAIThink>, &AICreateFromStream<CAITactics>}) {
    try {
      (void)creator(stream);
      ADD_FAILURE() << "no refusal";
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
    }
  }
  EXPECT_EQ(stream.GetRemaining(), 64u);
  EXPECT_EQ(static_cast<DWORD>(g_AIObjectChain.count), live);
}

TEST_F(AIClassRegistry, AClassWithoutItsOwnRecordIsTimedUnderItsBase) {
  // The measures earlier tests' thinks made (none lives in a game here).
  CAIClassRegistration::ReleaseMeasures();
  CMeasure root("AiThink", nullptr, 0);
  AISetThinkMeasure(&root);
  CAIPlayerHolder measures(12, nullptr);
  ASSERT_NE(g_apAIMeasures[eAIMeasureThink], nullptr);
  CAIPlayer& first = NewPlayer(1);
  CAIPlayer& second = NewPlayer(2);
  CAIClassRegistration* tactics = AIFindClassRegistration("CAITactics");
  ASSERT_NE(tactics, nullptr);
  EXPECT_EQ(tactics->GetMeasure(), nullptr);
  auto* unregistered = AINew<CAITestUnregisteredTactic>(&first, &first);
  auto* other = AINew<CAITestModule>(&second, &second, 0u);
  EXPECT_EQ(unregistered->GetAIClassRegistration(), tactics);
  EXPECT_STREQ(unregistered->GetClassName(), "CAITactics_Produce");
  unregistered->Activate();
  other->Activate();
  ThinkAt(first, 3, 99);
  EXPECT_EQ(unregistered->m_dwThinks, 1u);
  CMeasure* made = tactics->GetMeasure();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), g_apAIMeasures[eAIMeasureThink]);
  EXPECT_STREQ(made->GetName(), "CAITactics");
  // Another player's module of the class: the same measure.
  ThinkAt(second, 3, 99);
  EXPECT_EQ(other->m_dwThinks, 1u);
  EXPECT_EQ(tactics->GetMeasure(), made);
  unregistered->Delete();
  other->Delete();
  // Released twice: the second walk finds only null measures.
  CAIClassRegistration::ReleaseMeasures();
  EXPECT_EQ(tactics->GetMeasure(), nullptr);
  CAIClassRegistration::ReleaseMeasures();
  for (CAIClassRegistration* record = CAIClassRegistration::GetFirst(); record != nullptr; record = record->GetNext())
    EXPECT_EQ(record->GetMeasure(), nullptr) << record->GetClassName();
  AISetThinkMeasure(nullptr);
}

TEST_F(AIClassRegistry, AGameWithoutAThinkLeavesEveryMeasureNull) {
  CAIClassRegistration::ReleaseMeasures();
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  module->Activate();
  module->Delete();
  for (CAIClassRegistration* record = CAIClassRegistration::GetFirst(); record != nullptr; record = record->GetNext())
    EXPECT_EQ(record->GetMeasure(), nullptr) << record->GetClassName();
  ReleaseAIGlobals();
  // Without slot 12's "Think" node a think makes no measure either.
  CAIPlayer& alone = NewPlayer(2);
  auto* thinker = AINew<CAITestModule>(&alone, &alone, 0u);
  thinker->Activate();
  ThinkAt(alone, 3, 99);
  EXPECT_EQ(thinker->m_dwThinks, 1u);
  EXPECT_EQ(AIFindClassRegistration("CAITactics")->GetMeasure(), nullptr);
  thinker->Delete();
}

}  // namespace
