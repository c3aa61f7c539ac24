// The GUI's message pump, clipboard, files, translations and screen-saver
// switch, headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/TextTable.h"
#include "gui/GuiDiskSource.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Memory.h"

namespace {

using gui_test::GuiSystemFixture;

class GuiServicesTest : public GuiSystemFixture {
 protected:
  void TearDown() override {
    // The clipboard outlives the GUI, so a text left on it would reach the next test.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder);
    GuiSystemFixture::TearDown();
  }

  // A folder of its own under the system's temporary folder.
  const std::filesystem::path& Folder() {
    // Made on first use, so tests that need no files leave nothing on the disk. The seed and the
    // test's name keep the folders of different tests apart.
    if (m_Folder.empty()) {
      m_Folder = std::filesystem::temp_directory_path() /
                 ("gui-services-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::create_directories(m_Folder);
    }
    return m_Folder;
  }
  void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path m_Folder;
};

// ---- the pump ------------------------------------------------------------------

TEST_F(GuiServicesTest, PumpDispatchesQueuedMessagesToTheWindowProcedure) {
  Init();
  // A posted message carries only the pointer, so the text has to live until the pump dispatches
  // it.
  static const char16_t kTitle[] = u"Pumped";
  ASSERT_TRUE(PostMessageA(Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTitle)));
  EXPECT_TRUE(GuiPumpMessages());
  char16_t text[16] = {};
  GetWindowTextW(Window(), text, 16);
  EXPECT_EQ(std::u16string(text), u"Pumped");
  MSG message;
  // PM_NOREMOVE only looks: one call of the pump has already emptied the queue.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(GuiServicesTest, PumpSleepsOnlyWhileTheApplicationIsInactive) {
  Init();
  EXPECT_TRUE(GuiPumpMessages());
  EXPECT_TRUE(s_Sleeps.empty());
  // The fixture's RecordSleep takes the place of the real sleep, so the 20 ms are noted and not
  // waited for. The earlier pump with the application active must have added no entry.
  g_pGui->m_bAppActive = false;
  EXPECT_TRUE(GuiPumpMessages());
  ASSERT_EQ(s_Sleeps.size(), 1u);
  EXPECT_EQ(s_Sleeps[0], 20u);
}

TEST_F(GuiServicesTest, PumpAnswersFalseOnceAQuitWasRequested) {
  Init();
  EXPECT_TRUE(GuiPumpMessages());
  GuiRequestQuit();
  EXPECT_FALSE(GuiPumpMessages());
  // The request is not used up by the first answer: later calls go on giving false.
  EXPECT_FALSE(GuiPumpMessages());
}

TEST_F(GuiServicesTest, TheThreadsQuitMessageRequestsTheQuit) {
  Init();
  // The quit message belongs to the thread and to no window, so the pump has to handle it itself.
  // It is also taken off the queue, as the last check shows.
  PostQuitMessage(0);
  EXPECT_FALSE(GuiPumpMessages());
  EXPECT_TRUE(g_pGui->m_bQuit);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(GuiServicesTest, FlushDropsMouseButtonsAndKeysAndKeepsTheRest) {
  Init();
  // Eight messages go in and seven are dropped, the character messages WM_CHAR and WM_UNICHAR
  // among them. WM_USER stands in the middle, so the flush has to pick by message and cannot just
  // empty the queue.
  for (UINT message : {WM_LBUTTONDOWN, WM_KEYDOWN, WM_USER, WM_RBUTTONUP, WM_CHAR, WM_XBUTTONDBLCLK, WM_UNICHAR,
                       WM_SYSKEYUP}) {
    ASSERT_TRUE(PostMessageA(Window(), message, 0, 0));
  }
  GuiFlushInput();
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// ---- the clipboard ---------------------------------------------------------------

TEST_F(GuiServicesTest, AUnicodeGuiCopiesThroughUtf16AndPastesBack) {
  Init(true);
  // The literal is split before the "e" because a hex escape takes in as many hex digits as follow
  // it, and "e" is one.
  const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93";
  GuiCopyText(text);
  EXPECT_STREQ(g_pGui->m_ClipboardText.GetText(), text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(block))), u"Gr\u00FC\u00DFe \u2713");
  CloseClipboard();
  // With the GUI's own copy emptied, the paste can only get the text from the clipboard, and it
  // has to fill the copy again.
  g_pGui->m_ClipboardText = "";
  EXPECT_STREQ(GuiPasteText().GetText(), text);
  EXPECT_STREQ(g_pGui->m_ClipboardText.GetText(), text);
}

TEST_F(GuiServicesTest, ANarrowGuiUsesPlainText) {
  // A GUI made with unicode off puts its text on the clipboard as CF_TEXT, where the wide one
  // above uses CF_UNICODETEXT.
  Init(false);
  GuiCopyText("plain");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "plain");
  CloseClipboard();
  EXPECT_STREQ(GuiPasteText().GetText(), "plain");
}

