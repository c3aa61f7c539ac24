// The frame on the OpenGL backend: loading and three frames with the empty
// drawers end without a GL error, and the state cache ends every frame as
// it does on the recording backend. Skipped without the backend or a
// display.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if __has_include(<epoxy/gl.h>)
#include <epoxy/gl.h>
#define VORNA_WORLD_GL_ERRORS 1
#endif

#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

struct SFrameStates {
  std::vector<DWORD> render;
  std::vector<DWORD> stages;
  std::vector<DWORD> samplers;
  bool operator==(const SFrameStates&) const = default;
};

class WorldRendererGlTest : public WorldRendererFixture {
 protected:
  // Three frames on the current backend; the state cache after each.
  std::vector<SFrameStates> ThreeFrames(std::vector<unsigned>* glErrors) {
    MakeRenderer();
    Set("gfx_DrawHiddenEntities", "1");
    std::vector<SFrameStates> states;
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(m_pDevice->BeginFrame(0xFF203040u, nullptr, nullptr), XXX_OK);
      DrawFrame();
      EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
      const SW3StateFrame& f = m_pDevice->GetStateFrame();
      SFrameStates s;
      s.render.assign(std::begin(f.renderStates), std::end(f.renderStates));
      for (const auto& stage : f.stageStates) s.stages.insert(s.stages.end(), std::begin(stage), std::end(stage));
      for (const auto& stage : f.samplerStates) s.samplers.insert(s.samplers.end(), std::begin(stage), std::end(stage));
      states.push_back(s);
#ifdef VORNA_WORLD_GL_ERRORS
      if (glErrors != nullptr) glErrors->push_back(glGetError());
#endif
    }
    EXPECT_EQ(m_Passes.passes.size(), 3 * kWorldPassCount);
    delete m_pRenderer;
    m_pRenderer = nullptr;
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
    m_Passes.passes.clear();
    return states;
  }
};

}  // namespace

TEST_F(WorldRendererGlTest, ThreeFramesEndWithoutErrorAndWithTheRecordingBackendsStates) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  const std::vector<SFrameStates> recorded = ThreeFrames(nullptr);
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  XxxSetD3DWindowsHidden(true);
  std::vector<unsigned> errors;
  const std::vector<SFrameStates> drawn = ThreeFrames(&errors);
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  XxxSetD3DWindowsHidden(false);
  XxxSetHeadlessScreenSize(1920, 1080);
  ASSERT_EQ(drawn.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].render, recorded[i].render);
    EXPECT_EQ(drawn[i].stages, recorded[i].stages);
    EXPECT_EQ(drawn[i].samplers, recorded[i].samplers);
  }
#ifdef VORNA_WORLD_GL_ERRORS
  EXPECT_EQ(errors, std::vector<unsigned>(3, GL_NO_ERROR));
#endif
}
