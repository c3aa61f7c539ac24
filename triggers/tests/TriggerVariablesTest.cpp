// The variable table, its saved form, the campaign record, the chat scan and
// the variable value elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/server/ServerRules.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerVariables.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/VariableValues.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// Fixture for the table and campaign tests. Its times are set to 33 because variable assignments
// made at time zero are ignored, as one of the tests below shows; a test that sets the times to
// zero must set them back before it expects a write to land.
class TriggerVariables : public TriggerGameTest {
 protected:
  void SetUp() override {
    TriggerGameTest::SetUp();
    SetTimes(33, 33);
    m_pTable = g_pScenarioTriggers->GetVariables();
  }
  void TearDown() override {
    // The chat list is reached through free functions and not through a fixture member, so it is
    // emptied here to keep unread lines of one test out of the next.
    ClearTriggerChatList();
    TriggerGameTest::TearDown();
  }
  // Borrowed from g_pScenarioTriggers in SetUp and not owned here. The tests change it directly,
  // and the elements they parse see those changes because they read the same table.
  TriggerVariableTable* m_pTable = nullptr;
};

// Builds an element the way a trigger line would, from the text behind its keyword. Parsing is not
// free of side effects: a scenario variable writes its name into the table right here, so the
// order of VarParsed calls matters to a test. The caller owns the element.
template <class T>
std::unique_ptr<T> VarParsed(const char* parameters) {
  auto element = std::make_unique<T>();
  ParamCursor cursor(parameters);
  element->ParseParams(cursor);
  return element;
}

// ---- Names and values -----------------------------------------------------------

TEST_F(TriggerVariables, FindVariableTakesTheLowestSlotWithoutRegardToCase) {
  // Slot 7 is named before slot 3, so an answer of 3 proves that the lowest slot wins and not the
  // first one named. "GOLDEN" finds nothing, as a shared beginning is no match; 255 is the answer
  // for not found.
  m_pTable->SetName(7, "GOLD");
  m_pTable->SetName(3, "Gold");
  m_pTable->SetName(254, "LAST");
  const struct {
    const char* name;
    LONG slot;
  } cases[] = {{"gold", 3}, {"GOLD", 3}, {"LAST", 254}, {"GOLDEN", 255}, {"", 255}, {nullptr, 255}, {"NONE", 255}};
  for (const auto& c : cases) EXPECT_EQ(m_pTable->FindVariable(c.name), c.slot) << (c.name ? c.name : "null");
}

// Both elements keep only the slot number and go to the table for the value, which is why an
// Assign through one is seen by the other. The name is written while parsing, so after the second
// line the name "A" no longer leads to slot 5.
TEST_F(TriggerVariables, TwoLinesOfOneSlotNameItTheLaterAndShareTheValue) {
  auto a = VarParsed<TrigValueScenarioVariable>("[5] A");
  EXPECT_STREQ(m_pTable->astrNames[5].GetText(), "A");
  auto b = VarParsed<TrigValueScenarioVariable>("[ 5 ] B");
  EXPECT_STREQ(m_pTable->astrNames[5].GetText(), "B");
  EXPECT_EQ(m_pTable->FindVariable("A"), kNoTriggerVariable);
  a->Assign(4.5f);
  EXPECT_EQ(b->Evaluate(), 4.5f);
  b->Assign(-1.0f);
  EXPECT_EQ(a->Evaluate(), -1.0f);
  EXPECT_EQ(m_pTable->afValues[5], -1.0f);
}

// The bracket may touch the number on either side or on both. 254 is the last slot of the table,
// so the final case also covers the upper end of the range.
TEST_F(TriggerVariables, TheSlotIsReadWithOrWithoutBlanksInsideTheBrackets) {
  const struct {
    const char* text;
    LONG slot;
    const char* name;
  } cases[] = {{"[7] A", 7, "A"}, {"[ 7 ] B", 7, "B"}, {"[7 ] C", 7, "C"}, {"[ 7] D", 7, "D"}, {"[254] E", 254, "E"}};
  for (const auto& c : cases) {
    auto value = VarParsed<TrigValueScenarioVariable>(c.text);
    EXPECT_EQ(value->m_iSlot, c.slot) << c.text;
    EXPECT_STREQ(m_pTable->astrNames[c.slot].GetText(), c.name) << c.text;
  }
}

TEST_F(TriggerVariables, AWithoutTheBracketReadsSlotZero) {
  auto value = VarParsed<TrigValueScenarioVariable>("X");
  EXPECT_EQ(value->m_iSlot, 0);
}

// Assign has two separate guards, the time and the loading flag, and each is tried alone: first
// time zero with the flag clear, then time 33 with the flag set. The last Assign of 3 goes
// through, which shows that the guards and not the elements stopped the earlier ones.
TEST_F(TriggerVariables, AssignmentsAtTimeZeroOrWhileLoadingChangeNothing) {
  auto scenario = VarParsed<TrigValueScenarioVariable>("[ 2 ] S");
  auto campaign = VarParsed<TrigValueCampaignVariable>("[ 2 ] C");
  SetTimes(0, 0);
  scenario->Assign(1.0f);
  campaign->Assign(1.0f);
  SetTimes(33, 33);
  g_pScenarioTriggers->m_bLoading = 1;
  scenario->Assign(2.0f);
  campaign->Assign(2.0f);
  g_pScenarioTriggers->m_bLoading = 0;
  EXPECT_EQ(m_pTable->afValues[2], 0.0f);
  EXPECT_EQ(m_pTable->afCampaignValues[2], 0.0f);
  // A campaign slot gets its name as part of a successful Assign, so a refused one must leave the
  // name empty too.
  EXPECT_STREQ(m_pTable->astrCampaignNames[2].GetText(), "");
  scenario->Assign(3.0f);
  EXPECT_EQ(m_pTable->afValues[2], 3.0f);
}

