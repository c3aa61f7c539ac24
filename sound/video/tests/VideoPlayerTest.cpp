// The movie clip player on the fake media library and the recording
// Direct3D backend: stepping with the clock, the end of the clip, the two
// clocks, failures while opening, and the textures it fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "platform/divx/DivxMediaLib.h"
#include "platform/dsound/DSoundBackend.h"
#include "sound/device/SoundDevice.h"
#include "sound/device/Voice.h"
#include "sound/device/tests/SoundDeviceFixture.h"
#include "sound/video/VideoPlayer.h"

namespace {

using Calls = std::vector<std::string>;

// Both ends of the player record what it does: the fake library lists the calls on the clip, the
// null Direct3D backend those on the textures. The clock stands still unless a test sets it.
class VideoPlayerTest : public W3DeviceFixture {
 protected:
  // A 1024 pixel row takes 4096 + 52 = 4148 bytes, 4 more than a multiple of 16, so each row
  // starts 4 bytes further into a 16-byte line than the row above.
  static constexpr UINT kPadding = 52;
  static inline LONGLONG s_llNanoseconds = 0;
  static LONGLONG Counter() { return s_llNanoseconds; }
  // Tests count in microseconds, as GetTime does, and the counter in nanoseconds. The cast comes
  // before the multiplication; 5 s is already 5,000,000,000, more than 32 bits hold.
  static void SetMicroseconds(ULONGLONG us) { s_llNanoseconds = static_cast<LONGLONG>(us) * 1000; }

  void SetUp() override {
    W3DeviceFixture::SetUp();
    XxxSetDivxBackend(EXxxDivxBackend::Fake);
    XxxDivxFakeRestoreDefaults();
    SetMicroseconds(5000000);
    XxxSetPerformanceCounterSource(&Counter);
    // Padded rows, so that a copy that takes the rows as packed fails.
    SXxxD3DNullConfig config = XxxD3DNullGetConfig();
    // Only the padding changes in the current configuration, and it has to be in place before the
    // device is created.
    config.rowPitchPadding = kPadding;
    XxxD3DNullConfigure(config);
    OpenAndCreate();
  }
  void TearDown() override {
    // The player is a member and would otherwise outlive the device, which the base TearDown
    // removes. Closing it first also lets the checks below see whether it left a clip or a texture
    // behind.
    m_Player.Close();
    EXPECT_EQ(XxxDivxOpenClipCount(), 0);
    if (m_pDevice != nullptr) {
      EXPECT_EQ(m_pDevice->GetFirstUnnamedTexture(), nullptr);
    }
    XxxSetPerformanceCounterSource(nullptr);
    XxxDivxFakeRestoreDefaults();
    XxxSetDivxBackend(EXxxDivxBackend::Real);
    W3DeviceFixture::TearDown();
  }

  DWORD Open() { return m_Player.Open("Movies\\Intro.avi", m_pDevice, nullptr, nullptr); }
  // Opened, restarted at 5 s and the first frame decoded.
  void Start() {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(Open(), XXX_OK);
    SetMicroseconds(5000000);
    // Restart takes the current clock value as the clip's time zero, so the clock has to be set
    // before it.
    m_Player.Restart();
    ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
  }
  // The first pixel of the texture's clip rectangle.
  static DWORD FirstPixel(CW3Texture* texture) {
    SW3TextureLock lock;
    const RECT rect{0, 0, 1, 1};
    EXPECT_EQ(texture->LockLevel(0, true, &lock, &rect), XXX_OK);
    DWORD pixel = 0;
    if (lock.pBits != nullptr) std::memcpy(&pixel, lock.pBits, 4);
    texture->UnlockRect(0);
    // The top byte of an X8R8G8B8 pixel carries no colour and is masked off.
    return pixel & 0x00FFFFFFu;
  }
  // The player hands out a sub-texture over the clip's rectangle, and its parent is the whole
  // texture. Null passes through.
  static CW3Texture* RootOf(CW3Texture* sub) { return sub != nullptr ? sub->GetParent() : nullptr; }
  // The pixel (x, y) of a locked level.
  static DWORD PixelAt(const SW3TextureLock& lock, int x, int y) {
    DWORD pixel = 0;
    // The row offset uses the pitch, not the width. The pixel is copied out as four bytes.
    std::memcpy(&pixel, static_cast<const BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch + x * 4, 4);
    return pixel;
  }
  // The first frame, due 40 ms after the start, shown: its whole texture.
  CW3Texture* ShowFirstFrame() {
    // 40 ms lies between the due times of frame 1 (33.3 ms) and frame 2 (66.7 ms), so exactly one
    // advance takes place and frame 0 is shown.
    SetMicroseconds(5040000);
    BYTE newFrame = 0;
    CW3Texture* shown = m_Player.Update(&newFrame);
    EXPECT_EQ(newFrame, 1);
    return RootOf(shown);
  }

