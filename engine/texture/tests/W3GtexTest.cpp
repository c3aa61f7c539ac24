/*
 * Checks how GTEX images are read into Direct3D textures and written back, using two hand-made
 * byte fixtures and images assembled by MakeGtex. The first tests cover accepted files: level
 * contents, skipped levels, block formats, row pitches and the reported picture size. The refusal
 * tests also look at the recorded device calls, to show that a bad file is turned away before a
 * texture is created. Textures from NewTexture are destroyed by the test itself, while those from
 * LoadTexture are released. Tests that change the device's capabilities have to build the device
 * again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/XxxLog.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

// A 2 x 2 A8R8G8B8 texture with its 1 x 1 level, from a 3 x 2 picture, byte
// by byte.
const std::vector<BYTE> kTwoLevelFixture = {
    'G', 'T', 'E', 'X', '0', '0',                    // magic
    0x15, 0x00, 0x00, 0x00,                          // D3DFMT_A8R8G8B8
    0x02, 0x00, 0x00, 0x00,                          // two levels
    0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // picture 3 x 2
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // depth 1, 2 mip levels
    0x15, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // format, D3DRTYPE_TEXTURE
    0x02, 0x00, 0x00, 0x00,                          // D3DXIFF_TGA
    0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  // level 0: 2 x 2, pitch 8
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,                          // row 0
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,                          // row 1
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // level 1: 1 x 1, pitch 4
    0xA1, 0xA2, 0xA3, 0xA4,
};

class W3GtexTest : public W3TextureFixture {
 protected:
  // Copies rowBytes from each row and steps by the locked pitch, so padding added by the device
  // stays out of the result. For block formats a row is a row of blocks, so rows is the number of
  // block rows and not the height in pixels.
  std::vector<BYTE> LevelBytes(IDirect3DTexture9* texture, UINT level, UINT rowBytes, UINT rows) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<BYTE> bytes;
    for (UINT row = 0; row < rows; ++row) {
      const BYTE* from = static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch;
      bytes.insert(bytes.end(), from, from + rowBytes);
    }
    texture->UnlockRect(level);
    return bytes;
  }
};

TEST_F(W3GtexTest, TheHandMadeFileLoadsLevelByLevelAndIsWrittenBackByteForByte) {
  CW3Texture* texture = NewTexture();
  ASSERT_EQ(texture->LoadFromMemory(kTwoLevelFixture.data(), static_cast<UINT>(kTwoLevelFixture.size()), 0),
            XXX_OK);
  IDirect3DTexture9* d3d = texture->PeekD3DTexture();
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetLevelCount(), 2u);
  D3DSURFACE_DESC desc{};
  d3d->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // The magic, format, level count and seven description words take 6 + 4 + 4 + 28 = 42 bytes and
  // the level's own header 12, so the pixels of level 0 start at 54. Two rows of 8 bytes end at
  // 70.
  EXPECT_EQ(LevelBytes(d3d, 0, 8, 2), std::vector<BYTE>(kTwoLevelFixture.begin() + 54, kTwoLevelFixture.begin() + 70));
  EXPECT_EQ(LevelBytes(d3d, 1, 4, 1), (std::vector<BYTE>{0xA1, 0xA2, 0xA3, 0xA4}));
  // The picture's size comes from the description words, so it is 3 x 2 although level 0 is stored
  // as 2 x 2.
  EXPECT_EQ(texture->GetImageInfo().Width, 3u);
  EXPECT_EQ(texture->GetImageInfo().Height, 2u);
  EXPECT_EQ(texture->GetImageInfo().ImageFileFormat, D3DXIFF_TGA);

  std::vector<BYTE> written;
  ASSERT_EQ(W3WriteGtex(d3d, texture->GetImageInfo(), &written), XXX_OK);
  // Equality over the whole file also shows that the image description survived loading, since the
  // writer gets it from GetImageInfo and the Direct3D texture knows nothing of a 3 x 2 picture.
  EXPECT_EQ(written, kTwoLevelFixture);
  texture->Destroy();
}

// Raises one byte of the magic at a time, the two closing digits included, so "GTEX10" is refused
// just like "HTEX00". The call log is cleared before the texture object is made, so neither its
// construction nor the refused read may reach the device.
TEST_F(W3GtexTest, AnyChangedByteOfTheMagicIsRefusedBeforeAnythingIsTouched) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    std::vector<BYTE> file = kTwoLevelFixture;
    file[static_cast<std::size_t>(i)] = static_cast<BYTE>(file[static_cast<std::size_t>(i)] + 1);
    XxxD3DNullClearCalls();
    CW3Texture* texture = NewTexture();
    EXPECT_EQ(texture->ReadGtex(file.data(), static_cast<UINT>(file.size()), 0), XXX_E_BADFORMAT);
    EXPECT_TRUE(XxxD3DNullCalls().empty());
    EXPECT_EQ(texture->PeekD3DTexture(), nullptr);
    EXPECT_EQ(texture->GetImageInfo().Width, 0u);
    texture->Destroy();
  }
}

// Each case must give the same error code and leave both the Direct3D texture and the image
// description empty. The cut for the first case leaves 41 bytes, one less than the 42 that come
// before the first level.
TEST_F(W3GtexTest, DamagedFilesAreRefusedAndLeaveNoTexture) {
  std::vector<BYTE> longLevel = kTwoLevelFixture;
  longLevel[50] = 0x09;  // level 0 pitch 9: one byte more than the file holds
  std::vector<BYTE> noLevels = kTwoLevelFixture;
  // Offset 10 is the low byte of the level count, after 6 bytes of magic and 4 of format.
  noLevels[10] = 0;
  std::vector<BYTE> seventeen = MakeGtex(D3DFMT_A8R8G8B8, 17, 1, 1, {PlainLevel(1, 1, 4, 7)});
  // A height of 4 makes a single row of blocks, so even this width needs just 4097 blocks of 8
  // bytes, 32776 in all. The data is complete, which leaves the width as the reason for the
  // refusal.
  std::vector<BYTE> wide = MakeGtex(D3DFMT_DXT1, 1, 16385, 4, {Dxt1Level(16385, 4, 1)});
  std::vector<BYTE> zeroWide = MakeGtex(D3DFMT_A8R8G8B8, 1, 0, 1, {{0, 1, 0, {}}});
  struct SCase {
    const char* name;
    std::vector<BYTE> file;
    UINT cut;  // bytes taken off the end
  } cases[] = {
      {"header cut short", kTwoLevelFixture, static_cast<UINT>(kTwoLevelFixture.size() - 41)},
      {"level header cut short", kTwoLevelFixture, 4 + 12 + 1},
      {"last byte missing", kTwoLevelFixture, 1},
      {"pitch beyond the data", longLevel, 0},
      {"no levels", noLevels, 0},
      {"17 levels", seventeen, 0},
      {"a side of 16385", wide, 0},
      {"a side of 0", zeroWide, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CW3Texture* texture = NewTexture();
    const UINT size = static_cast<UINT>(c.file.size() - c.cut);
    EXPECT_EQ(texture->LoadFromMemory(c.file.data(), size, 0), XXX_E_BADFORMAT);
    EXPECT_EQ(texture->PeekD3DTexture(), nullptr);
    EXPECT_EQ(texture->GetImageInfo().Width, 0u);
    texture->Destroy();
  }
  EXPECT_TRUE(XxxD3DNullReports().empty());
}

TEST_F(W3GtexTest, TheLimitsThemselvesAreAccepted) {
  // 16 levels announced, one read; a side of 16384 on a device that takes it.
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  // The raised limits must be configured before OpenAndCreate, so that the new device starts with
  // them. The old device is shut down and deleted first, and its pointer is cleared so that
  // nothing dangling remains in the fixture.
  config.caps.MaxTextureWidth = config.caps.MaxTextureHeight = 16384;
  XxxD3DNullConfigure(config);
  m_pDevice->Shutdown();
  delete m_pDevice;
  m_pDevice = nullptr;
  m_Display.Release();
  OpenAndCreate();

  const std::vector<BYTE> sixteen = MakeGtex(D3DFMT_A8R8G8B8, 16, 1, 1, {PlainLevel(1, 1, 4, 7)});
  CW3Texture* texture = NewTexture();
  // The file announces 16 levels but holds one. The maximum of 1 stops the reader after that
  // level, so the 15 absent ones do not count as cut-off data.
  EXPECT_EQ(texture->LoadFromMemory(sixteen.data(), static_cast<UINT>(sixteen.size()), 1), XXX_OK);
  texture->Destroy();

  const std::vector<BYTE> wide = MakeGtex(D3DFMT_DXT1, 1, 16384, 4, {Dxt1Level(16384, 4, 1)});
  texture = NewTexture();
  EXPECT_EQ(texture->LoadFromMemory(wide.data(), static_cast<UINT>(wide.size()), 0), XXX_OK);
  UINT width = 0;
  LevelFirstBytes(texture->PeekD3DTexture(), 0, &width);
  EXPECT_EQ(width, 16384u);
  texture->Destroy();
}

// The maximum number of levels counts stored levels from the start of the file, before oversized
// ones are dropped. Reading 3 of 10 levels from side 512 gives 512, 256 and 128; with a size limit
// of 256 the first goes and two remain. At least one level has to be left, so with a limit of 64
// and two levels read, 256 is kept.
TEST_F(W3GtexTest, LevelsTooLargeForTheDeviceOrBeyondTheMaximumAreLeftOut) {
  struct SCase {
    const char* name;
    D3DFORMAT format;
    DWORD side, count, maxTextureSize;
    UINT maxLevels;
    UINT wantSide, wantLevels;
    BYTE wantFirstFill;  // the stored level i is filled with i + 1
  } cases[] = {
      {"4096 with 13 levels at 2048", D3DFMT_DXT1, 4096, 13, 2048, 0, 2048, 12, 2},
      {"one level of 4096 at 2048", D3DFMT_DXT1, 4096, 1, 2048, 0, 4096, 1, 1},
      {"10 levels read as 3", D3DFMT_A8R8G8B8, 512, 10, 2048, 3, 512, 3, 1},
      {"10 levels read as 3, level 0 too large", D3DFMT_A8R8G8B8, 512, 10, 256, 3, 256, 2, 2},
      {"the last level read is kept though too large", D3DFMT_A8R8G8B8, 512, 10, 64, 2, 256, 1, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SGtexLevel> levels;
    for (DWORD i = 0; i < c.count; ++i) {
      // Sides halve down to 1 and stay there: 4096 with 13 levels ends at 4096 >> 12 = 1.
      const DWORD s = std::max<DWORD>(c.side >> i, 1);
      levels.push_back(c.format == D3DFMT_DXT1 ? Dxt1Level(s, s, static_cast<BYTE>(i + 1))
                                               : PlainLevel(s, s, 4, static_cast<BYTE>(i + 1)));
    }
    const std::vector<BYTE> file = MakeGtex(c.format, c.count, c.side, c.side, levels);
    m_pDevice->m_dwMaxTextureSize = c.maxTextureSize;
    CW3Texture* texture = NewTexture();
    ASSERT_EQ(texture->ReadGtex(file.data(), static_cast<UINT>(file.size()), c.maxLevels), XXX_OK);
    IDirect3DTexture9* d3d = texture->PeekD3DTexture();
    EXPECT_EQ(d3d->GetLevelCount(), c.wantLevels);
    for (UINT j = 0; j < c.wantLevels; ++j) {
      UINT width = 0;
      // The fill value tells which stored level ended up as level j. If level 0 was dropped, the
      // first one left carries fill 2 and the following ones count up from there.
      EXPECT_EQ(LevelFirstBytes(d3d, j, &width)[0], c.wantFirstFill + j) << j;
      EXPECT_EQ(width, std::max<UINT>(c.wantSide >> j, 1)) << j;
    }
    texture->Destroy();
  }
}

TEST_F(W3GtexTest, SmallDxtLevelsHoldOneBlockRow) {
  // 8 x 2 and 2 x 1 DXT1 levels: one row of two blocks, one row of one.
  std::vector<BYTE> first(16), second(8);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<BYTE>(0x40 + i);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<BYTE>(0x80 + i);
  // For block formats the third number is the byte count of the whole level, not a row pitch.
  // Sides are rounded up to whole blocks of 4: 8 x 2 needs two blocks or 16 bytes, and 4 x 1 needs
  // one block or 8 bytes.
  const std::vector<BYTE> file = MakeGtex(D3DFMT_DXT1, 2, 8, 2, {{8, 2, 16, first}, {4, 1, 8, second}});
  CW3Texture* texture = NewTexture();
  ASSERT_EQ(texture->LoadFromMemory(file.data(), static_cast<UINT>(file.size()), 0), XXX_OK);
  EXPECT_EQ(LevelBytes(texture->PeekD3DTexture(), 0, 16, 1), first);
  EXPECT_EQ(LevelBytes(texture->PeekD3DTexture(), 1, 8, 1), second);
  texture->Destroy();
}

TEST_F(W3GtexTest, RowsAreCopiedWithTheSmallerPitch) {
  // The device pads every row by 16 bytes; the file stores 4 bytes of
  // padding per row of its own.
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.rowPitchPadding = 16;
  XxxD3DNullConfigure(config);
  m_pDevice->Shutdown();
  delete m_pDevice;
  m_pDevice = nullptr;
  m_Display.Release();
  OpenAndCreate();
  // The two rows hold 8 bytes of pixels and 4 of 0xEE, which gives the file a pitch of 12 against
  // 8 + 16 = 24 on the device. Stepping through either side with the other's pitch would put 0xEE
  // or stale bytes among the pixels of row 1.
  std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
  const std::vector<BYTE> file = MakeGtex(D3DFMT_A8R8G8B8, 1, 2, 2, {{2, 2, 12, rows}});
  CW3Texture* texture = NewTexture();
  ASSERT_EQ(texture->LoadFromMemory(file.data(), static_cast<UINT>(file.size()), 0), XXX_OK);
  EXPECT_EQ(LevelBytes(texture->PeekD3DTexture(), 0, 8, 2),
            (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // A written file has packed rows again.
  std::vector<BYTE> written;
  ASSERT_EQ(W3WriteGtex(texture->PeekD3DTexture(), texture->GetImageInfo(), &written), XXX_OK);
  // That is 42 bytes before the levels, 12 for the level's header and two rows of 8. Neither the
  // file's padding nor the device's is written.
  EXPECT_EQ(written.size(), 42u + 12u + 16u);
  texture->Destroy();
}

// The file describes a 640 x 480 picture but stores it in a 1024 x 512 level. Callers get the
// picture's size from GetWidth and GetHeight, and the size of the stored level from GetLevelDesc.
TEST_F(W3GtexTest, ThePictureSizeIsReportedNotTheStoredOne) {
  const std::vector<BYTE> file = MakeGtex(D3DFMT_DXT1, 1, 640, 480, {Dxt1Level(1024, 512, 3)});
  m_Source.Put("Gui\\Map.gtex", file);
  CW3Texture* texture = nullptr;
  ASSERT_EQ(m_pDevice->LoadTexture(&texture, &m_Source, "Gui\\Map.gtex", 0, 1, false), XXX_OK);
  EXPECT_EQ(texture->GetWidth(), 640);
  EXPECT_EQ(texture->GetHeight(), 480);
  EXPECT_EQ(texture->GetLevelDesc().Width, 1024u);
  texture->Release();
}

}  // namespace

namespace {

// The 54-byte file of one 16384 x 16384 A8R8G8B8 level with pitch 0, byte by
// byte: the header, the picture's description and the level's three words.
const std::vector<BYTE> kPitchZeroFixture = {
    'G', 'T', 'E', 'X', '0', '0',                    // magic
    0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // D3DFMT_A8R8G8B8, one level
    0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,  // picture 16384 x 16384
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // depth 1, 1 mip level
    0x15, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // format, D3DRTYPE_TEXTURE
    0x02, 0x00, 0x00, 0x00,                          // D3DXIFF_TGA
    0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,  // level 0: 16384 x 16384
    0x00, 0x00, 0x00, 0x00,                          // pitch 0
};

// The same file with a level of side x side and the given pitch.
std::vector<BYTE> PitchFile(DWORD side, DWORD pitch) {
  // Offsets 42 and 46 hold the level's width and height and 50 its pitch. The picture's own size
  // stays at 16384 x 16384, and no pixel data is added, so the file remains 54 bytes long whatever
  // the pitch claims.
  std::vector<BYTE> file = kPitchZeroFixture;
  for (std::size_t at : {42u, 46u}) std::memcpy(&file[at], &side, 4);
  std::memcpy(&file[50], &pitch, 4);
  return file;
}

// Adds helpers that rebuild the device with another size limit and that read a file while watching
// for texture creation.
class W3GtexRefusalTest : public W3GtexTest {
 protected:
  // The device as the tests want it: its largest texture side.
  void RecreateWithMaxSide(DWORD side) {
    SXxxD3DNullConfig config = XxxD3DNullGetConfig();
    config.caps.MaxTextureWidth = config.caps.MaxTextureHeight = side;
    XxxD3DNullConfigure(config);
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
    OpenAndCreate();
  }
  // Reads file; the result, and whether the device was asked for a texture.
  DWORD Read(const std::vector<BYTE>& file, bool* created) {
    // Clearing the log first limits the search for CreateTexture to this one read; calls from an
    // earlier Read in the same test would otherwise count as well.
    XxxD3DNullClearCalls();
    CW3Texture* texture = NewTexture();
    const DWORD result = texture->ReadGtex(file.data(), static_cast<UINT>(file.size()), 0);
    *created = !XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty();
    // A refused read must leave the texture object as empty as it was before, with no Direct3D
    // texture and no image description.
    if (result != XXX_OK) {
      EXPECT_EQ(texture->PeekD3DTexture(), nullptr);
      EXPECT_EQ(texture->GetImageInfo().Width, 0u);
    }
    texture->Destroy();
    return result;
  }
};

// With pitch 0 the level claims 0 * 16384 = 0 bytes of data, so a check of the data size alone
// would let it pass. The texture itself would take 16384 * 16384 * 4 bytes, which is 1 GiB, for a
// file of 54.
TEST_F(W3GtexRefusalTest, TheFiftyFourByteFileIsRefusedBeforeAnythingIsAllocated) {
  ASSERT_EQ(kPitchZeroFixture.size(), 54u);
  for (DWORD side : {16384u, 4096u, 1024u}) {
    SCOPED_TRACE(side);
    // Starts as true so that the first EXPECT_FALSE can hold only if Read has stored its own
    // answer.
    bool created = true;
    EXPECT_EQ(Read(PitchFile(side, 0), &created), XXX_E_BADFORMAT);
    EXPECT_FALSE(created);
    // A proper pitch announces rows the 54 bytes do not hold.
    EXPECT_EQ(Read(PitchFile(side, side * 4), &created), XXX_E_BADFORMAT);
    EXPECT_FALSE(created);
  }
}

TEST_F(W3GtexRefusalTest, PitchesBelowTheRowAndLevelsOffTheChainAreRefused) {
  std::vector<SGtexLevel> chain = PlainChain(4, 3, 4);  // 4 x 4, 2 x 2, 1 x 1
  // Swaps one level of the valid chain and keeps the others, so each case differs from an accepted
  // file in one place. The level count in the file follows from the size of the vector.
  auto withLevel = [&](std::size_t i, SGtexLevel level) {
    std::vector<SGtexLevel> levels = chain;
    levels[i] = std::move(level);
    return MakeGtex(D3DFMT_A8R8G8B8, static_cast<DWORD>(levels.size()), 4, 4, levels);
  };
  // A 4 x 4 chain ends with its third level at 1 x 1, so a fourth level has nothing left to halve
  // and is refused even though its own data is complete.
  std::vector<SGtexLevel> fourOnes = chain;
  fourOnes.push_back(PlainLevel(1, 1, 4, 9));
  std::vector<BYTE> dxtShort = MakeGtex(D3DFMT_DXT1, 1, 8, 8, {Dxt1Level(8, 8, 1)});
  // Offset 50 is the size word of the first level. An 8 x 8 DXT1 level has 2 * 2 blocks of 8
  // bytes, so 32 is the one size accepted. The long variant gets an extra byte at the end, so its
  // 33 announced bytes are really there and the refusal comes from the size word.
  dxtShort[50] = 31;  // 31 data bytes for a level of 32
  std::vector<BYTE> dxtLong = MakeGtex(D3DFMT_DXT1, 1, 8, 8, {Dxt1Level(8, 8, 1)});
  dxtLong[50] = 33;
  dxtLong.push_back(0);
  struct SCase {
    const char* name;
    std::vector<BYTE> file;
    DWORD want;
  } cases[] = {
      {"pitch one below the row", withLevel(0, {4, 4, 15, std::vector<BYTE>(60, 1)}), XXX_E_BADFORMAT},
      {"pitch the row itself", withLevel(0, {4, 4, 16, std::vector<BYTE>(64, 1)}), XXX_OK},
      {"pitch above the row", withLevel(0, {4, 4, 20, std::vector<BYTE>(80, 1)}), XXX_OK},
      {"level 1 larger than level 0", withLevel(1, PlainLevel(8, 8, 4, 2)), XXX_E_BADFORMAT},
      {"level 1 as large as level 0", withLevel(1, PlainLevel(4, 4, 4, 2)), XXX_E_BADFORMAT},
      {"level 1 narrower than half", withLevel(1, PlainLevel(1, 2, 4, 2)), XXX_E_BADFORMAT},
      {"level 2 of 1 x 2", withLevel(2, PlainLevel(1, 2, 4, 3)), XXX_E_BADFORMAT},
      {"a level below 1 x 1", MakeGtex(D3DFMT_A8R8G8B8, 4, 4, 4, fourOnes), XXX_E_BADFORMAT},
      {"block data one byte short", dxtShort, XXX_E_BADFORMAT},
      {"block data one byte long", dxtLong, XXX_E_BADFORMAT},
      {"an unknown format", MakeGtex(static_cast<D3DFORMAT>(0x7777), 1, 1, 1, {PlainLevel(1, 1, 4, 1)}),
       XXX_E_BADFORMAT},
  };
  // In the pitch cases the row is 4 * 4 = 16 bytes and the data always matches the announced
  // pitch, for example 4 * 15 = 60 bytes, so the data never runs out before the pitch is judged.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool created = false;
    EXPECT_EQ(Read(c.file, &created), c.want);
    // Ties creation to success: an accepted file must have asked the device for a texture and a
    // refused one must not have.
    EXPECT_EQ(created, c.want == XXX_OK);
  }
}

TEST_F(W3GtexRefusalTest, TheDeviceMaximumHoldsForTheLevelThatStartsTheTexture) {
  RecreateWithMaxSide(2048);
  // Has to follow RecreateWithMaxSide, because that call replaces the device object. With the
  // engine's maximum at 8192, the device's limit of 2048 is the tighter of the two.
  m_pDevice->m_dwMaxTextureSize = 8192;
  bool created = true;
  // One level: at the device's limit and one block past it.
  EXPECT_EQ(Read(MakeGtex(D3DFMT_DXT1, 1, 2048, 4, {Dxt1Level(2048, 4, 1)}), &created), XXX_OK);
  // A file with one level has no smaller one to start from, so 2049 is refused instead of skipped.
  // Width and height are tried separately because each has its own limit in the capabilities.
  EXPECT_EQ(Read(MakeGtex(D3DFMT_DXT1, 1, 2049, 4, {Dxt1Level(2049, 4, 1)}), &created), XXX_E_BADFORMAT);
  EXPECT_FALSE(created);
  EXPECT_EQ(Read(MakeGtex(D3DFMT_DXT1, 1, 4, 2049, {Dxt1Level(4, 2049, 1)}), &created), XXX_E_BADFORMAT);
  EXPECT_FALSE(created);
  // Several levels: those above the device's limit are left out even when
  // the engine's own maximum is larger.
  const std::vector<BYTE> chain = MakeGtex(D3DFMT_DXT1, 3, 4096, 4,
                                           {Dxt1Level(4096, 4, 1), Dxt1Level(2048, 2, 2), Dxt1Level(1024, 1, 3)});
  CW3Texture* texture = NewTexture();
  // The levels are 4096, 2048 and 1024 wide. The first is over the device's limit, so the texture
  // starts at the second, recognisable by fill 2, and has two levels.
  ASSERT_EQ(texture->ReadGtex(chain.data(), static_cast<UINT>(chain.size()), 0), XXX_OK);
  UINT width = 0;
  EXPECT_EQ(LevelFirstBytes(texture->PeekD3DTexture(), 0, &width)[0], 2);
  EXPECT_EQ(width, 2048u);
  EXPECT_EQ(texture->PeekD3DTexture()->GetLevelCount(), 2u);
  texture->Destroy();
}

TEST_F(W3GtexRefusalTest, ARefusedFileIsLoggedWithItsNameAndLeavesTheTextureUnusable) {
  m_Source.Put("Models\\Crate.gtex", kPitchZeroFixture);
  CW3Texture* texture = nullptr;
  EXPECT_EQ(m_pDevice->LoadTexture(&texture, &m_Source, "Models\\Crate.gtex", 0, 1, false), XXX_E_BADFORMAT);
  EXPECT_EQ(texture, nullptr);
  EXPECT_NE(XxxMainLogText().find("Texture \"Models\\Crate.gtex\" not loaded [0x80048811]"), std::string::npos)
      << XxxMainLogText();
  // Deferred: the first use fails and remembers it.
  ASSERT_EQ(m_pDevice->LoadTexture(&texture, &m_Source, "Models\\Crate.gtex", 0, 1, true), XXX_OK);
  // The deferred load above succeeds because it has not read the file yet. This first use reads it
  // and fails, and the later calls answer from the remembered failure, so EnsureLoaded gives the
  // unusable code and not the reader's.
  EXPECT_EQ(texture->GetD3DTexture(0), nullptr);
  EXPECT_EQ(texture->GetWidth(), 0);
  EXPECT_EQ(texture->EnsureLoaded(), W3_E_TEXTUREUNUSABLE);
  texture->Release();
}

}  // namespace
