/*
 * Checks, on a drawer whose Init gets no device, that the mask detail is read from
 * gfx_FogShaderDetail, so each case sets the console variable before making a fresh renderer.
 */
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"

namespace {

class EntityRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  }
  void TearDown() override {
    // The configuration is reset while the console its variables were registered with still
    // exists.
    g_W3Config.Reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
  }
  void Set(const char* name, const char* text) {
    ASSERT_EQ(g_pConsole->SetVariableText(g_pConsole->FindVariable(name), text), 0u);
  }
};

TEST_F(EntityRendererTest, MaskDetailFollowsTheFogShaderDetail) {
  // Only 1 gives detail 2; 0, 2, -5 and 9 give 1.
  const struct {
    const char* text;
    int detail;
  } cases[] = {{"0", 1}, {"1", 2}, {"2", 1}, {"-5", 1}, {"9", 1}};
  for (const auto& c : cases) {
    Set("gfx_FogShaderDetail", c.text);
    CEntityRenderer renderer;
    EXPECT_EQ(renderer.Init(nullptr), 0u);
    EXPECT_EQ(renderer.GetMaskDetail(), c.detail) << c.text;
  }
}

}  // namespace
