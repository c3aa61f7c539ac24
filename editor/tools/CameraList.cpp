/*
 * Keeps the scenario's list of named cameras and the palette rows that show it. Edits go through
 * an UndoRecording whose SCameraBlock holds the record's other state, and ApplyUndoData turns that
 * block into its own inverse each time it runs. Rows and records are tied by shown_, which maps a
 * row to an index in m_Cameras, so it has to be rebuilt by RefreshCameraList after the vector
 * changes. Record pointers lead straight into that vector and hold only until it is next changed.
 */
#include "editor/tools/CameraList.h"

#include <new>
#include <utility>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/TriggerTextsUndo.h"
#include "editor/tools/UndoRecording.h"
#include "editor/triggers/TriggerReferences.h"
#include "engine/camera/W3Camera.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CEditorDocument* CameraDocumentOf(CEditorView* view) { return view != nullptr ? view->GetDocument() : nullptr; }

// Gives 0 without a view or a map. AddCamera stamps this value on a new record and
// RefreshCameraList filters by it, so both must take it from here.
DWORD CameraMapIdOf(CEditorView* view) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr ? map->m_dwMapId : 0;
}

const char* CameraNameOf(const SScenarioCamera& camera) {
  return camera.strName.GetText() != nullptr ? camera.strName.GetText() : "";
}

// Looks through the cameras of every map, not just the shown ones, because triggers refer to a
// camera by name alone.
bool CameraNameFree(const CScenario& scenario, const std::string& name) {
  for (const SScenarioCamera& camera : scenario.m_Cameras)
    if (name == CameraNameOf(camera)) return false;
  return true;
}

// A block's record made in the document's memory.
SCameraBlock* CameraMakeBlock(void* data, ECameraOperation operation, const SScenarioCamera& camera, int index) {
  auto* block = static_cast<SCameraBlock*>(data);
  block->operation = operation;
  // The block's memory is raw, so the camera is built in place; a plain assignment would first let
  // go of a name that was never set. ReleaseUndoData runs the matching destructor.
  new (&block->camera) SScenarioCamera(camera);
  block->index = index;
  return block;
}

}  // namespace

std::string NewCameraName(const CScenario& scenario) {
  std::string name = kUnnamedCameraName;
  // The loop ends because the list is finite. With "Unnamed camera" and "Unnamed camera #2" taken,
  // the result is "Unnamed camera #1": gaps are filled first.
  for (int n = 1; !CameraNameFree(scenario, name); ++n) name = std::string(kUnnamedCameraName) + " #" + std::to_string(n);
  return name;
}

// Freed ids are used again: with 1, 2 and 4 taken the result is 3. The id 0 is never given out.
DWORD NewCameraId(const CScenario& scenario) {
  for (DWORD id = 1;; ++id) {
    bool used = false;
    for (const SScenarioCamera& camera : scenario.m_Cameras) used = used || camera.dwNumber == id;
    if (!used) return id;
  }
}

// Null when the palette has no sheet for 232 or its page does not exist; callers then work without
// rows.
HWND CCameraListTool::List() const {
  if (list != nullptr) return list;
  const int sheet = PaletteSheetIndex(232);
  HWND page = sheet >= 0 ? EditorPalette().m_ahSheets[sheet] : nullptr;
  return page != nullptr ? FindPaletteControl(page, kCameraListControl) : nullptr;
}

// Compares addresses, not contents, so the record must be the element inside m_Cameras. A copy of
// it gives -1, as does null.
int CCameraListTool::IndexOf(CEditorView* view, const SScenarioCamera* record) const {
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr || record == nullptr) return -1;
  for (std::size_t i = 0; i < document->m_Cameras.size(); ++i)
    if (&document->m_Cameras[i] == record) return static_cast<int>(i);
  return -1;
}

void CCameraListTool::InitPalette() {
  if (HWND rows = List()) SendMessageA(rows, LVM_DELETEALLITEMS, 0, 0);
  shown_.clear();
}

// Returns false even after acting on a button.
bool CCameraListTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                                LRESULT* /*result*/) {
  if (message != WM_COMMAND || view == nullptr) return false;
  if (LOWORD(wParam) == kCameraAddButton) AddCamera(view);
  if (LOWORD(wParam) == kCameraSetButton) StoreViewCamera(view);
  return false;
}

void CCameraListTool::Activate(CEditorView* /*view*/, bool active) {
  SetActiveEditBrush(nullptr);
  if (active) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// The rows depend on the view's map, so a change of view refills them. A null view leaves the old
// rows in place.
void CCameraListTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  if (view != nullptr) RefreshCameraList(view);
}

