// The media library's real backend on clips made here by libavcodec's own
// MPEG-4 Part 2 encoder: content information, pictures after moving
// forward, jumping and going back, damaged clips, and the clip source over
// the game's resource source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "files/FileMemory.h"
#include "gamedata/resources/ResourceSource.h"
#include "platform/divx/DivxMediaLib.h"
#include "sound/video/VideoClipSource.h"
#include "sound/video/VideoPlayer.h"
#include "tools/movie/ClipWriter.h"

namespace {

// A resource source of one file held in memory.
class CClipSource : public CResourceSource {
 public:
  // The block is one byte longer than the clip, so even an empty vector asks for a non-zero
  // allocation, while size still reports the clip's own length.
  CClipSource(const char* name, const std::vector<BYTE>& bytes) : m_strName(name) {
    m_Data.data = static_cast<BYTE*>(XxxFileAlloc(bytes.size() + 1, "clip"));
    std::memcpy(m_Data.data, bytes.data(), bytes.size());
    m_Data.size = static_cast<int>(bytes.size());
  }
  // The name must match exactly, letter case and backslashes included. A match adds a reference
  // and hands out the same resource each time, so References tells a test whether the library
  // still holds the clip.
  SResourceData* Open(const char* pszName) override {
    if (pszName == nullptr || m_strName != pszName) return nullptr;
    ++m_Data.references;
    return &m_Data;
  }
  int References() const { return m_Data.references; }

