/*
 * Exercises textures as the device hands them out: loading through m_Source, sharing by group and
 * name, numbered frames, sub-textures, conversion, masks, unloading and reloading. Files are put
 * into the in-memory source first and then loaded by name, usually with the Load helper. Many
 * checks read reference counts, the table's count or the number of opens, so the order of loads
 * and releases within a test matters. The hash table is also tested directly, without a device.
 * Expected pixel values are worked out by hand from small pictures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "engine/texture/W3TextureTable.h"
#include "engine/texture/tests/W3TextureFixture.h"
#include "platform/tests/ImageFileFixtures.h"

namespace {

class W3TextureTest : public W3TextureFixture {
 protected:
  // A one-level A8R8G8B8 GTEX image of the given side with every byte fill.
  static std::vector<BYTE> Picture(DWORD width, DWORD height, BYTE fill = 0x80) {
    return MakeGtex(D3DFMT_A8R8G8B8, 1, width, height, {PlainLevel(width, height, 4, fill)});
  }
  // Loads with a maximum of one level, so tests that need a whole chain call LoadTexture
  // themselves. The result code is optional, and a failed load shows as a null return.
  CW3Texture* Load(const char* name, INT group = 0, bool deferred = false, DWORD* result = nullptr) {
    CW3Texture* texture = nullptr;
    const DWORD r = m_pDevice->LoadTexture(&texture, &m_Source, name, group, 1, deferred);
    if (result != nullptr) *result = r;
    return texture;
  }
};

// Frame 003 is absent, so the search stops there and 004 is not picked up. The frame count is that
// of the frames after the first: three files give 2, and 2 is also the highest valid index.
TEST_F(W3TextureTest, NumberedNamesLoadTheirFramesUntilOneIsMissing) {
  m_Source.Put("Gui\\Frame\\win_main_000.gtex", Picture(4, 4, 0x10));
  m_Source.Put("Gui\\Frame\\win_main_001.gtex", Picture(4, 4, 0x11));
  m_Source.Put("Gui\\Frame\\win_main_002.gtex", Picture(4, 4, 0x12));
  m_Source.Put("Gui\\Frame\\win_main_004.gtex", Picture(4, 4, 0x14));
  CW3Texture* texture = Load("Gui\\Frame\\win_main_000.gtex", 0, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetFrameCount(), 2);
  EXPECT_TRUE(texture->IsNumbered());
  IDirect3DTexture9* second = texture->GetD3DTexture(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LevelFirstBytes(second, 0)[0], 0x12);
  EXPECT_EQ(LevelFirstBytes(texture->GetD3DTexture(1), 0)[0], 0x11);
  EXPECT_EQ(texture->GetD3DTexture(3), nullptr);
  EXPECT_EQ(texture->GetD3DTexture(-1), nullptr);
  // The frames are textures of the table, each held once by the first.
  CW3Texture* frame = Load("Gui\\Frame\\win_main_001.gtex");
  EXPECT_EQ(frame, texture->GetFrame(1));
  // One reference belongs to the first texture, which holds its frames, and one to the load just
  // made. Releasing the latter keeps the frame in the table.
  EXPECT_EQ(frame->GetRefCount(), 2);
  frame->Release();
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 3);
  texture->Release();
  // Releasing the first texture also lets go of its frames, so all three entries leave the table.
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 0);
}

// A name is numbered when its part before the extension ends in three digits, so "00" is not
// enough. The one-bit mark has to end the file name itself: it is not taken from a directory, it
// may be followed by the three digits, and it needs no extension.
TEST_F(W3TextureTest, NameFlagsComeFromTheNameAlone) {
  struct SCase {
    const char* name;
    bool numbered, oneBit;
  } cases[] = {
      {"Gui\\a000.tga", true, false},       {"00.tga", false, false},
      {"x00.tga", false, false},            {"000.tga", true, false},
      {"Gui\\button_1bit.tga", false, true},
      {"Gui/Other/button_1bit.tga", false, true},
      {"Gui\\_1bit\\button.tga", false, false},
      {"Gui\\a_1bi.t.tga", false, false},   {"a_1bit000.tga", true, true},
      {"noext_1bit", false, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored bytes are a GTEX image even where the name ends in .tga, and the load is still
    // expected to succeed.
    m_Source.Put(c.name, Picture(2, 2));
    CW3Texture* texture = Load(c.name);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->IsNumbered(), c.numbered);
    EXPECT_EQ(texture->IsOneBitAlpha(), c.oneBit);
    texture->Release();
  }
}

TEST_F(W3TextureTest, SubTexturesAreSharedAndMeasuredInTheRoot) {
  m_Source.Put("atlas.gtex", Picture(64, 32));
  CW3Texture* atlas = Load("atlas.gtex");
  CW3Texture* first = nullptr;
  CW3Texture* again = nullptr;
  ASSERT_EQ(atlas->GetSubTexture(RECT{8, 4, 40, 28}, &first), XXX_OK);
  ASSERT_EQ(atlas->GetSubTexture(RECT{8, 4, 40, 28}, &again), XXX_OK);
  // Asking twice for the same rectangle gives the same object with one more reference, so it must
  // be released twice.
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(first->GetWidth(), 32);
  EXPECT_EQ(first->GetHeight(), 24);
  CW3Texture* inner = nullptr;
  // This rectangle is relative to the first sub-texture, not to the atlas. Adding the parent's
  // corner (8, 4) to it gives 8 + 2 = 10, 4 + 3 = 7, 8 + 12 = 20 and 4 + 13 = 17 in the root.
  ASSERT_EQ(first->GetSubTexture(RECT{2, 3, 12, 13}, &inner), XXX_OK);
  EXPECT_EQ(inner->GetRoot(), atlas);
  EXPECT_EQ(inner->GetParent(), first);
  EXPECT_EQ(inner->GetRootLeft(), 10);
  EXPECT_EQ(inner->GetRootTop(), 7);
  EXPECT_EQ(inner->GetRootRight(), 20);
  EXPECT_EQ(inner->GetRootBottom(), 17);
  // Its user; the first sub-texture's parent and root; the inner one's root.
  EXPECT_EQ(atlas->GetRefCount(), 1 + 2 + 1);

  // Rectangles outside the picture are refused.
  CW3Texture* bad = nullptr;
  // One case each for a negative edge, a right edge past 64, a bottom edge past 32 and a rectangle
  // of zero width.
  for (const RECT& r : {RECT{-1, 0, 4, 4}, RECT{0, 0, 65, 4}, RECT{0, 0, 4, 33}, RECT{4, 4, 4, 8}}) {
    EXPECT_EQ(atlas->GetSubTexture(r, &bad), W3_E_TEXTURESOURCE);
    EXPECT_EQ(bad, nullptr);
  }
  inner->Release();
  // Before this release the first sub-texture had three references, two from the requests and one
  // as the parent of the inner texture. The inner one gives its reference back when it goes.
  EXPECT_EQ(first->GetRefCount(), 2);
  first->Release();
  first->Release();
  EXPECT_EQ(atlas->GetRefCount(), 1);
  atlas->Release();
}

// With compression on, A8R8G8B8 and A4R4G4B4 become DXT3, while R5G6B5 and A1R5G5B5 become DXT1. A
// file that is already DXT5 stays as it is. A side of 30 is stored as 32 to fill whole 4 x 4
// blocks, yet the texture still reports 30.
TEST_F(W3TextureTest, FileFormatsAreKeptOrCompressed) {
  struct SCase {
    const char* name;
    D3DFORMAT stored;
    DWORD side;
    bool compress;
    D3DFORMAT want;
    UINT wantSide;
  } cases[] = {
      {"a1.gtex", D3DFMT_A1R5G5B5, 8, false, D3DFMT_X1R5G5B5, 8},
      {"a1c.gtex", D3DFMT_A1R5G5B5, 8, true, D3DFMT_DXT1, 8},
      {"argb.gtex", D3DFMT_A8R8G8B8, 30, true, D3DFMT_DXT3, 32},
      {"argb_kept.gtex", D3DFMT_A8R8G8B8, 30, false, D3DFMT_A8R8G8B8, 30},
      {"565.gtex", D3DFMT_R5G6B5, 16, true, D3DFMT_DXT1, 16},
      {"4444.gtex", D3DFMT_A4R4G4B4, 4, true, D3DFMT_DXT3, 4},
      {"dxt5.gtex", D3DFMT_DXT5, 4, true, D3DFMT_DXT5, 4},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD bpp = c.stored == D3DFMT_A8R8G8B8 ? 4 : 2;
    // PlainLevel builds uncompressed data only, so the DXT5 level is written out by hand: 4 x 4
    // pixels are a single block of 16 bytes. The bpp computed above is not used for it.
    const SGtexLevel level = c.stored == D3DFMT_DXT5 ? SGtexLevel{c.side, c.side, 16, std::vector<BYTE>(16, 0x33)}
                                                      : PlainLevel(c.side, c.side, bpp, 0x5A);
    m_Source.Put(c.name, MakeGtex(c.stored, 1, c.side, c.side, {level}));
    // The setting stays on the device from one case to the next, so it is written in both
    // directions.
    m_pDevice->m_bCompressTextures = c.compress ? 1 : 0;
    CW3Texture* texture = Load(c.name);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelDesc().Format, c.want);
    EXPECT_EQ(texture->GetLevelDesc().Width, c.wantSide);
    EXPECT_EQ(texture->GetWidth(), static_cast<INT>(c.side));
    EXPECT_EQ(texture->GetHeight(), static_cast<INT>(c.side));
    texture->Release();
  }
  // Created textures keep their format.
  m_pDevice->m_bCompressTextures = 1;
  CW3Texture* created = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture(&created, 16, 16, D3DFMT_A8R8G8B8, 1), XXX_OK);
  EXPECT_EQ(created->GetLevelDesc().Format, D3DFMT_A8R8G8B8);
  // A created texture has no file name to be found by, so the device keeps it in a separate list
  // of unnamed textures until its release.
  EXPECT_EQ(m_pDevice->GetFirstUnnamedTexture(), created);
  created->Release();
  EXPECT_EQ(m_pDevice->GetFirstUnnamedTexture(), nullptr);
}

TEST_F(W3TextureTest, ConvertingWithARoundedUpSizeKeepsEveryLevel) {
  // 6 x 6 with 3 levels (6, 3, 1) to DXT1: 8 x 8 with levels 8, 4, 2.
  const std::vector<BYTE> file = MakeGtex(D3DFMT_A8R8G8B8, 3, 6, 6,
                                          {PlainLevel(6, 6, 4, 0xFF), PlainLevel(3, 3, 4, 0xFF), PlainLevel(1, 1, 4, 0xFF)});
  m_Source.Put("six.gtex", file);
  CW3Texture* texture = nullptr;
  // The maximum of 0 reads the whole chain, which the Load helper with its fixed 1 would not.
  ASSERT_EQ(m_pDevice->LoadTexture(&texture, &m_Source, "six.gtex", 0, 0, false), XXX_OK);
  EXPECT_EQ(texture->GetD3DTexture(0)->GetLevelCount(), 3u);
  ASSERT_EQ(texture->ConvertFormat(D3DFMT_DXT1), XXX_OK);
  IDirect3DTexture9* d3d = texture->GetD3DTexture(0);
  EXPECT_EQ(d3d->GetLevelCount(), 3u);
  EXPECT_EQ(texture->GetLevelDesc().Width, 8u);
  // The picture's size is kept apart from the size of the stored level and is not rounded up with
  // it.
  EXPECT_EQ(texture->GetWidth(), 6);
  texture->Release();
}

TEST_F(W3TextureTest, NamesDifferingInCaseAreTwoTexturesAndGroupsAreApart) {
  m_Source.Put("Gui\\Icon.gtex", Picture(2, 2, 1));
  m_Source.Put("gui\\icon.gtex", Picture(2, 2, 2));
  CW3Texture* upper = Load("Gui\\Icon.gtex");
  CW3Texture* lower = Load("gui\\icon.gtex");
  CW3Texture* upperAgain = Load("Gui\\Icon.gtex");
  CW3Texture* otherGroup = Load("Gui\\Icon.gtex", 3);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(upper, upperAgain);
  EXPECT_NE(upper, otherGroup);
  EXPECT_EQ(upper->GetRefCount(), 2);
  // Four loads but three opens: the second load of the same name and group is answered from the
  // table without opening the file.
  EXPECT_EQ(m_Source.m_nOpens, 3);
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 3);
  for (CW3Texture* t : {upper, lower, upperAgain, otherGroup}) t->Release();
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 0);
}

TEST_F(W3TextureTest, MissingAndBrokenFilesGiveTheirCodes) {
  DWORD result = 0;
  EXPECT_EQ(Load("none.gtex", 0, false, &result), nullptr);
  EXPECT_EQ(result, W3_E_TEXTUREFILE);

  m_Source.Put("gone.gtex", Picture(2, 2));
  CW3Texture* cached = Load("gone.gtex");
  ASSERT_NE(cached, nullptr);
  // The texture is still in the table at this point, but a file missing from the source fails the
  // load all the same. The failed call must not leave a reference behind, hence the count of 1
  // below.
  m_Source.Remove("gone.gtex");
  EXPECT_EQ(Load("gone.gtex", 0, false, &result), nullptr);
  EXPECT_EQ(result, W3_E_TEXTUREFILE);
  EXPECT_EQ(cached->GetRefCount(), 1);

  // A broken file: the deferred texture answers the reader's code once,
  // then 0x80048001 without reading again.
  std::vector<BYTE> broken = Picture(2, 2);
  // Dropping the last byte leaves the level's data one byte short of what its header announces.
  broken.resize(broken.size() - 1);
  m_Source.Put("broken.gtex", broken);
  CW3Texture* deferred = Load("broken.gtex", 0, true);
  ASSERT_NE(deferred, nullptr);
  EXPECT_EQ(deferred->EnsureLoaded(), XXX_E_BADFORMAT);
  // Remembered so that the uses that follow can be shown not to open the file again after the
  // first failure.
  const int opens = m_Source.m_nOpens;
  EXPECT_EQ(deferred->EnsureLoaded(), W3_E_TEXTUREUNUSABLE);
  EXPECT_EQ(deferred->GetWidth(), 0);
  EXPECT_EQ(deferred->GetD3DTexture(0), nullptr);
  EXPECT_EQ(m_Source.m_nOpens, opens);
  // The failed read has given its use of the file entry back.
  EXPECT_EQ(m_Source.Entry("broken.gtex")->references, 0);
  // Loaded now, the same file fails the load call itself.
  EXPECT_EQ(Load("broken.gtex", 0, false, &result), nullptr);
  EXPECT_EQ(result, XXX_E_BADFORMAT);
  deferred->Release();
  cached->Release();
}

TEST_F(W3TextureTest, ImageFilesGoThroughTheImageLoader) {
  namespace fx = image_fixtures;
  // The picture is 3 x 2 with 4 bytes per pixel, so 24 bytes of pixel data follow.
  m_Source.Put("pic.tga", fx::Tga(2, 32, 0x28, 3, 2, fx::Bytes(3 * 2 * 4, 0x7F)));
  CW3Texture* texture = Load("pic.tga");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 3);
  EXPECT_EQ(texture->GetHeight(), 2);
  EXPECT_EQ(texture->GetLevelDesc().Format, D3DFMT_A8R8G8B8);
  texture->Release();
  m_Source.Put("junk.tga", fx::Bytes(40, 0x55));
  DWORD result = 0;
  EXPECT_EQ(Load("junk.tga", 0, false, &result), nullptr);
  // Just a failure is asked for, with no particular code.
  EXPECT_NE(result, XXX_OK);
}

TEST_F(W3TextureTest, ResourceRecordsCarryTheirDataAfterTheHeader) {
  const std::vector<BYTE> picture = Picture(4, 2, 0x44);
  // The record starts with a header of 24 bytes. Its first word is the length of the whole record,
  // here 24 + 86 = 110, and the byte at offset 20 gives the header's length, where the picture
  // begins.
  std::vector<BYTE> record(24, 0);
  record.insert(record.end(), picture.begin(), picture.end());
  const DWORD total = static_cast<DWORD>(record.size());
  std::memcpy(record.data(), &total, 4);
  record[20] = 24;
  CW3Texture* texture = NewTexture();
  ASSERT_EQ(texture->LoadFromRecord(record.data()), XXX_OK);
  EXPECT_EQ(texture->GetWidth(), 4);
  EXPECT_TRUE(texture->IsLoaded());
  // A texture takes a source once; a second one is refused and the first stays in place.
  EXPECT_EQ(texture->LoadFromRecord(record.data()), W3_E_TEXTUREHASSOURCE);
  texture->Release();

  texture = NewTexture();
  // The same texture object serves for three bad sources. Each must be refused without being kept,
  // or the next call would answer that a source is already set.
  EXPECT_EQ(texture->LoadFromRecord(nullptr), W3_E_TEXTURESOURCE);
  record[20] = 200;  // a header longer than the record
  EXPECT_EQ(texture->LoadFromRecord(record.data()), W3_E_TEXTURESOURCE);
  EXPECT_EQ(texture->LoadFromData(nullptr, 10), W3_E_TEXTURESOURCE);
  texture->Destroy();
}

TEST_F(W3TextureTest, NormalMapsComeFromTheBlueHeights) {
  // 4 x 1 heights 0, 0, 255, 0 (blue is the first byte of a pixel).
  std::vector<BYTE> pixels;
  // The other three channels hold a constant 9, so a slope taken from any of them would come out
  // flat and fail the checks below.
  for (BYTE blue : {0, 0, 255, 0}) pixels.insert(pixels.end(), {blue, 9, 9, 9});
  m_Source.Put("bump.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 1, {{4, 1, 16, pixels}}));
  CW3Texture* texture = Load("bump.gtex");
  ASSERT_EQ(texture->MakeNormalMap(), XXX_OK);
  EXPECT_EQ(texture->GetLevelDesc().Format, D3DFMT_R5G6B5);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->GetD3DTexture(0)->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<unsigned> red, green, blue;
  for (int x = 0; x < 4; ++x) {
    // A pixel is a 16-bit word with red in the top 5 bits, green in the middle 6 and blue in the
    // low 5.
    const unsigned p = static_cast<const WORD*>(locked.pBits)[x];
    red.push_back(p >> 11);
    green.push_back((p >> 5) & 0x3F);
    blue.push_back(p & 0x1F);
  }
  texture->GetD3DTexture(0)->UnlockRect(0);
  // Slopes: pixel 1 rises to the right (x = 1/sqrt 2), pixel 3 falls
  // (x = -1/sqrt 2), pixels 0 and 2 are flat (x = 0, y = 1); z is 0
  // throughout (one row wraps onto itself).
  EXPECT_GT(red[1], 24u);
  EXPECT_LT(red[3], 6u);
  EXPECT_EQ(red[0], 15u);
  EXPECT_EQ(red[2], 15u);
  EXPECT_EQ(green[0], 63u);
  EXPECT_LT(green[1], 56u);
  for (unsigned b : blue) EXPECT_EQ(b, 15u);
  texture->Release();
}

// The context is the vector that the test passes to UnloadTextureGroup.
void CollectProgress(void* context, float progress) { static_cast<std::vector<float>*>(context)->push_back(progress); }

TEST_F(W3TextureTest, UnloadingAGroupReportsItsProgress) {
  const char* names[] = {"a.gtex", "b.gtex", "c.gtex", "d.gtex"};
  std::vector<CW3Texture*> textures;
  for (int i = 0; i < 4; ++i) {
    m_Source.Put(names[i], Picture(2, 2));
    textures.push_back(Load(names[i], i < 2 ? 7 : 8));
  }
  // Taken before unloading, because the expected values depend on where the group's textures stand
  // in the table's order. Progress is the position among all four textures, not among the two of
  // the group. Quarters are exact as floats, so comparing with == works.
  const std::vector<CW3Texture*> order = m_pDevice->TextureTable().GetTextures();
  std::vector<float> expected = {0.0f};
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i]->GetGroup() == 7) expected.push_back(static_cast<float>(i) / 4.0f);
  }
  expected.push_back(1.0f);
  std::vector<float> progress;
  ASSERT_EQ(m_pDevice->UnloadTextureGroup(7, CollectProgress, &progress), XXX_OK);
  EXPECT_EQ(progress, expected);
  // The test has released nothing, so unloading takes textures out of the table even while
  // references to them are held.
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 2);

  progress.clear();
  // Group 0 stands for every group here: the two textures left from group 8 go, at positions 0 / 2
  // and 1 / 2 between the opening 0 and the closing 1.
  ASSERT_EQ(m_pDevice->UnloadTextureGroup(0, CollectProgress, &progress), XXX_OK);
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(m_pDevice->TextureTable().GetCount(), 0);
}

TEST_F(W3TextureTest, TheTableHashesByGroupAndGrows) {
  EXPECT_EQ(CW3TextureTable::Hash("ab", 2, 0), static_cast<std::uint32_t>('b' + 5 * 'a'));
  EXPECT_EQ(CW3TextureTable::Hash("ab", 2, 33), static_cast<std::uint32_t>('b' + 5 * 'a') << 1);
  // The byte 0xC0 is -64 as a signed character and is sign-extended to 32 bits. Taken as unsigned
  // it would give 0xC0, and names with such bytes would land in other buckets.
  EXPECT_EQ(CW3TextureTable::Hash("\xC0", 1, 0), 0xFFFFFFC0u);
  CW3TextureTable table;
  std::vector<CXxxString> names;
  for (int i = 0; i < 300; ++i) names.emplace_back(("t" + std::to_string(i)).c_str());
  // The table stores texture pointers without following them, so distinct made-up values are
  // enough here. Adding 1 keeps the first from being null, which Find uses for a missing key.
  for (int i = 0; i < 300; ++i) table.Insert(i % 3, names[static_cast<std::size_t>(i)], reinterpret_cast<CW3Texture*>(static_cast<std::uintptr_t>(i + 1) * 8));
  EXPECT_EQ(table.GetCount(), 300);
  // 127 buckets, 257 at the 129th entry, 517 at the 259th.
  EXPECT_EQ(table.GetBucketCount(), 517);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(table.Find(i % 3, names[static_cast<std::size_t>(i)]), reinterpret_cast<CW3Texture*>(static_cast<std::uintptr_t>(i + 1) * 8));
  }
  // The name is in the table, but under group 0, so the group has to be part of the comparison.
  EXPECT_EQ(table.Find(1, names[0]), nullptr);
}

TEST_F(W3TextureTest, HitMasksHaveOneBitPerPixelWithUnpaddedRows) {
  // 5 x 2 pixels; alpha of pixel x in row y is 30 * x + 100 * y.
  std::vector<BYTE> pixels;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      pixels.insert(pixels.end(), {0, 0, 0, static_cast<BYTE>(30 * x + 100 * y)});
    }
  }
  m_Source.Put("mask.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 5, 2, {{5, 2, 20, pixels}}));
  CW3Texture* texture = Load("mask.gtex");
  BYTE* mask = nullptr;
  ASSERT_EQ(texture->BuildHitMask(100, &mask), XXX_OK);
  // Alphas 0 30 60 90 120 / 100 130 160 190 220 above 100: bits 4, 6, 7, 8, 9.
  EXPECT_EQ(mask[0], 0xD0);
  EXPECT_EQ(mask[1], 0x03);
  // The mask is allocated by the texture and handed over, so the caller frees it.
  XxxFree(mask);

  CW3Texture* sub = nullptr;
  ASSERT_EQ(texture->GetSubTexture(RECT{2, 0, 5, 2}, &sub), XXX_OK);
  ASSERT_EQ(sub->BuildHitMask(100, &mask), XXX_OK);
  // Alphas 60 90 120 / 160 190 220.
  EXPECT_EQ(mask[0], 0x3C);
  XxxFree(mask);
  BYTE* alphas = nullptr;
  ASSERT_EQ(sub->GetAlphaBytes(&alphas), XXX_OK);
  EXPECT_EQ(std::vector<BYTE>(alphas, alphas + 6), (std::vector<BYTE>{60, 90, 120, 160, 190, 220}));
  XxxFree(alphas);
  sub->Release();
  texture->Release();
}

TEST_F(W3TextureTest, AChangedFileReloadsItsTextures) {
  m_Source.Put("live.gtex", Picture(4, 4, 0x01));
  CW3Texture* texture = Load("live.gtex");
  CW3FileEntry* entry = m_Source.Entry("live.gtex");
  EXPECT_EQ(texture->GetSourceLink().GetEntry(), entry);
  // Put reuses the entry of an existing name and just changes its data and size, so the pointer
  // fetched above and the texture's link both stay valid.
  m_Source.Put("live.gtex", Picture(8, 2, 0x02));
  W3NotifySourceChanged(entry, &m_Source);
  EXPECT_EQ(texture->GetWidth(), 8);
  EXPECT_EQ(LevelFirstBytes(texture->GetD3DTexture(0), 0)[0], 0x02);
  EXPECT_EQ(texture->GetRefCount(), 1);
  // The texture was refilled in place: same object, same single reference and same table entry.
  EXPECT_EQ(m_pDevice->TextureTable().Find(0, CXxxString("live.gtex")), texture);

  // Reloading on next use reads again from the texture's own provider.
  m_Source.Put("live.gtex", Picture(2, 2, 0x03));
  m_pDevice->ReloadTexturesOnUse(0);
  EXPECT_FALSE(texture->IsLoaded());
  // Asking for the width loads the picture again, so this call is what brings in the new 2 x 2
  // file.
  EXPECT_EQ(texture->GetWidth(), 2);
  EXPECT_EQ(m_pDevice->ReloadTexture("other.gtex", &m_Source), W3_S_TEXTURENOTFOUND);

  // A file that is gone leaves the texture unusable, not showing the old
  // picture's size.
  m_Source.Remove("live.gtex");
  // The entry went with the file and took the link with it.
  EXPECT_EQ(texture->GetSourceLink().GetEntry(), nullptr);
  // The call reports success although the file is gone; the failure shows at the next use.
  EXPECT_EQ(m_pDevice->ReloadTexture("live.gtex", &m_Source), XXX_OK);
  EXPECT_EQ(texture->EnsureLoaded(), W3_E_TEXTUREUNUSABLE);
  EXPECT_EQ(texture->GetWidth(), 0);
  EXPECT_EQ(texture->GetD3DTexture(0), nullptr);
  texture->Release();
}

}  // namespace
