// The view's camera modes and limits, its per-map camera records and the
// switching, reordering and deleting of maps.
#include <algorithm>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "engine/world/WorldRenderer.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

// Switches the view's camera between a narrow and a free range of movement, and keeps a list of
// per-map records holding position, visible range and viewport. map_ is the map on show, and its
// record goes stale while the camera moves, until SelectMap writes the live state back before
// loading another record. The order of records_ matters beyond this list: the map combo uses a
// record's index as its item index, and SyncMapRecords and DeleteMap keep the maps' m_pNextMap
// links in line with it. Methods that change the list therefore refill the combo or leave that to
// their caller.
void CEditorView::SetCameraMode(bool free, bool restore) {
  CW3Camera& camera = camera_;
  if (!free) {
    // The current lens is stored before the narrow limits go in. Clamping against those first
    // would cut a free pitch of 85 to 70, and a later restore could not bring it back.
    camera.ClampFieldOfView();
    savedFree_[0] = camera.m_fFieldOfView;
    camera.ClampAngles();
    savedFree_[1] = camera.m_fPitch;
    savedFree_[2] = camera.m_fYaw;
    camera.ClampPosition();
    savedFree_[3] = camera.m_fDistance;
    if (!camera.m_bLocked) {
      camera.m_fPitchMin = 33.0f;
      camera.m_fPitchMax = 70.0f;
      camera.m_fYawMin = -30.0f;
      camera.m_fYawMax = 30.0f;
      camera.m_fDistanceMin = 22.0f;
      camera.m_fDistanceMax = 28.0f;
      camera.m_fFieldOfViewMin = 16.0f;
      camera.m_fFieldOfViewMax = 32.0f;
    }
    camera.SetAngles(55.0f, 0.0f);
    camera.SetFieldOfView(32.0f);
    camera.SetDistance(26.0f);
  } else {
    if (!camera.m_bLocked) {
      camera.m_fPitchMin = -90.0f;
      camera.m_fPitchMax = 90.0f;
      camera.m_fYawMin = -180.0f;
      camera.m_fYawMax = 180.0f;
      camera.m_fDistanceMin = 13.0f;
      camera.m_fDistanceMax = 110.0f;
      camera.m_fFieldOfViewMin = 1.0f;
      camera.m_fFieldOfViewMax = 90.0f;
    }
    camera.SetAngles(g_EditorFreeCamera.angle, 0.0f);
    camera.SetFieldOfView(g_EditorFreeCamera.perspective);
    camera.SetDistance(g_EditorFreeCamera.zoom);
    // The configured defaults are applied first and then overridden. savedFree_ holds field of
    // view, pitch, yaw and distance, in that order, from the last switch to the narrow mode.
    if (restore) {
      camera.SetFieldOfView(savedFree_[0]);
      camera.SetAngles(savedFree_[1], savedFree_[2]);
      camera.SetDistance(savedFree_[3]);
    }
  }
  camera.SetClipPlanes(1.0f, 150.0f);
  camera.SetViewDistance(150.0f);
  if (!camera.m_bLocked) camera.m_bLimitsEnabled = TRUE;
  // ApplyCameraBounds branches on m_bFree, so the flag has to be set before that call.
  camera.m_bFree = free ? 1 : 0;
  ApplyCameraBounds();
  UpdateViewport();
}

void CEditorView::ApplyCameraBounds() {
  // A locked camera keeps whatever target bounds it already has.
  if (map_ == nullptr || camera_.m_bLocked) return;
  if (camera_.m_bFree == 0) {
    map_->WriteCameraLimits(&camera_);
    return;
  }
  // In free mode the target may roam the whole map: 64 by 96 cells give x from 0 to 64 and z from
  // 0 to 96.
  camera_.m_vTargetMin.x = 0.0f;
  camera_.m_vTargetMax.x = static_cast<float>(map_->m_iWidth);
  camera_.m_vTargetMin.z = 0.0f;
  camera_.m_vTargetMax.z = static_cast<float>(map_->m_iHeight);
}

void CEditorView::GetCameraPosition(float* x, float* y, float* z) {
  // Reading the position first clamps the live camera, so this call can move it.
  camera_.ClampPosition();
  *x = camera_.m_vTarget.x;
  *y = camera_.m_vTarget.y;
  *z = camera_.m_vTarget.z;
}

