// What the interface's tests share: a console, the null device with the
// tests' clock, a sound source in memory, a small descriptor table made in
// the test and units of their own, and an interface of the test's own (not
// the program's g_Interface).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "files/Console.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/ChannelPool.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/tests/ChannelPoolFixture.h"

namespace soundenginetest {

// The engine tests' null backend, clock and source (their device is not
// used: the interface makes its own).
class SoundInterfaceTest : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    m_Source.Add("shot.wav", WaveTone(200));
    m_Source.Add("loop.wav", WaveTone(1000));
    m_Source.Add("a.wav", WaveTone(100));
    m_Source.Add("b.wav", WaveTone(300));
    m_Source.Add("c.wav", WaveTone(500));
    se::SetSoundEntities(&m_Units);
    g_bTestCinematic = false;
    se::SetCinematicModeSource(&TestCinematic);
    m_pSound = std::make_unique<se::CInterface>();
    m_pSound->SetDescTable(&m_Table);
  }
  void TearDown() override {
    if (m_pSound != nullptr) m_pSound->Release();
    m_pSound.reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    se::SetSoundEntities(nullptr);
    se::SetCinematicModeSource(nullptr);
    SoundEngineTest::TearDown();
  }

  se::CInterface& Sound() { return *m_pSound; }

  // Sets a console variable as a user or a script does (its callback
  // runs). A developer variable reads its default while the console is
  // not in developer mode, so the default follows for those.
  void Set(const char* name, const char* value) {
    const int index = g_pConsole->FindVariable(name);
    ASSERT_GT(index, 0) << name;
    if ((g_pConsole->GetVariableFlags(index) & CONSOLE_FLAG_DEVELOPER) != 0) {
      g_pConsole->SetVariableDefault(index, "%s", value);
    }
    g_pConsole->SetVariableText(index, value);
  }
  std::string Get(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    const char* text = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
    return text != nullptr ? text : "";
  }

  // PreInit and Init on the source; the result of Init.
  DWORD Start() {
    EXPECT_EQ(Sound().PreInit(), XXX_OK);
    return Sound().Init(&m_Source, nullptr);
  }

  // A descriptor of the channel type with a variant per file name.
  SoundDesc* NewDesc(DWORD type, std::initializer_list<const char*> files, bool loop = false) {
    SoundDesc* desc = m_Table.CreateSound();
    desc->ChannelType = type;
    desc->bLoop = loop;
    desc->fMinDistance = 100.0f;
    desc->fMaxDistance = 1000.0f;
    desc->fCutoffDistance = 2000.0f;
    desc->dwCreationTime = 0;
    for (const char* file : files) {
      SSoundItem item;
      item.dwUniqueId = desc->dwUniqueId * 10 + static_cast<DWORD>(desc->sounds.GetCount());
      item.iSoundIndex = file;
      desc->AppendSound(item);
    }
    return desc;
  }
  int IndexOf(const SoundDesc* desc) { return m_Table.FindIndexById(desc->dwUniqueId); }
  // Loads the variants' samples through the interface, as the game data
  // does.
  void LoadVariants(SoundDesc* desc) {
    for (SSoundItem& item : desc->sounds) item.pSample = Sound().LoadSample(item.iSoundIndex.GetText(), false, 0);
  }

  // Think after the clock moved on by ms (one update at least 33 ms apart).
  void Think(DWORD ms = 40, const SWorld* filter = nullptr) {
    g_dwTestTick += ms;
    Sound().Think(filter);
  }

  static se::SSoundSource UnitSource(const EntityId& id) {
    se::SSoundSource source;
    source.bKind = 0;
    source.Entity = id;
    return source;
  }
  static se::SSoundSource PositionSource(float x, float y, float z) {
    se::SSoundSource source;
    source.bKind = 1;
    source.fX = x;
    source.fY = y;
    source.fZ = z;
    return source;
  }

  static int Count(const se::CSoundInstance* head) {
    int n = 0;
    for (; head != nullptr; head = head->m_pNext) ++n;
    return n;
  }
  int Pending() { return Count(Sound().GetPending()); }
  int Playing() { return Sound().GetChannelPool() != nullptr ? Sound().GetChannelPool()->CountPlaying() : 0; }
  int Parked() { return Sound().GetChannelPool() != nullptr ? Sound().GetChannelPool()->CountParked() : 0; }

  // Plays the device's output for ms milliseconds (44,100 Hz stereo).
  std::vector<SHORT> Render(DWORD ms) {
    return XxxDSoundNullRender(Sound().GetDevice()->GetDirectSound(), 44100 * ms / 1000);
  }

  CSoundDescTable m_Table{nullptr};
  CTestUnits m_Units;
  std::unique_ptr<se::CInterface> m_pSound;
};

}  // namespace soundenginetest
