// What the two viewers share (objview shows a 3D object, fxview a particle
// effect): the values of their command lines, and the session that opens
// the window, the display and a windowed device of one backend, places the
// orbiting camera and light 0, loads an object of a data folder, and prints
// failures with the text of their code and what the engine logged.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/camera/W3Camera.h"
#include "engine/device/W3Display.h"
#include "gamedata/resources/ResourceRoot.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Object;

// A whole number from lowest to highest, the whole text.
bool ViewerParseWhole(const char* pszText, long lowest, long highest, long* pValue);
// A finite float of at most the limit's size, the whole text.
bool ViewerParseFloat(const char* pszText, float fLimit, float* pValue);
// "<width>x<height>", each from 1 to the limit.
bool ViewerParseSize(const char* pszText, int iLimit, int* pWidth, int* pHeight);

// What a viewer makes of one option and its value.
enum class EViewerOption { Good, Bad, Unknown };
// A viewer's command line in order: "-draws" sets *pDraws; every other
// option takes the next argument as its value and goes to the tool's
// handler. False with the reason for a missing value, an unknown option or
// a bad value.
bool ViewerParseOptions(int argc, const char* const* argv, bool* pDraws,
                        const std::function<EViewerOption(const std::string& option, const char* value)>& handle,
                        std::string* pWhy);

// The background of every frame.
inline constexpr D3DCOLOR kViewerClearColour = 0xFF303848u;
// "The file could not be saved.": the device saves a requested screenshot
// without a result, so the viewer looks for the file afterwards.
inline constexpr DWORD kViewerShotNotSaved = 0x8004880Du;

// Where the report a log opens with ends: after the line of the
// computer's name and the empty lines after it; 0 when the text does not
// open with the date and "System Information".
std::size_t ViewerLogReportEnd(const std::string& text);

class CViewerSession {
 public:
  // The tool's name begins every line it prints.
  explicit CViewerSession(const char* pszTool) : m_pszTool(pszTool) {}
  ~CViewerSession();
  CViewerSession(const CViewerSession&) = delete;
  CViewerSession& operator=(const CViewerSession&) = delete;

  // Prints "<tool>: <what> <name> [<code>: <text>]" and answers 1.
  int Failed(const char* pszWhat, const std::string& name, DWORD code) const;
  // Chooses the backend (empty: the display's choice), makes the window,
  // opens the display and a lockable windowed device. 0, or the status to
  // end with after the failure was printed.
  int Open(const std::string& backend, int width, int height);
  // Roots the data folder (empty: the game's) and loads the object through
  // the device; with the fallback, what the object loads by name (an
  // effect's textures) comes from the same folder. 0, or 1 after the
  // failure was printed.
  int LoadObject(const std::string& dataFolder, const std::string& name, bool withFallback);
  // Directional light 0, white, from above the viewer's left shoulder, with
  // some ambient light.
  DWORD PlaceLight();
  // The orbiting camera on the origin at that distance and angles.
  void PlaceCamera(float distance, float pitch, float yaw);
  // Asks the device to save the frame being drawn (before its end); after
  // the end, ShotWritten tells whether the file was written.
  void RequestShot(const std::string& path);
  bool ShotWritten() const;
  // The recording backend's indexed draws since the log was emptied, one
  // line each.
  static void PrintDraws();
  // What the engine wrote to the log during the run, each line after
  // "<tool>: log: ", on standard error; the report the log opens with (its
  // date and the system information) stays in the log.
  static void PrintLog(const char* pszTool);

  EXxxD3DBackend GetBackend() const { return m_Backend; }
  CW3Device* GetDevice() const { return m_pDevice; }
  CW3Object* GetObject() const { return m_pObject; }
  CW3Camera& GetCamera() { return m_Camera; }

 private:
  const char* m_pszTool;
  EXxxD3DBackend m_Backend = EXxxD3DBackend::Null;
  HWND m_hWindow = nullptr;
  CW3Display m_Display;
  CW3Device* m_pDevice = nullptr;
  CResourceRoot m_Root;
  CW3Object* m_pObject = nullptr;
  CW3Camera m_Camera;
  std::string m_strShotPath;
  std::optional<std::filesystem::file_time_type> m_ShotBefore;
};