  se::CVideoPlayer m_Player;
};

TEST_F(VideoPlayerTest, DueFramesAdvanceTheClipAndLateOnesAreSkipped) {
  struct SCase {
    ULONGLONG elapsed;
    DWORD advanced;
    Calls calls;
  };
  // The advance is the number of whole frames in the elapsed time at 30 a second: 66,667 us gives
  // 2.00001 and so 2, and 10,000 us gives 0.3 and so 0. Up to three frames behind, the player
  // steps with DivxNextFrame; from four on it makes one jump.
  const SCase cases[] = {
      {10000, 0, {}},
      {40000, 1, {"DivxNextFrame"}},
      {66667, 2, {"DivxNextFrame", "DivxNextFrame"}},
      {100000, 3, {"DivxNextFrame", "DivxNextFrame", "DivxNextFrame"}},
      {133334, 4, {"DivxGotoFrame(4)"}},
      {200000, 6, {"DivxGotoFrame(6)"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.elapsed);
    Start();
    // Cleared after Start, so that only the calls made by Update are compared.
    XxxDivxFakeClearCalls();
    SetMicroseconds(5000000 + c.elapsed);
    // 7 is neither of the two results, so the check shows that Update wrote the flag in both
    // cases.
    BYTE newFrame = 7;
    CW3Texture* shown = m_Player.Update(&newFrame);
    EXPECT_EQ(XxxDivxFakeCalls(), c.calls);
    EXPECT_EQ(m_Player.GetFramesAdvanced(), c.advanced);
    EXPECT_EQ(newFrame, c.advanced > 0 ? 1 : 0);
    // The frame shown is the one decoded before: frame 0, or the cleared
    // picture while none is due.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(FirstPixel(RootOf(shown)), c.advanced > 0 ? XxxDivxFakeColour(0) : 0u);
    // After an advance the frame at the new position waits to be decoded. Without one, the decode
    // in Start has left nothing waiting.
    EXPECT_EQ(m_Player.GetFramesWaiting(), c.advanced > 0 ? 1u : 0u);
    m_Player.Close();
  }
}

TEST_F(VideoPlayerTest, ClipEndsWhenTheFramesAdvancedReachTheCount) {
  Start();
  CW3Texture* last = nullptr;
  for (DWORD k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    // In the first pass Start has already decoded frame 0 and no frame waits; the extra call must
    // still return XXX_OK.
    ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
    // 33,334 us is a frame time rounded up. With 33,333 the first step would give 0.99999 frames
    // and nothing would be due. By k = 12 the excess is only 8 us, far from another frame.
    SetMicroseconds(5000000 + k * 33334);
    BYTE newFrame = 0;
    last = m_Player.Update(&newFrame);
    EXPECT_EQ(newFrame, 1);
    EXPECT_EQ(FirstPixel(RootOf(last)), XxxDivxFakeColour(static_cast<INT>(k - 1)));
    EXPECT_EQ(m_Player.IsStopped(), k == 12);
  }
  // Ended: the last frame stays, the flag is left alone, the clip is not
  // touched.
  XxxDivxFakeClearCalls();
  SetMicroseconds(9000000);
  BYTE newFrame = 5;
  EXPECT_EQ(m_Player.Update(&newFrame), last);
  EXPECT_EQ(newFrame, 5);
  EXPECT_EQ(m_Player.GetFramesAdvanced(), 12u);
  EXPECT_TRUE(XxxDivxFakeCalls().empty());
}

TEST_F(VideoPlayerTest, ALateJumpPastTheEndStopsTheClip) {
  Start();
  // One second is 30 frames, well past the clip's 12. The count of frames advanced is not cut to
  // the clip's length, and the frame decoded before the jump is still shown.
  SetMicroseconds(5000000 + 1000000);
  BYTE newFrame = 0;
  m_Player.Update(&newFrame);
  EXPECT_EQ(newFrame, 1);
  EXPECT_EQ(m_Player.GetFramesAdvanced(), 30u);
  EXPECT_TRUE(m_Player.IsStopped());
}

TEST_F(VideoPlayerTest, WithoutASoundtrackTheClockRunsFromRestart) {
  // A voice without a sample (and a sample without a voice) is no
  // soundtrack.
  ASSERT_EQ(Open(), XXX_OK);
  // An opened clip stays stopped until Restart.
  EXPECT_TRUE(m_Player.IsStopped());
  SetMicroseconds(7000000);
  m_Player.Restart();
  EXPECT_FALSE(m_Player.IsStopped());
  EXPECT_EQ(m_Player.GetTime(), 0u);
  SetMicroseconds(7123456);
  // 7,123,456 less the 7,000,000 at the restart.
  EXPECT_EQ(m_Player.GetTime(), 123456u);
  m_Player.Pause();
  EXPECT_TRUE(m_Player.IsStopped());
}

TEST_F(VideoPlayerTest, TheSoundtrackClocksThePictureUntilItEnds) {
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  XxxDSoundNullRestoreDefaults();
  se::CSoundDevice sound;
  se::SDeviceFormat format;
  format.dwSampleRate = 22050;
  format.nBitsPerSample = 16;
  ASSERT_EQ(sound.Init(format, nullptr), XXX_OK);
  se::SVoiceFormat voiceFormat;
  voiceFormat.dwSampleRate = 22050;
  se::CVoice2D* voice = nullptr;
  ASSERT_EQ(sound.Create2DVoice(voiceFormat, &voice), XXX_OK);
  // A fifth of a second of sound.
  const std::vector<BYTE> wave = sounddevtest::WaveImage(sounddevtest::Pattern(4410));
  se::CSampleData* sample = nullptr;
  ASSERT_EQ(sound.CreateSample(wave.data(), static_cast<DWORD>(wave.size()), &sample), XXX_OK);
  ASSERT_EQ(m_Player.Open("Movies\\Intro.avi", m_pDevice, voice, sample), XXX_OK);
  SetMicroseconds(5000000);
  m_Player.Restart();
  EXPECT_EQ(voice->GetPlayParams().fMaxDistance, 100.0f);
  EXPECT_EQ(voice->GetPlayParams().bMuteAtMaxDistance, 1);
  // Half of it played: the voice's time, whatever the clock says.
  for (int i = 0; i < 4; ++i) {
    XxxDSoundNullRender(sound.GetDirectSound(), 551);
    sound.UpdateVoices();
  }
  // 4 * 551 + 1 = 2205 samples, which at 22050 a second is 0.1 s, half of the 4410 in the sample.
  XxxDSoundNullRender(sound.GetDirectSound(), 1);
  sound.UpdateVoices();
  // By the clock 777,777 us have passed, which would be 23 frames. The voice's 100,000 us give 3,
  // so the results below show which clock was used.
  SetMicroseconds(5777777);
  ASSERT_TRUE(voice->IsPlaying());
  EXPECT_EQ(m_Player.GetTime(), 100000u);
  BYTE newFrame = 0;
  ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
  m_Player.Update(&newFrame);
  EXPECT_EQ(m_Player.GetFramesAdvanced(), 3u);
  // The sound over, the clock goes on.
  for (int i = 0; i < 20; ++i) {
    // 20,000 samples are far more than the 2205 left, so the voice is sure to run out.
    XxxDSoundNullRender(sound.GetDirectSound(), 1000);
    sound.UpdateVoices();
  }
  ASSERT_FALSE(voice->IsPlaying());
  EXPECT_EQ(m_Player.GetTime(), 777777u);
  // The sound device and its voice are local to this test, so the player that was given them is
  // closed before the device shuts down and before TearDown runs.
  m_Player.Close();
  sound.Shutdown();
  XxxDSoundNullRestoreDefaults();
}

TEST_F(VideoPlayerTest, ARefusalAtEachStepOfTheOpeningFailsAndLeavesNothing) {
  // Whichever step the library refuses, no texture has been created yet: the player makes its
  // textures only after the library has accepted everything.
  for (int step = 1; step <= 7; ++step) {
    SCOPED_TRACE(step);
    SXxxDivxFakeScript script;
    script.nRefuseStep = step;
    XxxDivxFakeSetScript(script);
    EXPECT_EQ(Open(), se::VIDEO_E_OPEN);
    EXPECT_EQ(XxxDivxOpenClipCount(), 0);
    EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty());
    m_Player.Close();
  }
  // The device's refusals: each texture's creation and each clearing lock.
  struct SCase {
    const char* method;
    int n;
    size_t created;
  };
  // Each row holds the method, which of its calls fails and how many textures were asked for by
  // then. A failure of the first lock leaves one creation and of the second lock two, so each
  // texture is cleared before the next one is created.
  const SCase cases[] = {{"IDirect3DDevice9::CreateTexture", 1, 1},
                         {"IDirect3DDevice9::CreateTexture", 2, 2},
                         {"IDirect3DTexture9::LockRect", 1, 1},
                         {"IDirect3DTexture9::LockRect", 2, 2}};
  // Puts the default script back, as the last pass above left a refusal in it.
  XxxDivxFakeSetScript(SXxxDivxFakeScript());
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.n));
    XxxD3DNullClearCalls();
    XxxD3DNullFailCall(c.method, c.n, E_FAIL);
    EXPECT_EQ(Open(), se::VIDEO_E_OPEN);
    EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").size(), c.created);
    m_Player.Close();
    EXPECT_EQ(XxxDivxOpenClipCount(), 0);
    // When the second texture fails, the first one must have been released as well.
    EXPECT_EQ(m_pDevice->GetFirstUnnamedTexture(), nullptr);
  }
}

