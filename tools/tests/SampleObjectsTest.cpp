// The sample data's game objects (data/models/objects/): every object the
// game data names loads from the built data folder with its picture, every
// object is shaded as a game object with a picture that takes the owner's
// colour where it should, and the oak bends on four sway bones.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"
#include "engine/world/SwayAnimator.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// The object files the sample Game.xml (data/GameOrc/game/) names ("objects\Oak.gobj").
std::set<std::string> SampleObjectNames() {
  const std::string xml = ToolsReadText(VornaGameXmlPath());
  const std::regex pattern(R"re(value="(objects\\[A-Za-z_]+\.gobj)")re");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pattern); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

TEST(SampleObjects, EveryObjectTheGameDataNamesLoadsWithItsPictureFromTheBuiltData) {
  const std::set<std::string> names = SampleObjectNames();
  ASSERT_EQ(names.size(), 20u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    int status = -1;
    const std::string output =
        ToolsRunCommand(ToolsProgram("objview") + " -backend null -size 32x32 -object '" + name + "'", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("objview: " + name + ": "), std::string::npos) << output;
    EXPECT_NE(output.find(" triangles, textured, 1 frames"), std::string::npos) << output;
  }
}

struct SSampleObject {
  const char* pszName;
  bool bOwnerColour;  // has a part in the owner's colour
};

TEST(SampleObjects, EachIsShadedAsAGameObjectAndTakesTheOwnersColourWhereItShould) {
  const SSampleObject objects[] = {{"Peasant", true},     {"Swordsman", true},   {"Barracks", true},
                                   {"Town_Hall", true},   {"Watch_Tower", true}, {"Gold_Mine", true},
                                   {"Oak", false},        {"Rock_Cliff", false}, {"Fire_Arrow", true},
                                   {"Mana_Potion", true}, {"Order_Marker", true}, {"Wall", true},
                                   {"Chess_Pawn", true},  {"Chess_Bishop", true}, {"Chess_Knight", true},
                                   {"Chess_Rook", true},  {"Chess_Queen", true},  {"Chess_King", true},
                                   {"Chess_Squire", true}, {"Chess_Marker", true}};
  std::set<std::string> covered;
  for (const SSampleObject& object : objects) {
    SCOPED_TRACE(object.pszName);
    covered.insert(std::string("objects\\") + object.pszName + ".gobj");
    const std::string text =
        ToolsReadText(ToolsSourcePath((std::string("data/models/objects/") + object.pszName + ".model.txt").c_str()));
    CW3ModelData model;
    SModelTextError error;
    ASSERT_EQ(ModelTextParse(text.data(), text.size(), &model, &error), XXX_OK) << error.iLine << ": "
                                                                                << error.strMessage;
    ASSERT_EQ(model.m_Materials.size(), 1u);
    const CW3Material& material = model.m_Materials[0];
    EXPECT_EQ(material.m_bObjectShading, 1);
    ASSERT_EQ(material.m_iLayerCount, 1);
    const std::string texture = material.m_Layers[0].strTexture.GetText();
    EXPECT_EQ(texture, std::string("objects\\") + object.pszName + "_pc.gtex");

    // The picture: alpha 255 adds the owner's colour, alpha 0 keeps the
    // texel's own; nothing between, so no texel is half owner-coloured.
    const std::string picture = ToolsReadText(
        ToolsSourcePath((std::string("data/models/objects/") + object.pszName + "_pc.picture.txt").c_str()));
    SModelPicture texels;
    ASSERT_EQ(ModelPictureParse(picture.data(), picture.size(), &texels, &error), XXX_OK)
        << error.iLine << ": " << error.strMessage;
    int owner = 0;
    int own = 0;
    for (DWORD texel : texels.Texels) {
      const DWORD alpha = texel >> 24;
      if (alpha == 0xFF) ++owner;
      else if (alpha == 0) ++own;
    }
    EXPECT_EQ(owner + own, static_cast<int>(texels.Texels.size()));
    EXPECT_GT(own, 0);
    EXPECT_EQ(owner > 0, object.bOwnerColour) << owner << " texels take the owner's colour";
  }
  EXPECT_EQ(covered, SampleObjectNames()) << "every object the game data names is checked here";
}

// The entity type block of Game.xml whose name is the given one (from its
// name to the end of the type).
std::string SampleTypeBlock(const std::string& xml, const std::string& name) {
  const std::size_t at = xml.find("<szName nid=\"2000\" value=\"" + name + "\"/>");
  if (at == std::string::npos) return std::string();
  return xml.substr(at, xml.find("</EntityType>", at) - at);
}

