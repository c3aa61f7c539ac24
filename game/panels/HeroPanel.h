// The portrait button of one of the local player's heroes: the portrait
// with a hit-point line and a mana line, a red blink for two seconds after
// the hero was hurt, and a click that selects the hero (Shift adds it) or
// hands it to a click interceptor of the strip that holds the panel.
#pragma once

#include "game/panels/IconButton.h"
#include "world/math/WorldIds.h"

struct SEntity;

inline constexpr char HEROPANEL_LAYOUT[] = "Gui\\GameUi\\Hero.xml";
inline constexpr char HEROPANEL_HP[] = "gui\\InfoPanel\\IconLine_Hp.gtex";
inline constexpr char HEROPANEL_HP_BACK[] = "gui\\InfoPanel\\IconLine_HpBack.gtex";
inline constexpr char HEROPANEL_MANA[] = "gui\\InfoPanel\\IconLine_Mana.gtex";
inline constexpr char HEROPANEL_MANA_BACK[] = "gui\\InfoPanel\\IconLine_ManaBack.gtex";
// The blink: red at alpha 0x6F, for 60 frames after the hurt, on for the
// first 15 frames of every 30.
inline constexpr DWORD HEROPANEL_FLASH_COLOUR = 0x6FFF0000;
inline constexpr LONG HEROPANEL_FLASH_FRAMES = 60;
inline constexpr LONG HEROPANEL_BLINK_PERIOD = 30;
inline constexpr LONG HEROPANEL_BLINK_ON = 15;

// Asked first with every click on a hero panel: true takes the click.
class IHeroClickInterceptor {
 public:
  virtual ~IHeroClickInterceptor() = default;
  virtual bool OnHeroClick(SEntity* hero, bool rightButton) = 0;
};

class CHeroPanel : public CIconButton {
 public:
  // The hero must exist.
  CHeroPanel(const EntityId& heroId, CW3Texture* portrait);
  ~CHeroPanel() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;
  void OnClick(const SGuiMouseEvent& event) override;

  const EntityId& GetHeroId() const { return m_HeroId; }
  // The blink shows now (for the frame and the hero's last hurt).
  static bool IsFlashOn(LONG now, LONG hurt);

 private:
  void DrawLine(CW3Texture* line, CW3Texture* back, float fill);
  void DrawFlash(const SEntity& hero);

  EntityId m_HeroId;
  CW3Texture* m_pHpTex = nullptr;
  CW3Texture* m_pHpBackTex = nullptr;
  CW3Texture* m_pManaTex = nullptr;
  CW3Texture* m_pManaBackTex = nullptr;
  bool m_bDoubleClick = false;
};
