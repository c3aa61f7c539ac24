// The players page of the chat window on its own, with the data set's
// layout and no lobby: a playing player's grey row under the playing
// header, a name listed again moved and never doubled, the two headers
// kept by Clear, and the list's scroll kept as players arrive (at the
// bottom it stays there, scrolled up it keeps its offset).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "menus/InternetRoomPlayersPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/lobby/PlayerNames.h"

namespace {

class InternetRoomPlayersPanelTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_Files.Put(ROOMPLAYERSPANEL_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetRoomPlayersPanel.xml"));
    GuiGetActiveDesktop()->AddChild(&m_Panel);
    m_Panel.LoadCompactLayout();
    ASSERT_NE(m_Panel.GetList(), nullptr);
    m_Panel.EnsureStatusHeaders();
  }
  void TearDown() override {
    if (m_Panel.GetParent() != nullptr) m_Panel.GetParent()->RemoveChild(&m_Panel);
    MenuFixture::TearDown();
  }
  void Add(const std::string& name, DWORD key, int status) { m_Panel.UpdatePlayer(name, key, name, true, status); }
  // Each row as "=" for a header, else its text.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const std::vector<std::string> texts = m_Panel.RowTexts();
    const std::vector<SRoomPlayerRow>& table = m_Panel.GetRows().GetRows();
    for (size_t i = 0; i < texts.size() && i < table.size(); ++i) rows.push_back(table[i].bHeader ? "=" : texts[i]);
    return rows;
  }
  // The text of the list's top row that shows.
  std::string TopRow() const {
    CGuiItemView* list = m_Panel.GetList();
    for (INT i = 0; i < list->GetRowCount(); ++i)
      if (list->GetRow(i).nTop + list->GetRow(i).pItem->GetHeight() > list->GetVertPos())
        return list->GetRow(i).pItem->GetText().GetText();
    return "";
  }
  bool AtBottom() const {
    CGuiItemView* list = m_Panel.GetList();
    return list->GetContentHeight() - list->GetVertPos() - list->GetView().Height() <= 2;
  }
  CInternetRoomPlayersPanel m_Panel;
};

TEST_F(InternetRoomPlayersPanelTest, APlayingPlayerIsGreyUnderThePlayingHeaderAndANameIsListedOnce) {
  Add("Bera", 2, 4);
  Add("Cato", 3, ROOMPLAYERS_PLAYING);
  Add("alda", 1, 4);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "alda", "Bera", "=", std::string(ROOMPLAYERSPANEL_GREY) + "Cato"}));
  const std::vector<std::string> texts = m_Panel.RowTexts();
  EXPECT_NE(texts[3].find(" " + NGameNet::PlayerStatusName(ROOMPLAYERS_PLAYING) + " "), std::string::npos);
  // Bera starts playing, listed again in other letters: moved, not doubled.
  Add("BERA", 2, ROOMPLAYERS_PLAYING);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "alda", "=", std::string(ROOMPLAYERSPANEL_GREY) + "BERA",
                                              std::string(ROOMPLAYERSPANEL_GREY) + "Cato"}));
  EXPECT_EQ(m_Panel.GetList()->GetRowCount(), 5);
  // Clear keeping the headers leaves the two of them; without, nothing.
  m_Panel.Clear(true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "="}));
  EXPECT_EQ(m_Panel.GetList()->GetRowCount(), 2);
  m_Panel.Clear(false);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(m_Panel.GetList()->GetRowCount(), 0);
}

TEST_F(InternetRoomPlayersPanelTest, TheListStaysAtTheBottomOrKeepsItsTopRowAsPlayersArrive) {
  CGuiItemView* list = m_Panel.GetList();
  for (DWORD i = 0; i < 60; ++i) Add("p" + std::to_string(100 + i), i + 1, 4);
  ASSERT_GT(list->GetContentHeight(), list->GetView().Height() + 100);
  // Scrolled to the bottom: a player sorted into the middle keeps it there.
  list->SetVertPos(list->GetContentHeight() - list->GetView().Height());
  ASSERT_TRUE(AtBottom());
  Add("p1305", 100, 4);
  EXPECT_TRUE(AtBottom());
  Add("p1306", 101, ROOMPLAYERS_PLAYING);
  EXPECT_TRUE(AtBottom());
  // Scrolled up: players arriving below leave the top row where it is, and
  // ones above leave the list at its place (the rows move under it).
  list->ScrollToRow(20);
  const std::string top = TopRow();
  const INT pos = list->GetVertPos();
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(AtBottom());
  Add("p900", 102, 4);
  Add("p901", 103, ROOMPLAYERS_PLAYING);
  EXPECT_EQ(TopRow(), top);
  EXPECT_EQ(list->GetVertPos(), pos);
  Add("a0", 104, 4);
  EXPECT_EQ(list->GetVertPos(), pos);
  EXPECT_FALSE(AtBottom());
}

}  // namespace
