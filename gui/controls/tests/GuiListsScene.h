// The list controls' test desktop of 400 x 300, drawn by the golden picture
// on OpenGL and by the scene test on the recording backend: a tree with a
// folded and an unfolded branch and a selected row, a combo box with its
// list open below it, a context menu shown beside it and a check list with
// checked and selected rows. The pictures come from the sample data set's
// built-in texture, the list pieces and the menus' frame.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiPopupMenu.h"
#include "gui/tests/GuiSystemFixture.h"

namespace gui_lists_scene {

inline constexpr INT kWidth = 400;
inline constexpr INT kHeight = 300;

// The default font and the sample pictures; false when the data set has
// not been built.
inline bool PutSceneFiles(gui_test::CTestFiles& files) {
  return gui_test::PutFontAndSampleFiles(
      files, {"Gui\\Gui.tga", "Gui\\Controls\\list-check-on.gtex", "Gui\\Controls\\list-check-off.gtex",
              "Gui\\Controls\\list-dropdown.gtex", "Gui\\Frame\\win_main_008.gtex", "Gui\\Frame\\win_tex_000.gtex",
              "Gui\\Frame\\win_tex_001.gtex", "Gui\\Frame\\win_tex_002.gtex", "Gui\\Frame\\win_tex_003.gtex",
              "Gui\\Frame\\win_tex_004.gtex", "Gui\\Frame\\win_tex_005.gtex", "Gui\\Frame\\win_tex_006.gtex",
              "Gui\\Frame\\win_tex_007.gtex", "Gui\\Frame\\win_tex_008.gtex"});
}

struct SScene {
  CGuiItem tree;
  CGuiItemView* view = nullptr;
  CGuiComboBox* combo = nullptr;
  CGuiPopupMenu* menu = nullptr;
  CGuiCheckListBox* checks = nullptr;

  // Before the GUI ends.
  void Release() {
    if (combo != nullptr) combo->CloseList();
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    view = nullptr;
    combo = nullptr;
    menu = nullptr;
    checks = nullptr;
  }
};

// The scene on the active desktop of an initialised GUI at 400 x 300 whose
// files PutSceneFiles filled.
inline bool BuildScene(SScene* scene) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return false;
  CGuiItem* maps = CGuiItemView::AddItem(&scene->tree, "Maps", nullptr);
  CGuiItemView::AddItem(maps, "Coast", nullptr);
  CGuiItem* desert = CGuiItemView::AddItem(maps, "Desert", nullptr);
  CGuiItemView::AddItem(desert, "Dunes", nullptr);
  CGuiItemView::AddItem(maps, "Island", nullptr);
  CGuiItem* saves = CGuiItemView::AddItem(&scene->tree, "Saves", nullptr);
  CGuiItemView::AddItem(saves, "Autosave", nullptr);
  CGuiItemView::AddItem(&scene->tree, "Replays\t3 files", nullptr);
  scene->view = new CGuiItemView("Tree", SRect{10, 10, 190, 170});
  scene->view->SetObjectRect(10, 10, 190, 170);
  scene->view->SetTabColumns(true);
  scene->view->SetPropertyByName("FocusedFontColor", 0xFFFFFFFFu);
  scene->view->SetRootItem(&scene->tree);
  scene->view->Expand(0);
  scene->view->SelectItem(scene->view->GetRow(1).pItem);
  desktop->AddChild(scene->view);

  scene->checks = new CGuiCheckListBox("Players", SRect{10, 180, 190, 290});
  CW3Texture* on = nullptr;
  CW3Texture* off = nullptr;
  GuiLoadTexture(&on, "Gui\\Controls\\list-check-on.gtex", 0, 6);
  GuiLoadTexture(&off, "Gui\\Controls\\list-check-off.gtex", 0, 6);
  scene->checks->AddOwnedTexture(on);
  scene->checks->AddOwnedTexture(off);
  scene->checks->SetPropertyByName("ImageOn", on);
  scene->checks->SetPropertyByName("ImageOff", off);
  scene->checks->SetPropertyByName("HighlightedFontColor", 0xFF3050A0u);
  scene->checks->SetPropertyByName("FontColor", 0xFFE0E0E0u);
  scene->checks->SetMultiselect(true);
  scene->checks->AddCheckRow("Ann", false, true, 1);
  scene->checks->AddCheckRow("Bo", true, false, 2);
  scene->checks->AddCheckRow("Cy", true, true, 3);
  scene->checks->AddCheckRow("Di", false, false, 4);
  SGuiKeyEvent down;
  down.dwVirtualKey = 0x28;
  for (int i = 0; i < 4; ++i) scene->checks->OnKeyEvent(down, 1);
  desktop->AddChild(scene->checks);

  scene->menu = new CGuiPopupMenu("PlayerMenu", SRect{210, 150, 300, 200});
  scene->menu->AddMenuItem("Invite");
  scene->menu->AddMenuItem("Whisper");
  scene->menu->AddMenuItem("Ignore");
  scene->menu->MeasureMenu();
  desktop->AddChild(scene->menu);

  scene->combo = new CGuiComboBox("MapSize", SRect{210, 10, 390, 32});
  CW3Texture* arrow = nullptr;
  GuiLoadTexture(&arrow, "Gui\\Controls\\list-dropdown.gtex", 0, 6);
  scene->combo->AddOwnedTexture(arrow);
  scene->combo->SetPropertyByName("PopupIcon", arrow);
  scene->combo->SetBackgroundColor(0xFF403020u);
  scene->combo->SetComboItems("Small\nMedium\nLarge\nHuge");
  scene->combo->SelectIndex(1);
  desktop->AddChild(scene->combo);
  SGuiMouseEvent press;
  press.x = 5;
  press.y = 5;
  press.bLeftPressed = 1;
  press.bLeftHeld = 1;
  scene->combo->OnMouseEvent(press);
  return GuiGetPopup() == scene->combo->GetList();
}

}  // namespace gui_lists_scene
