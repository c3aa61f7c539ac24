// The readable source of the chess opening book and its writer to the
// scrambled binary book "Game Data\AI\ai.001" (docs/formats.md, "Chess
// opening book"). One position a line:
//   <64 squares, rank 8 first, "/" between ranks> <move> <weight> ...
// with moves as "e2e4" (file letter, rank digit; rank digit d is rank
// index 8 - d) and weights 0 to 65535. "#" starts a comment; blank lines
// are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr std::size_t kChessBookTextMaxBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kChessBookTextMaxMoves = 255;  // moves of one position

// Where and why a source was refused: the line (1 for the first; 0 when the
// whole text is at fault) and the reason.
struct SChessBookTextError {
  int iLine = 0;
  std::string strMessage;
};

// The plain book data (records one after the other) of a source. 0, or
// XXX_E_BADFORMAT with the error filled.
DWORD ChessBookTextParse(const char* text, std::size_t size, std::vector<BYTE>* data, SChessBookTextError* error);
// The book file of plain data: the header (size, 4 zero bytes) and the data
// with each whole 32-bit word stored minus word (i mod count) of the
// synchronised random table; the last size mod 4 bytes as they are.
// XXX_E_BADFORMAT without a table or for data of 2 GB or more.
DWORD ChessBookScramble(const std::vector<BYTE>& data, const DWORD* table, DWORD count, std::vector<BYTE>* file);
// A square of the text notation ("e2" -> file 4, rank 6); 255 when the two
// characters are not one.
BYTE ChessBookSquareOfText(const char* text);
