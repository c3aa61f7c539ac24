/*
 * Checks how a player profile keeps campaign progress: which stages are open or done, and how the
 * entries behind those answers are made, saved and read back. The fixture gives each test its own
 * catalogue and an empty profile; the catalogue's nodes are passed to the profile, which finds its
 * entries by the nodes' Uuids. Archive tests turn blocks into bytes, either through the profile or
 * by hand, and load them into a second profile, so nothing can leak over in memory. The tests that
 * touch the global game control or console put them back at their end, because later tests start
 * from the idle state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/CampaignCatalogue.h"

namespace {

// Takes well-formed text only, since the parse result is not looked at here.
GUID Guid(const char* text) {
  GUID g;
  XxxParseGuid(&g, text);
  return g;
}

// A catalogue of two campaigns (three and two stages) below a top node.
class CCatalogue {
 public:
  // The order of the two calls matters: the tests rely on the first campaign being open from the
  // start and on its last stage opening the second one.
  CCatalogue() {
    root.Uuid = Guid("0f000000-0000-4000-8000-000000000100");
    root.SetTitle("Campaigns");
    a = AddCampaign("0f000000-0000-4000-8000-000000000101", "First", 3);
    b = AddCampaign("0f000000-0000-4000-8000-000000000102", "Second", 2);
  }
  CCampaignEntry* AddCampaign(const char* uuid, const char* title, int stages) {
    CCampaignEntry* c = root.AddStage();
    c->Uuid = Guid(uuid);
    c->SetTitle(title);
    for (int i = 0; i < stages; ++i) {
      CCampaignEntry* s = c->AddStage();
      s->Type = 1;
      // The numbering starts again in each campaign, so "Stage 0" names a stage in both; a failure
      // trace made from the title alone does not tell which campaign it was.
      s->SetTitle(("Stage " + std::to_string(i)).c_str());
    }
    return c;
  }
  // Holds the nodes that a and b point to. Both pointers end with it, and a is kept while b is
  // added, so nodes already handed out must stay where they are.
  CCampaignEntry root;
  CCampaignEntry* a = nullptr;
  CCampaignEntry* b = nullptr;
};

class CampaignProgressTest : public ::testing::Test {
 protected:
  CCatalogue cat;
  CPlayerProfile profile;

  // Gives null as long as the profile has no entry for the campaign, which some tests expect and
  // others must rule out before they look inside.
  CCampaignData* Entry(const CCampaignEntry* campaign) { return profile.FindCampaignData(campaign->Uuid); }

  // The profile's progress written and read back into a fresh profile.
  std::vector<BYTE> Bytes(bool xml) {
    return WritePropertyArchiveBytes(xml, [&](IPropertyArchive& a) { profile.SerializeCampaignData(a); });
  }
  // Does the outer loop of a load for the campaign blocks alone. The target is not emptied first,
  // so callers hand in a fresh profile when they count entries.
  static void ReadInto(CPlayerProfile& target, const std::vector<BYTE>& bytes, bool xml) {
    CMemoryStream stream;
    stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    auto read = [&](IPropertyArchive& a) {
      a.BeginRead();
      // Id 0 ends the loop. Several blocks of id 1000 may follow each other at this level, and
      // each goes to the profile in turn; other ids are skipped so that the next read starts at
      // the following element.
      for (DWORD id = a.ReadNextId(); id != 0; id = a.ReadNextId()) {
        if (id == 1000)
          target.ReadCampaignData(a);
        else
          a.Skip();
      }
    };
    // The form is not detected from the bytes: the flag must be the one they were written with.
    if (xml) {
      CXmlPropertyArchive archive(&stream);
      read(archive);
    } else {
      CBinPropertyArchive archive(&stream);
      read(archive);
    }
  }
};

// The first campaign is a special case: its first stage is open although the profile holds no
// entry at all. The top node and null are valid questions too and are answered with false.
TEST_F(CampaignProgressTest, AFreshProfileOpensOnlyTheFirstStageOfTheFirstCampaign) {
  struct Case {
    const CCampaignEntry* stage;
    bool reached;
    bool completed;
  } cases[] = {{cat.a->GetStage(0), true, false},
               {cat.a->GetStage(1), false, false},
               {cat.b->GetStage(0), false, false},
               {&cat.root, false, false},
               {nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage != nullptr ? c.stage->GetTitle() : "none");
    EXPECT_EQ(profile.IsStageReached(c.stage), c.reached);
    EXPECT_EQ(profile.IsStageCompleted(c.stage), c.completed);
  }
  EXPECT_EQ(profile.GetReachableStageCount(cat.a), 1);
  EXPECT_EQ(profile.GetReachableStageCount(cat.b), 0);
  EXPECT_EQ(profile.GetCompletedStageCount(cat.a), 0);
  // The same question asked by Uuid and index instead of by node. With nothing completed only
  // index 0 of the first campaign is open, and a negative index is refused.
  EXPECT_TRUE(profile.IsStageReachedById(cat.a->Uuid, 0));
  EXPECT_FALSE(profile.IsStageReachedById(cat.a->Uuid, 1));
  EXPECT_FALSE(profile.IsStageReachedById(GUID{}, 0));
  EXPECT_FALSE(profile.IsStageReachedById(cat.a->Uuid, -1));
  EXPECT_FALSE(profile.IsCampaignCompleted(cat.a));
  EXPECT_FALSE(profile.IsCampaignCompleted(nullptr));
  // Queries make no entries; IsCampaignStarted makes the one it asks for.
  EXPECT_TRUE(profile.GetCampaignData().empty());
  EXPECT_FALSE(profile.IsCampaignStarted(cat.b));
  // The new entry hangs below one for the catalogue's top node. The profile's own list therefore
  // has 1 element, and that element has 1 child, the second campaign; the first campaign still has
  // no entry.
  ASSERT_EQ(profile.GetCampaignData().size(), 1u);
  ASSERT_NE(Entry(&cat.root), nullptr);
  ASSERT_NE(Entry(cat.b), nullptr);
  EXPECT_EQ(Entry(&cat.root)->Children.size(), 1u);
  EXPECT_EQ(Entry(cat.b)->StageCompleted, kStageUndecided);
  EXPECT_STREQ(Entry(cat.b)->Title, "Second");
  // Having an entry does not open a campaign: the undecided value still counts as 0 reachable
  // stages.
  EXPECT_EQ(profile.GetReachableStageCount(cat.b), 0);
  profile.SetCampaignStarted(cat.b);
  EXPECT_TRUE(profile.IsCampaignStarted(cat.b));
}

// StageCompleted holds the index of the furthest completed stage and never drops in these steps.
// Completing stages 0, 1 and then 0 again gives 0, 1, 1. Completing stage 2 also makes the second
// campaign's entry with -1, which means that its first stage is reached but not done.
TEST_F(CampaignProgressTest, CompletingStagesMovesTheProgressForwardOnly) {
  struct Step {
    const CCampaignEntry* stage;
    LONG a;  // StageCompleted of the first campaign after the step
    LONG b;  // of the second (-3: no entry)
  } steps[] = {
      {cat.a->GetStage(0), 0, -3},
      {cat.a->GetStage(1), 1, -3},
      {cat.a->GetStage(0), 1, -3},
      // The last stage opens the first stage of the next campaign.
      {cat.a->GetStage(2), 2, -1},
      {cat.b->GetStage(1), 2, 1},
      {cat.b->GetStage(0), 2, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.stage->GetTitle());
    profile.SetStageCompleted(s.stage);
    EXPECT_EQ(Entry(cat.a)->StageCompleted, s.a);
    if (s.b == -3) {
      EXPECT_EQ(Entry(cat.b), nullptr);
    } else {
      EXPECT_EQ(Entry(cat.b)->StageCompleted, s.b);
    }
  }
  EXPECT_TRUE(profile.IsCampaignCompleted(cat.a));
  // The count is the last completed index plus 2: one for counting from 0 and one for the stage
  // that follows. With index 1 this gives 3, although the campaign has two stages.
  EXPECT_EQ(profile.GetReachableStageCount(cat.b), 3);  // not capped
  // A value beyond the last stage index, 2 here, must survive as well: neither completing nor
  // reaching an earlier stage may lower it.
  Entry(cat.a)->StageCompleted = 4;
  profile.SetStageCompleted(cat.a->GetStage(2));
  EXPECT_EQ(Entry(cat.a)->StageCompleted, 4);
  profile.SetStageReached(cat.a->GetStage(1));
  EXPECT_EQ(Entry(cat.a)->StageCompleted, 4);
  // Stages without a campaign above them change nothing.
  profile.SetStageCompleted(&cat.root);
  profile.SetStageCompleted(nullptr);
  // Still the one entry of the top node, with both campaigns below it.
  EXPECT_EQ(profile.GetCampaignData().size(), 1u);
}

// The start parameters follow a completed stage only if a campaign game is running and the stage
// is the one being played; progress itself is recorded in either case.
TEST_F(CampaignProgressTest, TheRunningCampaignGameMovesTheStartParameters) {
  profile.GetStartParams().CampaignStageIndex = 0;
  profile.SetStageCompleted(cat.a->GetStage(1));
  EXPECT_EQ(profile.GetStartParams().CampaignStageIndex, 0);  // no game runs
  // Makes stage 1 of the first campaign the one being played, which the two completions below are
  // measured against.
  g_GameControl.SetCampaign(cat.a, true, 1);
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
  profile.SetStageCompleted(cat.a->GetStage(0));  // not the stage being played
  EXPECT_EQ(profile.GetStartParams().CampaignStageIndex, 0);
  profile.SetStageCompleted(cat.a->GetStage(1));
  // Stage 1 was played and completed, so the next start is at 1 + 1 = 2.
  EXPECT_EQ(profile.GetStartParams().CampaignStageIndex, 2);
  // The game control is global, while the campaign node dies with this fixture; leaving it set
  // would give later tests a running game with a dangling pointer.
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, false);
  g_GameControl.SetCampaign(nullptr, false, -1);
}

class CTesterConsole : public CConsole {
 public:
  bool IsTesterMode() override { return true; }
};

// Tester mode answers without looking at the progress, and setters leave the profile empty, so
// testing cannot spoil a player's record.
TEST_F(CampaignProgressTest, TesterModeOpensEverything) {
  ASSERT_EQ(g_pConsole, nullptr);
  auto* console = new CTesterConsole();
  g_pConsole = console;
  EXPECT_TRUE(profile.IsStageReached(cat.b->GetStage(1)));
  EXPECT_TRUE(profile.IsStageCompleted(cat.b->GetStage(1)));
  // Index 7 lies far beyond the two stages: in this mode the index is not held against the
  // catalogue.
  EXPECT_TRUE(profile.IsStageReachedById(cat.b->Uuid, 7));
  EXPECT_TRUE(profile.IsCampaignStarted(cat.b));
  // Here the counts come from the catalogue's stages, 2 and 3, instead of from a recorded index.
  EXPECT_EQ(profile.GetReachableStageCount(cat.b), 2);
  EXPECT_EQ(profile.GetCompletedStageCount(cat.a), 3);
  profile.SetCampaignStarted(cat.b);
  EXPECT_TRUE(profile.GetCampaignData().empty());
  console->Shutdown();
  // Cleared after the shutdown, because this test itself requires a null console at its start.
  g_pConsole = nullptr;
}

TEST_F(CampaignProgressTest, TheTreeRoundTripsInBothForms) {
  profile.SetStageCompleted(cat.a->GetStage(1));
  profile.SetCampaignStarted(cat.a);
  // Includes 0 and values above 127, which a form that handled the bytes as text would cut short
  // or change.
  Entry(cat.a)->TriggerData = {0, 1, 2, 250, 255};
  // Reaching stage 0 makes an entry with -1 and does not mark the campaign as started; both are
  // checked after the load.
  profile.SetStageReached(cat.b->GetStage(0));
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "xml" : "bin");
    CPlayerProfile read;
    ReadInto(read, Bytes(xml), xml);
    ASSERT_EQ(read.GetCampaignData().size(), 1u);
    CCampaignData* a = read.FindCampaignData(cat.a->Uuid);
    CCampaignData* b = read.FindCampaignData(cat.b->Uuid);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->StageCompleted, 1);
    EXPECT_TRUE(a->Started);
    EXPECT_EQ(a->TriggerData, (std::vector<BYTE>{0, 1, 2, 250, 255}));
    EXPECT_EQ(b->StageCompleted, -1);
    EXPECT_FALSE(b->Started);
    EXPECT_STREQ(b->Title, "Second");
  }
}

// Writes one CampaignData block by hand from the values given.
std::vector<BYTE> EntryBytes(const std::function<void(IPropertyArchive&)>& values) {
  return WritePropertyArchiveBytes(false, [&](IPropertyArchive& a) {
    // The id must be 1000, the one that ReadInto passes on to the campaign reader.
    a.BeginBlock(1000, "CampaignData");
    values(a);
    a.EndBlock();
  });
}

// Stage word and trigger data are both bound to the Uuid of their entry, so a value copied into
// another entry is as invalid as an edited one. A rejected value falls back to its empty state;
// loading goes on.
TEST_F(CampaignProgressTest, GuardsRejectEditedAndMovedValues) {
  const GUID first = cat.a->Uuid;
  const GUID second = cat.b->Uuid;
  char firstText[XXX_GUID_TEXT_SIZE], secondText[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(first, firstText, sizeof(firstText));
  XxxFormatGuid(second, secondText, sizeof(secondText));
  const DWORD word = XxxGuardStageValue(3, first, 0x11);
  const std::vector<BYTE> data = XxxGuardTriggerData({9, 8, 7}, first, 0xCAFEF00Du);
  std::vector<BYTE> flipped = data;
  // Byte 5 lies in front of the data, so this shows that the header is covered too, not only the
  // bytes behind it.
  flipped[5] ^= 0x01;
  std::vector<BYTE> flippedLast = data;
  flippedLast.back() ^= 0x80;
  // The two values are judged apart from each other. An edited stage word loses the stage but
  // keeps {9, 8, 7}, while damaged trigger data leaves stage 3 in place.
  struct Case {
    const char* what;
    const char* uuid;
    DWORD word;
    std::vector<BYTE> data;
    LONG stage;
    std::vector<BYTE> trigger;
  } cases[] = {
      {"its own entry", firstText, word, data, 3, {9, 8, 7}},
      {"copied to another entry", secondText, word, data, kStageUndecided, {}},
      {"stage word edited", firstText, word ^ 0x100u, data, kStageUndecided, {9, 8, 7}},
      {"one header byte flipped", firstText, word, flipped, 3, {}},
      {"last data byte flipped", firstText, word, flippedLast, 3, {}},
      {"shorter than its header", firstText, word, std::vector<BYTE>(data.begin(), data.begin() + 7), 3, {}},
      {"the header alone", firstText, word, XxxGuardTriggerData({}, first, 5), 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> bytes = EntryBytes([&](IPropertyArchive& a) {
      a.WriteString(100, "Title", "T");
      a.WriteUInt32(300, "StageCompleted", c.word);
      a.WriteData(400, "TriggerData", c.data.data(), static_cast<DWORD>(c.data.size()));
      a.WriteString(200, "Uuid", c.uuid);  // after the values: the guards wait for it
    });
    CPlayerProfile read;
    ReadInto(read, bytes, false);
    // The entry stays even if both of its values were refused.
    ASSERT_EQ(read.GetCampaignData().size(), 1u);
    EXPECT_EQ(read.GetCampaignData()[0]->StageCompleted, c.stage);
    EXPECT_EQ(read.GetCampaignData()[0]->TriggerData, c.trigger);
  }
  // Every stage a word can carry comes back, for any random byte.
  for (LONG stage = -2; stage <= 253; stage += 17) {
    // The stages run from -2 to 253 in steps of 17, both ends included. That makes 16 stages, each
    // tried with three random bytes.
    for (int random : {0, 0x5A, 0xFF}) {
      // Lies outside the range tried, so a call that reported success without writing a result
      // would be noticed.
      LONG back = -9;
      ASSERT_TRUE(XxxUnguardStageValue(XxxGuardStageValue(stage, second, static_cast<BYTE>(random)), second, &back));
      EXPECT_EQ(back, stage);
    }
  }
}

// An entry can be found only by its Uuid, so one without it is of no use, and the whole block
// goes, including a child whose own Uuid is good.
TEST_F(CampaignProgressTest, EntriesWithoutUuidAreDroppedWithTheirChildren) {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(cat.a->Uuid, text, sizeof(text));
  const std::vector<BYTE> bytes = WritePropertyArchiveBytes(false, [&](IPropertyArchive& a) {
    a.BeginBlock(1000, "CampaignData");  // no Uuid
    a.WriteString(100, "Title", "Lost");
    a.BeginBlock(1000, "CampaignData");
    a.WriteString(200, "Uuid", text);
    a.EndBlock();
    a.EndBlock();
    a.BeginBlock(1000, "CampaignData");
    // Text that does not parse counts the same as a missing Uuid.
    a.WriteString(200, "Uuid", "not a guid");
    a.EndBlock();
    a.BeginBlock(1000, "CampaignData");
    a.WriteString(200, "Uuid", text);
    // An id the reader does not know must be passed over without losing the entry around it.
    a.WriteUInt32(999, "Unknown", 5);
    a.EndBlock();
  });
  CPlayerProfile read;
  ReadInto(read, bytes, false);
  // Of the three top-level blocks only the last one remains. Its empty child list and title show
  // that nothing of the first block slipped into it.
  ASSERT_EQ(read.GetCampaignData().size(), 1u);
  EXPECT_TRUE(read.GetCampaignData()[0]->Children.empty());
  EXPECT_STREQ(read.GetCampaignData()[0]->Title, "");
}

// Nesting is cut off at 16 levels. With 17 the deepest entry is dropped, but the 16 above it are
// still loaded, so the depth is 16 in both rounds.
TEST_F(CampaignProgressTest, SixteenLevelsOfEntriesAreRead) {
  for (int levels : {16, 17}) {
    SCOPED_TRACE(levels);
    const std::vector<BYTE> bytes = WritePropertyArchiveBytes(false, [&](IPropertyArchive& a) {
      for (int i = 0; i < levels; ++i) {
        a.BeginBlock(1000, "CampaignData");
        char text[XXX_GUID_TEXT_SIZE];
        // Each level gets a Uuid of its own, so no two entries of the chain can be taken for the
        // same one.
        XxxFormatGuid(XxxNewGuid(), text, sizeof(text));
        a.WriteString(200, "Uuid", text);
      }
      for (int i = 0; i < levels; ++i) a.EndBlock();
    });
    CPlayerProfile read;
    ReadInto(read, bytes, false);
    int depth = 0;
    // Walks down the first child of each level; the chain has no other children.
    for (const CCampaignDataArray* level = &read.GetCampaignData(); !level->empty(); level = &(*level)[0]->Children)
      ++depth;
    EXPECT_EQ(depth, 16);
  }
}

// Uses the XML form, because there the element names and ids can be searched for as plain text.
TEST_F(CampaignProgressTest, AnEmptyBufferIsWrittenWithoutTriggerData) {
  profile.SetCampaignStarted(cat.a);
  const std::vector<BYTE> without = Bytes(true);
  const std::string text(without.begin(), without.end());
  EXPECT_EQ(text.find("TriggerData"), std::string::npos);
  EXPECT_NE(text.find("StageCompleted"), std::string::npos);
  Entry(cat.a)->TriggerData = {1};
  const std::vector<BYTE> with = Bytes(true);
  // 400 is the trigger data's id, the same that the hand-written blocks of the guard test use.
  EXPECT_NE(std::string(with.begin(), with.end()).find("nid=\"400\""), std::string::npos);
}

// The triggers' object of the tests: a number and a text.
class CTestTriggerData : public ICampaignTriggerData {
 public:
  // One method serves both directions, so the two branches must keep the same order: first the
  // number, then the text.
  void Serialize(CXxxMemStream& stream) override {
    if (stream.IsSaving()) {
      stream.Write(&number, sizeof(number));
      stream.WriteString(text.c_str());
    } else {
      stream.Read(&number, sizeof(number));
      text = stream.ReadString();
    }
  }
  DWORD number = 0;
  std::string text;
};

// Trigger data belongs to the catalogue as a whole. Whatever node is given, it is kept in the
// entry of the top node, which is why data stored through the second campaign can be loaded
// through the first.
TEST_F(CampaignProgressTest, TriggerDataRoundTripsThroughTheTopEntry) {
  CTestTriggerData out;
  out.number = 0xA1B2C3D4u;
  out.text = "heroes";
  CTestTriggerData in;
  // Nothing was stored yet, so there is nothing to load.
  EXPECT_FALSE(profile.LoadTriggerData(cat.b, &in));
  profile.StoreTriggerData(cat.b, &out);
  // A null node or a null object must be ignored and leave the data stored above as it is; the
  // load below still finds it.
  profile.StoreTriggerData(nullptr, &out);
  profile.StoreTriggerData(cat.b, nullptr);
  ASSERT_NE(Entry(&cat.root), nullptr);
  EXPECT_FALSE(Entry(&cat.root)->TriggerData.empty());
  EXPECT_TRUE(Entry(cat.b)->TriggerData.empty());
  // Any node of the catalogue reaches the same data, also after a save.
  CPlayerProfile read;
  ReadInto(read, Bytes(false), false);
  ASSERT_TRUE(read.LoadTriggerData(cat.a, &in));
  EXPECT_EQ(in.number, 0xA1B2C3D4u);
  EXPECT_EQ(in.text, "heroes");
  // A buffer the object cannot read from answers false.
  read.FindCampaignData(cat.root.Uuid)->TriggerData.resize(2);
  // Two bytes are fewer than the 4 that Serialize reads first for the number.
  EXPECT_FALSE(read.LoadTriggerData(cat.a, &in));
}

}  // namespace
