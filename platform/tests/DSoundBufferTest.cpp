/*
 * Drives the DirectSound replacement through its COM-style interfaces and checks results down to
 * the byte and the sample. The playback tests fill a buffer with a numbered ramp, play it, pull
 * output frames with Render and read the cursors, so a sample's value tells which frame was heard.
 * The null backend advances on Render, which makes positions exact instead of depending on a
 * clock. Other tests check structure layouts, lock bookkeeping, refused arguments and reference
 * counts. The tests on opening a device use a separate fixture, because the backend choice and the
 * requested failures are state outside the device object.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/dsound/DSoundMixer.h"
#include "platform/tests/DSoundTestDevice.h"

namespace {

// Tests on this fixture start with a created device in m_pDS that already has the priority level,
// since SetFormat on a primary buffer succeeds without a further SetCooperativeLevel call.
class DSoundBufferTest : public CDSoundTestDevice {};

// Frame i of a 16-bit stereo buffer holds (i + 1, -(i + 1)).
std::vector<SHORT> BufferRamp(DWORD frames) {
  std::vector<SHORT> samples;
  for (DWORD i = 0; i < frames; ++i) {
    samples.push_back(static_cast<SHORT>(i + 1));
    // The counter is unsigned, so it becomes an int before the minus; -(i + 1) on a DWORD would
    // wrap to a huge positive number. Values fit a SHORT up to 32,767 frames.
    samples.push_back(static_cast<SHORT>(-static_cast<int>(i + 1)));
  }
  return samples;
}

// The first channel of every frame.
std::vector<SHORT> BufferLeft(const std::vector<SHORT>& stereo) {
  std::vector<SHORT> values;
  // Steps over interleaved pairs, so index i / 2 of the result is the output frame number.
  for (size_t i = 0; i < stereo.size(); i += 2) values.push_back(stereo[i]);
  return values;
}

// BufferRange(301, 700) gives 301 to 1000, which is what the left channel of BufferRamp holds from
// frame 300 on.
std::vector<SHORT> BufferRange(int first, int count) {
  std::vector<SHORT> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<SHORT>(first + i));
  return values;
}

// ---------------------------------------------------------------------------
// Layouts.

TEST(DSoundLayoutTest, WaveFormatIsEighteenPackedBytes) {
  // 44,100 Hz 16-bit stereo PCM as it lies in a file's format chunk.
  const BYTE bytes[18] = {0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10,
                          0xB1, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00};
  WAVEFORMATEX format;
  // The copy below fills the structure byte for byte, so tail padding would break it: with
  // ordinary DWORD alignment the size would round up from 18 to 20.
  static_assert(sizeof(format) == sizeof(bytes));
  std::memcpy(&format, bytes, sizeof(bytes));
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  // 44,100 frames a second times 4 bytes a frame.
  EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(format.nBlockAlign, 4);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.cbSize, 0);
  EXPECT_EQ(offsetof(WAVEFORMATEX, nAvgBytesPerSec), 8u);
  EXPECT_EQ(offsetof(WAVEFORMATEX, wBitsPerSample), 14u);
}

TEST(DSoundLayoutTest, ConstantsKeepTheirValues) {
  EXPECT_EQ(DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 0x100C0u);
  EXPECT_EQ(DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE, 0x10094u);
  // HRESULT is signed and failure codes are negative, so the cast compares the bit pattern with
  // the unsigned literal.
  EXPECT_EQ(static_cast<DWORD>(DSERR_BUFFERLOST), 0x88780096u);
  EXPECT_EQ(static_cast<DWORD>(DSERR_INVALIDPARAM), 0x80070057u);
  EXPECT_EQ(static_cast<DWORD>(DSERR_NOINTERFACE), 0x80004002u);
  // The sizes fix a build with 8-byte pointers: four DWORDs end at 16, the format pointer ends at
  // 24, and the 16-byte GUID ends at 40.
  EXPECT_EQ(sizeof(DSBUFFERDESC), 40u);
  EXPECT_EQ(offsetof(DSBUFFERDESC, lpwfxFormat), 16u);
  EXPECT_EQ(offsetof(DSBUFFERDESC, guid3DAlgorithm), 24u);
  EXPECT_EQ(DSDEVID_DefaultPlayback.Data1, 0xDEF00000u);
  EXPECT_EQ(DSDEVID_DefaultPlayback.Data4[7], 0x03);
}

// ---------------------------------------------------------------------------
// Cursors.

TEST_F(DSoundBufferTest, LoopingSecondRenderedForOneAndAHalfSeconds) {
  // 176,400 bytes are 44,100 frames of 4 bytes, one second at the output rate, so one rendered
  // frame moves the cursor by 4 bytes.
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 16, 176400);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Render counts frames but returns samples, two for a stereo frame: 66,150 * 2 = 132,300.
  ASSERT_EQ(Render(66150).size(), 132300u);
  DWORD play = 0;
  DWORD write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  // 66,150 - 44,100 = 22,050 frames into the second pass, times 4 bytes.
  EXPECT_EQ(play, 88200u);
  // While playing, the write cursor leads by 10 ms: 441 frames * 4 bytes = 1,764.
  EXPECT_EQ(write, 88200u + 1764u);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The write cursor wraps with the play cursor.
  ASSERT_EQ(Render(22050 + 44100 - 100).size(), 2u * (22050 + 44100 - 100));
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  // From frame 22,050 another 66,050 frames reach 88,100, which is 44,000 after one wrap, or byte
  // 176,000.
  EXPECT_EQ(play, 176400u - 400u);
  // 176,000 + 1,764 = 177,764 passes the end by 1,364 bytes, so here the write cursor is the
  // smaller number. Code that takes the distance between the cursors must allow for this.
  EXPECT_EQ(write, 1764u - 400u);
  // Stopped: both cursors are the same.
  ASSERT_EQ(buffer->Stop(), DS_OK);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(write, play);
}

// A one-shot buffer stops at its end: the rest of the block is silence, the
// status drops DSBSTATUS_PLAYING and the play cursor rests at 0.
TEST_F(DSoundBufferTest, OneShotStopsAtItsEnd) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, BufferRamp(1000));
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
  // Rendering 500 frames more than the buffer holds shows both the last sample and what follows it
  // within the same call.
  const std::vector<SHORT> left = BufferLeft(Render(1500));
  EXPECT_EQ(std::vector<SHORT>(left.begin(), left.begin() + 1000), BufferRange(1, 1000));
  EXPECT_EQ(std::vector<SHORT>(left.begin() + 1000, left.end()), std::vector<SHORT>(500, 0));
  EXPECT_EQ(Status(buffer), 0u);
  EXPECT_EQ(PlayCursor(buffer), 0u);
  // Played again, it starts from the beginning.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(BufferLeft(Render(3)), BufferRange(1, 3));
  // Play on a playing buffer changes only its looping: it wraps now.
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // Three frames of 4 bytes: the second Play did not move the cursor back to 0.
  EXPECT_EQ(PlayCursor(buffer), 12u);
  const std::vector<SHORT> wrapped = BufferLeft(Render(1000));
  // Rendering goes on at frame 3, whose value is 4, so index k holds k + 4. Index 996 is the last
  // frame, 1000, and the next one is frame 0 again.
  EXPECT_EQ(wrapped[996], 1000);
  EXPECT_EQ(wrapped[997], 1);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

// Stop keeps the position; Play goes on from there and plays the rest once.
TEST_F(DSoundBufferTest, StopThenPlayGoesOnFromWhereItStopped) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, BufferRamp(1000));
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(BufferLeft(Render(300)), BufferRange(1, 300));
  ASSERT_EQ(buffer->Stop(), DS_OK);
  EXPECT_EQ(Status(buffer), 0u);
  EXPECT_EQ(PlayCursor(buffer), 1200u);
  // Output still flows while the buffer is stopped, but its cursor stays at 300 * 4 = 1,200.
  EXPECT_EQ(Render(100), std::vector<SHORT>(200, 0));
  EXPECT_EQ(PlayCursor(buffer), 1200u);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  const std::vector<SHORT> left = BufferLeft(Render(800));
  // 700 of the 1,000 frames are left, so the last 100 of the 800 rendered must be silent and not a
  // second pass.
  EXPECT_EQ(std::vector<SHORT>(left.begin(), left.begin() + 700), BufferRange(301, 700));
  EXPECT_EQ(std::vector<SHORT>(left.begin() + 700, left.end()), std::vector<SHORT>(100, 0));
  EXPECT_EQ(Status(buffer), 0u);
}

TEST_F(DSoundBufferTest, SetCurrentPositionMovesTheCursor) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, BufferRamp(1000));
  struct SCase {
    DWORD position;
    HRESULT result;
    SHORT heard;  // the first frame heard afterwards
  };
  // The ramp turns a byte position into a value: 403 / 4 is frame 100, which holds 101, and 3,996
  // / 4 is frame 999, which holds 1000.
  const SCase cases[] = {
      {400, DS_OK, 101},   {403, DS_OK, 101},  // rounded down to a frame
      {0, DS_OK, 1},       {3996, DS_OK, 1000},  // the last frame
      {4000, DSERR_INVALIDPARAM, 1},             // the size: refused, the cursor stays
  };
  for (const SCase& c : cases) {
    // A refused position needs a known cursor beforehand; from 0, hearing the value 1 proves that
    // the refused call did not move it.
    if (c.result != DS_OK) {
      ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    }
    EXPECT_EQ(buffer->SetCurrentPosition(c.position), c.result) << c.position;
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(BufferLeft(Render(1))[0], c.heard) << c.position;
    // Stopping here lets the next row set its position on a stopped buffer; moving the cursor
    // during playback is tested on its own below.
    ASSERT_EQ(buffer->Stop(), DS_OK);
  }
  // Moved while playing.
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The output is dropped; this just takes the cursor away from 0 before the jump.
  Render(10);
  ASSERT_EQ(buffer->SetCurrentPosition(2000), DS_OK);
  // Byte 2,000 is frame 500, which holds 501.
  EXPECT_EQ(BufferLeft(Render(2)), BufferRange(501, 2));
}

// ---------------------------------------------------------------------------
// Locks.

TEST_F(DSoundBufferTest, LockRegionsAndParts) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 16, 4000);
  struct SCase {
    DWORD offset, bytes, flags;
    HRESULT result;
    DWORD offset1, bytes1, bytes2;
  };
  // Regions are counted in bytes and need not start on a frame. In the first row 3,000 + 2,000
  // passes the size of 4,000, so 1,000 bytes lie before the end and 1,000 at the start.
  const SCase cases[] = {
      {3000, 2000, 0, DS_OK, 3000, 1000, 1000},        // across the end: two parts
      {0, 4000, 0, DS_OK, 0, 4000, 0},                 // the whole size at 0: one part
      {3999, 4000, 0, DS_OK, 3999, 1, 3999},           // the whole size from the last byte
      {0, 4001, 0, DSERR_INVALIDPARAM, 0, 0, 0},       // one past the size
      {4000, 1, 0, DSERR_INVALIDPARAM, 0, 0, 0},       // offset at the size
      {100, 0, 0, DSERR_INVALIDPARAM, 0, 0, 0},        // nothing
      {1234, 77, DSBLOCK_ENTIREBUFFER, DS_OK, 0, 4000, 0},
      {0, 10, 0x4, DSERR_INVALIDPARAM, 0, 0, 0},       // unknown flag
  };
  for (const SCase& c : cases) {
    // The non-null pointers and the 7s below are markers: a successful Lock has to overwrite them,
    // even with null and 0 for a second part that does not exist.
    void* part1 = reinterpret_cast<void*>(1);
    void* part2 = reinterpret_cast<void*>(1);
    DWORD bytes1 = 7;
    DWORD bytes2 = 7;
    ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &part1, &bytes1, &part2, &bytes2, c.flags), c.result)
        << c.offset << " " << c.bytes;
    // A refused Lock holds no region, so there is nothing to unlock.
    if (c.result != DS_OK) continue;
    // The buffer's first byte, where it can be told from the parts.
    void* start = nullptr;
    // A second part begins at the buffer's first byte, because it is the piece that wrapped. That
    // gives a base address without asking the buffer for one.
    if (c.bytes2 != 0) {
      start = part2;
    } else if (c.offset1 == 0) {
      start = part1;
    }
    EXPECT_EQ(bytes1, c.bytes1);
    EXPECT_EQ(bytes2, c.bytes2);
    if (c.bytes2 == 0) {
      EXPECT_EQ(part2, nullptr);
    }
    if (start != nullptr) {
      // For the wrapped rows this proves that part1 lies at offset1 from the base; where start is
      // part1 itself, it holds trivially.
      EXPECT_EQ(static_cast<BYTE*>(start) + c.offset1, static_cast<BYTE*>(part1));
    }
    // The region is given back before the next row, so that locks do not pile up towards the
    // limit. A null second part with 0 bytes is accepted.
    ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  }
  // A wrapping region needs somewhere to put its second part.
  void* part1 = nullptr;
  DWORD bytes1 = 0;
  // 1,000 of these 2,000 bytes would fall in a second part. Null second pointers are accepted when
  // the region does not wrap, as the lock limit test shows.
  EXPECT_EQ(buffer->Lock(3000, 2000, &part1, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // This region fits in one piece, but the pointer for the first part is required.
  EXPECT_EQ(buffer->Lock(0, 100, nullptr, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DSoundBufferTest, LockFromTheWriteCursor) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 16, 176400);
  ASSERT_EQ(buffer->SetCurrentPosition(4000), DS_OK);
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0;
  DWORD bytes2 = 0;
  // Stopped: the write cursor is the play cursor.
  ASSERT_EQ(buffer->Lock(0, 16, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER), DS_OK);
  // DSBLOCK_ENTIREBUFFER ignores the offset and count, so part1 is the buffer's first byte and
  // serves as the base for the checks below.
  BYTE* const base = static_cast<BYTE*>(part1);
  ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  ASSERT_EQ(buffer->Lock(0, 16, &part1, &bytes1, &part2, &bytes2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  // The offset argument is 0, yet the region starts at byte 4,000: the flag replaces the offset
  // with the write cursor.
  EXPECT_EQ(static_cast<BYTE*>(part1), base + 4000);
  ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(buffer->Lock(0, 16, &part1, &bytes1, &part2, &bytes2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  // Nothing was rendered since Play, so the play cursor is still at 4,000 and the difference is
  // just the 1,764-byte lead.
  EXPECT_EQ(static_cast<BYTE*>(part1), base + 4000 + 1764);
  ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
}

TEST_F(DSoundBufferTest, LockLimitAndUnlockChecks) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 44100, 2, 16, 4000);
  // One element more than the limit, for the lock that is refused at first and succeeds once a
  // region is free.
  void* parts[XXX_DSOUND_MAX_LOCKS + 1] = {};
  DWORD sizes[XXX_DSOUND_MAX_LOCKS + 1] = {};
  for (int i = 0; i < XXX_DSOUND_MAX_LOCKS; ++i) {
    ASSERT_EQ(buffer->Lock(i * 100, 100, &parts[i], &sizes[i], nullptr, nullptr, 0), DS_OK) << i;
  }
  // Index 8 is that extra element, which ties this test to an XXX_DSOUND_MAX_LOCKS of 8. The
  // region at 2,000 overlaps none of those held, so the refusal comes from the count.
  EXPECT_EQ(buffer->Lock(2000, 100, &parts[8], &sizes[8], nullptr, nullptr, 0), DSERR_INVALIDCALL);
  // Refused unlocks leave the region locked.
  EXPECT_EQ(buffer->Unlock(parts[0], 101, nullptr, 0), DSERR_INVALIDPARAM);
  // The pointer must be the start that Lock returned; an address inside the region does not match
  // it.
  EXPECT_EQ(buffer->Unlock(static_cast<BYTE*>(parts[0]) + 1, 10, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(nullptr, 0, nullptr, 0), DSERR_INVALIDPARAM);
  int stack = 0;
  EXPECT_EQ(buffer->Unlock(&stack, 1, nullptr, 0), DSERR_INVALIDPARAM);
  // The limit is still reached, which proves that none of the four refused unlocks released a
  // region.
  EXPECT_EQ(buffer->Lock(2000, 100, &parts[8], &sizes[8], nullptr, nullptr, 0), DSERR_INVALIDCALL);
  // Fewer bytes than were locked is fine; the same region twice is not.
  ASSERT_EQ(buffer->Unlock(parts[0], 50, nullptr, 0), DS_OK);
  EXPECT_EQ(buffer->Unlock(parts[0], 50, nullptr, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer->Lock(2000, 100, &parts[8], &sizes[8], nullptr, nullptr, 0), DS_OK);
  // Starts at 1 because region 0 is already unlocked, and includes the last element, locked just
  // above.
  for (int i = 1; i <= XXX_DSOUND_MAX_LOCKS; ++i) ASSERT_EQ(buffer->Unlock(parts[i], sizes[i], nullptr, 0), DS_OK);
}

// The mixer does not read a region that is locked: it plays silence there
// and counts an underrun; after Unlock the bytes are heard.
TEST_F(DSoundBufferTest, LockedRegionPlaysSilenceAndCountsAnUnderrun) {
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 44100, 2, BufferRamp(100));
  void* part1 = nullptr;
  DWORD bytes1 = 0;
  ASSERT_EQ(buffer->Lock(40, 40, &part1, &bytes1, nullptr, nullptr, 0), DS_OK);  // frames 10 to 19
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(XxxDSoundUnderruns(m_pDS), 0u);
  std::vector<SHORT> expected = BufferRange(1, 30);
  // Indices 10 to 19 are the locked frames: 40 bytes at offset 40, with 4 bytes a frame.
  std::fill(expected.begin() + 10, expected.begin() + 20, 0);
  EXPECT_EQ(BufferLeft(Render(30)), expected);
  // Ten silent frames in one Render count as one underrun, not ten.
  EXPECT_EQ(XxxDSoundUnderruns(m_pDS), 1u);
  const SHORT changed[2] = {-7, 7};
  // The pointer stays usable for writing while the region is locked. These 4 bytes replace frame
  // 10, which held (11, -11).
  std::memcpy(part1, changed, sizeof(changed));
  ASSERT_EQ(buffer->Unlock(part1, bytes1, nullptr, 0), DS_OK);
  ASSERT_EQ(buffer->SetCurrentPosition(36), DS_OK);
  // Byte 36 is frame 9, so the unchanged frames 9 and 11 surround the new one. The extra
  // parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(Render(3), (std::vector<SHORT>{10, -10, -7, 7, 12, -12}));
  EXPECT_EQ(XxxDSoundUnderruns(m_pDS), 1u);
}

// A frame that interpolates towards a locked frame is silent too.
TEST_F(DSoundBufferTest, InterpolationDoesNotReadALockedNeighbour) {
  // At half the output rate each source frame gives two output frames: itself, then a value
  // halfway to the next.
  IDirectSoundBuffer* buffer = MakeFilled(kDSoundTestFlags2D, 22050, 1, {100, 200, 300, 400});
  void* part1 = nullptr;
  DWORD bytes1 = 0;
  ASSERT_EQ(buffer->Lock(4, 2, &part1, &bytes1, nullptr, nullptr, 0), DS_OK);  // frame 2
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // Index 3 lies between frames 1 and 2, index 4 is the locked frame 2, and index 5 lies between
  // frames 2 and 3, so these three are silent. Index 2 is frame 1 exactly and is heard. The last
  // frame has no successor and is repeated.
  EXPECT_EQ(BufferLeft(Render(8)), (std::vector<SHORT>{100, 150, 200, 0, 0, 0, 400, 400}));
  EXPECT_EQ(XxxDSoundUnderruns(m_pDS), 1u);
  ASSERT_EQ(buffer->Unlock(part1, bytes1, nullptr, 0), DS_OK);
}

// ---------------------------------------------------------------------------
// Refusals.

TEST_F(DSoundBufferTest, CreationRefusals) {
  struct SCase {
    const char* what;
    DWORD size;
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX format;
    bool withFormat;
    HRESULT result;
  };
  WAVEFORMATEX pcm = DSoundTestFormat(22050, 1, 16);
  WAVEFORMATEX notPcm = pcm;
  // These three copies differ from the accepted format in one field, so a refusal can be traced to
  // that field.
  notPcm.wFormatTag = 3;
  WAVEFORMATEX badAlign = pcm;
  // One 16-bit channel needs a block align of 2.
  badAlign.nBlockAlign = 4;
  WAVEFORMATEX badRate = pcm;
  badRate.nAvgBytesPerSec = 1;
  const DWORD size = sizeof(DSBUFFERDESC);
  // Many rows come in pairs on both sides of a limit: 99 and 100 Hz, 192,000 and 192,001 Hz, 3 and
  // 4 bytes. The structure size must match exactly, so 36, which would fit a 4-byte format
  // pointer, is refused as well.
  const SCase cases[] = {
      {"24-bit", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(44100, 2, 24), true, DSERR_BADFORMAT},
      {"12-bit", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(44100, 1, 12), true, DSERR_BADFORMAT},
      {"three channels", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(44100, 3, 16), true, DSERR_BADFORMAT},
      {"not PCM", size, kDSoundTestFlags2D, 4096, notPcm, true, DSERR_BADFORMAT},
      {"block align", size, kDSoundTestFlags2D, 4096, badAlign, true, DSERR_BADFORMAT},
      {"byte rate", size, kDSoundTestFlags2D, 4096, badRate, true, DSERR_BADFORMAT},
      {"99 Hz", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(99, 1, 16), true, DSERR_BADFORMAT},
      {"100 Hz", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(100, 1, 16), true, DS_OK},
      {"192,000 Hz", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(192000, 2, 8), true, DS_OK},
      {"192,001 Hz", size, kDSoundTestFlags2D, 4096, DSoundTestFormat(192001, 1, 8), true, DSERR_BADFORMAT},
      {"36-byte size", 36, kDSoundTestFlags2D, 4096, pcm, true, DSERR_INVALIDPARAM},
      {"size one short", size - 1, kDSoundTestFlags2D, 4096, pcm, true, DSERR_INVALIDPARAM},
      {"size one past", size + 1, kDSoundTestFlags2D, 4096, pcm, true, DSERR_INVALIDPARAM},
      {"3 bytes", size, kDSoundTestFlags2D, 3, pcm, true, DSERR_INVALIDPARAM},
      {"4 bytes", size, kDSoundTestFlags2D, 4, pcm, true, DS_OK},
      {"past the largest", size, kDSoundTestFlags2D, DSBSIZE_MAX + 1, pcm, true, DSERR_INVALIDPARAM},
      {"no format", size, kDSoundTestFlags2D, 4096, pcm, false, DSERR_INVALIDPARAM},
      {"3-D stereo", size, kDSoundTestFlags3D, 4096, DSoundTestFormat(22050, 2, 16), true, DSERR_INVALIDPARAM},
      {"3-D with pan", size, kDSoundTestFlags3D | DSBCAPS_CTRLPAN, 4096, pcm, true, DSERR_INVALIDPARAM},
      {"frequency control", size, kDSoundTestFlags2D | DSBCAPS_CTRLFREQUENCY, 4096, pcm, true, DSERR_INVALIDPARAM},
      {"3-D mono", size, kDSoundTestFlags3D, 4096, pcm, true, DS_OK},
      {"primary with bytes", size, DSBCAPS_PRIMARYBUFFER, 4096, pcm, false, DSERR_INVALIDPARAM},
      {"primary with format", size, DSBCAPS_PRIMARYBUFFER, 0, pcm, true, DSERR_INVALIDPARAM},
      {"primary with pan", size, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN, 0, pcm, false, DSERR_INVALIDPARAM},
      {"primary", size, DSBCAPS_PRIMARYBUFFER, 0, pcm, false, DS_OK},
      {"primary 3-D", size, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, pcm, false, DS_OK},
  };
  for (const SCase& c : cases) {
    // The table is const and the descriptor takes a pointer to a modifiable format, so each row
    // works on a copy that lives through the call.
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC desc = DSoundTestDesc(c.flags, c.bytes, c.withFormat ? &format : nullptr);
    // Set after the descriptor is built, so that the row's size replaces the one it came with.
    desc.dwSize = c.size;
    // A non-null marker: a refused creation must set the pointer to null, not leave it as it was.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr), c.result) << c.what;
    if (c.result == DS_OK) {
      ASSERT_NE(buffer, nullptr) << c.what;
      buffer->Release();
    } else {
      EXPECT_EQ(buffer, nullptr) << c.what;
    }
  }
}

TEST_F(DSoundBufferTest, ThreeDInterfacesOnlyWithCtrl3D) {
  IDirectSoundBuffer* plain = Make(kDSoundTestFlags2D, 22050, 1, 16, 4096);
  IDirectSoundBuffer* spatial = Make(kDSoundTestFlags3D, 22050, 1, 16, 4096);
  DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(plain->QueryInterface(IID_IDirectSound3DBuffer, &object), DSERR_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // This primary was made without DSBCAPS_CTRL3D, so it offers no listener.
  EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &object), DSERR_NOINTERFACE);
  // DSBCAPS_CTRL3D on a secondary buffer gives the 3-D buffer interface but not the listener,
  // which belongs to the primary.
  EXPECT_EQ(spatial->QueryInterface(IID_IDirectSound3DListener, &object), DSERR_NOINTERFACE);
  EXPECT_EQ(plain->QueryInterface(IID_IDirectSound3DBuffer, nullptr), DSERR_INVALIDPARAM);
  // The 3-D interface shares the buffer's reference count.
  ASSERT_EQ(spatial->QueryInterface(IID_IDirectSound3DBuffer, &object), DS_OK);
  auto* buffer3D = static_cast<IDirectSound3DBuffer*>(object);
  // Creation counts 1 and the successful QueryInterface 2, so this is 3. The release through
  // buffer3D below continues the same count down to 1.
  EXPECT_EQ(spatial->AddRef(), 3u);
  EXPECT_EQ(spatial->Release(), 2u);
  EXPECT_EQ(buffer3D->Release(), 1u);
  ASSERT_EQ(spatial->QueryInterface(IID_IDirectSoundBuffer, &object), DS_OK);
  EXPECT_EQ(object, static_cast<void*>(spatial));
  // Gives back the reference that the QueryInterface two lines above added.
  EXPECT_EQ(spatial->Release(), 1u);
  primary->Release();
}

TEST_F(DSoundBufferTest, ControlRefusals) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 22050, 1, 16, 4096);
  IDirectSoundBuffer* spatial = Make(kDSoundTestFlags3D, 22050, 1, 16, 4096);
  // With no control flags, even a valid volume is refused.
  IDirectSoundBuffer* bare = Make(0, 22050, 1, 16, 4096);
  WAVEFORMATEX format = DSoundTestFormat(44100, 2, 16);
  struct SCase {
    const char* what;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run here, in row order, while the array is being initialised; the loop below just
  // compares the stored results. A new row therefore acts on the buffers as the rows above it left
  // them.
  const SCase cases[] = {
      {"volume min", buffer->SetVolume(DSBVOLUME_MIN), DS_OK},
      {"volume below", buffer->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM},
      {"volume above", buffer->SetVolume(1), DSERR_INVALIDPARAM},
      {"pan right", buffer->SetPan(DSBPAN_RIGHT), DS_OK},
      {"pan past right", buffer->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM},
      {"pan past left", buffer->SetPan(DSBPAN_LEFT - 1), DSERR_INVALIDPARAM},
      {"no pan control", spatial->SetPan(0), DSERR_CONTROLUNAVAIL},
      {"no volume control", bare->SetVolume(0), DSERR_CONTROLUNAVAIL},
      {"play flags", buffer->Play(0, 0, 2), DSERR_INVALIDPARAM},
      {"play reserved", buffer->Play(1, 0, 0), DSERR_INVALIDPARAM},
      {"play priority", buffer->Play(0, 1, 0), DSERR_INVALIDPARAM},
      {"secondary format", buffer->SetFormat(&format), DSERR_INVALIDCALL},
      {"status null", buffer->GetStatus(nullptr), DSERR_INVALIDPARAM},
      {"restore", buffer->Restore(), DS_OK},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // The three refused Play calls must not have started the buffer.
  EXPECT_EQ(Status(buffer), 0u);
}

TEST_F(DSoundBufferTest, OutputFormatRefusals) {
  DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  struct SCase {
    DWORD rate;
    WORD channels;
    WORD bits;
    HRESULT result;
  };
  // Output needs 16 bits and 8,000 to 192,000 Hz, narrower than the 8-bit and 100 Hz allowed for
  // secondary buffers. The order matters: the last row is accepted, and its format is the one
  // checked after the loop.
  const SCase cases[] = {
      {22050, 2, 8, DSERR_BADFORMAT},   {44100, 2, 24, DSERR_BADFORMAT}, {7999, 2, 16, DSERR_BADFORMAT},
      {8000, 1, 16, DS_OK},             {192000, 2, 16, DS_OK},          {192001, 2, 16, DSERR_BADFORMAT},
      {44100, 3, 16, DSERR_BADFORMAT},  {22050, 2, 16, DS_OK},
  };
  for (const SCase& c : cases) {
    WAVEFORMATEX format = DSoundTestFormat(c.rate, c.channels, c.bits);
    EXPECT_EQ(primary->SetFormat(&format), c.result) << c.rate << " " << c.channels << " " << c.bits;
  }
  // The last accepted format holds.
  const WAVEFORMATEX output = XxxDSoundOutputFormat(m_pDS);
  EXPECT_EQ(output.nSamplesPerSec, 22050u);
  EXPECT_EQ(output.nChannels, 2);
  EXPECT_EQ(primary->SetFormat(nullptr), DSERR_INVALIDPARAM);
  // The primary has no bytes of its own to lock or place.
  void* part = nullptr;
  DWORD bytes = 0;
  EXPECT_EQ(primary->Lock(0, 4, &part, &bytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
  EXPECT_EQ(primary->SetCurrentPosition(0), DSERR_INVALIDCALL);
  // Created without DSBCAPS_CTRLVOLUME, so the missing control is reported although 0 is a valid
  // volume.
  EXPECT_EQ(primary->SetVolume(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The format needs the priority level.
  ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // This format is within the accepted ranges, so the refusal can come just from the lowered
  // cooperative level.
  WAVEFORMATEX format = DSoundTestFormat(44100, 2, 16);
  EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_WRITEPRIMARY), DSERR_INVALIDPARAM);
  primary->Release();
}

TEST_F(DSoundBufferTest, CapsShowNoHardwareBuffers) {
  DSCAPS caps{};
  EXPECT_EQ(m_pDS->GetCaps(&caps), DSERR_INVALIDPARAM);  // dwSize not set
  EXPECT_EQ(m_pDS->GetCaps(nullptr), DSERR_INVALIDPARAM);
  caps.dwSize = sizeof(DSCAPS);
  // Stale non-zero values show that GetCaps writes these fields; zeros would pass even if it left
  // them alone.
  caps.dwFreeHwMixingAllBuffers = 99;
  caps.dwFreeHw3DStreamingBuffers = 99;
  ASSERT_EQ(m_pDS->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwFreeHwMixingAllBuffers, 0u);
  EXPECT_EQ(caps.dwFreeHw3DStreamingBuffers, 0u);
  EXPECT_EQ(caps.dwMaxHw3DAllBuffers, 0u);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, 192000u);
}

// ---------------------------------------------------------------------------
// Opening and the null backend's failures on request.

class DSoundOpenTest : public ::testing::Test {
 protected:
  // Sets the backend and clears pending failures before a device exists, so that a setting left by
  // another test cannot decide the result here.
  void SetUp() override {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    XxxDSoundNullRestoreDefaults();
  }
  // BackendChoice switches to SDL and other tests request failures; both are put back here for
  // whichever test runs next in the process.
  void TearDown() override {
    XxxDSoundNullRestoreDefaults();
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  }
};

TEST_F(DSoundOpenTest, DeviceChoiceAndRefusals) {
  IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
  // Close to DSDEVID_DefaultPlayback but with another Data1, so the comparison must cover that
  // field.
  const GUID other = {0xDEF00001, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
  EXPECT_EQ(DirectSoundCreate8(&other, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  int outer = 0;
  // A non-null outer object asks for COM aggregation, which is refused.
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, &outer), DSERR_NOAGGREGATION);
  ASSERT_EQ(DirectSoundCreate8(&DSDEVID_DefaultPlayback, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->AddRef(), 2u);
  EXPECT_EQ(ds->Release(), 1u);
  // The count returns to 0, so the device needs no further release.
  EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(DSoundOpenTest, FailuresOnRequestFireOnce) {
  IDirectSound8* ds = nullptr;
  XxxDSoundNullFailCreate(DSERR_NODRIVER);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  // SetFormat below needs the priority level; at the normal level it would fail with
  // DSERR_PRIOLEVELNEEDED before showing the requested error.
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);

  // The second CreateSoundBuffer fails, once.
  XxxDSoundNullFailCreateBuffer(2, DSERR_OUTOFMEMORY);
  DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
  IDirectSoundBuffer* first = nullptr;
  // Starts non-null so that the null check below proves the failed call cleared it.
  IDirectSoundBuffer* second = reinterpret_cast<IDirectSoundBuffer*>(1);
  IDirectSoundBuffer* third = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, &first, nullptr), DS_OK);
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, &second, nullptr), DSERR_OUTOFMEMORY);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, &third, nullptr), DS_OK);

  // SetFormat fails once; the output keeps its format.
  XxxDSoundNullFailSetFormat(DSERR_GENERIC);
  WAVEFORMATEX format = DSoundTestFormat(22050, 1, 16);
  EXPECT_EQ(first->SetFormat(&format), DSERR_GENERIC);
  // 44,100 Hz is the rate before any format was set, so the failed call changed nothing.
  EXPECT_EQ(XxxDSoundOutputFormat(ds).nSamplesPerSec, 44100u);
  // The same format is accepted on the next call, which shows that the request was used up.
  EXPECT_EQ(first->SetFormat(&format), DS_OK);
  EXPECT_EQ(XxxDSoundOutputFormat(ds).nSamplesPerSec, 22050u);

  // Taken back before it fires.
  XxxDSoundNullFailCreateBuffer(1, DSERR_OUTOFMEMORY);
  XxxDSoundNullRestoreDefaults();
  IDirectSoundBuffer* fourth = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, &fourth, nullptr), DS_OK);
  // The second buffer is left out because its creation failed and its pointer is null.
  for (IDirectSoundBuffer* buffer : {first, third, fourth}) buffer->Release();
  EXPECT_EQ(ds->Release(), 0u);
}

// The device lives on while buffers it made are held: they can still be
// used and released after the last reference to the device.
TEST_F(DSoundOpenTest, BuffersOutliveTheDeviceReference) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX format = DSoundTestFormat(22050, 1, 16);
  DSBUFFERDESC desc = DSoundTestDesc(kDSoundTestFlags2D, 4096, &format);
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
  // Returns 0 although a buffer is still held: buffers keep the device alive without adding to the
  // count it reports.
  EXPECT_EQ(ds->Release(), 0u);
  EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(buffer->SetVolume(-100), DS_OK);
  // The buffer's own count is untouched by the device's release, so this one release ends it.
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(DSoundOpenTest, BackendChoice) {
  // Starts as the other backend, so the first check proves that the value was written.
  EXxxDSoundBackend chosen = EXxxDSoundBackend::SDL;
  ASSERT_TRUE(XxxChooseDSoundBackend("null", &chosen));
  EXPECT_EQ(chosen, EXxxDSoundBackend::Null);
  ASSERT_TRUE(XxxChooseDSoundBackend("sdl", &chosen));
  EXPECT_EQ(chosen, EXxxDSoundBackend::SDL);
  // Choosing by name also makes the backend current, beyond filling in the output value.
  EXPECT_EQ(XxxGetDSoundBackend(), EXxxDSoundBackend::SDL);
  // An unknown name changes neither the current backend nor the caller's value.
  EXPECT_FALSE(XxxChooseDSoundBackend("alsa", &chosen));
  EXPECT_EQ(XxxGetDSoundBackend(), EXxxDSoundBackend::SDL);
  EXPECT_EQ(chosen, EXxxDSoundBackend::SDL);
  // Rendering on request belongs to the null backend.
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  EXPECT_TRUE(XxxDSoundNullRender(nullptr, 4).empty());
  // Without a device the vector form reports failure as an empty result, while the form with a
  // caller's array returns an error code.
  SHORT out[8];
  EXPECT_EQ(XxxDSoundNullRender(nullptr, out, 4), DSERR_INVALIDPARAM);
}

}  // namespace