TEST_F(VideoPlayerTest, PicturesThatDoNotFitOrHaveNoRateAreRefusedBeforeTheirBuffers) {
  struct SCase {
    DWORD width, height;
    double rate;
    INT frames;
    bool opens;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1024 x 512 is the size of the player's textures and still fits; one pixel more either way does
  // not. The rate must be positive and finite; NaN needs its own care because every ordered
  // comparison with it is false. No frames at all is accepted, a negative count is not.
  const SCase cases[] = {
      {1024, 512, 30.0, 12, true}, {1025, 512, 30.0, 12, false}, {1024, 513, 30.0, 12, false},
      {0, 64, 30.0, 12, false},    {96, 0, 30.0, 12, false},     {96, 64, 0.0, 12, false},
      {96, 64, -30.0, 12, false},  {96, 64, nan, 12, false},     {96, 64, inf, 12, false},
      {96, 64, 30.0, -1, false},   {96, 64, 30.0, 0, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.rate) + " " +
                 std::to_string(c.frames));
    SXxxDivxFakeScript script;
    script.dwWidth = c.width;
    script.dwHeight = c.height;
    script.dFrameRate = c.rate;
    script.nFrameCount = c.frames;
    XxxDivxFakeSetScript(script);
    XxxDivxFakeClearCalls();
    EXPECT_EQ(Open(), c.opens ? XXX_OK : se::VIDEO_E_OPEN);
    const Calls calls = XxxDivxFakeCalls();
    // Detaching is recorded as "DivxSetVideoBuffer(null)", so this count sees only calls that hand
    // over a buffer.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DivxSetVideoBuffer"), c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(m_Player.GetWidth(), c.width);
      EXPECT_EQ(m_Player.GetHeight(), c.height);
    }
    m_Player.Close();
  }
}

