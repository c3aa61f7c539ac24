// The recording device with a file provider held in memory, and a builder of
// GTEX images for the texture tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceSource.h"

// Files by exact name; every Open hands out the same entry with one more use.
class CMemorySource : public CResourceSource {
 public:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> entry;
  };
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    if (!file.entry) file.entry = std::make_unique<SResourceData>();
    file.entry->data = file.bytes.data();
    file.entry->size = static_cast<int>(file.bytes.size());
  }
  void Remove(const std::string& name) { m_Files.erase(name); }
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    ++it->second.entry->references;
    ++m_nOpens;
    return it->second.entry.get();
  }
  SResourceData* Entry(const std::string& name) { return m_Files.at(name).entry.get(); }
  int m_nOpens = 0;

 private:
  std::map<std::string, SFile> m_Files;
};

struct SGtexLevel {
  DWORD width, height, sizeWord;
  std::vector<BYTE> data;
};

inline void PutGtexWord(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A GTEX image with the image description (width, height, 1, levels, format,
// D3DRTYPE_TEXTURE, 0).
inline std::vector<BYTE> MakeGtex(D3DFORMAT format, DWORD levelCount, DWORD infoWidth, DWORD infoHeight,
                                  const std::vector<SGtexLevel>& levels) {
  std::vector<BYTE> out = {'G', 'T', 'E', 'X', '0', '0'};
  PutGtexWord(out, format);
  PutGtexWord(out, levelCount);
  for (DWORD v : {infoWidth, infoHeight, 1u, levelCount, static_cast<DWORD>(format), 3u, 0u}) PutGtexWord(out, v);
  for (const SGtexLevel& level : levels) {
    PutGtexWord(out, level.width);
    PutGtexWord(out, level.height);
    PutGtexWord(out, level.sizeWord);
    out.insert(out.end(), level.data.begin(), level.data.end());
  }
  return out;
}

// An uncompressed level of bytes per pixel bpp, every byte fill.
inline SGtexLevel PlainLevel(DWORD width, DWORD height, DWORD bpp, BYTE fill) {
  return {width, height, width * bpp, std::vector<BYTE>(static_cast<std::size_t>(width) * height * bpp, fill)};
}
// A DXT1 level, every byte fill.
inline SGtexLevel Dxt1Level(DWORD width, DWORD height, BYTE fill) {
  const DWORD bytes = ((width + 3) / 4) * ((height + 3) / 4) * 8;
  return {width, height, bytes, std::vector<BYTE>(bytes, fill)};
}
// The full chain below a square side (or levels of them), level i filled with i + 1.
inline std::vector<SGtexLevel> PlainChain(DWORD side, DWORD count, DWORD bpp) {
  std::vector<SGtexLevel> levels;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD s = side >> i > 0 ? side >> i : 1;
    levels.push_back(PlainLevel(s, s, bpp, static_cast<BYTE>(i + 1)));
  }
  return levels;
}

class W3TextureFixture : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
  // A fresh texture of the device (destroyed by the test).
  CW3Texture* NewTexture() { return new CW3Texture(m_pDevice); }
  // The first byte of every row of a level, and its size.
  std::vector<BYTE> LevelFirstBytes(IDirect3DTexture9* texture, UINT level, UINT* width = nullptr,
                                    UINT* height = nullptr) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    if (width != nullptr) *width = desc.Width;
    if (height != nullptr) *height = desc.Height;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<BYTE> bytes;
    bytes.push_back(static_cast<const BYTE*>(locked.pBits)[0]);
    texture->UnlockRect(level);
    return bytes;
  }

  CMemorySource m_Source;
};
