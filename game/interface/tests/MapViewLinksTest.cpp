// The map view's picks committed through the commander: the selection
// message carries exactly the picked units, a Shift-click takes one out
// again, and a box with Control and Shift becomes the last control group.
#include <gtest/gtest.h>

#include <cmath>

#include "game/interface/DynCamera.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewLinks.h"
#include "game/interface/tests/UiCommanderTestSupport.h"

namespace {

using namespace uicmd_test;

// Every unit is the local player's friend of one priority band.
class COwnUnits : public IPickWorld {
 public:
  const SPickFacts* GetFacts(SEntity* entity) override {
    if (entity == nullptr) return nullptr;
    m_Facts = SPickFacts{};
    m_Facts.bFriendly = true;
    m_Facts.ucOwner = entity->Owner;
    return &m_Facts;
  }

 private:
  SPickFacts m_Facts;
};

TEST(MapViewLinks, PicksBecomeTheCommandersSelection) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    COwnUnits world;
    CUiCommanderPickSelection selection;
    std::vector<SEntity*> picked = {Unit(kSwordsmen0[0]), Unit(kSwordsmen0[1])};
    PickCommit(world, selection, picked, SCommitOptions{});
    CHILD_CHECK(picked.empty());
    CHILD_CHECK(SelectionIs({kSwordsmen0[0], kSwordsmen0[1]}));
    CHILD_CHECK(CountKind(kNetMsgSelection) == 1);
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgSelection, {kSwordsmen0[0], kSwordsmen0[1]}));
    CHILD_CHECK(selection.GetCurrent() == Unit(kSwordsmen0[0]));

    // Shift-click on a selected unit takes it out.
    SCommitOptions add;
    add.bAdd = true;
    picked = {Unit(kSwordsmen0[0])};
    PickCommit(world, selection, picked, add);
    CHILD_CHECK(SelectionIs({kSwordsmen0[1]}));
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgSelection, {kSwordsmen0[1]}));

    // Control and Shift: the box joins the last control group.
    g_UiCommander.SetSelection(Group({kSwordsmen0[2]}));
    g_UiCommander.CreateGroup(4);
    CHILD_CHECK(selection.GetLastGroup() == 4);
    add.bToControlGroup = true;
    picked = {Unit(kSwordsmen0[3])};
    PickCommit(world, selection, picked, add);
    const std::vector<EntityId> group = selection.GetControlGroup(4);
    CHILD_CHECK(group.size() == 2);
    CHILD_CHECK(group[0].SameEntity(IdOf(kSwordsmen0[2])) && group[1].SameEntity(IdOf(kSwordsmen0[3])));

    selection.ClearSelection();
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 0);
    CHILD_CHECK(!selection.IsInActiveList(IdOf(kSwordsmen0[1])));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A view of the game's maps that loads nothing for the renderer.
class CLinkTestView : public CMapView {
 public:
  CLinkTestView() : CMapView(SRect{0, 0, 640, 480}) {}

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
};

TEST(MapViewLinks, TheSecondTapOfAGroupCentresTheLinkedViewOnTheGroup) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    CLinkTestView view;
    view.SetMap(Unit(kSwordsmen0[0])->mpPos.GetMap(), false, false);
    LinkMapView(&view);
    CDynCamera& camera = *view.GetCamera();
    camera.SetGroundPosition(1.0f, 1.0f);
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1], kSwordsmen0[2], kSwordsmen0[3]}));
    g_UiCommander.CreateGroup(1);
    g_UiCommander.SelectGroup(1);
    g_UiCommander.SelectGroup(1);
    const MapPos centre = g_UiCommander.GetSelectionCentre();
    CHILD_CHECK(std::fabs(camera.m_vTarget.x - centre.fp.x * 0.5f) < 0.01f);
    CHILD_CHECK(std::fabs(camera.m_vTarget.z - centre.fp.y * 0.5f) < 0.01f);
    LinkMapView(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
