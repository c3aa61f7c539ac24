// The export minimap dialog run modally over the editor's new scenario: the
// size check, the proposed name, the written picture, a cancelled file
// dialog and a file that cannot be written.
#include "editor/dialogs/MinimapExportDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/dialogs/EditorDialogCommands.h"
#include "editor/dialogs/MinimapTarga.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/tools/tests/ToolSession.h"

namespace fs = std::filesystem;
using dialogtest::Command;
using dialogtest::Text;

namespace {

// Drives the modal export dialog with scripted user steps and checks what comes out of it. Run
// installs the steps and opens the dialog on options_, which the dialog changes through a pointer,
// so the chosen size and layers can be read after it has closed. The file dialog is replaced by
// files_, which records each request and gives queued answers, with an empty queue acting as a
// cancel. Message boxes land in session.boxes, and pictures go to a folder made afresh for each
// test.
class MinimapExportDialogTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the rest would run on a half-made session.
    if (HasFatalFailure()) return;
    // The process id keeps test processes running at the same time out of each other's folder.
    // Clearing it first matters because several tests expect the folder to be empty at the end.
    folder_ = fs::temp_directory_path() / ("vorna-export-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    files_.Install();
    options_ = CMinimapExportOptions{};
    options_.folder = folder_.string();
  }
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    fs::remove_all(folder_);
    ToolSessionTest::TearDown();
  }
  INT_PTR Run(std::vector<std::function<void(HWND)>> steps) {
    user_.steps = std::move(steps);
    // Rewinding lets one test open the dialog several times, each run starting from its first
    // step.
    user_.next = 0;
    user_.Install();
    CMinimapExportDialog dialog(&options_, nullptr);
    const INT_PTR result = dialog.DoModal();
    dialogtest::SUserSteps::Remove();
    return result;
  }
  static void Type(HWND dialog, const char* width, const char* height) {
    SetDlgItemTextA(dialog, kExportWidth, width);
    SetDlgItemTextA(dialog, kExportHeight, height);
  }

  fs::path folder_;
  dialogtest::SUserSteps user_;
  dialogtest::SFileDialogs files_;
  CMinimapExportOptions options_;
};