TEST_F(VideoPlayerTest, OpeningCallsTheLibraryInOrderAndClosingGivesTheBufferBack) {
  XxxDivxFakeClearCalls();
  ASSERT_EQ(Open(), XXX_OK);
  // The content information comes before the video buffer, so an unsuitable picture can be turned
  // down before any buffer is handed over.
  EXPECT_EQ(XxxDivxFakeCalls(), (Calls{"DivxSetNumAudVidBuffers(20, 20, 10485760)", "OpenDivxFile(Movies\\Intro.avi)",
                                       "DivxGetContentInfo", "DivxModeSet", "DivxSetOutputVideoFormat",
                                       "DivxSetVideoBuffer", "DivxSetAudioBuffer"}));
  XxxDivxFakeClearCalls();
  m_Player.Close();
  // The buffer is taken back before the file closes, so the library holds no pointer to it when
  // the player lets it go.
  EXPECT_EQ(XxxDivxFakeCalls(), (Calls{"DivxSetVideoBuffer(null)", "CloseDivxFile"}));
}

TEST_F(VideoPlayerTest, TexturesAreMadeClearedAndFilledRowByRowWithTheirPitch) {
  SXxxDivxFakeScript script;
  script.dwWidth = 40;
  script.dwHeight = 24;
  XxxDivxFakeSetScript(script);
  XxxD3DNullClearCalls();
  ASSERT_EQ(Open(), XXX_OK);
  const std::vector<SXxxD3DCall> created = XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture");
  ASSERT_EQ(created.size(), 2u);
  for (const SXxxD3DCall& call : created) {
    // The arguments are in the order of CreateTexture: width, height, levels, usage, format. The
    // textures are 1024 x 512 even for this 40 x 24 clip.
    ASSERT_GE(call.args.size(), 5u);
    EXPECT_EQ(call.args[0], 1024u);
    EXPECT_EQ(call.args[1], 512u);
    EXPECT_EQ(call.args[2], 1u);
    EXPECT_EQ(call.args[4], static_cast<DWORD>(D3DFMT_X8R8G8B8));
  }
  // Each cleared through one lock of the clip's rectangle.
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DTexture9::LockRect");
  EXPECT_EQ(locks.size(), 2u);
  SetMicroseconds(5000000);
  m_Player.Restart();
  ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
  CW3Texture* shown = ShowFirstFrame();
  ASSERT_NE(shown, nullptr);
  // Every row of the rectangle holds the colour, the rest of the row is
  // still clear.
  SW3TextureLock lock;
  // ShowFirstFrame returns the parent, so a lock without a rectangle covers the whole level and
  // shows the pixels around the clip too.
  ASSERT_EQ(shown->LockLevel(0, true, &lock, nullptr), XXX_OK);
  EXPECT_EQ(lock.nPitch, static_cast<INT>(1024 * 4 + kPadding));
  const DWORD colour = XxxDivxFakeColour(0);
  for (int y = 0; y < 26; ++y) {
    for (int x = 0; x < 42; ++x) {
      const bool inside = x < 40 && y < 24;
      ASSERT_EQ(PixelAt(lock, x, y) & 0x00FFFFFFu, inside ? colour : 0u) << x << "," << y;
    }
  }
  shown->UnlockRect(0);
}