// Restoring hands a saved value back to the element alone. If it went through to the table, the
// old 9 would replace the 1 that the table holds, and the campaign slot would also gain a name.
TEST_F(TriggerVariables, RestoringASavedValueWritesNoVariable) {
  auto scenario = VarParsed<TrigValueScenarioVariable>("[ 6 ] R");
  auto campaign = VarParsed<TrigValueCampaignVariable>("[ 6 ] R");
  m_pTable->afValues[6] = 1.0f;
  RestoreValueElement(scenario.get(), 9.0f);
  RestoreValueElement(campaign.get(), 9.0f);
  EXPECT_EQ(m_pTable->afValues[6], 1.0f);
  EXPECT_EQ(m_pTable->afCampaignValues[6], 0.0f);
  EXPECT_STREQ(m_pTable->astrCampaignNames[6].GetText(), "");
}

TEST_F(TriggerVariables, TheKeywordsMakeTheirElements) {
  const struct {
    const char* keyword;
    const char* name;
  } cases[] = {{"SCENARIOVARIABLE", "ScenarioVariable"},   {"CAMPAIGNVARIABLE", "CampaignVariable"},
               {"CONSOLEVALUE", "ConsoleValue"},           {"CHATMESSAGE", "Chatmessage"},
               {"RESOURCE", "Resource"},                   {"HARVESTEDRESOURCE", "HarvestedResource"},
               {"KILLEDENTITYAMOUNT", "KilledEntityAmount"}, {"LOSTENTITYAMOUNT", "LostEntityAmount"},
               {"KILLEDENTITYCATEGORY", "KilledEntityCategory"}, {"LOSTENTITYCATEGORY", "LostEntityCategory"},
               {"GETNUMPLAYERS", "GetNumPlayers"},         {"COLLECTIVEEXPERIENCE", "CollectiveExperience"},
               {"PLAYERSLOTUSE", "PlayerSlotUse"},         {"PLAYERSLOTSTATUS", "PlayerSlotStatus"},
               {"GETPLAYERRELATION", "GetPlayerRelation"}, {"PLAYERNATION", "PlayerNation"},
               {"SUPPLYMAX", "SupplyMax"},                 {"ISENTITYATTACKED", "IsEntityAttacked"},
               {"ASSIGN", "Assign"},                       {"REMOVE", "Remove"},
               {"SETPLAYERRESOURCE", "SetPlayerResource"}, {"SETPLAYERRELATION", "SetPlayerRelation"},
               {"SETTEAMRELATION", "SetTeamRelation"},     {"SETPLAYERCOLOR", "SetPlayerColor"},
               {"SETAGRESSIONRANGE", "SetAgressionRange"}};
  for (const auto& c : cases) {
    // The factory returns a raw pointer that the caller must delete, so it goes straight into a
    // unique_ptr. The elements are used without parsing any parameters, so their default state
    // must be writable and readable as well.
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(c.keyword));
    ASSERT_NE(element, nullptr) << c.keyword;
    EXPECT_STREQ(element->GetName(), c.name);
    EXPECT_EQ(element->GetTypeId(), TriggerKeywordToType(c.keyword));
    const STriggerElementInfo* info = GetTriggerElementInfo(element->GetTypeId());
    ASSERT_NE(info, nullptr);
    // The registry entry and the element each say whether the type is a value, and the two must
    // agree for every keyword listed here.
    EXPECT_EQ(element->IsValue(), info->byKind == kTriggerValueKind) << c.keyword;
    // The record the element writes is as long as it says.
    std::vector<BYTE> record = WriteSection([&](CXxxMemStream& s) { element->SerializeFields(s); });
    // GetSize counts four bytes more than SerializeFields writes. A field added to an element must
    // therefore be added to both, or this check fails for its keyword.
    EXPECT_EQ(record.size() + 4, element->GetSize()) << c.keyword;
    EXPECT_EQ(ReadSection(record, [&](CXxxMemStream& s) { element->SerializeFields(s); }), 0u) << c.keyword;
  }
}

// Parsing a campaign variable leaves both name lists alone, unlike a scenario variable, which
// names its slot at once. The name arrives with the first Assign, and only on the campaign side:
// the scenario value of the same slot number stays zero.
TEST_F(TriggerVariables, ACampaignVariableIsNamedWhenAssigned) {
  auto campaign = VarParsed<TrigValueCampaignVariable>("[ 9 ] WINS");
  EXPECT_STREQ(m_pTable->astrCampaignNames[9].GetText(), "");
  EXPECT_STREQ(m_pTable->astrNames[9].GetText(), "");
  campaign->Assign(6.0f);
  EXPECT_STREQ(m_pTable->astrCampaignNames[9].GetText(), "WINS");
  EXPECT_EQ(campaign->Evaluate(), 6.0f);
  EXPECT_EQ(m_pTable->afValues[9], 0.0f);
}

TEST_F(TriggerVariables, SlotsOutsideTheTableReadZeroAndAreNeverWritten) {
  // 254 is the last valid slot and 255 the first one outside. 256 and 100000 would become 0 and
  // 160 if a slot were cut down to a byte, and the loop over the lower slots below would catch
  // such a write.
  const LONG slots[] = {254, 255, 256, 100000};
  for (LONG slot : slots) {
    const std::string line = "[ " + std::to_string(slot) + " ] OUT";
    auto scenario = VarParsed<TrigValueScenarioVariable>(line.c_str());
    auto campaign = VarParsed<TrigValueCampaignVariable>(line.c_str());
    scenario->Assign(8.0f);
    campaign->Assign(9.0f);
    // The two sides get different numbers, 8 and 9, so a campaign value stored on the scenario
    // side, or the reverse, would be noticed at slot 254.
    const float expected = slot == 254 ? 8.0f : 0.0f;
    EXPECT_EQ(scenario->Evaluate(), expected) << slot;
    EXPECT_EQ(campaign->Evaluate(), slot == 254 ? 9.0f : 0.0f) << slot;
  }
  // Only slot 254 took a name and values.
  for (int slot = 0; slot < 254; ++slot) {
    EXPECT_STREQ(m_pTable->astrNames[slot].GetText(), "") << slot;
    EXPECT_EQ(m_pTable->afValues[slot], 0.0f) << slot;
    EXPECT_EQ(m_pTable->afCampaignValues[slot], 0.0f) << slot;
  }
  EXPECT_STREQ(m_pTable->astrNames[254].GetText(), "OUT");
}

