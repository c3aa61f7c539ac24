// The camera animation player (command 131, no palette button): plays the
// camera path of a ".gobj" object in the 3-D view. While it is the current
// tool, every rendered frame puts the view's camera on the path at the play
// time; play, pause, stop and the time slider of its player window drive
// it, with a millisecond clock. The object is read through a provider of
// its own that reads files from the disk: the chosen file, and the files it
// names inside the file's folder (or, through the provider's parent, the
// data folder); absolute names and names that climb out with ".." are
// refused. Loading another file lets the previous animation's files go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/tools/EditAction.h"
#include "gamedata/resources/ResourceSource.h"
#include "platform/win32/Win32Types.h"

class CCameraTrack;
class CEditorView;
class CW3Object;

inline constexpr int kCameraAnimationCommand = 131;
inline constexpr char kCameraShapeName[] = "cameraShape1";
inline constexpr char kErrorLoadingText[] = "Error loading: ";
inline constexpr char kAnimationFileFilter[] = "GOBJ files (*.gobj)|*.gobj||";
// The object group the player's animations load into.
inline constexpr INT_PTR kCameraAnimationGroup = 131;

// The path of the last file the player tried to load (empty at start).
extern std::string g_LastAnimationPath;

// The whole file into the buffer; false (the buffer emptied) when it cannot
// be opened, its length read or all of it read.
bool ReadFileToBuffer(const char* path, std::vector<BYTE>* buffer);

class CDiskFileProvider : public CResourceSource {
 public:
  CDiskFileProvider() = default;
  ~CDiskFileProvider() override { FreeRecords(); }

  // The chosen file: its own path is read as it is, the names it refers to
  // are looked for in its folder.
  void SetMainFile(const std::string& path);
  bool Exists(const char* name) override;
  SResourceData* Open(const char* name) override;
  // Every record read so far let go.
  void FreeRecords();
  std::size_t RecordCount() const { return records_.size(); }

 private:
  // The disk path of a name (empty when refused or not on the disk).
  std::string Resolve(const char* name) const;

  std::string main_;
  std::string folder_;
  std::vector<SResourceData*> records_;
};

// The player window as the tool drives it (CameraAnimationDialog.h).
class ICameraAnimationWindow {
 public:
  virtual ~ICameraAnimationWindow() = default;
  // The time ("%ds %dms") and the slider position out of the total.
  virtual void ShowTime(DWORD time, DWORD total) = 0;
  // Playing or not, and whether an animation is loaded.
  virtual void ShowState(bool playing, bool loaded) = 0;
  // Put at the screen point (the main window's work area's corner).
  virtual void Place(int x, int y) = 0;
};

class CCameraAnimationTool final : public CEditTool {
 public:
  CCameraAnimationTool();

  void Shutdown() override;
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  void InitPalette() override { window_.reset(); }
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  // A view that closes while it shows the path gets its camera back first
  // (the view keeps its free camera's values as the defaults).
  void OnViewClosed(CEditorView* view) override;

  bool LoadAnimation(CEditorView* view, const char* path);
  // The same onto the given camera track (the view's renderer's above);
  // the view may be null.
  bool LoadAnimation(CEditorView* view, CCameraTrack* track, const char* path);
  void Play();
  bool TogglePause();
  void Stop();
  void SetTime(DWORD milliseconds) { time = milliseconds; }
  // The view's render pass, before the scene is drawn.
  void UpdateFrame(CEditorView* view);
  // The loaded object lets go, and the files it was read from.
  void Unload(CEditorView* view);

  bool HasAnimation() const { return animation_ != nullptr; }
  ICameraAnimationWindow* Window() const { return window_.get(); }
  CDiskFileProvider& Provider() { return provider_; }

  // The milliseconds clock (the system tick count by default).
  std::function<DWORD()> clock;
  // Makes the player window (dialog 1276 by default; null: none is shown).
  std::function<std::unique_ptr<ICameraAnimationWindow>()> makeWindow;

  DWORD time = 0;
  DWORD total = 0;
  DWORD lastTick = 0;
  bool playing = false;
  bool paused = false;

 private:
  void ResetViewCamera(CEditorView* view);

  std::unique_ptr<ICameraAnimationWindow> window_;
  CDiskFileProvider provider_;
  CW3Object* animation_ = nullptr;
};
CCameraAnimationTool& CameraAnimationTool();
