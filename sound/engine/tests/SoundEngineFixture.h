// What the sound engine's tests share: a resource source in memory that
// counts how often each file is opened and how many references its blocks
// hold, sound files from the sound writer, and a clock the tests move.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/resources/ResourceSource.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/SoundDevice.h"
#include "tools/sound/SoundWriter.h"

namespace soundenginetest {

// The tests' clock: it stands still until a test moves it.
inline DWORD g_dwTestTick = 100000;
inline DWORD TestTick() { return g_dwTestTick; }

// A tone of the given length at the rate, mono, as a WAV file.
inline std::vector<BYTE> WaveTone(DWORD ms, DWORD rate = 22050) {
  return soundfiles::WriteWave(rate, 1, 16, soundfiles::RenderTone(rate, 1, 440.0, ms, 0.5));
}

inline std::vector<BYTE> OggTone(DWORD ms, DWORD rate = 22050) {
  std::vector<BYTE> image;
  EXPECT_TRUE(soundfiles::WriteOggVorbis(rate, 1, soundfiles::RenderTone(rate, 1, 440.0, ms, 0.5), 0.3f, &image));
  return image;
}

// Files by name; Open counts up the file's opens and its block's
// references, as the resource root does.
class CCountingSource : public CResourceSource {
 public:
  void Add(const std::string& name, const std::vector<BYTE>& bytes) {
    auto& file = m_Files[name];
    file.bytes = bytes;
    file.block = std::make_unique<SResourceData>();
    file.block->data = file.bytes.data();
    file.block->size = static_cast<int>(file.bytes.size());
  }
  SResourceData* Open(const char* pszName) override {
    const std::string name = pszName != nullptr ? pszName : "";
    ++m_Opens[name];
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    ++it->second.block->references;
    return it->second.block.get();
  }
  int Opens(const std::string& name) const {
    auto it = m_Opens.find(name);
    return it != m_Opens.end() ? it->second : 0;
  }
  int References(const std::string& name) const {
    auto it = m_Files.find(name);
    return it != m_Files.end() ? it->second.block->references : -1;
  }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> block;
  };
  std::map<std::string, SFile> m_Files;
  std::map<std::string, int> m_Opens;
};

// A device on the null backend with the tests' clock.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    XxxDSoundNullRestoreDefaults();
    g_dwTestTick = 100000;
    XxxSetTickCountSource(&TestTick);
  }
  void TearDown() override {
    m_Device.Shutdown();
    XxxDSoundNullRestoreDefaults();
    XxxSetTickCountSource(nullptr);
  }

  // The game's output format: 44,100 Hz, 16-bit stereo, software listener.
  DWORD InitDevice() {
    se::SDeviceFormat format;
    format.dwSampleRate = 44100;
    format.nBitsPerSample = 16;
    format.bStereo = 1;
    format.dwListenerKind = se::SE_LISTENER_SOFTWARE;
    return m_Device.Init(format, nullptr);
  }

  CCountingSource m_Source;
  se::CSoundDevice m_Device;
};

}  // namespace soundenginetest