// The padded pitch starts the rows at every 4-byte offset of a 16-byte
// line; the widths take the copy below, at and past each line's edge.
TEST_F(VideoPlayerTest, EveryPixelOfARowLandsInItsPlaceWhateverTheWidth) {
  for (const DWORD width : {1u, 2u, 3u, 4u, 5u, 15u, 16u, 17u, 19u, 20u, 21u, 33u, 40u, 64u, 65u, 203u}) {
    SCOPED_TRACE(width);
    SXxxDivxFakeScript script;
    script.dwWidth = width;
    script.dwHeight = 6;
    // Pixel n holds the frame's colour plus n, so a pixel that lands in the wrong column or row is
    // noticed, which one flat colour would hide.
    script.bNumberedPixels = true;
    XxxDivxFakeSetScript(script);
    Start();
    CW3Texture* shown = ShowFirstFrame();
    ASSERT_NE(shown, nullptr);
    SW3TextureLock lock;
    ASSERT_EQ(shown->LockLevel(0, true, &lock, nullptr), XXX_OK);
    for (int y = 0; y < 7; ++y) {
      // The two columns behind the width, and the row below the clip, must still be zero; a copy
      // that rounds a row up to whole 16-byte blocks would write there.
      for (int x = 0; x < static_cast<int>(width) + 2; ++x) {
        // For width 5, the pixel at x = 3, y = 2 has the number 2 * 5 + 3 = 13.
        const DWORD number = static_cast<DWORD>(y) * width + static_cast<DWORD>(x);
        const bool inside = x < static_cast<int>(width) && y < 6;
        ASSERT_EQ(PixelAt(lock, x, y), inside ? XxxDivxFakeColour(0) + number : 0u) << x << "," << y;
      }
    }
    shown->UnlockRect(0);
    m_Player.Close();
  }
}

