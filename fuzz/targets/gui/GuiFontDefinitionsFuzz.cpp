// Font-definition files as the GUI loads them: the input is
// "Gui\Fonts_Unicode_Eng.xml" in a memory provider that also holds a
// TrueType face (DejaVu Sans Mono from the system's fonts), a copy cut
// short, a copy with damaged tables, the input's bytes after its first zero
// byte as a face of its own, and two pictures for image glyphs and atlases.
// A definition may name any of them; no font that cannot be read may leave
// a face behind, and drawing with every face named must stay in bounds.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

// Loads a font definition from an in-memory file set, then creates, looks up, draws and measures
// fonts with whatever it produced. Setup keeps the device, the face and the pictures for all
// inputs, while Run builds the files, the texture cache and the font manager anew each time. The
// cache, the font manager and the draw target are reached through globals, so Run sets them before
// loading and withdraws them before the objects behind them go. Reference counts in CFontFiles
// show whether the loader gave the definition back.
constexpr char kDefinitions[] = "Gui\\Fonts_Unicode_Eng.xml";

// Owns the bytes and the SResourceData entries it hands out. Callers get plain pointers, which
// hold as long as this object lives and the name is not put again.
class CFontFiles : public CResourceSource {
 public:
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    // A second Put under the same name keeps the entry's address but points it at the new bytes
    // and sets its count back to zero.
    if (!file.entry) file.entry = std::make_unique<SResourceData>();
    file.entry->data = file.bytes.data();
    file.entry->size = static_cast<int>(file.bytes.size());
    file.entry->references = 0;
  }
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    // Each successful Open counts one reference; an unknown name gives null and counts nothing.
    ++it->second.entry->references;
    return it->second.entry.get();
  }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> entry;
  };
  std::map<std::string, SFile> m_Files;
};

std::vector<BYTE> Picture(CW3Device* device, UINT width, UINT height) {
  CW3Texture* picture = nullptr;
  std::vector<BYTE> bytes;
  if (device->CreateTexture(&picture, width, height, D3DFMT_A8R8G8B8, 1) != XXX_OK) std::abort();
  SW3TextureLock lock;
  if (picture->LockRect(false, &lock, nullptr) == XXX_OK) {
    for (INT y = 0; y < lock.nHeight; ++y) {
      // The pitch is in bytes, so the row is found through a BYTE pointer before it is treated as
      // pixels.
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + static_cast<std::ptrdiff_t>(y) * lock.nPitch);
      // Gives neighbouring pixels different colours: x=1, y=0 is 0xFF010203. In the 128 by 128
      // picture the sum can pass 24 bits (0x1FDFDFC at x=y=127), but the OR keeps alpha at 0xFF.
      for (INT x = 0; x < lock.nWidth; ++x) row[x] = 0xFF000000u | static_cast<DWORD>(x * 0x10203 + y * 0x30201);
    }
    picture->UnlockRect(0);
  }
  if (W3WriteGtex(picture, &bytes) != XXX_OK) std::abort();
  picture->Release();
  return bytes;
}

struct SFontFuzz {
  CW3Device* pDevice = nullptr;
  std::vector<BYTE> face;
  std::vector<BYTE> coin;
  std::vector<BYTE> atlas;
};

// The static is filled on the first call only, so the font file is read and the pictures are made
// once per process.
SFontFuzz& Setup() {
  static SFontFuzz setup = [] {
    SFontFuzz made;
    made.pDevice = FuzzCreateRecordingDevice();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    made.face.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields an empty vector, so this test catches a missing font as
    // well.
    if (made.face.size() < 1000) std::abort();  // fonts-dejavu-core is needed
    made.coin = Picture(made.pDevice, 12, 9);
    made.atlas = Picture(made.pDevice, 128, 128);
    return made;
  }();
  return setup;
}

