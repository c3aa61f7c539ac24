/*
 * Drives super weapons through charging, firing, tracking and saving. The control holds the list
 * of weapons and hands out pointers to them; each Think adds 33 ms to a weapon's timer while its
 * player has a finished weapon building, and Fire spends a charge. Charges are mirrored in two
 * places, per player and weapon type and per building, which the tests compare with the weapon
 * itself. Saved data is checked against records built by hand, byte by byte, including cut and
 * out-of-range ones. The last tests cover the building stores, which are saved separately behind
 * the list and must be read after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/rules/GameRules.h"
#include "gameserver/rules/tests/RulesTestWorld.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Copies the four bytes in the machine's own order and checks no bounds; the caller keeps at + 4
// within the vector.
void SuperWeaponTestPutLong(std::vector<BYTE>& bytes, std::size_t at, LONG value) { std::memcpy(bytes.data() + at, &value, 4); }

struct SuperWeaponsTest : ::testing::Test {
  SuperWeaponsTest() {
    // The item types: the weapon's lasting item and its firing item.
    for (WORD t : {TT_GOLDMINE, TT_TREE}) {
      w.World().Type(t).EntityItemType = std::make_unique<EntityItemType>();
      w.World().Type(t).EntityItemType->SettleType = 3;
    }
    // Emptied once the records are in place, so that no entry from an earlier test's types stands
    // for them.
    GetEntityItemRegistry().Reset();
  }
  ~SuperWeaponsTest() override {
    // Type triggers are held statically and were made from the item records, so they are released
    // while those records still exist.
    CAOnTrigger::ReleaseTypeTriggers();
    for (WORD t : {TT_GOLDMINE, TT_TREE}) w.World().Type(t).EntityItemType.reset();
  }
  // Times are given in seconds while the weapon's timer counts milliseconds: an initial time of 10
  // starts the timer at 10000. The kind is 7 throughout unless a test changes it.
  static SSuperWeaponParams Params(LONG initialTime, LONG chargeTime, LONG initialCharges, LONG maxCharges) {
    SSuperWeaponParams p;
    p.iWeaponTypeIndex = TT_BUILDING;
    p.iWeaponTypeId = static_cast<LONG>(TestTypeUniqueId(TT_BUILDING));
    p.iInitialChargeTime = initialTime;
    p.iChargeTime = chargeTime;
    p.iInitialCharges = initialCharges;
    p.iMaxCharges = maxCharges;
    p.iKind = 7;
    return p;
  }
  SEntity* Building(BYTE owner = 1) {
    SEntity* b = w.Spawn(TT_BUILDING, 10, 10, owner);
    // A building under construction does not count as a weapon building, so the site is completed
    // at once; without this nothing would charge.
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(b)) site->Progress = 100.0f;
    return b;
  }
  static void Frames(CSuperWeapon* weapon, int n) {
    for (int i = 0; i < n; ++i) weapon->Think();
  }

  CAttributeTestWorld w;
  CSuperWeaponControl control;
};

// 60 s less the initial 10 s leave 50000 ms. 1515 frames of 33 ms bring the timer to 59995, just
// short, and the 1516th to 60028. At the maximum the timer is neither reset nor advanced, so it
// still reads 60028 after 100 more frames.
TEST_F(SuperWeaponsTest, TheFirstChargeComesOnThe1516thFrameAndTheFullTimerStays) {
  SEntity* building = Building();
  CSuperWeapon* weapon = control.Add(1, Params(10, 60, 0, 1));
  EXPECT_EQ(weapon->GetChargeTimer(), 10000);
  EXPECT_TRUE(weapon->GetBuildingId().SameEntity(building->Id));
  Frames(weapon, 1515);
  EXPECT_EQ(weapon->GetCharges(), 0);
  EXPECT_EQ(weapon->GetChargeTimer(), 10000 + 1515 * 33);
  Frames(weapon, 1);
  EXPECT_EQ(weapon->GetCharges(), 1);
  EXPECT_EQ(weapon->GetChargeTimer(), 10000 + 1516 * 33);
  Frames(weapon, 100);
  EXPECT_EQ(weapon->GetCharges(), 1);
  EXPECT_EQ(weapon->GetChargeTimer(), 10000 + 1516 * 33);
  // The panel's values: the player's weapon type and the building.
  const SSuperWeaponShell* shell = control.GetShell(1, TT_BUILDING);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->iMaxCharges, 1);
  EXPECT_EQ(shell->iCharges, 1);
  EXPECT_EQ(shell->iKind, 7);
  const SSuperWeaponBuildingCharges* counts = control.GetBuildingCharges(building->Id);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->iMaxCharges, 1);
  EXPECT_EQ(counts->iCharges, 1);
}

TEST_F(SuperWeaponsTest, BelowTheMaximumTheTimerStartsAgainAfterACharge) {
  Building();
  CSuperWeapon* weapon = control.Add(1, Params(0, 1, 0, 3));
  // 1,000 ms: the 31st frame reaches 1,023.
  Frames(weapon, 30);
  EXPECT_EQ(weapon->GetCharges(), 0);
  Frames(weapon, 1);
  EXPECT_EQ(weapon->GetCharges(), 1);
  // The timer restarts at 0 and not at 23: what the last frame went beyond the 1000 ms is dropped.
  EXPECT_EQ(weapon->GetChargeTimer(), 0);
}

// The first shot leaves the maximum of 2 and begins a new charge from 0. The second is fired while
// that charge is under way, at 3 x 33 = 99 ms, and must not throw the progress away.
TEST_F(SuperWeaponsTest, FiringAtTheMaximumRestartsTheTimerAndBelowItKeepsIt) {
  SEntity* building = Building();
  CSuperWeapon* weapon = control.Add(1, Params(5, 60, 2, 2));
  ASSERT_EQ(weapon->GetCharges(), 2);
  SEntity* target = w.Spawn(TT_SOLDIER, 20, 20, 2);
  EXPECT_TRUE(weapon->Fire(target, 4));
  EXPECT_EQ(weapon->GetCharges(), 1);
  EXPECT_EQ(weapon->GetChargeTimer(), 0);
  EXPECT_TRUE(weapon->GetTargetId().SameEntity(target->Id));
  EXPECT_EQ(weapon->GetTargetNumber(), 4);
  Frames(weapon, 3);
  EXPECT_EQ(weapon->GetChargeTimer(), 99);
  EXPECT_TRUE(weapon->Fire(target, 5));
  EXPECT_EQ(weapon->GetCharges(), 0);
  EXPECT_EQ(weapon->GetChargeTimer(), 99);
  EXPECT_EQ(control.GetShell(1, TT_BUILDING)->iCharges, 0);
  EXPECT_EQ(control.GetBuildingCharges(building->Id)->iCharges, 0);
  // Without a charge nothing is spent.
  EXPECT_FALSE(weapon->Fire(target, 6));
  EXPECT_EQ(weapon->GetCharges(), 0);
  // The refused shot was to carry number 6; the 5 of the last successful one shows that the target
  // data is untouched as well.
  EXPECT_EQ(weapon->GetTargetNumber(), 5);
  EXPECT_EQ(control.GetShell(1, TT_BUILDING)->iCharges, 0);
}

// The lasting item is put on the building as soon as the weapon is added, the firing item only
// when a shot is made.
TEST_F(SuperWeaponsTest, TheBuildingAndTheFiringBuildingGetTheirItemTriggers) {
  SSuperWeaponParams p = Params(0, 60, 1, 1);
  p.iItemTypeIndex = TT_GOLDMINE;
  p.iItemTypeId = static_cast<LONG>(TestTypeUniqueId(TT_GOLDMINE));
  p.iFireItemTypeIndex = TT_TREE;
  p.iFireItemTypeId = static_cast<LONG>(TestTypeUniqueId(TT_TREE));
  SEntity* building = Building();
  CSuperWeapon* weapon = control.Add(1, p);
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(building, TestTypeUniqueId(TT_GOLDMINE)), nullptr);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(building, TestTypeUniqueId(TT_TREE)), nullptr);
  ASSERT_TRUE(weapon->Fire(w.Spawn(TT_SOLDIER, 20, 20, 2), 1));
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(building, TestTypeUniqueId(TT_TREE)), nullptr);
}

TEST_F(SuperWeaponsTest, WithoutAWeaponBuildingNothingChargesUntilOneExists) {
  Building(2);  // another player's building does not count
  CSuperWeapon* weapon = control.Add(1, Params(10, 60, 0, 1));
  EXPECT_EQ(weapon->FindBuilding(), nullptr);
  Frames(weapon, 2000);
  // 2000 frames would be 66000 ms, more than the whole charge, but without a building the timer
  // keeps its initial value.
  EXPECT_EQ(weapon->GetChargeTimer(), 10000);
  EXPECT_EQ(weapon->GetCharges(), 0);
  SEntity* building = Building();
  Frames(weapon, 1);
  // The same Think that finds the new building already charges, so one frame gives 10000 + 33.
  EXPECT_EQ(weapon->GetChargeTimer(), 10033);
  EXPECT_TRUE(weapon->GetBuildingId().SameEntity(building->Id));
  ASSERT_NE(control.GetBuildingCharges(building->Id), nullptr);
  EXPECT_EQ(control.GetBuildingCharges(building->Id)->iMaxCharges, 1);
  // The building goes: charging stops again.
  w.World().Manager().ReleaseEntitySlot(building);
  Frames(weapon, 10);
  // Losing the building pauses the charge and keeps the progress; the timer does not go back to
  // its start.
  EXPECT_EQ(weapon->GetChargeTimer(), 10033);
}

TEST_F(SuperWeaponsTest, AnUnfinishedBuildingIsNoWeaponBuilding) {
  SEntity* site = w.Spawn(TT_BUILDING, 10, 10, 1);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  if (part == nullptr) GTEST_SKIP() << "the test building has no OnBuild part";
  part->Progress = 50.0f;
  CSuperWeapon* weapon = control.Add(1, Params(10, 60, 0, 1));
  EXPECT_EQ(weapon->FindBuilding(), nullptr);
  part->Progress = 100.0f;
  EXPECT_EQ(weapon->FindBuilding(), site);
}

// 15 s of 60 s make 0.25. A charge time of 0 would mean a division by zero and is answered as
// full, even though the initial time is 3. No building is needed for either value.
TEST_F(SuperWeaponsTest, ProgressIsTheTimerOverTheChargeTimeAndFullWithoutAChargeTime) {
  CSuperWeapon* weapon = control.Add(1, Params(15, 60, 0, 1));
  EXPECT_FLOAT_EQ(weapon->GetProgress(), 0.25f);
  CSuperWeapon* instant = control.Add(1, Params(3, 0, 0, 1));
  EXPECT_EQ(instant->GetProgress(), 1.0f);
}

// Two weapons of kind 7 belong to player 1 and the one added first is found, so the order of the
// list matters.
TEST_F(SuperWeaponsTest, FindAnswersThePlayersFirstWeaponOfTheKind) {
  SSuperWeaponParams other = Params(0, 1, 0, 1);
  other.iKind = 9;
  CSuperWeapon* first = control.Add(1, Params(0, 1, 0, 1));
  control.Add(1, Params(0, 1, 0, 1));
  CSuperWeapon* nine = control.Add(1, other);
  EXPECT_EQ(control.Find(1, 7), first);
  EXPECT_EQ(control.Find(1, 9), nine);
  EXPECT_EQ(control.Find(2, 7), nullptr);
  EXPECT_EQ(control.GetCount(), 3);
}

TEST_F(SuperWeaponsTest, TrackingDropsATargetThatIsAttackedUnderAnotherNumber) {
  Building();
  SSuperWeaponParams p = Params(0, 60, 1, 1);
  // With tracking on, Think compares the number given to Fire with the target's attack counter and
  // lets the target go when they differ.
  p.dwTracking = 1;
  CSuperWeapon* weapon = control.Add(1, p);
  SEntity* target = w.Spawn(TT_SOLDIER, 20, 20, 2);
  // The target's attack counter is 0.
  ASSERT_TRUE(weapon->Fire(target, 0));
  weapon->Think();
  EXPECT_TRUE(weapon->GetTargetId().SameEntity(target->Id));
  // Number 3 against a counter of 0 is the mismatch; the first weapon, fired with 0, kept the same
  // target above.
  ASSERT_TRUE(control.Add(1, p)->Fire(target, 3));
  CSuperWeapon* second = control.GetAt(1);
  second->Think();
  EXPECT_EQ(second->GetTargetId().wId, 0);
}

TEST_F(SuperWeaponsTest, TrackingWithoutAWeaponBuildingStopsTheTargetAndDropsIt) {
  SEntity* building = Building();
  SSuperWeaponParams p = Params(0, 60, 1, 1);
  p.dwTracking = 1;
  CSuperWeapon* weapon = control.Add(1, p);
  SEntity* target = w.Spawn(TT_SOLDIER, 20, 20, 2);
  ASSERT_TRUE(weapon->Fire(target, 0));
  w.World().Manager().ReleaseEntitySlot(building);
  weapon->Think();
  EXPECT_EQ(weapon->GetTargetId().wId, 0);
  // Firing at the maximum of 1 set the timer to 0, and without a building the Think adds nothing
  // to it.
  EXPECT_EQ(weapon->GetChargeTimer(), 0);
}

// The record of one weapon, made by hand from its layout.
std::vector<BYTE> SuperWeaponTestFixture() {
  // A four-byte count comes first, then the record: parameters from offset 12, the player at 72,
  // the numbers from 76, two raw ids at 88 and 96 and the same two in saved form at 104 and 112.
  // Starting from zeros leaves the gaps and ids empty, as a save of this weapon writes them.
  std::vector<BYTE> bytes(4 + kSuperWeaponSavedSize, 0);
  bytes[0] = 1;  // one weapon
  const std::size_t r = 4;
  // Entries 7, 8 and 9 are the charge time, the initial charges and the maximum charges, at 12 +
  // 28, 12 + 32 and 12 + 36 in the record. The tests of bad values write to these offsets.
  const LONG params[15] = {TT_BUILDING, 1008, 0, 0, 0, 0, 10, 60, 0, 3, 7, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) SuperWeaponTestPutLong(bytes, r + 12 + 4 * i, params[i]);
  bytes[r + 72] = 1;            // player
  SuperWeaponTestPutLong(bytes, r + 76, 2);    // charges
  SuperWeaponTestPutLong(bytes, r + 80, 500);  // charge timer
  SuperWeaponTestPutLong(bytes, r + 84, 11);   // target number
  // Raw ids at 88 and 96 stay empty; the saved ids behind the record too.
  return bytes;
}

TEST_F(SuperWeaponsTest, AHandMadeRecordReadsAndWritesAgainByteForByte) {
  // The fixture spells the type id as a number, so a change to the test world's types ends the
  // test here and not in a puzzling byte comparison.
  ASSERT_EQ(TestTypeUniqueId(TT_BUILDING), 1008u);
  const std::vector<BYTE> fixture = SuperWeaponTestFixture();
  ASSERT_EQ(RulesTestLoad(control, fixture), 0u);
  ASSERT_EQ(control.GetCount(), 1);
  CSuperWeapon* weapon = control.GetAt(0);
  EXPECT_EQ(weapon->GetPlayer(), 1);
  EXPECT_EQ(weapon->GetCharges(), 2);
  EXPECT_EQ(weapon->GetChargeTimer(), 500);
  EXPECT_EQ(weapon->GetTargetNumber(), 11);
  EXPECT_EQ(weapon->GetParams().iChargeTime, 60);
  EXPECT_EQ(weapon->GetParams().iMaxCharges, 3);
  // The weapon has no building in this world, so the ids stay empty and the bytes can match
  // exactly.
  EXPECT_EQ(RulesTestSave(control), fixture);
}

// The saved target begins at 112, with its slot in bytes 2 and 3 and its unique number from byte
// 4. An id that matches no entity is no error: the weapon loads without a target, and the next
// save writes the empty id again.
TEST_F(SuperWeaponsTest, ASavedIdOfNoRecordReadsAsNone) {
  std::vector<BYTE> bytes = SuperWeaponTestFixture();
  // The saved target names slot 0xFE00 with unique number 9.
  bytes[4 + 112 + 3] = 0xFE;
  bytes[4 + 112 + 4] = 9;
  ASSERT_EQ(RulesTestLoad(control, bytes), 0u);
  EXPECT_EQ(control.GetAt(0)->GetTargetId().wId, 0);
  EXPECT_EQ(control.GetAt(0)->GetTargetId().uqId, 0u);
  EXPECT_EQ(RulesTestSave(control), SuperWeaponTestFixture());
}

TEST_F(SuperWeaponsTest, TheRecordWithItsIdsRoundTripsAndRestoresTheCounts) {
  SEntity* building = Building();
  CSuperWeapon* weapon = control.Add(1, Params(10, 60, 1, 3));
  ASSERT_TRUE(weapon->Fire(w.Spawn(TT_SOLDIER, 20, 20, 2), 8));
  // The shot was fired with 1 of 3 charges, so the timer went on from 10000 and now stands at
  // 10000 + 40 x 33 = 11320, a value that is neither a start nor a full charge.
  Frames(weapon, 40);
  const std::vector<BYTE> bytes = RulesTestSave(control);
  ASSERT_EQ(bytes.size(), 4 + kSuperWeaponSavedSize);
  // The building's id as held, then in its saved form behind the record.
  EXPECT_EQ(bytes[4 + 88 + 2] | (bytes[4 + 88 + 3] << 8), building->Id.wId);
  EXPECT_EQ(bytes[4 + 104 + 2] | (bytes[4 + 104 + 3] << 8), building->Id.wId);
  CSuperWeaponControl loaded;
  ASSERT_EQ(RulesTestLoad(loaded, bytes), 0u);
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.GetAt(0)->GetChargeTimer(), weapon->GetChargeTimer());
  EXPECT_EQ(loaded.GetAt(0)->GetCharges(), 0);
  EXPECT_TRUE(loaded.GetAt(0)->GetBuildingId().SameEntity(building->Id));
  // The per-type and per-building counts belong to the control that loads, which started empty;
  // reading the list has to rebuild them from the weapon.
  ASSERT_NE(loaded.GetShell(1, TT_BUILDING), nullptr);
  EXPECT_EQ(loaded.GetShell(1, TT_BUILDING)->iMaxCharges, 3);
  EXPECT_EQ(loaded.GetShell(1, TT_BUILDING)->iCharges, 0);
  ASSERT_NE(loaded.GetBuildingCharges(building->Id), nullptr);
  EXPECT_EQ(loaded.GetBuildingCharges(building->Id)->iMaxCharges, 3);
  EXPECT_EQ(RulesTestSave(loaded), bytes);
}

TEST_F(SuperWeaponsTest, CutAndCorruptRecordsGiveTheirCodesAndKeepTheList) {
  control.Add(1, Params(0, 5, 0, 1));
  const std::vector<BYTE> held = RulesTestSave(control);
  const std::vector<BYTE> fixture = SuperWeaponTestFixture();
  // Each length short of the whole is tried, from no bytes at all to one byte missing, so a cut
  // inside a field and one between fields give the same code.
  for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(RulesTestLoad(control, std::vector<BYTE>(fixture.begin(), fixture.begin() + cut)), XXX_E_STREAMREAD);
  }
  // Offsets count from the start of the data, so the 4 in front is the weapon count. The last case
  // is one second too long; 2,000,000 s are 2,000,000,000 ms, which still fits a LONG.
  struct SBad {
    std::size_t at;
    LONG value;
  };
  // Player 15, a timer below 0, a timer past the charge time and a frame,
  // a charge time past the limit.
  for (const SBad& bad : {SBad{4 + 72, 15}, SBad{4 + 80, -1}, SBad{4 + 80, 60033 + 1}, SBad{4 + 12 + 28, 2000001}}) {
    SCOPED_TRACE(bad.at);
    std::vector<BYTE> bytes = fixture;
    // The player is a single byte, unlike the other values, so only that byte is changed.
    if (bad.at == 4 + 72)
      bytes[bad.at] = static_cast<BYTE>(bad.value);
    else
      SuperWeaponTestPutLong(bytes, bad.at, bad.value);
    EXPECT_EQ(RulesTestLoad(control, bytes), XXX_E_BADFORMAT);
  }
  // At the limits the record is taken.
  std::vector<BYTE> longest = fixture;
  // 60 x 1000 + 33: a full timer may stand up to one frame past the charge time, as in the first
  // test, where it rests at 60028. A stricter bound would refuse the save of a fully charged
  // weapon.
  SuperWeaponTestPutLong(longest, 4 + 80, 60033);
  EXPECT_EQ(RulesTestLoad(control, longest), 0u);
  // A count the bytes cannot hold.
  std::vector<BYTE> many = fixture;
  // The count now promises a second weapon, and reading it runs out of bytes.
  many[0] = 2;
  EXPECT_EQ(RulesTestLoad(control, many), XXX_E_STREAMREAD);
  // The count's limit, 16,000, comes before the bytes: 16,000 with one
  // record is cut, 16,001 is past the limit.
  for (const DWORD count : {16000u, 16001u}) {
    std::vector<BYTE> counted = fixture;
    std::memcpy(counted.data(), &count, 4);
    EXPECT_EQ(RulesTestLoad(control, counted), count == 16000u ? XXX_E_STREAMREAD : XXX_E_BADFORMAT) << count;
  }
  // Charges from 0 to the larger of the initial and the maximum charges,
  // each of those from 0 to 100,000 (the fixture: 0 initial, 3 at most).
  const struct {
    const char* what;
    std::size_t at;
    LONG value;
    DWORD code;
  } charges[] = {
      {"charges -1", 4 + 76, -1, XXX_E_BADFORMAT},
      {"charges 0", 4 + 76, 0, 0u},
      {"charges at the maximum", 4 + 76, 3, 0u},
      {"charges past the maximum", 4 + 76, 4, XXX_E_BADFORMAT},
      {"maximum charges -1", 4 + 12 + 36, -1, XXX_E_BADFORMAT},
      {"maximum charges 100,000", 4 + 12 + 36, 100000, 0u},
      {"maximum charges 100,001", 4 + 12 + 36, 100001, XXX_E_BADFORMAT},
      {"initial charges -1", 4 + 12 + 32, -1, XXX_E_BADFORMAT},
      {"initial charges 100,000", 4 + 12 + 32, 100000, 0u},
      {"initial charges 100,001", 4 + 12 + 32, 100001, XXX_E_BADFORMAT},
  };
  for (const auto& c : charges) {
    SCOPED_TRACE(c.what);
    // Each case starts from a record that is known to load, so the code can only come from the one
    // value changed.
    std::vector<BYTE> bytes = longest;
    SuperWeaponTestPutLong(bytes, c.at, c.value);
    EXPECT_EQ(RulesTestLoad(control, bytes), c.code);
  }
  // Initial charges above the maximum allow charges up to them.
  std::vector<BYTE> stocked = longest;
  // Initial charges of 5 lie above the maximum of 3, so the larger, 5, is the bound: 5 charges
  // load and 6 do not.
  SuperWeaponTestPutLong(stocked, 4 + 12 + 32, 5);
  SuperWeaponTestPutLong(stocked, 4 + 76, 5);
  EXPECT_EQ(RulesTestLoad(control, stocked), 0u);
  SuperWeaponTestPutLong(stocked, 4 + 76, 6);
  EXPECT_EQ(RulesTestLoad(control, stocked), XXX_E_BADFORMAT);
  ASSERT_EQ(RulesTestLoad(control, longest), 0u);
  // The failed reads left the list of the last good one.
  ASSERT_EQ(control.GetCount(), 1);
  EXPECT_EQ(control.GetAt(0)->GetChargeTimer(), 60033);
  EXPECT_EQ(RulesTestLoad(control, held), 0u);
  EXPECT_EQ(control.GetAt(0)->GetParams().iChargeTime, 5);
}

TEST_F(SuperWeaponsTest, TheServerStepsAndSavesItsWeapons) {
  Building();
  CSuperWeapon* weapon = w.Server()->m_pSuperWeaponControl->Add(1, Params(0, 60, 0, 1));
  w.Server()->Think();
  w.Server()->Think();
  // Two steps of the server are two frames for its weapons, 2 x 33 ms.
  EXPECT_EQ(weapon->GetChargeTimer(), 66);
}

// A game loaded again gives the weapon type and the building the weapon's
// item once: the building has it from its own record, the type from the
// first time, and new buildings of the type take one copy.
TEST_F(SuperWeaponsTest, AReloadedWeaponGivesItsItemTriggerOnlyOnce) {
  SSuperWeaponParams p = Params(0, 60, 0, 1);
  p.iItemTypeIndex = TT_GOLDMINE;
  p.iItemTypeId = static_cast<LONG>(TestTypeUniqueId(TT_GOLDMINE));
  SEntity* building = Building();
  control.Add(1, p);
  const DWORD item = TestTypeUniqueId(TT_GOLDMINE);
  ASSERT_EQ(g_pCAOnTrigger->CountEntityTriggers(building, item), 1);
  // The item hangs on the player's own form of the type, which is why the type is looked up by
  // player.
  const SEntityType* type = GetPlayerEntityType(TT_BUILDING, 1);
  ASSERT_NE(CAOnTrigger::FindTypeTrigger(type, item), nullptr);
  const std::vector<BYTE> bytes = RulesTestSave(control);
  // The triggers on the building and on the type live outside the control, so each load meets the
  // ones already there and has to recognise them.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    CSuperWeaponControl loaded;
    ASSERT_EQ(RulesTestLoad(loaded, bytes), 0u);
    EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(building, item), 1);
  }
  // A second weapon of the same type does not add another either.
  control.Add(1, p);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(building, item), 1);
  SEntity* next = Building();
  // The new building takes its trigger from the type. Had the loads or the second weapon added to
  // the type again, it would count more than one here.
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(next, item), 1);
}

TEST_F(SuperWeaponsTest, TheIconIsThePictureOfTheWeaponTypesButton) {
  SEntityType& global = w.World().Type(TT_BUILDING);
  ASSERT_NE(global.OnBuildShell, nullptr);
  const LONG kept = global.OnBuildShell->EntityCommandButton.iImageIndexNormal;
  global.OnBuildShell->EntityCommandButton.iImageIndexNormal = 42;
  CSuperWeapon* weapon = control.Add(1, Params(0, 60, 0, 1));
  EXPECT_EQ(weapon->GetIcon(), 42);
  CSuperWeaponControl loaded;
  ASSERT_EQ(RulesTestLoad(loaded, RulesTestSave(control)), 0u);
  EXPECT_EQ(loaded.GetAt(0)->GetIcon(), 42);
  // Put back before the last check, which needs no picture: a weapon type index of 0 names no type
  // and gives icon 0.
  global.OnBuildShell->EntityCommandButton.iImageIndexNormal = kept;
  SSuperWeaponParams none = Params(0, 60, 0, 1);
  none.iWeaponTypeIndex = 0;
  EXPECT_EQ(control.Add(1, none)->GetIcon(), 0);
}

// The research adds the player's weapon to the server's list (not while a
// game is loaded); the spell spends a charge of the caster's player's
// weapon of its kind, with the caster as the target.
TEST_F(SuperWeaponsTest, TheResearchAddsAWeaponAndTheSpellLaunchesIt) {
  Building();
  CSuperWeaponControl& list = *w.Server()->m_pSuperWeaponControl;
  // A global flag, cleared again right after the call; left set, it would make the later calls
  // answer null as well.
  g_bLoadingGameState = true;
  EXPECT_EQ(SuperWeaponResearchComplete(1, Params(0, 60, 1, 1)), nullptr);
  g_bLoadingGameState = false;
  EXPECT_EQ(list.GetCount(), 0);
  // The slot count is the first number past the last valid player.
  EXPECT_EQ(SuperWeaponResearchComplete(kPlayerSlotCount, Params(0, 60, 1, 1)), nullptr);
  CSuperWeapon* weapon = SuperWeaponResearchComplete(1, Params(0, 60, 1, 1));
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(weapon->GetPlayer(), 1);
  SEntity* stranger = w.Spawn(TT_SOLDIER, 20, 20, 2);
  SEntity* caster = w.Spawn(TT_SOLDIER, 21, 20, 1);
  // Another player's caster, or another kind, finds no weapon.
  EXPECT_FALSE(LaunchSuperWeapon(stranger, 7, 5));
  EXPECT_FALSE(LaunchSuperWeapon(caster, 8, 5));
  // Neither refused launch may cost a charge, or the valid one below would find none.
  EXPECT_EQ(weapon->GetCharges(), 1);
  EXPECT_TRUE(LaunchSuperWeapon(caster, 7, 5));
  EXPECT_EQ(weapon->GetCharges(), 0);
  EXPECT_TRUE(weapon->GetTargetId().SameEntity(caster->Id));
  EXPECT_EQ(weapon->GetTargetNumber(), 5);
  // No charge left: refused.
  EXPECT_FALSE(LaunchSuperWeapon(caster, 7, 5));
}

// A research finished in a loaded game, after the load, hands its weapon
// out as in a game never saved (the load's remap table lives on).
TEST_F(SuperWeaponsTest, AResearchFinishedAfterALoadAddsItsWeapon) {
  Building();
  // The list is fetched only after this, so that the weapon goes to the reloaded server's control.
  ASSERT_EQ(w.ReloadServer(), 0u);
  // The remap table is still there after the load, so its presence must not be taken as a sign
  // that loading is going on.
  ASSERT_NE(g_pLoadRemap, nullptr);
  CSuperWeaponControl& list = *w.Server()->m_pSuperWeaponControl;
  ASSERT_EQ(list.GetCount(), 0);
  ASSERT_NE(SuperWeaponResearchComplete(1, Params(0, 60, 1, 1)), nullptr);
  EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace

namespace {

// The blade stores alone, as the game server saves them behind the list.
struct SBladeStores {
  // The save and load helpers call Serialize on whatever they are given; this wrapper lets them
  // reach the stores without the list. It holds a reference, so the control must outlive it.
  CSuperWeaponControl& control;
  void Serialize(CXxxMemStream& stream) { control.SerializeBladeStores(stream); }
};
// The list and the stores, one after the other.
struct SListAndStores {
  // The order matters. Reading the list sets each building's count from its weapon, and reading
  // the stores then replaces it; the other way round, charges beyond the weapon's own would be
  // lost.
  CSuperWeaponControl& control;
  void Serialize(CXxxMemStream& stream) {
    control.Serialize(stream);
    control.SerializeBladeStores(stream);
  }
};

void BladeStorePut(std::vector<BYTE>& bytes, DWORD value) {
  // Lowest byte first, whatever the machine's order.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// One store by hand: count 1, the building's saved id (kind, a zero byte,
// slot, unique number), limit, count.
std::vector<BYTE> BladeStoreFixture(const SEntity* building, LONG limit, LONG count) {
  // The whole is 20 bytes: 4 for the count, 8 for the id, with its unique number at offset 8, and
  // 4 each for limit and count.
  std::vector<BYTE> bytes;
  BladeStorePut(bytes, 1);
  bytes.push_back(static_cast<BYTE>(building->Id.kind));
  bytes.push_back(0);
  bytes.push_back(static_cast<BYTE>(building->Id.wId & 0xFF));
  bytes.push_back(static_cast<BYTE>(building->Id.wId >> 8));
  BladeStorePut(bytes, building->Id.uqId);
  BladeStorePut(bytes, static_cast<DWORD>(limit));
  BladeStorePut(bytes, static_cast<DWORD>(count));
  return bytes;
}

}  // namespace

TEST_F(SuperWeaponsTest, AHandMadeBladeStoreReplacesTheCountsAndIsWrittenAgain) {
  SEntity* building = Building();
  // The entry is created if there is none. Its 3 and 2 differ from the fixture's 10 and 7, so a
  // load that added or kept values would show.
  control.TakeBuildingCharges(building->Id) = {building->Id, 3, 2};
  const std::vector<BYTE> fixture = BladeStoreFixture(building, 10, 7);
  SBladeStores stores{control};
  ASSERT_EQ(RulesTestLoad(stores, fixture), 0u);
  ASSERT_NE(control.GetBuildingCharges(building->Id), nullptr);
  EXPECT_EQ(control.GetBuildingCharges(building->Id)->iMaxCharges, 10);
  EXPECT_EQ(control.GetBuildingCharges(building->Id)->iCharges, 7);
  EXPECT_EQ(RulesTestSave(stores), fixture);
}

TEST_F(SuperWeaponsTest, BladesThatASpellAddedOutliveASaveAndALoad) {
  SEntity* building = Building();
  control.Add(1, Params(10, 60, 1, 3));
  // A spell fills the store beyond the weapon's charge.
  control.TakeBuildingCharges(building->Id).iCharges += 4;
  // The weapon's 1 charge and the spell's 4 make 5, above the maximum of 3. A store may hold more
  // than its maximum, and loading must not trim it.
  const LONG stored = control.GetBuildingCharges(building->Id)->iCharges;
  SListAndStores saving{control};
  const std::vector<BYTE> bytes = RulesTestSave(saving);
  CSuperWeaponControl loaded;
  SListAndStores loading{loaded};
  ASSERT_EQ(RulesTestLoad(loading, bytes), 0u);
  ASSERT_NE(loaded.GetBuildingCharges(building->Id), nullptr);
  EXPECT_EQ(loaded.GetBuildingCharges(building->Id)->iCharges, stored);
  EXPECT_EQ(loaded.GetBuildingCharges(building->Id)->iMaxCharges, 3);
  EXPECT_EQ(RulesTestSave(loading), bytes);
}

TEST_F(SuperWeaponsTest, ACutOrBadBladeStoreGivesItsCodeAndChangesNothing) {
  SEntity* building = Building();
  SEntity* other = w.Spawn(TT_BUILDING, 20, 10, 1);
  control.TakeBuildingCharges(building->Id) = {building->Id, 3, 2};
  // Two stores: a cut anywhere changes neither, the first included.
  std::vector<BYTE> two = BladeStoreFixture(building, 10, 7);
  const std::vector<BYTE> second = BladeStoreFixture(other, 5, 5);
  two[0] = 2;
  // The second fixture's own count, its first four bytes, is left out; two stores behind one count
  // make 4 + 2 x 16 = 36 bytes.
  two.insert(two.end(), second.begin() + 4, second.end());
  SBladeStores stores{control};
  // From a cut at 20 on, the first store is complete, yet it must not be applied: the stores take
  // effect only when all of them have been read.
  for (std::size_t cut = 0; cut < two.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(RulesTestLoad(stores, std::vector<BYTE>(two.begin(), two.begin() + cut)), XXX_E_STREAMREAD);
    EXPECT_EQ(control.GetBuildingCharges(building->Id)->iCharges, 2);
    EXPECT_EQ(control.GetBuildingCharges(other->Id), nullptr);
  }
  // The values at their limit and one past it.
  struct SCase {
    LONG limit;
    LONG count;
    DWORD code;
  };
  // Limit and count are each checked against 0 and the constant. The entry is reset for every
  // case, because the accepted one overwrites it.
  for (const SCase& c : {SCase{kSuperWeaponMaxCharges, kSuperWeaponMaxCharges, 0u},
                         SCase{kSuperWeaponMaxCharges + 1, 0, XXX_E_BADFORMAT},
                         SCase{0, kSuperWeaponMaxCharges + 1, XXX_E_BADFORMAT}, SCase{-1, 0, XXX_E_BADFORMAT},
                         SCase{0, -1, XXX_E_BADFORMAT}}) {
    control.TakeBuildingCharges(building->Id) = {building->Id, 3, 2};
    EXPECT_EQ(RulesTestLoad(stores, BladeStoreFixture(building, c.limit, c.count)), c.code) << c.limit << " " << c.count;
    EXPECT_EQ(control.GetBuildingCharges(building->Id)->iCharges, c.code == 0 ? c.count : 2);
  }
  // The count at the limit with no stores behind it, and one past it.
  std::vector<BYTE> counted;
  // 16000 passes the check of the count and fails for want of bytes; 16001 is refused for the
  // number itself, so the codes differ.
  BladeStorePut(counted, 16000);
  EXPECT_EQ(RulesTestLoad(stores, counted), XXX_E_STREAMREAD);
  counted.clear();
  BladeStorePut(counted, 16001);
  EXPECT_EQ(RulesTestLoad(stores, counted), XXX_E_BADFORMAT);
}

TEST_F(SuperWeaponsTest, AStoreOfABuildingThatIsGoneIsPassedOver) {
  SEntity* building = Building();
  // Offset 8 is the lowest byte of the unique number, and the exclusive or is sure to change it.
  // The slot is still in use but by an entity with another number, so the store is read, dropped
  // without an error, and creates no entry.
  std::vector<BYTE> bytes = BladeStoreFixture(building, 10, 7);
  // The saved id names another unique number in the slot.
  bytes[8] ^= 0x5A;
  SBladeStores stores{control};
  ASSERT_EQ(RulesTestLoad(stores, bytes), 0u);
  EXPECT_EQ(control.GetBuildingCharges(building->Id), nullptr);
}
