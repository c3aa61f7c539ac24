// Frame capture through the device: the files the writer makes from the
// recording backend's back buffer, the letterbox region, the eight buffers
// the main thread waits for, and the capture's life through SetCapture and
// device resets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/W3TgaFiles.h"
#include "engine/device/W3FrameCapture.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

// Drives frame capture from SetCapture to the finished TGA files and checks the bytes on disk. The
// usual path is to open a windowed device, start a capture, draw frames, stop the capture and only
// then read the files. That order matters because a writer thread makes the files behind the
// frames, and the stop is what guarantees that queued ones are complete. Grabs happen inside
// EndFrame, so the helper that draws a frame also returns any grab failure. Each test has its own
// temporary folder, so the file numbers of one never meet those of another.
constexpr std::size_t kHeaderSize = 18;

class W3FrameCaptureTest : public W3DeviceFixture {
 protected:
  // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and the
  // folder name is taken from that string only after the call has succeeded.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "w3capture-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
  }
  // The base teardown runs before the folder is removed. The error_code overload keeps a failed
  // removal from throwing out of the teardown.
  void TearDown() override {
    W3DeviceFixture::TearDown();
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
  }

  // A windowed device with a back buffer of the size.
  void OpenDevice(INT width, INT height) {
    OpenDisplay(TRUE, width, height);
    ASSERT_EQ(Create(), XXX_OK);
  }
  std::string Prefix(const char* name = "movie") const { return m_Folder + "/" + name; }
  // The name comes from the capture's own MakeFileName, so the tests that look for files rely on
  // the literal names checked in the first test.
  std::string FileOf(INT frame, const char* name = "movie") const {
    return CW3FrameCapture::MakeFileName(Prefix(name).c_str(), frame);
  }

  // One frame cleared to colour, with the rectangles filled in their
  // colours; EndFrame's result.
  DWORD Frame(D3DCOLOR colour, const std::vector<std::pair<RECT, D3DCOLOR>>& fills = {}) {
    // A failed BeginFrame is returned without calling EndFrame. The fills go between the two calls
    // so that they are in the back buffer when EndFrame grabs it.
    const DWORD begun = m_pDevice->BeginFrame(colour, nullptr, nullptr);
    if (XxxFailed(begun)) return begun;
    for (const auto& fill : fills) m_pDevice->Clear(&fill.first, TRUE, FALSE, fill.second, 1.0f);
    return m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  }

  // A file that is missing or cannot be opened gives an empty vector. Check the size before
  // looking at pixels, since PixelAt does no bounds check.
  static std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Pixel (x, y) of a 16-bit file of the width.
  static WORD PixelAt(const std::vector<BYTE>& file, UINT width, UINT x, UINT y) {
    // Rows follow each other without padding. Pixel (8, 5) of a 64 wide file starts at 18 + (5 *
    // 64 + 8) * 2 = 674.
    const std::size_t at = kHeaderSize + (static_cast<std::size_t>(y) * width + x) * 2;
    // The low byte comes first: red, 0x7C00, lies in the file as 00 7C.
    return static_cast<WORD>(file[at] | (file[at + 1] << 8));
  }
  // Whether every pixel of rows [first, end) has the value.
  static bool RowsAre(const std::vector<BYTE>& file, UINT width, UINT first, UINT end, WORD value) {
    // An empty range of rows counts as true, which the region cases use when nothing is copied.
    for (UINT y = first; y < end; ++y) {
      for (UINT x = 0; x < width; ++x) {
        if (PixelAt(file, width, x, y) != value) return false;
      }
    }
    return true;
  }

  std::string m_Folder;
};

TEST_F(W3FrameCaptureTest, FileNamesCarryTheFrameNumberWithFiveDigitsAtLeast) {
  // Five digits are a minimum, not a limit: 42 is padded to 00042, while 100000 keeps all six
  // digits. The backslash in a prefix passes through unchanged.
  const struct {
    const char* prefix;
    INT frame;
    const char* name;
  } cases[] = {{"movie", 0, "movie00000.tga"},
               {"movie", 2, "movie00002.tga"},
               {"movie", 99999, "movie99999.tga"},
               {"movie", 100000, "movie100000.tga"},
               {"Capture\\shot", 42, "Capture\\shot00042.tga"},
               {"", 7, "00007.tga"}};
  for (const auto& c : cases) EXPECT_EQ(CW3FrameCapture::MakeFileName(c.prefix, c.frame), c.name);
}

