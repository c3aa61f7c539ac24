// chessbook: writes the chess opening book "ai.001" from its readable
// source, scrambled with the synchronised random table of "SyncRand.dat".
//   chessbook <book.txt> <SyncRand.dat> <out ai.001>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "tools/chessbook/ChessBookText.h"

namespace {

// Replaces whatever the vector held. An empty file still counts as read and gives no bytes, so the
// callers check the content themselves.
bool ReadAll(const char* path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// Both inputs are read and checked and the whole book is built in memory before the output is
// opened, so a refused source leaves an existing book untouched.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: chessbook <book.txt> <SyncRand.dat> <out ai.001>\n");
    return 2;
  }
  std::vector<char> text;
  if (!ReadAll(argv[1], &text)) {
    std::fprintf(stderr, "chessbook: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<char> tableFile;
  if (!ReadAll(argv[2], &tableFile)) {
    std::fprintf(stderr, "chessbook: cannot read %s\n", argv[2]);
    return 1;
  }
  DWORD count = 0;
  if (tableFile.size() >= 8) std::memcpy(&count, tableFile.data(), 4);
  // A file under 8 bytes leaves count at 0, and that test comes first because size() - 8 would
  // otherwise wrap around. The words start at byte 8, so a count of 3 needs at least 20 bytes;
  // further bytes are ignored.
  if (count == 0 || (tableFile.size() - 8) / 4 < count) {
    std::fprintf(stderr, "chessbook: %s: [0x%08X: not a random table]\n", argv[2], XXX_E_BADFORMAT);
    return 1;
  }
  std::vector<DWORD> table(count);
  std::memcpy(table.data(), tableFile.data() + 8, 4 * std::size_t(count));
  std::vector<BYTE> data;
  SChessBookTextError error;
  if (ChessBookTextParse(text.data(), text.size(), &data, &error) != 0) {
    std::fprintf(stderr, "chessbook: %s:%d: %s\n", argv[1], error.iLine, error.strMessage.c_str());
    return 1;
  }
  std::vector<BYTE> file;
  if (ChessBookScramble(data, table.data(), count, &file) != 0) {
    std::fprintf(stderr, "chessbook: %s: [0x%08X: the book is too large]\n", argv[1], XXX_E_BADFORMAT);
    return 1;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  // False for a failed open as well as a short write. Buffered data may fail only when the file is
  // closed, so fclose is checked too.
  const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (out != nullptr && std::fclose(out) != 0) {
    std::fprintf(stderr, "chessbook: cannot write %s\n", argv[3]);
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "chessbook: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
