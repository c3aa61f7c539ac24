// The HUD's square picture button: a button whose icon is drawn with fixed
// overlay pictures on top (a border, a glow under the mouse, a flash while
// pressed, an autocast marker that steps every 100 ms while on) and an
// optional number over a backdrop in its lower part. It only draws; what a
// click does is up to the panels that derive from it.
#pragma once

#include "gui/controls/GuiButton.h"

class CW3Font;
class CW3Texture;

inline constexpr char ICONBUTTON_BORDER[] = "Gui\\Ikons\\Overlay\\ico_border.gtex";
inline constexpr char ICONBUTTON_AUTOCAST_OFF[] = "Gui\\Ikons\\Overlay\\ico_autocast_off.gtex";
inline constexpr char ICONBUTTON_AUTOCAST_ON[] = "Gui\\Ikons\\Overlay\\ico_autocast_on_000.gtex";
inline constexpr char ICONBUTTON_CLICK[] = "Gui\\Ikons\\Overlay\\ico_click.gtex";
inline constexpr char ICONBUTTON_HOVER[] = "Gui\\Ikons\\Overlay\\ico_hover.gtex";
inline constexpr char ICONBUTTON_NUMBER[] = "Gui\\Ikons\\idlenumber.gtex";
// The colour of a disabled button's caption text.
inline constexpr DWORD ICONBUTTON_DISABLED_CAPTION = 0x808080;
// Milliseconds per step of the autocast marker.
inline constexpr DWORD ICONBUTTON_AUTOCAST_STEP_MS = 100;

class CIconButton : public CGuiButton {
 public:
  // The overlays come from the GUI's texture cache, which keeps them; a
  // missing one is not drawn.
  CIconButton(const char* name, const SRect& rect, CW3Font* font = nullptr, CW3Texture* icon = nullptr);
  ~CIconButton() override;

  INT Draw() override;

  void SetNumber(INT number) { m_iNumber = number; }
  INT GetNumber() const { return m_iNumber; }
  void SetShowNumber(bool show) { m_bShowNumber = show; }
  bool GetShowNumber() const { return m_bShowNumber; }
  void SetAutocast(bool autocast) { m_bAutocast = autocast; }
  bool GetAutocast() const { return m_bAutocast; }
  void SetAutocastOn(bool on) { m_bAutocastOn = on; }
  bool GetAutocastOn() const { return m_bAutocastOn; }
  void SetCentered(bool centered) { m_bCentered = centered; }
  bool GetCentered() const { return m_bCentered; }

  CW3Texture* GetBorderTexture() const { return m_pBorderTex; }
  CW3Texture* GetAutocastOffTexture() const { return m_pAutocastOffTex; }
  CW3Texture* GetAutocastOnTexture() const { return m_pAutocastOnTex; }
  CW3Texture* GetClickTexture() const { return m_pClickTex; }
  CW3Texture* GetHoverTexture() const { return m_pHoverTex; }
  CW3Texture* GetNumberTexture() const { return m_pNumberTex; }

 protected:
  void DrawCaption();

  INT m_iNumber = 0;
  bool m_bShowNumber = false;
  bool m_bAutocast = false;
  bool m_bAutocastOn = false;
  bool m_bCentered = true;
  CW3Texture* m_pBorderTex = nullptr;
  CW3Texture* m_pAutocastOffTex = nullptr;
  CW3Texture* m_pAutocastOnTex = nullptr;
  CW3Texture* m_pClickTex = nullptr;
  CW3Texture* m_pHoverTex = nullptr;
  CW3Texture* m_pNumberTex = nullptr;
};