TEST_F(TriggerVariables, TheConsoleValueReadsOnlyTheServerRuleSwitches) {
  // The rules are global and outlive the test, so the switch is remembered and put back at the
  // end. The checks between are EXPECTs, which go on after a failure and so still reach the last
  // line.
  const BYTE saved = g_ServerRules.m_abSwitch[ServerRules::NoCostBuild];
  g_ServerRules.m_abSwitch[ServerRules::NoCostBuild] = 1;
  auto rule = VarParsed<TrigValueConsoleValue>(" \"SVI_NOCOSTBUILD\"");
  auto other = VarParsed<TrigValueConsoleValue>(" \"CL_SOMETHING\"");
  EXPECT_STREQ(rule->m_szVariable, "SVI_NOCOSTBUILD");
  EXPECT_EQ(rule->Evaluate(), 1.0f);
  // The element looks the switch up at each Evaluate: it was parsed while the switch was 1 and
  // still reports the change to 0.
  g_ServerRules.m_abSwitch[ServerRules::NoCostBuild] = 0;
  EXPECT_EQ(rule->Evaluate(), 0.0f);
  EXPECT_EQ(other->Evaluate(), 0.0f);
  // Assign on a console value leaves the server rule as it is; a trigger can read the switch this
  // way but not set it.
  rule->Assign(1.0f);
  EXPECT_EQ(g_ServerRules.m_abSwitch[ServerRules::NoCostBuild], 0);
  g_ServerRules.m_abSwitch[ServerRules::NoCostBuild] = saved;
}

// ---- The saved form of the table -------------------------------------------------

// The table's bytes with slot 0 named "A" (AI word 7, value 2.5), slot 254
// with campaign value -1 and campaign name "CV", team 2 holding slots 0
// and 3.
std::vector<BYTE> TableFixture() {
  ByteWriter bytes;
  bytes.Long(0x11);  // reserved
  // Each slot is its AI word, its value, its campaign value and then two texts. A text is a count
  // that includes the closing zero, followed by its characters, so "A" has count 2 and a nameless
  // slot count 1. A plain slot takes 22 bytes, slot 0 takes 23 and slot 254 takes 24.
  for (int slot = 0; slot < 255; ++slot) {
    if (slot == 0) {
      bytes.Long(7).Float(2.5f).Float(0.0f).Long(2).Text("A").Byte(0).Long(1).Byte(0);
    } else if (slot == 254) {
      bytes.Long(0).Float(0.0f).Float(-1.0f).Long(1).Byte(0).Long(3).Text("CV").Byte(0);
    } else {
      bytes.Long(0).Float(0.0f).Float(0.0f).Long(1).Byte(0).Long(1).Byte(0);
    }
  }
  for (int team = 0; team < 16; ++team) bytes.Long(team == 2 ? 0x9 : 0).Long(0);
  return bytes.Bytes();
}

// Writing and reading are checked against the same hand-built bytes rather than against each
// other, so a change made alike to both directions still fails here. Such a change would make
// existing saved games unreadable.
TEST_F(TriggerVariables, TheTableIsSavedAsTheFixtureHolds) {
  m_pTable->dwReserved = 0x11;
  m_pTable->adwAiSlots[0] = 7;
  m_pTable->afValues[0] = 2.5f;
  m_pTable->SetName(0, "A");
  m_pTable->afCampaignValues[254] = -1.0f;
  m_pTable->astrCampaignNames[254] = "CV";
  m_pTable->aTeams[2].dwMembers = 0x9;
  const std::vector<BYTE> fixture = TableFixture();
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { m_pTable->Serialize(s); }), fixture);

  // A fresh table takes the bytes, so nothing found in it can be left over from the values set
  // above.
  TriggerVariableTable read;
  ASSERT_EQ(ReadSection(fixture, [&](CXxxMemStream& s) { read.Serialize(s); }), 0u);
  EXPECT_EQ(read.dwReserved, 0x11u);
  EXPECT_EQ(read.adwAiSlots[0], 7u);
  EXPECT_EQ(read.afValues[0], 2.5f);
  EXPECT_STREQ(read.astrNames[0].GetText(), "A");
  EXPECT_EQ(read.afCampaignValues[254], -1.0f);
  EXPECT_STREQ(read.astrCampaignNames[254].GetText(), "CV");
  EXPECT_EQ(read.aTeams[2].dwMembers, 0x9u);
  EXPECT_EQ(read.FindVariable("a"), 0);
}

