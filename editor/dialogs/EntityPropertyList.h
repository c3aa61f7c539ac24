// The property list of the entity properties dialog: a tree list of two
// columns, "property" and "value", with one row per property of the units
// that pass the dialog's filters (EntityPropertyRows.h). Its editors write
// a chosen value straight into every passing unit; each unit is
// snapshotted before its first change so that the caller can record the
// change or restore it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/EntityPropertyRows.h"
#include "editor/dialogs/EntitySelectionModel.h"

class CMemoryStream;
struct CEntityAreaBox;
class CPlayerFilterList;
class CEntityFilterList;
struct SEntityEditorProps;

// What the list needs of the editor around it; the defaults reach the
// current document and world.
struct SEntityPropertyServices {
  // The unit's editor properties (null: none kept).
  std::function<SEntityEditorProps*(SEntity&)> props;
  // A new snapshot of the unit.
  std::function<CMemoryStream*(SEntity&)> snapshot;
  // The unit given to another player: its type becomes the same index of
  // that player's table; false when it cannot.
  std::function<bool(SEntity&, int owner)> changeOwner;
  // The unit's wall piece record (null: none).
  std::function<CEntityAreaBox*(SEntity&)> piece;
  // The unit's piece switched to a gate (0) or a wall (1), its type with
  // it; false when it cannot.
  std::function<bool(SEntity&, int gate)> switchPiece;
  // The colour table (names and 0x00RRGGBB values by index).
  std::vector<std::string> colourNames;
  std::vector<DWORD> colourValues;
  // The selected units of the scenario's other maps.
  EntitySelectionModel::OtherMapsWalk otherMaps;
};
SEntityPropertyServices DefaultEntityPropertyServices();

class CEntityPropertyList : public CTreeListCtrl {
 public:
  CEntityPropertyList(EntitySelectionModel& model, CPlayerFilterList* players, CEntityFilterList* entities,
                      SEntityPropertyServices services);
  ~CEntityPropertyList() override;

  // The image list of swatches and the two columns.
  void Setup();
  void BuildRows();

  // A value entered into a row as its editor hands it over (a list row:
  // "text:value"; a number row: the number).
  void TakeValue(TLitem* item, const char* text);
  const std::vector<SEntityPropertyRow>& Rows() const { return rows_; }
  TLitem* FindRow(int kind);
  const SEntityRowAggregates& Aggregates() const { return aggregates_; }
  // The swatch a colour row draws (-1: none).
  int SwatchOfRow(const TLitem* item) const;
  // The column widths every opening shares.
  static CXxxDArray<int>& SharedWidths();

  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override;
  void SetCellText(TLitem* item, int column, const char* text) override;
  void SortByColumn(int column) override;
  void DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column) override;

 private:
  SEntityPropertyValues ValuesOf(SEntityModelUnit& unit);
  void Store(SEntityModelUnit& unit, const SEntityPropertyValues& values);
  void Snapshot(SEntityModelUnit& unit);
  void ApplyNumber(int kind, float value, bool percent);
  void ApplyList(int kind, int value);
  void ChangeOwner(int owner);
  void RefreshHeight();
  DefineFile* TableOf(int kind);

  EntitySelectionModel& model_;
  CPlayerFilterList* players_;
  CEntityFilterList* entities_;
  SEntityPropertyServices services_;
  std::vector<std::string> playerNames_;
  DefineFile players_table_, gate_, state_, garrison_, vulnerable_, complete_, heightType_, colour_;
  std::vector<SEntityPropertyRow> rows_;
  SEntityRowAggregates aggregates_;
};