// Reads in the order ApplyCameraToView writes back: fRotX is the pitch, fRotY the yaw and fFourth
// the field of view. The two clamp calls act on the view's own camera before its values are read,
// so the view and the record agree.
void CCameraListTool::CaptureViewCamera(SScenarioCamera* record, CEditorView* view) {
  if (record == nullptr || view == nullptr) return;
  CW3Camera& camera = view->Camera();
  view->GetCameraPosition(&record->fX, &record->fY, &record->fZ);
  camera.ClampAngles();
  record->fRotX = camera.m_fPitch;
  record->fRotY = camera.m_fYaw;
  record->fDistance = camera.m_fDistance;
  camera.ClampFieldOfView();
  record->fFourth = camera.m_fFieldOfView;
}

void CCameraListTool::ApplyCameraToView(CEditorView* view, const SScenarioCamera* record) {
  if (record == nullptr || view == nullptr) return;
  CW3Camera& camera = view->Camera();
  camera.SetPosition(record->fX, record->fY, record->fZ);
  camera.SetAngles(record->fRotX, record->fRotY);
  camera.SetDistance(record->fDistance);
  camera.SetFieldOfView(record->fFourth);
  // The viewport follows after all the camera values are set, so the render sees the complete new
  // camera and no mixture with the old one.
  view->UpdateViewport();
  view->Render(true);
}

void CCameraListTool::AddCamera(CEditorView* view) {
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr) return;
  // The block is reserved before the document is touched; a refused or failed recording leaves the
  // list as it was.
  UndoRecording recording(document, this, kAddCameraAction);
  if (!recording.CanChange()) return;
  void* data = recording.AddBlock(static_cast<std::int32_t>(sizeof(SCameraBlock)));
  if (recording.Failed()) return;
  SScenarioCamera camera;
  // The name and id are chosen before the record joins the list, else it would collide with
  // itself.
  camera.strName = NewCameraName(*document).c_str();
  camera.dwNumber = NewCameraId(*document);
  camera.dwMapId = CameraMapIdOf(view);
  CaptureViewCamera(&camera, view);
  // Growing the vector can move its elements, so record pointers taken earlier must not be used
  // after this.
  document->m_Cameras.push_back(camera);
  // The block gets an empty camera, as there is no earlier state; undoing the addition copies the
  // real record into it before removing it.
  if (data != nullptr)
    CameraMakeBlock(data, kCameraAdded, SScenarioCamera(), static_cast<int>(document->m_Cameras.size()) - 1);
  recording.End();
  RefreshCameraList(view);
}

void CCameraListTool::StoreViewCamera(CEditorView* view) {
  SScenarioCamera* record = GetSelectedCamera(view);
  const int at = IndexOf(view, record);
  if (at < 0) return;
  UndoRecording recording(CameraDocumentOf(view), this, kSetCameraAction);
  if (!recording.CanChange()) return;
  void* data = recording.AddBlock(static_cast<std::int32_t>(sizeof(SCameraBlock)));
  if (recording.Failed()) return;
  // The old values must be copied before CaptureViewCamera overwrites the record.
  if (data != nullptr) CameraMakeBlock(data, kCameraChanged, *record, at);
  recording.End();
  CaptureViewCamera(record, view);
}

// The record must be an element of the document's list. False means the name was refused or the
// recording could not be made.
bool CCameraListTool::RenameCamera(CEditorView* view, const char* name, SScenarioCamera* record) {
  CEditorDocument* document = CameraDocumentOf(view);
  const int at = IndexOf(view, record);
  if (document == nullptr || at < 0 || name == nullptr) return false;
  const std::string accepted = TrimBlanks(SanitizeCameraName(name));
  // The record itself counts as a holder of its name, so renaming a camera to its present name is
  // refused too.
  if (accepted.empty() || !CameraNameFree(*document, accepted)) return false;
  UndoRecording recording(document, this, kRenameCameraAction);
  if (!recording.CanChange()) return false;
  void* data = recording.AddBlock(static_cast<std::int32_t>(sizeof(SCameraBlock)));
  if (recording.Failed()) return false;
  if (data != nullptr) CameraMakeBlock(data, kCameraRenamed, *record, at);
  // The texts are taken before RenameQuotedCamera rewrites them, since RecordTriggerTexts needs
  // the earlier state.
  const std::string texts = CurrentTriggerTexts();
  const std::string old = CameraNameOf(*record);
  if (ITriggerReferences* references = TriggerReferences()) references->RenameQuotedCamera(old, accepted);
  if (!RecordTriggerTexts(recording, texts)) return false;
  recording.End();
  record->strName = accepted.c_str();
  return true;
}

void CCameraListTool::DeleteCamera(CEditorView* view, int index) {
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr || index < 0 || index >= static_cast<int>(document->m_Cameras.size())) return;
  UndoRecording recording(document, this, kDeleteCameraAction);
  if (!recording.CanChange()) return;
  void* data = recording.AddBlock(static_cast<std::int32_t>(sizeof(SCameraBlock)));
  if (recording.Failed()) return;
  // The record is copied while it still exists; RemoveCamera erases it below.
  if (data != nullptr) CameraMakeBlock(data, kCameraDeleted, document->m_Cameras[index], index);
  const std::string texts = CurrentTriggerTexts();
  RemoveCamera(view, index, true);
  if (!RecordTriggerTexts(recording, texts)) {
    RefreshCameraList(view);
    return;
  }
  recording.End();
}