TEST_F(TriggerVariables, ABadStoredTextOrACutTableIsRefused) {
  // The name count of slot 0 lies at byte 16: 4 bytes for the reserved word, then 12 for the
  // slot's AI word and its two values.
  const std::vector<BYTE> good = TableFixture();
  // The count of slot 0's name: 1,024 is the limit, 1,025 one past.
  std::vector<BYTE> atLimit(good.begin(), good.begin() + 16);
  ByteWriter limitName;
  limitName.Long(1024);
  // 1,023 letters and the zero make the 1,024 bytes that the count promises, which is why
  // GetLength reports 1,023 below.
  for (int i = 0; i < 1023; ++i) limitName.Byte('N');
  limitName.Byte(0);
  atLimit.insert(atLimit.end(), limitName.Bytes().begin(), limitName.Bytes().end());
  // Skips the 16 bytes already copied and the 6 bytes of the old name, a four-byte count with "A"
  // and its zero, and goes on with the count of the campaign name.
  atLimit.insert(atLimit.end(), good.begin() + 16 + 6, good.end());
  TriggerVariableTable table;
  ASSERT_EQ(ReadSection(atLimit, [&](CXxxMemStream& s) { table.Serialize(s); }), 0u);
  EXPECT_EQ(table.astrNames[0].GetLength(), 1023);

  std::vector<BYTE> past = atLimit;
  // The count is stored low byte first: 1,025 is 0x0401, so 0x01 comes before 0x04.
  past[16] = 0x01;
  past[17] = 0x04;  // 1,025
  EXPECT_EQ(ReadSection(past, [&](CXxxMemStream& s) { table.Serialize(s); }), XXX_E_BADFORMAT);
  std::vector<BYTE> negative = good;
  // Four bytes of 0xFF are a count of -1. It must be refused as a bad format before it is used as
  // a length.
  negative[16] = negative[17] = negative[18] = negative[19] = 0xFF;
  EXPECT_EQ(ReadSection(negative, [&](CXxxMemStream& s) { table.Serialize(s); }), XXX_E_BADFORMAT);
  // Running out of bytes is reported as a read error, not as a bad format. The cuts fall before
  // the reserved word, inside it, inside the value of slot 4 and one byte before the end.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{100}, good.size() - 1}) {
    const std::vector<BYTE> part(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_EQ(ReadSection(part, [&](CXxxMemStream& s) { table.Serialize(s); }), XXX_E_STREAMREAD) << cut;
  }
}

TEST_F(TriggerVariables, TheSectionCarriesTheTableAndTheItemsAndADamagedOneChangesNothing) {
  m_pTable->SetName(4, "KEPT");
  m_pTable->afValues[4] = 3.0f;
  m_pTable->aTeams[15].dwMembers = 0x4000;
  auto item = std::make_unique<TriggerCampaignDataItem>();
  item->strName = "GROUP";
  item->iCount = 2;
  item->data = {1, 2, 3};
  g_pScenarioTriggers->m_CampaignData.push_back(std::move(item));
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });

  // The items stand behind the table, before the component's two sleep bytes.
  ByteWriter items;
  // The item count, then for each item its name up to a zero, its own count, the length of its
  // data and the data. Here that makes 21 bytes.
  items.Long(1).Text("GROUP").Byte(0).Long(2).Long(3).Byte(1).Byte(2).Byte(3);
  const std::vector<BYTE> tail(saved.end() - 2 - static_cast<long>(items.Bytes().size()), saved.end() - 2);
  EXPECT_EQ(tail, items.Bytes());

  // The live state is wiped before the load, so what is found afterwards can only have come from
  // the section.
  m_pTable->afValues[4] = 0.0f;
  m_pTable->SetName(4, "");
  m_pTable->aTeams[15].dwMembers = 0;
  g_pScenarioTriggers->m_CampaignData.clear();
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(m_pTable->afValues[4], 3.0f);
  EXPECT_EQ(m_pTable->FindVariable("KEPT"), 4);
  EXPECT_EQ(m_pTable->aTeams[15].dwMembers, 0x4000u);
  ASSERT_EQ(g_pScenarioTriggers->m_CampaignData.size(), 1u);
  EXPECT_EQ(g_pScenarioTriggers->m_CampaignData[0]->data, (std::vector<BYTE>{1, 2, 3}));

  // An item length past the section: refused, the table and items as before.
  std::vector<BYTE> bad = saved;
  // Counted from the end there are 2 sleep bytes, 3 data bytes and the 4 bytes of the length, so
  // this is the length's low byte. It turns 3 into 64 while only 5 bytes are left.
  bad[bad.size() - 2 - 3 - 4] = 0x40;
  // The table stands before the items and is intact in these bytes, with 3 for this slot. A load
  // that applied the table before it had checked the items would put the 3 back over this 5.
  m_pTable->afValues[4] = 5.0f;
  EXPECT_EQ(ReadSection(bad, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), XXX_E_BADFORMAT);
  EXPECT_EQ(m_pTable->afValues[4], 5.0f);
  EXPECT_EQ(g_pScenarioTriggers->m_CampaignData.size(), 1u);
  // The loading flag must be cleared on the failing path too. Left set, it would make variable
  // assignments do nothing from then on.
  EXPECT_EQ(g_pScenarioTriggers->m_bLoading, 0);
}

// ---- The campaign record ---------------------------------------------------------------

std::vector<BYTE> CampaignValues(float first, float last) {
  ByteWriter bytes;
  // 255 floats of four bytes make 1,020 bytes, the fixed front part of a campaign record; an item
  // list may follow it.
  for (int slot = 0; slot < 255; ++slot) bytes.Float(slot == 0 ? first : slot == 254 ? last : 0.0f);
  return bytes.Bytes();
}

TEST_F(TriggerVariables, ARecordOfExactlyTheValuesRestoresThemAndAddsNoItem) {
  TriggerCampaignDataChain chain;
  const std::vector<BYTE> record = CampaignValues(1.5f, 7.0f);
  ASSERT_EQ(record.size(), 1020u);
  EXPECT_EQ(ReadCampaignRecord(record.data(), 1020, *m_pTable, chain), XXX_OK);
  EXPECT_EQ(m_pTable->afCampaignValues[0], 1.5f);
  EXPECT_EQ(m_pTable->afCampaignValues[254], 7.0f);
  EXPECT_TRUE(chain.empty());

  // One byte short: nothing changes.
  const std::vector<BYTE> other = CampaignValues(9.0f, 9.0f);
  // A record too short for all the values is ignored but still answers XXX_OK, so a caller cannot
  // tell from the result that nothing was restored. The nines would show up in the table if a part
  // of them had been taken.
  EXPECT_EQ(ReadCampaignRecord(other.data(), 1019, *m_pTable, chain), XXX_OK);
  EXPECT_EQ(m_pTable->afCampaignValues[0], 1.5f);
  EXPECT_EQ(m_pTable->afCampaignValues[254], 7.0f);
}

