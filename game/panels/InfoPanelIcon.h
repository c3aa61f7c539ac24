// One of the info panel's fifteen picture icons: a unit or building (with
// small hit-point and mana lines, its rank and its production count), a
// unit type in production or waiting, a unit travelling through a tunnel
// (with a shade that shrinks as it travels) or a control group. It builds
// its own tool tip while the mouse is over it and hands a click to the
// panel that owns it.
#pragma once

#include "gui/controls/GuiButton.h"
#include "world/math/WorldIds.h"

class CW3Texture;
struct SEntity;
struct SEntityType;

inline constexpr char INFOICON_HP[] = "gui\\InfoPanel\\IconLine_Hp.gtex";
inline constexpr char INFOICON_HP_BACK[] = "gui\\InfoPanel\\IconLine_HpBack.gtex";
inline constexpr char INFOICON_MANA[] = "gui\\InfoPanel\\IconLine_Mana.gtex";
inline constexpr char INFOICON_MANA_BACK[] = "gui\\InfoPanel\\IconLine_ManaBack.gtex";
inline constexpr char INFOICON_END[] = "gui\\InfoPanel\\IconBG_End.gtex";
inline constexpr char INFOICON_BORDER[] = "Gui\\Ikons\\Overlay\\ico_border.gtex";
inline constexpr int kInfoIconRankPictures = 6;
inline constexpr int kInfoIconCountPictures = 8;

// The picture of an entity type's selection icon (null: none).
CW3Texture* InfoPanelTypeIcon(const SEntityType* type);
// The picture of a type as a product (its production icon, else its
// selection icon).
CW3Texture* InfoPanelProductIcon(const SEntityType* type);

class CInfoPanelIcon : public CGuiButton {
 public:
  explicit CInfoPanelIcon(const char* name);
  ~CInfoPanelIcon() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;

  void Reset();
  void SetEntity(const EntityId& id);
  void SetTravellingEntity(const EntityId& id);
  void SetProgress(float progress) { m_fProgress = progress; }
  void SetEntityType(const SEntityType* type);
  void SetGroupPicture(CW3Texture* picture, INT value);
  void SetHighlight(bool on) { m_bHighlight = on; }
  void SetEndMarker() { m_bEndMarker = true; }
  bool IsSet() const;

  int GetIndex() const { return static_cast<int>(GetUserValue()); }
  const EntityId& GetEntityId() const { return m_EntityId; }
  const EntityId& GetTravelId() const { return m_TravelId; }
  const SEntityType* GetEntityType() const { return m_pEntityType; }
  CW3Texture* GetPicture() const { return m_pPicture; }
  bool GetHighlight() const { return m_bHighlight; }
  bool GetEndMarker() const { return m_bEndMarker; }
  float GetProgress() const { return m_fProgress; }
  INT GetRank() const { return m_nRank; }
  INT GetCount() const { return m_nCount; }
  INT GetGroupValue() const { return m_nGroupValue; }
  CW3Texture* GetRankTexture(int n) const { return n >= 0 && n < kInfoIconRankPictures ? m_apRankTex[n] : nullptr; }
  CW3Texture* GetCountTexture(int n) const {
    return n >= 0 && n < kInfoIconCountPictures ? m_apCountTex[n] : nullptr;
  }
  // The tool tip as the icon builds it while the mouse is over it.
  void BuildToolTip();

 private:
  void DrawLines(const SEntity* entity, const SRect& client);

  EntityId m_EntityId;
  EntityId m_TravelId;
  const SEntityType* m_pEntityType = nullptr;
  CW3Texture* m_pPicture = nullptr;
  CW3Texture* m_pHpTex = nullptr;
  CW3Texture* m_pHpBackTex = nullptr;
  CW3Texture* m_pManaTex = nullptr;
  CW3Texture* m_pManaBackTex = nullptr;
  CW3Texture* m_apRankTex[kInfoIconRankPictures] = {};
  CW3Texture* m_apCountTex[kInfoIconCountPictures] = {};
  CW3Texture* m_pBorderTex = nullptr;
  CW3Texture* m_pEndTex = nullptr;
  bool m_bAlternate = false;
  bool m_bHighlight = false;
  bool m_bEndMarker = false;
  float m_fProgress = 0;
  INT m_nRank = 0;
  INT m_nCount = 0;
  INT m_nGroupValue = 0;
};
