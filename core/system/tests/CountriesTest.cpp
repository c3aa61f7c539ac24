#include "core/system/Countries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(CountriesTest, LookUpByCodesWithoutRegardToCase) {
  struct Case {
    const char* code;
    bool three;
    const char* expected3;
  } cases[] = {{"de", false, "DEU"}, {"DE", false, "DEU"}, {"xx", false, "???"}, {nullptr, false, "???"},
               {"TP", false, "TLS"}, {"tl", false, "TLS"}, {"rom", true, "ROU"}, {"TMP", true, "TLS"},
               {"usa", true, "USA"}, {"YUG", true, "YUG"}, {"ZAR", true, "ZAR"}, {"FXX", true, "FXX"},
               {"D", false, "???"}, {"DEUX", true, "???"}};
  // The flag three picks the look-up. Former codes may lead to a current row, as "TP" and "TMP" do
  // to TLS, while "YUG" keeps a row of its own. A code of the wrong length matches nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code != nullptr ? c.code : "(null)");
    const SXxxCountry* row = c.three ? XxxFindCountryByCode3(c.code) : XxxFindCountryByCode2(c.code);
    EXPECT_STREQ(row->code3, c.expected3);
  }
  // Compares addresses: a miss gives the first row itself, not a copy.
  EXPECT_EQ(XxxFindCountryByCode2("xx"), XxxGetCountryTable());
}

TEST(CountriesTest, TableRowsAreDistinctAndEveryRegionIsKnown) {
  const SXxxCountry* table = XxxGetCountryTable();
  EXPECT_STREQ(table[0].code2, "??");
  EXPECT_EQ(table[0].region, XXX_REGION_UNKNOWN);
  std::set<std::string> codes2, codes3;
  for (int i = 1; i < XXX_COUNTRY_COUNT; ++i) {
    codes2.insert(table[i].code2);
    codes3.insert(table[i].code3);
    EXPECT_STREQ(XxxFindRegion(table[i].region)->name, XxxGetRegionPlainName(table[i].region));
    EXPECT_TRUE(table[i].region == XXX_REGION_UNKNOWN || std::strcmp(XxxGetRegionPlainName(table[i].region), "???") != 0);
  }
  // A repeated code would merge in the set and lower its size, so adding or removing a country
  // means changing both totals.
  EXPECT_EQ(codes2.size(), 240u);
  EXPECT_EQ(codes3.size(), 240u);
  EXPECT_EQ(XxxFindCountryByCode2("BR")->region, XXX_REGION_SOUTHAMERICA);
  EXPECT_EQ(XxxFindCountryByCode2("ZA")->region, XXX_REGION_SOUTHERNAFRICA);
  EXPECT_EQ(XxxFindCountryByCode2("AQ")->region, XXX_REGION_UNKNOWN);
}

TEST(CountriesTest, RegionTreeAndNameKeys) {
  EXPECT_EQ(XxxGetRegionParent(XXX_REGION_BALTICSTATES), XXX_REGION_EUROPE);
  EXPECT_EQ(XxxGetRegionParent(XXX_REGION_CARIBBEAN), XXX_REGION_AMERICA);
  // A region at the top of the tree has the unknown region as its parent.
  EXPECT_EQ(XxxGetRegionParent(XXX_REGION_ASIA), XXX_REGION_UNKNOWN);
  EXPECT_STREQ(XxxGetRegionPlainName(0x3), "???");  // not one flag of the table
  EXPECT_STREQ(XxxGetRegionNameKey(XXX_REGION_MIDDLEEAST), "Region.MiddleEast.Name");
  EXPECT_STREQ(XxxGetCountryNameKey(XxxFindCountryByCode2("de")), "Country.DEU.Name");
  EXPECT_STREQ(XxxGetCountryNameKey(XxxFindCountryByCode2("xx")), "Country.???.Name");
}

}  // namespace