TEST_F(TriggerVariables, ItemsAreAppendedAndTheRecordIsWrittenAsTheFixtureHolds) {
  ByteWriter record;
  for (BYTE b : CampaignValues(2.0f, 0.0f)) record.Byte(b);
  record.Long(2);
  // Names in this record end at their zero and have no count in front, unlike the texts of the
  // saved table. The item's own count may be negative; -3 is kept as it is.
  record.Text("ALPHA").Byte(0).Long(-3).Long(2).Byte(0xAA).Byte(0xBB);
  record.Byte(0).Long(5).Long(0);  // an unnamed, empty item
  TriggerCampaignDataChain chain;
  auto old = std::make_unique<TriggerCampaignDataItem>();
  old->strName = "OLD";
  // An item already in the chain shows that reading appends and does not replace.
  chain.push_back(std::move(old));
  const std::vector<BYTE>& bytes = record.Bytes();
  ASSERT_EQ(ReadCampaignRecord(bytes.data(), static_cast<DWORD>(bytes.size()), *m_pTable, chain), XXX_OK);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_STREQ(chain[0]->strName.GetText(), "OLD");
  EXPECT_STREQ(chain[1]->strName.GetText(), "ALPHA");
  EXPECT_EQ(chain[1]->iCount, -3);
  EXPECT_EQ(chain[1]->data, (std::vector<BYTE>{0xAA, 0xBB}));
  EXPECT_STREQ(chain[2]->strName.GetText(), "");
  EXPECT_EQ(chain[2]->iCount, 5);

  // With "OLD" gone the chain holds just the two items read, so writing it must give back the
  // input byte for byte.
  chain.erase(chain.begin());
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteCampaignRecord(s, *m_pTable, chain); }), bytes);

  // Same length and characters only.
  EXPECT_EQ(FindCampaignDataItem(chain, "ALPHA"), chain[0].get());
  // Item names are compared with regard to case, whereas FindVariable finds "gold" under "Gold".
  EXPECT_EQ(FindCampaignDataItem(chain, "alpha"), nullptr);
  EXPECT_EQ(FindCampaignDataItem(chain, "ALPH"), nullptr);
  EXPECT_EQ(FindCampaignDataItem(chain, "ALPHAS"), nullptr);
  EXPECT_EQ(FindCampaignDataItem(chain, ""), chain[1].get());
}

// Items are added to the chain one at a time as they pass, so an error keeps those before it. This
// differs from the trigger section, where a bad item leaves the old chain in place. The result is
// XXX_E_BADFORMAT even when an item was kept.
TEST_F(TriggerVariables, DamagedItemsEndTheReadingWithTheItemsBeforeThemKept) {
  ByteWriter first;
  first.Text("ONE").Byte(0).Long(1).Long(1).Byte(9);
  // The first four bytes of each tail are the item count, and the rest is what follows the intact
  // item "ONE". A count of 1000 is not refused up front: "ONE" is still read, and the reading
  // fails when the next item has no bytes. The last case needs exactly the one byte that is left
  // and is accepted.
  const struct {
    const char* what;
    std::vector<BYTE> tail;
    size_t items;
  } cases[] = {
      {"count beyond the bytes", ByteWriter().Long(1000).Bytes(), 1},
      {"negative count", ByteWriter().Long(-1).Bytes(), 0},
      {"length one past", ByteWriter().Long(2).Text("TWO").Byte(0).Long(0).Long(2).Byte(1).Bytes(), 1},
      {"negative length", ByteWriter().Long(2).Text("TWO").Byte(0).Long(0).Long(-1).Bytes(), 1},
      {"name without its zero", ByteWriter().Long(2).Text("TWO").Bytes(), 1},
      {"head cut short", ByteWriter().Long(2).Text("TWO").Byte(0).Long(0).Bytes(), 1},
      {"length at the bytes left", ByteWriter().Long(2).Text("TWO").Byte(0).Long(0).Long(1).Byte(1).Bytes(), 2},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = CampaignValues(0.0f, 0.0f);
    // The count comes first, then the first item.
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.begin() + 4);
    bytes.insert(bytes.end(), first.Bytes().begin(), first.Bytes().end());
    bytes.insert(bytes.end(), c.tail.begin() + 4, c.tail.end());
    // For the negative count only the 1,020 bytes of values and the count itself remain, so "ONE"
    // is cut off again.
    if (c.items == 0) bytes.resize(1024);
    TriggerCampaignDataChain chain;
    const DWORD expected = c.items == 2 ? XXX_OK : XXX_E_BADFORMAT;
    EXPECT_EQ(ReadCampaignRecord(bytes.data(), static_cast<DWORD>(bytes.size()), *m_pTable, chain), expected)
        << c.what;
    EXPECT_EQ(chain.size(), c.items) << c.what;
  }
}

TEST_F(TriggerVariables, ANameOfTheLimitIsReadAndOnePastIsRefused) {
  // The closing zero counts toward the limit of 1,024 bytes: 1,023 letters fit, 1,024 letters do
  // not.
  for (int length : {1023, 1024}) {
    ByteWriter bytes;
    for (BYTE b : CampaignValues(0.0f, 0.0f)) bytes.Byte(b);
    bytes.Long(1);
    for (int i = 0; i < length; ++i) bytes.Byte('N');
    bytes.Byte(0).Long(0).Long(0);
    TriggerCampaignDataChain chain;
    const DWORD result =
        ReadCampaignRecord(bytes.Bytes().data(), static_cast<DWORD>(bytes.Bytes().size()), *m_pTable, chain);
    EXPECT_EQ(result, length == 1023 ? XXX_OK : XXX_E_BADFORMAT) << length;
    EXPECT_EQ(chain.size(), length == 1023 ? 1u : 0u) << length;
  }
}

