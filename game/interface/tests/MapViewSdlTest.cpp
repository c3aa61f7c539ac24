// The map view on a real window: SDL mouse events pushed into SDL's queue
// reach the view through the GUI's message path and drag a box that
// commits the units under it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "game/interface/MapView.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/tests/GuiGlFixture.h"
#include "platform/tests/SdlTestEvents.h"
#include "platform/win32/Win32SdlEvents.h"
#include "world/entities/Entity.h"

namespace {

// The view with two drawn units given by the test.
class CSdlMapView : public CMapView {
 public:
  CSdlMapView() : CMapView(SRect{0, 0, 320, 240}) {}
  std::vector<SEntity*> drawn;

 protected:
  std::vector<SEntity*> GetDrawnEntities() override { return drawn; }
};

// Two own swordsmen that every pick meets.
class CSdlPickWorld : public IPickWorld {
 public:
  // The two units get wId 1 and 2 with unique ids 701 and 702, so the ids in a commit show both
  // which units were taken and in what order. They share one facts record, because GetFacts
  // ignores its argument.
  CSdlPickWorld() : IPickWorld(true) {
    for (WORD i = 1; i <= 2; ++i) {
      units.push_back(std::make_unique<SEntity>());
      units.back()->Id.wId = i;
      units.back()->Id.uqId = 700u + i;
    }
    facts.bSelectableNow = true;
    facts.iClass = 2;
    facts.bFriendly = true;
    facts.bLocalPlayers = true;
  }
  const SPickFacts* GetFacts(SEntity*) override { return &facts; }
  bool TestHit(SEntity*) override { return true; }
  std::vector<std::unique_ptr<SEntity>> units;
  SPickFacts facts;
};

// Records each SetSelection and answers the rest as if nothing were selected and no group existed
// (null, empty lists, -1), so the recorded ids can come only from the box.
class CSdlSelection : public IPickSelection {
 public:
  SEntity* GetCurrent() override { return nullptr; }
  std::vector<EntityId> GetSelection() override { return {}; }
  int GetLastGroup() override { return -1; }
  std::vector<EntityId> GetControlGroup(int) override { return {}; }
  int GetActiveSuperGroup() override { return -1; }
  bool IsInActiveList(const EntityId&) override { return false; }
  void RemoveFromActiveList(const EntityId&) override {}
  void SetSelection(const std::vector<EntityId>& ids) override { selections.push_back(ids); }
  void CreateGroup(int) override {}
  void ClearSelection() override {}
  std::vector<std::vector<EntityId>> selections;
};

class MapViewSdlTest : public gui_test::GuiGlFixture {
 protected:
  // The view is taken out of its parent before it is deleted, so the desktop keeps no pointer to a
  // dead child. Clearing m_pView makes a second call do nothing.
  void ReleaseHeld() override {
    if (m_pView == nullptr) return;
    if (CGuiObject* parent = m_pView->GetParent()) parent->RemoveChild(m_pView);
    delete m_pView;
    m_pView = nullptr;
  }
  // Pumps right after each push, so an event has gone through the view before the next check reads
  // it. SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it. The ASSERT
  // leaves only this helper, and the test itself goes on.
  void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    GuiPumpMessages();
  }
  CSdlMapView* m_pView = nullptr;
};

TEST_F(MapViewSdlTest, PushedMouseEventsDragABoxOverTwoUnits) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  ASSERT_NE(desktop, nullptr);
  m_pView = new CSdlMapView();
  desktop->AddChild(m_pView);
  CSdlPickWorld world;
  CSdlSelection selection;
  m_pView->SetPickWorld(&world);
  m_pView->SetSelectionCalls(&selection);
  for (auto& unit : world.units) m_pView->drawn.push_back(unit.get());
  const Uint32 window = XxxAttachedSdlWindowId(g_pGui->m_hWindow);
  ASSERT_NE(window, 0u);

  Push(SdlMotionEvent(window, 60, 50));
  EXPECT_EQ(m_pView->GetMousePosition().x, 60);
  EXPECT_EQ(m_pView->GetMousePosition().y, 50);
  Push(SdlButtonEvent(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 60, 50));
  EXPECT_EQ(m_pView->GetMode(), MAPVIEW_SELECTING);
  EXPECT_EQ(GuiGetCapture(), m_pView);
  SDL_Event drag = SdlMotionEvent(window, 200, 180);
  // SDL carries the held buttons of a motion in its state mask. Setting the left one makes this
  // move a drag, unlike the plain hover sent first.
  drag.motion.state = SDL_BUTTON_LMASK;
  Push(drag);
  const RECT box = m_pView->GetDragRect();
  // The press point and the drag point are the two corners. Both lie inside the 320 x 240 view, so
  // nothing is clipped.
  EXPECT_EQ(box.left, 60);
  EXPECT_EQ(box.top, 50);
  EXPECT_EQ(box.right, 200);
  EXPECT_EQ(box.bottom, 180);
  EXPECT_EQ(m_pView->GetPickedList().size(), 2u);
  Push(SdlButtonEvent(window, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 200, 180));
  EXPECT_EQ(m_pView->GetMode(), MAPVIEW_NORMAL);
  EXPECT_NE(GuiGetCapture(), m_pView);
  // Exactly one commit: neither the press nor the drag may have set a selection before the
  // release.
  ASSERT_EQ(selection.selections.size(), 1u);
  ASSERT_EQ(selection.selections[0].size(), 2u);
  EXPECT_EQ(selection.selections[0][0].wId, 1);
  EXPECT_EQ(selection.selections[0][1].wId, 2);
}

}  // namespace
