// What the GUI benchmarks share: the files they hand the GUI, held in
// memory (uncompressed TGA pictures of one colour and any other bytes,
// under their names), the GUI started on the OpenGL backend, and the timing
// of a GUI frame against the same picture drawn plainly, in one run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "platform/d3d9/D3D9Backend.h"

// A width x height picture of one ARGB colour, 32 bits, top row first.
inline std::vector<BYTE> BenchTga(int width, int height, DWORD argb) {
  std::vector<BYTE> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<BYTE>(width);
  bytes[13] = static_cast<BYTE>(width >> 8);
  bytes[14] = static_cast<BYTE>(height);
  bytes[15] = static_cast<BYTE>(height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<BYTE>(argb >> (8 * c)));
  }
  return bytes;
}

class CGuiBenchFiles : public CResourceSource {
 public:
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    ++it->second.record.references;
    return &it->second.record;
  }
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    file.record.data = file.bytes.data();
    file.record.size = static_cast<int>(file.bytes.size());
  }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    SResourceData record;
  };
  std::map<std::string, SFile> m_Files;
};

// The built-in texture (one grey-blue colour) and DejaVu Sans as the
// default and tool-tip fonts' file, for benchmarks that draw text.
class CGuiTextBenchFiles : public CGuiBenchFiles {
 public:
  CGuiTextBenchFiles() {
    Put(GUI_BUILTIN_TEXTURE, BenchTga(256, 256, 0xFF8090A0u));
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!face.empty()) {
      Put(GUI_DEFAULT_FONT_FILE, face);
      Put(GUI_TOOLTIP_FONT_FILE, face);
    }
  }
};

// Starts the GUI on the OpenGL backend at width x height over the files;
// why it could not (empty when it did).
inline std::string BenchStartGui(CResourceSource* files, const char* title, int width, int height) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display (set DISPLAY)";
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  const DWORD init = GuiInit(true, files, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)), nullptr);
  if (init != GUI_OK || GuiSetResolution(width, height, false) != GUI_OK) return "no OpenGL GUI on this display";
  return "";
}

// Draws both frames once, then each iteration one GUI frame and one plain
// frame, timed apart; reports gui_ms, plain_ms and gui_over_plain.
inline void BenchGuiAgainstPlain(benchmark::State& state, const std::function<void()>& gui,
                                 const std::function<void()>& plain) {
  gui();
  plain();
  double guiSeconds = 0.0, plainSeconds = 0.0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    gui();
    auto t1 = std::chrono::steady_clock::now();
    plain();
    auto t2 = std::chrono::steady_clock::now();
    guiSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["gui_ms"] = guiSeconds / frames * 1000.0;
  state.counters["plain_ms"] = plainSeconds / frames * 1000.0;
  state.counters["gui_over_plain"] = plainSeconds > 0.0 ? guiSeconds / plainSeconds : 0.0;
}
