/*
 * Reads campaign catalogues from XML text in memory and checks the tree of CCampaignEntry nodes
 * that results. The text is either written by hand, built by Nested, or produced by saving a tree
 * through an XML archive into a memory stream. ReadText passes it to the reader, which fills the
 * entry given as root and hangs the stages below it. The remaining checks cover result codes and
 * what Clear leaves in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/CampaignCatalogue.h"

namespace {

// The length goes along explicitly, so an empty string reaches the reader as a valid pointer with
// size 0.
DWORD ReadText(CCampaignEntry& entry, const std::string& xml) {
  return XxxReadCampaignCatalogue(entry, xml.data(), static_cast<DWORD>(xml.size()));
}

// A GUID is 16 bytes without padding, so comparing raw memory is exact.
bool IsZero(const GUID& guid) {
  static const GUID zero = {};
  return std::memcmp(&guid, &zero, sizeof(GUID)) == 0;
}

// A catalogue as the layout describes it, written by hand.
const char kCatalogue[] =
    "<?xml version=\"1.0\"?>\n"
    "<root>"
    "<Uuid nid=\"100\" value=\"0b5e0000-1111-4222-8333-444455556666\"/>"
    "<Type nid=\"200\" value=\"0\"/>"
    "<Title nid=\"300\" value=\"The long road\"/>"
    "<Stage pid=\"600\">"
    "<Type nid=\"200\" value=\"1\"/>"
    "<Title nid=\"300\" value=\"A title that is longer than thirty-one characters\"/>"
    "<Subtitle nid=\"400\" value=\"A subtitle that is longer than forty-seven characters in all\"/>"
    "<Desc nid=\"450\" value=\"Go north.\"/>"
    "<Path nid=\"500\" value=\".\\First.scn\"/>"
    "<Extra nid=\"700\" value=\"skipped\"/>"
    "</Stage>"
    "<Stage pid=\"600\"><Type nid=\"200\" value=\"4\"/><Title nid=\"300\" value=\"Interlude\"/></Stage>"
    "</root>\n";

TEST(CampaignCatalogueTest, HandMadeCatalogueReadsIntoTheTree) {
  CCampaignEntry root;
  // The first stage also holds an Extra value with nid 700; the read must still succeed and go on
  // to the fields checked below.
  ASSERT_EQ(ReadText(root, kCatalogue), XXX_OK);
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(root.Uuid, text, sizeof(text));
  // Letter case is ignored, so the formatter may write the hex digits either way.
  EXPECT_STRCASEEQ(text, "0b5e0000-1111-4222-8333-444455556666");
  EXPECT_STREQ(root.GetTitle(), "The long road");
  ASSERT_EQ(root.GetStageCount(), 2);
  const CCampaignEntry& first = *root.GetStage(0);
  EXPECT_EQ(first.Type, 1);
  EXPECT_EQ(first.Index, 0);
  EXPECT_EQ(first.GetParent(), &root);
  // Longer titles are cut to 31 characters without an error, here in the middle of "thirty-one";
  // subtitles are cut to 47.
  EXPECT_STREQ(first.GetTitle(), "A title that is longer than thi");
  EXPECT_EQ(std::strlen(first.GetSubtitle()), 47u);
  EXPECT_STREQ(first.Desc.GetText(), "Go north.");
  EXPECT_STREQ(first.Path.GetText(), ".\\First.scn");
  EXPECT_TRUE(IsZero(first.Uuid));  // stages get no Uuid
  EXPECT_EQ(root.GetStage(1)->Index, 1);
  EXPECT_EQ(root.GetStage(1)->Type, 4);
  EXPECT_EQ(root.GetStage(1)->GetRoot(), &root);
}

TEST(CampaignCatalogueTest, TreeWrittenBySaveReadsBackAndAFreshCampaignGetsANewUuidOnEveryRead) {
  CCampaignEntry root;
  root.SetTitle("Saga");
  CCampaignEntry* campaign = root.AddStage();
  // 40 and 60 characters exceed the limits of 31 and 47. Only the entry read back is checked, so
  // the cut may happen in the setter, in Save or in the reader.
  campaign->SetTitle(std::string(40, 'x').c_str());
  campaign->SetSubtitle(std::string(60, 'y').c_str());
  CCampaignEntry* stage = campaign->AddStage();
  stage->Type = 2;
  stage->Path = "$DataPath$\\Scenario\\One.scn";
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CXmlPropertyArchive archive(&stream);
  archive.BeginWrite();
  ASSERT_EQ(root.Save(archive), XXX_OK);
  archive.Close();
  const std::string xml(reinterpret_cast<const char*>(stream.GetBuffer()), static_cast<size_t>(stream.GetSize()));
  // Both entries read the same text, so a difference between their Uuids can only come from the
  // reads.
  CCampaignEntry first, second;
  ASSERT_EQ(ReadText(first, xml), XXX_OK);
  ASSERT_EQ(ReadText(second, xml), XXX_OK);
  ASSERT_EQ(first.GetStageCount(), 1);
  const CCampaignEntry& read = *first.GetStage(0);
  EXPECT_EQ(std::string(read.GetTitle()), std::string(31, 'x'));
  EXPECT_EQ(std::string(read.GetSubtitle()), std::string(47, 'y'));
  ASSERT_EQ(read.GetStageCount(), 1);
  // The $DataPath$ marker comes back unexpanded.
  EXPECT_STREQ(read.GetStage(0)->Path.GetText(), "$DataPath$\\Scenario\\One.scn");
  // Written with zero Uuids: the campaigns get new ones, different each
  // read; the stage of type 2 none.
  EXPECT_FALSE(IsZero(read.Uuid));
  EXPECT_NE(std::memcmp(&read.Uuid, &second.GetStage(0)->Uuid, sizeof(GUID)), 0);
  EXPECT_TRUE(IsZero(read.GetStage(0)->Uuid));
}

// The root does not count towards depth: Nested(2) gives a root, a stage in it and a stage in that
// one.
std::string Nested(int depth) {
  std::string xml = "<?xml version=\"1.0\"?>\n<root><Type nid=\"200\" value=\"1\"/>";
  for (int i = 0; i < depth; ++i) xml += "<Stage pid=\"600\"><Type nid=\"200\" value=\"1\"/>";
  for (int i = 0; i < depth; ++i) xml += "</Stage>";
  return xml + "</root>\n";
}

TEST(CampaignCatalogueTest, TreesDeeperThanSixteenLevelsAreRefusedKeepingWhatWasRead) {
  CCampaignEntry atLimit;
  EXPECT_EQ(ReadText(atLimit, Nested(kCampaignMaxDepth)), XXX_OK);
  CCampaignEntry pastLimit;
  EXPECT_EQ(ReadText(pastLimit, Nested(kCampaignMaxDepth + 1)), XXX_E_BADFORMAT);
  // The entries read before the refusal stay.
  int depth = 0;
  // Follows the first child down and counts the steps, so the root adds nothing; the stage one
  // level too deep must not have joined the tree.
  for (const CCampaignEntry* e = &pastLimit; e->GetStageCount() > 0; e = e->GetStage(0)) ++depth;
  EXPECT_EQ(depth, kCampaignMaxDepth);
}

TEST(CampaignCatalogueTest, BadCataloguesGiveTheirCodes) {
  struct Case {
    const char* label;
    std::string xml;
    DWORD result;
  };
  const Case cases[] = {
      {"bad Uuid", "<?xml version=\"1.0\"?>\n<root><Uuid nid=\"100\" value=\"not a guid\"/></root>", XXX_E_BADFORMAT},
      {"empty", "", XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    CCampaignEntry entry;
    EXPECT_EQ(ReadText(entry, c.xml), c.result) << c.label;
  }
  CCampaignEntry entry;
  // The text breaks off inside a tag. Any code that is negative as a LONG passes, not one
  // particular failure.
  EXPECT_LT(static_cast<LONG>(ReadText(entry, "<root><Type nid=\"200\" value=")), 0);
  // Without data folder the built-in catalogue is missing.
  EXPECT_EQ(XxxLoadCampaignCatalogue(entry, kCampaignCatalogueResource), XXX_E_OPENFAILED);
}

TEST(CampaignCatalogueTest, ClearKeepsTypeIndexAndParent) {
  CCampaignEntry root;
  CCampaignEntry* stage = root.AddStage();
  // Type, title, path and a child stage are set first, so the checks after Clear can tell kept
  // values from emptied ones.
  stage->Type = 3;
  stage->SetTitle("t");
  stage->Path = "p";
  stage->AddStage();
  stage->Clear();
  EXPECT_EQ(stage->Type, 3);
  EXPECT_EQ(stage->Index, 0);
  EXPECT_EQ(stage->GetParent(), &root);
  EXPECT_STREQ(stage->GetTitle(), "");
  EXPECT_EQ(stage->Path.GetLength(), 0);
  EXPECT_EQ(stage->GetStageCount(), 0);
}

}  // namespace
