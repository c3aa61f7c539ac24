// Positions the chess tests share, as text: 64 squares, rank 0 (the small
// letters' home) first, "/" between ranks.
#pragma once

#include <cstring>
#include <vector>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessPosition.h"
#include "gameserver/server/SyncRand.h"

namespace chess_test {

// Castling both ways open for both sides; the knight on a3 attacks b1.
inline constexpr const char* kCastling =
    "r...k..r/ppp..ppp/......../...pp.../...PP.../n......./PPP..PPP/R...K..R";
// White's pawn on b7 has no free slot (queen, rooks, knights and bishops
// all there); black's pawn on g2 has the queen's slot free.
inline constexpr const char* kPromotion =
    "n...k.../.P....../......../......../......../......../......p./RNBQKBNR";
// The variant: I-pieces facing each other on the b-file, another on g4.
inline constexpr const char* kIPieces =
    "rnbqkbnr/p.pppp.p/.i....i./.I....../......I./......../P.PPPP.P/RNBQKBNR";

// A fixed table of the synchronised random numbers for the hash keys.
inline std::vector<DWORD> FixtureRandomTable(DWORD count = 1000) {
  std::vector<DWORD> values(count);
  for (DWORD i = 0; i < count; ++i) values[i] = i * 2654435761u + 0x9E3779B9u * (i % 7);
  return values;
}

// Sets the hash tables from the fixture table, and the variant option for
// the life of the object.
class CChessTestSetup {
 public:
  explicit CChessTestSetup(BYTE variant = 0) : m_ucOldOption(g_ucChessOption) {
    m_Table = FixtureRandomTable();
    BuildChessHashTables(m_Table.data(), static_cast<DWORD>(m_Table.size()));
    CreateChessGenerators();
    SetChessOption(variant);
  }
  ~CChessTestSetup() { SetChessOption(m_ucOldOption); }
  CChessTestSetup(const CChessTestSetup&) = delete;
  CChessTestSetup& operator=(const CChessTestSetup&) = delete;

  std::vector<DWORD> m_Table;

 private:
  BYTE m_ucOldOption;
};

inline CChessPosition FromText(const char* text) {
  CChessPosition position;
  if (!SetupPositionFromText(position, text)) std::memset(&position, 0, sizeof(position));
  return position;
}

}  // namespace chess_test
