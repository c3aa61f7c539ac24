// objview on the recording backend: the sample crate of the built data
// folder, a missing object, a missing texture, a broken archive and bad
// options; and the golden image of the crate on the OpenGL backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/tests/GoldenPicture.h"
#include "files/tests/FilesTestSupport.h"
#include "tools/objview/ObjviewOptions.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

std::string ObjviewRun(const std::string& arguments, int* pStatus) {
  return ToolsRunCommand(ToolsProgram("objview") + " -backend null " + arguments, pStatus);
}

unsigned ObjviewWord(const std::vector<unsigned char>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

// The recording backend draws nothing: the shot is the cleared colour, and
// the last frame has one indexed draw per draw range of the crate (the
// boards' four faces, then the lid and the bottom).
TEST(Objview, TheSampleCrateRunsAndItsShotIsTheClearedColour) {
  ScratchFolder folder;
  const std::string shot = folder / "crate.tga";
  int status = -1;
  const std::string output =
      ObjviewRun("-size 64x48 -frames 2 -distance 8 -pitch 20 -yaw -40 -draws -screenshot '" + shot + "'", &status);
  ASSERT_EQ(status, 0) << output;
  std::vector<std::string> draws;
  for (std::size_t at = output.find("IDirect3DDevice9::DrawIndexedPrimitive"); at != std::string::npos;
       at = output.find("IDirect3DDevice9::DrawIndexedPrimitive", at + 1)) {
    draws.push_back(output.substr(at, output.find('\n', at) - at));
  }
  EXPECT_EQ(draws, (std::vector<std::string>{"IDirect3DDevice9::DrawIndexedPrimitive(4, 0, 0, 16, 0, 8) -> 0x00000000",
                                             "IDirect3DDevice9::DrawIndexedPrimitive(4, 0, 16, 8, 24, 4) -> 0x00000000"}))
      << output;
  EXPECT_NE(output.find("objview: Models\\Crate.gobj: 1 meshes, 24 vertices, 12 triangles, textured, 2 frames"),
            std::string::npos)
      << output;
  const std::vector<unsigned char> file = ReadBytes(shot);
  ASSERT_EQ(file.size(), 18u + 64u * 48u * 4u);
  EXPECT_EQ(ObjviewWord(file, 12), 64u);
  EXPECT_EQ(ObjviewWord(file, 14), 48u);
  std::size_t others = 0;
  for (std::size_t at = 18; at < file.size(); at += 4) {
    if (file[at] != 0x48 || file[at + 1] != 0x38 || file[at + 2] != 0x30) ++others;
  }
  EXPECT_EQ(others, 0u);
}

TEST(Objview, AMissingObjectEndsWithTheTextOfItsCode) {
  ScratchFolder folder;
  const std::string shot = folder / "none.tga";
  int status = -1;
  const std::string output = ObjviewRun("-object 'Models\\Nothing.gobj' -screenshot '" + shot + "'", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("objview: cannot load Models\\Nothing.gobj [0x80048806: " + ToolsErrorText(XXX_E_OPENFAILED) +
                        "]"),
            std::string::npos)
      << output;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST(Objview, AMissingTextureLeavesTheObjectUntextured) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "game");
  int status = -1;
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " model '" +
                                           ToolsSourcePath("data/models/Crate.model.txt") + "' '" +
                                           (folder / "stage/Models/Crate.gobj") + "'",
                                       &status);
  ASSERT_EQ(status, 0) << output;
  output = ToolsRunCommand(ToolsProgram("packtool") + " ork build '" + (folder / "game/data.ork") + "' '" +
                               (folder / "stage") + "'",
                           &status);
  ASSERT_EQ(status, 0) << output;
  const std::string shot = folder / "bare.tga";
  output = ObjviewRun("-data '" + (folder / "game/data") + "' -size 32x32 -screenshot '" + shot + "'", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("objview: Models\\Crate.gobj: 1 meshes, 24 vertices, 12 triangles, untextured, 1 frames"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadBytes(shot).size(), 18u + 32u * 32u * 4u);
}

