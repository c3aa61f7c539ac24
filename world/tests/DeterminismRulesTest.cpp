// The game-mode rules in the determinism scenario: capture the flag with two
// forces (soldiers of the first take the second's flags at once; one carrier
// is lost and its flag goes back to a pole the synchronised stream picks)
// and a super weapon that charges and fires. Run twice from the same start,
// and once more with the rules saved and read back halfway: the same values
// every frame and the same check values at every gathering.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "gameserver/rules/GameRules.h"
#include "gameserver/rules/tests/RulesTestWorld.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

constexpr int kRulesRunFrames = 400;
constexpr int kRulesSaveFrame = 200;

struct SRulesRun {
  std::vector<ULONGLONG> frames;    // per frame: the rules' state folded
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  LONG scores[2] = {0, 0};
  LONG charges = 0;
  int fired = 0;
  int bluePoled = 0;  // blue flags standing on a pole at the end
};

ULONGLONG RulesRunBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

ULONGLONG RulesRunState(CGSCTF& rule, CSuperWeaponControl& weapons) {
  ULONGLONG sum = 0;
  for (int f = 0; f < rule.GetForceCount(); ++f) {
    CGSCTF::CForce& force = *rule.GetForce(f);
    sum = sum * 31 + static_cast<ULONGLONG>(force.iScore);
    for (const CGSCTF::CFlag& flag : force.Flags) {
      sum = sum * 31 + static_cast<ULONGLONG>(flag.iPole + 1) * 7 + flag.ucCarried + flag.dwDropTime;
      if (SEntity* e = flag.Entity.Resolve()) sum = sum * 31 + RulesRunBits(e->fpPos.x) * 3 + RulesRunBits(e->fpPos.y);
    }
  }
  for (int i = 0; i < weapons.GetCount(); ++i)
    sum = sum * 31 + static_cast<ULONGLONG>(weapons.GetAt(i)->GetChargeTimer()) * 5 +
          static_cast<ULONGLONG>(weapons.GetAt(i)->GetCharges());
  return sum;
}

// The rules' records written and read back into new objects, which take
// the old ones' place in the server.
void RulesRunReload(GameServer* server) {
  std::vector<BYTE> bytes = RulesTestSave(*server->m_pCaptureTheFlag);
  const std::vector<BYTE> weaponBytes = RulesTestSave(*server->m_pSuperWeaponControl);
  auto rule = std::make_unique<CGSCTF>();
  auto weapons = std::make_unique<CSuperWeaponControl>();
  EXPECT_EQ(RulesTestLoad(*rule, bytes), 0u);
  EXPECT_EQ(RulesTestLoad(*weapons, weaponBytes), 0u);
  delete server->m_pCaptureTheFlag;
  delete server->m_pSuperWeaponControl;
  server->m_pCaptureTheFlag = rule.release();
  server->m_pSuperWeaponControl = weapons.release();
}

SRulesRun RunRulesScenario(bool reloadHalfway) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  CRulesTestWorldAccess access;
  CRulesTestGrid grid;
  w.Main()->MakeCurrent();
  GetEntityItemRegistry().Reset();
  for (WORD t : {TT_GOLDMINE, TT_FLYER}) {
    w.World().Type(t).EntityItemType = std::make_unique<EntityItemType>();
    w.World().Type(t).EntityItemType->SettleType = 3;
  }
  auto place = [&](WORD type, SHORT x, SHORT y, BYTE owner) {
    SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr,
                                                    0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    if (e != nullptr)
      if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(e)) site->Progress = 100.0f;
    return e;
  };
  for (SHORT y : {10, 30}) place(TT_TOWER, 10, y, 0);
  for (SHORT y : {10, 30, 50}) place(TT_TOWER, 50, y, 1);
  SEntity* lost = place(TT_SOLDIER, 52, 10, 0);
  place(TT_SOLDIER, 52, 30, 0);
  place(TT_BUILDING, 30, 56, 1);
  SEntity* mark = place(TT_SOLDIER, 20, 56, 0);
  SCTFStartParams params = RulesTestCTFParams();
  params.iWinScore = 50;
  params.iPrepareTime = 1;
  params.iGameTime = 60;
  params.iMaxIdleDrop = 2;
  w.Server()->m_pCaptureTheFlag->SwitchOn(params);
  SSuperWeaponParams weapon;
  weapon.iWeaponTypeIndex = TT_BUILDING;
  weapon.iWeaponTypeId = static_cast<LONG>(TestTypeUniqueId(TT_BUILDING));
  weapon.iChargeTime = 2;
  weapon.iMaxCharges = 2;
  weapon.iKind = 1;
  w.Server()->m_pSuperWeaponControl->Add(1, weapon);
  SRulesRun run;
  DWORD lastGathering = 0;
  for (int frame = 0; frame < kRulesRunFrames; ++frame) {
    if (frame == 60 && lost != nullptr) w.World().Manager().ReleaseEntitySlot(lost);
    if (reloadHalfway && frame == kRulesSaveFrame) RulesRunReload(w.Server());
    CSuperWeapon* gun = w.Server()->m_pSuperWeaponControl->Find(1, 1);
    if (frame % 90 == 89 && gun != nullptr && gun->Fire(mark, 0)) ++run.fired;
    grid.Refresh();
    w.Server()->Think();
    run.frames.push_back(RulesRunState(*w.Server()->m_pCaptureTheFlag, *w.Server()->m_pSuperWeaponControl));
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  CGSCTF& rule = *w.Server()->m_pCaptureTheFlag;
  for (int f = 0; f < 2 && f < rule.GetForceCount(); ++f) run.scores[f] = rule.GetForce(f)->iScore;
  if (rule.GetForceCount() > 1)
    for (const CGSCTF::CFlag& flag : rule.GetForce(1)->Flags) run.bluePoled += flag.iPole >= 0 ? 1 : 0;
  if (CSuperWeapon* gun = w.Server()->m_pSuperWeaponControl->Find(1, 1)) run.charges = gun->GetCharges();
  for (WORD t : {TT_GOLDMINE, TT_FLYER}) w.World().Type(t).EntityItemType.reset();
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismRules, FlagsAndASuperWeaponRunTheSameTwiceAndAfterASaveHalfway) {
  const SRulesRun first = RunRulesScenario(false);
  const SRulesRun second = RunRulesScenario(false);
  const SRulesRun reloaded = RunRulesScenario(true);
  ASSERT_EQ(first.frames.size(), static_cast<std::size_t>(kRulesRunFrames));
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.frames, reloaded.frames);
  EXPECT_EQ(first.gathered, reloaded.gathered);
  EXPECT_EQ(first.fired, reloaded.fired);
  // Both blue flags taken at once; the flag of the lost carrier went back
  // to a blue pole.
  EXPECT_EQ(first.scores[0], 2);
  EXPECT_EQ(first.bluePoled, 2);
  EXPECT_EQ(reloaded.bluePoled, first.bluePoled);
  EXPECT_GE(first.fired, 2);
  // Pinned.
  ASSERT_FALSE(first.gathered.empty());
  EXPECT_EQ(first.frames.back(), 16560755506792615925ull);
  EXPECT_EQ(first.gathered.back(), 31762481594ull);
  EXPECT_EQ(first.scores[1], 0);
  EXPECT_EQ(first.charges, 1);
  EXPECT_EQ(first.fired, 4);
}

}  // namespace
