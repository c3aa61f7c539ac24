#include "editor/tools/EditorTools.h"

#include "editor/shell/ToolPalette.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/MapCameraTool.h"

void InstallEditorTools() {
  for (int button : {kNavRotateButton, kNavMoveButton, kNavZoomButton, kNavPerspectiveButton})
    SetRegisteredTool(button, CameraNavTool(button));
  SetRegisteredTool(kMapCameraButton, &MapCameraTool());
  SetPaletteSheetProc(kLightCameraPage, LightCameraPageProc);
}