// Every distinct value of the element in the block.
std::set<std::string> SampleValuesOf(const std::string& block, const std::string& element) {
  const std::regex pattern("<" + element + " nid=\"[0-9]+\" value=\"([^\"]*)\"/>");
  std::set<std::string> values;
  for (auto it = std::sregex_iterator(block.begin(), block.end(), pattern); it != std::sregex_iterator(); ++it) {
    values.insert((*it)[1].str());
  }
  return values;
}

// The town hall, the watch tower and the barracks each stand as a model of
// their own, show their own portrait (the first visual of their head set,
// looked through its camera) and their own picture on the command card and
// the panel; none borrows another's, and each file is one the data build
// makes from data/models/.
TEST(SampleObjects, EachSampleBuildingHasItsOwnModelPortraitAndCardPicture) {
  const std::string xml = ToolsReadText(VornaGameXmlPath());
  const struct {
    const char* pszType;
    const char* pszObject;
  } buildings[] = {{"Town Hall", "Town_Hall"}, {"Watch Tower", "Watch_Tower"}, {"Barracks", "Barracks"}};
  std::set<std::string> models, pictures;
  for (const auto& building : buildings) {
    SCOPED_TRACE(building.pszType);
    const std::string block = SampleTypeBlock(xml, building.pszType);
    ASSERT_FALSE(block.empty());
    const std::string model = std::string("objects\\") + building.pszObject + ".gobj";
    const std::string picture = std::string("icons\\") + building.pszObject + ".tga";
    // The standing model and the portrait's head set name the same object.
    EXPECT_EQ(SampleValuesOf(block, "iW3ObjectIndex"), std::set<std::string>{model});
    EXPECT_EQ(SampleValuesOf(block, "iIcon"), std::set<std::string>{picture});
    EXPECT_EQ(SampleValuesOf(block, "iImageIndexNormal"), std::set<std::string>{picture});
    models.insert(model);
    pictures.insert(picture);
    const std::string text = ToolsReadText(
        ToolsSourcePath((std::string("data/models/objects/") + building.pszObject + ".model.txt").c_str()));
    CW3ModelData data;
    CW3AnimSet anims;
    SModelTextError error;
    ASSERT_EQ(ModelTextParse(text.data(), text.size(), &data, &anims, &error), XXX_OK)
        << error.iLine << ": " << error.strMessage;
    // The portrait looks through the camera of the first animation.
    EXPECT_NE(text.find("\ncamera cameraShape1\n"), std::string::npos);
    EXPECT_FALSE(anims.m_Animations.empty());
    EXPECT_FALSE(ToolsReadText(ToolsSourcePath(
                     (std::string("data/models/icons/") + building.pszObject + ".tga.picture.txt").c_str()))
                     .empty());
  }
  EXPECT_EQ(models.size(), 3u);
  EXPECT_EQ(pictures.size(), 3u);
}

// The oak's four clumps hang on the nodes "sway0" to "sway3": tracked in
// its first animation (the entity drawer bends a model only then), each
// clump's mesh moving with one of them.
TEST(SampleObjects, TheOakBendsOnFourSwayBones) {
  const std::string text = ToolsReadText(ToolsSourcePath("data/models/objects/Oak.model.txt"));
  CW3ModelData model;
  CW3AnimSet anims;
  SModelTextError error;
  ASSERT_EQ(ModelTextParse(text.data(), text.size(), &model, &anims, &error), XXX_OK)
      << error.iLine << ": " << error.strMessage;
  ASSERT_FALSE(anims.m_Animations.empty());
  const std::vector<SW3NodeTrack>& tracks = anims.m_Animations[0].NodeTracks;
  std::set<int> bones;
  for (const SW3NodeTrack& track : tracks) bones.insert(SwayBoneOfName(track.strName.GetText()));
  EXPECT_EQ(bones, (std::set<int>{0, 1, 2, 3}));
  std::set<int> bent;
  for (const CW3Mesh& mesh : model.m_Meshes) {
    const LONG track = mesh.m_iTransformTrack;
    if (track < 0) continue;
    ASSERT_LT(static_cast<std::size_t>(track), tracks.size());
    bent.insert(SwayBoneOfName(tracks[static_cast<std::size_t>(track)].strName.GetText()));
  }
  EXPECT_EQ(bent, (std::set<int>{0, 1, 2, 3})) << "each clump on a bone of its own";
}

}  // namespace
