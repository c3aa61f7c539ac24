#include "editor/tools/EditorTools.h"

#include "editor/shell/ToolPalette.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushPreview.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/TextureBrush.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/MapCameraTool.h"

void InstallEditorTools() {
  for (int button : {kNavRotateButton, kNavMoveButton, kNavZoomButton, kNavPerspectiveButton})
    SetRegisteredTool(button, CameraNavTool(button));
  SetRegisteredTool(kMapCameraButton, &MapCameraTool());
  SetPaletteSheetProc(kLightCameraPage, LightCameraPageProc);
  SetRegisteredTool(kEdgeTurnButton, &EdgeTurnTool());
  SetRegisteredTool(kTerrainBrushButton, &TerrainBrush());
  SetRegisteredTool(kTextureBrushButton, &TextureBrush());
  SetRegisteredTool(kEntityBrushButton, &EntityBrush());
  SetPaletteSheetProc(26, TerrainBrushPageProc);
}
