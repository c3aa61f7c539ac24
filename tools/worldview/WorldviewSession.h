// What worldview and the world frame's benchmark share: the sample skirmish
// of a data folder played to a frame under the GUI's window and device, and
// the world frame drawn by a window over the whole desktop each GUI frame.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Types.h"
#include "tools/worldview/WorldviewOptions.h"

class CSimulation;
struct SSimulationOptions;
class CW3Device;
class CW3Object;
struct SVisualSet;
class CWorldFrame;
class CWorldFrameFiles;
class IPreloadServices;

// The scenario the session plays.
inline constexpr const char* kWorldviewScenario = "Skirmish.scn";

class CWorldviewSession {
 public:
  // The tool's name begins every line it prints; the script is the orders'
  // file.
  CWorldviewSession(const char* pszTool, std::string scriptPath);
  // Ends the game, the GUI, the game data and the console.
  ~CWorldviewSession();
  CWorldviewSession(const CWorldviewSession&) = delete;
  CWorldviewSession& operator=(const CWorldviewSession&) = delete;

  // Prints "<tool>: <what> <name> [<code>: <text>]" and answers 1.
  int Failed(const char* pszWhat, const std::string& name, DWORD code) const;
  // Chooses the backend, starts the console, the engine's settings, the game
  // data and the GUI at the options' size, plays the skirmish to the frame,
  // attaches the visual side, makes the world frame over the first level
  // with the camera, the viewing player and the selection of the options,
  // and shows it on a desktop of its own. 0, or the status to end with after
  // the failure was printed.
  int Start(const SWorldviewOptions& options);
  // One server frame and the visual side's think (nothing at the run's end).
  void Step();
  LONG GetServerFrame() const;
  EXxxD3DBackend GetBackend() const { return m_Backend; }
  CW3Device* GetDevice() const { return m_pDevice; }
  CWorldFrame& GetWorldFrame() { return *m_pFrame; }

  // Binds the 3-D objects of the visual set's items by the game data's
  // object paths through the device (what the data's preload does in the
  // game); an item already bound or whose object cannot be loaded is left
  // as it is.
  void BindVisualSet(SVisualSet& set);

  // The frame of the script's last order; -1 when it cannot be read.
  static LONG ScriptEnd(const std::string& path);

 private:
  const char* m_pszTool;
  std::string m_strScript;
  EXxxD3DBackend m_Backend = EXxxD3DBackend::Null;
  bool m_bConsole = false;
  bool m_bGameData = false;
  bool m_bVisuals = false;
  bool m_bDesktop = false;
  CW3Device* m_pDevice = nullptr;
  std::FILE* m_pSink = nullptr;
  // The run's options (the game reads them while it runs).
  std::unique_ptr<SSimulationOptions> m_pRun;
  std::unique_ptr<IPreloadServices> m_pPreload;
  std::unique_ptr<CSimulation> m_pGame;
  std::unique_ptr<CWorldFrameFiles> m_pFiles;
  std::unique_ptr<CWorldFrame> m_pFrame;
  CW3Camera m_Camera;
  // The cameras of a view drawn in tiles, row by row (none: one view with
  // m_Camera), and the tiles a side.
  std::vector<CW3Camera> m_TileCameras;
  int m_iTiles = 1;
  // The 3-D objects the session bound to the entity types' visual sets.
  std::vector<CW3Object*> m_BoundObjects;
  int m_iWidth = 0;
  int m_iHeight = 0;
};
