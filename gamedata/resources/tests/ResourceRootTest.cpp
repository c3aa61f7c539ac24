/*
 * Writes small archives into a temporary data folder, mounts them through SetRoot and checks which
 * bytes each name yields. The fixture gives every test its own folder and root, and archives are
 * written before SetRoot because mounting reads their directories. Covered are mounting order,
 * name normalisation, reference counts, preloaded files and damaged archives. The last two tests
 * use the archive writer and the name functions without a root.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/VrnFileException.h"
#include "gamedata/resources/ResourceName.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"

namespace {

std::string RootText(const SResourceData* item) {
  return item == nullptr ? std::string("<none>") : std::string(reinterpret_cast<const char*>(item->data), item->size);
}

class ResourceRootTest : public testing::Test {
 protected:
  // The reference taken here is not released, so tests that count references call Open themselves.
  std::string OpenText(const char* name) {
    SResourceData* item = m_root.Open(name);
    return RootText(item);
  }

  // Declared before the root, so that the root, which keeps its archives open, is destroyed first.
  CTempDataFolder m_folder;
  CResourceRoot m_root;
};

TEST_F(ResourceRootTest, NumberedSeriesStopsAtTheFirstGap) {
  m_folder.Write("", {{"a.txt", "base"}, {"only-base.txt", "b"}});
  m_folder.Write("1", {{"a.txt", "one"}, {"only-one.txt", "1"}});
  m_folder.Write("3", {{"a.txt", "three"}, {"only-three.txt", "3"}});
  m_root.SetRoot(m_folder.DataPath().c_str());
  // Number 2 is missing, so the series ends after the base and "1", and archive "3" is not
  // mounted. "a.txt" is in both mounted archives and comes from the later one.
  EXPECT_EQ(m_root.GetArchiveCount(), 2);
  EXPECT_EQ(OpenText("a.txt"), "one");
  EXPECT_TRUE(m_root.Exists("only-base.txt"));
  EXPECT_TRUE(m_root.Exists("only-one.txt"));
  EXPECT_FALSE(m_root.Exists("only-three.txt"));
}

TEST_F(ResourceRootTest, LanguageArchivesOverrideInMountingOrder) {
  m_folder.Write("", {{"menu.xml", "base"}, {"intro.txt", "base"}, {"end.txt", "base"}});
  m_folder.Write(".English (United States)", {{"intro.txt", "english"}, {"end.txt", "english"}});
  m_folder.Write("1.English (United States)", {{"end.txt", "english 1"}});
  m_folder.Write(".German (Germany)", {{"intro.txt", "german"}});
  // 0x0407 is the Windows language identifier of German (Germany).
  m_root.SetLanguage(0x0407);
  m_root.SetRoot(m_folder.DataPath().c_str());
  // The order is base, English, English 1, German. The last archive that holds a name wins:
  // "intro.txt" is replaced by the German one, while "end.txt" is not in it and stays with English
  // 1.
  ASSERT_EQ(m_root.GetArchiveCount(), 4);
  EXPECT_EQ(m_root.GetArchive(3)->GetPath(), m_folder.ArchivePath(".German (Germany)"));
  EXPECT_EQ(OpenText("menu.xml"), "base");
  EXPECT_EQ(OpenText("intro.txt"), "german");
  EXPECT_EQ(OpenText("end.txt"), "english 1");
}

TEST_F(ResourceRootTest, SelectedEnglishMountsItsArchivesTwiceWithTheSameResult) {
  m_folder.Write("", {{"intro.txt", "base"}});
  m_folder.Write(".English (United States)", {{"intro.txt", "english"}});
  m_root.SetRoot(m_folder.DataPath().c_str());
  // English is the language by default, so its archive is mounted once as the common layer and
  // once as the selected language: 1 + 1 + 1 = 3.
  EXPECT_EQ(m_root.GetArchiveCount(), 3);
  EXPECT_EQ(OpenText("intro.txt"), "english");
}

TEST_F(ResourceRootTest, NoArchivesMountsNothingAndFindsNothing) {
  std::filesystem::create_directories(m_folder.Path() / "Data1.ork");  // a folder is not an archive
  m_root.SetRoot(m_folder.DataPath().c_str());
  EXPECT_EQ(m_root.GetArchiveCount(), 0);
  EXPECT_EQ(m_root.Open("Game.orc"), nullptr);
  // A name that is not found must leave no item in the cache.
  EXPECT_EQ(m_root.GetCachedCount(), 0);
}

TEST_F(ResourceRootTest, TextureNamesNormaliseToOneItem) {
  m_folder.Write("", {{"Gui\\Gui.tga", "texture"}, {"Gui\\Gui.xml", "layout"}});
  m_root.SetRoot(m_folder.DataPath().c_str());
  SResourceData* first = m_root.Open("Gui\\Gui.tga");
  ASSERT_NE(first, nullptr);
  const char* variants[] = {"gui\\gui.tga", ".\\Gui\\Gui.bmp", "GUI\\GUI.GTEX", "Gui\\Gui"};
  for (const char* name : variants) {
    EXPECT_EQ(m_root.Open(name), first) << name;
    EXPECT_TRUE(m_root.Exists(name)) << name;
  }
  // One reference from the first Open and one from each of the four variants; the Exists calls add
  // none.
  EXPECT_EQ(first->references, 5);
  EXPECT_EQ(RootText(first), "texture");
  // Other types keep their extension.
  EXPECT_EQ(OpenText("Gui\\Gui.xml"), "layout");
  EXPECT_TRUE(m_root.Exists("Gui\\Gui.XML.tga"));  // the stored "Gui\Gui.xml" once ".tga" is cut
  // Part of a stored name is no match.
  EXPECT_FALSE(m_root.Exists("Gui\\Gui.xm"));
  // ".png" is not among the extensions that are cut, so it stays in the name and nothing matches.
  EXPECT_EQ(m_root.Open("gui\\gui.png"), nullptr);
}

TEST_F(ResourceRootTest, EmptyAndExtensionOnlyNamesAreNotFound) {
  m_folder.Write("", {{"a", "x"}});
  m_root.SetRoot(m_folder.DataPath().c_str());
  // Without the leading ".\" and the texture extension, each of these names is empty.
  const char* names[] = {"", ".tga", ".\\", ".\\.bmp"};
  for (const char* name : names) {
    EXPECT_FALSE(m_root.Exists(name)) << name;
    EXPECT_EQ(m_root.Open(name), nullptr) << name;
  }
  EXPECT_FALSE(m_root.Exists(nullptr));
  EXPECT_EQ(m_root.GetCachedCount(), 0);
}

TEST_F(ResourceRootTest, ReferencesCountAndReleasedItemsAreFetchedAgain) {
  m_folder.Write("", {{"Game.orc", std::string(5000, 'g')}});
  m_root.SetRoot(m_folder.DataPath().c_str());
  SResourceData* item = m_root.Open("Game.orc");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(m_root.Open("game.orc"), item);
  EXPECT_EQ(item->references, 2);
  EXPECT_TRUE(item->bHasEntry);
  item->Release();
  item->Release();
  // One release more than there were opens: the count stops at 0 and does not turn negative, or
  // the next Open would give a wrong count.
  item->Release();
  EXPECT_EQ(item->references, 0);
  // The item stays in the cache at 0 references, so the same pointer comes back with its bytes
  // fetched again and the count starting at 1.
  EXPECT_EQ(m_root.Open("GAME.ORC"), item);
  EXPECT_EQ(item->references, 1);
  EXPECT_EQ(RootText(item), std::string(5000, 'g'));
}

TEST_F(ResourceRootTest, PreloadedFilesComeFromTheSetOnceAndAreNotInExists) {
  m_root.SetRoot(m_folder.DataPath().c_str());
  CResourcePreloadSet preloaded;
  m_root.SetPreloadSet(&preloaded);
  preloaded.AddPreloaded("cs\\intro.ogg", "ogg!", 4);
  preloaded.AddPreloaded("cs\\empty", "", 0);
  // The empty file was not stored.
  EXPECT_EQ(preloaded.GetCount(), 1);
  EXPECT_FALSE(m_root.Exists("cs\\intro.ogg"));
  // The key is taken of the name as given: no dot or extension rules.
  EXPECT_EQ(m_root.OpenPreloaded(".\\cs\\intro.ogg", 15), nullptr);
  SResourceData* item = m_root.OpenPreloaded("cs\\intro.ogg", 12);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->bHasEntry);
  EXPECT_EQ(RootText(item), "ogg!");
  // Taking the file moves it out of the set, so the next open can be served only from the root's
  // cache.
  EXPECT_EQ(preloaded.GetCount(), 0);
  EXPECT_EQ(m_root.OpenPreloaded("cs\\intro.ogg", 12), item);
  EXPECT_EQ(item->references, 2);
  EXPECT_FALSE(m_root.Exists("cs\\intro.ogg"));
  // Released and gone from the set: nothing to fetch again.
  item->Release();
  item->Release();
  EXPECT_EQ(m_root.OpenPreloaded("cs\\intro.ogg", 12), nullptr);
  preloaded.AddPreloaded("cs\\intro.ogg", "new", 3);
  // The released item is filled again under its old address, now with the new bytes and size.
  EXPECT_EQ(m_root.OpenPreloaded("cs\\intro.ogg", 12), item);
  EXPECT_EQ(RootText(item), "new");
}

TEST_F(ResourceRootTest, StoredAndPackedEntriesReadBackAndEmptyFilesWork) {
  std::string binary;
  // The largest product, 69999 * 7919 = 554322081, fits in an int. The pattern includes zero
  // bytes, so a reader that stopped at one would be noticed.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  m_folder.Write("", {{"bin.dat", binary}, {"empty.txt", ""}, {"Sound\\Hit.ogg", "hit"}}, false);
  // The last argument selects packed data; the first archive stores its files as they are, so both
  // ways of reading are used.
  m_folder.Write("1", {{"packed.dat", std::string(100000, 'p')}}, true);
  m_root.SetRoot(m_folder.DataPath().c_str());
  EXPECT_EQ(OpenText("BIN.DAT"), binary);
  EXPECT_EQ(OpenText("empty.txt"), "");
  EXPECT_EQ(OpenText("sound\\hit.ogg"), "hit");
  EXPECT_EQ(OpenText("packed.dat"), std::string(100000, 'p'));
  EXPECT_EQ(m_root.GetEntryCount(), 4);
}

// Damaged archives: the mount fails with the format error and the path.
TEST_F(ResourceRootTest, DamagedArchivesThrowTheFormatError) {
  m_folder.Write("", {{"a.txt", std::string(300, 'a')}, {"b.txt", "bbb"}}, false);
  std::string image;
  {
    // The inner block closes this stream before the loop below rewrites the same file.
    std::ifstream in(m_folder.ArchivePath(""), std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct SDamage {
    const char* what;
    size_t offset;  // SIZE_MAX: truncate to 10 bytes
    char value;
  };
  const SDamage damages[] = {
      {"magic", 0, 'X'},
      {"version", 4, 9},
      {"count", 8, 0x55},
      {"directory offset", 14, 0x7F},
      {"directory record", image.size() - 20, 0x33},
      {"short file", SIZE_MAX, 0},
  };
  // Each round damages a fresh copy of the good image, so a failure belongs to one change alone.
  for (const SDamage& damage : damages) {
    std::string bad = image;
    if (damage.offset == SIZE_MAX) {
      bad.resize(10);
    } else {
      // XOR with a value other than 0 changes the byte whatever it held before.
      bad[damage.offset] = static_cast<char>(bad[damage.offset] ^ damage.value);
    }
    // The temporary stream is closed at the end of this statement, so the whole image is on disk
    // before the root opens it.
    std::ofstream(m_folder.ArchivePath(""), std::ios::binary | std::ios::trunc) << bad;
    // A new root for each round, so the count checked below cannot include archives of an earlier
    // one.
    CResourceRoot root;
    try {
      root.SetRoot(m_folder.DataPath().c_str());
      ADD_FAILURE() << damage.what;
    } catch (CVrnFileException& e) {
      EXPECT_EQ(e.GetCode(), VRN_E_FILE_FORMAT) << damage.what;
    }
    // An archive whose opening threw must not stay in the list.
    EXPECT_EQ(root.GetArchiveCount(), 0) << damage.what;
  }
}

TEST_F(ResourceRootTest, DamagedPackedDataThrowsOnOpenAndCachesNothing) {
  m_folder.Write("", {{"packed.dat", std::string(20000, 'p')}}, true);
  std::fstream file(m_folder.ArchivePath(""), std::ios::binary | std::ios::in | std::ios::out);
  // Changes one byte of the packed data behind the header. The directory stays intact, so mounting
  // succeeds and the damage shows only when the file is unpacked.
  file.seekp(ORK_ARCHIVE_HEADER_SIZE + 4);
  file.put('\x5A');
  file.close();
  m_root.SetRoot(m_folder.DataPath().c_str());
  EXPECT_THROW(m_root.Open("packed.dat"), CVrnFileException);
  // The failed read must not leave an item behind that a later Open would hand out.
  EXPECT_EQ(m_root.GetCachedCount(), 0);
}

TEST(OrkArchiveWriterTest, LaterFilesOfTheSameNormalisedNameReplaceEarlierOnes) {
  COrkArchiveWriter writer;
  writer.Add("Gui\\Button.tga", "1", 1, false);
  writer.Add(".\\gui\\button.gtex", "2", 1, false);
  writer.Add("gui\\button.xml", "3", 1, false);
  // The first two names both normalise to "gui\button", compared without letter case, and count
  // once; ".xml" is not cut, so the third is a file of its own.
  EXPECT_EQ(writer.GetCount(), 2);
  // Refused because nothing is left of the name once the extension is cut; the next one is refused
  // for its 300 characters.
  EXPECT_THROW(writer.Add(".tga", "x", 1, false), CVrnFileException);
  EXPECT_THROW(writer.Add(std::string(300, 'n').c_str(), "x", 1, false), CVrnFileException);
}

TEST(ResourceNameTest, NormalisationAndNameClasses) {
  struct SCase {
    const char* name;
    const char* normalised;
  };
  // Normalising keeps the letter case and cuts one texture extension at most: "a.gtex.tga" becomes
  // "a.gtex". Only ".\" is dropped in front, not "./".
  const SCase cases[] = {
      {"Gui\\Gui.tga", "Gui\\Gui"},     {".\\Gui\\Gui.BMP", "Gui\\Gui"}, {"a.GTEX", "a"},
      {"menu.xml", "menu.xml"},         {".tga", ""},                    {"./x.tga", "./x"},
      {"tree.gobj", "tree.gobj"},       {"a.gtex.tga", "a.gtex"},
  };
  for (const SCase& c : cases) {
    int length = 0;
    const char* start = XxxNormaliseResourceName(c.name, static_cast<int>(std::strlen(c.name)), &length);
    // The result is a start and a length within the given name, without a terminator of its own,
    // so the length must be used.
    EXPECT_EQ(std::string(start, length), c.normalised) << c.name;
  }
  EXPECT_TRUE(XxxIsTextureName("a.TGA"));
  EXPECT_FALSE(XxxIsTextureName("a.tgax"));
  EXPECT_TRUE(XxxIsObjectName("High\\Tree.GOBJ"));
  EXPECT_FALSE(XxxIsObjectName("tree.gob"));
}

}  // namespace
