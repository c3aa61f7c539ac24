// The "Entity properties" dialog (312): the player filter (1755) and the
// entity filter (1756) on the left choose which of the selected units the
// property list (1754) shows and edits. Changes go into the units at once;
// the unit tool that runs the dialog records them as one undo action after
// OK or restores the units from their snapshots after Cancel. A double
// click on the entity filter leaves exactly the filtered units selected and
// closes the dialog, asking "Apply changes?" first when anything changed.
#pragma once

#include <memory>
#include <vector>

#include "editor/dialogs/EntityPropertyList.h"
#include "editor/dialogs/EntitySelectionModel.h"
#include "editor/tools/UnitTool.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcListCtrl.h"

class CEntityPropertiesDlg;

inline constexpr UINT kEntityPropertiesDialog = 312;
inline constexpr int kEntityPropertyListId = 1754;
inline constexpr int kPlayerFilterListId = 1755;
inline constexpr int kEntityFilterListId = 1756;
inline constexpr char kApplyChangesQuestion[] = "Apply changes?";

class CPlayerFilterList : public CListCtrl {
 public:
  EntitySelectionModel* m_pModel = nullptr;
  CEntityFilterList* m_pEntities = nullptr;
  bool m_bFilling = false;

  // Every present slot, selected when player is -1 or the slot.
  void Fill(int player);

 protected:
  void OnItemChanged(NMHDR* header, LRESULT* result);
  XXX_DECLARE_MESSAGE_TABLE()
};

class CEntityFilterList : public CListCtrl {
 public:
  EntitySelectionModel* m_pModel = nullptr;
  CEntityPropertyList* m_pProperties = nullptr;
  CEntityPropertiesDlg* m_pDialog = nullptr;
  bool m_bFilling = false;

  // chosen: the types selected (null: all); the property rows rebuilt.
  void Fill(const std::vector<int>* chosen);

 protected:
  void OnItemChanged(NMHDR* header, LRESULT* result);
  void OnLButtonDblClk(UINT flags, CPoint point);
  XXX_DECLARE_MESSAGE_TABLE()
};

class CEntityPropertiesDlg : public CDialog {
 public:
  CEntityPropertiesDlg(EntitySelectionModel& model, CWnd* parent,
                       SEntityPropertyServices services = DefaultEntityPropertyServices());

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnHelp() {}
  // The double click's end: false when it keeps the dialog open.
  bool CloseOnDoubleClick();

  EntitySelectionModel& m_Model;
  CPlayerFilterList m_Players;
  CEntityFilterList m_Entities;
  CEntityPropertyList m_Properties;

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
};

// The dialog as the unit tool runs it.
class CEntityPropertiesRunner final : public IEntityPropertiesDialog {
 public:
  int Run(HWND owner, std::vector<SEntityPropertyItem>& items) override;
};
CEntityPropertiesRunner& EntityPropertiesRunner();
