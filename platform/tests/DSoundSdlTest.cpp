#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/DSoundBackend.h"
#include "platform/tests/DSoundTestDevice.h"
#include "platform/tests/TempFolderEnvironment.h"

namespace {

// A 22,050 Hz stereo second of position-coded samples at volume -600 and
// pan 2000, looping, on a device of the current backend whose output is
// 48,000 Hz stereo (the SDL backend opens its device again for it).
struct SSdlScene {
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* buffer = nullptr;

  HRESULT Open() {
    HRESULT result = DirectSoundCreate8(nullptr, &ds, nullptr);
    if (FAILED(result)) return result;
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC primaryDesc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
    WAVEFORMATEX output = DSoundTestFormat(48000, 2, 16);
    EXPECT_EQ(primary->SetFormat(&output), DS_OK);
    primary->Release();
    WAVEFORMATEX format = DSoundTestFormat(22050, 2, 16);
    DSBUFFERDESC desc = DSoundTestDesc(kDSoundTestFlags2D, 22050 * 4, &format);
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* part = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* samples = static_cast<SHORT*>(part);
    for (DWORD i = 0; i < 22050; ++i) {
      samples[i * 2] = static_cast<SHORT>((i * 7) % 30000 + 1000);
      samples[i * 2 + 1] = static_cast<SHORT>(-static_cast<int>((i * 13) % 30000) - 1000);
    }
    EXPECT_EQ(buffer->Unlock(part, bytes, nullptr, 0), DS_OK);
    EXPECT_EQ(buffer->SetVolume(-600), DS_OK);
    EXPECT_EQ(buffer->SetPan(2000), DS_OK);
    return DS_OK;
  }
  void Close() {
    if (buffer != nullptr) buffer->Release();
    if (ds != nullptr) ds->Release();
    buffer = nullptr;
    ds = nullptr;
  }
};

bool SdlHasDiskDriver() {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    if (std::strcmp(SDL_GetAudioDriver(i), "disk") == 0) return true;
  }
  return false;
}

std::vector<char> SdlReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// SDL's disk driver in place of a sound card, writing into *path in the
// environment's folder and waiting delay milliseconds between blocks; the
// first frames of the scene as the null backend renders them (empty when
// it does not open).
std::vector<SHORT> SdlDiskScene(CTempFolderEnvironment& environment, const char* delay, DWORD frames,
                                std::string* path) {
  environment.Start("dsound-sdl", {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"});
  *path = environment.Folder() + "/output.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path->c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", delay, 1);
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  SSdlScene reference;
  if (reference.Open() != DS_OK || reference.buffer->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) {
    reference.Close();
    return {};
  }
  std::vector<SHORT> rendered = XxxDSoundNullRender(reference.ds, frames);
  reference.Close();
  return rendered;
}

// With SDL's disk driver in place of a sound card, one second of the buffer
// reaches the file sample for sample as the null backend renders it. The
// file starts with the silence SDL wrote before Play; the sound starts at
// its first non-zero frame.
TEST(DSoundSdlTest, DiskDriverWritesWhatTheNullBackendRenders) {
  if (!SdlHasDiskDriver()) GTEST_SKIP() << "this SDL has no disk audio driver";
  CTempFolderEnvironment environment;
  std::string path;
  // About five times real speed (a block of 1,024 frames lasts 23 ms).
  const std::vector<SHORT> expected = SdlDiskScene(environment, "5", 48000, &path);
  ASSERT_EQ(expected.size(), 96000u);
  ASSERT_TRUE(expected[0] != 0 || expected[1] != 0);

  XxxSetDSoundBackend(EXxxDSoundBackend::SDL);
  SSdlScene scene;
  ASSERT_EQ(scene.Open(), DS_OK);
  EXPECT_EQ(XxxDSoundOutputFormat(scene.ds).nSamplesPerSec, 48000u);
  ASSERT_EQ(scene.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Wait until a second of sound is in the file.
  std::vector<SHORT> written;
  size_t start = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool complete = false;
  while (!complete && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<char> bytes = SdlReadFile(path);
    written.assign(bytes.size() / 2, 0);
    if (!written.empty()) std::memcpy(written.data(), bytes.data(), written.size() * 2);
    start = 0;
    while (start + 1 < written.size() && written[start] == 0 && written[start + 1] == 0) start += 2;
    complete = written.size() >= start + expected.size();
  }
  scene.Close();
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  environment.Finish();
  ASSERT_TRUE(complete) << written.size() << " samples written";
  const std::vector<SHORT> heard(written.begin() + static_cast<std::ptrdiff_t>(start),
                                 written.begin() + static_cast<std::ptrdiff_t>(start + expected.size()));
  EXPECT_TRUE(heard == expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    if (heard[i] != expected[i]) {
      ADD_FAILURE() << "first difference at sample " << i << ": " << heard[i] << " for " << expected[i];
      break;
    }
  }
}

// Stepped, SDL's disk driver writes only the blocks whose frames were
// granted, from the first frame of the sound (the device mixed nothing
// before); the output opened again for a new format and closed at the end
// while the callback waits for a grant, without waiting for one.
TEST(DSoundSdlTest, SteppedTheDiskDriverWritesOnlyTheGrantedFrames) {
  if (!SdlHasDiskDriver()) GTEST_SKIP() << "this SDL has no disk audio driver";
  CTempFolderEnvironment environment;
  std::string path;
  const std::vector<SHORT> expected = SdlDiskScene(environment, "0", 5 * 1024, &path);
  ASSERT_EQ(expected.size(), 2u * 5 * 1024);

  XxxDSoundSetStepped(true);
  XxxSetDSoundBackend(EXxxDSoundBackend::SDL);
  SSdlScene scene;
  ASSERT_EQ(scene.Open(), DS_OK);
  ASSERT_EQ(scene.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(XxxDSoundRenderedFrames(scene.ds), 0u);
  ASSERT_EQ(XxxDSoundGrantFrames(scene.ds, 3000), DS_OK);
  EXPECT_TRUE(XxxDSoundWaitRendered(scene.ds, 3000, 10000));
  ASSERT_EQ(XxxDSoundGrantFrames(scene.ds, 5 * 1024), DS_OK);
  EXPECT_TRUE(XxxDSoundWaitRendered(scene.ds, 5 * 1024, 10000));
  // The fifth block reaches the file once its callback returned.
  std::vector<char> bytes;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((bytes = SdlReadFile(path)).size() < expected.size() * 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  bytes = SdlReadFile(path);
  EXPECT_EQ(XxxDSoundRenderedFrames(scene.ds), 5u * 1024);
  scene.Close();
  XxxDSoundSetStepped(false);
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  environment.Finish();
  ASSERT_EQ(bytes.size(), expected.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
}

// Without any output device SDL opens, the device is refused with
// DSERR_NODRIVER.
TEST(DSoundSdlTest, NoOutputDeviceIsNoDriver) {
  CTempFolderEnvironment environment;
  environment.Start("dsound-sdl", {"SDL_AUDIODRIVER"});
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  XxxSetDSoundBackend(EXxxDSoundBackend::SDL);
  IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  environment.Finish();
}

}  // namespace
