/*
 * Turns a 32-bit picture into the bytes of a Targa file and writes such bytes to disk.
 * EncodeTarga24 builds the whole file in memory, and WriteTargaFile then stores it through an
 * atomic file, so encoding problems show before the disk is touched.
 */
#include "editor/dialogs/MinimapTarga.h"

#include "files/AtomicFile.h"

std::vector<BYTE> EncodeTarga24(const DWORD* pixels, LONG width, LONG height) {
  std::vector<BYTE> bytes;
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kTargaMaxSide || height > kTargaMaxSide) return bytes;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  bytes.reserve(kTargaHeaderSize + w * h * 3);
  // Width and height are stored low byte first: 300 becomes 0x2C, 0x01.
  const BYTE header[kTargaHeaderSize] = {0,
                                         0,
                                         2,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         static_cast<BYTE>(width),
                                         static_cast<BYTE>(width >> 8),
                                         static_cast<BYTE>(height),
                                         static_cast<BYTE>(height >> 8),
                                         24,
                                         0};
  bytes.insert(bytes.end(), header, header + kTargaHeaderSize);
  // The test comes before the decrement, so the unsigned row runs from h - 1 down to 0 and the
  // loop ends without using a wrapped value.
  for (size_t row = h; row-- > 0;) {
    const DWORD* line = pixels + row * w;
    for (size_t x = 0; x < w; ++x) {
      bytes.push_back(static_cast<BYTE>(line[x]));
      bytes.push_back(static_cast<BYTE>(line[x] >> 8));
      bytes.push_back(static_cast<BYTE>(line[x] >> 16));
    }
  }
  return bytes;
}

void WriteTargaFile(const char* path, const std::vector<BYTE>& bytes) {
  CAtomicFile file(path);
  file.Open();
  // The stream takes an int length: large pictures go in pieces.
  constexpr size_t kPiece = 1u << 24;
  // 40,000,000 bytes go out as two pieces of 16,777,216 and one of 6,445,568.
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t n = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    file.GetStream()->Write(bytes.data() + at, static_cast<int>(n));
  }
  // Commit must come last, after every piece is written.
  file.Commit();
}
