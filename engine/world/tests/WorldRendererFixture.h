// The recording device with a console holding the graphics settings, a game
// server at a settable frame, a file provider that answers by name and
// logs what it was asked, and a listener that records the passes a frame
// runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/DebugShapeRenderer.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/TrackRenderer.h"
#include "engine/world/W3Config.h"
#include "engine/world/WeatherRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "files/Console.h"
#include "gamedata/resources/ResourceSource.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"

// Answers Exists for the names it holds and logs every name asked.
class CNamedFiles : public CResourceSource {
 public:
  // A name asked again at once is logged once.
  bool Exists(const char* name) override {
    const std::string text = name != nullptr ? name : "";
    if (asked.empty() || asked.back() != text) asked.push_back(text);
    return name != nullptr && names.count(name) != 0;
  }
  std::set<std::string> names;
  std::vector<std::string> asked;
};

class CPassRecorder : public IWorldPassListener {
 public:
  void OnPass(int code, DWORD flags) override {
    passes.emplace_back(code, flags);
    if (hook) hook(code, flags);
  }
  std::vector<std::pair<int, DWORD>> passes;
  std::function<void(int, DWORD)> hook;
};

class WorldRendererFixture : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_iServerFrame = 10;
    for (const char* name : kWorldMarkTextureNames) m_Files.names.insert(name);
    m_Files.names.insert(kTerrainWaterBumpTexture);
    m_Files.names.insert(kTerrainWaterReflectionTexture);
    m_Files.names.insert(kDebugArrowTexture);
    for (const char* name : {kWeatherSnowTexture, kWeatherRainTexture, kWeatherGroundRainTexture})
      m_Files.names.insert(name);
    m_Files.names.insert(kDebugCircleTexture);
    for (const char* name : {kTrackWaterRingTexture, kTrackDustTexture, kTrackNodeTexture}) m_Files.names.insert(name);
    for (const char* name : kEntityMarkTextureNames) m_Files.names.insert(name);
    for (const auto& list : kEntityRankIconNames) {
      for (const char* name : list) m_Files.names.insert(name);
    }
    m_Files.names.insert(kEntityBarTextureName);
  }
  void TearDown() override {
    delete m_pRenderer;
    m_pRenderer = nullptr;
    delete m_pServer;
    NGameServerGlobals::Release();
    g_W3Config.Reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3DeviceFixture::TearDown();
  }

  // The device (with a stencil buffer when asked) and a renderer with its
  // resources loaded.
  void MakeRenderer(BOOL stencil = TRUE) {
    OpenDisplay(stencil);
    ASSERT_EQ(Create(), XXX_OK);
    m_pRenderer = new CWorldRenderer(m_pDevice);
    m_pRenderer->SetResourceSource(&m_Files);
    m_pRenderer->SetDesktopWidth(800);
    ASSERT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
    m_pRenderer->SetPassListener(&m_Passes);
  }
  // Sets a variable; a tester or developer switch loses that flag first,
  // since outside those console modes it reads its default.
  void Set(const char* name, const char* value) {
    const int index = g_pConsole->FindVariable(name);
    ASSERT_GT(index, 0) << name;
    g_pConsole->RemoveVariableFlags(index, CONSOLE_FLAG_TESTER | CONSOLE_FLAG_DEVELOPER);
    ASSERT_EQ(g_pConsole->SetVariableText(index, value), 0u) << name;
  }
  void DrawFrame(SWorldView view = {0.0f, 0.0f, 40.0f, 30.0f}, DWORD flags = 2) {
    m_pRenderer->Draw(0, view, 0, flags);
  }

  GameServer* m_pServer = nullptr;
  CWorldRenderer* m_pRenderer = nullptr;
  CNamedFiles m_Files;
  CPassRecorder m_Passes;
};
