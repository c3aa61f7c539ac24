// worldview: shows the sample skirmish of a data folder as the game draws
// it, played with its script to a chosen frame.
//   worldview [-data <folder>] [-frame <n>] [-run] [-player <n>] [-select all|none]
//             [-view base|battle|overview | -look <x>,<y> [-distance <d>] [-pitch <degrees>] [-yaw <degrees>]]
//             [-size <width>x<height>] [-backend null|opengl] [-screenshot <file.tga>] [-frames <n>] [-draws]
// It starts the game data, plays "Skirmish.scn" with data/scenarios/
// Skirmish.script to the frame (3 to the script's last order), creates the
// GUI (its window and device) at the size, attaches the visual side to the
// device and draws the world frame in a window over the whole desktop for
// the given number of GUI frames: the world stands still there unless -run
// lets the game go on a server frame per GUI frame. The viewing player's
// units are selected with "-select all". The last frame is saved as the
// screenshot when one is asked for; -draws prints the recording backend's
// draw calls of the last frame by pass code. It ends with 0, prints the text
// of the failure's code and ends with 1, or ends with 2 after the usage for
// a wrong option.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "files/ErrorMessageTable.h"
#include "files/FileUtils.h"
#include "game/interface/WorldFrame.h"
#include "gui/Gui.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "tools/objview/ViewerCommon.h"
#include "tools/worldview/WorldviewOptions.h"
#include "tools/worldview/WorldviewSession.h"

#ifndef VORNA_WORLDVIEW_SCRIPT
#define VORNA_WORLDVIEW_SCRIPT "data/scenarios/Skirmish.script"
#endif

namespace {

// The draws of each pass of the frame on the recording backend: the pass
// code and flags, and how many draw calls the backend had recorded when
// the pass began.
class CWorldviewPasses : public IWorldPassListener {
 public:
  void OnPass(int code, DWORD flags) override {
    if (!m_bOn) return;
    m_Starts.push_back({code, flags, XxxD3DNullDraws().size()});
  }
  void Begin(bool on) {
    m_bOn = on;
    m_Starts.clear();
  }
  // "pass <code>.<flags>: <draws>" per pass in order, then the total.
  void Print() const {
    const std::size_t total = XxxD3DNullDraws().size();
    for (std::size_t i = 0; i < m_Starts.size(); ++i) {
      const std::size_t end = i + 1 < m_Starts.size() ? m_Starts[i + 1].draws : total;
      std::printf("pass %d.%u: %zu draws\n", m_Starts[i].code, static_cast<unsigned>(m_Starts[i].flags),
                  end - m_Starts[i].draws);
    }
    std::printf("draws: %zu\n", total);
  }

 private:
  struct SStart {
    int code;
    DWORD flags;
    std::size_t draws;
  };
  std::vector<SStart> m_Starts;
  bool m_bOn = false;
};

// The file's last write time; the least time when there is none.
std::filesystem::file_time_type WorldviewFileTime(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

int WorldviewRun(CWorldviewSession& session, const SWorldviewOptions& options) {
  // The screenshot is saved without a result: the file's time tells.
  const std::string shotPath = options.strScreenshot.empty() ? "" : XxxHostPath(options.strScreenshot.c_str());
  const std::filesystem::file_time_type shotBefore = WorldviewFileTime(shotPath);
  const int status = session.Start(options);
  if (status != 0) return status;
  CW3Device* device = session.GetDevice();
  const EXxxD3DBackend backend = session.GetBackend();
  CWorldFrame& frame = session.GetWorldFrame();
  CWorldviewPasses passes;
  frame.GetRenderer()->SetPassListener(&passes);
  for (long n = 0; n < options.nFrames; ++n) {
    const bool last = n + 1 == options.nFrames;
    if (options.bRun && n > 0) session.Step();
    if (!GuiPumpMessages()) break;
    const bool record = last && options.bDraws && backend == EXxxD3DBackend::Null;
    if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
    passes.Begin(record);
    if (last && !options.strScreenshot.empty()) device->RequestScreenshot(options.strScreenshot.c_str());
    // A frozen world keeps its water still too (at the game time of its
    // frame, 30 frames a second), so that the same command draws the same
    // picture; a running one ripples with the clock.
    if (CTerrainRenderer* terrain = frame.GetRenderer()->GetTerrain(); !options.bRun && terrain != nullptr)
      terrain->SetWaterTime(static_cast<DWORD>(session.GetServerFrame()) * 100u / 3u);
    GuiRenderFrame();
    if (record) passes.Print();
    // A window on the screen shows about 60 frames a second.
    if (!last && backend == EXxxD3DBackend::OpenGL) Sleep(16);
  }
  if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
  frame.GetRenderer()->SetPassListener(nullptr);
  const CEntityRenderer* entities = frame.GetRenderer()->GetEntities();
  std::printf("worldview: frame %ld, player %ld, %zu selected, %u visible cells, %u entities drawn, %u rings, "
              "%u bar batches\n",
              static_cast<long>(session.GetServerFrame()), options.nPlayer, frame.GetSelection().size(),
              static_cast<unsigned>(frame.GetArea().dwCellTotal),
              static_cast<unsigned>(entities != nullptr ? entities->GetEntityCount() : 0),
              static_cast<unsigned>(entities != nullptr ? entities->GetRingCount() : 0),
              static_cast<unsigned>(entities != nullptr ? entities->GetBarBatchCount() : 0));
  if (!options.strScreenshot.empty() && WorldviewFileTime(shotPath) == shotBefore)
    return session.Failed("cannot save the screenshot", options.strScreenshot, kViewerShotNotSaved);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SWorldviewOptions options;
  std::string why;
  if (!WorldviewParseOptions(argc, argv, &options, &why)) {
    std::fprintf(stderr, "worldview: %s\n%s", why.c_str(), WorldviewUsageText());
    return 2;
  }
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "worldview: the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  int status = 1;
  try {
    CWorldviewSession session("worldview", VORNA_WORLDVIEW_SCRIPT);
    status = WorldviewRun(session, options);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "worldview: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  CViewerSession::PrintLog("worldview");
  XxxReleaseErrorMessages();
  return status;
}
