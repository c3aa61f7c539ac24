// The ground the OpenGL picture tests of the terrain and of the ground marks
// share: a 16 x 16-cell map made here with rolling heights, vertex colours,
// two layers (the upper one with corner alphas on every other block of
// 4 x 4 cells), a warm static light near the middle, a cell left out (0x20)
// and a flat cell (0x10); the terrain's light and material, the whole map
// as the visible area and the fixed camera that looks at it, and the
// terrain renderer that draws it.
#pragma once

#include <cmath>
#include <memory>

#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/SceneFixtureFiles.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace vorna_ground_map {

inline constexpr LONG kSide = 16;

// Heights, colours, normals, the two layers of the given textures, the
// left-out and the flat cell and the static light.
inline void MakeMap(CMap* map, STerrainTexture (&textures)[2]) {
  for (LONG y = 0; y <= kSide; ++y) {
    for (LONG x = 0; x <= kSide; ++x) {
      SMapVertex* v = map->GetVertex(x, y);
      v->fHeight = 0.8f * static_cast<float>(std::sin(0.5 * x)) + 0.6f * static_cast<float>(std::cos(0.4 * y));
      v->dwColor = 0x00404040u + static_cast<DWORD>(x * 8) * 0x10000u + static_cast<DWORD>(y * 8);
      v->dwAlpha = 0xFF000000u;
    }
  }
  for (LONG y = 0; y <= kSide; ++y) {
    for (LONG x = 0; x <= kSide; ++x) {
      // The normal from the neighbouring heights.
      const float hl = map->GetVertex(x > 0 ? x - 1 : x, y)->fHeight;
      const float hr = map->GetVertex(x < kSide ? x + 1 : x, y)->fHeight;
      const float hu = map->GetVertex(x, y > 0 ? y - 1 : y)->fHeight;
      const float hd = map->GetVertex(x, y < kSide ? y + 1 : y)->fHeight;
      D3DXVECTOR3 n(hl - hr, 2.0f, hd - hu);
      D3DXVec3Normalize(&n, &n);
      PackNormal(Vec3{n.x, n.y, n.z}, map->GetVertex(x, y)->aNormal);
    }
  }
  for (LONG y = 0; y < kSide; ++y) {
    for (LONG x = 0; x < kSide; ++x) {
      SMapCellRecord* cell = map->GetCell(x, y);
      cell->ucFlags = (x + y) % 3 == 0 ? kTerrainCellCornerOrder : 0;
      cell->wTexCount = (x / 4 + y / 4) % 2 == 0 ? 2 : 1;
      static constexpr BYTE kUpper[4] = {0, 128, 255, 64};
      for (int l = 0; l < 2; ++l) {
        cell->aTex[l].pTexture = &textures[l];
        for (int k = 0; k < 4; ++k) {
          cell->aTex[l].aCorner[k][0] = l == 0 ? 255 : kUpper[k];
          cell->aTex[l].aCorner[k][1] = static_cast<BYTE>(k == 1 || k == 2 ? 255 : 0);
          cell->aTex[l].aCorner[k][2] = static_cast<BYTE>(k >= 2 ? 255 : 0);
        }
      }
    }
  }
  map->GetCell(3, 5)->ucFlags = kTerrainCellSkipA;
  map->GetCell(8, 9)->ucFlags = kTerrainCellFlat;
  // A warm light near the middle.
  StaticLightControl& lights = GetStaticLightControl(*map);
  StaticLight light;
  light.core.afPos[0] = 9.0f;
  light.core.afPos[1] = 2.0f;
  light.core.afPos[2] = -9.0f;
  light.core.fMinRadius = 1.0f;
  light.core.fMaxRadius = 4.0f;
  light.core.dwDiffuse = 0x00FF8020u;
  light.ComputeDerived();
  lights.AddLight(light);
  lights.RelightVertices(0, 0, kSide, kSide);
}

