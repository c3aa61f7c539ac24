// The file list over folder trees made in a temporary folder: the ".."
// entry and the ways up, the mask, the order, the selected file, several
// roots with full paths, folders that cannot be read, the filter event,
// folder texts that try to leave the roots, and names from the disk that
// are long, not UTF-8 or many.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

using gui_controls_test::Key;
using Rows = std::vector<std::string>;

// Receives the list's events through the fixture's three sinks. Tests read the two counters and
// set the two names before the listing they are to affect.
struct SFolderEvents {
  int changes = 0;
  int selects = 0;
  std::string rejected;  // names of this text are rejected
  std::string last;      // a name of this text goes last
  INT OnFolderChanged(CGuiFileList*, const std::vector<CGuiString>*) {
    ++changes;
    return 0;
  }
  INT OnSelect(CGuiItemView*, CGuiItem*) {
    ++selects;
    return 0;
  }
  // Returning 1 drops the entry and 0 keeps it. The name compared is the entry's file name,
  // without the brackets a folder's row shows. 99 lies past the end of the short lists that use
  // it.
  INT OnFilter(CGuiFileList*, const char*, INT, CGuiFileEntry* entry, INT* position) {
    if (entry->m_FileName.GetText() == rejected) return 1;
    if (entry->m_FileName.GetText() == last) *position = 99;
    return 0;
  }
};

// Gives each test a temporary folder of its own and one list on the active desktop. The base SetUp
// has to run first, since it creates the GUI and with it the desktop the list is added to.
class GuiFileListTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // holds the real path afterwards.
    char pattern[] = "/tmp/vorna-filelist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Temp = pattern;
    m_pList = new CGuiFileList("Files", SRect{0, 0, 300, 200});
    GuiGetActiveDesktop()->AddChild(m_pList);
    m_pList->m_OnFolderChanged.Add(&m_FolderSink);
    m_pList->m_OnSelect.Add(&m_SelectSink);
    m_pList->m_OnFilterEntry.Add(&m_FilterSink);
  }
  void TearDown() override {
    // The list goes before the base class ends the GUI it lives in.
    delete m_pList;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Temp, error)) {
      // A test may leave a folder with mode 0. The rights are restored in the loop body, before
      // the iterator steps down into that folder, so both this walk and the removal below can read
      // it.
      chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(m_Temp, error);
    GuiControlsFixture::TearDown();
  }
  void File(const std::string& relative) {
    const std::filesystem::path path = m_Temp / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  void Folder(const std::string& relative) { std::filesystem::create_directories(m_Temp / relative); }
  std::string Path(const std::string& relative) const { return (m_Temp / relative).string(); }
  // The row texts from top to bottom, folders in brackets, so a single comparison checks content,
  // order and count.
  Rows Shown() const {
    Rows rows;
    for (INT i = 0; i < m_pList->GetRowCount(); ++i) rows.emplace_back(m_pList->GetRow(i).pItem->GetText().GetText());
    return rows;
  }
  // The first row with exactly this text, or -1. Callers that pass the result on to GetRow rely on
  // the row being there.
  INT RowOf(const char* text) const {
    for (INT i = 0; i < m_pList->GetRowCount(); ++i) {
      if (std::string(m_pList->GetRow(i).pItem->GetText().GetText()) == text) return i;
    }
    return -1;
  }
  // The saves tree: two folders and files of several kinds.
  void SavesTree() {
    Folder("root/Replays");
    File("root/Campaign/first.sav");
    File("root/b.sav");
    File("root/a.rep");
    File("root/X.SAV");
    File("root/notes.txt");
    File("root/Zed.sav");
    File("root/\xC3\xA9t\xC3\xA9.sav");
  }

  std::filesystem::path m_Temp;
  CGuiFileList* m_pList = nullptr;
  SFolderEvents m_Events;
  // The sinks point at m_Events, which is therefore declared above them. The list is given their
  // addresses and is deleted in TearDown, while they still exist.
  CGuiFolderEventSink m_FolderSink{&m_Events, &SFolderEvents::OnFolderChanged};
  CGuiItemEventSink m_SelectSink{&m_Events, &SFolderEvents::OnSelect};
  CGuiFilterEventSink m_FilterSink{&m_Events, &SFolderEvents::OnFilter};
};

