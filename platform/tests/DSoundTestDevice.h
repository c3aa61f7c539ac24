// A null-backend sound device for the sound layer's tests: output format,
// buffers that are released at the end, filling and rendering.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dsound/DSoundBackend.h"
#include "platform/dsound/DSoundInterfaces.h"

// Block and byte rate follow from the other fields: 44,100 Hz, 2 channels and 16 bits give 2 * 16
// / 8 = 4 bytes a frame and 176,400 bytes a second.
inline WAVEFORMATEX DSoundTestFormat(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// Stores the format pointer as given, so the format must outlive the CreateSoundBuffer call that
// uses the description. Primary buffers pass 0 bytes and null.
inline DSBUFFERDESC DSoundTestDesc(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = flags;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = format;
  return desc;
}

// The voices' flag sets.
inline constexpr DWORD kDSoundTestFlags2D = 0x100C0;
inline constexpr DWORD kDSoundTestFlags3D = 0x10094;

// A derived fixture that overrides SetUp or TearDown has to call these versions too, as they own
// the device and the buffer list.
class CDSoundTestDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is a global setting, so it is selected before the device is created.
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
    XxxDSoundNullRestoreDefaults();
    ASSERT_EQ(DirectSoundCreate8(nullptr, &m_pDS, nullptr), DS_OK);
    ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    ASSERT_EQ(SetOutput(44100, 2), DS_OK);
  }

  void TearDown() override {
    // Buffers go before the device, whose Release must then return 0; a reference left over on the
    // device shows up as a failure there.
    for (IDirectSoundBuffer* buffer : m_Buffers) buffer->Release();
    m_Buffers.clear();
    // TearDown also runs when SetUp stopped at a failed assertion, possibly with no device.
    if (m_pDS != nullptr) {
      EXPECT_EQ(m_pDS->Release(), 0u);
    }
    m_pDS = nullptr;
    XxxDSoundNullRestoreDefaults();
  }

  // The output format is set through a short-lived primary buffer and stays in force after its
  // release.
  HRESULT SetOutput(DWORD rate, WORD channels) {
    DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    HRESULT result = m_pDS->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(result)) return result;
    WAVEFORMATEX format = DSoundTestFormat(rate, channels, 16);
    result = primary->SetFormat(&format);
    primary->Release();
    return result;
  }

  // A secondary buffer, released at the end of the test (null on failure).
  IDirectSoundBuffer* Make(DWORD flags, DWORD rate, WORD channels, WORD bits, DWORD bytes) {
    WAVEFORMATEX format = DSoundTestFormat(rate, channels, bits);
    DSBUFFERDESC desc = DSoundTestDesc(flags, bytes, &format);
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    // The list owns this reference, so a test must not release the returned buffer itself.
    if (buffer != nullptr) m_Buffers.push_back(buffer);
    return buffer;
  }

  // A 16-bit buffer holding samples (interleaved when stereo).
  IDirectSoundBuffer* MakeFilled(DWORD flags, DWORD rate, WORD channels, const std::vector<SHORT>& samples) {
    // The size counts single samples, not frames: 8,000 samples are 16,000 bytes, or 4,000 stereo
    // frames.
    IDirectSoundBuffer* buffer = Make(flags, rate, channels, 16, static_cast<DWORD>(samples.size() * 2));
    if (buffer != nullptr) Fill(buffer, 0, samples.data(), static_cast<DWORD>(samples.size() * 2));
    return buffer;
  }

  // The locked range may wrap at the buffer's end: 1,000 bytes at offset 4,000 of a 4,410-byte
  // buffer come as 410 bytes there and 590 at the start.
  static void Fill(IDirectSoundBuffer* buffer, DWORD offset, const void* bytes, DWORD count) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    ASSERT_EQ(buffer->Lock(offset, count, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
    std::memcpy(part1, bytes, bytes1);
    // Without a wrap the second part is empty and its pointer must not be used.
    if (bytes2 != 0) std::memcpy(part2, static_cast<const BYTE*>(bytes) + bytes1, bytes2);
    ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  }

  // Returns interleaved samples, two for each frame on the stereo output from SetUp.
  std::vector<SHORT> Render(DWORD frames) { return XxxDSoundNullRender(m_pDS, frames); }

  static DWORD PlayCursor(IDirectSoundBuffer* buffer) {
    // Preset to a value no cursor reaches, so a failed call is not taken for position 0. The
    // cursor is in bytes.
    DWORD play = 0xFFFFFFFFu;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    return play;
  }

  static DWORD Status(IDirectSoundBuffer* buffer) {
    DWORD status = 0xFFFFFFFFu;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return status;
  }

  IDirectSound8* m_pDS = nullptr;
  std::vector<IDirectSoundBuffer*> m_Buffers;
};
