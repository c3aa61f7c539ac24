// The right-hand list of the tech tree page: one entity type as rows of
// name and value over the tech-tree record. Per-player values are shown and
// written for the players being edited; the shared properties (name,
// "Force load dynamic", requirements, weapons with their effect rows) only
// while every listable player is selected. Values that differ from their
// default, or are mixed across the players, are dark red; shared rows that
// cannot be edited at the moment are grey; the info text gives the default
// or the reason.
//
// The selection dialogs (weapons, sounds, animations, icons, entity types)
// and the game data's name tables are reached through a chooser the page
// hands in; without one every dialog counts as cancelled.
#pragma once

#include <string>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/TechTreeData.h"

class CSpellEffectKind;
struct SSpellEffectField;
struct SVisualItem;
struct SEntityCommandButton;

// Row kinds of the list (the per-player values use their property ids).
enum EEntityTypeRow : int {
  kTypeRowEffect = 0,
  kTypeRowName = 27,
  kTypeRowForceLoadDynamic = 42,
  kTypeRowRequires = 43,
  kTypeRowRequirement = 44,
  kTypeRowWeapons = 45,
  kTypeRowWeapon = 46,
  kTypeRowTooltip = 47,
  kTypeRowRange = 48,
  kTypeRowMinimumRange = 49,
  kTypeRowBreakMedia = 50,
  kTypeRowAutoTarget = 51,
  kTypeRowReloadTime = 52,
  kTypeRowAttackTime = 53,
  kTypeRowLaunchTime = 54,
  kTypeRowShotAngle = 55,
  kTypeRowMana = 56,
  kTypeRowGoldCost = 57,
  kTypeRowWoodCost = 58,
  kTypeRowGemCost = 59,
  kTypeRowLaunchSound = 60,
  kTypeRowHitSound = 61,
  kTypeRowIcon = 62,
  kTypeRowIconPosition = 63,
  kTypeRowAnimations = 64,
  kTypeRowAnimation = 65,
  kTypeRowAction = 66,
  kTypeRowEffectInt = 68,
  kTypeRowEffectFloat = 69,
  kTypeRowDamageType = 70,
  kTypeRowEntityType = 71,
  kTypeRowEffectMedia = 72,
  kTypeRowLocation = 73,
  kTypeRowRelation = 74,
  kTypeRowAffected = 75,
};

// Colours of the rows' texts (COLORREF).
inline constexpr COLORREF kTypeRowChanged = 0x000080;
inline constexpr COLORREF kTypeRowDisabled = 0x808080;
// The check pictures: bitmap 304, an empty and a ticked box of 14 x 14.
inline constexpr UINT kCheckPicturesBitmap = 304;
inline constexpr WORD kCheckEmpty = 1;
inline constexpr WORD kCheckTicked = 2;
// The only command of the context menus but the weapon's.
inline constexpr UINT kTypeListResetCommand = 1;
inline constexpr UINT kTypeListChangeWeaponCommand = 2;
// An effect chain is shown to this depth.
inline constexpr int kEffectRowMaxDepth = 64;

inline constexpr char kSelectAllPlayersText[] = "Select all players to edit.";

class IEntityTypeListChooser {
 public:
  virtual ~IEntityTypeListChooser() = default;
  // Each starts from the current value and answers false when cancelled.
  virtual bool ChooseWeapon(const WeaponShell* current, const WeaponShell** chosen) = 0;
  virtual bool ChooseSound(DWORD current, DWORD* chosen) = 0;
  virtual bool ChooseAnimation(const SVisualItem* current, const SVisualItem** chosen) = 0;
  virtual bool ChooseIcon(const SEntityCommandButton* current, const SEntityCommandButton** chosen) = 0;
  virtual bool ChooseEntityType(int currentIndex, int* chosenIndex) = 0;
  // Names from the game data's tables ("" when unknown).
  virtual std::string GetSoundName(DWORD id) = 0;
  virtual std::string GetIconName(const SEntityCommandButton* icon) = 0;
  virtual std::string GetIconInfo(const SEntityCommandButton* icon) = 0;
  virtual std::string GetAnimationName(const SVisualItem* item) = 0;
  virtual std::string GetAnimationInfo(const SVisualItem* item) = 0;
  // The damage types as (name, identifier) in table order.
  virtual void GetDamageTypes(DefineFile& list) = 0;
};

