// The drop control: its first think's draws and the plane-shift intruders
// they start, the composition bound to the main base's defence army, the
// wait for that army, a loaded control that starts none, and its record.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AISettings.h"
#include "ai/army/AITacticsDropControl.h"
#include "ai/army/AITacticsPlaneShift.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "ai/tactics/AIBaseDefend.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/server/SyncRand.h"

namespace {

using CControl = CAITactics_DropControl;
using CShift = CAITactics_PlaneShift;

// Predicts what a drop control's first think will draw from the player's random stream, then runs
// the think and compares the plane-shift intruders it started. Defence() supplies the army without
// which the control does nothing, Expected() makes the prediction and rewinds the stream, and
// Intruders() reads the result out of the player's think list. Expected() has to run before
// Think(), from the same stream position. The record test works on the saved bytes, counting
// offsets back from their end.
class AIDropControl : public AICampaignTest {
 protected:
  // The base class has already set up the player, so a base list it may hold is deleted before the
  // fixture's own takes its place. Defence() adds its base to this list.
  void SetUp() override {
    AICampaignTest::SetUp();
    m_pBases = AINew<CAIP_BaseList>(m_pPlayer, m_pPlayer);
    if (m_pPlayer->m_pBaseList != nullptr) m_pPlayer->m_pBaseList->Delete();
    m_pPlayer->m_pBaseList = m_pBases;
  }
  // The main base and its defence tactic with an army.
  CAIP_Army* Defence() {
    CAIP_Base* base = m_pBases->CreateBase("Main", Pos(10, 10), 0);
    CAIP_Army* army = AIGetMilitary(m_pPlayer)->CreateArmy("Defend");
    Keep(AINew<CAITactics_Army_BaseDefend1>(&Player(), &Player(), army, base));
    return army;
  }
  // The plane-shift intruders of the player, in think order.
  std::vector<CShift*> Intruders() {
    // An intruder counts as started when it hangs in the player's think list. The order found is
    // compared index by index with the order of the draws.
    std::vector<CShift*> found;
    for (_VElement* element = Player().GetThinkNodes()->head; element != nullptr; element = element->next)
      if (auto* shift = dynamic_cast<CShift*>(element)) found.push_back(shift);
    return found;
  }
  // The draws the first think makes, on a copy of the stream: the first
  // decides, the times follow.
  struct SDraws {
    float first = 0.0f;
    std::vector<DWORD> times;
    DWORD pointer = 0;
  };
  // Makes the same calls in the same order as the think must, since each draw moves the stream. A
  // first draw of 30 gives two times, one of 70 gives one. The seconds are scaled to milliseconds,
  // so 840 becomes 840000. The whole stream is put back before returning, which leaves the think
  // the same numbers.
  SDraws Expected() {
    const CSyncRand kept = *Player().GetRandomStream();
    SDraws draws;
    draws.first = Player().RandomFloat(0.0f, 100.0f);
    if (draws.first < 50.0f) draws.times.push_back(static_cast<DWORD>(Player().RandomFloat(840.0f, 1200.0f) * 1000.0f));
    draws.times.push_back(static_cast<DWORD>(Player().RandomFloat(1080.0f, 1560.0f) * 1000.0f));
    draws.pointer = Player().GetRandomStream()->m_dwPointer;
    *Player().GetRandomStream() = kept;
    return draws;
  }
  CAIP_BaseList* m_pBases = nullptr;
};

TEST_F(AIDropControl, TheFirstThinkStartsTheSecondIntruderAlwaysAndTheFirstBelowFifty) {
  CAIP_Army* defence = Defence();
  ASSERT_EQ(AIGetMilitary(m_pPlayer)->GetMainBaseDefence(), defence);
  CAIP_Settings* settings = AIGetSettings(&Player());
  // The predicted times carry no factor, so the setting is put at 1 for the comparison.
  if (settings != nullptr) settings->m_fTimeFactor = 1.0f;
  // Seeds of both kinds.
  bool seenOne = false;
  bool seenTwo = false;
  for (DWORD seed = 0; seed < 40 && !(seenOne && seenTwo); ++seed) {
    // The seed is a start position in the stream; the remainder keeps it below the stream's count.
    Player().GetRandomStream()->m_dwPointer = seed % Player().GetRandomStream()->m_dwCount;
    const SDraws draws = Expected();
    // A kind already covered is skipped. Nothing has to be undone, as Expected() restored the
    // stream.
    if ((draws.times.size() == 2 && seenTwo) || (draws.times.size() == 1 && seenOne)) continue;
    (draws.times.size() == 2 ? seenTwo : seenOne) = true;
    SCOPED_TRACE(seed);
    auto* control = Keep(AINew<CControl>(&Player(), &Player()));
    control->Think();
    EXPECT_EQ(control->m_bInitialised, 1);
    // An equal position shows that the think drew as often as predicted, with no extra draw.
    EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, draws.pointer);
    const std::vector<CShift*> made = Intruders();
    ASSERT_EQ(made.size(), draws.times.size());
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->m_dwActivationTime, draws.times[i]);
      EXPECT_EQ(made[i]->m_Token.GetFlags(), 0u);
    }
    // The last intruder is the one started for either first draw: 1080 to 1560 seconds, in
    // milliseconds.
    EXPECT_GE(made.back()->m_dwActivationTime, 1080000u);
    EXPECT_LT(made.back()->m_dwActivationTime, 1560000u);
    // The composition is bound to the defence army and never started.
    ASSERT_NE(control->GetComposition(), nullptr);
    EXPECT_EQ(control->GetComposition()->GetArmy(), defence);
    EXPECT_FALSE(control->GetComposition()->IsRegistered());
    EXPECT_EQ(control->GetComposition()->m_Queue.dwOptions, CControl::kCompositionFlags);
    // Later thinks draw nothing and start none.
    const DWORD after = Player().GetRandomStream()->m_dwPointer;
    control->Think();
    EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, after);
    EXPECT_EQ(Intruders().size(), made.size());
    // The next seed counts the whole think list again, so this round's intruders must be gone by
    // then.
    for (CShift* shift : made) shift->Delete();
    control->Delete();
  }
  // Without both kinds among the 40 seeds one branch would have gone untested.
  EXPECT_TRUE(seenOne);
  EXPECT_TRUE(seenTwo);
}

