// The scenario message window: the GUI's message box with a decorated
// frame, large fonts and wide buttons, in which a scenario trigger stops
// the game with a message and up to three answers. The trigger's opener
// holds the game while it is shown; the answer (0 to 2, the button's
// index) goes into the trigger variable, the window goes and the game runs
// on. The window never closes itself.
#pragma once

#include "gui/controls/GuiMessageBox.h"

class CW3Font;
class CW3Texture;

inline constexpr char SCENARIOMESSAGE_FRAME[] = "Gui\\Frame\\DlgFrame1_000.tga";
inline constexpr char SCENARIOMESSAGE_TEXT_FONT[] = "!Font29";
inline constexpr char SCENARIOMESSAGE_BUTTON_FONT[] = "Hadrian33";
inline constexpr DWORD SCENARIOMESSAGE_FONT_COLOUR = 0xFFF5ECCA;
// The pause reason the opener holds the game with.
inline constexpr BYTE SCENARIOMESSAGE_PAUSE_REASON = 0;

class CScenarioMessageWindow : public CGuiMessageBox {
 public:
  // The layout values of this box.
  static constexpr INT kMinButtonWidth = 90;
  static constexpr INT kButtonSpacing = 40;
  static constexpr INT kMinButtonHeight = 30;
  static constexpr INT kMargin = 65;
  static constexpr INT kExtraHeight = 0;

  CScenarioMessageWindow();
  ~CScenarioMessageWindow() override;

  // A null or empty caption leaves its button out. The last three
  // arguments are accepted and not used.
  void Show(const char* text, const char* title, const char* caption1, const char* caption2, const char* caption3,
            int unused1, const char* unused2, int unused3);
  // The frame over the whole window, then the children; no background.
  INT Draw() override;
  // The message box's layout with this box's values: buttons at least
  // 90 x 30 side by side 40 apart, 65 around text and buttons, centred.
  void LayoutBox();

  CW3Texture* GetFrameTexture() const { return m_pFrame; }
  CW3Font* GetTextFont() const { return m_pTextFont; }
  CW3Font* GetButtonFont() const { return m_pButtonFont; }

 private:
  CW3Texture* m_pFrame = nullptr;
  CW3Font* m_pTextFont = nullptr;
  CW3Font* m_pButtonFont = nullptr;
};

// The triggers' message-box opener (InstallScenarioMessageOpener): shows
// the window with the text and up to three captions, keeps the slot of the
// named trigger variable in its user value and holds the game. The answer
// is stored in that variable, the window goes at the next frame and the
// hold ends.
void OpenScenarioMessage(const char* variable, const char* text, const char* const* buttons, int count);
// Where the answer goes: (variable slot, answer); the trigger variables
// unless a test installs another. Null brings the default back.
using PFN_SCENARIOANSWER = void (*)(LONG slot, float answer);
void SetScenarioAnswerStore(PFN_SCENARIOANSWER store);
void InstallScenarioMessageOpener(bool on);
// The window the opener shows (null: none).
CScenarioMessageWindow* GetOpenScenarioMessage();