 private:
  std::string m_strName;
  SResourceData m_Data;
};

// Frame k is filled with XxxDivxFakeColour(k), so the colour of a decoded picture tells which
// frame it came from. Size and rate stay at the recipe's defaults, which the first test reads back
// as 96 x 64 at 30 frames a second.
std::vector<BYTE> TwelveColours() {
  movieclips::SClipRecipe recipe;
  for (INT k = 0; k < 12; ++k) recipe.colours.push_back(XxxDivxFakeColour(k));
  return movieclips::WriteClip(recipe);
}

// Every channel of every pixel within 8 of the colour.
::testing::AssertionResult PictureIs(const std::vector<BYTE>& pixels, DWORD colour) {
  // Pixels are four bytes each, and byte c is compared with bits 8c to 8c + 7 of the colour. For
  // 0x0030A0E0 the bytes in memory must be near E0, A0 and 30. The fourth byte is not compared.
  // The tolerance is needed because MPEG-4 coding is lossy and does not give back the exact
  // colour.
  for (size_t i = 0; i < pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      const int want = static_cast<int>((colour >> (8 * c)) & 0xFFu);
      if (std::abs(static_cast<int>(pixels[i + c]) - want) > 8) {
        return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << " is "
                                             << static_cast<int>(pixels[i + c]) << ", not " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The clip sources are locals of the test bodies and are already destroyed when TearDown runs, so
// the library's pointer to the last one is dropped here. The open clip count then fails any test
// that leaves a handle unclosed.
class DivxRealTest : public ::testing::Test {
 protected:
  void SetUp() override { XxxSetDivxBackend(EXxxDivxBackend::Real); }
  void TearDown() override {
    se::VideoSetClipSource(nullptr);
    EXPECT_EQ(XxxDivxOpenClipCount(), 0);
  }
};

TEST_F(DivxRealTest, ClipReportsItsContentAndDecodesTheFramesAsked) {
  const std::vector<BYTE> clip = TwelveColours();
  ASSERT_FALSE(clip.empty());
  EXPECT_LT(clip.size(), 300u * 1024u);
  CClipSource source("Movies\\Colours.avi", clip);
  se::VideoSetClipSource(&source);
  // Names resolve through the source, without regard to anything else.
  EXPECT_EQ(OpenDivxFile("Movies\\Other.avi"), nullptr);
  // A failed open returns no handle to ask, so its error is read with a null one.
  EXPECT_EQ(DivxGetLastError(nullptr), DIVX_E_NOFILE);
  HDIVXFILE file = OpenDivxFile("Movies\\Colours.avi");
  ASSERT_NE(file, nullptr);
  // The open file keeps one reference on the resource, which closing the file has to give back.
  EXPECT_EQ(source.References(), 1);
  SDivxContentInfo info;
  ASSERT_EQ(DivxGetContentInfo(file, &info), DIVX_OK);
  EXPECT_EQ(info.dwWidth, 96u);
  EXPECT_EQ(info.dwHeight, 64u);
  EXPECT_EQ(info.dFrameRate, 30.0);
  EXPECT_EQ(info.nFrameCount, 12);
  EXPECT_EQ(DivxModeSet(file, DIVX_MODE_VIDEO), DIVX_OK);
  EXPECT_EQ(DivxSetOutputVideoFormat(file, DIVX_OUTPUT_X8R8G8B8), DIVX_OK);
  std::vector<BYTE> pixels(96 * 64 * 4);
  // Decoding needs a target: until a video buffer is set, DivxDoFrame refuses.
  EXPECT_EQ(DivxDoFrame(file), DIVX_E_NOBUFFER);
  ASSERT_EQ(DivxSetVideoBuffer(file, pixels.data()), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  // The position after opening is frame 0, so the first decode needs no DivxNextFrame before it.
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(0)));
  ASSERT_EQ(DivxGotoFrame(file, 6), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(6)));
  // The step counts from the frame jumped to, so 6 becomes 7.
  ASSERT_EQ(DivxNextFrame(file), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(7)));
  // Back behind the held picture, and to the last frame.
  ASSERT_EQ(DivxGotoFrame(file, 2), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(2)));
  ASSERT_EQ(DivxGotoFrame(file, 11), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(11)));
  // Past the end: no picture, the last one stays.
  EXPECT_EQ(DivxNextFrame(file), DIVX_OK);
  // The step from 11 to 12 is itself accepted, since 12 is the position just behind the last
  // frame. Decoding there, stepping further or jumping there reports the end of the clip.
  EXPECT_EQ(DivxDoFrame(file), DIVX_E_ENDOFCLIP);
  EXPECT_EQ(DivxNextFrame(file), DIVX_E_ENDOFCLIP);
  EXPECT_EQ(DivxGotoFrame(file, 12), DIVX_E_ENDOFCLIP);
  EXPECT_EQ(DivxGetLastError(file), DIVX_E_ENDOFCLIP);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(11)));
  // Only mode 1 and output format 1.
  EXPECT_EQ(DivxModeSet(file, 2), DIVX_E_MODE);
  EXPECT_EQ(DivxSetOutputVideoFormat(file, 0), DIVX_E_MODE);
  // A null buffer detaches the library from the pixels vector and is a valid call, not an error.
  EXPECT_EQ(DivxSetVideoBuffer(file, nullptr), DIVX_OK);
  EXPECT_EQ(CloseDivxFile(file), DIVX_OK);
  EXPECT_EQ(source.References(), 0);
}

