// "Entity selector" (369): an entity type of the game data chosen from a
// tree of the editor's groups. Each listed type is a leaf below the
// folders of its group path; a double click on a leaf chooses it. The
// caller reads the chosen index (0: none) or the value text
// "Group\Path\Show_Name-<unique id>" ("ALL" for the extra item).
#pragma once

#include <string>

#include "editor/controls/TriggerTree.h"
#include "platform/mfc/MfcDialog.h"

struct SEntityType;

inline constexpr UINT kEntitySelectorDialog = 369;
inline constexpr int kEntitySelectorTree = 1836;
inline constexpr char kEntitySelectorAll[] = "ALL";

// A type's value text: group, backslash, show name, minus and the unique
// id in decimal, every space an underscore.
std::string EntityTypeValueText(const SEntityType& type);

class CEntityTreeSelectorDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CEntityTreeSelectorDlg(CWnd* parent = nullptr);

  // The entity types (0 to 2 are never listed); without a call, the game
  // data's global table.
  void SetEntityTypes(SEntityType* types, int count) {
    m_pTypes = types;
    m_TypeCount = count;
    m_TypesGiven = true;
  }
  // Before Run: the value text to preselect.
  void SetCurrentValue(const char* text) { m_CurrentValue = text != nullptr ? text : ""; }
  // Sets the flag and the current index, clears the chosen index, runs.
  INT_PTR Run(bool showAll, int currentIndex);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  int GetChosenIndex() const { return m_Chosen; }
  const std::string& GetResultText() const { return m_Result; }
  CTreeCtrlEx& GetTree() { return m_Tree; }

 protected:
  void OnTreeDoubleClick(NMHDR* header, LRESULT* result);

 private:
  CTreeCtrlEx m_Tree;
  SEntityType* m_pTypes = nullptr;
  int m_TypeCount = 0;
  bool m_TypesGiven = false;
  SEntityType* TypeAt(int index);
  int TypeCount() const;
  int m_Chosen = 0;
  int m_Current = 0;
  bool m_ShowAll = false;
  std::string m_CurrentValue;
  std::string m_Result;
  std::string m_Path;
};
