// The GUI system on the recording Direct3D backend: a file provider held in
// memory with the built-in texture and the cursor picture, a tick clock and
// a sleep the tests set, and the GUI taken down after every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace gui_test {

// An uncompressed 32-bit picture, top row first: an 18-byte header, then
// blue, green, red and alpha of every pixel.
inline std::vector<BYTE> MakeTga(int width, int height, const std::function<DWORD(int x, int y)>& argb) {
  std::vector<BYTE> bytes(18, 0);
  bytes[2] = 2;  // true colour, uncompressed
  bytes[12] = static_cast<BYTE>(width);
  bytes[13] = static_cast<BYTE>(width >> 8);
  bytes[14] = static_cast<BYTE>(height);
  bytes[15] = static_cast<BYTE>(height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // 8 alpha bits, top row first
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const DWORD c = argb(x, y);
      bytes.push_back(static_cast<BYTE>(c));
      bytes.push_back(static_cast<BYTE>(c >> 8));
      bytes.push_back(static_cast<BYTE>(c >> 16));
      bytes.push_back(static_cast<BYTE>(c >> 24));
    }
  }
  return bytes;
}

// The colour the test picture of the built-in texture has at (x, y): each
// piece of the table its own colour, the rest grey.
inline DWORD BuiltinColour(int x, int y) {
  for (int n = GUI_PIECE_COUNT - 1; n >= 1; --n) {
    const SGuiPieceRect& r = g_GuiPieceRects[n];
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
      return 0xFF000000u | static_cast<DWORD>(n * 5) << 16 | static_cast<DWORD>(255 - n * 5) << 8 | 0x40u;
    }
  }
  return 0xFF808080u;
}

// Files by exact name; every Open hands out the file's one record with one
// more reference, and counts.
class CTestFiles : public CResourceSource {
 public:
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    if (!file.record) file.record = std::make_unique<SResourceData>();
    file.record->data = file.bytes.data();
    file.record->size = static_cast<int>(file.bytes.size());
  }
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    ++m_Opens[name];
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    ++it->second.record->references;
    return it->second.record.get();
  }
  SResourceData* Record(const std::string& name) { return m_Files.at(name).record.get(); }
  int Opens(const std::string& name) { return m_Opens[name]; }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> record;
  };
  std::map<std::string, SFile> m_Files;
  std::map<std::string, int> m_Opens;
};

class GuiSystemFixture : public ::testing::Test {
 protected:
  static inline DWORD s_dwNow = 0;
  static inline std::vector<DWORD> s_Sleeps;
  static DWORD Now() { return s_dwNow; }
  static void RecordSleep(DWORD ms) { s_Sleeps.push_back(ms); }

  void SetUp() override {
    XxxD3DNullRestoreDefaults();
    SXxxD3DNullConfig config = XxxD3DNullGetConfig();
    config.lockableBackBufferRequired = false;
    XxxD3DNullConfigure(config);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetHeadlessScreenSize(1920, 1080);
    s_dwNow = 100000;
    s_Sleeps.clear();
    XxxSetTickCountSource(Now);
    GuiSetSleepFunction(RecordSleep);
    g_byGuiFadeLevel = 0;
    // Made once for the whole program: every test starts from the same bytes.
    static const std::vector<BYTE> builtin = MakeTga(256, 256, BuiltinColour);
    static const std::vector<BYTE> cursor = MakeTga(32, 32, [](int x, int y) { return x + y < 20 ? 0xFFFFFFFFu : 0; });
    m_Files.Put(GUI_BUILTIN_TEXTURE, builtin);
    m_Files.Put(GUI_DEFAULT_CURSOR_TEXTURE, cursor);
  }

  void TearDown() override {
    GuiDone();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    XxxSetWindowClassRefusal(false, 0);
    GuiSetSleepFunction(nullptr);
    XxxSetTickCountSource(nullptr);
    XxxSetHeadlessScreenSize(1920, 1080);
    g_byGuiFadeLevel = 0;
    XxxD3DNullRestoreDefaults();
  }

  // A unicode GUI on the test files.
  void Init(bool unicode = true, const char* title = "Vorna") {
    ASSERT_EQ(GuiInit(unicode, &m_Files, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)), nullptr),
              GUI_OK);
    ASSERT_NE(g_pGui, nullptr);
  }

  static HWND Window() { return g_pGui != nullptr ? g_pGui->m_hWindow : nullptr; }

  CTestFiles m_Files;
};

// Puts the default font (DejaVu Sans) and the named files of the built
// sample data set ("Gui\\Gui.tga", ...) into files; false when one of them
// is missing (the data set has not been built).
inline bool PutFontAndSampleFiles(CTestFiles& files, std::initializer_list<const char*> names) {
  files.Put(GUI_DEFAULT_FONT_FILE, GuiTestFontBytes("DejaVuSans.ttf"));
  for (const char* name : names) {
    std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    files.Put(name, bytes);
  }
  return true;
}

}  // namespace gui_test