// Each damaged copy goes through the library directly and then through the player. The library
// must name the error and keep no reference on the resource; the player turns each of these
// failures into VIDEO_E_OPEN.
TEST_F(DivxRealTest, DamagedClipsAreRefusedWithTheirResult) {
  const std::vector<BYTE> clip = TwelveColours();
  ASSERT_GT(clip.size(), 400u);
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD error;
  };
  std::vector<BYTE> notRiff = clip;
  // A RIFF file starts with its four-character id, then a four-byte size, then the form type at
  // offset 8. The copies take four bytes so that the terminator of the literal does not overwrite
  // the byte behind.
  std::memcpy(notRiff.data(), "RIFX", 4);
  std::vector<BYTE> notAvi = clip;
  std::memcpy(notAvi.data() + 8, "WAVE", 4);
  std::vector<BYTE> noVideo = clip;
  // Every "vids" in the clip is replaced, wherever it stands. The new tag has the same length, so
  // all chunk sizes and offsets remain right and the stream type is the only thing changed.
  for (size_t i = 0; i + 4 <= noVideo.size(); ++i) {
    if (std::memcmp(noVideo.data() + i, "vids", 4) == 0) std::memcpy(noVideo.data() + i, "txts", 4);
  }
  // The "empty" case is one zero byte rather than no bytes at all. The size check at the top of
  // the test keeps the cut at byte 100 inside the clip.
  const SCase cases[] = {
      {"empty", std::vector<BYTE>(1, 0), DIVX_E_FORMAT},
      {"header cut", std::vector<BYTE>(clip.begin(), clip.begin() + 100), DIVX_E_FORMAT},
      {"cut among the frames", std::vector<BYTE>(clip.begin(), clip.begin() + clip.size() / 2), DIVX_E_FORMAT},
      {"not RIFF", notRiff, DIVX_E_FORMAT},
      {"not AVI", notAvi, DIVX_E_FORMAT},
      {"no video stream", noVideo, DIVX_E_FORMAT},
  };
  se::CVideoPlayer player;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This source lives for one pass only, so the library is pointed at the new one before each
    // open.
    CClipSource source("Bad.avi", c.bytes);
    se::VideoSetClipSource(&source);
    EXPECT_EQ(OpenDivxFile("Bad.avi"), nullptr);
    EXPECT_EQ(DivxGetLastError(nullptr), c.error);
    EXPECT_EQ(source.References(), 0);
    EXPECT_EQ(player.Open("Bad.avi", nullptr, nullptr, nullptr), se::VIDEO_E_OPEN);
    // Close must also be accepted after an Open that failed.
    player.Close();
  }
  // No opener: nothing opens.
  se::VideoSetClipSource(nullptr);
  EXPECT_EQ(OpenDivxFile("Bad.avi"), nullptr);
  EXPECT_EQ(DivxGetLastError(nullptr), DIVX_E_NOFILE);
}

TEST_F(DivxRealTest, ClipWithDamagedPicturesKeepsTheLastGoodOne) {
  std::vector<BYTE> clip = TwelveColours();
  // The payloads of the video chunks of frames 6 to 11 become zeros: the
  // chunks follow one another in the "movi" list, each padded to an even
  // size.
  size_t i = 0;
  while (i + 4 <= clip.size() && std::memcmp(clip.data() + i, "movi", 4) != 0) ++i;
  // Steps over the list type to the first chunk header. If "movi" was not found, the offset now
  // lies past the end, the loop below does not run and the check for twelve chunks fails.
  i += 4;
  int chunk = 0;
  while (chunk < 12 && i + 8 <= clip.size()) {
    DWORD size = 0;
    // The size follows the four-character id and counts the payload alone, without the 8 header
    // bytes and the padding. It is copied out because a chunk need not start at an aligned
    // address.
    std::memcpy(&size, clip.data() + i + 4, 4);
    ASSERT_EQ(std::memcmp(clip.data() + i, "00dc", 4), 0) << "chunk " << chunk;
    // This must hold before the payload is overwritten, or the memset could run past the vector.
    ASSERT_LE(i + 8 + size, clip.size());
    if (chunk >= 6) std::memset(clip.data() + i + 8, 0, size);
    // An odd size takes one padding byte: a payload of 37 bytes moves on by 8 + 37 + 1 = 46, and
    // one of 38 bytes also by 46.
    i += 8 + size + (size & 1);
    ++chunk;
  }
  ASSERT_EQ(chunk, 12);
  CClipSource source("Damaged.avi", clip);
  se::VideoSetClipSource(&source);
  HDIVXFILE file = OpenDivxFile("Damaged.avi");
  ASSERT_NE(file, nullptr);
  std::vector<BYTE> pixels(96 * 64 * 4);
  // Neither the mode nor the output format is set here; the decode works with what the open left
  // in place.
  ASSERT_EQ(DivxSetVideoBuffer(file, pixels.data()), DIVX_OK);
  ASSERT_EQ(DivxGotoFrame(file, 5), DIVX_OK);
  ASSERT_EQ(DivxDoFrame(file), DIVX_OK);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(5)));
  // Frame 9 lies among the zeroed frames 6 to 11, so the jump already fails. The decode after it
  // must repeat the error instead of reporting success, and the buffer must still hold frame 5.
  EXPECT_EQ(DivxGotoFrame(file, 9), DIVX_E_DECODE);
  EXPECT_EQ(DivxDoFrame(file), DIVX_E_DECODE);
  EXPECT_EQ(DivxGetLastError(file), DIVX_E_DECODE);
  EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(5)));
  EXPECT_EQ(CloseDivxFile(file), DIVX_OK);
}

