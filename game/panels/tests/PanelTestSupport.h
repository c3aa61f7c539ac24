// What the panel tests share: the GUI on the recording backend with
// pictures made of one colour each (numbered ones with further frames),
// and the quads a drawing recorded named after their pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gui/controls/tests/GuiControlsFixture.h"

namespace panel_test {

// A drawn quad as "<picture> l,t,r,b".
inline std::string QuadText(const std::string& name, const SRect& r) {
  return name + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class PanelFixture : public gui_controls_test::GuiControlsFixture {
 protected:
  // A picture file of one colour under the path; with frames, the path
  // holds "000" before its extension and the frames follow as 001, 002...
  void PutPicture(const std::string& path, int width, int height, int frames = 0) {
    const DWORD colour = 0xFF000000u | (static_cast<DWORD>(m_nColours++) * 0x1F3D5Bu & 0xFFFFFFu);
    m_Files.Put(path, gui_test::MakeTga(width, height, [colour](int, int) { return colour; }));
    const size_t dot = path.rfind('.');
    for (int n = 1; n <= frames; ++n) {
      char number[8];
      std::snprintf(number, sizeof(number), "%03d", n);
      const std::string frame = path.substr(0, dot - 3) + number + path.substr(dot);
      m_Files.Put(frame, gui_test::MakeTga(width, height, [colour, n](int, int) { return colour + n; }));
    }
  }
  // The cached picture, named for the draw log.
  CW3Texture* Picture(const std::string& path, const std::string& name) {
    CW3Texture* texture = nullptr;
    if (static_cast<INT>(GuiLoadTexture(&texture, path.c_str(), 0, 6)) < 0 || texture == nullptr) return nullptr;
    m_Textures.push_back(texture);
    Name(texture, name);
    return texture;
  }
  void Name(CW3Texture* texture, const std::string& name) {
    if (texture == nullptr) return;
    m_Names[IdOf(texture)] = name;
    for (INT n = 1; n <= texture->GetFrameCount(); ++n) m_Names[IdOf(texture->GetFrame(n))] = name + "#" + std::to_string(n);
  }
  // The quads of the last drawing: pictures by name, others "other".
  std::vector<std::string> DrawLog() const {
    std::vector<std::string> log;
    for (const gui_controls_test::SQuad& quad : Quads()) {
      auto it = m_Names.find(quad.texture);
      log.push_back(QuadText(it != m_Names.end() ? it->second : "other", quad.dest));
    }
    return log;
  }
  // The draws that were not single quads (text batches).
  static int TextBatches() {
    int n = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) n += IsRecordedQuad(draw) ? 0 : 1;
    return n;
  }
  static void SetNow(DWORD now) { s_dwNow = now; }

  std::map<DWORD, std::string> m_Names;
  int m_nColours = 1;
};

}  // namespace panel_test
