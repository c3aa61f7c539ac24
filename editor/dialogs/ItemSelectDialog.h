// "Select weapon" (383): one weapon, sound, animation or icon of the game
// data picked from a tree sorted into folders by the items' paths. Enter
// and Escape act as OK and Cancel; a double click on an item that carries
// a value is OK. The caller reads the result of the dialog's mode (0:
// nothing, or a folder).
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcTreeCtrl.h"

struct SEntityType;
struct WeaponShell;

inline constexpr UINT kItemSelectDialog = 383;
inline constexpr int kItemSelectTree = 1979;
// Weapons whose flags hold this bit are never offered.
inline constexpr DWORD kWeaponHiddenFromEditor = 0x40000000u;

enum EItemSelectMode { kSelectWeapon = 0, kSelectSound = 1, kSelectAnimation = 2, kSelectIcon = 3 };

// A sound, an animation or an icon as the tree shows it: below the folders
// of its backslash-separated path, under its name (sounds; the others are
// the item of the path's last part), carrying its value.
struct SItemSelectEntry {
  std::string path;
  std::string name;
  LPARAM value = 0;
  bool custom = false;  // sounds: under "Custom", else "Built in"
};

class CItemSelectDialog : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CItemSelectDialog(int mode, LPARAM currentValue, CWnd* parent = nullptr);

  // Before DoModal: an entry at the root after all items (the players page
  // passes "Default" with -1).
  void SetExtraEntry(const char* text, LPARAM value);
  // The weapons' entity types (types 0 to 2 never count); without a call,
  // the game data's global table.
  void SetEntityTypes(SEntityType* types, int count) {
    m_pTypes = types;
    m_TypeCount = count;
    m_TypesGiven = true;
  }
  // The sounds, animations or icons of the game data.
  void SetEntries(std::vector<SItemSelectEntry> entries) { m_Entries = std::move(entries); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

  WeaponShell* GetWeapon() const { return reinterpret_cast<WeaponShell*>(m_Results[kSelectWeapon]); }
  LPARAM GetSound() const { return m_Results[kSelectSound]; }
  LPARAM GetAnimation() const { return m_Results[kSelectAnimation]; }
  LPARAM GetIcon() const { return m_Results[kSelectIcon]; }
  // The result of the dialog's mode (every mode above 3 counts as icons).
  LPARAM GetResult() const { return m_Results[ModeSlot()]; }
  CTreeCtrl& GetTree() { return m_Tree; }

 protected:
  void OnTreeDoubleClick(NMHDR* header, LRESULT* result);

 private:
  int ModeSlot() const { return m_Mode >= 0 && m_Mode <= 2 ? m_Mode : kSelectIcon; }
  HTREEITEM AddItem(HTREEITEM parent, const char* text, LPARAM value);
  HTREEITEM PathItem(HTREEITEM parent, const std::string& path);

  int m_Mode;
  LPARAM m_Current;
  bool m_HasExtra = false;
  std::string m_ExtraText;
  LPARAM m_ExtraValue = 0;
  LPARAM m_Results[4] = {0, 0, 0, 0};
  SEntityType* m_pTypes = nullptr;
  int m_TypeCount = 0;
  bool m_TypesGiven = false;
  SEntityType* TypeAt(int index);
  int TypeCount() const;
  std::vector<SItemSelectEntry> m_Entries;
  CTreeCtrl m_Tree;
};
