// The terrain statistic command (menu 40020, palette 1339): while the
// statistic dialog runs, the replacing tool is current and marks the
// vertices whose records use the texture the dialog picked; the dialog
// changes the terrain itself, and afterwards the tool records what changed
// as "Terrain replacing" (the dialog's OK) or puts the old textures back
// (its Cancel).
//
// Undo block: the whole map's saved texture area (CTerrain::SaveArea: the
// rectangle, then the records column by column); a replay exchanges it
// with the terrain's.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/tools/BrushWeights.h"
#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"

struct STerrain;

inline constexpr int kTerrainReplaceButton = 1339;
inline constexpr int kTerrainStatisticCommand = 40020;
inline constexpr char kTerrainReplaceActionName[] = "Terrain replacing";

class CTerrainReplaceTool;

// The statistic dialog as the replacing tool runs it: modal; it may change
// the view's terrain and call SetPreview; true for OK, false for Cancel.
class CTerrainStatisticDialog {
 public:
  virtual bool Run(CEditorView* view, CTerrainReplaceTool& tool) = 0;

 protected:
  ~CTerrainStatisticDialog() = default;
};
// The dialog the command runs (null: none yet, the command then changes
// nothing).
void SetTerrainStatisticDialog(CTerrainStatisticDialog* dialog);

class CTerrainReplaceTool final : public CEditTool {
 public:
  CTerrainReplaceTool() {
    commandId = kTerrainReplaceButton;
    flags = kEditToolPalette;
  }
  void Shutdown() override;
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;

  // The marks of the vertices whose records list the texture (none: no
  // marks); shown until the dialog ends.
  void SetPreview(CEditorView* view, const STerrain* texture);
  const BrushWeightMap& PreviewMap() const { return preview_; }
  bool PreviewOn() const { return previewOn_; }
  // The command: the dialog run, its changes recorded or undone; the tool
  // current before is current again afterwards.
  void Run(CEditorView* view);

 private:
  BrushWeightMap preview_;
  bool previewOn_ = false;
};
CTerrainReplaceTool& TerrainReplaceTool();
