/*
 * Loads a camera path from disk and, on each UpdateFrame, puts the view's camera at the current
 * play time on it. LoadAnimation makes the chosen file the provider's main file, has the device
 * load it through that provider, then starts the camera track on the object and takes the total
 * from the track. Play, TogglePause, Stop and SetTime change only fields of the tool; UpdateFrame
 * turns them into movement. Unload has a fixed order: the track stops, the object is released, and
 * last the provider frees its file records.
 */
#include "editor/tools/CameraAnimation.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/CameraAnimationDialog.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/world/CameraTrack.h"
#include "engine/world/WorldRenderer.h"
#include "files/FileMemory.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"

std::string g_LastAnimationPath;

bool ReadFileToBuffer(const char* path, std::vector<BYTE>* buffer) {
  buffer->clear();
  if (path == nullptr) return false;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  // Opening with ate leaves the position at the end, so tellg gives the length; an empty file
  // skips the read and succeeds.
  const std::streamoff length = file.tellg();
  if (length < 0) return false;
  file.seekg(0);
  buffer->resize(static_cast<std::size_t>(length));
  if (length > 0 && !file.read(reinterpret_cast<char*>(buffer->data()), length)) {
    buffer->clear();
    return false;
  }
  return true;
}

namespace {

bool IsPlainFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name the object refers to: relative, with no ".." part.
bool IsInsideName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  // Whole parts are compared, so "a/../b" is refused while "a..b" passes; a trailing slash just
  // gives an empty last part.
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

void CDiskFileProvider::SetMainFile(const std::string& path) {
  main_ = path;
  // Only '/' is searched, so the path has to be a resolved disk path. "d/cam/a.gobj" gives the
  // folder "d/cam/"; a bare "a.gobj" gives an empty one, and names are then looked up from the
  // current directory.
  const std::size_t slash = path.find_last_of('/');
  folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CDiskFileProvider::Resolve(const char* name) const {
  if (name == nullptr) return {};
  const std::string asked = name;
  // The main file is matched by its exact text before the inside check, which would refuse it when
  // its path is absolute.
  if (!main_.empty() && asked == main_) return IsPlainFile(main_) ? main_ : std::string();
  if (!IsInsideName(asked)) return {};
  std::string relative = asked;
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::string path = folder_ + relative;
  return IsPlainFile(path) ? path : std::string();
}

bool CDiskFileProvider::Exists(const char* name) {
  if (!Resolve(name).empty()) return true;
  // Outside names are never passed on; inside ones may be data files.
  return name != nullptr && IsInsideName(name) && CResourceSource::Exists(name);
}

SResourceData* CDiskFileProvider::Open(const char* name) {
  const std::string path = Resolve(name);
  // An inside name that isn't on the disk goes to the parent source; a file found but not readable
  // gives null with no such fallback.
  if (path.empty()) return name != nullptr && IsInsideName(name) ? CResourceSource::Open(name) : nullptr;
  std::vector<BYTE> bytes;
  if (!ReadFileToBuffer(path.c_str(), &bytes)) return nullptr;
  auto* record = new SResourceData;
  record->data = static_cast<BYTE*>(XxxFileAlloc(bytes.size(), "camera animation file"));
  if (!bytes.empty()) std::memcpy(record->data, bytes.data(), bytes.size());
  record->size = static_cast<int>(bytes.size());
  record->references = 1;
  // FreeRecords later frees each listed record without looking at its reference count; records
  // from the parent source aren't listed.
  records_.push_back(record);
  return record;
}

void CDiskFileProvider::FreeRecords() {
  for (SResourceData* record : records_) {
    XxxFileFree(record->data);
    delete record;
  }
  records_.clear();
}

CCameraAnimationTool::CCameraAnimationTool() {
  commandId = kCameraAnimationCommand;
  flags = kEditToolPalette;
  clock = [] { return GetTickCount(); };
  makeWindow = &MakeCameraAnimationWindow;
}

void CCameraAnimationTool::Shutdown() {
  window_.reset();
  Unload(nullptr);
}

void CCameraAnimationTool::Unload(CEditorView* view) {
  if (view != nullptr && view->GetRenderer() != nullptr) view->GetRenderer()->GetCameraTrack().Stop();
  // The object goes before the records, because its data was read through them and FreeRecords
  // ends their memory at once. A second call finds nothing left to release.
  if (animation_ != nullptr) {
    if (CW3Device* device = CEditorView::Device()) device->ReleaseObject(animation_);
    animation_ = nullptr;
  }
  provider_.FreeRecords();
}

void CCameraAnimationTool::Activate(CEditorView* view, bool active) {
  SetActiveEditBrush(nullptr);
  if (active) {
    if (window_ == nullptr && makeWindow) {
      window_ = makeWindow();
      // An empty path would end in the error box, so nothing is loaded until a file has been tried
      // once. The copy keeps the argument apart from g_LastAnimationPath, which LoadAnimation
      // assigns first.
      if (!g_LastAnimationPath.empty()) {
        const std::string again = g_LastAnimationPath;
        LoadAnimation(view, again.c_str());
      }
    }
    if (window_ != nullptr) {
      RECT work{};
      GetViewArea(&work);
      POINT corner{work.left, work.top};
      if (EditorMainWindow() != nullptr) ClientToScreen(EditorMainWindow(), &corner);
      window_->Place(corner.x, corner.y);
      window_->ShowState(playing, animation_ != nullptr);
    }
    if (view != nullptr) view->Camera().m_bLimitsEnabled = FALSE;
    return;
  }
  window_.reset();
  ResetViewCamera(view);
}

void CCameraAnimationTool::ResetViewCamera(CEditorView* view) {
  g_EditorFreeCamera.angle = 55.0f;
  g_EditorFreeCamera.zoom = 26.0f;
  g_EditorFreeCamera.perspective = 32.0f;
  if (view != nullptr) {
    view->SetCameraMode(EditorFreeCameraMode(), false);
    view->Camera().SetHeight(0.0f);
  }
}

void CCameraAnimationTool::OnViewClosed(CEditorView* view) {
  // Either a loaded animation or being the current tool is enough to go on.
  if (animation_ == nullptr && g_pCurrentEditTool != this) return;
  Stop();
  Unload(view);
  ResetViewCamera(view);
}

bool CCameraAnimationTool::OnMouseMove(CEditorView* /*view*/, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                                       std::uint32_t /*keyFlags*/, bool /*inside*/) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

bool CCameraAnimationTool::LoadAnimation(CEditorView* view, const char* path) {
  CWorldRenderer* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  // Without a renderer the track is null, and the load then fails with the error box.
  return LoadAnimation(view, renderer != nullptr ? &renderer->GetCameraTrack() : nullptr, path);
}

bool CCameraAnimationTool::LoadAnimation(CEditorView* view, CCameraTrack* cameraTrack, const char* path) {
  g_LastAnimationPath = path != nullptr ? path : "";
  if (cameraTrack != nullptr) cameraTrack->Stop();
  Unload(view);
  playing = paused = false;
  time = total = 0;
  CW3Device* device = CEditorView::Device();
  bool loaded = false;
  if (device != nullptr && cameraTrack != nullptr && !g_LastAnimationPath.empty()) {
    // The file dialogs answer program paths ("\\" between the names).
    std::string disk;
    XxxResolvePath(g_LastAnimationPath.c_str(), &disk);
    // LoadObject gets the very string stored here, which is what lets Resolve accept it as the
    // main file.
    provider_.SetMainFile(disk);
    CW3Object* object = nullptr;
    const DWORD code =
        device->LoadObject(&object, &provider_, disk.c_str(), false, kCameraAnimationGroup, false, nullptr);
    if (!XxxFailed(code) && object != nullptr) {
      // Stored before the checks so that Unload in the failure branch also releases an object that
      // loaded but has no usable path.
      animation_ = object;
      CCameraTrack& track = *cameraTrack;
      track.Start(object, kCameraShapeName);
      const LONG length = track.Duration();
      // An object without the camera shape, or without frames, plays nothing.
      if (track.GetTrack() != nullptr && track.GetTrack()->iCameraTrack >= 0 && length > 0) {
        total = static_cast<DWORD>(length);
        loaded = true;
      }
    }
  }
  if (!loaded) {
    if (cameraTrack != nullptr) cameraTrack->Stop();
    Unload(view);
    const std::string text = std::string(kErrorLoadingText) + g_LastAnimationPath;
    MessageBoxA(EditorMainWindow(), text.c_str(), "", MB_OK);
  }
  if (window_ != nullptr) window_->ShowState(false, loaded);
  return loaded;
}

void CCameraAnimationTool::Play() {
  playing = true;
  paused = false;
  // Time isn't reset, so playing goes on from the slider's place or from a pause; the fresh tick
  // keeps the idle time before this call out of the first step.
  lastTick = clock();
}

bool CCameraAnimationTool::TogglePause() {
  paused = !paused;
  return paused;
}

void CCameraAnimationTool::Stop() {
  playing = paused = false;
  time = 0;
}

void CCameraAnimationTool::UpdateFrame(CEditorView* view) {
  if (animation_ == nullptr || view == nullptr || view->GetRenderer() == nullptr) return;
  const DWORD now = clock();
  if (playing && !paused) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. With a total of 2000, 1990 plus 16 gives 2006 and playback returns to 0, while exactly
    // 2000 is still shown.
    time += now - lastTick;
    if (time > total) {
      Stop();
      if (window_ != nullptr) window_->ShowState(false, true);
    }
    if (window_ != nullptr) window_->ShowTime(time, total);
  }
  // Taken on paused and stopped frames too, so a ten-second pause adds nothing when playback
  // resumes.
  lastTick = now;
  CCameraTrack& track = view->GetRenderer()->GetCameraTrack();
  // Runs whether or not time advances, which is how a slider move shows while paused or stopped.
  track.SetElapsed(static_cast<LONG>(time));
  track.UpdateCamera(&view->Camera());
  view->UpdateViewport();
}

CCameraAnimationTool& CameraAnimationTool() {
  static CCameraAnimationTool tool;
  return tool;
}