TEST_F(GuiFileListTest, TheMaskPicksFilesAndFoldersComeFirstInNameOrder) {
  SavesTree();
  m_pList->SetRootFolders(Path("root").c_str());
  m_pList->SetPropertyFromTextByName("FileMask", "*.sav, *.rep");
  // The blank after the comma is dropped when the mask is stored.
  EXPECT_STREQ(m_pList->GetFileMask().GetText(), "*.sav,*.rep");
  m_pList->Refresh();
  // No "..": the roots are listed. Bytes from 128 up sort first; case is
  // ignored in the order but not by the mask.
  EXPECT_EQ(Shown(), (Rows{"[Campaign]", "[Replays]", "\xC3\xA9t\xC3\xA9.sav", "a.rep", "b.sav", "Zed.sav"}));
  // With no file asked for, the listing selects its first row and announces that once through
  // OnSelect.
  EXPECT_EQ(m_pList->FindRow(m_pList->GetSelectedItem()), 0);
  EXPECT_EQ(m_Events.selects, 1);
  // Backspace and the first extra button do nothing at the roots.
  SGuiKeyEvent extra;
  // The extra mouse button arrives as a key event whose code is in wKey, while the Key helper
  // fills dwVirtualKey.
  extra.wKey = static_cast<WORD>(GUI_KEY_XBUTTON1);
  // A return of 0 means the key was not used; the same keys return 1 inside a subfolder, where
  // there is a way up.
  EXPECT_EQ(m_pList->OnKeyEvent(Key(VK_BACK), 1), 0);
  EXPECT_EQ(m_pList->OnKeyEvent(extra, 1), 0);
  EXPECT_EQ(m_pList->GetFolders().size(), 1u);
  EXPECT_EQ(RowOf("[..]"), -1);
}

TEST_F(GuiFileListTest, EveryWayUpLeavesAFolderThroughItsFirstRow) {
  SavesTree();
  m_pList->SetRootFolders(Path("root").c_str());
  m_pList->SetPropertyFromTextByName("FileMask", "*.sav");
  m_pList->Refresh();
  SGuiKeyEvent extra;
  extra.wKey = static_cast<WORD>(GUI_KEY_XBUTTON1);
  // One double click shared by the whole test. Only y is set again before each use, because the
  // rows change with the folder shown.
  SGuiMouseEvent twice;
  twice.x = 10;
  twice.bLeftPressed = 1;
  twice.bLeftHeld = 1;
  twice.bDoubleClick = 1;
  struct SWay {
    const char* name;
    std::function<void()> go;
  } const ways[] = {
      {"Backspace", [&] { EXPECT_EQ(m_pList->OnKeyEvent(Key(VK_BACK), 1), 1); }},
      {"extra button", [&] { EXPECT_EQ(m_pList->OnKeyEvent(extra, 1), 1); }},
      {"Enter", [&] {
         ASSERT_TRUE(m_pList->SelectItemByText("[..]"));
         EXPECT_EQ(m_pList->OnKeyEvent(Key(VK_RETURN), 1), 1);
       }},
      {"double click", [&] {
         // Row 0 is [..] here. A row's nTop counts from the top of the client area, so the client
         // offset is added, and 2 more pixels put the click inside the row.
         twice.y = m_pList->GetRow(0).nTop + m_pList->GetClientRect().top + 2;
         m_pList->OnMouseEvent(twice);
       }},
  };
  for (const SWay& way : ways) {
    // Down into the folder by a double click on it.
    twice.y = m_pList->GetRow(RowOf("[Campaign]")).nTop + m_pList->GetClientRect().top + 2;
    const int changes = m_Events.changes;
    m_pList->OnMouseEvent(twice);
    EXPECT_GT(m_Events.changes, changes);
    ASSERT_EQ(Shown(), (Rows{"[..]", "first.sav"})) << way.name;
    // The list joins folders with backslashes and ends them in one, while the root keeps the
    // slashes it was given.
    EXPECT_STREQ(m_pList->GetFolders()[0].GetText(), (Path("root") + "\\Campaign\\").c_str());
    way.go();
    EXPECT_EQ(Shown(), (Rows{"[Campaign]", "[Replays]", "\xC3\xA9t\xC3\xA9.sav", "b.sav", "Zed.sav"})) << way.name;
    EXPECT_STREQ(m_pList->GetFolders()[0].GetText(), (Path("root") + "\\").c_str());
  }
  // A double click on a file stays and is announced.
  std::vector<std::string> doubled;
  // A sink needs an object and a member function, so this local struct passes the names on to the
  // vector above.
  struct SDoubled {
    std::vector<std::string>* names;
    INT On(CGuiItemView*, CGuiItem* item) {
      names->emplace_back(item->GetText().GetText());
      return 0;
    }
  } recorder{&doubled};
  CGuiItemEventSink sink(&recorder, &SDoubled::On);
  m_pList->m_OnDoubleClick.Add(&sink);
  twice.y = m_pList->GetRow(RowOf("b.sav")).nTop + m_pList->GetClientRect().top + 2;
  m_pList->OnMouseEvent(twice);
  EXPECT_EQ(doubled, (Rows{"b.sav"}));
  EXPECT_EQ(Shown().size(), 5u);
  // The sink and its recorder are locals, but the list lives until TearDown, so the sink has to be
  // taken off before the test returns.
  m_pList->m_OnDoubleClick.Remove(&sink);
}

