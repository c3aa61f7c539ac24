// The start-up screens: the title sequence by language and run, the legal
// screen's texts, the splash window's place and its failures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "core/errors/ErrorMessages.h"
#include "files/TextTable.h"
#include "game/phases/StartupScreens.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiLabel.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

// Calls the title sequence, the legal screen's filling and the splash window directly and compares
// what they do with literal expectations. Screen calls go to a recorder that writes one line of
// text for each, in call order, so a whole sequence is checked as one list of strings. The sample
// data test takes the same lines apart again to find the picture and layout files they name. The
// splash tests go through a fixture that collects message boxes and turns the program's end into
// an exit status they can compare.
class CRecordedScreens : public ITitleScreenCalls {
 public:
  std::vector<std::string> log;
  // Kind, name and numbers are parted by single spaces. The sample data test cuts the name out
  // between the first two spaces, so a name must hold none itself.
  void ShowPictureScreen(const char* picture, int ms, int last) override {
    log.push_back("picture " + std::string(picture) + " " + std::to_string(ms) + " " + std::to_string(last));
  }
  // The fill function is compared by address and not called, so the log tells whether the legal
  // filler was passed without needing a window.
  void ShowXmlScreen(const char* layout, int ms, int last, void (*fill)(CGuiObject*)) override {
    log.push_back("layout " + std::string(layout) + " " + std::to_string(ms) + " " + std::to_string(last) +
                  (fill == &FillLegalTexts ? " legal" : " other"));
  }
  // The two flags stand together without a space, grain first: "movie Intro 0 10" is no minimum
  // time, grain on, logo off, and "movie DMLogo 0 01" has them the other way round.
  void ShowScreenMovie(const char* movie, int minimumMs, bool grain, bool logo) override {
    log.push_back("movie " + std::string(movie) + " " + std::to_string(minimumMs) + " " + std::to_string(grain) +
                  std::to_string(logo));
  }
  void BuildMenus() override { log.push_back("menus"); }
};

