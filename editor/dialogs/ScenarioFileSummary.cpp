#include "editor/dialogs/ScenarioFileSummary.h"

#include <algorithm>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/dialogs/MinimapPreview.h"
#include "game/interface/WorldFrame.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPreview.h"

namespace {

// One map's picture over its playable rectangle as the scenario writer
// draws the stored one (the rectangle in cells: the map's units over the
// cell scale), X8R8G8B8 into 192 x 192 pixels; false when the ground
// could not be drawn.
bool DrawPlayablePicture(CMap& map, DWORD* pixels) {
  W3Minimap minimap;
  if (minimap.Create(&map, kMinimapPreviewSide, kMinimapPreviewSide, 1) != XXX_OK) return false;
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  minimap.Invalidate();
  const SMinimapRect view = {map.m_PlayRect.x0 / kMapCellScale, map.m_PlayRect.y0 / kMapCellScale,
                             map.m_PlayRect.x1 / kMapCellScale, map.m_PlayRect.y1 / kMapCellScale};
  const bool inside = view.x0 >= 0 && view.y0 >= 0 && view.x1 > view.x0 && view.y1 > view.y0 &&
                      view.x1 <= map.m_iWidth && view.y1 <= map.m_iHeight;
  minimap.SetViewRect(inside ? &view : nullptr);
  // Drawing a preview must not move the environment's time line.
  const DWORD flags = (map.m_dwPreviewRenderFlags | MINIMAP_TERRAIN) & ~(MINIMAP_ENVIRONMENT | MINIMAP_STORED);
  if (minimap.Update(pixels, kMinimapPreviewSide, kMinimapPreviewSide, kMinimapPreviewSide * 4, D3DFMT_X8R8G8B8,
                     flags, nullptr) != XXX_OK)
    return false;
  return !minimap.IsScanActive();
}

// The pictures of the maps whose stored one lacks its ground (or is
// missing) drawn afresh from the scenario read whole, with the ground the
// open document's view gives a map. A map whose ground cannot be drawn (no
// texture source, a texture that cannot be locked) keeps its stored
// picture. The file is read only when some map needs it.
void DrawLoadedPictures(const char* path, std::vector<SScenarioInfoMap>& maps) {
  std::vector<bool> redraw(maps.size());
  bool any = false;
  for (size_t i = 0; i < maps.size(); ++i) {
    redraw[i] = !StoredPictureShowsGround(maps[i]);
    any = any || redraw[i];
  }
  if (!any) return;
  CScenario scenario(false);
  if (static_cast<LONG>(scenario.LoadFromFile(path)) < 0) return;
  std::vector<DWORD> pixels(static_cast<size_t>(kMinimapPreviewPixelCount));
  size_t index = 0;
  for (CMap* map = scenario.pFirstMap; map != nullptr && index < maps.size(); map = map->m_pNextMap, ++index) {
    if (!redraw[index]) continue;
    // (A map whose cells carry no layer is covered with the first terrain
    // of the tile sets, as the game and the editor's view show it.)
    WorldFramePrepareMap(*map);
    if (!DrawPlayablePicture(*map, pixels.data())) continue;
    SScenarioInfoMap& entry = maps[index];
    entry.imageWidth = kMinimapPreviewSide;
    entry.imageHeight = kMinimapPreviewSide;
    entry.pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) entry.pixels[i] = pixels[i] & 0x00FFFFFFu;
  }
}

}  // namespace

// A writer that never had the cells' terrain textures left the land black:
// its water is blue over the black and its marks are a few dots, so that
// hardly a pixel has any red or green; drawn with the textures, nearly
// every pixel has some (water too, being laid half over the ground).
bool StoredPictureShowsGround(const SScenarioInfoMap& map) {
  if (map.pixels.size() != static_cast<size_t>(kMinimapPreviewPixelCount)) return false;
  const LONG width = std::min<LONG>(map.imageWidth, kMinimapPreviewSide);
  const LONG height = std::min<LONG>(map.imageHeight, kMinimapPreviewSide);
  if (width <= 0 || height <= 0) return false;
  size_t ground = 0;
  for (LONG y = 0; y < height; ++y) {
    const DWORD* row = map.pixels.data() + static_cast<size_t>(y) * kMinimapPreviewSide;
    for (LONG x = 0; x < width; ++x) {
      if ((row[x] & 0x00FFFF00u) != 0) ++ground;
    }
  }
  return ground * 2 >= static_cast<size_t>(width) * static_cast<size_t>(height);
}

void CScenarioInfo::Reset(bool images) {
  failed = true;
  name.clear();
  description.clear();
  suggestedPlayers.clear();
  author.clear();
  maps.clear();
  m_bImages = images;
}

bool CScenarioInfo::Load(const char* path) {
  const bool images = m_bImages;
  Reset(images);
  if (path == nullptr || *path == 0) return false;
  try {
    CScenarioPreview preview;
    preview.Reset(images ? 1 : 0, nullptr, 0);
    if (preview.ScanFile(path) != XXX_OK || preview.m_ucFailed != 0) return false;
    name = preview.m_strName.GetText();
    description = preview.m_strDescription.GetText();
    suggestedPlayers = preview.m_strSuggestedPlayers.GetText();
    author = preview.m_strAuthor.GetText();
    for (const SMapPreview& map : preview.m_Maps) {
      SScenarioInfoMap entry;
      entry.name = map.strName.GetText();
      entry.width = map.iWidth;
      entry.height = map.iHeight;
      if (images && map.picture.size() == static_cast<size_t>(kPreviewPicturePixels)) {
        entry.imageWidth = map.iPictureWidth;
        entry.imageHeight = map.iPictureHeight;
        entry.pixels = map.picture;
      }
      maps.push_back(std::move(entry));
    }
    if (images) DrawLoadedPictures(path, maps);
  } catch (CXxxException&) {
    Reset(images);
    return false;
  } catch (std::bad_alloc&) {
    Reset(images);
    return false;
  }
  failed = false;
  return true;
}