class CEntityTypePropertyList : public CTreeListCtrl {
 public:
  // raceList: the page's race and unit list, redrawn when a name changes
  // (may be null).
  CEntityTypePropertyList(CWnd* raceList, CTechTreeData* data);
  ~CEntityTypePropertyList() override;

  void SetChooser(IEntityTypeListChooser* chooser) { m_pChooser = chooser; }
  // Pictures, columns "property" and "value", the value lists.
  void InitPropertyList();
  void ShowType(int index);
  int GetShownType() const { return m_iType; }
  void RefreshAll();
  void RefreshRow(int kind);
  const DefineFile& ValueList(int which) const { return m_aLists[which]; }

  // The row operations the keys, the menus and the editors run (for the
  // page and the tests).
  void ChangeWeapon(TLitem* row);
  void ResetWeapon(TLitem* row);
  void DeleteWeapon(TLitem* row);
  void ResetWeapons(TLitem* group);
  void ChooseSound(TLitem* row);
  void ChooseIcon(TLitem* row);
  void ChooseAnimation(TLitem* row);
  void DeleteAnimation(TLitem* row);
  void ChooseRequirement(TLitem* row);
  // The context menu's command on a row (Reset or Change weapon).
  void RunRowCommand(TLitem* row, UINT command);
  // The Delete and Space keys on the focused row.
  void DeleteKey(TLitem* row);
  void SpaceKey(TLitem* row);

  // Customisation points.
  void SortByColumn(int column) override;
  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override;
  void SetCellText(TLitem* item, int column, const char* text) override;
  bool OnImageClick(TLitem* item, int row, int column) override;
  void OnContextMenu(TLitem* item, int x, int y) override;
  const char* GetToolTipText(TLitem* item, int column) override;

 protected:
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  SEntityType* ShownType() const;
  bool AllSelected() const { return m_pData != nullptr && m_pData->AllSelected(); }
  COLORREF Normal() { return GetTextColorOfControl(); }
  void Colour(TLitem* row, COLORREF colour);
  TLitem* AddRow(TLitem* parent, const char* text, int kind, void* value = nullptr);
  void BuildTypeRows();
  void ShowName(TLitem* row);
  void ShowValue(TLitem* row);
  void ShowForceLoadDynamic(TLitem* row);
  void ShowRequirements(TLitem* group);
  void ColourRequirements(TLitem* group);
  void ShowWeapons(TLitem* group);
  TLitem* ShowWeapon(TLitem* group, SWeaponOverride* record, bool addToSet, TLitem* existing);
  void ShowWeaponRows(TLitem* row, SWeaponOverride& record);
  void ShowEffect(TLitem* parent, CSpellEffectKind* effect, int depth);
  void ColourWeapon(TLitem* row);
  void ColourWeapons(TLitem* group);
  TLitem* WeaponRowOf(TLitem* row) const;
  SWeaponOverride* RecordOf(TLitem* row) const;
  void Redraw();
  void CommitWeaponField(TLitem* item, const char* text);

  CWnd* m_pRaceList;
  CTechTreeData* m_pData;
  int m_iType = -1;
  IEntityTypeListChooser* m_pChooser = nullptr;
  // media, auto target, icon position, effect media, location, relation,
  // affected; then the "No"/"Yes" list and the damage types.
  DefineFile m_aLists[9];
  // The defaults the per-player rows point to.
  float m_afDefaults[kTechLastProperty - kTechFirstProperty + 1] = {};
  bool m_bLoggedDeepChain = false;
  bool m_bShowingWeapons = false;
};

// The indexes of the value lists.
inline constexpr int kTypeListMedia = 0;
inline constexpr int kTypeListAutoTarget = 1;
inline constexpr int kTypeListIconPosition = 2;
inline constexpr int kTypeListEffectMedia = 3;
inline constexpr int kTypeListLocation = 4;
inline constexpr int kTypeListRelation = 5;
inline constexpr int kTypeListAffected = 6;
inline constexpr int kTypeListNoYes = 7;
inline constexpr int kTypeListDamageTypes = 8;

// The row text of a per-player property ("max. hp" ...); null for another id.
const char* TechPropertyText(int property);