// The 54-byte picture of one 16384 x 16384 level with pitch 0 in place of
// the crate's: refused before anything is allocated, and the crate drawn
// without it.
TEST(Objview, ACrateWhosePictureIsRefusedIsDrawnUntextured) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "game");
  int status = -1;
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " model '" +
                                           ToolsSourcePath("data/models/Crate.model.txt") + "' '" +
                                           (folder / "stage/Models/Crate.gobj") + "'",
                                       &status);
  ASSERT_EQ(status, 0) << output;
  std::vector<unsigned char> picture = {'G', 'T', 'E', 'X', '0', '0', 21, 0, 0, 0, 1, 0, 0, 0};
  for (unsigned word : {16384u, 16384u, 1u, 1u, 21u, 3u, 2u, 16384u, 16384u, 0u}) {
    for (int i = 0; i < 4; ++i) picture.push_back(static_cast<unsigned char>(word >> (8 * i)));
  }
  ASSERT_EQ(picture.size(), 54u);
  WriteBytes(folder / "stage/Models/Crate.gtex", picture);
  output = ToolsRunCommand(ToolsProgram("packtool") + " ork build '" + (folder / "game/data.ork") + "' '" +
                               (folder / "stage") + "'",
                           &status);
  ASSERT_EQ(status, 0) << output;
  output = ObjviewRun("-data '" + (folder / "game/data") + "' -size 32x32", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("objview: Models\\Crate.gobj: 1 meshes, 24 vertices, 12 triangles, untextured, 1 frames"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("objview: log: Texture \"Models\\Crate.gtex\" not loaded [0x80048811]"), std::string::npos)
      << output;
}

TEST(Objview, AScreenshotThatCannotBeSavedEndsWithStatusOne) {
  ScratchFolder folder;
  // A file stands where the screenshot's folder would be.
  const std::vector<unsigned char> text = {'x'};
  WriteBytes(folder / "plain", text);
  const std::string shot = folder / "plain/shot.tga";
  int status = -1;
  const std::string output = ObjviewRun("-size 16x16 -screenshot '" + shot + "'", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("objview: cannot save the screenshot " + shot + " [0x8004880d: " +
                        ToolsErrorText(0x8004880Du) + "]"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadBytes(folder / "plain"), text);
}

TEST(Objview, ABrokenArchiveEndsWithTheTextOfItsCode) {
  ScratchFolder folder;
  const std::string junk = "this is no archive at all, only text";
  std::filesystem::create_directories(folder / "broken");
  WriteBytes(folder / "broken.ork", std::vector<unsigned char>(junk.begin(), junk.end()));
  int status = -1;
  const std::string output = ObjviewRun("-data '" + (folder / "broken") + "'", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("objview: failed [0x80048811: " + ToolsErrorText(XXX_E_BADFORMAT) + ": " + (folder / "broken.ork") + "]"), std::string::npos)
      << output;
}

TEST(Objview, OptionsAreReadWithinTheirLimits) {
  const char* all[] = {"objview", "-object", "Units\\Cart.gobj", "-data", "/d", "-size", "4096x1", "-distance", "1e6",
                       "-pitch", "-360", "-yaw", "360", "-backend", "null", "-screenshot", "s.tga", "-frames",
                       "1000000", "-fog", "0,1e6", "-draws"};
  SObjviewOptions options;
  std::string why;
  ASSERT_TRUE(ObjviewParseOptions(static_cast<int>(std::size(all)), all, &options, &why)) << why;
  EXPECT_EQ(options.strObject, "Units\\Cart.gobj");
  EXPECT_EQ(options.strData, "/d");
  EXPECT_EQ(options.iWidth, 4096);
  EXPECT_EQ(options.iHeight, 1);
  EXPECT_EQ(options.fDistance, 1.0e6f);
  EXPECT_EQ(options.fPitch, -360.0f);
  EXPECT_EQ(options.fYaw, 360.0f);
  EXPECT_EQ(options.strBackend, "null");
  EXPECT_EQ(options.strScreenshot, "s.tga");
  EXPECT_EQ(options.nFrames, 1000000);
  EXPECT_TRUE(options.bDraws);
  EXPECT_TRUE(options.bFog);
  EXPECT_EQ(options.fFogStart, 0.0f);
  EXPECT_EQ(options.fFogEnd, 1.0e6f);

  const SObjviewOptions defaults;
  EXPECT_EQ(defaults.strObject, "Models\\Crate.gobj");
  EXPECT_EQ(defaults.nFrames, 1);
  EXPECT_TRUE(defaults.strBackend.empty());
  EXPECT_FALSE(defaults.bFog);

  struct SCase {
    std::vector<const char*> arguments;
    const char* pszWhy;
  };
  const SCase cases[] = {
      {{"-size", "4097x1"}, "bad value for -size: \"4097x1\""},
      {{"-size", "1x4097"}, "bad value for -size: \"1x4097\""},
      {{"-size", "0x10"}, "bad value for -size: \"0x10\""},
      {{"-size", "64"}, "bad value for -size: \"64\""},
      {{"-size", "64x48x2"}, "bad value for -size: \"64x48x2\""},
      {{"-frames", "0"}, "bad value for -frames: \"0\""},
      {{"-frames", "1000001"}, "bad value for -frames: \"1000001\""},
      {{"-frames", "2.5"}, "bad value for -frames: \"2.5\""},
      {{"-distance", "0"}, "bad value for -distance: \"0\""},
      {{"-distance", "1.1e6"}, "bad value for -distance: \"1.1e6\""},
      {{"-distance", "nan"}, "bad value for -distance: \"nan\""},
      {{"-pitch", "level"}, "bad value for -pitch: \"level\""},
      {{"-pitch", "-360.1"}, "bad value for -pitch: \"-360.1\""},
      {{"-yaw", "361"}, "bad value for -yaw: \"361\""},
      {{"-yaw", "30deg"}, "bad value for -yaw: \"30deg\""},
      {{"-object", ""}, "bad value for -object: \"\""},
      {{"-object"}, "-object needs a value"},
      {{"-fog", "8"}, "bad value for -fog: \"8\""},
      {{"-fog", "12,8"}, "bad value for -fog: \"12,8\""},
      {{"-fog", "8,8"}, "bad value for -fog: \"8,8\""},
      {{"-fog", "-1,8"}, "bad value for -fog: \"-1,8\""},
      {{"-fog", "0,1.1e6"}, "bad value for -fog: \"0,1.1e6\""},
      {{"-fog", "8,12,16"}, "bad value for -fog: \"8,12,16\""},
      {{"-colour", "red"}, "unknown option -colour"},
  };
  for (const SCase& c : cases) {
    std::vector<const char*> argv = {"objview"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.pszWhy);
    SObjviewOptions parsed;
    std::string reason;
    EXPECT_FALSE(ObjviewParseOptions(static_cast<int>(argv.size()), argv.data(), &parsed, &reason));
    EXPECT_EQ(reason, c.pszWhy);
  }
}

TEST(Objview, BadOptionsEndWithTheUsageAndAnUnknownBackendWithStatusOne) {
  int status = -1;
  std::string output = ObjviewRun("-frames 0", &status);
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("objview: bad value for -frames: \"0\"\nusage: objview"), std::string::npos) << output;
  // A backend this build does not have.
  output = ToolsRunCommand(ToolsProgram("objview") + " -backend vulkan", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("objview: the backend \"vulkan\" is not built in"), std::string::npos) << output;
}

