/*
 * Checks how source paths of textures and objects are mapped to the paths of the game data, and
 * that the static tables behind this and the demo scenario list are well formed. The mapping runs
 * over a list of names with expected results; the tables are walked directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamedata/resources/ResourcePrefixTable.h"

namespace {

TEST(ResourcePrefixTableTest, MapsObjectsAndTexturesByTheirRows) {
  struct SCase {
    const char* name;
    const char* result;  // null: refused
  };
  // Most accepted names keep the group folder and the file name and lose the folders between:
  // "texture\default\sub\grass.TGA" gives "default\grass". Below "gui\other\" and "gui\800\ikons\"
  // the subfolders stay. Textures lose their extension and objects keep it; a texture path without
  // a texture extension is refused.
  const SCase cases[] = {
      {"texture\\gui\\1280\\menu\\button.gtex", "gui\\1280\\button"},
      {"object\\high\\spring\\tree\\oak.gobj", "high\\spring\\oak.gobj"},
      {"texture\\default\\grass", nullptr},
      {"texture\\default\\grass.xml", nullptr},
      {"texture\\default\\sub\\grass.TGA", "default\\grass"},
      {"texture\\gui\\other\\a\\b.bmp", "gui\\other\\a\\b"},
      {"texture\\gui\\800\\ikons\\x\\sword.tga", "gui\\800\\ikons\\x\\sword"},
      {"object\\high\\gui\\cursor.gobj", "high\\gui\\cursor.gobj"},
      {"texture\\particle\\fire\\spark.tga", "particle\\spark"},
      {"object\\high\\desert\\cactus.gobj", "high\\default\\cactus.gobj"},
      {"Texture\\Default\\grass.tga", nullptr},  // prefixes compare with letter case
      {"sound\\hit.ogg", nullptr},
  };
  for (const SCase& c : cases) {
    std::string result;
    const bool mapped = XxxMapResourcePrefix(c.name, &result);
    EXPECT_EQ(mapped, c.result != nullptr) << c.name;
    if (c.result != nullptr) {
      EXPECT_EQ(result, c.result) << c.name;
    }
  }
  std::string result;
  EXPECT_FALSE(XxxMapResourcePrefix(nullptr, &result));
}

TEST(ResourcePrefixTableTest, TableHasItsRowsAndATerminator) {
  const SResourcePrefix* rows = XxxGetResourcePrefixes();
  int count = 0;
  while (rows[count].pszSource != nullptr) ++count;
  // The walk ends at the first row without a source, so an equal count shows that the terminator
  // stands right after the last row.
  EXPECT_EQ(count, RESOURCE_PREFIX_COUNT);
  EXPECT_STREQ(rows[12].pszGroup, "Particle\\");
  EXPECT_STREQ(rows[31].pszGroup, "Gui\\ikons\\");
  int objects = 0;
  // The flag adds 1 for an object row and 0 for a texture row.
  for (int i = 0; i < count; ++i) objects += rows[i].bObject;
  EXPECT_EQ(objects, 14);
}

TEST(ResourcePrefixTableTest, DemoScenariosAreListedWithTheirLengths) {
  const SDemoScenario* demos = XxxGetDemoScenarios();
  EXPECT_STREQ(demos[0].pszPath, "$InstallPath$\\Scenario\\Demo\\DemoMap02.scn");
  EXPECT_STREQ(demos[4].pszPath, "$InstallPath$\\Scenario\\Custom\\Soccer.scn");
  EXPECT_STREQ(demos[7].pszPath, "$InstallPath$\\Scenario\\Demo\\VSP.scn");
  for (int i = 0; i < DEMO_SCENARIO_COUNT; ++i) {
    // The length is stored beside the text and must be changed with it; the "VSP.scn" path, for
    // example, has 35 characters.
    EXPECT_EQ(demos[i].iLength, static_cast<int>(std::strlen(demos[i].pszPath))) << i;
  }
}

}  // namespace
