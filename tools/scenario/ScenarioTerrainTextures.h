// The terrain textures of a data set's tilesets read from its texture files,
// for the minimap that draws the pictures a scenario package stores: every
// texture a terrain names (its main texture and its border items) is looked
// for as "<data folder>/default/<path>", then "<data folder>/<path>", and
// read with the engine's own texture reader on a headless device of the
// recording backend, which keeps the texels in memory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/MinimapTextures.h"
#include "platform/win32/Win32Types.h"

class CGameDataTables;
class CW3Device;
class CW3Texture;
class CScenarioToolDevice;
struct STerrainTexture;

class CScenarioTerrainTextures {
 public:
  CScenarioTerrainTextures();
  ~CScenarioTerrainTextures();
  CScenarioTerrainTextures(const CScenarioTerrainTextures&) = delete;
  CScenarioTerrainTextures& operator=(const CScenarioTerrainTextures&) = delete;

  // Reads the texture of every terrain texture of the tables that names a
  // path. True when all of them were read; else *pProblems holds one line
  // per texture that was not ("<path>: <why>"), and the ones read stay.
  bool Load(CGameDataTables& tables, const std::string& dataFolder, std::vector<std::string>* pProblems);
  // Makes these textures the minimap's texture source until Uninstall (or
  // the end of this object).
  void Install();
  void Uninstall();

  // The texture read for a terrain texture, or null.
  CW3Texture* Find(const STerrainTexture* texture) const;
  int GetCount() const { return static_cast<int>(m_Textures.size()); }

 private:
  bool LoadOne(const STerrainTexture* texture, const char* path, const std::string& dataFolder, std::string* pWhy);

  std::unique_ptr<CScenarioToolDevice> m_pDevice;
  std::map<const STerrainTexture*, CW3Texture*> m_Textures;
  // One texture per path (a path may be named by several terrain textures).
  std::map<std::string, CW3Texture*> m_ByPath;
  CMinimapTextureLocks m_Locks;
  bool m_bInstalled = false;
};
