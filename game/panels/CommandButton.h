// A button of the HUD's command card: a plain order, an ability (a weapon
// of the selected units), a building to build, a unit to produce, or the
// automatic repair switch. The button decides how it looks (enabled or not
// from the active subgroup's weapons, mana, stock and conditions; the
// cooldown shade; the stock count; the autocast marker), builds its tool
// tip with the bound hotkey, switches automatic casting or repair on a
// right click and may fire on the press of the left button.
#pragma once

#include "core/containers/XxxString.h"
#include "game/panels/IconButton.h"
#include "gamedata/entities/ShellArchive.h"
#include "world/math/WorldIds.h"

class CWeapon;
struct SEntity;
struct SEntityType;
struct SProducible;

enum ECommandButtonKind : LONG {
  COMMANDBUTTON_ORDER = 0,
  COMMANDBUTTON_ABILITY = 1,
  COMMANDBUTTON_BUILD = 2,
  COMMANDBUTTON_PRODUCE = 3,
  COMMANDBUTTON_AUTOREPAIR = 4,
};

// The count pictures 1 to 9 of a stock ("...numico1.gtex" to "numico9").
inline constexpr char COMMANDBUTTON_COUNT_PREFIX[] = "Gui\\Ikons\\Overlay\\numico";
inline constexpr int COMMANDBUTTON_COUNT_PICTURES = 9;
// The cooldown shade and its inset.
inline constexpr DWORD COMMANDBUTTON_SHADE_COLOUR = 0x80000000;
inline constexpr INT COMMANDBUTTON_SHADE_INSET = 2;
// An ability whose reload is longer stays disabled until a caster is ready.
inline constexpr float COMMANDBUTTON_LONG_RELOAD_MS = 5000.0f;
// Weapon shells that need their owner's vision player to hold a type.
inline constexpr DWORD COMMANDBUTTON_SHELL_NEEDS_61 = 260800616;
inline constexpr DWORD COMMANDBUTTON_SHELL_NEEDS_53_A = 6610471;
inline constexpr DWORD COMMANDBUTTON_SHELL_NEEDS_53_B = 6610475;

class CCommandButton : public CIconButton {
 public:
  CCommandButton(const char* name, const SRect& rect, CW3Font* font = nullptr, CW3Texture* icon = nullptr);
  ~CCommandButton() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;
  // Only the button's own state: a disabled-looking button still gets the
  // mouse (its tool tip and its right click).
  void SetDisabled(bool disabled) override;

  void SetAbility(SEntity* entity, BYTE weaponSlot);
  void SetBuild(SEntity* entity, const SEntityType* type);
  void SetProduce(SEntity* producer, const SEntityType* type);
  void SetAutoRepair(SEntity* entity);
  void UpdateAbilityState(LONG mana);
  void UpdateBuildState();
  void UpdateProduceState();
  void UpdateAutoRepairState();

  bool IsAbility() const { return m_eKind == COMMANDBUTTON_ABILITY; }
  bool IsBuild() const { return m_eKind == COMMANDBUTTON_BUILD; }
  bool IsProduce() const { return m_eKind == COMMANDBUTTON_PRODUCE; }
  bool IsAutoRepair() const { return m_eKind == COMMANDBUTTON_AUTOREPAIR; }
  bool IsAutocastable() const;
  bool IsAutocastOn() const;

  // The tool tip as the button would set it now.
  std::string BuildToolTip();
  // The number of casters an ability needs (0: any).
  static LONG CastersNeeded(DWORD typeUniqueId, DWORD weaponSlot);
  // The weapon's reload as the button judges it: the shell's reload over
  // the attack-speed figure + 1 (9999 for a figure of -1 or less).
  static float AbilityReloadTime(const CWeapon* weapon);

  LONG GetKind() const { return m_eKind; }
  bool GetOwnDisabled() const { return m_bDisabled; }
  bool GetMixed() const { return m_bMixed; }
  bool GetEnoughMana() const { return m_bEnoughMana; }
  bool GetReady() const { return m_bReady; }
  bool GetAutoRepairOn() const { return m_bAutoRepairOn; }
  bool GetAutoRepairMixed() const { return m_bAutoRepairMixed; }
  BYTE GetOwner() const { return m_nOwner; }
  CWeapon* GetWeapon() const { return m_pWeapon; }
  SProducible* GetStockEntry() const { return m_pStockEntry; }
  const EntityId& GetEntityId() const { return m_EntityId; }
  void SetCommand(const char* command) { m_strCommand = command; }
  const CXxxString& GetCommand() const { return m_strCommand; }
  void SetOwnToolTip(const char* text) { m_strToolTip = text; }
  CW3Texture* GetCountPicture(int n) const;

 protected:
  LONG m_eKind = COMMANDBUTTON_ORDER;
  SProducible* m_pStockEntry = nullptr;
  SEntityTypeRef m_TypeRef;
  EntityId m_EntityId;
  CWeapon* m_pWeapon = nullptr;
  BYTE m_nOwner = 255;
  bool m_bMixed = false;
  bool m_bEnoughMana = true;
  bool m_bReady = false;
  bool m_bDisabled = false;
  bool m_bAutoRepairOn = false;
  bool m_bAutoRepairMixed = false;
  CXxxString m_strCommand;
  CXxxString m_strToolTip;
  CW3Texture* m_apCountTex[COMMANDBUTTON_COUNT_PICTURES] = {};
  // The ability's weapon-shell id, by which m_pWeapon is found again.
  DWORD m_dwWeaponShellId = 0;

 private:
  // An ability's weapon as the unit has it now (null: the unit or the
  // weapon has gone); none for the other kinds.
  CWeapon* RefreshWeapon();
  const SEntityType* ResolvedType() const;
  void DrawShade(float fraction);
};
