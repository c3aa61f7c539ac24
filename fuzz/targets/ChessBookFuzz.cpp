// The chess opening book "Game Data\AI\ai.001" read from a memory resource
// with a fixed random table, then asked for the start position, the
// variant's start and a few other positions (fuzz/regressions/chess_book/
// holds cut files and one whose size runs past the file). A book move the position does
// not generate is never played; one it generates is made and taken back,
// which must leave the position as it was.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "chess/ChessComponent.h"
#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessPosition.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/resources/ResourceSource.h"
#include "gameserver/server/SyncRand.h"
#include "tools/chessbook/ChessBookText.h"

namespace {

const std::vector<DWORD>& ChessBookFuzzTable() {
  static const std::vector<DWORD> table = [] {
    std::vector<DWORD> values(29);
    for (DWORD i = 0; i < values.size(); ++i) values[i] = i * 0x9E3779B9u + 0x80000001u;
    return values;
  }();
  return table;
}

class CChessBookFuzzSource : public CResourceSource {
 public:
  CChessBookFuzzSource(const std::uint8_t* data, std::size_t size) {
    m_Entry.data = const_cast<BYTE*>(data);
    m_Entry.size = static_cast<int>(size);
  }
  SResourceData* Open(const char* name) override {
    if (name == nullptr || std::strcmp(name, CChessBook::kFileName) != 0) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }
  SResourceData m_Entry;
};

void ChessBookFuzzAsk(const CChessBook& book, CChessPosition& position, CSyncRand& random) {
  BYTE move[2] = {};
  const int colour = 0;
  if (!book.Probe(position, move, &random)) return;
  CChessMoveList list;
  GenerateMoves(position, list, colour, true, false, nullptr);
  if (!ListContains(list, move[0], move[1])) return;
  CChessPosition before;
  std::memcpy(&before, &position, sizeof(before));
  CChessUndo undo{};
  MakeMove(position, move[0], move[1], undo, nullptr);
  UnmakeMove(position, undo, nullptr);
  if (std::memcmp(&before, &position, sizeof(before)) != 0) std::abort();
}

}  // namespace

VORNA_FUZZ_TARGET(chess_book) {
  if (size > 0x7FFFFFFF) return 0;
  const std::vector<DWORD>& table = ChessBookFuzzTable();
  FuzzRunReader([&] {
    CChessBookFuzzSource source(data, size);
    CChessBook book;
    const DWORD result = book.LoadBinary(&source, table.data(), static_cast<DWORD>(table.size()));
    if (source.m_Entry.references != 0) std::abort();
    source.m_Entry.data = nullptr;
    if (result != 0) {
      if (book.IsLoaded() || book.m_dwSize != 0) std::abort();
      return false;
    }
    CSyncRand random;
    random.m_pTable = table.data();
    random.m_dwCount = static_cast<DWORD>(table.size());
    random.m_dwScale = 0xFFFFFFFFu;
    random.m_fRecScale = 1.0f / 4294967295.0f;
    random.m_dwIncrement = 1;
    const BYTE oldOption = g_ucChessOption;
    for (BYTE variant : {0, 1}) {
      SetChessOption(variant);
      CChessPosition position;
      SetupInitialPosition(position);
      ChessBookFuzzAsk(book, position, random);
    }
    SetChessOption(0);
    for (const char* text : {"rnbqkbnr/pppppppp/......../......../....P.../......../PPPP.PPP/RNBQKBNR",
                             "r...k..r/ppp..ppp/......../...pp.../...PP.../n......./PPP..PPP/R...K..R",
                             "n...k.../.P....../......../......../......../......../......p./RNBQKBNR"}) {
      CChessPosition position;
      if (SetupPositionFromText(position, text)) ChessBookFuzzAsk(book, position, random);
    }
    SetChessOption(oldOption);
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(chess_book) {
  const std::vector<DWORD>& table = ChessBookFuzzTable();
  FuzzSeeds seeds;
  const FuzzBytes source = FuzzReadFile(VornaSourcePath("/data/chess/Book.txt"));
  std::vector<BYTE> data;
  SChessBookTextError error;
  if (ChessBookTextParse(reinterpret_cast<const char*>(source.data()), source.size(), &data, &error) != 0)
    std::abort();
  std::vector<BYTE> file;
  if (ChessBookScramble(data, table.data(), static_cast<DWORD>(table.size()), &file) != 0) std::abort();
  // The sample book, and one whose first count runs past the data (the
  // cut and lying files the reader refuses are saved regressions).
  seeds.push_back(file);
  FuzzBytes counted = file;
  counted[8 + 40] = static_cast<BYTE>(counted[8 + 40] + 200);
  seeds.push_back(counted);
  // A book of one record whose moves run past the end, and an empty book.
  std::vector<BYTE> one(data.begin(), data.begin() + 41 + 8);
  one[40] = 3;
  std::vector<BYTE> scrambled;
  ChessBookScramble(one, table.data(), static_cast<DWORD>(table.size()), &scrambled);
  seeds.push_back(scrambled);
  ChessBookScramble(std::vector<BYTE>(), table.data(), static_cast<DWORD>(table.size()), &scrambled);
  seeds.push_back(scrambled);
  return seeds;
}
