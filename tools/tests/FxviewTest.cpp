// fxview and efxtool: the sample effects of the built data folder drawn on
// the recording backend (the draws of the sparks pinned), failures and bad
// options, the effect text, and the golden images of the three sample
// effects on the OpenGL backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/tests/GoldenPicture.h"
#include "files/tests/FilesTestSupport.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/EffectFileWriter.h"
#include "tools/model/EffectText.h"
#include "tools/fxview/FxviewOptions.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// Tests the effect tools at two levels: as programs, through their command line, output and files,
// and as functions, by calling the option parser and the effect text reader directly. FxviewRun
// puts the null backend in front of the arguments, so the tests that use it need no display; a
// test that wants another backend builds its own command. The golden tests share
// FxviewExpectGolden, which renders one effect through OpenGL and compares a screenshot per time
// with a stored reference.
std::string FxviewRun(const std::string& arguments, int* pStatus) {
  return ToolsRunCommand(ToolsProgram("fxview") + " -backend null " + arguments, pStatus);
}

// The sparks at four times, a burst of twelve every 40 ms living 600 ms:
// one burst at 0 ms; at 250 ms the bursts of 0 to 240 (84 sprites); at
// 500 ms those of 0 to 480 (156); at 1000 ms those of 440 to 1000 (180),
// the burst of 400 being faded out. Each time one indexed draw into the
// next part of the batch's ring.
TEST(Fxview, TheSparksDrawOneBatchOfTheirLivingSpritesAtEachTime) {
  int status = -1;
  const std::string output = FxviewRun("-size 128x128 -draws", &status);
  ASSERT_EQ(status, 0) << output;
  // A sprite is 4 vertices and 2 triangles, so 12 sprites give 48 and 24, and 84 give 336 and 168.
  // The second argument is the base vertex, which moves on by the vertices already drawn: 48, then
  // 48 + 336 = 384, then 384 + 624 = 1008. The four times are the defaults, since no -times is
  // given.
  EXPECT_EQ(output,
            "fxview: 0 ms\n"
            "IDirect3DDevice9::DrawIndexedPrimitive(4, 0, 0, 48, 0, 24) -> 0x00000000\n"
            "fxview: 250 ms\n"
            "IDirect3DDevice9::DrawIndexedPrimitive(4, 48, 0, 336, 0, 168) -> 0x00000000\n"
            "fxview: 500 ms\n"
            "IDirect3DDevice9::DrawIndexedPrimitive(4, 384, 0, 624, 0, 312) -> 0x00000000\n"
            "fxview: 1000 ms\n"
            "IDirect3DDevice9::DrawIndexedPrimitive(4, 1008, 0, 720, 0, 360) -> 0x00000000\n"
            "fxview: Effects\\Sparks.efx: 1 layers, length 0 ms, clock 0 ms, 4 times\n");
}

TEST(Fxview, ScreenshotsAreNamedByTheirTimes) {
  ScratchFolder folder;
  int status = -1;
  const std::string output =
      FxviewRun("-effect 'Effects\\Puffs.efx' -size 32x16 -times 0,40 -screenshot '" + (folder / "puffs") + "'",
                &status);
  ASSERT_EQ(status, 0) << output;
  // A file name is the stem, a dot, the time in milliseconds and the extension.
  for (const char* name : {"puffs.0.tga", "puffs.40.tga"}) {
    SGoldenPicture shot;
    ASSERT_TRUE(GoldenReadTga(folder / name, &shot)) << name;
    EXPECT_EQ(shot.width, 32);
    EXPECT_EQ(shot.height, 16);
  }
  EXPECT_NE(output.find("fxview: Effects\\Puffs.efx: 1 layers, length 0 ms, clock 0 ms, 2 times"), std::string::npos)
      << output;
}