// The golden image: the crate at 256 x 256 on the OpenGL backend (Mesa's
// software renderer under a virtual display in CI) against the reference
// kept with the fixtures: the mean difference per channel below 1.0 and at
// most 0.5 % of the pixels off by more than 16 in a channel. On failure
// the picture and an image of the differences (four times stretched) are
// kept in the build folder and named (engine/tests/GoldenPicture.h).
// Runs the viewer on the OpenGL backend at 256 x 256 with the extra options
// and compares its last frame with the reference picture of the fixtures.
void ObjviewExpectGolden(const std::string& extraOptions, const std::string& referenceName) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display: the OpenGL backend needs one (CI starts a virtual one)";
  }
  ScratchFolder folder;
  const std::string shot = folder / "crate.tga";
  int status = -1;
  // Without the leak check: Mesa's driver leaves two small blocks of its
  // own that the check finds only after the driver is unloaded, where it
  // cannot tell whose they are. The viewer's own code is leak-checked in
  // the runs on the recording backend above.
  const std::string output =
      ToolsRunCommand("ASAN_OPTIONS=detect_leaks=0 " + ToolsProgram("objview") +
                          " -backend opengl -size 256x256 -frames 3 " + extraOptions + " -screenshot '" + shot + "'",
                      &status);
  if (output.find("is not built in") != std::string::npos) {
    GTEST_SKIP() << "the OpenGL backend is not in this build";
  }
  ASSERT_EQ(status, 0) << output;
  SGoldenPicture actual;
  ASSERT_TRUE(GoldenReadTga(shot, &actual)) << shot;
  ASSERT_EQ(actual.width, 256);
  ASSERT_EQ(actual.height, 256);
  const std::string referencePath = ToolsSourcePath(("tools/tests/fixtures/" + referenceName + ".tga").c_str());
  const std::string failure =
      GoldenCompare(actual, referencePath, std::string(VORNA_BUILD_DIR) + "/golden", referenceName);
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST(ObjviewGolden, TheCrateOnOpenGLMatchesTheReferencePicture) { ObjviewExpectGolden("", "Crate256"); }

// The same view in linear fog from 8 to 12 towards the background: the
// near corner of the crate keeps most of its colours, the far side fades
// into the background.
TEST(ObjviewGolden, TheCrateInFogOnOpenGLMatchesTheReferencePicture) {
  ObjviewExpectGolden("-fog 8,12", "Crate256Fog");
}

}  // namespace
