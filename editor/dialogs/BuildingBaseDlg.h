// The building-base editor (375), the modeless panel of the building-base
// tool: the building types in a tree (folders of their group, the
// building, its seasons and the four positions of each), the terrain kind
// of the chosen leaf, "Save" and "Close". Choosing a leaf hands its building
// and cells to the tool, which shows them on the test map and hands painted
// cells back. Keys on a leaf: Ctrl+C copies it, Ctrl+V pastes, Delete
// clears, Space fills it with the building's footprint. Closing rebuilds
// the game data's table from the leaves; "Save" also writes it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "editor/dialogs/BuildingBaseModel.h"
#include "editor/terrain/BuildingBase.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcTreeCtrl.h"

inline constexpr UINT kBuildingBaseDialog = 375;
inline constexpr int kBuildingBaseTree = 1899;
inline constexpr int kBuildingBaseHuman = 1889;
inline constexpr int kBuildingBaseHorde = 1890;
inline constexpr int kBuildingBaseDaravezaz = 1891;
inline constexpr int kBuildingBaseSave = 1894;
inline constexpr int kBuildingBaseClose = 1975;
// The state picture of a marked item (the green square).
inline constexpr int kBuildingBaseMarkedState = 1;

class CBuildingBaseDlg : public CDialog, public CEntityTreeDialog {
 public:
  CBuildingBaseDlg(int gridWidth, int gridHeight, int season, CWnd* parent);
  ~CBuildingBaseDlg() override;

  // CEntityTreeDialog
  bool Create() override;
  void Destroy() override;
  HWND Window() const override { return m_hWnd; }
  void StoreBase(const BYTE* mask, LONG width, LONG height) override { SetLeafCells(mask, width, height); }
  int BaseTerrainIndex() const override { return m_iTerrain; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  void SetLeafCells(const BYTE* cells, LONG width, LONG height);
  void ShowSelection(bool updateMarks, bool undo);
  void SetTerrain();
  // Rebuilds the game data's table from the leaves; with save also writes
  // "BuildingBase.xml" into the data folder (an error box when it cannot).
  void CollectAndSave(bool save);
  // The record of the selected tree item (0 for none).
  int SelectedRecord() const;
  HTREEITEM TreeItemOf(int record) const;
  // The state picture the tree shows for a record.
  int StateOf(int record) const;

  BuildingBaseModel m_Model;
  int m_iSeason;
  int m_iPosition = 0;
  int m_iTerrain = kBaseTerrainHuman;
  // Where "Save" writes (the game data's folder unless set).
  std::string m_strDataFolder;
  CTreeCtrl m_Tree;
  CImageList m_States;
  CButton m_Radios[3];

 protected:
  void OnHelp() {}
  void OnClose();
  void OnSave() { CollectAndSave(true); }
  void OnTerrainClicked() { SetTerrain(); }
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnTreeKeyDown(NMHDR* header, LRESULT* result);
  void OnDestroy();
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  void FillBuildingTree();
  void ShowMarks(int record);
  void MakeStatePictures();

  std::map<int, HTREEITEM> items_;
};

// The factory the building-base tool makes its panel with.
std::unique_ptr<CEntityTreeDialog> MakeBuildingBaseDialog(LONG width, LONG height, int terrainSet);
