// The device's texture operations: the texture table, the unnamed list and
// the group operations between game phases.
#include <string>

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "engine/texture/W3TextureTable.h"
#include "gamedata/resources/ResourceSource.h"

// The table is made at the first use. UnloadAllTextures deletes it and sets the pointer to null,
// so a later call starts a new one.
CW3TextureTable& CW3Device::TextureTable() {
  if (m_pTextureTable == nullptr) m_pTextureTable = new CW3TextureTable();
  return *m_pTextureTable;
}

DWORD CW3Device::CreateTexture(CW3Texture** texture, UINT width, UINT height, D3DFORMAT format, UINT levels) {
  if (texture == nullptr) return W3_E_INVALIDARG;
  *texture = nullptr;
  // The pointer goes to the caller only after success. A failure ends in Destroy, which deletes
  // the object whatever its reference count.
  CW3Texture* made = new CW3Texture(this);
  DWORD result = XXX_OK;
  try {
    result = made->Create(width, height, format, levels);
  } catch (...) {
    // Memory that runs out half-way gives the half-made texture back.
    made->Destroy();
    throw;
  }
  if (result != XXX_OK) {
    made->Destroy();
    return result;
  }
  *texture = made;
  return XXX_OK;
}

DWORD CW3Device::LoadTexture(CW3Texture** texture, CResourceSource* provider, const char* name, INT group,
                             INT levels, bool deferred) {
  if (texture == nullptr) return W3_E_INVALIDARG;
  *texture = nullptr;
  if (name == nullptr || provider == nullptr) return W3_E_TEXTUREFILE;
  // A texture is shared by group and name. A hit ignores levels and deferred, as the first load
  // settled them, but the given provider must still have the name.
  if (CW3Texture* found = TextureTable().Find(group, CXxxString(name))) {
    if (!provider->Exists(name)) return W3_E_TEXTUREFILE;
    found->AddRef();
    *texture = found;
    return XXX_OK;
  }
  if (!provider->Exists(name)) return W3_E_TEXTUREFILE;
  CW3Texture* made = new CW3Texture(this);
  DWORD result = XXX_OK;
  try {
    result = made->Load(name, provider, group, levels, deferred);
  } catch (...) {
    made->Destroy();
    throw;
  }
  if (result != XXX_OK) {
    made->Destroy();
    return result;
  }
  *texture = made;
  return XXX_OK;
}

DWORD CW3Device::UnloadTextureGroup(INT group, PFN_W3PROGRESS progress, void* context) {
  if (progress != nullptr) progress(context, 0.0f);
  // A copy, since Destroy takes the texture out of the table while this loop runs. References do
  // not count here: pointers held elsewhere are invalid afterwards. Group 0 selects every group.
  const std::vector<CW3Texture*> textures = TextureTable().GetTextures();
  const float count = static_cast<float>(textures.size());
  for (std::size_t i = 0; i < textures.size(); ++i) {
    CW3Texture* texture = textures[i];
    // Destroying one texture leaves the others of the snapshot in place.
    if (group != 0 && texture->GetGroup() != group) continue;
    texture->Destroy();
    if (progress != nullptr) progress(context, static_cast<float>(i) / count);
  }
  if (progress != nullptr) progress(context, 1.0f);
  return XXX_OK;
}

DWORD CW3Device::ReloadTexture(const char* name, CResourceSource* provider) {
  if (name == nullptr) return W3_S_TEXTURENOTFOUND;
  // The first texture of that exact name is reloaded, whatever its group. The result says only
  // that it was found; a failed read shows up when the texture is used.
  for (CW3Texture* texture : TextureTable().GetTextures()) {
    if (std::string(texture->GetName().GetText()) == name) {
      texture->OnSourceChanged(provider);
      return XXX_OK;
    }
  }
  return W3_S_TEXTURENOTFOUND;
}

void CW3Device::ReloadTexturesFrom(CResourceSource* provider, INT group) {
  if (provider == nullptr) return;
  for (CW3Texture* texture : TextureTable().GetTextures()) {
    if ((group == 0 || texture->GetGroup() == group) && provider->Exists(texture->GetName().GetText())) {
      texture->OnSourceChanged(provider);
    }
  }
}

// Only drops the pixels and marks the textures; the files are read when each texture is next used.
void CW3Device::ReloadTexturesOnUse(INT group) {
  for (CW3Texture* texture : TextureTable().GetTextures()) {
    if (group == 0 || texture->GetGroup() == group) texture->Reload();
  }
}

void CW3Device::UnloadAllTextures() {
  if (m_pTextureTable != nullptr) {
    // The list is fetched again after each Destroy, so no pointer from before it is used. The
    // table is deleted after the loop because unloading a file texture looks it up through
    // TextureTable, which would otherwise make a new one.
    for (std::vector<CW3Texture*> textures = m_pTextureTable->GetTextures(); !textures.empty();
         textures = m_pTextureTable->GetTextures()) {
      textures.front()->Destroy();
    }
    delete m_pTextureTable;
    m_pTextureTable = nullptr;
  }
  while (m_pUnnamedTextures != nullptr) m_pUnnamedTextures->Destroy();
}