TEST_F(W3FrameCaptureTest, EveryFrameBecomesANumberedFileUntilTheCaptureIsStopped) {
  OpenDevice(64, 32);
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  CW3FrameCapture* capture = m_pDevice->GetCapture();
  ASSERT_NE(capture, nullptr);
  EXPECT_TRUE(capture->IsRunning());
  bool registered = false;
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    registered = registered || r == capture;
  }
  EXPECT_TRUE(registered);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(0x00FFFFFFu), XXX_OK);

  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  EXPECT_EQ(m_pDevice->GetCapture(), nullptr);
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    // The old pointer is only compared, not dereferenced, because the device has let go of the
    // capture by now.
    EXPECT_NE(r, static_cast<CW3DeviceResource*>(capture));
  }
  for (int i = 0; i < 3; ++i) {
    const std::vector<BYTE> file = ReadFile(FileOf(i));
    // 18 header bytes and two bytes per pixel: 18 + 64 * 32 * 2 = 4114.
    ASSERT_EQ(file.size(), kHeaderSize + 64 * 32 * 2) << i;
    EXPECT_TRUE(RowsAre(file, 64, 0, 32, 0x7FFF));
  }
  // Nothing more is written once it is stopped; stopping again is harmless.
  ASSERT_EQ(Frame(0), XXX_OK);
  EXPECT_FALSE(std::filesystem::exists(FileOf(3)));
  EXPECT_EQ(m_pDevice->SetCapture(nullptr, 0, 0), XXX_OK);

  // A new capture numbers its files from 0 again.
  ASSERT_EQ(m_pDevice->SetCapture(Prefix("again").c_str(), 0, 32), XXX_OK);
  // This replaces a running capture with no stop in between. The first one saw no frame and so
  // leaves no file, and the second starts at number 0.
  ASSERT_EQ(m_pDevice->SetCapture(Prefix("other").c_str(), 0, 32), XXX_OK);
  ASSERT_EQ(Frame(0), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  EXPECT_FALSE(std::filesystem::exists(FileOf(0, "again")));
  EXPECT_TRUE(std::filesystem::exists(FileOf(0, "other")));
}

TEST_F(W3FrameCaptureTest, ALetterboxedFrameKeepsItsBarsBlack) {
  OpenDevice(1280, 1024);
  // The arguments are the first row and a row count, not an end row: 100 + 824 = 924, which leaves
  // 100 black rows below as well as above.
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 100, 824), XXX_OK);
  ASSERT_EQ(Frame(0x00FF0000u), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  const std::vector<BYTE> file = ReadFile(FileOf(0));
  ASSERT_EQ(file.size(), 2621458u);
  // Uncompressed true colour, 16 bits per pixel. The sizes are little-endian, 0x0500 = 1280 and
  // 0x0400 = 1024, and 0x20 puts the origin at the top left, so row 0 of the file is the top of
  // the screen.
  const BYTE header[kHeaderSize] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x00, 0x04, 16, 0x20};
  EXPECT_TRUE(std::equal(header, header + kHeaderSize, file.begin()));
  EXPECT_TRUE(RowsAre(file, 1280, 0, 100, 0x0000));
  EXPECT_TRUE(RowsAre(file, 1280, 100, 924, 0x7C00));
  EXPECT_TRUE(RowsAre(file, 1280, 924, 1024, 0x0000));
}