void CEditorView::SetCameraPosition(float x, float y, float z) { camera_.SetPosition(x, y, z); }

// Writes map, position, visible range and viewport. The record's words are not touched and keep
// what they held.
void CEditorView::SaveCameraRecord(SViewCameraRecord* record) {
  record->map = map_;
  GetCameraPosition(&record->position[0], &record->position[1], &record->position[2]);
  std::memcpy(record->visible, visible_, sizeof(visible_));
  record->viewport = viewport_;
}

// Leaves map_ alone; SelectMap sets it from the same record before calling this.
void CEditorView::RestoreCameraRecord(const SViewCameraRecord& record) {
  SetCameraPosition(record.position[0], record.position[1], record.position[2]);
  std::memcpy(visible_, record.visible, sizeof(visible_));
  viewport_ = record.viewport;
}

// The new record borrows the visible range and viewport of the live view, then gets its own map
// and a position at the map's centre. A 64 by 96 map starts at (32, 0, 48), a null map at the
// origin. An index outside the list, such as -1, appends.
void CEditorView::AddMapRecord(int index, CMap* map) {
  SViewCameraRecord record;
  SaveCameraRecord(&record);
  record.map = map;
  record.position[0] = map != nullptr ? static_cast<float>(map->m_iWidth) * 0.5f : 0.0f;
  record.position[1] = 0.0f;
  record.position[2] = map != nullptr ? static_cast<float>(map->m_iHeight) * 0.5f : 0.0f;
  if (index < 0 || index >= static_cast<int>(records_.size()))
    records_.push_back(record);
  else
    records_.insert(records_.begin() + index, record);
}

// The first match wins, and a null map matches a record that holds null. Callers must check for -1
// before using the result as an index.
int CEditorView::FindMapRecord(const CMap* map) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i].map == map) return static_cast<int>(i);
  return -1;
}

void CEditorView::OrderMapRecords(const std::vector<CMap*>& order) {
  std::vector<SViewCameraRecord> sorted;
  sorted.reserve(records_.size());
  // Listed maps come first, in the given order, and maps without a record are passed over. Records
  // the order doesn't mention follow in their old sequence: A, B, C ordered by C, A becomes C, A,
  // B.
  for (CMap* map : order)
    if (const int at = FindMapRecord(map); at >= 0) sorted.push_back(records_[static_cast<std::size_t>(at)]);
  for (const SViewCameraRecord& record : records_)
    if (std::find(order.begin(), order.end(), record.map) == order.end()) sorted.push_back(record);
  records_.swap(sorted);
}

bool CEditorView::SelectMap(int index, bool saveCurrent, bool force, bool shareCamera) {
  // An index without a record is refused rather than read past the list.
  if (index < 0 || index >= static_cast<int>(records_.size())) return false;
  if (saveCurrent) {
    const int current = FindMapRecord(map_);
    // Choosing the map already on show ends here without a redraw unless force is set. This
    // shortcut applies only when saveCurrent is true.
    if (!force && current == index) return true;
    if (current >= 0) {
      SaveCameraRecord(&records_[static_cast<std::size_t>(current)]);
      const CMap* from = records_[static_cast<std::size_t>(current)].map;
      const CMap* to = records_[static_cast<std::size_t>(index)].map;
      // Maps of equal size can share one camera, so switching between them keeps the same spot in
      // view. The copy needs the freshly saved source record, hence its place after
      // SaveCameraRecord.
      if (shareCamera && EditorSameCameraForSameSize() && from != nullptr && to != nullptr &&
          from->m_iWidth == to->m_iWidth && from->m_iHeight == to->m_iHeight) {
        SViewCameraRecord& target = records_[static_cast<std::size_t>(index)];
        const SViewCameraRecord& source = records_[static_cast<std::size_t>(current)];
        std::memcpy(target.position, source.position, sizeof(target.position));
        std::memcpy(target.words, source.words, sizeof(target.words));
      }
    }
  }
  // Copied only now, so that a shared position written just above is part of it.
  const SViewCameraRecord record = records_[static_cast<std::size_t>(index)];
  map_ = record.map;
  PrepareGround(map_);
  RestoreCameraRecord(record);
  if (map_ != nullptr) map_->UpdateVertexColors(nullptr, nullptr);
  ApplyCameraBounds();
  UpdateViewport();
  if (renderer_ != nullptr && map_ != nullptr) {
    // The new map's environment with every group brought up to the
    // present, as the view's frame has it (the light set alone would leave
    // the fog, the ambient and the entities' light factors of the map
    // shown before).
    const MapEnvironmentEntry* environment = map_->UpdateEnvironment(GetTickCount());
    CMapEnvironment* tracks = map_->m_pScenario != nullptr ? map_->m_pScenario->pEnvironment : nullptr;
    if (environment != nullptr && tracks != nullptr) tracks->UpdateAll();
    renderer_->SetEnvironment(environment);
    renderer_->SetMap(map_);
  }
  if (window_ != nullptr) SimulateMouseMove();
  if (document_ != nullptr) document_->RedrawViews(false);
  EditorViewPalette().Redraw();
  SelectMapInCombo();
  EditorViewPalette().OnViewActivated(this, nullptr);
  return true;
}

