#include "editor/triggereditor/LanguageTextStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The store's entries as "id=text;" in order.
std::string LanguageTextsListed(const LanguageTextStore& store) {
  std::string out;
  for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry))
    out += std::string(entry->id.GetText()) + "=" + entry->text.GetText() + ";";
  return out;
}

TEST(LanguageTextStoreLoad, TakesWholeRecordsOnly) {
  const struct {
    const char* serialised;
    const char* listed;
  } cases[] = {
      {"", ""},
      {"Intro<N>Welcome<F>", ""},
      {"A<N>x<F><B>B<N>y<B>", "A=x;B=;"},
      {"A<N>x<F><B>tail without end", "A=x;"},
      {"<N>nameless<F><B>", "=nameless;"},
      {"no id marker<B>", "=;"},
      {"Twice<N>1<F><B>twice<N>2<F><B>", "Twice=1;twice=2;"},
      // Line breaks of a text stay the stored bytes.
      {"Hint<N>one\xAB\r\ntwo<F><B>", "Hint=one\xAB\r\ntwo;"},
  };
  for (const auto& c : cases) {
    LanguageTextStore store;
    store.Add("Old");
    store.Load(c.serialised);
    EXPECT_EQ(LanguageTextsListed(store), c.listed) << c.serialised;
  }
}

TEST(LanguageTextStoreFind, IgnoresCaseButFindNextMatchesTheCurrentIdExactly) {
  LanguageTextStore store;
  store.Load("Intro<N>a<F><B>Outro<N>b<F><B>Rock<N>c<F><B>");
  ASSERT_NE(store.Find("intro"), nullptr);
  EXPECT_STREQ(store.Find("intro")->id.GetText(), "Intro");
  EXPECT_EQ(store.Find("Intr"), nullptr);
  // "intro" is not the current entry Intro: the search starts at the first.
  EXPECT_STREQ(store.FindNext("ro", "intro").GetText(), "Intro");
  EXPECT_STREQ(store.FindNext("ro", "Intro").GetText(), "Outro");
  EXPECT_STREQ(store.FindNext("TRO", "Outro").GetText(), "Intro");
  EXPECT_STREQ(store.FindNext("ro", "Rock").GetText(), "Intro");
  EXPECT_STREQ(store.FindNext("ock", "Rock").GetText(), "Rock");
  EXPECT_STREQ(store.FindNext("zzz", "").GetText(), "");
  // The search reads ids, not texts.
  EXPECT_STREQ(store.FindNext("b", "").GetText(), "");
}

TEST(LanguageTextStoreAdd, AddsATakenIdOnceAndEveryEmptyId) {
  LanguageTextStore store;
  store.Add("Intro");
  store.Add("INTRO");
  store.Add("");
  store.Add("");
  EXPECT_EQ(LanguageTextsListed(store), "Intro=;=;=;");
  EXPECT_TRUE(store.IsKnown("intro", false, true));
  EXPECT_FALSE(store.IsKnown("", false, true));
}

TEST(LanguageTextStoreEdit, ChangesTheFirstEntryOfAnIdOnly) {
  LanguageTextStore store;
  store.Load("Intro<N>Hello<F><B>Hint<N>Go<F><B>");
  store.SetText("intro", "Welcome");
  store.SetText("Missing", "x");
  store.CopyText("Intro", "Hint");
  store.CopyText("Missing", "Hint");
  EXPECT_EQ(LanguageTextsListed(store), "Intro=Welcome;Hint=Welcome;");
  store.RenameId("HINT", "Hint2");
  store.RenameId("Missing", "x");
  EXPECT_STREQ(store.GetText("hint2").GetText(), "Welcome");
  EXPECT_STREQ(store.GetText("Missing").GetText(), "");
  store.Remove("intro");
  store.Remove("Missing");
  EXPECT_EQ(LanguageTextsListed(store), "Hint2=Welcome;");
  store.Clear();
  EXPECT_EQ(store.GetCount(), 0);
}

