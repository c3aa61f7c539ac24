// The entity properties dialog as the unit tool runs it, on placed units of
// two owners, the user's part played by a pump hook: the filter lists, the
// rows they leave, an owner change, the double click's question and the
// undo step the tool records after OK.
#include "editor/dialogs/EntityPropertiesDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs/EntityPropertyAccess.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/EditorDocument.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "editor/shell/EditorWorld.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/EntityAreaBox.h"

namespace entityproperties {

std::function<void(CEntityPropertiesDlg&)> g_User;
bool g_UserRan = false;
void PlayUser(void*) {
  HWND window = XxxRunningModalDialog();
  if (window == nullptr || g_UserRan) return;
  auto* dialog = dynamic_cast<CEntityPropertiesDlg*>(CWnd::FromHandlePermanent(window));
  if (dialog == nullptr) return;
  g_UserRan = true;
  g_User(*dialog);
}

int g_iAnswer = IDYES;
std::vector<std::string> g_Boxes;
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.emplace_back(text);
  return g_iAnswer;
}

class EntityPropertiesDlgTest : public UnitToolSessionTest {
 protected:
  void SetUp() override {
    UnitToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    SetEntityPropertiesDialog(&EntityPropertiesRunner());
    a = Place(unit, 20.0f, 20.0f, 1);
    b = Place(unit, 24.0f, 20.0f, 2);
    c = Place(building, 30.0f, 30.0f, 2);
    ASSERT_TRUE(a && b && c);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_User = nullptr;
    g_Boxes.clear();
    g_iAnswer = IDYES;
    UnitToolSessionTest::TearDown();
  }
  // The unit tool's properties command on the selection, the dialog
  // played by the user.
  void Edit(std::initializer_list<SEntity*> selection, std::function<void(CEntityPropertiesDlg&)> user) {
    Select(selection);
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
    tool.OnKeyDown(view, VK_RETURN);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_UserRan);
  }
  static std::vector<std::string> Items(CListCtrl& list, bool selectedOnly = false) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (!selectedOnly || (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0)
        texts.emplace_back(list.GetItemText(i, 0).GetString());
    return texts;
  }
  static std::vector<std::string> RowNames(CEntityPropertyList& list) {
    std::vector<std::string> names;
    for (const SEntityPropertyRow& row : list.Rows()) names.push_back(row.name);
    return names;
  }
  static std::string ShowName(SEntity* e) { return e->pType->szShowName.GetText(); }
  static void DoubleClickEntities(CEntityPropertiesDlg& d) {
    SendMessageA(d.m_Entities.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
  }

  SEntity* a = nullptr;
  SEntity* b = nullptr;
  SEntity* c = nullptr;
};