TEST_F(GuiFileListTest, TheSelectedFileIsChosenAfterListingElseTheFirstRow) {
  SavesTree();
  m_pList->SetRootFolders(Path("root").c_str());
  // The file on the disk is Zed.sav: the selected file is matched without regard to case, unlike
  // the mask.
  m_pList->SetPropertyFromTextByName("SelectedFile", "ZED.SAV");
  m_pList->Refresh();
  EXPECT_STREQ(m_pList->GetSelectedItem()->GetText().GetText(), "Zed.sav");
  // Finding the wanted file selects it without an OnSelect event; falling back to the first row,
  // as with missing.sav below, does raise one.
  EXPECT_EQ(m_Events.selects, 0);
  m_pList->SetPropertyFromTextByName("SelectedFile", "missing.sav");
  m_pList->Refresh();
  EXPECT_EQ(m_pList->FindRow(m_pList->GetSelectedItem()), 0);
  EXPECT_EQ(m_Events.selects, 1);
}

TEST_F(GuiFileListTest, SeveralRootsAreListedTogetherAndEachEntryKnowsItsFolder) {
  File("one/alpha.sav");
  File("two/beta.sav");
  Folder("two/Sub");
  // A star separates the roots in one text.
  m_pList->SetRootFolders((Path("one") + "*" + Path("two")).c_str());
  m_pList->Refresh();
  // The roots are merged before sorting: the folder from the second root stands above the file
  // from the first.
  EXPECT_EQ(Shown(), (Rows{"[Sub]", "alpha.sav", "beta.sav"}));
  struct SCase {
    const char* row;
    std::string path;
  } const cases[] = {
      {"alpha.sav", Path("one") + "\\alpha.sav"},
      {"beta.sav", Path("two") + "\\beta.sav"},
      {"[Sub]", Path("two") + "\\Sub"},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(m_pList->SelectItemByText(c.row));
    // The text of the selection is the full path in the entry's own root. For a folder it has
    // neither the brackets of the row nor a closing backslash.
    EXPECT_STREQ(m_pList->GetSelectedItemText().GetText(), c.path.c_str());
  }
  // Down from the second root and back up to both.
  ASSERT_TRUE(m_pList->OpenEntry(RowOf("[Sub]")));
  EXPECT_EQ(Shown(), (Rows{"[..]"}));
  EXPECT_STREQ(m_pList->GetFolders()[0].GetText(), (Path("two") + "\\Sub\\").c_str());
  // Going up from a folder of one root brings back all the roots, not just the one it was entered
  // from.
  m_pList->GoUp();
  EXPECT_EQ(Shown(), (Rows{"[Sub]", "alpha.sav", "beta.sav"}));
  m_pList->ClearSelection();
  EXPECT_STREQ(m_pList->GetSelectedItemText().GetText(), "");
}