TEST_F(W3FrameCaptureTest, PixelsKeepTheTopFiveBitsOfEachColour) {
  OpenDevice(64, 32);
  // Each channel loses its low three bits: 0x08 is the smallest value that survives and 0x07
  // becomes 0. For 0x123456 the channels become 2, 6 and 10, packed as 0x0800 + 0x00C0 + 0x000A =
  // 0x08CA. Alpha is dropped, so bit 15 stays clear.
  const struct {
    D3DCOLOR colour;
    WORD stored;
  } cases[] = {{0x00FF0000u, 0x7C00}, {0x00FFFFFFu, 0x7FFF}, {0x0000FF00u, 0x03E0}, {0x000000FFu, 0x001F},
               {0x00080808u, 0x0421}, {0x00070707u, 0x0000}, {0xFF123456u, 0x08CA}, {0x80000000u, 0x0000}};
  std::vector<std::pair<RECT, D3DCOLOR>> fills;
  // Colour i fills the one pixel wide column i over the full height, so it can be read back in the
  // first and the last row. Column 8 is the first that keeps the white background.
  for (LONG i = 0; i < 8; ++i) fills.push_back({RECT{i, 0, i + 1, 32}, cases[i].colour});
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  ASSERT_EQ(Frame(0x00FFFFFFu, fills), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  const std::vector<BYTE> file = ReadFile(FileOf(0));
  ASSERT_EQ(file.size(), kHeaderSize + 64 * 32 * 2);
  for (UINT i = 0; i < 8; ++i) {
    EXPECT_EQ(PixelAt(file, 64, i, 0), cases[i].stored) << std::hex << cases[i].colour;
    EXPECT_EQ(PixelAt(file, 64, i, 31), cases[i].stored) << std::hex << cases[i].colour;
  }
  EXPECT_EQ(PixelAt(file, 64, 8, 5), 0x7FFF);
}

TEST_F(W3FrameCaptureTest, TheRegionIsCutToTheBackBuffer) {
  OpenDevice(64, 32);
  // Both ends are cut, and the count is not moved along: first -3 with count 5 ends at row 2, so
  // two rows remain. Row 1 with count 0x7FFFFFFF would overflow an INT if simply added, yet must
  // reach the last row.
  const struct {
    INT first, count;
    UINT copiedFirst, copiedEnd;
  } cases[] = {{30, 10, 30, 32}, {-3, 5, 0, 2}, {40, 4, 0, 0}, {1, 0x7FFFFFFF, 1, 32}, {0, -5, 0, 0}, {31, 1, 31, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    SCOPED_TRACE(c.count);
    // Each case starts a new capture, so it writes number 0 again over the file of the case
    // before.
    ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), c.first, c.count), XXX_OK);
    ASSERT_EQ(Frame(0x00FFFFFFu), XXX_OK);
    ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
    const std::vector<BYTE> file = ReadFile(FileOf(0));
    ASSERT_EQ(file.size(), kHeaderSize + 64 * 32 * 2);
    // Where nothing is copied, the first two ranges are empty and the third covers all 32 rows.
    EXPECT_TRUE(RowsAre(file, 64, 0, c.copiedFirst, 0));
    EXPECT_TRUE(RowsAre(file, 64, c.copiedFirst, c.copiedEnd, 0x7FFF));
    EXPECT_TRUE(RowsAre(file, 64, c.copiedEnd == 0 ? 0 : c.copiedEnd, 32, 0));
  }
}

TEST_F(W3FrameCaptureTest, TheNinthGrabWaitsForTheWriterAndStoppingWritesWhatIsQueued) {
  OpenDevice(64, 32);
  // Files that are pipes hold the writer until someone reads them.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(mkfifo(FileOf(i).c_str(), 0600), 0);
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  CW3FrameCapture* capture = m_pDevice->GetCapture();
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Frame(0x00FF0000u), XXX_OK);
  // The buffer the stalled writer is busy with counts as taken too.
  EXPECT_EQ(capture->GetFreeCount(), 0);

  std::atomic<bool> done{false};
  DWORD ninth = 0;
  // The ninth frame needs a thread of its own: it blocks until a buffer comes back, and that
  // happens only once this thread has opened the pipes.
  std::thread frame([&] {
    ninth = Frame(0x00FF0000u);
    done = true;
  });
  // Gives the frame thread time to reach its wait. A slower start leaves the flag false as well,
  // so timing cannot fail the check.
  Sleep(200);
  EXPECT_FALSE(done.load());

  std::vector<int> readers;
  // Without O_NONBLOCK each open would itself wait for a writer. All the pipes are opened before
  // the join because the frame can finish only when the writer moves on.
  for (int i = 0; i < 9; ++i) readers.push_back(open(FileOf(i).c_str(), O_RDONLY | O_NONBLOCK));
  frame.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(ninth, XXX_OK);
  // Stopping first lets the writer finish and close its ends, so the reads below run to end of
  // file. On a non-blocking descriptor an unfinished file would end the loop early.
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);

  for (int i = 0; i < 9; ++i) {
    ASSERT_GE(readers[i], 0);
    std::vector<BYTE> bytes;
    BYTE chunk[8192];
    ssize_t n;
    while ((n = read(readers[i], chunk, sizeof(chunk))) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    close(readers[i]);
    ASSERT_EQ(bytes.size(), kHeaderSize + 64 * 32 * 2) << i;
    EXPECT_TRUE(RowsAre(bytes, 64, 0, 32, 0x7C00)) << i;
  }
}

TEST_F(W3FrameCaptureTest, FramesGrabbedJustBeforeTheStopAreWritten) {
  OpenDevice(64, 32);
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Frame(0), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadFile(FileOf(i)).size(), kHeaderSize + 64 * 32 * 2) << i;
  EXPECT_FALSE(std::filesystem::exists(FileOf(6)));
}