// The campaign progress of these tests: one record in memory.
std::vector<BYTE> g_KeptRecord;
// The hooks set in the next test are lambdas without captures, so the flag and the kept record
// have to live outside the test body.
bool g_bCampaignGame = true;

TEST_F(TriggerVariables, SaveAndLoadHandTheRecordToTheCampaignProgressOfACampaignGame) {
  g_pfnTriggerIsCampaignGame = [] { return g_bCampaignGame; };
  g_pfnTriggerCampaignStore = [](const std::vector<BYTE>& record) { g_KeptRecord = record; };
  g_pfnTriggerCampaignLoad = [](std::vector<BYTE>& record) {
    record = g_KeptRecord;
    return true;
  };
  g_KeptRecord.clear();
  m_pTable->afCampaignValues[3] = 4.0f;
  g_bCampaignGame = false;
  g_pScenarioTriggers->SaveCampaignData();
  EXPECT_TRUE(g_KeptRecord.empty());
  g_bCampaignGame = true;
  g_pScenarioTriggers->SaveCampaignData();
  // 1,020 bytes of values and a four-byte item count of zero: the count is written even when there
  // are no items.
  EXPECT_EQ(g_KeptRecord.size(), 1024u);

  m_pTable->afCampaignValues[3] = 0.0f;
  // Loading the trigger text also fetches the campaign record, which brings the 4 back after it
  // was cleared from the table.
  g_pScenarioTriggers->LoadTriggerText("");
  EXPECT_EQ(m_pTable->afCampaignValues[3], 4.0f);
  // The hooks are global, so they are taken out again; later tests would otherwise store into and
  // load from the record kept here.
  g_pfnTriggerIsCampaignGame = nullptr;
  g_pfnTriggerCampaignStore = nullptr;
  g_pfnTriggerCampaignLoad = nullptr;
}

// ---- Chat -------------------------------------------------------------------------------

class TriggerChat : public TriggerVariables {
 protected:
  void SetUp() override {
    TriggerVariables::SetUp();
    const char* names[] = {"N1", "N2", "N3", "N4", "N5"};
    for (int i = 0; i < 5; ++i) {
      m_pTable->SetName(10 + i, names[i]);
      // -7 marks a variable that no scan has written. Zero would not do, since it is what an
      // untouched table holds anyway.
      m_pTable->afValues[10 + i] = -7.0f;
    }
    // Player code 255 stands for the local player in the scans below, so their matching lines come
    // from sender 2.
    g_ucLocalPlayerSlot = 2;
  }
  void TearDown() override {
    g_ucLocalPlayerSlot = kNoPlayerSlot;
    TriggerVariables::TearDown();
  }
  std::vector<float> Values() const {
    return {m_pTable->afValues[10], m_pTable->afValues[11], m_pTable->afValues[12], m_pTable->afValues[13],
            m_pTable->afValues[14]};
  }
  // These must stay the same as the names set in SetUp, because the scan finds the receiving slots
  // by name.
  const char* const m_aNames[5] = {"N1", "N2", "N3", "N4", "N5"};
};

// The first line has the wrong sender and the second the wrong case, so the third is the match.
// The fourth would match too, but the oldest match is taken and the whole list goes with it, which
// is why the second scan finds nothing. Only three numbers were sent, so N4 and N5 keep their -7.
TEST_F(TriggerChat, AMatchingLineFillsItsNumbersAndClearsTheList) {
  AddTriggerChatLine(3, "GIVE 1 2", 100);
  AddTriggerChatLine(2, "give 9 9 9", 100);
  AddTriggerChatLine(2, "GIVE 2.5 -4 1e2", 100);
  AddTriggerChatLine(2, "GIVE 8 8", 100);
  EXPECT_TRUE(ScanChatForNumbers(255, "GIVE", m_aNames));
  EXPECT_EQ(Values(), (std::vector<float>{2.5f, -4.0f, 100.0f, -7.0f, -7.0f}));
  EXPECT_TRUE(GetTriggerChatList().empty());
  EXPECT_FALSE(ScanChatForNumbers(255, "GIVE", m_aNames));
}

TEST_F(TriggerChat, NoMatchLeavesTheListAsItIs) {
  const struct {
    BYTE sender;
    // Each line fails for one reason: the case of the keyword, the sender, a longer word that
    // begins with the keyword, and a blank in front of it.
    const char* text;
  } lines[] = {{2, "give 1"}, {3, "GIVE 1"}, {2, "GIVEN 1"}, {2, " GIVE 1"}};
  for (const auto& line : lines) AddTriggerChatLine(line.sender, line.text, 100);
  EXPECT_FALSE(ScanChatForNumbers(255, "GIVE", m_aNames));
  EXPECT_EQ(GetTriggerChatList().size(), 4u);
  EXPECT_EQ(Values(), (std::vector<float>(5, -7.0f)));
}

TEST_F(TriggerChat, PlayerCodesNameTheirSlots) {
  const struct {
    LONG code;
    BYTE sender;
  } cases[] = {{253, 12}, {252, 13}, {255, 2}, {5, 5}, {-3, 12}, {-1, 2}};
  for (const auto& c : cases) {
    AddTriggerChatLine(c.sender, "K 1", 10);
    EXPECT_TRUE(ScanChatForNumbers(c.code, "K", m_aNames)) << c.code;
  }
}

TEST_F(TriggerChat, WordsThatAreNoNumbersAndUnknownNamesReceiveNothing) {
  const char* names[5] = {"N1", "NOPE", "N3", "", nullptr};
  // Word and name are paired by position, and a failed pair still uses up its place. "x" is no
  // number, so N1 gets nothing; 5 belongs to the unknown NOPE and is dropped; 6 reaches N3.
  AddTriggerChatLine(2, "K x 5 6 7 8", 100);
  EXPECT_TRUE(ScanChatForNumbers(255, "K", names));
  EXPECT_EQ(Values(), (std::vector<float>{-7.0f, -7.0f, 6.0f, -7.0f, -7.0f}));
  // The keyword alone: a match without numbers.
  AddTriggerChatLine(2, "K", 100);
  EXPECT_TRUE(ScanChatForNumbers(255, "K", m_aNames));
  EXPECT_EQ(Values(), (std::vector<float>{-7.0f, -7.0f, 6.0f, -7.0f, -7.0f}));
}

