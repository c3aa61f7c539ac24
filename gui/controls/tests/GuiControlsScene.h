// The controls' test desktop of 400 x 300, drawn by the golden picture on
// OpenGL and by the scene test on the recording backend: a label with an
// icon, a button in its normal and one in its pressed look, check boxes on
// and off, a radio group of three with the middle one chosen, a progress
// bar at a third, the sample totem in a portrait view at frame 7 cut by a
// circular mask, and a modeless message box asking Yes or No.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/GuiWoView.h"
#include "gui/tests/GuiSystemFixture.h"

namespace gui_controls_scene {

inline constexpr INT kWidth = 400;
inline constexpr INT kHeight = 300;

// The files the scene loads: the default font, the GUI's built-in texture
// and the totem of the sample data set (false when it has not been built),
// an icon (a yellow diamond on a
// clear ground) and the circular mask (a dark blue disc, clear around it).
inline bool PutSceneFiles(gui_test::CTestFiles& files) {
  if (!gui_test::PutFontAndSampleFiles(files, {"Gui\\Gui.tga", "Models\\Totem.gobj", "Models\\Totem.gtex"})) return false;
  files.Put("Gui\\Diamond.tga", gui_test::MakeTga(16, 16, [](int x, int y) {
              const int d = (x > 7 ? x - 8 : 7 - x) + (y > 7 ? y - 8 : 7 - y);
              return d < 7 ? 0xFFF0C020u : 0x00000000u;
            }));
  files.Put("Gui\\Circle.tga", gui_test::MakeTga(128, 128, [](int x, int y) {
              const int dx = 2 * x + 1 - 128;
              const int dy = 2 * y + 1 - 128;
              return dx * dx + dy * dy < 4 * 56 * 56 ? 0xFF204060u : 0x00000000u;
            }));
  return true;
}

// What the scene holds beyond the desktop's children.
struct SScene {
  CW3Texture* icon = nullptr;
  CW3Texture* mask = nullptr;
  CW3Object* totem = nullptr;
  CGuiMessageBox* box = nullptr;
  CGuiWoView* view = nullptr;

  // Before the GUI ends: the desktop's children, the box and what was loaded.
  void Release() {
    if (box != nullptr) box->Close(GUI_MB_NO);
    delete box;
    box = nullptr;
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (icon != nullptr) icon->Release();
    if (mask != nullptr) mask->Release();
    if (totem != nullptr) totem->Release();
    icon = mask = nullptr;
    totem = nullptr;
  }
};

// The scene on the active desktop of an initialised GUI at 400 x 300 whose
// files PutSceneFiles filled; false when something did not load.
inline bool BuildScene(SScene* scene) {
  if (static_cast<INT>(GuiLoadTexture(&scene->icon, "Gui\\Diamond.tga", 0, 6)) < 0 ||
      static_cast<INT>(GuiLoadTexture(&scene->mask, "Gui\\Circle.tga", 0, 6)) < 0 ||
      static_cast<INT>(GuiLoadObject(&scene->totem, "Models\\Totem.gobj")) < 0) {
    return false;
  }
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  auto* label = new CGuiLabel("Label", SRect{10, 10, 190, 34}, nullptr, scene->icon);
  label->SetPropertyFromTextByName("Text", "Totem of the hill");
  desktop->AddChild(label);
  // The buttons dressed as the sample layouts dress theirs: gold faces over
  // the plain background piece, black captions.
  auto* normal = new CGuiButton("Normal", SRect{10, 44, 95, 72});
  normal->SetPropertyFromTextByName("Text", "Normal");
  normal->SetPropertyFromTextByName("BackgroundColor", "ffc8a040");
  normal->SetPropertyFromTextByName("FontColor", "ff000000");
  desktop->AddChild(normal);
  auto* pressed = new CGuiButton("Pressed", SRect{105, 44, 190, 72});
  pressed->SetPropertyFromTextByName("Text", "Pressed");
  pressed->SetPropertyFromTextByName("BackgroundColor", "ffc8a040");
  pressed->SetPropertyFromTextByName("FontColor", "ff000000");
  pressed->SetPropertyFromTextByName("ToggleButton", "yes");
  pressed->SetPressed(true);
  desktop->AddChild(pressed);
  desktop->AddChild(new CGuiCheckBox("Checked", SRect{10, 82, 95, 102}, nullptr, true));
  desktop->AddChild(new CGuiCheckBox("Unchecked", SRect{105, 82, 200, 102}, nullptr, false));
  desktop->AddChild(new CGuiRadioButton("Near", SRect{10, 112, 65, 132}, nullptr, false, 2));
  desktop->AddChild(new CGuiRadioButton("Mid", SRect{70, 112, 125, 132}, nullptr, true, 2));
  desktop->AddChild(new CGuiRadioButton("Far", SRect{130, 112, 185, 132}, nullptr, false, 2));
  auto* bar = new CGuiProgressBar("Progress", SRect{10, 142, 190, 166}, 3);
  bar->SetValue(1);
  desktop->AddChild(bar);
  scene->view = new CGuiWoView("Portrait", SRect{230, 10, 358, 138});
  scene->view->SetPropertyByName("MaskImage", scene->mask);
  scene->view->SetWorldObject(scene->totem, 0);
  scene->view->SetAnimated(false);
  scene->view->SetFrameOffset(6);  // frame 7
  desktop->AddChild(scene->view);
  scene->box = new CGuiMessageBox();
  scene->box->Setup("Wake the totem?", "Question", GUI_MB_YES, GUI_MB_NO, GUI_MB_NONE, nullptr, false);
  scene->box->Show(nullptr);
  // Below the other controls, still centred across the desktop.
  const SRect box = scene->box->GetObjectRect();
  const INT top = kHeight - 8 - box.Height();
  scene->box->SetObjectRect(box.left, top, box.right, top + box.Height());
  return true;
}

}  // namespace gui_controls_scene
