// The in-game movie preview and capture tool: with the switch "ingame" the
// game plays the first scenario file of the current folder with the movie
// camera taken from the camera files there, and with "capture" writes every
// rendered frame of an in-game animation, letterboxed at 640 x 480, into a
// folder. One global object, g_IngameMoviePreview.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/objects/FileArchive.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;
struct SStartupCommandLine;

// What the capture set-up does to the GUI, the interface and the 3D device:
// the program's own by default; tests install recorders.
class IIngameMoviePreviewCalls {
 public:
  virtual ~IIngameMoviePreviewCalls() = default;
  // 640 x 480, not full screen.
  virtual void SetResolution(int width, int height, bool fullScreen);
  virtual void GetDesktopSize(int* width, int* height);
  // The in-game interface window: its size at its present position, then
  // its rectangle.
  virtual void SetInterfaceWindowSize(int width, int height);
  virtual void SetInterfaceWindowRect(int left, int top, int right, int bottom);
  virtual void HideHud();
  // The 3D device's frame capture into the folder for a band of rows; an
  // empty folder stops it.
  virtual void SetDeviceCapture(const char* folder, int firstRow, int rowCount);
};

// The folder of the process with a "\" at its end (at most 256 characters),
// kept in one static text.
const char* GetCurrentFolder();

class CIngameMoviePreview {
 public:
  static constexpr const char* kErrorHead = "\n\nINGAMEMOVIE-PREVIEW TOOL - ERROR!\n\n";
  static constexpr const char* kNoCamera = "No ingame movie camera found. Aborting...";
  static constexpr const char* kAmbiguous =
      "More than one ingame movie animation requested to preview!\nAmbiguous camera name: ";
  static constexpr const char* kNoScenario = "No scenario found!";
  static constexpr const char* kCameraPattern = "??_??_???_??.gobj";

  CIngameMoviePreview();
  ~CIngameMoviePreview();
  CIngameMoviePreview(const CIngameMoviePreview&) = delete;
  CIngameMoviePreview& operator=(const CIngameMoviePreview&) = delete;

  // "ingame": the search for camera files in the current folder.
  void Init();
  // The scenario to play: the first "*.scn" of the current folder while
  // the tool is on (an error when there is none), else empty.
  void FindScenario(std::string& scenario);
  // "vsp": camera number 3 and the scenario-preview flag.
  void SetScenarioPreview();
  // With a text: the capture folder. With none (null): stops a running
  // capture of the 3D device.
  void SetCaptureFolder(const char* folder);
  // At the start of an in-game animation: the letterboxed capture; nothing
  // unless the tool is on and a capture folder is set.
  void StartCapture();
  void AddError(const std::string& message);
  // The reader of plain files in the current folder (the camera files are
  // read from it, not from the data archives), made on the first call and
  // kept with the object.
  CFileArchive* GetFileReader();
  // The same reader as a source of 3D objects: the in-game animation loads
  // the movie camera through it while the tool is on.
  CResourceSource* GetObjectSource();
  // The camera files of the prefix that Init found, in ascending order.
  const std::vector<std::string>& GetCameraFiles() const { return m_CameraFiles; }
  // The scenario FindScenario found (empty when none).
  const std::string& GetScenario() const { return m_strScenario; }

  bool IsOn() const { return m_bOn; }
  int GetCameraNumber() const { return m_iCameraNumber; }
  const std::string& GetErrorText() const { return m_strError; }
  const std::string& GetCaptureFolder() const { return m_strCaptureFolder; }
  const std::string& GetCameraPrefix() const { return m_strPrefix; }
  bool IsScenarioPreview() const { return m_bScenarioPreview; }

  // Null: the program's own calls.
  void SetCalls(IIngameMoviePreviewCalls* calls) { m_pCalls = calls; }
  // Back to the state at start (tests).
  void Reset();

 private:
  IIngameMoviePreviewCalls& Calls();

  bool m_bOn = false;
  int m_iCameraNumber = -1;
  std::string m_strError;
  std::string m_strPrefix;
  std::string m_strCaptureFolder;
  bool m_bScenarioPreview = false;
  IIngameMoviePreviewCalls* m_pCalls = nullptr;
  std::vector<std::string> m_CameraFiles;
  std::string m_strScenario;
  std::unique_ptr<CFileArchive> m_pFileReader;
  std::unique_ptr<CResourceSource> m_pObjectSource;
};

extern CIngameMoviePreview g_IngameMoviePreview;

// The band of a letterboxed capture on a desktop of width x height: its
// height H = round(h * h / (0.8 * w) * 0.703125 + 0.00048876) and its top
// t = (h - H) / 2 toward zero.
void IngameMovieCaptureBand(int width, int height, int* top, int* rows);

// The start-up step "Init ingame movie preview": takes "ingame", "vsp" and
// "capture" from the command line's results; a non-empty error text goes to
// standard error and the log and ends the program with status 0, else the
// found scenario becomes g_Scenario.
void InitIngameMoviePreviewStep(const SStartupCommandLine& commandLine);

// The tool's game in place of the main menu: while the tool is on and has
// found its scenario, a new game of that file in the current folder with
// the local player in the scenario's first slot; the main phases then
// start it. A game that cannot be created is reported on standard error
// and in the log with the session's code (*failure).
enum class EIngameMovieGame { ToolOff, Created, Failed };
EIngameMovieGame CreateIngameMoviePreviewGame(DWORD* failure);
