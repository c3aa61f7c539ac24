// The sample tileset's terrain textures: each picture text of data/terrain/
// reads, tiles are opaque and the border pictures fade the way the layer
// blending needs them to.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/ResultCodes.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

BYTE AlphaAt(const SModelPicture& picture, int x, int y) {
  return static_cast<BYTE>(picture.Texels[static_cast<std::size_t>(y * picture.iWidth + x)] >> 24);
}

}  // namespace

TEST(TerrainPictures, TilesAreOpaqueAndBordersFadeOut) {
  enum EShape { kTile, kEdge, kCorner };
  const struct {
    const char* pszName;
    EShape shape;
  } cases[] = {{"grass", kTile},          {"sand", kTile},       {"grass_edge", kEdge},
               {"grass_edge2", kEdge},    {"sand_edge", kEdge},  {"grass_corner", kCorner}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string text = ToolsReadText(ToolsSourcePath((std::string("data/terrain/") + c.pszName + ".picture.txt").c_str()));
    SModelPicture picture;
    SModelTextError error;
    ASSERT_EQ(ModelPictureParse(text.data(), text.size(), &picture, &error), XXX_OK)
        << error.iLine << ": " << error.strMessage;
    ASSERT_EQ(picture.iWidth, 32);
    ASSERT_EQ(picture.iHeight, 32);
    const int last = 31;
    switch (c.shape) {
      case kTile:
        for (DWORD texel : picture.Texels) ASSERT_EQ(texel >> 24, 0xFFu);
        break;
      case kEdge:
        // Opaque on the left, almost clear on the right, never rising.
        for (int y = 0; y <= last; ++y) {
          EXPECT_EQ(AlphaAt(picture, 0, y), 0xFF) << y;
          EXPECT_LT(AlphaAt(picture, last, y), 0x20) << y;
          for (int x = 1; x <= last; ++x) ASSERT_LE(AlphaAt(picture, x, y), AlphaAt(picture, x - 1, y)) << x << "," << y;
        }
        break;
      case kCorner:
        EXPECT_EQ(AlphaAt(picture, 0, 0), 0xFF);
        EXPECT_LT(AlphaAt(picture, last, last), 0x20);
        EXPECT_LT(AlphaAt(picture, last, 0), 0xFF);
        EXPECT_LT(AlphaAt(picture, 0, last), 0xFF);
        break;
    }
  }
}
