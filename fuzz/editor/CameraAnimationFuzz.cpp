// The camera animation player's load: any bytes as the chosen ".gobj" file
// (written to a file of its own, as the player reads the disk), loaded onto
// a camera track with the recording device. A load either gives an
// animation whose length is its frames x 1000 / 30 ms, or refuses with the
// "Error loading: " message naming the file, no animation and the player
// stopped at time 0.
// Seeds: the engine's writer's objects with a camera shape of 30 frames,
// one without the shape, one whose shape has no camera track and one
// whose shape has no frames.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/CameraAnimation.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/world/CameraTrack.h"
#include "fuzz/FuzzTarget.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"

namespace {

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The recording device, kept for the whole run and given to the views.
CW3Device* AnimationDevice() {
  static CW3Device* device = [] {
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
    static CW3Display* display = new CW3Display;
    SW3DisplaySettings settings{};
    CW3Device* created = nullptr;
    if (window == nullptr || display->Init(TRUE) != XXX_OK ||
        display->FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
        display->CreateDevice(&settings, &created) != XXX_OK)
      std::abort();
    CEditorView::SetDeviceForTests(created);
    return created;
  }();
  return device;
}

// The file the inputs are written to (kept for the whole run), removed
// when the run ends.
const std::string& AnimationPath() {
  static const std::string* path = [] {
    auto* made = new std::string((std::filesystem::temp_directory_path() /
                                  ("vorna-camera-animation-fuzz-" + std::to_string(getpid()) + ".gobj"))
                                     .string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(AnimationPath(), ignored);
    });
    return made;
  }();
  return *path;
}

std::vector<std::string> g_Messages;
int RecordMessage(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Messages.emplace_back(text != nullptr ? text : "");
  return IDOK;
}

}  // namespace

VORNA_FUZZ_TARGET(camera_animation) {
  AnimationDevice();
  const std::string& path = AnimationPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CCameraAnimationTool& tool = CameraAnimationTool();
  CCameraTrack track;
  g_Messages.clear();
  XxxSetMessageBoxAnswerer(&RecordMessage, nullptr);
  const bool loaded = tool.LoadAnimation(nullptr, &track, path.c_str());
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  if (tool.playing || tool.paused || tool.time != 0) std::abort();
  if (loaded) {
    FuzzNoteAccepted();
    if (!tool.HasAnimation() || !g_Messages.empty() || tool.total == 0) std::abort();
    if (track.GetTrack() == nullptr || track.GetTrack()->iCameraTrack < 0) std::abort();
    if (static_cast<LONG>(tool.total) != track.Duration()) std::abort();
  } else {
    if (tool.HasAnimation() || tool.total != 0 || track.IsRunning()) std::abort();
    if (g_Messages.size() != 1 || g_Messages[0] != std::string(kErrorLoadingText) + path) std::abort();
  }
  tool.Unload(nullptr);
  if (tool.Provider().RecordCount() != 0) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(camera_animation) {
  FuzzSeeds seeds;
  // A named shape with a camera track of the given frames along x (or
  // none); a shape of another name comes with a second one, so that the
  // object's only track is not taken for the camera shape.
  const auto object = [&seeds](const char* name, LONG frames, bool camera) {
    CW3ModelData model;
    CW3NamedTrack shape;
    shape.strName = name;
    shape.iCameraTrack = camera ? 0 : -1;
    model.m_NamedTracks = {shape};
    if (std::string(name) != kCameraShapeName) model.m_NamedTracks.push_back(shape);
    CW3AnimSet anims;
    SW3Animation animation;
    animation.iFrameCount = frames;
    animation.strName = "path";
    std::vector<SW3CameraRecord> records;
    for (LONG f = 0; f < frames; ++f) {
      SW3CameraRecord record;
      record.af[0] = 10.0f + static_cast<float>(f);
      record.af[1] = 20.0f;
      record.af[2] = -30.0f;
      record.af[5] = 1.0f;
      record.af[7] = 1.0f;
      record.af[10] = 0.8f;
      record.af[11] = 1.0f;
      record.af[12] = 150.0f;
      records.push_back(record);
    }
    if (camera) animation.CameraTracks = {records};
    anims.m_Animations = {animation};
    std::vector<BYTE> bytes;
    if (W3WriteGobj(model, anims, &bytes) == XXX_OK) seeds.emplace_back(bytes.begin(), bytes.end());
  };
  object(kCameraShapeName, 30, true);
  object("cameraShape2", 30, true);
  object(kCameraShapeName, 30, false);
  object(kCameraShapeName, 0, true);
  return seeds;
}