TEST_F(GuiServicesTest, AnEmptyTextLeavesTheClipboardAlone) {
  Init();
  GuiSetClipboardText("kept");
  // Neither an empty text nor null clears the clipboard; both calls return with the earlier text
  // still there.
  GuiSetClipboardText("");
  GuiSetClipboardText(nullptr);
  EXPECT_STREQ(GuiGetClipboardText().GetText(), "kept");
}

TEST_F(GuiServicesTest, AnEmptyClipboardPastesNothing) {
  Init();
  // The old copy must not be given out in place of the clipboard's text: pasting from an empty
  // clipboard empties the copy too.
  g_pGui->m_ClipboardText = "old";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_STREQ(GuiPasteText().GetText(), "");
  EXPECT_STREQ(g_pGui->m_ClipboardText.GetText(), "");
}

TEST_F(GuiServicesTest, BrokenUtf16FromOtherProgramsPastesAsValidText) {
  Init();
  // 0xD800 is the first half of a surrogate pair without its second, and 0xDC00 a second half
  // without its first. Each turns into U+FFFD, EF BF BD in UTF-8, while the letters around them
  // stay.
  const char16_t broken[] = {u'A', 0xD800, u'B', 0xDC00, 0};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes a movable block and owns it once SetClipboardData succeeds, so the test
  // does not free it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof broken);
  std::memcpy(GlobalLock(block), broken, sizeof broken);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
  EXPECT_STREQ(GuiPasteText().GetText(), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
}

// ---- files -----------------------------------------------------------------------

TEST_F(GuiServicesTest, ReadFileCopiesThroughTheProviderAndGivesTheRecordBack) {
  Init();
  // The four bytes have no zero after them, so the length must come from the record's size and the
  // text's end from the copy.
  m_Files.Put("Gui\\Layout.xml", std::vector<BYTE>{'<', 'a', '/', '>'});
  SResourceData* record = m_Files.Record("Gui\\Layout.xml");
  const BYTE* data = record->data;
  CXxxString text;
  GuiReadFile("Gui\\Layout.xml", text);
  EXPECT_STREQ(text.GetText(), "<a/>");
  EXPECT_EQ(text.GetLength(), 4);
  // The provider's record keeps its bytes; only the reference came back.
  EXPECT_EQ(record->references, 0);
  EXPECT_EQ(record->data, data);
  EXPECT_EQ(record->size, 4);
  // The text still holds "<a/>" here; a missing file has to empty it and not leave the old
  // contents.
  GuiReadFile("Gui\\Missing.xml", text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(GuiServicesTest, WithoutAProviderFilesComeFromDisk) {
  // Calls GuiInit directly because the fixture's Init would pass m_Files as the provider.
  ASSERT_EQ(GuiInit(true, nullptr, nullptr, nullptr, "Vorna", 5, nullptr), GUI_OK);
  const std::filesystem::path file = Folder() / "note.txt";
  // The length of 9 counts the zero in the middle (4 + 1 + 4). Without it the string would end
  // after "line", and the test would not show that the file is read by size.
  WriteFile(file, std::string("line\0more", 9));
  CXxxString text;
  GuiReadFile(file.string().c_str(), text);
  EXPECT_EQ(text.GetLength(), 9);
  EXPECT_EQ(std::string(text.GetText(), 9), std::string("line\0more", 9));
  GuiReadFile((Folder() / "absent.txt").string().c_str(), text);
  EXPECT_TRUE(text.IsEmpty());
  // Nothing to load the built-in texture or the cursor from here.
  EXPECT_EQ(g_pGui->m_pDefaultCursorTexture, nullptr);
}

TEST_F(GuiServicesTest, TheDiskProviderKeepsItsRecordsAndReusesGivenBackOnes) {
  const std::filesystem::path file = Folder() / "a.bin";
  WriteFile(file, "abc");
  // The names given to Open are relative to this folder, which is passed with its closing slash.
  CGuiDiskSource disk((Folder().string() + "/").c_str());
  EXPECT_TRUE(disk.Exists("a.bin"));
  EXPECT_FALSE(disk.Exists("b.bin"));
  EXPECT_EQ(disk.Open("b.bin"), nullptr);
  SResourceData* first = disk.Open("a.bin");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->references, 1);
  // The first record is still held, so a second Open of the same file has to make another one.
  SResourceData* second = disk.Open("a.bin");
  EXPECT_NE(second, first);
  EXPECT_EQ(disk.GetRecordCount(), 2);
  first->Release();
  // After the Release one record is free again. The third Open takes it, so the count stays at 2.
  SResourceData* third = disk.Open("a.bin");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(disk.GetRecordCount(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(third->data), third->size), "abc");
}

// ---- translations ---------------------------------------------------------------

std::string Workbook(const std::string& rows) {
  // Three rows come before the given ones: the column titles, a note and an empty row. The rows
  // are pasted in as they are, so their text must already be valid XML.
  return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Sheet1\"><Table>"
         "<Row><Cell><Data>Text to translate</Data></Cell><Cell><Data>Translated text (Edit only this column)"
         "</Data></Cell><Cell><Data>Text identifier</Data></Cell></Row>"
         "<Row><Cell><Data>Notes</Data></Cell></Row><Row/>" +
         rows + "</Table></Worksheet></Workbook>";
}

// The cells follow the order of the title row: source text, translation, key. Lookups go by the
// key in the third cell.
std::string Row(const std::string& text, const std::string& translation, const std::string& key) {
  return "<Row><Cell><Data>" + text + "</Data></Cell><Cell><Data>" + translation + "</Data></Cell><Cell><Data>" + key +
         "</Data></Cell></Row>";
}

TEST_F(GuiServicesTest, LocalizationLoadsFromTheDataFoldersGuiTexts) {
  Init();
  // The language is found by the hex number in braces: 0x0409 picks the file with {0409} in its
  // name.
  WriteFile(Folder() / "Localization" / "Gui" / "English (United States) {0409}.xml",
            Workbook(Row("Quit", "Leave the game", "Menu.Quit")));
  EXPECT_TRUE(GuiLoadLocalization((Folder().string() + "/").c_str(), 0x0409));
  CXxxString out;
  // A known key gives its translation. An unknown one gives the fallback, or the key itself when
  // the fallback is null.
  GuiTranslateText(out, "Menu.Quit", nullptr);
  EXPECT_STREQ(out.GetText(), "Leave the game");
  GuiTranslateText(out, "Menu.Unknown", "Fallback");
  EXPECT_STREQ(out.GetText(), "Fallback");
  GuiTranslateText(out, "Menu.Unknown", nullptr);
  EXPECT_STREQ(out.GetText(), "Menu.Unknown");
}

TEST_F(GuiServicesTest, AThrowingLoadGivesFalseAndKeepsTheTable) {
  Init();
  WriteFile(Folder() / "Localization" / "Gui" / "English (United States) {0409}.xml",
            Workbook(Row("Quit", "Leave", "Menu.Quit")));
  ASSERT_TRUE(GuiLoadLocalization(Folder().string().c_str(), 0x0409));
  // Writes over the same file with a row that lacks its translation and key cells. The load that
  // fails on it must not have touched the table from the first load.
  WriteFile(Folder() / "Localization" / "Gui" / "English (United States) {0409}.xml",
            Workbook("<Row><Cell><Data>only one cell</Data></Cell></Row>"));
  EXPECT_FALSE(GuiLoadLocalization(Folder().string().c_str(), 0x0409));
  CXxxString out;
  GuiTranslateText(out, "Menu.Quit", nullptr);
  EXPECT_STREQ(out.GetText(), "Leave");
}

TEST_F(GuiServicesTest, WithoutATableTheKeyComesBack) {
  // Init is not called, so there is no GUI. Unlike a lookup in a loaded table, this one passes
  // over the fallback and gives the key.
  CXxxString out;
  GuiTranslateText(out, "Menu.Quit", "ignored");
  EXPECT_STREQ(out.GetText(), "Menu.Quit");
  EXPECT_FALSE(GuiLoadLocalization(Folder().string().c_str(), 0x0409));
}

// ---- the screen saver ------------------------------------------------------------

TEST_F(GuiServicesTest, TheScreenSaverComesBackAsItWasWhenTheGuiWasMade) {
  // Both starting states are tried, since a restore that just switched the saver on would pass
  // with TRUE alone. The state is set before Init because that is when the GUI notes it.
  for (BOOL before : {TRUE, FALSE}) {
    SCOPED_TRACE(before);
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before, nullptr, 0));
    Init();
    GuiDisableScreenSaver();
    // Starts as TRUE, so the check below passes only if the query wrote FALSE.
    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    GuiRestoreScreenSaver();
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, before);
    // Disabled once more so that GuiDone has something to put back. GuiDone also clears the way
    // for the next pass's Init.
    GuiDisableScreenSaver();
    GuiDone();
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, before);
  }
  // The last pass leaves the setting at FALSE, and it would stay so for the tests that follow.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

}  // namespace
