/*
 * Reads the pictures of terrain textures into memory and offers them to the minimap. Load walks
 * the tilesets and passes each named path to LoadOne, which reads a file once and lets terrain
 * textures with the same path share the result. m_ByPath owns the textures, while m_Textures only
 * points to them by the address of the table entry, so the tables must stay in place as long as
 * lookups are made. After Install the minimap reaches Find through m_Locks, until Uninstall or the
 * destructor.
 */
#include "tools/scenario/ScenarioTerrainTextures.h"

#include <fstream>
#include <iterator>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/W3Minimap.h"

namespace {

LRESULT ScenarioToolIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The bytes of a file; false when it cannot be opened.
bool ScenarioToolReadFile(const std::string& path, std::vector<char>* pBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  pBytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The path as the data folder's file system spells it (the game data's
// texture paths use backslashes).
std::string ScenarioToolLocalPath(const char* path) {
  // The result is also the key of m_ByPath, so "a\b" and "a/b" count as one path; upper and lower
  // case stay distinct.
  std::string local(path);
  for (char& c : local)
    if (c == '\\') c = '/';
  return local;
}

}  // namespace

// A device of the recording backend on a headless window: the textures it
// makes keep their texels in memory, no display is needed.
class CScenarioToolDevice {
 public:
  ~CScenarioToolDevice() {
    // The device goes before the display and window it was created with; the checks allow for an
    // Open that failed early.
    if (m_pDevice != nullptr) {
      m_pDevice->Shutdown();
      delete m_pDevice;
    }
    m_Display.Release();
    if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
  }
  DWORD Open() {
    // The backend has to be chosen before the display is initialised and creates the device.
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    m_hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, ScenarioToolIgnoreMessages);
    if (m_hWindow == nullptr) return XXX_E_OUTOFMEMORY;
    SW3DisplaySettings settings{};
    DWORD result = m_Display.Init(TRUE);
    // Each step runs only if the one before succeeded, so the first failure's code is the one
    // returned.
    if (result == XXX_OK) result = m_Display.FillPresentParams(64, 64, 32, TRUE, m_hWindow, &settings);
    if (result == XXX_OK) result = m_Display.CreateDevice(&settings, &m_pDevice);
    return result;
  }
  CW3Device* Get() const { return m_pDevice; }

 private:
  HWND m_hWindow = nullptr;
  CW3Display m_Display;
  CW3Device* m_pDevice = nullptr;
};

CScenarioTerrainTextures::CScenarioTerrainTextures()
    : m_Locks([this](const STerrainTexture* texture) { return Find(texture); }) {}

CScenarioTerrainTextures::~CScenarioTerrainTextures() {
  // The minimap must let go of m_Locks before the textures behind it are released.
  Uninstall();
  m_Textures.clear();
  // Released through m_ByPath, which lists each texture once; m_Textures may hold the same one
  // several times. A null marks a path that failed. The device goes last, after the textures made
  // on it.
  for (auto& entry : m_ByPath)
    if (entry.second != nullptr) entry.second->Release();
  m_ByPath.clear();
  m_pDevice.reset();
}

CW3Texture* CScenarioTerrainTextures::Find(const STerrainTexture* texture) const {
  const auto found = m_Textures.find(texture);
  return found != m_Textures.end() ? found->second : nullptr;
}

bool CScenarioTerrainTextures::LoadOne(const STerrainTexture* texture, const char* path,
                                       const std::string& dataFolder, std::string* pWhy) {
  const std::string local = ScenarioToolLocalPath(path);
  if (const auto known = m_ByPath.find(local); known != m_ByPath.end()) {
    if (known->second == nullptr) return true;  // its failure is told once
    m_Textures[texture] = known->second;
    return true;
  }
  // Marks the path as failed until its texture is ready, so that each return below leaves the null
  // in place. Later terrain textures with this path are then not read or reported again, and Find
  // answers null for them.
  m_ByPath[local] = nullptr;
  std::vector<char> bytes;
  std::string file = dataFolder + "/default/" + local;
  if (!ScenarioToolReadFile(file, &bytes)) {
    file = dataFolder + "/" + local;
    if (!ScenarioToolReadFile(file, &bytes)) {
      *pWhy = "no file " + dataFolder + "/default/" + local + " or " + file;
      return false;
    }
  }
  // An empty file under "default" ends the search here; the second place is tried only when the
  // first file cannot be opened.
  if (bytes.empty()) {
    *pWhy = file + " is empty";
    return false;
  }
  auto* made = new CW3Texture(m_pDevice->Get());
  const DWORD result = made->LoadFromData(bytes.data(), static_cast<UINT>(bytes.size()));
  if (result != XXX_OK) {
    // The new texture has not entered either map yet, so its reference has to be given back here.
    made->Release();
    char code[16];
    std::snprintf(code, sizeof(code), "%#010x", static_cast<unsigned>(result));
    *pWhy = file + " cannot be read as a texture [" + code + ": " + XxxGetErrorText(result) + "]";
    return false;
  }
  m_ByPath[local] = made;
  m_Textures[texture] = made;
  return true;
}

bool CScenarioTerrainTextures::Load(CGameDataTables& tables, const std::string& dataFolder,
                                    std::vector<std::string>* pProblems) {
  if (m_pDevice == nullptr) {
    auto device = std::make_unique<CScenarioToolDevice>();
    const DWORD result = device->Open();
    if (result != XXX_OK) {
      char code[16];
      std::snprintf(code, sizeof(code), "%#010x", static_cast<unsigned>(result));
      pProblems->push_back(std::string("the texture device cannot be opened [") + code + "]");
      return false;
    }
    // Kept only after a successful Open, so a failed device is destroyed and a later Load tries
    // again. Further calls reuse the one that works.
    m_pDevice = std::move(device);
  }
  bool all = true;
  auto take = [&](const STerrainTexture& texture) {
    // A texture without an index or a path is passed over and does not count as a failure.
    if (texture.iTextureIndex <= 0) return;
    const char* path = tables.GetTexturePath(texture.iTextureIndex);
    if (path == nullptr || *path == '\0') return;
    std::string why;
    // The address becomes the key in m_Textures, so take needs a reference to the table's own
    // entry, never a copy. A failure is noted and the walk goes on.
    if (!LoadOne(&texture, path, dataFolder, &why)) {
      pProblems->push_back(std::string(path) + ": " + why);
      all = false;
    }
  };
  CTilesetTable& tilesets = tables.m_Tilesets;
  for (int i = 0; i < tilesets.GetNumTerrains(); ++i) {
    const STerrain* terrain = tilesets.GetTerrain(i);
    take(terrain->Texture);
    for (const SBorderTextureList& list : terrain->BorderTextures)
      for (int k = 0; k < list.GetCount(); ++k) take(list.Items[k].Texture);
  }
  return all;
}

void CScenarioTerrainTextures::Install() {
  SetMinimapTextureSource(&m_Locks);
  m_bInstalled = true;
}

void CScenarioTerrainTextures::Uninstall() {
  // Clears the source only if it is still this object's, so one installed later by another object
  // stays. Calling it twice does no harm.
  if (m_bInstalled && GetMinimapTextureSource() == &m_Locks) SetMinimapTextureSource(nullptr);
  m_bInstalled = false;
}
