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
#include <cstdio>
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
#include "tools/objview/ViewerCommon.h"

namespace {

// The object's draw of a frame, at the origin, unscaled and unturned, in
// its own colours, with the camera already placed on the device.
DWORD ObjviewDrawObject(CW3Object* pObject) {
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  return pObject->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f);
}

int ObjviewRun(CViewerSession& session, const SObjviewOptions& options) {
  int status = session.Open(options.strBackend, options.iWidth, options.iHeight);
  if (status != 0) return status;
  status = session.LoadObject(options.strData, options.strObject, false);
  if (status != 0) return status;
  CW3Object* object = session.GetObject();
  CW3Device* device = session.GetDevice();
  const EXxxD3DBackend backend = session.GetBackend();
  // Materials and device data now, so that a failure shows before the
  // first frame; a texture that cannot be loaded leaves its material
  // untextured.
  DWORD result = object->Realize();
  if (result != XXX_OK) return session.Failed("cannot prepare", options.strObject, result);
  result = session.PlaceLight();
  if (result != XXX_OK) return session.Failed("cannot place the light", "", result);
  if (options.bFog) {
    SW3FogParams fog;
    fog.fStart = options.fFogStart;
    fog.fEnd = options.fFogEnd;
    fog.iEnabled = 1;
    object->SetFog(&fog);
  }
  session.PlaceCamera(options.fDistance, options.fPitch, options.fYaw);

  for (long frame = 0; frame < options.nFrames; ++frame) {
    const bool bLast = frame + 1 == options.nFrames;
    if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
    result = device->BeginFrame(kViewerClearColour, nullptr, nullptr);
    if (result != XXX_OK) return session.Failed("cannot begin a frame", "", result);
    device->SetCamera(&session.GetCamera());
    // The fog fades into the background.
    if (options.bFog) device->SetRenderStateCached(D3DRS_FOGCOLOR, kViewerClearColour);
    result = ObjviewDrawObject(object);
    if (result != XXX_OK) return session.Failed("cannot draw", options.strObject, result);
    if (bLast && !options.strScreenshot.empty()) session.RequestShot(options.strScreenshot);
    result = device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    if (result != XXX_OK) return session.Failed("cannot end a frame", "", result);
    if (bLast && options.bDraws && backend == EXxxD3DBackend::Null) CViewerSession::PrintDraws();
    // A window on the screen shows about 60 frames a second.
    if (!bLast && backend == EXxxD3DBackend::OpenGL) Sleep(16);
  }
  if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
  if (!options.strScreenshot.empty() && !session.ShotWritten()) {
    return session.Failed("cannot save the screenshot", options.strScreenshot, kViewerShotNotSaved);
  }

  const CW3ModelData& model = object->GetModel();
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  for (const CW3Mesh& mesh : model.m_Meshes) {
    vertices += mesh.m_Corners.size();
    triangles += mesh.m_Triangles.size();
  }
  std::printf("objview: %s: %zu meshes, %zu vertices, %zu triangles, %s, %ld frames\n", options.strObject.c_str(),
              model.m_Meshes.size(), vertices, triangles, object->IsUntextured() ? "untextured" : "textured",
              options.nFrames);
  return 0;
}

}  // namespace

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
    CViewerSession session("objview");
    status = ObjviewRun(session, options);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "objview: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  CViewerSession::PrintLog("objview");
  XxxReleaseErrorMessages();
  return status;
}