TEST_F(W3FrameCaptureTest, AFileThatCannotBeWrittenIsSkipped) {
  OpenDevice(64, 32);
  // A directory under the name of file 1 makes opening it for writing fail, whatever the user's
  // rights.
  ASSERT_TRUE(std::filesystem::create_directory(FileOf(1)));
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  // The failed file still uses up its number: frames 2 to 11 must arrive under their own names.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(Frame(0), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  EXPECT_TRUE(std::filesystem::is_directory(FileOf(1)));
  for (int i = 0; i < 12; ++i) {
    if (i != 1) {
      EXPECT_EQ(ReadFile(FileOf(i)).size(), kHeaderSize + 64 * 32 * 2) << i;
    }
  }
  // Called directly to see the error code, which the frames above do not report. The 8 bytes are 2
  // x 2 pixels of two bytes.
  EXPECT_EQ(CW3FrameCapture::WriteTga(std::vector<BYTE>(8).data(), 2, 2, FileOf(1).c_str()), W3_E_FILEWRITE);
}

TEST_F(W3FrameCaptureTest, ABackBufferWithoutFourBytePixelsIsRefused) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // The backend must offer the mode before the display is opened. X1R5G5B5 has two bytes per
  // pixel.
  config.adapters[0].modes.push_back({800, 600, 60, D3DFMT_X1R5G5B5});
  XxxD3DNullConfigure(config);
  OpenDisplay(TRUE, 800, 600, FALSE, 15);
  ASSERT_EQ(Create(), XXX_OK);
  ASSERT_EQ(m_pDevice->GetPresentParameters().BackBufferFormat, D3DFMT_X1R5G5B5);
  EXPECT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 600), W3_E_NODEVICEOBJECT);
  EXPECT_EQ(m_pDevice->GetCapture(), nullptr);
  // A refused capture must leave ordinary frames working.
  ASSERT_EQ(Frame(0), XXX_OK);
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
}

TEST_F(W3FrameCaptureTest, GrabFailuresAreReturnedAndGiveTheirBufferBack) {
  OpenDevice(64, 32);
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  XxxD3DNullFailCall("IDirect3DDevice9::GetRenderTargetData", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(Frame(0), W3_E_D3DCALL);
  // More lock failures than there are buffers.
  for (int i = 0; i < 9; ++i) {
    // The failure is armed anew for each round, and EndFrame hands it on as W3_E_D3DCALL.
    XxxD3DNullFailCall("IDirect3DSurface9::LockRect", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Frame(0), W3_E_D3DCALL) << i;
    // Checked each time: a lost buffer would make the ninth grab wait for
    // ever.
    ASSERT_EQ(m_pDevice->GetCapture()->GetFreeCount(), CW3FrameCapture::kBufferCount) << i;
  }
  ASSERT_EQ(Frame(0x00FFFFFFu), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  // Failed grabs take no frame number.
  EXPECT_TRUE(RowsAre(ReadFile(FileOf(0)), 64, 0, 32, 0x7FFF));
  EXPECT_FALSE(std::filesystem::exists(FileOf(1)));
}

TEST_F(W3FrameCaptureTest, AResetGivesTheCaptureTheNewBackBuffer) {
  OpenDevice(64, 32);
  ASSERT_EQ(m_pDevice->SetCapture(Prefix().c_str(), 0, 32), XXX_OK);
  ASSERT_EQ(Frame(0x00FF0000u), XXX_OK);
  // The resize resets the device while the capture runs. The region was set as rows 0 to 32 and is
  // now cut to the 16 rows there are.
  ASSERT_EQ(m_pDevice->ResizeWindowed(0, 48, 16), XXX_OK);
  EXPECT_EQ(m_pDevice->GetCapture()->GetWidth(), 48u);
  EXPECT_EQ(m_pDevice->GetCapture()->GetHeight(), 16u);
  ASSERT_EQ(Frame(0x00FFFFFFu), XXX_OK);
  ASSERT_EQ(m_pDevice->SetCapture("", 0, 0), XXX_OK);
  const std::vector<BYTE> first = ReadFile(FileOf(0));
  ASSERT_EQ(first.size(), kHeaderSize + 64 * 32 * 2);
  EXPECT_TRUE(RowsAre(first, 64, 0, 32, 0x7C00));
  // Numbering goes on across the reset, and the frame grabbed before it keeps its old size.
  const std::vector<BYTE> second = ReadFile(FileOf(1));
  ASSERT_EQ(second.size(), kHeaderSize + 48 * 16 * 2);
  // Bytes 12 and 14 are the low bytes of width and height, enough for sizes below 256.
  EXPECT_EQ(second[12], 48);
  EXPECT_EQ(second[14], 16);
  EXPECT_TRUE(RowsAre(second, 48, 0, 16, 0x7FFF));
}

}  // namespace