TEST_F(MinimapExportDialogTest, TheFirstExportShowsZeroAndRefusesTheSizeWritingNothing) {
  std::string width;
  std::string height;
  // A refused size leaves the dialog open, so a second step has to cancel it or DoModal would not
  // return. The fields are read before OK is pressed, while they still show what the dialog filled
  // in.
  const INT_PTR result = Run({[&](HWND dialog) {
                                width = Text(dialog, kExportWidth);
                                height = Text(dialog, kExportHeight);
                                Command(dialog, IDOK);
                              },
                              [](HWND dialog) { Command(dialog, IDCANCEL); }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(width, "0");
  EXPECT_EQ(height, "0");
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].text, "Please enter a whole number from 16 to 4096.");
  EXPECT_TRUE(files_.requests.empty());
  EXPECT_EQ(options_.width, 0u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(MinimapExportDialogTest, TheSizeLimitsAreTakenAtSixteenAndFourThousandNinetySix) {
  // Both limits are inclusive. Each refused case breaks the rule on one side only, 15 in the width
  // and 4097 in the height, so each field has to be checked on its own.
  const struct {
    const char* width;
    const char* height;
    bool refused;
  } cases[] = {{"16", "4096", false}, {"15", "16", true}, {"16", "4097", true}, {"4096", "16", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Boxes and requests pile up across runs; emptied here, the counts below belong to one case.
    session.boxes.clear();
    files_.requests.clear();
    Run({[&](HWND dialog) {
           Type(dialog, c.width, c.height);
           Command(dialog, IDOK);
         },
         [](HWND dialog) { Command(dialog, IDCANCEL); }});
    EXPECT_EQ(session.boxes.size(), c.refused ? 1u : 0u);
    // A taken size goes on to the file dialog (cancelled here).
    EXPECT_EQ(files_.requests.size(), c.refused ? 0u : 1u);
  }
}

TEST_F(MinimapExportDialogTest, TheProposedNameDropsAScenarioEndingInAnyCase) {
  // The ending goes only when the name finishes with it: "Duel.ScN.bak" has it in the middle and
  // ".scenario" is a different ending, so both stay whole. A folder in front is kept, and an empty
  // path gives an empty name.
  const struct {
    const char* path;
    const char* proposed;
  } cases[] = {{"Duel.SCN", "Duel"},           {"", ""},
               {"Maps\\Duel.scn", "Maps\\Duel"}, {"Duel.ScN.bak", "Duel.ScN.bak"},
               {"Long name.scenario", "Long name.scenario"}};
  for (const auto& c : cases) EXPECT_EQ(ProposedMinimapExportName(c.path), c.proposed) << c.path;
  options_.scenarioPath = "Duel.SCN";
  Run({[](HWND dialog) {
    Type(dialog, "16", "16");
    Command(dialog, IDOK);
  }});
  ASSERT_EQ(files_.requests.size(), 1u);
  EXPECT_TRUE(files_.requests[0].save);
  EXPECT_EQ(files_.requests[0].name, "Duel");
  EXPECT_EQ(files_.requests[0].folder, folder_.string());
  EXPECT_EQ(files_.requests[0].filter, "Targa files (.tga)|*.tga|All Files (*.*)|*.*|");
  // The file dialog itself must ask before an existing picture is replaced.
  EXPECT_NE(files_.requests[0].flags & OFN_OVERWRITEPROMPT, 0u);
}

TEST_F(MinimapExportDialogTest, SixteenBySixteenWritesTheHeaderAndTheBottomRowFirst) {
  const fs::path target = folder_ / "Duel.tga";
  // One queued answer accepts the file dialog with this path, so the export goes on to write.
  files_.answers = {{true, target.string(), 0, {}}};
  const INT_PTR result = Run({[](HWND dialog) {
    CheckDlgButton(dialog, kExportShowTerrain, BST_CHECKED);
    Type(dialog, "16", "16");
    Command(dialog, IDOK);
  }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(options_.layers, kPreviewTerrain);
  EXPECT_EQ(options_.width, 16u);
  EXPECT_EQ(options_.height, 16u);
  std::ifstream in(target, std::ios::binary);
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 18 bytes of header and 16 * 16 pixels of 3 bytes: 18 + 768 = 786. Asserted, because the reads
  // by index below need those bytes to exist.
  ASSERT_EQ(bytes.size(), 786u);
  const std::vector<BYTE> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 24, 0};
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 18), header);
  // The first triple is the picture's bottom-left pixel.
  std::vector<DWORD> picture(256, 0);
  // The expected picture is drawn with the same map, size and layer, so the test depends on no
  // fixed colour.
  ASSERT_TRUE(DrawMinimapPicture(*document->GetCurrentMap(), picture.data(), 16, 16, kPreviewTerrain, nullptr, true));
  // The drawn picture has its top row first, so the bottom row starts at index 15 * 16 = 240.
  const DWORD bottomLeft = picture[15 * 16];
  // A black pixel would also match a file full of zeros, so the comparison needs a coloured one.
  EXPECT_NE(bottomLeft & 0xFFFFFFu, 0u);
  // Three bytes per pixel, lowest first; the top byte of the DWORD is not written.
  EXPECT_EQ(bytes[18], static_cast<BYTE>(bottomLeft));
  EXPECT_EQ(bytes[19], static_cast<BYTE>(bottomLeft >> 8));
  EXPECT_EQ(bytes[20], static_cast<BYTE>(bottomLeft >> 16));
}

TEST_F(MinimapExportDialogTest, ACancelledFileDialogClosesKeepingTheLayersAndSize) {
  const INT_PTR result = Run({[](HWND dialog) {
    CheckDlgButton(dialog, kExportShowUnits, BST_CHECKED);
    CheckDlgButton(dialog, kExportShowTrees, BST_CHECKED);
    Type(dialog, "64", "32");
    Command(dialog, IDOK);
  }});
  EXPECT_EQ(result, IDCANCEL);
  // The layers and the size are stored even though no file was chosen, and the layers are joined
  // as bit flags.
  EXPECT_EQ(options_.layers, kPreviewUnits | kPreviewTrees);
  EXPECT_EQ(options_.width, 64u);
  EXPECT_EQ(options_.height, 32u);
  EXPECT_TRUE(fs::is_empty(folder_));
  // The next export starts from them.
  bool units = false;
  // Both flags start opposite to the expected value, so a step that never ran would fail the test.
  bool terrain = true;
  std::string width;
  Run({[&](HWND dialog) {
    units = IsDlgButtonChecked(dialog, kExportShowUnits) == BST_CHECKED;
    terrain = IsDlgButtonChecked(dialog, kExportShowTerrain) == BST_CHECKED;
    width = Text(dialog, kExportWidth);
    Command(dialog, IDCANCEL);
  }});
  EXPECT_TRUE(units);
  EXPECT_FALSE(terrain);
  EXPECT_EQ(width, "64");
}

TEST_F(MinimapExportDialogTest, AFileThatCannotBeWrittenIsShownAndNothingIsLeft) {
  // The folder "missing" is never created, so the file cannot be opened for writing.
  const fs::path target = folder_ / "missing" / "Duel.tga";
  files_.answers = {{true, target.string(), 0, {}}};
  const INT_PTR result = Run({[](HWND dialog) {
    Type(dialog, "16", "16");
    Command(dialog, IDOK);
  }});
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].caption, "Export minimap");
  // rfind with position 0 tests for a prefix. The text after the line break is left open and is
  // printed if the check fails.
  EXPECT_EQ(session.boxes[0].text.rfind("Could not export the minimap to " + target.string() + ".\n", 0), 0u)
      << session.boxes[0].text;
  EXPECT_NE(session.boxes[0].type & MB_ICONERROR, 0u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(MinimapExportDialogTest, TheCommandProposesTheOpenScenarioAndKeepsTheOptions) {
  // These options are shared by the whole process and outlive the fixture, so they are reset here
  // and again at the end to keep other tests independent.
  EditorMinimapExportOptions() = CMinimapExportOptions{};
  // The command opens its own dialog on the shared options, so Run, which passes options_, cannot
  // be used and the steps are installed by hand.
  user_.steps = {[](HWND dialog) {
    SetDlgItemTextA(dialog, kExportWidth, "20");
    SetDlgItemTextA(dialog, kExportHeight, "30");
    Command(dialog, IDOK);
  }};
  user_.next = 0;
  user_.Install();
  // No answer is queued, so the file dialog is cancelled, yet 20 and 30 must remain in the shared
  // options.
  EXPECT_EQ(ExportMinimapCommand(), IDCANCEL);
  dialogtest::SUserSteps::Remove();
  ASSERT_EQ(files_.requests.size(), 1u);
  // A new scenario has no file yet.
  EXPECT_EQ(files_.requests[0].name, "");
  EXPECT_EQ(EditorMinimapExportOptions().width, 20u);
  EXPECT_EQ(EditorMinimapExportOptions().height, 30u);
  EditorMinimapExportOptions() = CMinimapExportOptions{};
}

}  // namespace
