// The test desktop of 320 x 240 drawn by the GUI's scene tests: a sizeable
// window with its title bar and close button holding a child cut by the
// window's edge, a panel whose draw hook draws a Raised, a Sunken, an
// EightMark and a nine-piece frame, and the drawn cursor at (250, 180).
#pragma once

#include <cstdio>
#include <string>

#include "gui/GuiClipStack.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiTextureCache.h"
#include "gui/GuiWindow.h"
#include "gui/tests/GuiSystemFixture.h"

namespace gui_test {

// Nine pieces of 6 x 6 (corners), 6-pixel bands and a centre, each its own colour.
inline void PutNinePieceFrame(CTestFiles& files) {
  static const DWORD colours[9] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu,
                                   0xFF00FFFFu, 0xFFFF8000u, 0xFF8000FFu, 0xFF406080u};
  for (int i = 0; i < 9; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "Gui\\Nine%03d.tga", i);
    const DWORD colour = colours[i];
    files.Put(name, MakeTga(6, 6, [colour](int, int) { return colour; }));
  }
}

struct SGuiScene {
  CGuiWindow* window = nullptr;
  CGuiWindow* child = nullptr;
  CGuiCustomWindow* panel = nullptr;
  CW3Texture* nine = nullptr;
};

// The scene on the active desktop of an initialised GUI at 320 x 240.
inline SGuiScene BuildGuiScene(CTestFiles& files) {
  SGuiScene scene;
  PutNinePieceFrame(files);
  GuiLoadTexture(&scene.nine, "Gui\\Nine000.tga", 0, 6);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  scene.window = new CGuiWindow("Window", 6, SRect{20, 20, 180, 140});
  scene.window->SetSizeable(true);
  desktop->AddChild(scene.window);
  scene.child = new CGuiWindow("Child", 5, SRect{100, 40, 200, 90});
  scene.child->SetPropertyFromTextByName("TitleBarHeight", "0");
  scene.child->SetPropertyFromTextByName("Frame", "Sunken");
  scene.window->AddChild(scene.child);
  scene.panel = new CGuiCustomWindow("Panel", SRect{190, 20, 310, 160});
  CW3Texture* nine = scene.nine;
  scene.panel->m_DrawHooks.push_back([nine] {
    GuiPushClipRect(SRect{190, 20, 310, 160}, true);
    GuiDrawFrameStyle(SRect{0, 0, 50, 30}, GUI_FRAME_RAISED, 3, 255, 0xFFFFFF);
    GuiDrawFrameStyle(SRect{60, 0, 110, 30}, GUI_FRAME_SUNKEN, 3, 255, 0xFFFFFF);
    GuiDrawFrameStyle(SRect{0, 40, 40, 80}, GUI_FRAME_EIGHTMARK, 4, 255, 0xFFFF00);
    GuiDrawTexturedFrame(SRect{50, 40, 110, 130}, nine, 0xFFFFFFFFu);
    GuiPopClipRect();
    return 1;
  });
  desktop->AddChild(scene.panel);
  GuiSetCursorPosition(250, 180);
  GuiShowCursor();
  return scene;
}

}  // namespace gui_test
