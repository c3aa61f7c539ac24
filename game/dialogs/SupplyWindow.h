// The supply of further nations: the HUD's resource bar shows the supply of
// the player's own nation; once he also has supply of another nation (units
// of another nation he controls) this window shows those lines too, each
// with the nation's supply icon, used and available supply. It only grows:
// once shown it stays, and a line keeps its last text.
#pragma once

#include <string>

#include "gui/GuiWindow.h"

class CGuiLabel;
class CW3Texture;

inline constexpr char SUPPLYWINDOW_NAME[] = "SupplyWin";
inline constexpr char SUPPLYWINDOW_LAYOUT[] = "Gui\\GameUi\\SupplyWnd.xml";
// The colour escape of a line whose used supply exceeds the available.
inline constexpr char SUPPLYWINDOW_RED[] = "\bFFFF0000";

class CSupplyWindow : public CGuiWindow {
 public:
  CSupplyWindow();
  ~CSupplyWindow() override;

  // The supply of the player one sees for, nation by nation.
  void Refresh();
  // Lays the window out for that many nations (only ever more).
  void SetKindCount(int count);
  void SetLine(int nation, LONG used, LONG available);

  int GetKindsShown() const { return m_iKindsShown; }
  int GetLineHeight() const { return m_iLineHeight; }
  int GetOtherKind() const { return m_iOtherKind; }
  CGuiLabel* GetLine(int index) const { return index == 0 ? m_pSupply2Lbl : m_pSupply3Lbl; }
  std::string GetLineText(int index) const;
  // The nation (0 to 2) whose frame an icon (0 to 2) shows; -1 none yet.
  int GetIconFrame(int icon) const;
  CW3Texture* GetIconTexture() const { return m_pIconTex; }
  CGuiLabel* GetIcon(int index) const { return index == 0 ? m_pSupplyIcon1 : index == 1 ? m_pSupplyIcon2 : m_pSupplyIcon3; }

 private:
  int OwnNation() const;
  void ShowIconFrame(CGuiLabel* icon, int nation);

  int m_iKindsShown = 1;
  int m_iLineHeight = 0;
  int m_iOtherKind = -1;
  CGuiLabel* m_pSupply2Lbl = nullptr;
  CGuiLabel* m_pSupply3Lbl = nullptr;
  CGuiLabel* m_pSupplyIcon1 = nullptr;
  CGuiLabel* m_pSupplyIcon2 = nullptr;
  CGuiLabel* m_pSupplyIcon3 = nullptr;
  CW3Texture* m_pIconTex = nullptr;
  // The icon texture's first frame alone (owned).
  CW3Texture* m_pFirstFrame = nullptr;
};