// The length passed in includes the terminator, while the returned count does not.
TEST(DivxErrorTextTest, TextIsCutToTheBuffer) {
  char text[DIVX_ERROR_TEXT_LENGTH];
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(DivxFormatErrorMessage(DIVX_E_MODE, text, DIVX_ERROR_TEXT_LENGTH), 42u);
  EXPECT_STREQ(text, "The mode or output format is not available");
  std::memset(text, 'x', sizeof(text));
  // A limit of 4 leaves room for three characters and the terminator, so the fifth byte keeps its
  // fill.
  EXPECT_EQ(DivxFormatErrorMessage(DIVX_E_MODE, text, 4), 3u);
  EXPECT_STREQ(text, "The");
  EXPECT_EQ(text[4], 'x');
  // With a limit of 1 there is room for the terminator alone.
  EXPECT_EQ(DivxFormatErrorMessage(DIVX_E_MODE, text, 1), 0u);
  EXPECT_EQ(text[0], '\0');
  // An unknown code still produces a text, here of 13 characters.
  EXPECT_EQ(DivxFormatErrorMessage(12345, text, DIVX_ERROR_TEXT_LENGTH), 13u);
  EXPECT_EQ(DivxFormatErrorMessage(DIVX_E_MODE, nullptr, DIVX_ERROR_TEXT_LENGTH), 0u);
}

// Runs the player with the real decoder on a clock that moves only when a test moves it, so which
// frame is due does not depend on how fast the machine is.
class VideoPlayerRealTest : public W3DeviceFixture {
 protected:
  // Static because the counter source is a plain function without an object. The value outlives
  // each test, so SetUp sets it again.
  static inline LONGLONG s_llNanoseconds = 0;
  static LONGLONG Counter() { return s_llNanoseconds; }

  void SetUp() override {
    W3DeviceFixture::SetUp();
    XxxSetDivxBackend(EXxxDivxBackend::Real);
    s_llNanoseconds = 1000000000;
    XxxSetPerformanceCounterSource(&Counter);
    OpenAndCreate();
  }
  void TearDown() override {
    XxxSetPerformanceCounterSource(nullptr);
    se::VideoSetClipSource(nullptr);
    EXPECT_EQ(XxxDivxOpenClipCount(), 0);
    W3DeviceFixture::TearDown();
  }
};

