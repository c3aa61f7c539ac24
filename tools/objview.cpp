// objview: shows one 3D object of a data folder in a window.
//   objview [-object <name>] [-data <folder>] [-size <width>x<height>]
//           [-distance <d>] [-pitch <degrees>] [-yaw <degrees>] [-fog <start>,<end>]
//           [-backend null|opengl] [-screenshot <file.tga>] [-frames <n>]
//           [-draws]
// It opens the display and a windowed device, loads the object through the
// device from the data folder's archives, places the orbiting camera on the
// object's origin and light 0 above the viewer's left shoulder, and runs
// the frames, each cleared to the background colour. -fog draws the object
// in linear fog from the start to the end distance, towards the background
// colour. The last frame is
// saved as the screenshot when one is asked for. What the engine logged
// (a texture that could not be loaded, by name) is printed at the end. -draws prints the indexed
// draws that the recording backend recorded in the last frame. It ends
// with 0, or prints the text of the failure's code and ends with 1.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/device/W3Display.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "files/FileUtils.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/resources/ResourceRoot.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "tools/objview/ObjviewOptions.h"

namespace {

// The background of every frame.
constexpr D3DCOLOR kObjviewClearColour = 0xFF303848u;
// "The file could not be saved.": the device saves a requested screenshot
// without a result, so the viewer looks for the file afterwards.
constexpr DWORD kObjviewShotNotSaved = 0x8004880Du;

// The screenshot file's time of last writing; none when there is no file.
std::optional<std::filesystem::file_time_type> ObjviewFileTime(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

// The object's draw of a frame, at the origin, unscaled and unturned, in
// its own colours, with the camera already placed on the device.
DWORD ObjviewDrawObject(CW3Object* pObject) {
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  return pObject->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f);
}

int ObjviewFailed(const char* pszWhat, const std::string& name, DWORD code) {
  std::fprintf(stderr, "objview: %s%s%s [%#010x: %s]\n", pszWhat, name.empty() ? "" : " ", name.c_str(),
               static_cast<unsigned>(code), XxxGetErrorText(code));
  return 1;
}

LRESULT ObjviewIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Directional light 0, white, from above the viewer's left shoulder, with
// some ambient light so that the faces turned away stay visible.
DWORD ObjviewPlaceLight(CW3Device* pDevice) {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  light.Ambient = D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 1.0f};
  const float x = 0.5f;
  const float y = -0.75f;
  const float z = 0.45f;
  const float length = std::sqrt(x * x + y * y + z * z);
  light.Direction = D3DVECTOR{x / length, y / length, z / length};
  IDirect3DDevice9* d3d = pDevice->GetD3DDevice();
  HRESULT hr = d3d->SetLight(0, &light);
  if (SUCCEEDED(hr)) hr = d3d->LightEnable(0, TRUE);
  return FAILED(hr) ? W3MapD3DError(hr) : XXX_OK;
}

// Everything the run opens, closed in the reverse order.
class CObjviewSession {
 public:
  ~CObjviewSession() {
    if (m_pObject != nullptr) m_pDevice->ReleaseObject(m_pObject);
    if (m_pDevice != nullptr) {
      m_pDevice->Shutdown();
      delete m_pDevice;
    }
    m_Display.Release();
    if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
  }