// A folder reader answers for the folders it knows (an archive's); the
// others are read from the disk, and walking down goes through it again.
TEST_F(GuiFileListTest, AFolderReaderAnswersForItsFoldersAndLeavesTheOthersToTheDisk) {
  File("disk/alpha.sav");
  std::vector<std::string> asked;
  // Returning true means that found is the folder's content; false sends the list to the disk. The
  // lambda holds a reference to asked, so it must not be called after this test ends.
  m_pList->SetFolderReader([&asked](const char* folder, CGuiFileList::SFound& found) {
    asked.emplace_back(folder);
    if (std::string(folder) == "Stored\\") {
      // The mask applies to the reader's entries too: notes.txt is missing from the rows below,
      // while the folder Deep passes.
      found = {{"gamma.sav", false}, {"Deep", true}, {"notes.txt", false}};
      return true;
    }
    if (std::string(folder) == "Stored\\Deep\\") {
      found = {{"delta.sav", false}};
      return true;
    }
    return false;
  });
  m_pList->SetFileMask("*.sav");
  m_pList->SetRootFolders((Path("disk") + "*Stored\\").c_str());
  m_pList->Refresh();
  EXPECT_EQ(Shown(), (Rows{"[Deep]", "alpha.sav", "gamma.sav"}));
  // The reader is asked once for each root, in the order given, and gets folder texts that end in
  // a backslash, even for the root set without one.
  EXPECT_EQ(asked, (std::vector<std::string>{Path("disk") + "\\", "Stored\\"}));
  ASSERT_TRUE(m_pList->SelectItemByText("gamma.sav"));
  EXPECT_STREQ(m_pList->GetSelectedItemText().GetText(), "Stored\\gamma.sav");
  ASSERT_TRUE(m_pList->OpenEntry(RowOf("[Deep]")));
  EXPECT_EQ(Shown(), (Rows{"[..]", "delta.sav"}));
  // Without the reader the same folders are the disk's: the stored one
  // does not exist there.
  m_pList->SetFolderReader(nullptr);
  m_pList->GoUp();
  EXPECT_EQ(Shown(), (Rows{"alpha.sav"}));
}

TEST_F(GuiFileListTest, AFolderThatCannotBeReadIsSkippedAndTheOthersListed) {
  File("good/kept.sav");
  File("locked/hidden.sav");
  chmod(Path("locked").c_str(), 0);
  // Mode 0 does not stop a user such as root, so the test asks whether reading is really refused
  // and picks the expected rows by that.
  const bool lockable = access(Path("locked").c_str(), R_OK) != 0;
  m_pList->SetRootFolders((Path("missing") + "*" + Path("good") + "*" + Path("locked")).c_str());
  m_pList->Refresh();
  if (lockable) {
    EXPECT_EQ(Shown(), (Rows{"kept.sav"}));
  } else {
    // With rights that read any folder the locked one is listed as well.
    EXPECT_EQ(Shown(), (Rows{"hidden.sav", "kept.sav"}));
  }
  EXPECT_EQ(m_pList->FindRow(m_pList->GetSelectedItem()), 0);
}

TEST_F(GuiFileListTest, AFilterSinkRejectsOrPlacesEntries) {
  SavesTree();
  m_pList->SetRootFolders(Path("root").c_str());
  m_pList->SetFileMask("*.sav");
  m_Events.rejected = "b.sav";
  m_pList->Refresh();
  EXPECT_EQ(Shown(), (Rows{"[Campaign]", "[Replays]", "\xC3\xA9t\xC3\xA9.sav", "Zed.sav"}));
  // A place past the end puts the entry last.
  File("root/Campaign/second.sav");
  // The way up is an entry like the others: it passes through the filter under the name "..",
  // although its row reads [..], and can be moved from its usual first place.
  m_Events.last = "..";
  ASSERT_TRUE(m_pList->OpenEntry(0));
  EXPECT_EQ(Shown(), (Rows{"first.sav", "second.sav", "[..]"}));
}

TEST_F(GuiFileListTest, FolderTextsThatLeaveTheRootsBecomeTheFirstRoot) {
  Folder("root/inner");
  File("outside.sav");
  const std::string root = Path("root");
  m_pList->SetRootFolders(root.c_str());
  // Dots are resolved before the roots are checked: root\inner\..\.. ends above the root and falls
  // back to it, while root\inner\..\inner stays inside and is kept as root\inner\.
  struct SCase {
    std::string text;
    std::string listed;
  } const cases[] = {
      {root + "\\..\\..\\", root + "\\"},
      {root + "\\inner\\..\\..\\", root + "\\"},
      {root + "\\.\\inner\\", root + "\\inner\\"},
      {root + "\\inner\\..\\inner", root + "\\inner\\"},
      {"elsewhere", root + "\\"},
  };
  for (const SCase& c : cases) {
    m_pList->SetFolders(c.text.c_str());
    EXPECT_STREQ(m_pList->GetFolders()[0].GetText(), c.listed.c_str()) << c.text;
    m_pList->Refresh();
    // outside.sav lies beside the root, so its row would appear if a listing had climbed one
    // folder too far.
    EXPECT_EQ(RowOf("outside.sav"), -1) << c.text;
  }
}