TEST_F(VideoPlayerTest, ARefusedLockKeepsItsSlotAndTheFrameStaysDue) {
  ASSERT_EQ(Open(), XXX_OK);
  SetMicroseconds(5000000);
  m_Player.Restart();
  // Nothing is decoded yet, so Update returns the cleared texture. It accepts a null flag pointer.
  CW3Texture* cleared = m_Player.Update(nullptr);
  // Two refusals in a row: the slot is still there for the third try.
  for (int i = 0; i < 2; ++i) {
    // Armed again in each pass, so the one lock that DecodeFrame tries is refused.
    XxxD3DNullFailCall("IDirect3DTexture9::LockRect", 1, E_FAIL);
    EXPECT_NE(m_Player.DecodeFrame(), XXX_OK);
    EXPECT_EQ(m_Player.GetFreeSlotCount(), 1);
    EXPECT_EQ(m_Player.GetDecodedSlotCount(), 0);
    EXPECT_EQ(m_Player.GetFramesWaiting(), 1u);
    // The first frame's time is up at 40 and 41 ms, but with no decoded picture the player neither
    // advances nor changes what it shows.
    SetMicroseconds(5040000 + i * 1000);
    BYTE newFrame = 9;
    EXPECT_EQ(m_Player.Update(&newFrame), cleared);
    EXPECT_EQ(newFrame, 0);
    EXPECT_EQ(m_Player.GetFramesAdvanced(), 0u);
  }
  // The third try fills the slot that was kept, and the Update after it makes the advance that was
  // due all along, without the clock moving.
  ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
  BYTE newFrame = 0;
  CW3Texture* shown = m_Player.Update(&newFrame);
  EXPECT_EQ(newFrame, 1);
  EXPECT_NE(shown, cleared);
  EXPECT_EQ(FirstPixel(RootOf(shown)), XxxDivxFakeColour(0));
  EXPECT_EQ(m_Player.GetFramesAdvanced(), 1u);
}

}  // namespace