void CCameraListTool::DeleteSelectedCamera(CEditorView* view) { DeleteCamera(view, IndexOf(view, GetSelectedCamera(view))); }

// Shared by deletion and by undoing an addition. Without refresh, shown_ still holds the old
// indices, so the caller must call RefreshCameraList itself, as ApplyUndoData does.
void CCameraListTool::RemoveCamera(CEditorView* view, int index, bool refresh) {
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr || index < 0 || index >= static_cast<int>(document->m_Cameras.size())) return;
  if (ITriggerReferences* references = TriggerReferences())
    references->RenameQuotedCamera(CameraNameOf(document->m_Cameras[index]), kDeletedCameraName);
  // The quoted name was read from this record, so the trigger texts have to be rewritten before it
  // is erased. Later cameras move down by one index.
  document->m_Cameras.erase(document->m_Cameras.begin() + index);
  if (refresh) RefreshCameraList(view);
}

// Refilling drops the row selection. Even without a list control shown_ is filled, so rows can
// still be resolved.
void CCameraListTool::RefreshCameraList(CEditorView* view) {
  HWND rows = List();
  if (rows != nullptr) SendMessageA(rows, LVM_DELETEALLITEMS, 0, 0);
  shown_.clear();
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr) return;
  const DWORD mapId = CameraMapIdOf(view);
  for (std::size_t i = 0; i < document->m_Cameras.size(); ++i) {
    if (document->m_Cameras[i].dwMapId != mapId) continue;
    const int row = static_cast<int>(shown_.size());
    // Row and index drift apart once another map's camera is skipped: for map ids 7, 3, 7 and a
    // view on 7, shown_ becomes 0, 2, and row 1 is camera 2.
    shown_.push_back(static_cast<int>(i));
    if (rows == nullptr) continue;
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<char*>(CameraNameOf(document->m_Cameras[i]));
    SendMessageA(rows, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

SScenarioCamera* CCameraListTool::ShownCamera(CEditorView* view, int row) {
  CEditorDocument* document = CameraDocumentOf(view);
  if (document == nullptr || row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
  const int at = shown_[row];
  // The index is checked again because shown_ may be older than the vector, which can have shrunk
  // since the last refresh.
  return at < static_cast<int>(document->m_Cameras.size()) ? &document->m_Cameras[at] : nullptr;
}

SScenarioCamera* CCameraListTool::GetSelectedCamera(CEditorView* view) {
  HWND rows = List();
  if (rows == nullptr) return nullptr;
  // Starting at -1 searches from the first row. With nothing selected the message returns -1,
  // which ShownCamera turns into null.
  const auto row = static_cast<int>(SendMessageA(rows, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return ShownCamera(view, row);
}

// One block serves undo and redo in turn. An addition becomes a deletion and back, while a change
// or rename swaps the record with the block, so a second call restores the first state.
bool CCameraListTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int /*mode*/) {
  CEditorDocument* document = CameraDocumentOf(view);
  if (data == nullptr || document == nullptr) return true;
  auto* block = static_cast<SCameraBlock*>(data);
  auto& cameras = document->m_Cameras;
  const bool inRange = block->index >= 0 && block->index < static_cast<int>(cameras.size());
  switch (block->operation) {
    case kCameraDeleted:
      // An index at the end is normal here: a camera added as index 3 and undone leaves three
      // records, so redo appends it at 3 again.
      if (block->index < 0 || block->index >= static_cast<int>(cameras.size()))
        cameras.push_back(block->camera);
      else
        cameras.insert(cameras.begin() + block->index, block->camera);
      block->operation = kCameraAdded;
      break;
    case kCameraChanged:
    case kCameraRenamed:
      if (inRange) std::swap(block->camera, cameras[block->index]);
      break;
    case kCameraAdded:
      if (inRange) {
        // Copied now, not when the camera was added, so redo brings back the record as it stood
        // just before its removal.
        block->camera = cameras[block->index];
        RemoveCamera(view, block->index, false);
        block->operation = kCameraDeleted;
      }
      break;
    default:
      break;
  }
  RefreshCameraList(view);
  return true;
}

// Ends only the camera's lifetime, letting go of its name; the memory itself was handed out by the
// recording and is not freed here.
void CCameraListTool::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  if (data != nullptr) static_cast<SCameraBlock*>(data)->camera.~SScenarioCamera();
}

CCameraListTool& CameraListTool() {
  static CCameraListTool tool;
  return tool;
}
