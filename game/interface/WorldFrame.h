// The world frame of the in-game view: it owns the world renderer of a
// running game and draws one frame of the shown map into a viewport. Each
// paint computes the visible area of the camera in the viewport, walks and
// sorts the visual entities over it, and hands the renderer the viewing
// player, the camera, the map's environment and the frame (level, view, 0,
// 2). It also keeps the local selection list: the entities whose visual
// entities it marked selected for the viewing player.
//
// What stays to the map view proper: input (scrolling, picking, orders),
// the HUD and the game camera's rules.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/world/MinimapTextures.h"
#include "gamedata/resources/ResourceSource.h"
#include "platform/win32/Win32Types.h"
#include "world/map/VisibleArea.h"
#include "world/math/WorldIds.h"

class CMap;
struct SEntity;
struct SSiegeSectorUnit;
class CTerrainRenderer;
class CW3Camera;
class CW3Device;
class CW3Texture;
struct STerrainTexture;
struct STerrain;
class CWorldRenderer;
struct SPlayerRecord;

// The files of the world renderer: each name from the first of the sources
// that holds it (the season's textures before the data folder's root, for
// example). The sources are not owned.
class CWorldFrameFiles : public CResourceSource {
 public:
  explicit CWorldFrameFiles(std::vector<CResourceSource*> sources) : m_Sources(std::move(sources)) {}
  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;

 private:
  std::vector<CResourceSource*> m_Sources;
};

// The ground's textures of a world renderer's terrain, loaded through the
// device from the files by the texture paths of the game data when a cell
// first needs them (a texture that cannot be loaded leaves its layer out;
// one the game start's preload filled is taken as it is). Released with
// the object; the files are not owned.
class CWorldGroundTextures {
 public:
  CWorldGroundTextures(CW3Device* device, CResourceSource* source)
      : m_pDevice(device), m_pSource(source), m_MinimapLocks([this](const STerrainTexture* t) { return Resolve(t); }) {}
  ~CWorldGroundTextures();
  CWorldGroundTextures(const CWorldGroundTextures&) = delete;
  CWorldGroundTextures& operator=(const CWorldGroundTextures&) = delete;
  // The terrain asks these for its textures from now on, and the maps'
  // minimaps sample the same textures for their ground (until another
  // source is installed or this object goes).
  void Install(CTerrainRenderer* terrain);
  // The device texture of a terrain texture (loaded on first use and kept;
  // null when it cannot be loaded).
  CW3Texture* Resolve(const STerrainTexture* texture);

 private:

  CW3Device* m_pDevice;
  CResourceSource* m_pSource;
  std::map<const STerrainTexture*, CW3Texture*> m_Textures;
  CMinimapTextureLocks m_MinimapLocks;
};

// The models of every entity type's visual sets (the shared types and each
// player's copies), loaded through the device's object manager from the
// files (the data folder as the fallback for the models' own references)
// where a visual item names a model and holds none yet. The objects stay
// with the device's object manager. Answers how many were bound.
int WorldFrameBindTypeModels(CW3Device* device, CResourceSource* files, CResourceSource* fallback);

// Readies a map for drawing: its vertex colours, and, when none of its
// cells carries a ground layer, its cells composed from the terrain's
// records or, when no record names a terrain either, the first terrain of
// the tileset over all of it (the ground would otherwise stay black); the
// map's minimap then scans that ground afresh (a ground picture stored with
// the map shows the bare cells it was drawn from).
void WorldFramePrepareMap(CMap& map);
// The same with the terrain that covers a map whose records name none
// (null: such a map keeps its bare cells), for a caller whose tilesets are
// not the game data's.
void WorldFramePrepareMap(CMap& map, const STerrain* ground);

// "gfx_Fogshader", on by default; registered on the game console when it
// does not hold it yet. 0 when it is there afterwards, else the console's
// code (XXX_E_FAIL without a console).
DWORD WorldFrameRegisterConsoleVariables();

// What the siege sectors of the world frame read of the selected entities:
// validity, the primary weapon (its arc value, minimum range and range),
// the type's build flags, whether it is completely built, its map level,
// its owner's relation to the local player, its position and angle. Null
// entries are left out.
std::vector<SSiegeSectorUnit> WorldFrameSiegeUnits(const std::vector<SEntity*>& selection, LONG localPlayer);

class CWorldFrame {
 public:
  explicit CWorldFrame(CW3Device* device);
  ~CWorldFrame();
  CWorldFrame(const CWorldFrame&) = delete;
  CWorldFrame& operator=(const CWorldFrame&) = delete;

  // Makes the world renderer over the game's files and loads its resources
  // for the player table and the viewing player: 0, or the failing step's
  // code (no renderer is kept then). The ground's textures are loaded
  // through the device from the same files, by the texture paths of the
  // game data, when a cell first needs them (a texture that cannot be
  // loaded leaves its layer out).
  DWORD Init(CResourceSource* source, SPlayerRecord* players, LONG viewingPlayer);
  // The player whose fog of war and selection the frame shows.
  void SetViewingPlayer(LONG player);
  LONG GetViewingPlayer() const { return m_lViewingPlayer; }
  void SetCamera(CW3Camera* camera) { m_pCamera = camera; }
  CW3Camera* GetCamera() const { return m_pCamera; }
  // The level shown: its index among the game's worlds; false (nothing
  // changed) when there is no such level.
  bool SetLevel(LONG level);
  LONG GetLevel() const { return m_lLevel; }
  CMap* GetMap() const { return m_pMap; }

  // Marks every living unit of the viewing player selected (all) or none;
  // the selection list follows. Answers how many are selected.
  std::size_t SelectUnits(bool all);
  const std::vector<EntityId>& GetSelection() const { return m_Selection; }

  // One paint into the viewport (x0, y0, x1, y1 in screen pixels; the
  // device's viewport is set to it). Nothing is drawn without a renderer, a
  // camera or a map.
  void Draw(const LONG viewport[4]);

  CWorldRenderer* GetRenderer() const { return m_pRenderer.get(); }
  // The visible area of the last paint.
  const CVisibleArea& GetArea() const { return *m_pArea; }

 private:
  CW3Device* m_pDevice;
  std::unique_ptr<CWorldRenderer> m_pRenderer;
  std::unique_ptr<CVisibleArea> m_pArea;
  CW3Camera* m_pCamera = nullptr;
  CMap* m_pMap = nullptr;
  EntityId m_MapId;
  LONG m_lLevel = -1;
  LONG m_lViewingPlayer = 0;
  std::vector<EntityId> m_Selection;
  std::unique_ptr<CWorldGroundTextures> m_pGroundTextures;
};