// The device texture of layer l: grass (0) and earth (1), checked.
inline CW3Texture* LayerTexture(CW3Device* device, int l) {
  return l == 0 ? vorna_world_scene::Checker(device, 0xFF3C7A2Eu, 0xFF2E5E22u, 2)
                : vorna_world_scene::Checker(device, 0xFF9A7A4Au, 0xFF6E5434u, 2);
}

// The terrain's light (from up and to the left) and a white material.
inline void Light(CTerrainRenderer* terrain, CMap* map) {
  SWorldLightBlock light = {};
  SWorldLightSet material = {};
  for (int i = 0; i < 3; ++i) {
    light.ambient[i] = 0.35f;
    light.diffuse[i] = 0.8f;
    light.specular[i] = 0.2f;
    material.diffuse[i] = material.ambient[i] = material.specular[i] = 1.0f;
  }
  light.direction[0] = -0.4f;
  light.direction[1] = -1.0f;
  light.direction[2] = 0.3f;
  material.power = 8.0f;
  terrain->SetLighting(light, material);
  terrain->SetStaticLights(map->m_pStaticLights);
}

// The camera from (8, 13, -25) towards the middle (8, 0, -8), square.
inline void SetCamera(CW3Device* device) {
  const D3DXMATRIX view =
      vorna_world_scene::LookAt(D3DXVECTOR3(8.0f, 13.0f, -25.0f), D3DXVECTOR3(8.0f, 0.0f, -8.0f));
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 0.9f, 1.0f, 1.0f, 100.0f);
  device->SetTransformCached(D3DTS_VIEW, &view);
  device->SetTransformCached(D3DTS_PROJECTION, &projection);
}

// Every cell of the map visible (a map of at most 96 rows).
inline void ShowWholeMap(CVisibleArea* area, CMap* map) {
  const LONG width = map->m_iWidth, height = map->m_iHeight;
  area->pMap = map;
  area->iFirstRow = 0;
  area->iLastRow = height - 1;
  area->iFirstX = 0;
  area->iLastX = width - 1;
  area->dwCellTotal = static_cast<DWORD>(width * height);
  for (LONG y = 0; y < height; ++y) {
    area->aiSpans[y][0] = 0;
    area->aiSpans[y][1] = width - 1;
  }
}

// The map drawn by a terrain renderer (pixel-shader water off) with its
// layer textures, its light, the camera and the whole map in view. Not
// copied: the renderer's texture resolver points into it.
struct SGroundScene {
  SGroundScene() = default;
  SGroundScene(const SGroundScene&) = delete;
  SGroundScene& operator=(const SGroundScene&) = delete;

  // On a device whose resources name the water textures.
  void Make(CW3Device* device, CResourceSource* files) {
    terrain = std::make_unique<CTerrainRenderer>(device);
    terrain->SetResourceSource(files);
    EXPECT_TRUE(XxxSucceeded(terrain->Init(nullptr, 0, false)));
    for (int l = 0; l < 2; ++l) textures[l] = LayerTexture(device, l);
    terrain->SetTextureResolver([this](const STerrainTexture* t) -> CW3Texture* {
      return t == &layers[0] ? textures[0] : t == &layers[1] ? textures[1] : nullptr;
    });
    map = std::make_unique<CMap>(kSide, kSide, nullptr);
    MakeMap(map.get(), layers);
    Light(terrain.get(), map.get());
    SetCamera(device);
    ShowWholeMap(&area, map.get());
  }
  // The frame's view and the layer pass.
  DWORD Draw() {
    terrain->SetView(map.get(), &area);
    return terrain->DrawLayers(0);
  }
  void Release() {
    terrain.reset();
    vorna_world_golden::ReleaseTextures(textures);
    map.reset();
  }

  std::unique_ptr<CTerrainRenderer> terrain;
  std::unique_ptr<CMap> map;
  STerrainTexture layers[2];
  CW3Texture* textures[2] = {};
  CVisibleArea area;
};

}  // namespace vorna_ground_map
