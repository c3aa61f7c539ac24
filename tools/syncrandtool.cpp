// syncrandtool: writes the synchronised random table "SyncRand.dat" (N, S,
// then N values below S, little-endian) from a seed, so that the sample
// data carries the same table on every machine.
//   syncrandtool <out.dat> <count> <scale> <seed>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/Win32Types.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: syncrandtool <out.dat> <count> <scale> <seed>\n");
    return 2;
  }
  const unsigned long count = std::strtoul(argv[2], nullptr, 10);
  const unsigned long scale = std::strtoul(argv[3], nullptr, 10);
  DWORD state = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
  if (count < 25 || count > 1000000 || scale == 0 || scale > 0xFFFFFFFFul) {
    std::fprintf(stderr, "syncrandtool: count must be 25 to 1000000 and the scale 1 to 4294967295\n");
    return 2;
  }
  std::vector<unsigned char> bytes;
  auto put = [&](DWORD value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  put(static_cast<DWORD>(count));
  put(static_cast<DWORD>(scale));
  for (unsigned long i = 0; i < count; ++i) {
    // xorshift32: a full 32-bit value per step, reduced below the scale.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    if (state == 0) state = 0x9E3779B9u;
    put(static_cast<DWORD>(static_cast<unsigned long long>(state) % scale));
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "syncrandtool: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
