// One frame's calls on the recording backend as short lines, for the scene
// tests: "V x y w h" a viewport, "Q l t r b" a plain quad, "C flags" a
// clear, "T n" a text batch of n triangles, "M n" a model's draw of n
// triangles.
#pragma once

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Null.h"

namespace gui_controls_test {

inline std::vector<std::string> RecordedCalls() {
  std::vector<std::string> out;
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  std::size_t draw = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    std::ostringstream line;
    if (call.method == "IDirect3DDevice9::SetViewport") {
      line << "V";
      for (std::size_t i = 0; i < 4 && i < call.args.size(); ++i) line << " " << call.args[i];
    } else if (call.method == "IDirect3DDevice9::Clear" && call.args.size() > 2) {
      line << "C " << call.args[2];
    } else if ((call.method == "IDirect3DDevice9::DrawPrimitiveUP" || call.method == "IDirect3DDevice9::DrawPrimitive" ||
                call.method == "IDirect3DDevice9::DrawIndexedPrimitive") &&
               call.result >= 0 && draw < draws.size()) {
      const SXxxD3DDraw& d = draws[draw++];
      SW3TextVertex v[4];
      if (d.method == "DrawPrimitiveUP" && d.vertices.size() == sizeof(v)) {
        std::memcpy(v, d.vertices.data(), sizeof(v));
        line << "Q " << std::lround(v[0].x + 0.5f) << " " << std::lround(v[0].y + 0.5f) << " "
             << std::lround(v[2].x + 0.5f) << " " << std::lround(v[2].y + 0.5f);
      } else {
        line << (d.method == "DrawIndexedPrimitive" ? "M " : "T ") << d.primitiveCount;
      }
    } else {
      continue;
    }
    out.push_back(line.str());
  }
  return out;
}

}  // namespace gui_controls_test