bool Run(const std::uint8_t* data, std::size_t size) {
  SFontFuzz& setup = Setup();
  CFontFiles files;
  const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  // For the bytes "<a/>", zero, "XY" the definition is the first 4 bytes and the face is "XY".
  // Without a zero, Input.ttf is not put at all and opening it gives null.
  const std::size_t xmlSize = zero != nullptr ? static_cast<std::size_t>(zero - data) : size;
  files.Put(kDefinitions, std::vector<BYTE>(data, data + xmlSize));
  if (zero != nullptr) files.Put("Fonts\\Input.ttf", std::vector<BYTE>(zero + 1, data + size));
  files.Put("Fonts\\Mono.ttf", setup.face);
  files.Put("Fonts\\Cut.ttf", std::vector<BYTE>(setup.face.begin(), setup.face.begin() + 3000));
  std::vector<BYTE> damaged = setup.face;
  // Changes bytes 12, 109, 206 and so on, leaving the 12-byte header whole so that the damage lies
  // behind it. XOR with a nonzero value changes every byte it touches.
  for (std::size_t i = 12; i < damaged.size(); i += 97) damaged[i] ^= 0x5A;
  files.Put("Fonts\\Damaged.ttf", damaged);
  files.Put("Gui\\Coin.tga", setup.coin);
  files.Put("Gui\\Atlas.tga", setup.atlas);

  CGuiTextureCache cache(setup.pDevice, &files);
  GuiSetTextureCache(&cache);
  SGuiDrawTarget& target = GuiDrawTarget();
  target = SGuiDrawTarget{};
  target.pDevice = setup.pDevice;
  bool loaded = false;
  {
    // The inner scope ends the font manager while the cache and the files still exist, and before
    // the references are counted.
    CGuiFontManager fonts(setup.pDevice, &files);
    GuiSetFontManager(&fonts);
    // The result is only returned; the checks and the drawing below run for refused definitions
    // too.
    loaded = GuiLoadFontResources(kDefinitions);
    // A damaged or cut face never becomes a font.
    if (fonts.CreateFont("cut", "Fonts\\Cut.ttf", 12, true, 0, 1, 1, nullptr)) std::abort();
    if (fonts.FindFace("cut") != nullptr) std::abort();
    if (fonts.GetAtlasByteCount() < 0) std::abort();
    setup.pDevice->BeginFrame(0, nullptr, nullptr);
    for (const char* name : {"A", "B", "C", "GameFontNormal", "GameFontBig", "default"}) {
      if (CW3Font* font = fonts.GetFont(name)) {
        // Mixes plain letters, a two-byte character (233, which the first seed gives an image in
        // font B), two private-use characters, a space, a tab and a line break.
        GuiDrawText(0, 0, 0xFFFFFFFFu, "Ab\xC3\xA9\xEE\x80\x85\xEE\x80\x80 \tx\nq", font, 40);
        GuiMeasureText(font, "Ab\xEE\x80\x85", -1, 0, 0);
      }
    }
    setup.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    // Must come before the scope ends, or the global would point at a destroyed manager.
    GuiSetFontManager(nullptr);
  }
  // This Open adds one reference itself, so a count of 1 means that none was left from loading.
  if (files.Open(kDefinitions)->references != 1) std::abort();  // handed back after reading
  target = SGuiDrawTarget{};
  GuiSetTextureCache(nullptr);
  return loaded;
}

}  // namespace

VORNA_FUZZ_TARGET(gui_font_definitions) {
  FuzzRunReader([&] {
    const bool read = Run(data, size);
    // The device outlives the input, so its textures and the recorded calls are dropped after each
    // run instead of piling up.
    Setup().pDevice->UnloadTextureGroup(0, nullptr, nullptr);
    XxxD3DNullClearCalls();
    return read;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(gui_font_definitions) {
  // The seeds cover working fonts with aliases and image glyphs, faces that are damaged, cut or
  // missing, another root element, large sizes with negative tracking, and a face carried in the
  // input.
  return {
      FuzzBytesOf("<?xml version=\"1.0\"?>\n<FontResources>\n"
                  "  <Font Name=\"A\" File=\"Fonts\\Mono.ttf\" Size=\"14\"/>\n"
                  "  <Font Name=\"B\" File=\"Fonts\\Mono.ttf\" Size=\"20\" Shadow=\"no\" Tracking1=\"3\"/>\n"
                  "  <FontAlias FontName=\"A\" AliasName=\"GameFontNormal\"/>\n"
                  "  <FontAlias FontName=\"B\" AliasName=\"GameFontBig\"/>\n"
                  "  <FontChar FontName=\"A\" Char=\"0\" XChar=\"5\" Image=\"Gui\\Coin.tga\"/>\n"
                  "  <FontChar FontName=\"B\" Char=\"233\" Image=\"Gui\\Atlas.tga\"/>\n"
                  "</FontResources>\n"),
      FuzzBytesOf("<FontResources>\n"
                  "  <Font Name=\"C\" File=\"Fonts\\Mono.ttf\" Size=\"0\" PixelSize=\"9\" Tracking1=\"2\" Tracking2=\"2\""
                  " PixeledFile=\"Gui\\Atlas.tga\" Save=\"../C.tga\"/>\n"
                  "  <Font Name=\"A\" File=\"Fonts\\Damaged.ttf\" Size=\"12\"/>\n"
                  "  <Font Name=\"B\" File=\"Fonts\\Cut.ttf\" Size=\"12\"/>\n"
                  "  <Font Name=\"A\" File=\"Fonts\\Missing.ttf\" Size=\"13\"/>\n"
                  "  <FontAlias FontName=\"Nobody\" AliasName=\"X\"/>\n"
                  "</FontResources>\n"),
      FuzzBytesOf("<Fonts><Font Name=\"A\" File=\"Fonts\\Mono.ttf\" Size=\"14\"/></Fonts>"),
      FuzzBytesOf("<FontResources><Font Name=\"A\" File=\"Fonts\\Mono.ttf\" Size=\"300\"/>"
                  "<Font Name=\"B\" File=\"Fonts\\Mono.ttf\" Size=\"256\" Tracking1=\"-5\"/></FontResources>"),
      []() {
        FuzzBytes bytes = FuzzBytesOf("<FontResources><Font Name=\"A\" File=\"Fonts\\Input.ttf\" Size=\"12\"/></FontResources>");
        bytes.push_back(0);
        // The explicit length of 16 is needed because the text holds zero bytes, at which a plain
        // C string would end.
        const FuzzBytes head = FuzzBytesOf(std::string("\x00\x01\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00" "head", 16));
        bytes.insert(bytes.end(), head.begin(), head.end());
        return bytes;
      }(),
  };
}