TEST_F(TriggerChat, TheTextEndsAtItsLength) {
  // The third argument limits the text: four characters of "K 12345" leave "K 12", so the number
  // read is 12.
  AddTriggerChatLine(2, "K 12345", 4);
  ASSERT_EQ(GetTriggerChatList()[0].text, "K 12");
  EXPECT_TRUE(ScanChatForNumbers(255, "K", m_aNames));
  EXPECT_EQ(m_pTable->afValues[10], 12.0f);
}

TEST_F(TriggerChat, NumbersAreReadInTheCLocaleWhateverTheUsersLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer leads to.
  const std::string saved = previous != nullptr ? previous : "C";
  // A locale with a decimal comma, when the system has one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // Under a decimal comma a reader that followed the locale would stop 2.5 at the point and take
  // "3,5" as 3.5. Expected are 2.5 and, with the reading stopped at the comma, 3.
  AddTriggerChatLine(2, "K 2.5 3,5", 100);
  EXPECT_TRUE(ScanChatForNumbers(255, "K", m_aNames));
  EXPECT_EQ(m_pTable->afValues[10], 2.5f);
  EXPECT_EQ(m_pTable->afValues[11], 3.0f);
  // The locale belongs to the whole process and has to be put back for the tests after this one.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no locale with a decimal comma here";
}