// The health advice is expected for the zh-CN case that is neither a first run nor a network
// start. A network start drops the Intro movie, and a first run raises its minimum time from 0 to
// 4000 ms. The menus are built after the movies and before the legal layout.
TEST(StartupScreens, TheTitleSequenceFollowsTheLanguageAndTheRun) {
  const std::string advice = "picture Gui\\Frame\\ChinaHealthAdvices8.gtex 9000 -1";
  const std::string logo = "picture Gui\\Logos\\TessalyScreen.gtex 3000 -1";
  const std::string maker = "movie DMLogo 0 01";
  struct SCase {
    const char* code;
    LANGID language;
    bool firstRun;
    bool network;
    std::vector<std::string> expected;
  };
  // Both Chinese languages share the _cht layout, and French and the empty code with language 0
  // take _eur. With first run and network both set, the log goes from the maker's movie straight
  // to the menus, so the 4000 ms do not appear.
  const SCase cases[] = {
      {"zh-CN", 2052, false, false,
       {advice, logo, maker, "movie Intro 0 10", "menus", "layout Gui\\Legal\\LegalScreen_cht.xml 5000 -1 legal"}},
      {"zh-TW", 1028, false, false,
       {logo, maker, "movie Intro 0 10", "menus", "layout Gui\\Legal\\LegalScreen_cht.xml 5000 -1 legal"}},
      {"de-DE", 1031, false, false,
       {logo, maker, "movie Intro 0 10", "menus", "layout Gui\\Legal\\LegalScreen_ger.xml 5000 -1 legal"}},
      {"en-US", 1033, true, false,
       {logo, maker, "movie Intro 4000 10", "menus", "layout Gui\\Legal\\LegalScreen_eng.xml 5000 -1 legal"}},
      {"fr-FR", 1036, false, true,
       {logo, maker, "menus", "layout Gui\\Legal\\LegalScreen_eur.xml 5000 -1 legal"}},
      {"EN-gb", 2057, false, false,
       {logo, maker, "movie Intro 0 10", "menus", "layout Gui\\Legal\\LegalScreen_eng.xml 5000 -1 legal"}},
      {"zh-cn", 2052, true, true, {logo, maker, "menus", "layout Gui\\Legal\\LegalScreen_cht.xml 5000 -1 legal"}},
      {"", 0, false, false,
       {logo, maker, "movie Intro 0 10", "menus", "layout Gui\\Legal\\LegalScreen_eur.xml 5000 -1 legal"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.code);
    CRecordedScreens screens;
    RunTitleSequence(screens, c.code, c.language, c.firstRun, c.network);
    // Comparing the whole list also fails on an extra, missing or swapped call.
    EXPECT_EQ(screens.log, c.expected);
  }
}

// The bytes of a file, empty when it cannot be read.
std::string StartupFileText(const std::string& path) {
  // Binary mode keeps line ends and signature bytes as they are on disk. A stream that failed to
  // open yields no characters, which gives the empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A user's first English start shows every picture and text of its title
// sequence from the sample data set: the splash beside the program (a
// BMP), the logo screen's picture below the built data folder (a GTEX),
// the legal layout, and the legal screen's lines in the GUI's texts.
TEST(StartupScreens, AFirstEnglishStartFindsEachPictureAndTextInTheSampleData) {
  // Taking substr from position 0 is valid on an empty string, so a missing file shows as a failed
  // comparison and not as an exception.
  EXPECT_EQ(StartupFileText(VornaBuildPath("/Splash.bmp")).substr(0, 2), "BM");
  CRecordedScreens screens;
  RunTitleSequence(screens, "en-US", 1033, true, false);
  // Counted so that the test cannot pass by finding no picture or layout line to check.
  int pictures = 0, layouts = 0;
  for (const std::string& line : screens.log) {
    // "menus" has no space: find gives npos, the kind becomes the whole line, and the line is
    // skipped along with the movies.
    const std::size_t space = line.find(' ');
    const std::string kind = line.substr(0, space);
    if (kind != "picture" && kind != "layout") continue;
    // For "picture Gui\Logos\TessalyScreen.gtex 3000 -1" the spaces are at 7 and 36, so the name
    // starts at 8 and is 36 - 7 - 1 = 28 characters long.
    std::string name = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    SCOPED_TRACE(name);
    // The sequence names its files with backslashes; with slashes they join on to the build path.
    // The layout branch then drops the leading "Gui/", four characters, because its folder already
    // contains it.
    for (char& c : name) c = c == '\\' ? '/' : c;
    if (kind == "picture") {
      EXPECT_EQ(StartupFileText(VornaBuildPath("/data/") + name).substr(0, 6), "GTEX00");
      ++pictures;
    } else {
      // The layouts lie in the folder of the 1280 resolution.
      EXPECT_NE(StartupFileText(VornaBuildPath("/data/Gui/1280/") + name.substr(4)).find("LegalText1_Lbl"),
                std::string::npos);
      ++layouts;
    }
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(layouts, 1);
  const std::string workbook =
      StartupFileText(VornaSourcePath("/data/Archive/Localization/Gui/English (United States) {0409}.xml"));
  CTextTable texts;
  texts.LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
  for (const char* key :
       {"TitleScreen.DevelopedByDuskmere", "TitleScreen.CopyrightByPellacor", "TitleScreen.AllTrademarks"}) {
    SCOPED_TRACE(key);
    // The fallback is empty, so a lookup that returns it fails the length check below.
    const char* text = texts.Lookup(key, "");
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::string(text).size(), 10u);
  }
}

// English (1033) differs from the other two languages in two ways: the third line is blanked and
// the rating logo is hidden.
TEST(StartupScreens, LegalTextsByLanguage) {
  for (const LANGID language : {1033, 1031, 2052}) {
    SCOPED_TRACE(language);
    CGuiWindow screen("Screen", -1, SRect{0, 0, 640, 480});
    CGuiLabel* labels[3];
    for (int i = 0; i < 3; ++i) {
      // The filler finds its labels by name, so these must match the names in the layout,
      // LegalText1_Lbl to LegalText3_Lbl.
      const std::string name = "LegalText" + std::to_string(i + 1) + "_Lbl";
      labels[i] = new CGuiLabel(name.c_str(), SRect{0, 40 * i, 600, 40 * i + 30});
      screen.AddChild(labels[i]);
    }
    auto* rating = new CGuiLabel("RatingLogo", SRect{0, 200, 100, 300});
    screen.AddChild(rating);
    FillLegalTextsFor(&screen, language);
    // Without a GUI text table a key stands for its text.
    EXPECT_STREQ(labels[0]->GetText().GetText(), "TitleScreen.DevelopedByDuskmere");
    EXPECT_STREQ(labels[1]->GetText().GetText(), "TitleScreen.CopyrightByPellacor");
    // The blanked line is a single space, not an empty string.
    EXPECT_STREQ(labels[2]->GetText().GetText(), language == 1033 ? " " : "TitleScreen.AllTrademarks");
    EXPECT_EQ(rating->IsVisible(), language != 1033);
  }
  // A screen without the controls is left alone.
  CGuiWindow bare("Screen", -1, SRect{0, 0, 10, 10});
  FillLegalTextsFor(&bare, 1033);
  // Neither call has an expectation; returning without a crash is the check, for a null screen
  // too.
  FillLegalTextsFor(nullptr, 1033);
}

// The places follow from a picture of 460 by 336: x is (width - 460) / 2 and y is (height - 336) /
// 2.
TEST(StartupScreens, TheSplashIsCentredOnTheScreen) {
  struct SCase {
    int width, height, x, y;
  };
  // On 1280 by 1024 that gives 820 / 2 = 410 and 688 / 2 = 344. One spare pixel, as in 461 by 337,
  // rounds to 0. A screen smaller than the picture gives negative places, -30 and -18, and is not
  // clamped.
  const SCase cases[] = {{1280, 1024, 410, 344}, {1920, 1080, 730, 372}, {460, 336, 0, 0}, {461, 337, 0, 0},
                         {400, 300, -30, -18}};
  for (const SCase& c : cases) {
    const SSplashPlace place = SplashPlacement(c.width, c.height);
    EXPECT_EQ(place.x, c.x) << c.width;
    EXPECT_EQ(place.y, c.y) << c.height;
  }
}

class StartupSplash : public StartupTest {};

TEST_F(StartupSplash, APictureThatCannotBeHadEndsTheProgramWithStageTen) {
  struct SCase {
    const char* name;
    const char* bytes;  // null: no file
    DWORD code;
  };
  // A file that is not there has its own code, while one that is there but cannot be used, even an
  // empty one, gives 0x8007000D. The second case begins with a bitmap's "BM", so the signature
  // alone must not be enough.
  const SCase cases[] = {
      {"missing", nullptr, 0x80070002u},
      {"not a picture", "BMnot a bitmap at all", 0x8007000Du},
      {"empty", "", 0x8007000Du},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = m_folder + "/" + c.name + "/";
    std::filesystem::create_directories(folder);
    // Null leaves the folder without a file, whereas "" still creates one of zero bytes.
    if (c.bytes != nullptr) StartupWriteFile(folder + "Splash.bmp", c.bytes);
    // The log keeps growing through the process, so its length is taken first and just the text
    // added by this case is searched.
    const size_t start = XxxMainLogText().size();
    EXPECT_EQ(ExitStatusOf([&] { ShowSplashScreen(folder.c_str()); }), StartupExitStatus(c.code));
    const std::string log = XxxMainLogText().substr(start);
    // Stage ten has no name of its own, hence "<unknown>". The folder is reported as it was
    // passed, with its closing slash.
    EXPECT_NE(log.find("* Module: <unknown>, Error code: " + StartupHexCode(c.code) + "\r\n* File: Splash.bmp\r\n* Folder: " +
                       folder + "\r\n"),
              std::string::npos)
        << log;
    // Must stop the test here, as back() on an empty vector is undefined. The boxes are not
    // cleared between cases, so the last one is this case's.
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text,
              std::string(XxxGetErrorText(c.code)) + "\n\nFile: Splash.bmp\nFolder: " + folder);
    EXPECT_FALSE(IsSplashScreenShown());
    // Closing again afterwards is harmless.
    CloseSplashScreen();
    CloseSplashScreen();
  }
}

TEST_F(StartupSplash, WithoutADisplayThePictureLoadsAndNothingIsShown) {
  // The backend is state of the whole process; it is put back at the end for the tests that
  // follow.
  const EXxxD3DBackend before = XxxGetD3DBackend();
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  // The picture the build makes beside the program.
  ShowSplashScreen(VornaBuildPath("/").c_str());
  EXPECT_FALSE(IsSplashScreenShown());
  CloseSplashScreen();
  CloseSplashScreen();
  XxxSetD3DBackend(before);
}

}  // namespace
