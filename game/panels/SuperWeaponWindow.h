// The strip "SuperWeaponWindow" at the top of the HUD: a row of hero
// panels, one per hero of the local player, and a row of super weapon
// buttons, one per kind of super weapon that the local player or an ally
// owns and one per launched super weapon still under way. A button shows
// its kind's icon darkened where it is not yet charged and the number of
// charged weapons; a click selects the holder and presses the weapon's
// command on the command card.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "game/panels/HeroPanel.h"
#include "gui/GuiWindow.h"
#include "world/math/WorldIds.h"

class CWeapon;

inline constexpr char SUPERWEAPON_LAYOUT[] = "Gui\\GameUi\\SuperWeaponButton.xml";
inline constexpr char SUPERWEAPON_SLOT[] = "Gui\\Ikons\\IdleButton.gtex";
// The darkening of the part not yet charged.
inline constexpr DWORD SUPERWEAPON_SHADE_COLOUR = 0x80000000;

class CSuperWeaponButton : public CIconButton {
 public:
  CSuperWeaponButton();
  ~CSuperWeaponButton() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;
  void OnClick(const SGuiMouseEvent& event) override;

  // With an icon: a launched super weapon (no weapon), the record's text
  // as tool tip; else the weapon with its shell's icon.
  void Set(CWeapon* weapon, CW3Texture* icon, const CXxxString* toolTipText);
  void SetReady(LONG n) { m_iReady = n; }
  void SetCharge(float charge) { m_fCharge = charge; }
  CWeapon* GetWeapon() const { return m_pWeapon; }
  LONG GetReady() const { return m_iReady; }
  float GetCharge() const { return m_fCharge; }
  // The height of the darkened part for an icon of the height.
  static INT ShadeHeight(INT iconHeight, float charge);

 private:
  // The holder's weapon of the shell, found again from these two.
  CWeapon* LiveWeapon();

  CWeapon* m_pWeapon = nullptr;
  EntityId m_HolderId;
  DWORD m_dwShellId = 0;
  LONG m_iReady = 0;
  float m_fCharge = 0.0f;
};

// One entry of the strip's list, rebuilt at every update.
struct SSuperWeaponEntry {
  CWeapon* pWeapon = nullptr;
  const CXxxString* pToolTipText = nullptr;
  // The kind of the weapon's shell; for a launched super weapon the object.
  const void* pLaunched = nullptr;
  LONG iKind = 0;
  LONG iReady = 0;
  float fCharge = 0.0f;
  bool bLaunched = false;
  bool bUsable = false;
  CW3Texture* pIcon = nullptr;
};

class CSuperWeaponWindow : public CGuiWindow {
 public:
  CSuperWeaponWindow();
  ~CSuperWeaponWindow() override;

  bool HitTest(const SPoint& point) override;

  void AddHero(const EntityId& heroId);
  void RemoveHero(const EntityId& heroId);
  void AddExistingHeroes();
  // Rebuilds the entries and the layout; the strip's new width.
  INT Update();

  std::vector<IHeroClickInterceptor*>& GetClickInterceptors() { return m_ClickInterceptors; }
  const std::vector<CHeroPanel*>& GetHeroPanels() const { return m_HeroPanels; }
  const std::vector<CSuperWeaponButton*>& GetButtons() const { return m_Buttons; }
  const std::vector<SSuperWeaponEntry>& GetEntries() const { return m_Entries; }

 private:
  void BuildEntries();

  std::vector<IHeroClickInterceptor*> m_ClickInterceptors;
  std::vector<SSuperWeaponEntry> m_Entries;
  CW3Texture* m_pSlotTex = nullptr;
  std::vector<CHeroPanel*> m_HeroPanels;
  std::vector<CSuperWeaponButton*> m_Buttons;
};
