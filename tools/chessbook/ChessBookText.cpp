/*
 * Turns the readable opening book into binary records and then into the scrambled book file.
 * ChessBookTextParse handles one line at a time: the board becomes a fixed-size key, followed by a
 * move count and four bytes for each move. The key also serves to find repeated positions, and the
 * unpacked squares to check where moves start. ChessBookScramble then takes the finished records,
 * puts a header before them and subtracts the random table word by word.
 */
#include "tools/chessbook/ChessBookText.h"

#include <cstring>
#include <set>

#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessPosition.h"
#include "core/errors/ResultCodes.h"

namespace {

// Returns the error code so that a caller can fill the error and leave in one statement; error may
// be null.
DWORD Refuse(SChessBookTextError* error, int line, const std::string& message) {
  if (error != nullptr) {
    error->iLine = line;
    error->strMessage = message;
  }
  return XXX_E_BADFORMAT;
}

// Runs of separators give no empty words. '\r' counts as one, so lines ending in CR LF read the
// same.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The key of a board text, from the pieces' letters.
bool BoardKey(const std::string& board, BYTE* key, BYTE* squares, std::string* why) {
  // Bytes 0 to 7 hold one occupancy mask per rank, bit n for file n; the piece codes follow in
  // reading order. Clearing first keeps the unused tail equal for equal positions. A lone piece on
  // e2 (rank index 6, file 4) sets key[6] to 0x10 and puts its code in key[8].
  std::memset(key, 0, kChessBookKeySize);
  if (board.size() != 71) {
    *why = "a board is 8 ranks of 8 squares with \"/\" between them";
    return false;
  }
  DWORD next = 8;
  for (int rank = 0; rank < 8; ++rank) {
    if (rank > 0 && board[9 * rank - 1] != '/') {
      *why = "a board is 8 ranks of 8 squares with \"/\" between them";
      return false;
    }
    for (int file = 0; file < 8; ++file) {
      const char c = board[9 * rank + file];
      squares[file + 8 * rank] = 0;
      if (c == '.') continue;
      const BYTE piece = ChessPieceOfLetter(c);
      if (piece == 0) {
        *why = std::string("unknown piece letter \"") + c + "\"";
        return false;
      }
      squares[file + 8 * rank] = piece;
      key[rank] = static_cast<BYTE>(key[rank] | (1u << file));
      if (next >= kChessBookKeySize) {
        *why = "more than 32 pieces";
        return false;
      }
      key[next++] = piece;
    }
  }
  return true;
}

}  // namespace

// The second character is read only after the first proved to be a letter from a to h, so an empty
// string gives 255. "a8" is file 0, rank 0 and "h1" is file 7, rank 7.
BYTE ChessBookSquareOfText(const char* text) {
  if (text == nullptr || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return 255;
  return ChessSquare(text[0] - 'a', 8 - (text[1] - '0'));
}

// After a refusal data may still hold records of earlier lines and part of the current one, so use
// it only when the result is 0.
DWORD ChessBookTextParse(const char* text, std::size_t size, std::vector<BYTE>* data, SChessBookTextError* error) {
  data->clear();
  if (text == nullptr && size != 0) return Refuse(error, 0, "no text");
  if (size > kChessBookTextMaxBytes) return Refuse(error, 0, "the source is larger than 16 MB");
  std::set<std::string> keys;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + start, end - start);
    start = end + 1;
    ++lineNumber;
    // Tested before the comment is cut off, so a zero byte inside a comment is refused too.
    if (line.find('\0') != std::string::npos) return Refuse(error, lineNumber, "a zero byte in the text");
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    BYTE key[kChessBookKeySize];
    BYTE squares[64];
    std::string why;
    if (!BoardKey(words[0], key, squares, &why)) return Refuse(error, lineNumber, why);
    if (!keys.insert(std::string(reinterpret_cast<const char*>(key), kChessBookKeySize)).second)
      return Refuse(error, lineNumber, "the position is listed twice");
    // The board plus pairs of move and weight makes an odd number of words. A board alone is
    // accepted and stored with 0 moves.
    if (words.size() % 2 != 1) return Refuse(error, lineNumber, "every move needs a weight");
    const std::size_t moves = (words.size() - 1) / 2;
    if (moves > kChessBookTextMaxMoves) return Refuse(error, lineNumber, "more than 255 moves for one position");
    data->insert(data->end(), key, key + kChessBookKeySize);
    data->push_back(static_cast<BYTE>(moves));
    for (std::size_t i = 0; i < moves; ++i) {
      const std::string& move = words[1 + 2 * i];
      const std::string& weightText = words[2 + 2 * i];
      const BYTE from = move.size() == 4 ? ChessBookSquareOfText(move.c_str()) : 255;
      const BYTE to = move.size() == 4 ? ChessBookSquareOfText(move.c_str() + 2) : 255;
      if (from == 255 || to == 255 || from == to)
        return Refuse(error, lineNumber, "\"" + move + "\" is no move (like e2e4)");
      // The only check of a move against the board; the rules of chess are not applied.
      if (squares[ChessIndex(from)] == 0) return Refuse(error, lineNumber, "\"" + move + "\" starts on an empty square");
      // The length and digit tests come first so that std::stoul cannot throw. "70000" passes both
      // and is refused by the range.
      if (weightText.empty() || weightText.size() > 5 ||
          weightText.find_first_not_of("0123456789") != std::string::npos || std::stoul(weightText) > 65535)
        return Refuse(error, lineNumber, "\"" + weightText + "\" is no weight (0 to 65535)");
      const unsigned long weight = std::stoul(weightText);
      data->push_back(from);
      data->push_back(to);
      // Low byte first: weight 300 is stored as 44, 1.
      data->push_back(static_cast<BYTE>(weight & 0xFF));
      data->push_back(static_cast<BYTE>(weight >> 8));
    }
  }
  return 0;
}

DWORD ChessBookScramble(const std::vector<BYTE>& data, const DWORD* table, DWORD count, std::vector<BYTE>* file) {
  file->clear();
  if (data.size() >= 0x80000000u) return XXX_E_BADFORMAT;
  // Data shorter than one word needs no table, because nothing in it is scrambled.
  if (data.size() >= 4 && (table == nullptr || count == 0)) return XXX_E_BADFORMAT;
  const DWORD size = static_cast<DWORD>(data.size());
  file->resize(kChessBookHeaderSize + data.size());
  for (int i = 0; i < 4; ++i) (*file)[i] = static_cast<BYTE>(size >> (8 * i));
  if (!data.empty()) std::memcpy(file->data() + kChessBookHeaderSize, data.data(), data.size());
  for (DWORD i = 0; i < size / 4; ++i) {
    BYTE* at = file->data() + kChessBookHeaderSize + 4 * std::size_t(i);
    DWORD word = DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
    // Unsigned arithmetic wraps, so adding the same table word restores the value: 1 - 3 gives
    // 0xFFFFFFFE. With a count of 3, word 4 uses table[1].
    word -= table[i % count];
    for (int b = 0; b < 4; ++b) at[b] = static_cast<BYTE>(word >> (8 * b));
  }
  return 0;
}