TEST_F(EntityPropertiesDlgTest, DeselectingAPlayerTakesItsTypesAndUnitsAwayAndResetsTheOthers) {
  Edit({a, b, c}, [&](CEntityPropertiesDlg& d) {
    EXPECT_EQ(Items(d.m_Players).size(), 2u);
    EXPECT_EQ(Items(d.m_Entities).size(), 2u);
    // Two units of different owners: the player row is mixed.
    d.m_Entities.SetItemState(1, 0, LVIS_SELECTED);
    const TLitem* player = d.m_Properties.FindRow(kEntityRowPlayer);
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->GetText(1), "Multiple");
    EXPECT_EQ(d.m_Model.PassingUnits().size(), 2u);
    // Player 2 (the second item) off: only the first player's unit type.
    d.m_Players.SetItemState(1, 0, LVIS_SELECTED);
    EXPECT_EQ(Items(d.m_Entities), std::vector<std::string>{ShowName(a) + ": 1"});
    EXPECT_EQ(Items(d.m_Entities, true).size(), 1u);
    ASSERT_EQ(d.m_Model.PassingUnits().size(), 1u);
    EXPECT_EQ(d.m_Model.PassingUnits()[0]->entity, a);
    // One unit: its name row.
    EXPECT_NE(d.m_Properties.FindRow(kEntityRowName), nullptr);
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(EntityPropertiesDlgTest, OkGivesOneUndoStepThatRestoresEveryChangedUnit) {
  const float hpA = a->fHp, hpB = b->fHp;
  const std::uint32_t entries = document->undoCount;
  Edit({a, b}, [&](CEntityPropertiesDlg& d) {
    TLitem* hp = d.m_Properties.FindRow(kEntityRowHp);
    ASSERT_NE(hp, nullptr);
    d.m_Properties.TakeValue(hp, "7");
    EXPECT_EQ(a->fHp, 7.0f);
    EXPECT_EQ(b->fHp, 7.0f);
    SendDlgItemMessageA(d.GetSafeHwnd(), IDOK, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(a->fHp, 7.0f);
  ASSERT_EQ(document->undoCount, entries + 1);
  char label[80];
  document->UndoLabel(label, sizeof label);
  EXPECT_STREQ(label, "&Undo: Unit property editing");
  document->Undo();
  EXPECT_EQ(a->fHp, hpA);
  EXPECT_EQ(b->fHp, hpB);
}

TEST_F(EntityPropertiesDlgTest, ADoubleClickAfterAChangeAsksAndNoEndsWithTheUnitsRestored) {
  const float hp = a->fHp;
  const std::uint32_t entries = document->undoCount;
  g_iAnswer = IDNO;
  Edit({a, b}, [&](CEntityPropertiesDlg& d) {
    d.m_Properties.TakeValue(d.m_Properties.FindRow(kEntityRowHp), "3");
    DoubleClickEntities(d);
  });
  EXPECT_EQ(g_Boxes, std::vector<std::string>{kApplyChangesQuestion});
  EXPECT_EQ(a->fHp, hp);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(EntityPropertiesDlgTest, CancelOnTheQuestionKeepsTheDialogAndADoubleClickWithoutChangesDoesNotAsk) {
  g_iAnswer = IDCANCEL;
  Edit({a, b}, [&](CEntityPropertiesDlg& d) {
    d.m_Properties.TakeValue(d.m_Properties.FindRow(kEntityRowHp), "3");
    DoubleClickEntities(d);
    // Still open, the change still in the unit.
    EXPECT_NE(XxxRunningModalDialog(), nullptr);
    EXPECT_EQ(a->fHp, 3.0f);
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(g_Boxes.size(), 1u);
  g_Boxes.clear();
  // Only b passes: the double click leaves b alone selected.
  Edit({a, b}, [&](CEntityPropertiesDlg& d) {
    d.m_Players.SetItemState(0, 0, LVIS_SELECTED);
    DoubleClickEntities(d);
  });
  EXPECT_TRUE(g_Boxes.empty());
  EXPECT_FALSE(IsEditorEntitySelected(a));
  EXPECT_TRUE(IsEditorEntitySelected(b));
}

TEST_F(EntityPropertiesDlgTest, AnOwnerChangeMovesThePlayerFilterToTheNewOwnerAlone) {
  Edit({a, b}, [&](CEntityPropertiesDlg& d) {
    d.m_Players.SetItemState(1, 0, LVIS_SELECTED);  // a alone
    TLitem* player = d.m_Properties.FindRow(kEntityRowPlayer);
    ASSERT_NE(player, nullptr);
    d.m_Properties.TakeValue(player, "X:2");
    EXPECT_EQ(a->Owner, 2);
    // Only player 2 is left, selected; its one type chosen.
    EXPECT_EQ(Items(d.m_Players).size(), 1u);
    EXPECT_EQ(Items(d.m_Players, true).size(), 1u);
    EXPECT_EQ(Items(d.m_Entities), std::vector<std::string>{ShowName(a) + ": 2"});
    EXPECT_EQ(d.m_Model.PassingUnits().size(), 2u);
    d.EndDialog(IDCANCEL);
  });
  // Cancel gives the unit back to its owner.
  EXPECT_EQ(a->Owner, 1);
}

// The level row follows the placed unit's own type: its attack shell's
// level-ups + 1 levels (one without a shell), and a level entered past them
// stores the top level.
TEST_F(EntityPropertiesDlgTest, TheLevelRowTakesTheLevelCountOfTheUnitsType) {
  SEntityType* type = const_cast<SEntityType*>(a->pType);
  ASSERT_NE(type, nullptr);
  if (type->AttackShell == nullptr) GTEST_SKIP() << "the sample unit has no attack shell";
  const std::vector<SLevelUp> kept = type->AttackShell->levelUps;
  const DWORD race = type->dwRaceUniqueId;
  struct SCase {
    std::size_t levelUps;
    int count;
    bool row;
  } cases[] = {{0, 1, false}, {2, 3, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.levelUps);
    type->AttackShell->levelUps.assign(c.levelUps, SLevelUp{});
    SEntityPropertyValues values = ReadEntityPropertyValues(*a, nullptr, 0.0f);
    EXPECT_EQ(values.levelCount, c.count);
    EXPECT_FALSE(values.fixedLevel);
    Edit({a}, [&](CEntityPropertiesDlg& d) {
      EXPECT_EQ(d.m_Properties.FindRow(kEntityRowLevel) != nullptr, c.row);
      d.EndDialog(IDCANCEL);
    });
    if (c.row) {
      SetUnitValue(values, kEntityRowLevel, 7.0f);
      EXPECT_EQ(values.level, c.count - 1);
    }
  }
  type->dwRaceUniqueId = kEntityFixedLevelRace;
  EXPECT_TRUE(ReadEntityPropertyValues(*a, nullptr, 0.0f).fixedLevel);
  type->dwRaceUniqueId = race;
  type->AttackShell->levelUps = kept;
}

// The gate row reads the unit's own wall piece: a piece of the gate kind is
// a gate, a piece whose type is the long wall a wall; no piece, or
// a piece of another wall type, gives no value.
TEST_F(EntityPropertiesDlgTest, TheGateValueComesFromTheUnitsWallPiece) {
  const WORD wall = GetEntityTypeIndexByUniqueId(kEntitySwitchableWallTypeId);
  if (wall == 0) GTEST_SKIP() << "the sample data has no long wall";
  SEntity* piece = Place(wall, 10.0f, 10.0f, 1);
  ASSERT_NE(piece, nullptr);
  CEntityAreaBox box;
  box.ucStyle = 0;
  box.fLength = 10.0f;
  struct SCase {
    bool hasPiece;
    BYTE kind;
    SEntity* entity;
    int gate;
  } const cases[] = {
      {false, 0, piece, -1}, {true, kEntityPieceGateKind, piece, 0}, {true, kEntityPieceWallKind, piece, 1},
      {true, kEntityPieceGateKind, a, 0}, {true, kEntityPieceWallKind, a, -1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << (c.entity == a ? " on a unit" : " on the wall"));
    box.ucKind = c.kind;
    EXPECT_EQ(ReadEntityPropertyValues(*c.entity, nullptr, 0.0f, c.hasPiece ? &box : nullptr).gate, c.gate);
  }
  // The world's pieces as the dialog reads them: a gate shows "Gate"; a
  // unit without a piece takes the row away.
  box.ucKind = kEntityPieceGateKind;
  g_pEditorWorld->SetAreaBox(piece, box);
  Edit({piece}, [&](CEntityPropertiesDlg& d) {
    TLitem* row = d.m_Properties.FindRow(kEntityRowGate);
    ASSERT_NE(row, nullptr);
    const SEntityPropertyRow* shown = nullptr;
    for (const SEntityPropertyRow& r : d.m_Properties.Rows())
      if (r.kind == kEntityRowGate) shown = &r;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, "Gate");
    d.EndDialog(IDCANCEL);
  });
  Edit({piece, a}, [&](CEntityPropertiesDlg& d) {
    EXPECT_EQ(d.m_Properties.FindRow(kEntityRowGate), nullptr);
    d.EndDialog(IDCANCEL);
  });
}

// A gate switched to a wall takes the wall's type and kind; Cancel gives
// the piece back its gate kind.
TEST_F(EntityPropertiesDlgTest, AGateSwitchedToAWallTakesTheWallsTypeAndCancelPutsItBack) {
  const WORD wall = GetEntityTypeIndexByUniqueId(kEntitySwitchableWallTypeId);
  if (wall == 0) GTEST_SKIP() << "the sample data has no long wall";
  CEntityAreaBox box;
  box.ucStyle = 0;
  box.fLength = 10.0f;
  box.ucKind = kEntityPieceGateKind;
  EXPECT_EQ(EntityPieceTypeId(box, false), kEntitySwitchableWallTypeId);
  SEntity* piece = Place(wall, 10.0f, 10.0f, 1);
  ASSERT_NE(piece, nullptr);
  // (A gate of a type the sample lacks: the wall's own type stands in.)
  g_pEditorWorld->SetAreaBox(piece, box);
  Edit({piece}, [&](CEntityPropertiesDlg& d) {
    TLitem* row = d.m_Properties.FindRow(kEntityRowGate);
    ASSERT_NE(row, nullptr);
    d.m_Properties.TakeValue(row, "Wall:-1");
    ASSERT_NE(g_pEditorWorld->GetAreaBox(piece), nullptr);
    EXPECT_EQ(g_pEditorWorld->GetAreaBox(piece)->ucKind, kEntityPieceWallKind);
    EXPECT_EQ(piece->pType->etiIndex.dwUniqueId, kEntitySwitchableWallTypeId);
    d.EndDialog(IDCANCEL);
  });
  ASSERT_NE(g_pEditorWorld->GetAreaBox(piece), nullptr);
  EXPECT_EQ(g_pEditorWorld->GetAreaBox(piece)->ucKind, kEntityPieceGateKind);
}

}  // namespace entityproperties

namespace entityproperties {

// The resource row of a unit whose type has a harvest part shows the
// unit's own amount (the type's at first), takes a typed one into the
// unit's editor properties, and the dialog's undo step gives the old one
// back.
TEST_F(EntityPropertiesDlgTest, TheGemRowKeepsTheUnitsOwnAmountAndUndoGivesTheOldOneBack) {
  SEntityType* type = const_cast<SEntityType*>(a->pType);
  ASSERT_NE(type, nullptr);
  std::unique_ptr<OnHarvestShell> kept = std::move(type->OnHarvestShell);
  type->OnHarvestShell = std::make_unique<OnHarvestShell>();
  type->OnHarvestShell->cResourceType = 3;
  type->OnHarvestShell->fResourceAmount = 500.0f;
  ASSERT_NE(document->entityList, nullptr);
  SEntityEditorProps& props = document->entityList->GetProps(*a);
  props.fResourceAmount = 500.0f;
  const std::uint32_t entries = document->undoCount;
  Edit({a}, [&](CEntityPropertiesDlg& d) {
    TLitem* gem = d.m_Properties.FindRow(kEntityRowGem);
    ASSERT_NE(gem, nullptr);
    EXPECT_STREQ(gem->GetText(1), "500");
    EXPECT_EQ(d.m_Properties.FindRow(kEntityRowGold), nullptr);
    d.m_Properties.TakeValue(gem, "1234");
    EXPECT_EQ(document->entityList->GetProps(*a).fResourceAmount, 1234.0f);
    SendDlgItemMessageA(d.GetSafeHwnd(), IDOK, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(document->entityList->GetProps(*a).fResourceAmount, 1234.0f);
  ASSERT_EQ(document->undoCount, entries + 1);
  document->Undo();
  EXPECT_EQ(document->entityList->GetProps(*a).fResourceAmount, 500.0f);
  document->Redo();
  EXPECT_EQ(document->entityList->GetProps(*a).fResourceAmount, 1234.0f);
  type->OnHarvestShell = std::move(kept);
}

}  // namespace entityproperties
