// The HUD window that describes the local player's selection, rebuilt every
// interface frame: nothing, the selected group, one entity row by row, a
// building's occupants or production, a super group of control groups or
// the units inside a tunnel. Fifteen picture icons in three rows of five
// show units, types and groups and hand their clicks back to the panel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "game/panels/InfoPanelRules.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"

class CGuiLabel;
class CGuiProgressBar;
class CIconStripLabel;
class CInfoPanelIcon;
class CW3Font;
class CW3Texture;
struct SEntity;

inline constexpr char INFOPANEL_LAYOUT[] = "Gui\\GameUi\\InfoPanel.xml";
inline constexpr char INFOPANEL_LINE_BACKGROUND[] = "gui\\InfoPanel\\LineBackground.gtex";
inline constexpr SRect kInfoPanelRect{266, 23, 516, 223};

// Offered a click on a unit of the selected group before the panel acts on
// it; true when it takes the click.
class IInfoPanelClickInterceptor {
 public:
  virtual ~IInfoPanelClickInterceptor() = default;
  virtual bool OnEntityClick(SEntity* entity, BYTE flag) = 0;
};

class CInfoPanel : public CGuiWindow {
 public:
  CInfoPanel();
  ~CInfoPanel() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;

  void Update();
  INT OnSwitchClicked(CGuiButton* button);
  void OnIconClick(int index, bool alternate, const SGuiMouseEvent& event);
  // The panel deletes the interceptor when it is destroyed.
  void AddClickInterceptor(IInfoPanelClickInterceptor* interceptor) { m_ClickInterceptors.emplace_back(interceptor); }

  INT GetMode() const { return m_eMode; }
  bool GetShowOccupants() const { return m_bShowOccupants; }
  CGuiLabel* GetName() const { return m_pName; }
  CGuiButton* GetSwitch() const { return m_pSwitch; }
  CGuiProgressBar* GetXpBar() const { return m_pXpBar; }
  CGuiProgressBar* GetSummonBar() const { return m_pSummonBar; }
  CGuiProgressBar* GetProd(int n) const { return m_apProd[n]; }
  CGuiLabel* GetLine(int n) const { return m_apLine[n]; }
  CIconStripLabel* GetLineValue(int n) const { return m_apLineValue[n]; }
  CInfoPanelIcon* GetIcon(int n) const { return m_apIcon[n]; }
  CW3Texture* GetLineStrip(int n) const { return m_apLineStrip[n]; }
  CW3Texture* GetNumberBack(int n) const { return m_apNumberBack[n]; }
  CW3Texture* GetHighlightTexture() const { return m_pHighlightTex; }
  CW3Texture* GetEffectsLineTexture() const { return m_pEffectsLineTex; }
  CW3Texture* GetLeftArrowTexture() const { return m_pLeftArrowTex; }
  CW3Texture* GetRightArrowTexture() const { return m_pRightArrowTex; }
  CW3Texture* GetGroupUnitsTexture() const { return m_pGroupUnitsTex; }
  CW3Texture* GetGroupBuildingsTexture() const { return m_pGroupBuildingsTex; }
  const SInfoTooltipTexts& GetTooltipTexts() const { return m_Texts; }
  INT GetTooltipColumn() const { return m_nTooltipColumn; }

  // The picture of a control group (null: none).
  CW3Texture* GetGroupPicture(int group) const;

 private:
  void ShowRow(int row, int caption, const std::string& value, int strip);
  void ApplyRow(int row, const SInfoRow& content);
  void SetNameLine(const SEntity* entity, bool cut);
  void SetNameAndHpRow(const SEntity* entity, int row);
  bool SetManaRow(const SEntity* entity, int row);
  bool SetDamageRow(const SEntity* entity, int row);
  bool SetArmorRow(const SEntity* entity, int row);
  void ShowGroup();
  void ShowEntity(const SEntity* entity, bool isFriend);
  void ShowOccupants(const SEntity* entity);
  void ShowProduction(const SEntity* entity);
  void ShowSuperGroup(int superGroup);
  void ShowTunnel(const SEntity* entity);
  void BuildTooltipTexts();
  SInfoEntityFacts ReadFacts(const SEntity* entity, bool hostile) const;

  std::vector<std::unique_ptr<IInfoPanelClickInterceptor>> m_ClickInterceptors;
  INT m_eMode = INFOPANEL_NONE;
  CGuiLabel* m_pName = nullptr;
  CGuiButton* m_pSwitch = nullptr;
  CGuiProgressBar* m_pXpBar = nullptr;
  CGuiProgressBar* m_pSummonBar = nullptr;
  CGuiProgressBar* m_apProd[3] = {};
  CGuiLabel* m_apLine[kInfoPanelRowCount] = {};
  CIconStripLabel* m_apLineValue[kInfoPanelRowCount] = {};
  CInfoPanelIcon* m_apIcon[kInfoPanelIconCount] = {};
  CW3Texture* m_apNumberBack[kInfoPanelIconCount] = {};
  CW3Texture* m_apLineStrip[kInfoPanelStripCount] = {};
  CW3Texture* m_pEffectsLineTex = nullptr;
  CW3Texture* m_pHighlightTex = nullptr;
  CW3Texture* m_pGroupBuildingsTex = nullptr;
  CW3Texture* m_pGroupUnitsTex = nullptr;
  CW3Texture* m_pLeftArrowTex = nullptr;
  CW3Texture* m_pRightArrowTex = nullptr;
  CW3Texture* m_pDetectorTex = nullptr;
  CW3Font* m_pFontSmall = nullptr;
  CW3Font* m_pFontNormal = nullptr;
  CW3Font* m_pFontBig = nullptr;
  bool m_bShowOccupants = false;
  CGuiButtonEventSink m_SwitchConnection;
  SInfoTooltipTexts m_Texts;
  INT m_nTooltipColumn = 0;
};
