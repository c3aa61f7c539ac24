// The chess game's block of a saved game read into a chess component on a
// board made in code. A block the reader takes must save and load again to
// the same bytes; a refused one must leave the component as it was (not
// started, no position).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessPosition.h"
#include "chess/tests/ChessWorldFixture.h"
#include "core/containers/XxxDArray.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace {

void ChessSaveFuzzNoSleep(DWORD) {}

// The table, hash keys and generators the position needs, for one input.
struct SChessSaveFuzzScope {
  chess_test::CChessTableScope table;
  PFN_ChessSleep oldSleep = g_pfnChessSleep;
  BYTE oldOption = g_ucChessOption;
  SChessSaveFuzzScope() {
    BuildChessHashTables(CSyncRand::st_GetTable().pValues, CSyncRand::st_GetTable().dwCount);
    CreateChessGenerators();
    g_pfnChessSleep = ChessSaveFuzzNoSleep;
  }
  ~SChessSaveFuzzScope() {
    g_pfnChessSleep = oldSleep;
    SetChessOption(oldOption);
    delete g_pChessBook;
    g_pChessBook = nullptr;
  }
};

std::vector<BYTE> ChessSaveFuzzSave(CAXChess& chess) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  chess.Serialize(writer);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

}  // namespace

VORNA_FUZZ_TARGET(chess_save) {
  if (size > 0x10000) return 0;
  SChessSaveFuzzScope scope;
  if (scope.table.m_dwResult != 0) std::abort();
  chess_test::CFakeChessWorld world;
  CAXChess chess;
  chess.SetWorld(&world);
  std::vector<BYTE> input(data, data + size);
  FuzzRunReader([&] {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(input.size()), input.data());
    bool taken = false;
    try {
      chess.Serialize(reader);
      taken = true;
    } catch (...) {
      if (chess.GetPosition() != nullptr || chess.m_bStarted != 0) std::abort();
      throw;
    }
    // What was taken saves and loads again to the same bytes.
    if (taken && chess.m_bActive != 0) {
      std::vector<BYTE> first = ChessSaveFuzzSave(chess);
      if (first.empty()) std::abort();
      CAXChess second;
      second.SetWorld(&world);
      CXxxMemStream again;
      again.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(first.size()), first.data());
      second.Serialize(again);
      if (ChessSaveFuzzSave(second) != first) std::abort();
      second.End();
    }
    chess.End();
    return true;
  });
  chess.End();
  return 0;
}

VORNA_FUZZ_SEEDS(chess_save) {
  FuzzSeeds seeds;
  SChessSaveFuzzScope scope;
  // A game of two humans after one move, and a game of a human against
  // the computer saved while the computer thinks.
  for (int computer : {-1, 0}) {
    chess_test::CFakeChessWorld world;
    world.m_aiDifficulty[1] = computer;
    CAXChess chess;
    chess.SetWorld(&world);
    CChessPosition start;
    SetupInitialPosition(start);
    world.PlacePieces(start);
    chess.m_bActive = 1;
    g_pChessBook = new CChessBook();
    world.Step();
    chess.Think();
    chess_test::CFakeChessWorld::SUnit* pawn = world.OnSquare(ChessSquare(4, 6));
    if (pawn == nullptr) std::abort();
    chess.HandleMove(pawn->info.id, 19.0f + 16.0f, 17.0f + 16.0f, false, false);
    world.Step();
    chess.Think();
    const std::vector<BYTE> bytes = ChessSaveFuzzSave(chess);
    if (bytes.empty()) std::abort();
    seeds.emplace_back(bytes.begin(), bytes.end());
    chess.End();
  }
  // No chess game: a size of 0.
  seeds.push_back(FuzzBytes(4, 0));
  return seeds;
}