TEST(LanguageTextStoreSave, DropsOrphansOnlyWhenATreeIsThere) {
  const char* serialised = "Intro<N>a<F><B>Hint7<N>b<F><B><N>c<F><B>";
  LanguageTextStore store;
  CXxxString tree;
  store.AttachTreeData(&tree);
  store.Load(serialised);
  CXxxString out;
  store.Save(out);
  EXPECT_STREQ(out.GetText(), serialised);
  EXPECT_EQ(store.GetCount(), 3);
  // A tree that names Intro only: Hint7 and the nameless entry are orphans.
  tree = "FOLDER_START Texts\nIntro\nFOLDER_END Texts\n";
  EXPECT_TRUE(store.IsKnown("Hint7", true, false));
  EXPECT_FALSE(store.IsKnown("Intro", true, false));
  // The tree is searched letter case counting.
  EXPECT_TRUE(store.IsKnown("intro", true, false));
  out = "";
  store.Save(out);
  EXPECT_STREQ(out.GetText(), "Intro<N>a<F><B>");
  EXPECT_EQ(LanguageTextsListed(store), "Intro=a;");
}

TEST(LanguageTextStoreUnique, CountsFromOneAfterTheFirstHashAndKeepsAClosingQuote) {
  LanguageTextStore store;
  store.Load("Intro<N><F><B>Intro#1<N><F><B>\"Quest\"<N><F><B>");
  const struct {
    const char* id;
    const char* unique;
  } cases[] = {{"Intro", "Intro#2"}, {"intro#1", "intro#2"}, {"Free", "Free"}, {"\"Quest\"", "\"Quest#1\""},
               {"Intro#7", "Intro#7"}};
  for (const auto& c : cases) {
    LanguageText entry;
    entry.id = "";
    store.MakeUniqueId(&entry, c.id);
    EXPECT_STREQ(entry.id.GetText(), c.unique) << c.id;
    EXPECT_EQ(entry.takeId, std::string(c.id) == c.unique) << c.id;
  }
}

TEST(LanguageTextStoreUnique, LoadUniqueRenamesTakenIdsOfTheAppendedRecords) {
  LanguageTextStore store;
  store.Load("Intro<N>mine<F><B>");
  store.LoadUnique("Intro<N>theirs<F><B>Intro<N>again<F><B>Hint<N>new<F><B>broken");
  EXPECT_EQ(LanguageTextsListed(store), "Intro=mine;Intro#1=theirs;Intro#2=again;Hint=new;");
}

}  // namespace

namespace {

// The texts of a text data in the game's form (">" id "<N>" text "<F>"),
// made by hand: each id from the last ">" before its "<N>", the first of
// two same ids, an entry whose "<F>" is missing or behind a further "<N>"
// with the empty text, whatever stands between entries skipped.
TEST(LanguageTextStoreGameForm, TakesTheEntriesAsTheGameReadsThem) {
  const struct {
    const char* textData;
    const char* listed;
  } kGameFormCases[] = {
      {"", ""},
      {"\n>Welcome<N>{Player 2} holds it.<F>\n>Title<N>The ford<F>\n", "Welcome={Player 2} holds it.;Title=The ford;"},
      {">A<N>x<F>>B<N>y<F>", "A=x;B=y;"},
      {">A<N>first<F>\n>a<N>second<F>\n", "A=first;"},
      {">A<N>no end\n>B<N>y<F>\n", "A=;B=y;"},
      {">A<N>no end at all", "A=;"},
      {"no mark<N>x<F>\n>B<N>y<F>", "B=y;"},
      {">x>Key<N>t<F>", "Key=t;"},
      {"><N>empty id<F>>C<N>z<F>", "C=z;"},
      {">Line<N>one\xAB\r\ntwo<F>", "Line=one\xAB\r\ntwo;"},
  };
  for (const auto& c : kGameFormCases) {
    LanguageTextStore store;
    store.Add("Old");
    store.LoadGameForm(c.textData);
    EXPECT_EQ(LanguageTextsListed(store), c.listed) << c.textData;
  }
}

}  // namespace