TEST_F(VideoPlayerRealTest, PlayerShowsTheDecodedFramesInItsTextures) {
  CClipSource source("Movies\\Colours.avi", TwelveColours());
  se::VideoSetClipSource(&source);
  se::CVideoPlayer player;
  ASSERT_EQ(player.Open("Movies\\Colours.avi", m_pDevice, nullptr, nullptr), XXX_OK);
  player.Restart();
  // One pass every 20 ms: frames decoded as they come due, frame k shown
  // once frame k + 1 is due.
  DWORD shownFrames = 0;
  // A pass is 20 ms and a frame 33.3 ms, so at most one frame comes due per pass and none is
  // skipped. Twelve frames take 400 ms, about 20 passes; the limit of 100 only ends the loop if
  // the clip never stops.
  for (int pass = 1; pass < 100 && !player.IsStopped(); ++pass) {
    // Decoding comes before Update, because Update can show only a picture that has already been
    // decoded.
    ASSERT_EQ(player.DecodeFrame(), XXX_OK);
    s_llNanoseconds += 20000000;
    BYTE newFrame = 0;
    CW3Texture* shown = player.Update(&newFrame);
    if (newFrame == 0) continue;
    ++shownFrames;
    SW3TextureLock lock;
    const RECT rect{0, 0, 96, 64};
    // The player returns a sub-texture, so the lock goes to its parent, limited to the clip's 96 x
    // 64 rectangle.
    ASSERT_EQ(shown->GetParent()->LockLevel(0, true, &lock, &rect), XXX_OK);
    std::vector<BYTE> pixels;
    for (int y = 0; y < 64; ++y) {
      // Rows lie nPitch bytes apart, which may be more than 96 * 4, so they are gathered one by
      // one into a packed picture.
      const BYTE* row = static_cast<const BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch;
      pixels.insert(pixels.end(), row, row + 96 * 4);
    }
    shown->GetParent()->UnlockRect(0);
    // The frame shown is the one decoded before the clip moved on.
    EXPECT_TRUE(PictureIs(pixels, XxxDivxFakeColour(static_cast<INT>(player.GetFramesAdvanced()) - 1)))
        << "after " << player.GetFramesAdvanced() << " frames";
  }
  EXPECT_TRUE(player.IsStopped());
  EXPECT_EQ(shownFrames, 12u);
  player.Close();
}

// Pictures of widths that are no multiple of the scaler's blocks (and of
// one that is) fill the caller's buffer of exactly their size and write
// nothing past it.
TEST_F(DivxRealTest, PictureOfAnyWidthStaysInsideItsBuffer) {
  struct SCase {
    int width, height;
  } cases[] = {{18, 6}, {20, 10}, {26, 4}, {34, 2}, {2, 2}, {64, 2}, {128, 4}};
  constexpr size_t kGuard = 256;
  constexpr BYTE kGuardByte = 0xA5;
  for (const SCase& c : cases) {
    movieclips::SClipRecipe recipe;
    recipe.nWidth = c.width;
    recipe.nHeight = c.height;
    for (INT k = 0; k < 3; ++k) recipe.colours.push_back(XxxDivxFakeColour(k));
    const std::vector<BYTE> clip = movieclips::WriteClip(recipe);
    ASSERT_FALSE(clip.empty()) << c.width << "x" << c.height;
    CClipSource source("Movies\\Odd.avi", clip);
    se::VideoSetClipSource(&source);
    HDIVXFILE file = OpenDivxFile("Movies\\Odd.avi");
    ASSERT_NE(file, nullptr) << c.width << "x" << c.height;
    // The cast widens the product to size_t before the multiplication.
    const size_t pictureBytes = static_cast<size_t>(c.width) * c.height * 4;
    std::vector<BYTE> pixels(pictureBytes + kGuard, kGuardByte);
    ASSERT_EQ(DivxSetVideoBuffer(file, pixels.data()), DIVX_OK);
    for (INT k = 0; k < 3; ++k) {
      ASSERT_EQ(DivxDoFrame(file), DIVX_OK) << c.width << "x" << c.height << " frame " << k;
      // PictureIs checks the whole vector it is given, so the guard bytes are left out of the
      // copy.
      EXPECT_TRUE(PictureIs(std::vector<BYTE>(pixels.begin(), pixels.begin() + pictureBytes), XxxDivxFakeColour(k)))
          << c.width << "x" << c.height << " frame " << k;
      // After frame 2 this moves to position 3, just behind the end, which is still accepted.
      ASSERT_EQ(DivxNextFrame(file), DIVX_OK);
    }
    size_t touched = 0;
    // Counts every changed guard byte, so a failure shows how far the overrun went.
    for (size_t i = pictureBytes; i < pixels.size(); ++i) touched += pixels[i] != kGuardByte ? 1 : 0;
    EXPECT_EQ(touched, 0u) << c.width << "x" << c.height;
    EXPECT_EQ(CloseDivxFile(file), DIVX_OK);
    // The source is destroyed at the end of this pass, so the library's pointer to it is cleared
    // first.
    se::VideoSetClipSource(nullptr);
  }
}

}  // namespace
