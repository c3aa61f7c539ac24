// The game's side of EditorViewFrameBench: the sample skirmish played to
// frame 1,400 and drawn by player 0's world frame through the GUI's frame
// on the OpenGL backend at 1280 x 1024, as WorldFrameBench draws it. The
// editor's benchmark starts this program (a build of the game's code: the
// editor's build of the same code keeps its maps in whole cells) and
// drives it over its standard input and output, one frame at a time:
//
//   'c' followed by the camera (SEditorBenchCamera): the world frame's
//       camera takes it; answered 'k'.
//   'f': one frame drawn, presented and finished (glFinish); answered 'd'
//       followed by the frame's milliseconds and the terrain's visible
//       cells (two doubles).
//   'q' or the end of the input: the program ends.
//
// It answers 'r' once the skirmish is shown (its first frame drawn), or
// 'x' followed by nothing when it cannot be (the reason on stderr).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/EditorViewFrameWire.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/camera/W3Camera.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/WorldFrame.h"
#include "gui/Gui.h"
#include "platform/d3d9/D3D9Backend.h"
#include "tools/worldview/WorldviewOptions.h"
#include "tools/worldview/WorldviewSession.h"

#if defined(VORNA_HAVE_GL)
#include <epoxy/gl.h>
#endif

namespace {

bool ReadAll(void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(0, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(1, at, size);
    if (put <= 0) return false;
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

int Refuse() {
  const char answer = 'x';
  WriteAll(&answer, 1);
  return 1;
}

void Finish() {
#if defined(VORNA_HAVE_GL)
  glFinish();
#endif
}

}  // namespace

int main() {
  // The answers go over the standard output: the game's own printing goes
  // to stderr instead.
  const int answers = dup(1);
  if (answers < 0 || dup2(2, 1) < 0) return 1;
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return Refuse();
  XxxInitMemoryControls();
  XxxSetD3DWindowsHidden(true);
  SWorldviewOptions options;
  options.strData = VORNA_BENCH_DATA_FOLDER;
  options.nFrame = 1400;
  options.view = EWorldviewView::Free;
  options.bLook = true;
  options.fLookX = 64.0f;
  options.fLookY = 64.0f;
  options.nPlayer = 0;
  options.iWidth = 1280;
  options.iHeight = 1024;
  options.strBackend = "opengl";
  CWorldviewSession session("EditorViewFramePeer", VORNA_WORLDVIEW_SCRIPT);
  const int started = session.Start(options);
  if (dup2(answers, 1) < 0) return 1;
  if (started != 0) return Refuse();
  GuiRenderFrame();
  Finish();
  const char ready = 'r';
  if (!WriteAll(&ready, 1)) return 1;
  for (;;) {
    char command = 0;
    if (!ReadAll(&command, 1) || command == 'q') return 0;
    if (command == 'c') {
      SEditorBenchCamera camera;
      if (!ReadAll(&camera, sizeof(camera))) return 1;
      if (CW3Camera* own = session.GetWorldFrame().GetCamera()) EditorBenchApplyCamera(camera, own);
      const char done = 'k';
      if (!WriteAll(&done, 1)) return 1;
    } else if (command == 'f') {
      const auto start = std::chrono::steady_clock::now();
      GuiRenderFrame();
      Finish();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const CWorldRenderer* renderer = session.GetWorldFrame().GetRenderer();
      const CTerrainRenderer* terrain = renderer != nullptr ? renderer->GetTerrain() : nullptr;
      const double figures[2] = {ms, terrain != nullptr ? static_cast<double>(terrain->GetVisibleCellCount()) : 0.0};
      const char done = 'd';
      if (!WriteAll(&done, 1) || !WriteAll(figures, sizeof(figures))) return 1;
    } else {
      return 1;
    }
  }
}