TEST_F(TriggerChat, NumberForms) {
  const struct {
    const char* text;
    bool read;
    float value;
  } cases[] = {{"7", true, 7.0f},         {"+7", true, 7.0f},     {"-0.25", true, -0.25f},   {".5", true, 0.5f},
               {"5.", true, 5.0f},        {"1e3x", true, 1000.0f}, {"1e", true, 1.0f},       {"1e999", true, FLT_MAX},
               {"-1e999", true, -FLT_MAX}, {"1e-999", true, 0.0f},   {"x1", false, 0.0f},     {"-", false, 0.0f},
               {".", false, 0.0f},        {"nan", false, 0.0f},    {"inf", false, 0.0f},     {"", false, 0.0f}};
  for (const auto& c : cases) {
    float value = 0.0f;
    EXPECT_EQ(ReadChatNumber(c.text, std::strlen(c.text), value), c.read) << c.text;
    if (c.read) EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(TriggerChat, TheChatValueReadsOneInTheThinkOfTheMatch) {
  // The text data must be loaded before the element is parsed: parsing looks up the quoted KEY and
  // keeps the text behind it, SEND, as the keyword to scan for.
  g_pScenarioTriggers->LoadTriggerText("<TEXTDATA>\n>KEY<N>SEND<F>\n");
  auto value = VarParsed<TrigValueChatmessage>(" WRITTEN BY PLAYER 255 IS \"KEY\" STORE NUMBER IN: N1 N2 N3 N4 N5");
  EXPECT_STREQ(value->m_szKeyword, "SEND");
  EXPECT_EQ(value->m_iPlayer, 255);
  EXPECT_STREQ(value->m_aszNames[4], "N5");
  EXPECT_EQ(value->Evaluate(), 0.0f);
  AddTriggerChatLine(2, "SEND 4 5 6", 100);
  // Evaluate does the scan itself, with its effects: it fills the variables and empties the list.
  // Calling it a second time for the same line therefore gives 0.
  EXPECT_EQ(value->Evaluate(), 1.0f);
  EXPECT_EQ(Values(), (std::vector<float>{4.0f, 5.0f, 6.0f, -7.0f, -7.0f}));
  // Saving reads the last answer and scans nothing.
  AddTriggerChatLine(2, "SEND 1", 100);
  EXPECT_EQ(value->GetSavedValue(), 1.0f);
  EXPECT_EQ(GetTriggerChatList().size(), 1u);
  // Assign does not change the next answer. The 1 that follows comes from the waiting "SEND 1",
  // and the 0 after it from the list being empty again.
  value->Assign(0.0f);
  EXPECT_EQ(value->Evaluate(), 1.0f);
  EXPECT_EQ(value->Evaluate(), 0.0f);
}

// The list keeps its last 256 lines of at most 255 bytes each: a line past
// the limit drops the oldest, a longer text is cut, and a sender the game
// peer cannot name adds nothing.
TEST_F(TriggerChat, TheListKeepsItsLastLinesAndCutsLongTexts) {
  for (DWORD i = 0; i < kTriggerChatListLimit; ++i) AddTriggerChatLine(2, ("K " + std::to_string(i)).c_str(), 100);
  ASSERT_EQ(GetTriggerChatList().size(), 256u);
  EXPECT_EQ(GetTriggerChatList().front().text, "K 0");
  AddTriggerChatLine(2, "K 256", 100);
  ASSERT_EQ(GetTriggerChatList().size(), 256u);
  EXPECT_EQ(GetTriggerChatList().front().text, "K 1");
  EXPECT_EQ(GetTriggerChatList().back().text, "K 256");
  ClearTriggerChatList();
  const std::string longest(255, 'a');
  const std::string over = longest + "b";
  // The length given may be larger than the text; the text then ends at its own zero. 255 letters
  // are kept whole, and the same letters with a "b" behind them lose just the "b".
  AddTriggerChatLine(2, longest.c_str(), 1000);
  AddTriggerChatLine(2, over.c_str(), 1000);
  AddTriggerChatLine(kTriggerChatSenderMax, "K", 10);
  // The highest sender taken is 27, so 28 adds no entry and the list stays at three lines.
  AddTriggerChatLine(kTriggerChatSenderMax + 1, "K", 10);
  ASSERT_EQ(GetTriggerChatList().size(), 3u);
  EXPECT_EQ(GetTriggerChatList()[0].text, longest);
  EXPECT_EQ(GetTriggerChatList()[1].text, longest);
  EXPECT_EQ(GetTriggerChatList()[2].ucSender, 27);
}

// Lines no trigger has read yet go with the trigger component's section:
// a game saved between a chat line and the think that reads it reads the
// same numbers after the load; a section without the part leaves an empty
// list.
TEST_F(TriggerChat, UnreadLinesTravelInTheTriggerSection) {
  // Saved while the list is empty. Such a section has no chat part at all, as the size check below
  // shows, and it serves later as the section without the part.
  const std::vector<BYTE> plain = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  AddTriggerChatLine(2, "K 4", 100);
  AddTriggerChatLine(27, "", 100);
  ByteWriter part;
  // A tag byte, the line count, then for each line the sender, the text length and the text. The
  // length leaves out any closing zero, unlike the counts of the table's names, so an empty text
  // has length 0. The part is 18 bytes long.
  part.Byte(0xAC).Long(2).Byte(2).Long(3).Text("K 4").Byte(27).Long(0);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteTriggerChatList(s, GetTriggerChatList()); }), part.Bytes());
  const std::vector<BYTE> section = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  // The part stands just before the component's sleep count and state.
  ASSERT_EQ(section.size(), plain.size() + part.Bytes().size());
  EXPECT_TRUE(std::equal(part.Bytes().begin(), part.Bytes().end(),
                         section.end() - 2 - static_cast<long>(part.Bytes().size())));
  ClearTriggerChatList();
  ASSERT_EQ(ReadSection(section, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  ASSERT_EQ(GetTriggerChatList().size(), 2u);
  // Saving again right after the load must give the same bytes, so the lines come back in their
  // order and with their senders and texts unchanged.
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), section);
  EXPECT_TRUE(ScanChatForNumbers(255, "K", m_aNames));
  EXPECT_EQ(m_pTable->afValues[10], 4.0f);
  // A section without the part: no lines.
  AddTriggerChatLine(2, "K 5", 100);
  // Loading replaces the list and does not add to it: "K 5" is gone although the section says
  // nothing about chat.
  ASSERT_EQ(ReadSection(plain, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  EXPECT_TRUE(GetTriggerChatList().empty());
}

TEST_F(TriggerChat, DamagedChatPartsFailAndChangeNothing) {
  ByteWriter part;
  // The offsets used below come from this layout: tag at 0, count at 1, sender at 5, text length
  // at 6 and text from 10 to 12.
  part.Byte(0xAC).Long(1).Byte(2).Long(3).Text("K 4");
  // Works on a copy, so each case starts from the intact part and differs from it only in the
  // bytes given.
  const auto changed = [&](std::size_t at, std::vector<BYTE> bytes) {
    std::vector<BYTE> out = part.Bytes();
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  // 256 lines of 255 bytes: the limits; one line or one byte more fails.
  const auto lines = [](DWORD count, DWORD length) {
    ByteWriter many;
    many.Byte(0xAC).Long(static_cast<LONG>(count));
    for (DWORD i = 0; i < count; ++i) {
      many.Byte(1).Long(static_cast<LONG>(length));
      for (DWORD b = 0; b < length; ++b) many.Byte('x');
    }
    return many.Bytes();
  };
  // A count of zero is refused because an empty list is saved without the part. A count of 2 over
  // the bytes of one line is a read error, since the format itself is valid and the bytes run out.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
    std::size_t read;
  } cases[] = {
      {"the lines at both limits", lines(256, 255), XXX_OK, 256},
      {"one line past the limit", lines(257, 1), XXX_E_BADFORMAT, 0},
      {"a text one byte past the limit", lines(1, 256), XXX_E_BADFORMAT, 0},
      {"no line", changed(1, {0}), XXX_E_BADFORMAT, 0},
      {"a sender past the game peer's ids", changed(5, {28}), XXX_E_BADFORMAT, 0},
      {"a zero byte in a text", changed(11, {0}), XXX_E_BADFORMAT, 0},
      {"a wrong tag", changed(0, {0xAB}), XXX_E_BADFORMAT, 0},
      {"a count whose lines the bytes cannot hold", changed(1, {2}), XXX_E_STREAMREAD, 0},
      {"a part cut short", std::vector<BYTE>(part.Bytes().begin(), part.Bytes().end() - 1), XXX_E_STREAMREAD, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<STriggerChatLine> read;
    EXPECT_EQ(ReadSection(c.bytes, [&](CXxxMemStream& s) {
                // The function returns its code instead of throwing it, so it is thrown here to
                // let ReadSection report it like the errors of the other sections.
                const DWORD code = ReadTriggerChatList(s, read);
                if (code != 0) throw CXxxException(code);
              }),
              c.code);
    // On failure no line may be handed out, not even the intact first line in the case whose count
    // is 2.
    EXPECT_EQ(read.size(), c.read);
  }
  // A damaged part in a section leaves the list as it was.
  AddTriggerChatLine(2, "K 4", 100);
  std::vector<BYTE> section = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  // Goes back over the 2 sleep bytes and the 13 bytes of the part, then 5 forward to the sender of
  // its line; 200 is past the highest sender.
  section[section.size() - 2 - part.Bytes().size() + 5] = 200;
  // Added after the section was saved, so the list now differs from the saved one. A load that
  // cleared or replaced the list before failing would lose this line.
  AddTriggerChatLine(3, "KEPT", 100);
  EXPECT_EQ(ReadSection(section, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), XXX_E_BADFORMAT);
  ASSERT_EQ(GetTriggerChatList().size(), 2u);
  EXPECT_EQ(GetTriggerChatList()[1].text, "KEPT");
}

}  // namespace
