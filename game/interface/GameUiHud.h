// The HUD's controls as the interface builds them: the camera wheel, the
// layout file's name, and what the command buttons stand for.
#pragma once

#include "gui/controls/GuiButton.h"

inline constexpr char kGameUiLayoutFile[] = "Gui\\GameUi\\GameUi.xml";
inline constexpr char kGameUiPortraitHitMask[] = "Gui\\Hud\\UPHitmask.gtex";
// Texels of the bars' backgrounds with alpha above this take clicks.
inline constexpr BYTE kGameUiHitMaskThreshold = 250;
inline constexpr DWORD kCommandButtonBackground = 0x444444;
// The code of the page switch "Spec12" (its user value).
inline constexpr std::intptr_t kSpecPageSwitchCode = 5;
// The command slot of the signal mode (no button).
inline constexpr int kCommandSlotPutSignal = 16;

// The command button's slot in the interface's array (and its id, kept as
// the button's user value): whether it waits for a target, and the console
// command it stands for ("" and false for a slot without a button).
bool GameUiCommandWaitsForTarget(int slot);
const char* GameUiCommandText(int slot);

// The camera wheel: a button whose mouse turns the camera (middle button
// held), zooms it (right button held) or resets it (left press).
class CHudCameraWheel : public CGuiButton {
 public:
  CHudCameraWheel(const char* name, const SRect& rect);
  ~CHudCameraWheel() override;
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // Whether a drag turns (true) or zooms the camera.
  static bool IsRotating();
};

// While the interface runs, the voices that the sound side starts make the
// HUD portrait talk (the current entry's alone), and a pause of every sound
// holds its talk.
void InstallHudTalkingHead(bool on);
