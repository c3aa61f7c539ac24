#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/tests/DSoundTestDevice.h"
#include "platform/win32/Win32Time.h"

namespace {

class DSoundThreadTest : public CDSoundTestDevice {};

// The position-coded sample of stream frame p: never 0, never repeating
// within a buffer.
SHORT ThreadPattern(ULONGLONG p) { return static_cast<SHORT>(p % 30000 + 1); }

struct SThreadVoice {
  IDirectSoundBuffer* buffer = nullptr;
  DWORD frames = 0;
  WORD channels = 0;
  ULONGLONG written = 0;  // stream frames written so far
};

// Writes the next count stream frames of the voice at its write position.
void ThreadWrite(SThreadVoice& voice, DWORD count) {
  const DWORD block = voice.channels * 2u;
  const DWORD offset = static_cast<DWORD>(voice.written % voice.frames) * block;
  void* parts[2] = {};
  DWORD sizes[2] = {};
  ASSERT_EQ(voice.buffer->Lock(offset, count * block, &parts[0], &sizes[0], &parts[1], &sizes[1], 0), DS_OK);
  ULONGLONG p = voice.written;
  for (int part = 0; part < 2; ++part) {
    auto* samples = static_cast<SHORT*>(parts[part]);
    for (DWORD i = 0; i < sizes[part] / block; ++i, ++p) {
      samples[i * voice.channels] = ThreadPattern(p);
      if (voice.channels == 2) samples[i * 2 + 1] = static_cast<SHORT>(-ThreadPattern(p));
    }
  }
  ASSERT_EQ(voice.buffer->Unlock(parts[0], sizes[0], parts[1], sizes[1]), DS_OK);
  voice.written += count;
}

// One thread renders without pause while this one locks, fills and unlocks
// 24 looping buffers behind their play cursors. The audible buffer holds
// position-coded samples: what it renders is its own pattern in order,
// apart from regions the mixer counted as underruns. (The renderer waits
// only when it would otherwise play the audible buffer's frames before they
// were written, which no refill could prevent.)
TEST_F(DSoundThreadTest, RefillWhileRendering) {
  constexpr int kVoices = 24;
  constexpr DWORD kBlock = 1024;
  std::vector<SThreadVoice> voices(kVoices);
  for (int i = 0; i < kVoices; ++i) {
    SThreadVoice& voice = voices[i];
    const bool stereo = i % 2 == 0;
    voice.channels = stereo ? 2 : 1;
    voice.frames = stereo ? 11025 : 5513;
    voice.buffer = Make(kDSoundTestFlags2D, stereo ? 44100 : 22050, voice.channels, 16, voice.frames * voice.channels * 2);
    ASSERT_NE(voice.buffer, nullptr);
    ThreadWrite(voice, voice.frames);
    // Only the first is heard; the others are mixed at no gain.
    if (i != 0) {
      ASSERT_EQ(voice.buffer->SetVolume(DSBVOLUME_MIN), DS_OK);
    }
  }
  for (SThreadVoice& voice : voices) ASSERT_EQ(voice.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  std::atomic<ULONGLONG> audibleWritten{voices[0].written};
  std::atomic<bool> stop{false};
  ULONGLONG rendered = 0;
  ULONGLONG silent = 0;
  ULONGLONG wrong = 0;
  ULONGLONG firstWrong = 0;
  std::thread renderer([&] {
    std::vector<SHORT> out(kBlock * 2);
    while (!stop.load()) {
      if (audibleWritten.load() < rendered + kBlock) {
        std::this_thread::yield();
        continue;
      }
      ASSERT_EQ(XxxDSoundNullRender(m_pDS, out.data(), kBlock), DS_OK);
      for (DWORD i = 0; i < kBlock; ++i, ++rendered) {
        const SHORT left = out[i * 2];
        const SHORT right = out[i * 2 + 1];
        if (left == 0 && right == 0) {
          ++silent;
        } else if (left != ThreadPattern(rendered) || right != -ThreadPattern(rendered)) {
          if (wrong++ == 0) firstWrong = rendered;
        }
      }
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int passes = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (SThreadVoice& voice : voices) {
      DWORD play = 0;
      ASSERT_EQ(voice.buffer->GetCurrentPosition(&play, nullptr), DS_OK);
      const DWORD block = voice.channels * 2u;
      const DWORD cursor = play / block;
      const DWORD write = static_cast<DWORD>(voice.written % voice.frames);
      const DWORD free = (cursor + voice.frames - write) % voice.frames;
      if (free != 0) ThreadWrite(voice, free);
    }
    audibleWritten.store(voices[0].written);
    ++passes;
  }
  stop.store(true);
  renderer.join();

  EXPECT_GT(passes, 10);
  EXPECT_GT(rendered, 44100u);
  EXPECT_EQ(wrong, 0u) << "first wrong frame " << firstWrong;
  if (XxxDSoundUnderruns(m_pDS) == 0) {
    EXPECT_EQ(silent, 0u);
  }
}

// ---------------------------------------------------------------------------
// Stepped rendering.

class DSoundSteppedTest : public CDSoundTestDevice {
 protected:
  void TearDown() override {
    XxxDSoundSetStepped(false);
    CDSoundTestDevice::TearDown();
  }
};

// A mixer renders what was granted and no more, in as many pieces as the
// grants come: its output is the same as in one go. A smaller grant takes
// nothing back; turning stepping off lets it finish.
TEST_F(DSoundSteppedTest, TheMixerRendersOnlyTheGrantedFramesAndNoneTwice) {
  std::vector<SHORT> samples(2 * 4000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<SHORT>((i * 37) % 20000 + 1);
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, samples);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  const std::vector<SHORT> once = XxxDSoundNullRender(m_pDS, 3000);
  ASSERT_EQ(once.size(), 6000u);
  ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
  const ULONGLONG before = XxxDSoundRenderedFrames(m_pDS);

  XxxDSoundSetStepped(true);
  EXPECT_TRUE(XxxDSoundIsStepped());
  // What was rendered before counts as granted.
  ASSERT_EQ(XxxDSoundGrantFrames(m_pDS, before), DS_OK);
  std::vector<SHORT> out(6000, 0x7FFF);
  std::thread renderer([&] { EXPECT_EQ(XxxDSoundNullRender(m_pDS, out.data(), 3000), DS_OK); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(XxxDSoundRenderedFrames(m_pDS), before);
  ASSERT_EQ(XxxDSoundGrantFrames(m_pDS, before + 1000), DS_OK);
  EXPECT_TRUE(XxxDSoundWaitRendered(m_pDS, before + 1000, 10000));
  EXPECT_FALSE(XxxDSoundWaitRendered(m_pDS, before + 1001, 30));
  EXPECT_EQ(XxxDSoundRenderedFrames(m_pDS), before + 1000);
  ASSERT_EQ(XxxDSoundGrantFrames(m_pDS, before + 500), DS_OK);
  ASSERT_EQ(XxxDSoundGrantFrames(m_pDS, before + 2500), DS_OK);
  EXPECT_TRUE(XxxDSoundWaitRendered(m_pDS, before + 2500, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(XxxDSoundRenderedFrames(m_pDS), before + 2500);
  XxxDSoundSetStepped(false);
  renderer.join();
  EXPECT_EQ(XxxDSoundRenderedFrames(m_pDS), before + 3000);
  EXPECT_TRUE(out == once);
}

TEST_F(DSoundSteppedTest, NoDeviceIsRefused) {
  EXPECT_EQ(XxxDSoundGrantFrames(nullptr, 1), DSERR_INVALIDPARAM);
  EXPECT_FALSE(XxxDSoundWaitRendered(nullptr, 0, 0));
  // A device that rendered enough answers at once, stepped or not.
  EXPECT_TRUE(XxxDSoundWaitRendered(m_pDS, 0, 0));
}

// ---------------------------------------------------------------------------
// The null backend's real-speed thread, on a test clock.

std::atomic<DWORD> g_ThreadTestTicks{1000};
DWORD ThreadTestTickCount() { return g_ThreadTestTicks.load(); }

class DSoundNullThreadTest : public CDSoundTestDevice {
 protected:
  void SetUp() override {
    g_ThreadTestTicks.store(1000);
    XxxSetTickCountSource(&ThreadTestTickCount);
    CDSoundTestDevice::SetUp();
  }
  void TearDown() override {
    CDSoundTestDevice::TearDown();
    XxxSetTickCountSource(nullptr);
  }
};

TEST_F(DSoundNullThreadTest, PlaysAtTheClocksSpeed) {
  // Half a second, once.
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 16, 88200);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(XxxDSoundNullStartThread(m_pDS), DS_OK);
  EXPECT_EQ(XxxDSoundNullStartThread(m_pDS), DSERR_INVALIDCALL);
  // No rendering on request while the thread renders.
  SHORT out[4];
  EXPECT_EQ(XxxDSoundNullRender(m_pDS, out, 2), DSERR_INVALIDPARAM);
  // The clock stands still: nothing is due, nothing is played.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(PlayCursor(buffer), 0u);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
  // The clock runs: the buffer plays out.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Status(buffer) != 0 && std::chrono::steady_clock::now() < end) {
    g_ThreadTestTicks.fetch_add(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Status(buffer), 0u);
  EXPECT_EQ(XxxDSoundNullStopThread(m_pDS), DS_OK);
  EXPECT_EQ(XxxDSoundNullStopThread(m_pDS), DS_OK);
  EXPECT_EQ(XxxDSoundNullRender(m_pDS, out, 2), DS_OK);
}

// A device released while its thread runs stops the thread first.
TEST_F(DSoundNullThreadTest, ReleaseStopsTheThread) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(XxxDSoundNullStartThread(ds), DS_OK);
  g_ThreadTestTicks.fetch_add(100);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ds->Release(), 0u);
}

}  // namespace