TEST_F(GuiFileListTest, FolderPiecesAreCutAtStarsAndEndInABackslash) {
  // Leading backslashes are dropped and a missing closing one is added. A star at the end still
  // opens a piece, so "a*" gives two, and dots are resolved within a piece: a\b\..\c becomes a\c\.
  struct SCase {
    const char* text;
    Rows pieces;
  } const cases[] = {
      {"", {"\\"}},
      {"Saves", {"Saves\\"}},
      {"\\\\Saves\\*Replays\\", {"Saves\\", "Replays\\"}},
      {"\\", {"\\"}},
      {"a*", {"a\\", "\\"}},
      {"a\\b\\..\\c", {"a\\c\\"}},
  };
  for (const SCase& c : cases) {
    Rows pieces;
    for (const CGuiString& piece : CGuiFileList::FolderPieces(c.text)) pieces.emplace_back(piece.GetText());
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
  EXPECT_LT(CGuiFileList::CompareNames("abc", "ABD"), 0);
  // A name that is the beginning of another sorts before it.
  EXPECT_LT(CGuiFileList::CompareNames("ab", "abc"), 0);
  EXPECT_EQ(CGuiFileList::CompareNames("Same", "sAME"), 0);
  // The first byte, C3, sorts before the letter a, as it does when chars are signed and C3 counts
  // as -61.
  EXPECT_LT(CGuiFileList::CompareNames("\xC3\xA9", "a"), 0);
}

TEST_F(GuiFileListTest, NamesFromTheDiskThatAreLongBadOrManyListWithoutError) {
  // 251 letters and the 4 of ".sav" make 255 bytes, the longest file name common Linux file
  // systems take.
  const std::string longName = std::string(251, 'n') + ".sav";
  ASSERT_EQ(longName.size(), 255u);
  File("root/" + longName);
  // The bytes FF and FE never occur in UTF-8. In the row each becomes the replacement character,
  // EF BF BD.
  File("root/bad\xFF\xFE.sav");
  m_pList->SetRootFolders(Path("root").c_str());
  m_pList->Refresh();
  EXPECT_EQ(Shown(), (Rows{"bad\xEF\xBF\xBD\xEF\xBF\xBD.sav", longName}));
  // The path keeps the name's own bytes.
  ASSERT_TRUE(m_pList->SelectItemByText("bad\xEF\xBF\xBD\xEF\xBF\xBD.sav"));
  // Were the path built from the row text, it would name a file that does not exist.
  EXPECT_STREQ(m_pList->GetSelectedItemText().GetText(), (Path("root") + "\\bad\xFF\xFE.sav").c_str());
  DrawAlone(*m_pList);

  Folder("many");
  for (int i = 0; i < 20000; ++i) {
    const std::string name = (m_Temp / "many" / ("f" + std::to_string(i) + ".sav")).string();
    FILE* file = std::fopen(name.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  m_pList->SetRootFolders(Path("many").c_str());
  m_pList->Refresh();
  ASSERT_EQ(m_pList->GetRowCount(), 20000);
  for (INT i = 1; i < m_pList->GetRowCount(); ++i) {
    // Strictly less, so an entry listed twice fails as well. Numbers sort as text: f1.sav,
    // f10.sav, f2.sav. Row i is also entry i.
    ASSERT_LT(CGuiFileList::CompareNames(m_pList->GetEntry(i - 1)->m_FileName.GetText(),
                                         m_pList->GetEntry(i)->m_FileName.GetText()),
              0);
  }
  EXPECT_EQ(m_pList->OnKeyEvent(Key(VK_END), 1), 1);
  // End selects the last of the 20000 rows, index 19999, so the draw that follows starts from a
  // selection at the far end of the list.
  EXPECT_EQ(m_pList->FindRow(m_pList->GetSelectedItem()), 19999);
  DrawAlone(*m_pList);
}

}  // namespace
