// The "Terrain statistic" dialog (389): how many vertices of the current
// map use each terrain type, largest count first; a click on the selected
// row (or a double click) moves the view to the type's next vertex, row by
// row, starting over after the last; "Replace" gives every vertex of the
// selected type the type chosen in the tree, which lists the map's types of
// the same group. The dialog changes the map at once; the replacing tool
// that runs it keeps or takes back the changes by its result.
#pragma once

#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/TerrainStatistic.h"
#include "editor/tools/TerrainReplace.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcTreeCtrl.h"

class CEditorView;
class CTerrainStatisticDlg;

inline constexpr UINT kTerrainStatisticDialog = 389;
inline constexpr int kTerrainStatisticList = 1996;
inline constexpr int kTerrainStatisticTree = 1997;
inline constexpr int kTerrainStatisticReplace = 1998;
// The list's columns.
inline constexpr int kTerrainStatisticNameColumn = 0;
inline constexpr int kTerrainStatisticCountColumn = 1;

class CTerrainStatisticCtrl : public CTreeListCtrl {
 public:
  CEditorView* m_pView = nullptr;
  CTerrainStatisticDlg* m_pDialog = nullptr;
  // The type being visited and the cursor of the walk.
  TerrainVertexVisit m_Visit;

  void OnSelectionChanged(TLitem* item) override;
  int CompareItems(TLitem* a, TLitem* b, int column) override;
  bool OnCellClick(TLitem* item, int row, int column, bool doubleClick) override;
};

class CTerrainStatisticDlg : public CDialog {
 public:
  // tool: the replacing tool whose marks show the visited type (may be
  // null: no marks).
  CTerrainStatisticDlg(CEditorView* view, CWnd* parent, CTerrainReplaceTool* tool = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The rows counted again (the marks cleared).
  void Fill();
  // The tree shows the candidates of the group (-1: none).
  void ShowCandidates(int group);
  void OnReplace();
  void OnHelp() {}

  // The type a row stands for (-1 for none) and the vertices it counted.
  static int RowType(const TLitem* item);
  DWORD RowCount(const TLitem* item) const;
  // The row of a type, or null.
  TLitem* FindRow(int type);
  // The view's camera on the vertex, then redrawn.
  void ShowVertex(LONG x, LONG y);
  // The view's marks of the type (null: none).
  void Highlight(const STerrain* type);
  const STerrain* TerrainOf(int type) const;
  CTerrain* Terrain() const;

  CEditorView* m_pView;
  CTerrainReplaceTool* m_pTool;
  CTerrainStatisticCtrl m_List;
  CTreeCtrl m_Tree;
  int m_iShownGroup = -1;
  std::vector<STerrainStatisticRow> m_Rows;

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
};

// The dialog as the replacing tool runs it.
class CTerrainStatisticRunner final : public CTerrainStatisticDialog {
 public:
  bool Run(CEditorView* view, CTerrainReplaceTool& tool) override;
};
CTerrainStatisticRunner& TerrainStatisticRunner();