// Records whose map is missing from the order are dropped here, whereas OrderMapRecords would keep
// them at the end. With keep set, the combo is refilled even if nothing changed, for instance
// after a rename.
void CEditorView::SyncMapRecords(const std::vector<CMap*>& order, bool keep) {
  std::vector<SViewCameraRecord> copy;
  for (CMap* map : order) {
    const int found = FindMapRecord(map);
    if (found >= 0) copy.push_back(records_[static_cast<std::size_t>(found)]);
  }
  bool same = copy.size() == records_.size();
  for (std::size_t i = 0; same && i < copy.size(); ++i) same = copy[i].map == records_[i].map;
  if (!same) {
    // Relinks the maps to match the new order. A, B, C synced to C, A gives C to A to null, and
    // B's own link stays as it was.
    for (std::size_t i = 0; i < copy.size(); ++i)
      if (copy[i].map != nullptr) copy[i].map->m_pNextMap = i + 1 < copy.size() ? copy[i + 1].map : nullptr;
    records_ = std::move(copy);
  } else if (!keep) {
    return;
  }
  FillMapCombo();
  SelectMapInCombo();
}

void CEditorView::DeleteMap(int index, CMap* replacement) {
  if (index < 0 || index >= static_cast<int>(records_.size())) return;
  CMap* deleted = records_[static_cast<std::size_t>(index)].map;
  CMap* before = index > 0 ? records_[static_cast<std::size_t>(index - 1)].map : nullptr;
  // Bridges the chain around the removed map, or leads it to the replacement. The first record has
  // no predecessor to relink.
  if (before != nullptr)
    before->m_pNextMap = replacement != nullptr ? replacement
                                                : (deleted != nullptr ? deleted->m_pNextMap : nullptr);
  if (replacement != nullptr) {
    if (deleted != nullptr) replacement->m_pNextMap = deleted->m_pNextMap;
    records_[static_cast<std::size_t>(index)].map = replacement;
    if (map_ == deleted) map_ = replacement;
    if (renderer_ != nullptr) renderer_->SetMap(replacement);
    return;
  }
  // The neighbour before the deleted map is shown next: deleting index 2 of three selects index 1,
  // deleting index 0 selects the new index 0. Nothing is saved on the way, as saveCurrent is
  // false.
  records_.erase(records_.begin() + index);
  if (map_ == deleted) map_ = nullptr;
  FillMapCombo();
  if (!records_.empty()) SelectMap(index == 0 ? 0 : index - 1, false, true, false);
}

void CEditorView::FillMapCombo() {
  HWND toolbar = EditorToolbar().m_hWnd;
  HWND combo = toolbar != nullptr ? GetDlgItem(toolbar, kIdMapSelector) : nullptr;
  if (combo == nullptr) return;
  // Resetting the list also drops its selection, so callers follow up with SelectMapInCombo or
  // SelectMap.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const SViewCameraRecord& record : records_)
    SendMessageA(combo, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(record.map != nullptr ? record.map->m_szName : ""));
  // With fewer than two maps there is nothing to choose between.
  EnableWindow(combo, records_.size() > 1 ? TRUE : FALSE);
}

void CEditorView::SelectMapInCombo() {
  HWND toolbar = EditorToolbar().m_hWnd;
  HWND combo = toolbar != nullptr ? GetDlgItem(toolbar, kIdMapSelector) : nullptr;
  // A map without a record yields -1, which makes CB_SETCURSEL clear the selection.
  if (combo != nullptr) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(FindMapRecord(map_)), 0);
}
