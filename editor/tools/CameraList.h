// The camera list tool (button 1153 in the "Camera" group of the lights and
// cameras page): named camera settings of the scenario, which triggers name
// in double quotes. "Add" keeps the view's camera as a new entry ("Unnamed
// camera", then " #1", " #2", ...; the smallest free id), "Set" stores the
// view's camera into the selected entry, a row's label edit renames it, the
// Delete key removes it and a click on a row puts the view's camera there.
// The list shows the cameras of the view's map; names and ids are unique in
// the whole scenario. Every change is one undo action, which also gives back
// the trigger texts a rename or a deletion rewrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"

class CEditorView;
class CW3Camera;

inline constexpr int kCameraListButton = 1153;
inline constexpr int kCameraListControl = 1884;
inline constexpr int kCameraAddButton = 1435;
inline constexpr int kCameraSetButton = 1436;
inline constexpr char kUnnamedCameraName[] = "Unnamed camera";
inline constexpr char kAddCameraAction[] = "Adding camera";
inline constexpr char kSetCameraAction[] = "Camera property changing";
inline constexpr char kRenameCameraAction[] = "Camera renaming";
inline constexpr char kDeleteCameraAction[] = "Camera deleting";

enum ECameraOperation : std::int32_t {
  kCameraDeleted = 0,
  kCameraChanged = 1,
  kCameraRenamed = 2,
  kCameraAdded = 3
};

// The undo block (in memory only): the record holds a reference to its name,
// let go by ReleaseUndoData.
struct SCameraBlock {
  std::int32_t operation;
  SScenarioCamera camera;
  std::int32_t index;
};

// "Unnamed camera", with " #1", " #2", ... while a camera of the scenario
// has that name (compared with case).
std::string NewCameraName(const CScenario& scenario);
// The smallest id from 1 that no camera of the scenario has.
DWORD NewCameraId(const CScenario& scenario);

class CCameraListTool final : public CEditTool {
 public:
  CCameraListTool() {
    commandId = kCameraListButton;
    flags = kEditToolPalette;
  }

  void InitPalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void Activate(CEditorView* view, bool active) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;

  void AddCamera(CEditorView* view);
  void StoreViewCamera(CEditorView* view);
  bool RenameCamera(CEditorView* view, const char* name, SScenarioCamera* record);
  void DeleteCamera(CEditorView* view, int index);
  // The selected row's camera deleted (nothing without one).
  void DeleteSelectedCamera(CEditorView* view);
  void RemoveCamera(CEditorView* view, int index, bool refresh);
  void ApplyCameraToView(CEditorView* view, const SScenarioCamera* record);
  static void CaptureViewCamera(SScenarioCamera* record, CEditorView* view);
  void RefreshCameraList(CEditorView* view);
  SScenarioCamera* GetSelectedCamera(CEditorView* view);
  // The camera of a list row (null when the row is not shown).
  SScenarioCamera* ShownCamera(CEditorView* view, int row);
  const std::vector<int>& ShownCameras() const { return shown_; }

  // The list the tool fills (null: the lights and cameras page's list).
  HWND list = nullptr;

 private:
  HWND List() const;
  int IndexOf(CEditorView* view, const SScenarioCamera* record) const;
  std::vector<int> shown_;
};
CCameraListTool& CameraListTool();