TEST(Fxview, FailuresEndWithTheTextOfTheirCode) {
  struct SCase {
    const char* arguments;
    int status;
    std::string expected;
  };
  // A failed load ends with status 1, a bad command line with 2 and the usage text. The crate
  // model can be opened but is not an effect, so its code differs from that of the file that
  // cannot be opened.
  const SCase cases[] = {
      {"-effect 'Effects\\Nothing.efx'", 1,
       "fxview: cannot load Effects\\Nothing.efx [0x80048806: " + ToolsErrorText(XXX_E_OPENFAILED) + "]"},
      {"-effect 'Models\\Crate.gobj'", 1,
       "fxview: not an effect: Models\\Crate.gobj [0x80048811: " + ToolsErrorText(XXX_E_BADFORMAT) + "]"},
      {"-times 0,x", 2, "fxview: bad value for -times: \"0,x\"\nusage: fxview"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string output = FxviewRun(c.arguments, &status);
    EXPECT_EQ(status, c.status) << output;
    EXPECT_NE(output.find(c.expected), std::string::npos) << output;
  }
  int status = -1;
  // FxviewRun would already pass -backend null, so this command is put together without it.
  const std::string output = ToolsRunCommand(ToolsProgram("fxview") + " -backend vulkan", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("fxview: the backend \"vulkan\" is not built in"), std::string::npos) << output;
}

TEST(Fxview, OptionsAndTheirLimits) {
  SFxviewOptions defaults;
  EXPECT_EQ(defaults.strEffect, "Effects\\Sparks.efx");
  EXPECT_EQ(defaults.Times, (std::vector<long>{0, 250, 500, 1000}));
  // The first entry stands for the program name, as in a real argv. 100000000 is the highest time
  // accepted.
  const char* good[] = {"fxview", "-effect", "Effects\\Blast.efx", "-size", "128x64", "-times", "5,0,100000000",
                        "-draws", "-screenshot", "shot", "-data", "here"};
  SFxviewOptions parsed;
  std::string why;
  ASSERT_TRUE(FxviewParseOptions(static_cast<int>(std::size(good)), good, &parsed, &why)) << why;
  EXPECT_EQ(parsed.strEffect, "Effects\\Blast.efx");
  EXPECT_EQ(parsed.iWidth, 128);
  EXPECT_EQ(parsed.iHeight, 64);
  // The times stay in the order given; they are not sorted.
  EXPECT_EQ(parsed.Times, (std::vector<long>{5, 0, 100000000}));
  EXPECT_TRUE(parsed.bDraws);
  EXPECT_EQ(parsed.strScreenshotStem, "shot");
  EXPECT_EQ(parsed.strData, "here");

  std::string sixtyFour;
  // Builds 0,1,2 and so on up to 63, the longest list of times the parser takes.
  for (int i = 0; i < 64; ++i) sixtyFour += (i == 0 ? "" : ",") + std::to_string(i);
  const std::string sixtyFive = sixtyFour + ",64";
  const char* atLimit[] = {"fxview", "-times", sixtyFour.c_str()};
  ASSERT_TRUE(FxviewParseOptions(3, atLimit, &parsed, &why)) << why;
  // The same options object held three times from the parse before; 64 rather than 67 shows that a
  // new list replaces the old one.
  EXPECT_EQ(parsed.Times.size(), 64u);

  struct SCase {
    std::vector<const char*> arguments;
    std::string why;
  };
  // Numbers just past a limit, empty list items and empty values are refused with the value
  // quoted. A missing value and an unknown option have messages of their own.
  const SCase cases[] = {
      {{"-times", sixtyFive.c_str()}, "bad value for -times: \"" + sixtyFive + "\""},
      {{"-times", "100000001"}, "bad value for -times: \"100000001\""},
      {{"-times", "-1"}, "bad value for -times: \"-1\""},
      {{"-times", "0,,5"}, "bad value for -times: \"0,,5\""},
      {{"-times", "0,"}, "bad value for -times: \"0,\""},
      {{"-times", ""}, "bad value for -times: \"\""},
      {{"-size", "4097x1"}, "bad value for -size: \"4097x1\""},
      {{"-effect", ""}, "bad value for -effect: \"\""},
      {{"-screenshot", ""}, "bad value for -screenshot: \"\""},
      {{"-effect"}, "-effect needs a value"},
      {{"-frames", "2"}, "unknown option -frames"},
  };
  for (const SCase& c : cases) {
    // The program name goes first here too, so that the case's own arguments start at index 1.
    std::vector<const char*> argv = {"fxview"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.why);
    SFxviewOptions options;
    std::string reason;
    EXPECT_FALSE(FxviewParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &reason));
    // The reason is compared whole: the parser returns it without the program name and usage text
    // that the tool prints around it.
    EXPECT_EQ(reason, c.why);
  }
}

