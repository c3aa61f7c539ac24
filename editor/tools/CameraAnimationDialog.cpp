/*
 * Shows the camera path player's panel as a modeless dialog and turns its buttons and slider into
 * calls on the one CCameraAnimationTool. The tool owns the play state and talks back through
 * ShowTime and ShowState; the panel keeps only its window handle and reads the rest from the tool
 * when it refreshes. Window messages enter through Proc, which finds the object in the dialog's
 * DWLP_USER slot and hands button clicks to Command.
 */
#include "editor/tools/CameraAnimationDialog.h"

#include <cstdio>
#include <cstring>

#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The help button's command, which the window swallows.
constexpr int kHelpCommand = 9;

// The camera path preview: the player's panel, made modeless from its
// template, destroyed with the object.
class CCameraPreviewDlg final : public ICameraAnimationWindow {
 public:
  CCameraPreviewDlg() {
    // WM_INITDIALOG arrives before this call returns, so Proc sets dialog_ itself; the controls
    // couldn't be filled there otherwise.
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kCameraAnimationDialog), nullptr,
                                 &CCameraPreviewDlg::Proc, reinterpret_cast<LPARAM>(this));
  }
  ~CCameraPreviewDlg() override {
    if (dialog_ != nullptr) {
      // With the slot cleared, messages sent during DestroyWindow meet a null object in Proc and
      // don't reach one being destroyed.
      SetWindowLongPtrA(dialog_, DWLP_USER, 0);
      DestroyWindow(dialog_);
    }
  }
  bool Made() const { return dialog_ != nullptr; }
  HWND Handle() const { return dialog_; }

  void ShowTime(DWORD time, DWORD /*total*/) override {
    SetDlgItemTextA(dialog_, kCameraAnimationTime, FormatAnimationTime(time).c_str());
    // The slider's range and position are both in milliseconds, so the time is the position as it
    // stands.
    SendDlgItemMessageA(dialog_, kCameraAnimationSlider, TBM_SETPOS, TRUE, static_cast<LPARAM>(time));
  }
  void ShowState(bool playing, bool /*loaded*/) override { UpdateControls(playing); }
  void Place(int x, int y) override {
    SetWindowPos(dialog_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog_, SW_SHOWNOACTIVATE);
  }

  // The texts and the enabling: the file's controls only with an animation
  // loaded, "Pause" and "Stop" only while playing.
  void UpdateControls(bool playing) {
    // The playing argument comes from the caller and not from the tool, as OnLoad and the Play
    // button refresh the panel just before they call Play.
    CCameraAnimationTool& player = Player();
    const bool loaded = player.HasAnimation();
    std::string name;
    if (loaded) {
      const std::string& path = g_LastAnimationPath;
      const std::size_t cut = path.find_last_of("\\/");
      name = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    SetDlgItemTextA(dialog_, kCameraAnimationFileName, name.c_str());
    for (int id : {kCameraAnimationFileName, kCameraAnimationPlay, kCameraAnimationSliderStart, kCameraAnimationTotal,
                   kCameraAnimationTimeLabel, kCameraAnimationTime, kCameraAnimationSlider})
      Enable(id, loaded);
    Enable(kCameraAnimationPause, playing);
    Enable(kCameraAnimationStop, playing);
    SetDlgItemTextA(dialog_, kCameraAnimationTotal, FormatAnimationTime(player.total).c_str());
    SetDlgItemTextA(dialog_, kCameraAnimationTime, FormatAnimationTime(player.time).c_str());
    SendDlgItemMessageA(dialog_, kCameraAnimationSlider, TBM_SETRANGEMIN, FALSE, 0);
    SendDlgItemMessageA(dialog_, kCameraAnimationSlider, TBM_SETRANGEMAX, FALSE, static_cast<LPARAM>(player.total));
  }

 private:
  static CCameraAnimationTool& Player() { return CameraAnimationTool(); }

  void Enable(int id, bool on) { EnableWindow(GetDlgItem(dialog_, id), on ? TRUE : FALSE); }

  void OnStop() {
    Player().Stop();
    ShowTime(Player().time, Player().total);
    UpdateControls(false);
  }

  void OnLoad() {
    // Playback stops before the file dialog opens, so cancelling leaves the old animation loaded,
    // at time 0.
    OnStop();
    char file[1024] = {};
    // A path of up to 1023 characters fits with its terminator; with a longer one the dialog
    // starts with no name.
    if (g_LastAnimationPath.size() < sizeof(file))
      std::memcpy(file, g_LastAnimationPath.c_str(), g_LastAnimationPath.size() + 1);
    static const char kFilter[] = "GOBJ files (*.gobj)\0*.gobj\0\0";
    OPENFILENAMEA request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = dialog_;
    request.lpstrFilter = kFilter;
    request.nFilterIndex = 1;
    request.lpstrFile = file;
    request.nMaxFile = sizeof(file);
    request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&request) || file[0] == '\0') return;
    const bool loaded = Player().LoadAnimation(g_pActiveView, file);
    UpdateControls(false);
    if (!loaded) return;
    UpdateControls(true);
    Player().Play();
  }

  INT_PTR Command(int id, WORD code) {
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
      case kCameraAnimationLoad:
        OnLoad();
        return TRUE;
      case kCameraAnimationPlay:
        if (!Player().HasAnimation()) return TRUE;
        UpdateControls(true);
        Player().Play();
        return TRUE;
      case kCameraAnimationPause:
        if (!Player().playing) return TRUE;
        // The panel stays in its playing state during a pause, so the same button resumes.
        UpdateControls(true);
        Player().TogglePause();
        return TRUE;
      case kCameraAnimationStop:
        OnStop();
        return TRUE;
      case kCameraAnimationClose:
      case IDCANCEL:
        // Hidden, not destroyed: the tool still owns the window, playback goes on, and Place shows
        // it again.
        ShowWindow(dialog_, SW_HIDE);
        return TRUE;
      case kHelpCommand:
        return TRUE;
      default:
        return FALSE;
    }
  }

  static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<CCameraPreviewDlg*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      self->dialog_ = dialog;
      self->UpdateControls(false);
      return TRUE;
    }
    auto* self = reinterpret_cast<CCameraPreviewDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages sent before WM_INITDIALOG find an empty slot and get the default handling.
    if (self == nullptr) return FALSE;
    if (message == WM_COMMAND) return self->Command(LOWORD(wParam), HIWORD(wParam));
    if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kCameraAnimationSlider)) {
      if (!Player().HasAnimation()) return TRUE;
      const LRESULT position = SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0);
      // Only the time changes; the next UpdateFrame moves the camera there, and running playback
      // continues from it.
      Player().SetTime(position > 0 ? static_cast<DWORD>(position) : 0);
      self->ShowTime(Player().time, Player().total);
      return TRUE;
    }
    return FALSE;
  }

  HWND dialog_ = nullptr;
};

}  // namespace

std::string FormatAnimationTime(DWORD milliseconds) {
  char text[32];
  // The parts aren't padded: 12005 gives "12s 5ms". The largest DWORD gives "4294967s 295ms", well
  // inside the 32 bytes.
  std::snprintf(text, sizeof text, "%ds %dms", static_cast<int>(milliseconds / 1000), static_cast<int>(milliseconds % 1000));
  return text;
}

std::unique_ptr<ICameraAnimationWindow> MakeCameraAnimationWindow() {
  auto window = std::make_unique<CCameraPreviewDlg>();
  // When the dialog can't be created the tool gets null, and its null checks let it run with no
  // panel.
  if (!window->Made()) return nullptr;
  return window;
}

HWND CameraAnimationWindowHandle(const ICameraAnimationWindow* window) {
  // Another implementation of the interface, or a null pointer, gives a null handle.
  const auto* own = dynamic_cast<const CCameraPreviewDlg*>(window);
  return own != nullptr ? own->Handle() : nullptr;
}