  int Run(const SObjviewOptions& options) {
    EXxxD3DBackend backend = EXxxD3DBackend::Null;
    if (!XxxChooseD3DBackend(options.strBackend.empty() ? nullptr : options.strBackend.c_str(), &backend)) {
      std::fprintf(stderr, "objview: the backend \"%s\" is not built in\n", options.strBackend.c_str());
      return 1;
    }
    m_hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, options.iWidth, options.iHeight},
                                        ObjviewIgnoreMessages);
    if (m_hWindow == nullptr) return ObjviewFailed("cannot make the window", "", XXX_E_OUTOFMEMORY);
    SW3DisplaySettings settings{};
    DWORD result = m_Display.Init(TRUE);
    if (result != XXX_OK) return ObjviewFailed("cannot open the display", "", result);
    result = m_Display.FillPresentParams(options.iWidth, options.iHeight, 32, TRUE, m_hWindow, &settings);
    if (result != XXX_OK) return ObjviewFailed("no display mode for the window", "", result);
    settings.dwFlags |= W3_DISPLAY_LOCKABLE;
    result = m_Display.CreateDevice(&settings, &m_pDevice);
    if (result != XXX_OK) return ObjviewFailed("cannot create the device", "", result);

    // The data folder's archives; a broken one throws with its code.
    const std::string folder = options.strData.empty() ? XxxGameDataFolder(0, nullptr)
                                                       : ObjviewFolderOf(options.strData);
    m_Root.SetRoot(folder.c_str());
    result = m_pDevice->LoadObject(&m_pObject, &m_Root, options.strObject.c_str(), true, 0, false, nullptr);
    if (result != XXX_OK) return ObjviewFailed("cannot load", options.strObject, result);
    // Materials and device data now, so that a failure shows before the
    // first frame; a texture that cannot be loaded leaves its material
    // untextured.
    result = m_pObject->Realize();
    if (result != XXX_OK) return ObjviewFailed("cannot prepare", options.strObject, result);
    result = ObjviewPlaceLight(m_pDevice);
    if (result != XXX_OK) return ObjviewFailed("cannot place the light", "", result);
    if (options.bFog) {
      SW3FogParams fog;
      fog.fStart = options.fFogStart;
      fog.fEnd = options.fFogEnd;
      fog.iEnabled = 1;
      m_pObject->SetFog(&fog);
    }

    CW3Camera camera;
    camera.m_bLimitsEnabled = FALSE;
    camera.SetPosition(0.0f, 0.0f, 0.0f);
    camera.SetAngles(options.fPitch, options.fYaw);
    camera.SetDistance(options.fDistance);
    camera.SetClipPlanes(options.fDistance / 100.0f, options.fDistance * 10.0f);

    const std::string shotPath = XxxHostPath(options.strScreenshot.c_str());
    const auto shotBefore = options.strScreenshot.empty() ? std::nullopt : ObjviewFileTime(shotPath);
    for (long frame = 0; frame < options.nFrames; ++frame) {
      const bool bLast = frame + 1 == options.nFrames;
      if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
      result = m_pDevice->BeginFrame(kObjviewClearColour, nullptr, nullptr);
      if (result != XXX_OK) return ObjviewFailed("cannot begin a frame", "", result);
      m_pDevice->SetCamera(&camera);
      // The fog fades into the background.
      if (options.bFog) m_pDevice->SetRenderStateCached(D3DRS_FOGCOLOR, kObjviewClearColour);
      result = ObjviewDrawObject(m_pObject);
      if (result != XXX_OK) return ObjviewFailed("cannot draw", options.strObject, result);
      if (bLast && !options.strScreenshot.empty()) m_pDevice->RequestScreenshot(options.strScreenshot.c_str());
      result = m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
      if (result != XXX_OK) return ObjviewFailed("cannot end a frame", "", result);
      if (bLast && options.bDraws && backend == EXxxD3DBackend::Null) {
        for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::DrawIndexedPrimitive")) {
          std::printf("%s\n", call.Text().c_str());
        }
      }
      // A window on the screen shows about 60 frames a second.
      if (!bLast && backend == EXxxD3DBackend::OpenGL) Sleep(16);
    }
    if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
    if (!options.strScreenshot.empty()) {
      const auto shotAfter = ObjviewFileTime(shotPath);
      if (!shotAfter || shotAfter == shotBefore) {
        return ObjviewFailed("cannot save the screenshot", options.strScreenshot, kObjviewShotNotSaved);
      }
    }

    const CW3ModelData& model = m_pObject->GetModel();
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    for (const CW3Mesh& mesh : model.m_Meshes) {
      vertices += mesh.m_Corners.size();
      triangles += mesh.m_Triangles.size();
    }
    std::printf("objview: %s: %zu meshes, %zu vertices, %zu triangles, %s, %ld frames\n", options.strObject.c_str(),
                model.m_Meshes.size(), vertices, triangles, m_pObject->IsUntextured() ? "untextured" : "textured",
                options.nFrames);
    return 0;
  }

 private:
  // A folder given on the command line, ending in a separator.
  static std::string ObjviewFolderOf(const std::string& folder) {
    return folder.back() == '/' || folder.back() == '\\' ? folder : folder + '/';
  }

  HWND m_hWindow = nullptr;
  CW3Display m_Display;
  CW3Device* m_pDevice = nullptr;
  CResourceRoot m_Root;
  CW3Object* m_pObject = nullptr;
};

}  // namespace

// What the engine wrote to the log during the run (a texture that could not
// be loaded, with its name and code), each line after "objview: log: ".
void ObjviewPrintLog() {
  const std::string text = XxxMainLogText();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) std::fprintf(stderr, "objview: log: %.*s\n", static_cast<int>(end - start), text.data() + start);
    start = end + 1;
  }
}

int main(int argc, char** argv) {
  SObjviewOptions options;
  std::string why;
  if (!ObjviewParseOptions(argc, argv, &options, &why)) {
    std::fprintf(stderr, "objview: %s\n%s", why.c_str(), ObjviewUsageText());
    return 2;
  }
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "objview: the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  int status = 1;
  try {
    CObjviewSession session;
    status = session.Run(options);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "objview: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  ObjviewPrintLog();
  XxxReleaseErrorMessages();
  return status;
}