TEST(EffectText, CurvesAndTheScriptBecomeTheEffectFile) {
  std::string script;
  CCurveList curves;
  std::string why;
  // Mixes both kinds of line end, a comment and a blank line, none of which may disturb the two
  // curves.
  ASSERT_EQ(ReadEffectText("# sparks\r\ncurve Rise 0 0 0.5 0.25 1 1\n\ncurve Flat 0 2\nscript\nA = Rise;\r\nB = 1;\n",
                           &script, &curves, &why),
            XXX_OK)
      << why;
  // What follows the script line is kept byte for byte, including its carriage return.
  EXPECT_EQ(script, "A = Rise;\r\nB = 1;\n");
  ASSERT_EQ(curves.GetCount(), 2);
  EXPECT_EQ(curves.GetAt(0)->GetName(), "Rise");
  // Ids count from 1 in the order of the text, so the next free one after two curves is 3.
  EXPECT_EQ(curves.GetAt(0)->GetId(), 1u);
  EXPECT_EQ(curves.GetAt(1)->GetId(), 2u);
  EXPECT_EQ(curves.GetNextId(), 3);
  ASSERT_EQ(curves.GetAt(0)->GetPointCount(), 3);
  // 0.5 and 0.25 have exact binary forms, so comparing floats for equality is sound here.
  EXPECT_EQ(curves.GetAt(0)->GetPoints()[1].x, 0.5f);
  EXPECT_EQ(curves.GetAt(0)->GetPoints()[1].y, 0.25f);

  // efxtool writes what the writer makes of them.
  ScratchFolder folder;
  const std::string source = folder / "rise.effect.txt";
  // These bytes spell the same text as the string read for the expected curves below, with no line
  // end after the script.
  WriteBytes(source, std::vector<unsigned char>(
                         {'c', 'u', 'r', 'v', 'e', ' ', 'R', ' ', '0', ' ', '1', '\n', 's', 'c', 'r', 'i', 'p', 't',
                          '\n', 'X', '=', 'R', ';'}));
  int status = -1;
  const std::string output =
      ToolsRunCommand(ToolsProgram("efxtool") + " '" + source + "' '" + (folder / "out/rise.efx") + "'", &status);
  ASSERT_EQ(status, 0) << output;
  // A list of its own keeps the curves Rise and Flat out of the expected file.
  CCurveList expectedCurves;
  ASSERT_EQ(ReadEffectText("curve R 0 1\nscript\nX=R;", &script, &expectedCurves, &why), XXX_OK);
  // The tool's file must equal, byte for byte, what the library functions give for the same text.
  const std::vector<BYTE> expected = WriteEffectFile("X=R;", expectedCurves);
  EXPECT_EQ(ReadBytes(folder / "out/rise.efx"), std::vector<unsigned char>(expected.begin(), expected.end()));

  std::string text = "curve C 0 0\nscript\n";
  std::string many;
  for (int i = 0; i <= 64; ++i) many += "curve C" + std::to_string(i) + " 0 0\n";
  std::string points = "curve P";
  // Likewise 257 points, one more than a curve may have.
  for (int i = 0; i <= 256; ++i) points += " 0 0";
  struct SCase {
    std::string text;
    std::string why;
  };
  const SCase cases[] = {
      {"curve A 0 0\n", "line 1: no \"script\""},
      {"", "line 0: no \"script\""},
      {"shape A\nscript\n", "line 1: unknown statement \"shape\""},
      {"curve\nscript\n", "line 1: a curve needs a name"},
      {"curve A\nscript\n", "line 1: a curve needs a point"},
      {"curve A 0\nscript\n", "line 1: a point needs x and y"},
      {"curve A 0 x\nscript\n", "line 1: a point is two numbers"},
      {"curve A 0 nan\nscript\n", "line 1: a point is two numbers"},
      {"curve A 0.5 0 0.25 1\nscript\n", "line 1: x rises from 0 to 1"},
      {"curve A 1.5 0\nscript\n", "line 1: x rises from 0 to 1"},
      {"curve A 0 0\ncurve A 1 1\nscript\n", "line 2: curve \"A\" again"},
      {"script now\n", "line 1: \"script\" stands alone"},
      {many + "script\n", "line 65: more than 64 curves"},
      {points + "\nscript\n", "line 1: more than 256 points"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ReadEffectText(c.text, &script, &curves, &why), XXX_E_BADFORMAT);
    EXPECT_EQ(why, c.why);
  }
  // At the limits.
  std::string sixtyFour;
  for (int i = 0; i < 64; ++i) sixtyFour += "curve C" + std::to_string(i) + " 0 0\n";
  // The list passed in held two curves after the first read. That 64 more are accepted shows that
  // earlier curves do not count towards the limit.
  EXPECT_EQ(ReadEffectText(sixtyFour + "script\n", &script, &curves, &why), XXX_OK) << why;
  std::string twoFiftySix = "curve P";
  // Every point has x = 0, so this also shows that equal x values are allowed; x must merely not
  // fall.
  for (int i = 0; i < 256; ++i) twoFiftySix += " 0 0";
  EXPECT_EQ(ReadEffectText(twoFiftySix + "\nscript\n", &script, &curves, &why), XXX_OK) << why;

  // The variable still holds 0 from the successful run, so it is set back before the next one.
  status = -1;
  const std::string failed = ToolsRunCommand(ToolsProgram("efxtool") + " '" + (folder / "none.txt") + "' x", &status);
  EXPECT_EQ(status, 1) << failed;
  EXPECT_NE(failed.find("[0x80048806: " + ToolsErrorText(XXX_E_OPENFAILED) + "]"), std::string::npos) << failed;
}