TEST_F(AIDropControl, WithoutADefenceArmyNothingStartsUntilAThinkFindsOne) {
  auto* control = Keep(AINew<CControl>(&Player(), &Player()));
  const DWORD before = Player().GetRandomStream()->m_dwPointer;
  control->Think();
  EXPECT_EQ(control->m_bInitialised, 0);
  EXPECT_EQ(control->GetComposition(), nullptr);
  // The draws wait for the army too, so a control that is still waiting does not shift the random
  // stream for others.
  EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, before);
  EXPECT_TRUE(Intruders().empty());
  Defence();
  control->Think();
  EXPECT_EQ(control->m_bInitialised, 1);
  EXPECT_FALSE(Intruders().empty());
  for (CShift* shift : Intruders()) shift->Delete();
}

TEST_F(AIDropControl, ALoadedInitialisedControlStartsNoneAndItsTimesAreTwentyZeroBytes) {
  Defence();
  auto* control = AINew<CControl>(&Player(), &Player());
  control->m_bInitialised = 1;
  const std::vector<BYTE> bytes = SaveState(*control);
  control->Delete();
  // From the end: the drop's id (4), the composition's (4), the byte (1)
  // and the five times.
  ASSERT_GE(bytes.size(), 29u);
  // 29 is 20 bytes of times, 1 byte for the initialised state and 4 for each of the two ids.
  const size_t times = bytes.size() - 29;
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + static_cast<long>(times), bytes.begin() + static_cast<long>(times + 20)),
            std::vector<BYTE>(20, 0));
  EXPECT_EQ(bytes[times + 20], 1);
  CControl* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  const DWORD before = Player().GetRandomStream()->m_dwPointer;
  loaded->Think();
  EXPECT_TRUE(Intruders().empty());
  EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, before);
  // The saved control had not thought yet, so this composition was made by the loaded one's think:
  // being initialised skips the intruders but not the composition.
  ASSERT_NE(loaded->GetComposition(), nullptr);
  loaded->Delete();
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"initialised 2",
       [&] {
         std::vector<BYTE> changed = bytes;
         changed[times + 20] = 2;
         return changed;
       }(),
       XXX_E_BADFORMAT},
      {"ends in the times", std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(times + 10)),
       XXX_E_STREAMREAD},
  };
  // A refused load may still hand back an object, which is deleted here so that it does not reach
  // the next case.
  for (const auto& c : cases) {
    CControl* read = nullptr;
    EXPECT_EQ(LoadState(c.bytes, &read), c.code) << c.what;
    if (read != nullptr) read->Delete();
  }
}

}  // namespace