// The golden images: each sample effect at 128 x 128 on the OpenGL backend
// (Mesa's software renderer under a virtual display in CI) at 0, 250, 500
// and 1000 ms, against the references of the fixtures, with the tolerance
// of objview's test. On failure the picture and an image of the
// differences are kept in the build folder and named. With
// VORNA_FXVIEW_GOLDEN_REMAKE=1 the references are written instead
// (run-length coded).
void FxviewExpectGolden(const char* pszEffect) {
  // GTEST_SKIP and the ASSERT macros return from the function they stand in, which is why this
  // helper returns void. The tests call it as their whole body, so leaving it ends the test.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display: the OpenGL backend needs one (CI starts a virtual one)";
  }
  // The screenshots go into this folder, which has to live until the loop below has read them.
  ScratchFolder folder;
  int status = -1;
  // Without the leak check, as in objview's golden test (Mesa's driver
  // keeps blocks of its own).
  const std::string output = ToolsRunCommand("ASAN_OPTIONS=detect_leaks=0 " + ToolsProgram("fxview") +
                                                 " -backend opengl -size 128x128 -effect 'Effects\\" + pszEffect +
                                                 ".efx' -screenshot '" + (folder / pszEffect) + "'",
                                             &status);
  // This must come before the status check: a backend that is not built in makes fxview end with
  // status 1, which would count as a failure instead of a skip.
  if (output.find("is not built in") != std::string::npos) GTEST_SKIP() << "the OpenGL backend is not in this build";
  ASSERT_EQ(status, 0) << output;
  const bool remake = std::getenv("VORNA_FXVIEW_GOLDEN_REMAKE") != nullptr;
  // The command gives no -times, so this list has to match the default times of fxview; a change
  // there must be made here as well.
  for (int time : {0, 250, 500, 1000}) {
    SCOPED_TRACE(time);
    SGoldenPicture actual;
    // For Sparks at 250 ms this is Sparks.250.tga.
    const std::string shot = folder / (std::string(pszEffect) + "." + std::to_string(time) + ".tga");
    ASSERT_TRUE(GoldenReadTga(shot, &actual)) << shot;
    ASSERT_EQ(actual.width, 128);
    ASSERT_EQ(actual.height, 128);
    // The matching reference is FxSparks128.250.tga; the 128 is the size of the picture.
    const std::string name = std::string("Fx") + pszEffect + "128." + std::to_string(time);
    const std::string referencePath = ToolsSourcePath(("tools/tests/fixtures/" + name + ".tga").c_str());
    if (remake) {
      ASSERT_TRUE(GoldenWriteTga(referencePath, actual, true)) << referencePath;
      // A remake run compares nothing, so its success says nothing about whether the pictures are
      // right.
      continue;
    }
    // An empty string means a match; otherwise it holds the description of the failure.
    const std::string failure = GoldenCompare(actual, referencePath, std::string(VORNA_BUILD_DIR) + "/golden", name);
    // EXPECT rather than ASSERT, so a mismatch at one time does not keep the later times from
    // being compared.
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

// The name serves twice, for the effect file in the Effects folder and for the reference pictures,
// so a further effect needs four references, one per time.
TEST(FxviewGolden, AdditiveSparksMatchTheReferencePictures) { FxviewExpectGolden("Sparks"); }
TEST(FxviewGolden, AnExplosionMatchesTheReferencePictures) { FxviewExpectGolden("Blast"); }
TEST(FxviewGolden, AnAlphaBlendedSheetBurstMatchesTheReferencePictures) { FxviewExpectGolden("Puffs"); }
TEST(FxviewGolden, ASteadySmokeStreamMatchesTheReferencePictures) { FxviewExpectGolden("Smoke"); }
TEST(FxviewGolden, GatheringSparksMatchTheReferencePictures) { FxviewExpectGolden("Gather"); }
TEST(FxviewGolden, ARingOfSpinningCratesMatchesTheReferencePictures) { FxviewExpectGolden("Crates"); }
TEST(FxviewGolden, ALoopingBandMatchesTheReferencePictures) { FxviewExpectGolden("Band"); }
TEST(FxviewGolden, ARibbonBehindATrackMatchesTheReferencePictures) { FxviewExpectGolden("Ribbon"); }
TEST(FxviewGolden, SparksLeftAlongATrackMatchTheReferencePictures) { FxviewExpectGolden("Trail"); }
TEST(FxviewGolden, AFlickeringBoltMatchesTheReferencePictures) { FxviewExpectGolden("Thunder"); }
TEST(FxviewGolden, LightningAlongATrackMatchesTheReferencePictures) { FxviewExpectGolden("Lightning"); }

}  // namespace
