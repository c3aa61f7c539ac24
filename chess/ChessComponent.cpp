/*
 * Runs a chess game whose pieces are units of the game world, with a board position kept beside
 * them. Think is the per-frame driver: it creates the engines, reads the piece types off the map,
 * checks for the end and starts or collects an engine's move. Engine moves and player orders meet
 * in HandleMove, which plays the move on the board first and then morphs, kills and orders units.
 * An engine's move waits for a fixed number of frames after its think began, so machines in step
 * play it together.
 */
#include "chess/ChessComponent.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessEngine.h"
#include "chess/engine/ChessSearch.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/IConsole.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Time.h"

CAXChess g_AXChess;
BYTE g_ucChessOption = 0;
BYTE g_bChessScenario = 0;
// Shared by both engines through m_pBook. Initialise creates it when null and Free deletes it
// after the engines are released.
CChessBook* g_pChessBook = nullptr;
// SetUp copies this into the game, so a change during a running game has no effect until the next
// set-up.
LONG g_iChessMoveDelayFrames = kChessDefaultMoveDelay;

namespace {

void ChessSleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Generic piece types by kind - 1, and the marker types by race.
constexpr DWORD kChessGenericTypes[7] = {12, 34, 23, 30, 28, 35, 27};
constexpr DWORD kChessMarkerOther = 12;
constexpr DWORD kChessMarkerRace1 = 21;
constexpr DWORD kChessMarkerRace2 = 62;
constexpr DWORD kChessMarkCapture = 0xFFFF0000u;
constexpr DWORD kChessMarkMove = 0xFF00FF00u;
// The longest the game thread sleeps per frame while an engine thinks.
constexpr DWORD kChessMaxSleepMs = 100;

constexpr const char* kChessMoveDelayVariable = "chess_MoveDelayFrames";

// The seventh kind takes part only while the option is set; SetUp then demands seven palette
// entries per colour instead of six.
int ChessPieceKinds() { return g_ucChessOption != 0 ? 7 : 6; }
// A square is four cells wide and the files start at x = 17, so file 0 has its centre at 19 and
// file 7 at 47. ChessSquareOfCell turns these centres back into squares, so the numbers in both
// places must change together.
int ChessCentreX(BYTE square) { return 19 + 4 * ChessFile(square); }
int ChessCentreY(BYTE square) { return 17 + 4 * ChessRank(square); }

}  // namespace

// Think calls this on the game thread while an engine searches; a null pointer leaves the sleep
// out.
PFN_ChessSleep g_pfnChessSleep = ChessSleepMs;
// Called when an engine's move has passed the turn, with the frame it was played at, the frame its
// think started at, the colour and the two squares.
PFN_ChessEngineMoved g_pfnChessEngineMoved = nullptr;
// A value other than 0 replaces the level SetUp derives from a computer player's difficulty; a
// human player's level stays 0.
LONG g_iChessComputerLevel = 0;

LONG ReadChessMoveDelayFrames() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return kChessDefaultMoveDelay;
  int index = console->FindVariable(kChessMoveDelayVariable);
  // An index of 0 or less is taken as no variable, and one is then registered with the text 30. If
  // that fails, or still gives no positive index, the default is used.
  if (index <= 0 && XxxFailed(console->RegisterVariable(kChessMoveDelayVariable, "30", 0, nullptr, nullptr, &index)))
    return kChessDefaultMoveDelay;
  if (index <= 0) return kChessDefaultMoveDelay;
  const float value = console->GetVariableFloat(index);
  // Written as a negated range test so that a NaN, which fails both comparisons, also gives the
  // default. A value in range loses its fraction: 29.9 becomes 29.
  if (!(value >= 1.0f && value <= static_cast<float>(kChessMaxMoveDelayFrames))) return kChessDefaultMoveDelay;
  return static_cast<LONG>(value);
}

namespace {
IChessWorld* g_pChessGameWorld = nullptr;
}  // namespace

IChessWorld* GetChessGameWorld() { return g_pChessGameWorld; }
void SetChessGameWorld(IChessWorld* world) { g_pChessGameWorld = world; }

void SetChessOption(BYTE value) { g_ucChessOption = value; }

void IChessWorld::SeedStream(CSyncRand& stream) { stream.IniMode(3, 0, 0); }

BYTE ChessSquareOfCell(float x, float y) {
  // The floor keeps cells just outside the board off it: x = 16 gives -0.25, which becomes file
  // -1, where a plain cast would give file 0.
  const int file = static_cast<int>(std::floor((x - 17.0f) / 4.0f));
  const int rank = static_cast<int>(std::floor((y - 15.0f) / 4.0f));
  if (!ChessOnBoard(file, rank)) return kChessNoSquare;
  return ChessSquare(file, rank);
}

CAXChess::CAXChess() = default;

// The engines go first because they hold pointers to the position and stream that the member
// destructors free afterwards.
CAXChess::~CAXChess() {
  // Only threads and memory at program exit: the world may be gone.
  for (auto& engine : m_apEngines)
    if (engine != nullptr) ReleaseEngine(*engine);
}

CAXChess& CAXChess::operator=(CAXChess&& other) noexcept {
  if (this == &other) return *this;
  // This object's own engines must be released before the position and stream they point at are
  // replaced below.
  for (auto& engine : m_apEngines)
    if (engine != nullptr) ReleaseEngine(*engine);
  m_apEngines[0] = std::move(other.m_apEngines[0]);
  m_apEngines[1] = std::move(other.m_apEngines[1]);
  // Moving a unique_ptr leaves the object at its address, so the raw position and stream pointers
  // inside the moved engines stay valid.
  m_pPosition = std::move(other.m_pPosition);
  m_pRandom = std::move(other.m_pRandom);
  m_bInitialised = other.m_bInitialised;
  m_pWorld = other.m_pWorld;
  m_dwThinkCount = other.m_dwThinkCount;
  m_dwLastMoveTime = other.m_dwLastMoveTime;
  m_dwLastMoveFrame = other.m_dwLastMoveFrame;
  m_ucColourToMove = other.m_ucColourToMove;
  m_bStarted = other.m_bStarted;
  m_bActive = other.m_bActive;
  m_bGameOver = other.m_bGameOver;
  m_ucGameState = other.m_ucGameState;
  m_bBlocking = other.m_bBlocking;
  std::memcpy(m_adwPalette, other.m_adwPalette, sizeof(m_adwPalette));
  for (int c = 0; c < 2; ++c) {
    m_aKing[c] = other.m_aKing[c];
    m_aiLevel[c] = other.m_aiLevel[c];
    m_aiFacing[c] = other.m_aiFacing[c];
  }
  m_LastMoved = other.m_LastMoved;
  m_PrevMoved = other.m_PrevMoved;
  m_iThinkStartFrame = other.m_iThinkStartFrame;
  m_iMoveDelayFrames = other.m_iMoveDelayFrames;
  m_bStalemate = other.m_bStalemate;
  m_dwStreamPointer = other.m_dwStreamPointer;
  m_dwStreamIncrement = other.m_dwStreamIncrement;
  m_dwThinkCountAtStart = other.m_dwThinkCountAtStart;
  m_bRestartThink = other.m_bRestartThink;
  return *this;
}

// A world set on this object wins over the global one. The result is null when neither is set;
// Think tests for that before it calls helpers such as EndCheck and SetUp, which use the world
// unchecked.
IChessWorld* CAXChess::World() { return m_pWorld != nullptr ? m_pWorld : GetChessGameWorld(); }

// Colour and player slot agree unless player 0 is on team 1 and player 1 on team 0; then colour 0
// maps to slot 1 and colour 1 to slot 0.
int CAXChess::SlotOfColour(int colour) {
  IChessWorld* world = World();
  if (world != nullptr && world->PlayerTeam(0) == 1 && world->PlayerTeam(1) == 0) return 1 - (colour & 1);
  return colour & 1;
}

bool CAXChess::BothInGame() {
  IChessWorld* world = World();
  return world != nullptr && world->PlayerInGame(0) && world->PlayerInGame(1);
}

bool CAXChess::IsMoveAllowed(int a, int b) const {
  return m_bActive != 0 && m_ucGameState == 1 && m_bBlocking == 0 && a != b;
}

void CAXChess::ResetState() {
  if (m_bActive == 0) return;
  m_dwLastMoveTime = 0;
  m_dwThinkCount = 0;
  m_bGameOver = 0;
}

// During Think the answer comes from the mover cache, so repeated questions about one piece do not
// go back to the world. Outside Think the world is asked directly. An empty id counts as not
// moving.
bool CAXChess::IsUnitMoving(const EntityId& id) {
  IChessWorld* world = World();
  if (id.uqId == 0 || world == nullptr) return false;
  if (m_bThinking) return Mover(id).bMoving;
  SChessUnit unit;
  return world->GetUnit(id, &unit) && world->IsMoving(id);
}

// Fills a slot at the first question about an id and returns it from then on. An id the world does
// not know is stored too, so a missing piece is not looked up again. The reference points into the
// slots, and a later call with another id can overwrite what it shows.
const CAXChess::SMoverState& CAXChess::Mover(const EntityId& id) {
  for (BYTE i = 0; i < m_ucMoverCount; ++i)
    if (m_aMovers[i].id.kind == id.kind && m_aMovers[i].id.SameEntity(id)) return m_aMovers[i];
  // Two pieces are moved at most (castling): a third id takes the last slot.
  SMoverState& state = m_aMovers[m_ucMoverCount < 2 ? m_ucMoverCount++ : 1];
  state = SMoverState();
  state.id = id;
  IChessWorld* world = World();
  SChessUnit unit;
  if (id.uqId != 0 && world != nullptr && world->GetUnit(id, &unit)) {
    state.bKnown = true;
    state.iOwner = unit.iOwner;
    state.bMoving = world->IsMoving(id);
  }
  return state;
}

EntityId CAXChess::UnitOnSquare(BYTE square, const std::vector<SChessUnit>& units) {
  if (square == kChessNoSquare) return EntityId();
  const float cx = static_cast<float>(ChessCentreX(square));
  const float cy = static_cast<float>(ChessCentreY(square));
  for (const SChessUnit& unit : units) {
    // Squared distances are compared, so 4.0 means a radius of two cells, half a square. Circles
    // around neighbouring centres do not overlap, so a unit matches one square at most; the first
    // match in list order wins.
    const float dx = unit.fX - cx;
    const float dy = unit.fY - cy;
    if (dx * dx + dy * dy < 4.0f) return unit.id;
  }
  return EntityId();
}

// Replaces the engines and the position, so no engine thread may be running. Think and Serialize
// call it only while m_bInitialised is clear, and Serialize stops the threads before that.
void CAXChess::Initialise(bool seed) {
  m_dwLastMoveFrame = 0;
  m_bStarted = 0;
  m_LastMoved = EntityId();
  m_PrevMoved = EntityId();
  m_iThinkStartFrame = -1;
  m_bStalemate = 0;
  m_pPosition = std::make_unique<CChessPosition>();
  std::memset(m_pPosition.get(), 0, sizeof(CChessPosition));
  m_apEngines[0] = std::make_unique<CChessEngine>();
  m_apEngines[1] = std::make_unique<CChessEngine>();
  m_pRandom = std::make_unique<CSyncRand>();
  // (A loaded game takes its stream from the save: no draw.)
  if (seed && World() != nullptr) World()->SeedStream(*m_pRandom);
  const SSyncRandTable& table = CSyncRand::st_GetTable();
  // The hash values come from the stream's number table and not from draws, so building them does
  // not advance m_pRandom.
  BuildChessHashTables(table.pValues, table.dwCount);
  CreateChessGenerators();
  if (g_pChessBook == nullptr) {
    g_pChessBook = new CChessBook();
    g_pChessBook->LoadBinary();
  }
  m_bInitialised = true;
}

// Everything that can fail is tested before the first member is written, so a false return leaves
// the game unstarted and Think tries again in a later frame. Needs a world and a finished
// Initialise.
bool CAXChess::SetUp() {
  IChessWorld* world = World();
  DWORD marker[2];
  for (int c = 0; c < 2; ++c) {
    const int race = world->PlayerRace(SlotOfColour(c));
    marker[c] = race == 1 ? kChessMarkerRace1 : race == 2 ? kChessMarkerRace2 : kChessMarkerOther;
    if (!world->TypeExists(marker[c])) return false;
  }
  if (!BothInGame()) return false;
  const std::vector<SChessUnit> units = world->Units();
  const int kinds = ChessPieceKinds();
  DWORD palette[2][7] = {};
  for (int c = 0; c < 2; ++c) {
    for (const SChessUnit& mark : units) {
      if (mark.dwTypeUniqueId != marker[c] || mark.iOwner != c) continue;
      for (int k = 0; k < kinds; ++k)
        for (const SChessUnit& piece : units) {
          if (piece.id.SameEntity(mark.id)) continue;
          // Sample pieces stand to the right of the marker in steps of two cells, either in its
          // row or one less in both x and y. For a marker at (10, 5), index 3 is read from (16, 5)
          // or (15, 4). If several units fit, the last in the list wins.
          if ((piece.iCellX == mark.iCellX + 2 * k && piece.iCellY == mark.iCellY) ||
              (piece.iCellX == mark.iCellX - 1 + 2 * k && piece.iCellY == mark.iCellY - 1))
            palette[c][k] = piece.dwTypeUniqueId;
        }
    }
    // A kind without a sample fails the whole set-up, because the morphs below need a type for
    // every kind in use.
    for (int k = 0; k < kinds; ++k)
      if (palette[c][k] == 0) return false;
  }
  m_ucColourToMove = 0;
  for (int c = 0; c < 2; ++c) {
    const int slot = SlotOfColour(c);
    m_aiLevel[c] = 0;
    if (world->PlayerIsComputer(slot)) {
      const int difficulty = world->PlayerDifficulty(slot);
      // Difficulties 0 to 3 give levels 2, 4, 6 and 8. Another value leaves level 0, at which
      // Think starts no engine for the colour.
      if (difficulty >= 0 && difficulty <= 3) m_aiLevel[c] = 2 + 2 * difficulty;
      if (g_iChessComputerLevel != 0) m_aiLevel[c] = g_iChessComputerLevel;
    }
    m_aiFacing[c] = 180;
    std::memcpy(m_adwPalette[c], palette[c], sizeof(palette[c]));
    CChessEngine& engine = *m_apEngines[c];
    SetupEngine(engine, m_pPosition.get(), c, m_aiLevel[c]);
    ApplyChessLevel(engine, m_aiLevel[c]);
    engine.m_pRandom = m_pRandom.get();
  }
  SetupInitialPosition(*m_pPosition);
  // The kings are found through their board squares, so the initial position has to be filled in
  // first. A king not standing there leaves an empty id, which UpdateMarks skips.
  for (int c = 0; c < 2; ++c) m_aKing[c] = UnitOnSquare(m_pPosition->aSide[c].aSlots[kChessSlotKing], units);
  for (const SChessUnit& unit : units) {
    if (unit.iOwner != 0 && unit.iOwner != 1) continue;
    // The type is read from the list taken before the first morph, so a unit whose palette type is
    // itself a generic type is not morphed a second time.
    for (int k = 0; k < kinds; ++k)
      if (unit.dwTypeUniqueId == kChessGenericTypes[k]) world->Morph(unit.id, m_adwPalette[unit.iOwner][k]);
  }
  m_iMoveDelayFrames = g_iChessMoveDelayFrames;
  m_bStarted = 1;
  return true;
}

// True tells Think to do nothing more this frame. A verdict is held back until both tracked pieces
// stand still and kChessEndDelayMs has passed since the last move, so that move finishes before
// results are set.
bool CAXChess::EndCheck() {
  if (m_bStarted == 0) return m_bGameOver != 0;
  if (m_bGameOver != 0) return true;
  if (IsUnitMoving(m_PrevMoved) || IsUnitMoving(m_LastMoved)) return false;
  IChessWorld* world = World();
  if (world->GameTime() - static_cast<LONG>(m_dwLastMoveTime) < kChessEndDelayMs) return false;
  // Mate and stalemate depend on the board, the sides and the colour to move
  // alone: a position already found to go on (every frame of a think) is not
  // searched again.
  const int colour = m_ucColourToMove & 1;
  if (m_bEndCheckedValid && m_ucEndCheckedColour == colour &&
      std::memcmp(m_EndChecked.aBoard, m_pPosition->aBoard, sizeof m_EndChecked.aBoard) == 0 &&
      std::memcmp(m_EndChecked.aSide, m_pPosition->aSide, sizeof m_EndChecked.aSide) == 0)
    return false;
  for (int c = 0; c < 2; ++c) {
    if (!IsCheckmate(*m_pPosition, c)) continue;
    // Result 0 goes to the winner and 1 to the mated side; stalemate below gives 0 to both.
    world->SetPlayerResult(SlotOfColour(1 - c), 0);
    world->SetPlayerResult(SlotOfColour(c), 1);
    m_bGameOver = 1;
    return true;
  }
  // A colour to move without a move that is not in check: the game ends
  // and nobody is put out.
  if (!IsInCheck(*m_pPosition, colour) && !HasLegalMove(*m_pPosition, colour)) {
    world->SetPlayerResult(SlotOfColour(0), 0);
    world->SetPlayerResult(SlotOfColour(1), 0);
    m_bGameOver = 1;
    m_bStalemate = 1;
    return true;
  }
  // Only a position in which the game goes on is remembered; after mate or stalemate m_bGameOver
  // answers instead.
  std::memcpy(m_EndChecked.aBoard, m_pPosition->aBoard, sizeof m_EndChecked.aBoard);
  std::memcpy(m_EndChecked.aSide, m_pPosition->aSide, sizeof m_EndChecked.aSide);
  m_ucEndCheckedColour = static_cast<BYTE>(colour);
  m_bEndCheckedValid = true;
  return false;
}

// Turns a moving piece to the same angle HandleMove orders, 180 for owner 0 and 0 otherwise.
// Standing pieces are left alone.
void CAXChess::UpdateFacing(const EntityId& id) {
  if (!IsUnitMoving(id)) return;
  int owner = -1;
  if (m_bThinking) {
    owner = Mover(id).iOwner;
  } else {
    SChessUnit unit;
    if (!World()->GetUnit(id, &unit)) return;
    owner = unit.iOwner;
  }
  World()->SetFacing(id, owner == 0 ? 180.0f : 0.0f);
}

void CAXChess::IdleStep() {
  if (IsUnitMoving(m_LastMoved)) {
    UpdateFacing(m_LastMoved);
    return;
  }
  const LONG frame = World()->Frame();
  // Once at rest, the moved pieces stay tracked until 10 frames after the move: one made at frame
  // 500 is dropped at 510 at the earliest. Until then Think holds back an engine's finished move.
  if (m_dwLastMoveFrame == 0 || frame - static_cast<LONG>(m_dwLastMoveFrame) >= 10) {
    m_LastMoved = EntityId();
    m_PrevMoved = EntityId();
  }
}

// Returns true when there is new text to print. Progress of 12.341 and then 12.344 has the key
// 1234 both times and would read 12.34p, so with the other values unchanged the second call
// formats nothing.
bool CChessMonitorLine::Update(float progress, float cpuPercent, int seconds) {
  // The values as the line rounds them: a float times 100 or 10 is exact in
  // a double, and rounding to the nearest (ties to even) is what the
  // formatting does, so equal keys are equal texts. The sign is kept apart
  // for -0.0; a NaN never equals itself and is formatted every time.
  const double progressKey = std::nearbyint(static_cast<double>(progress) * 100.0);
  const double cpuKey = std::nearbyint(static_cast<double>(cpuPercent) * 10.0);
  const bool progressNegative = std::signbit(progressKey);
  const bool cpuNegative = std::signbit(cpuKey);
  if (m_bShown && progressKey == m_dProgress && cpuKey == m_dCpu && progressNegative == m_bProgressNegative &&
      cpuNegative == m_bCpuNegative && seconds == m_iSeconds)
    return false;
  m_bShown = true;
  m_dProgress = progressKey;
  m_dCpu = cpuKey;
  m_bProgressNegative = progressNegative;
  m_bCpuNegative = cpuNegative;
  m_iSeconds = seconds;
  std::snprintf(m_szText, sizeof m_szText, "AIThinking %.2fp  CPU,%.1f%%  (%d) ", progress, cpuPercent, seconds);
  return true;
}

void CAXChess::StartThink() {
  CChessEngine& engine = *m_apEngines[m_ucColourToMove & 1];
  // The stream is set up here on the game thread, from the synchronised
  // stream, at the same frame on every machine; the thread draws only
  // from it.
  World()->SeedStream(*m_pRandom);
  // Serialize saves these values and RestartThink puts them back to repeat the same think, so they
  // are taken before the thread can change them.
  m_dwStreamPointer = m_pRandom->m_dwPointer;
  m_dwStreamIncrement = m_pRandom->m_dwIncrement;
  m_dwThinkCountAtStart = engine.m_dwThinkCount;
  engine.m_pRandom = m_pRandom.get();
  engine.m_pBook = g_pChessBook;
  engine.m_pSource = m_pPosition.get();
  m_iThinkStartFrame = World()->Frame();
  if (!StartChessThread(engine, true)) {
    // No thread to be had: the think runs here, with the same result.
    engine.m_Position = *m_pPosition;
    engine.m_bThinking.store(1, std::memory_order_relaxed);
    // This call returns when the search is over, so the game thread stalls for it. The move is
    // still collected at the due frame, like one from a thread.
    ChessThink(engine, nullptr, nullptr);
  }
}

void CAXChess::Think() {
  IChessWorld* world = World();
  if (m_bActive == 0 || world == nullptr || !world->InFrame() || !BothInGame()) return;
  ForgetMovers();
  m_bThinking = true;
  // A destructor does the cleanup because the function has many early returns; a cached mover
  // state must not survive into the next frame.
  struct SThinkEnd {
    CAXChess* self;
    ~SThinkEnd() {
      self->m_bThinking = false;
      self->ForgetMovers();
    }
  } end{this};
  EntityId selected;
  // Marks drawn by ShowMoves go away as soon as no unit is selected.
  if (m_bInitialised && !world->GetSelection(&selected)) world->ClearMarks();
  ++m_dwThinkCount;
  if (!m_bInitialised) Initialise(true);
  if (!world->HasWorld()) return;
  if (EndCheck()) return;
  if (m_bStarted == 0) {
    const bool ready = SetUp();
    // Set-up may have morphed units, so whatever was cached about them is dropped before the
    // facing updates.
    ForgetMovers();
    if (!ready) return;
  }
  UpdateFacing(m_PrevMoved);
  UpdateFacing(m_LastMoved);
  const int colour = m_ucColourToMove & 1;
  CChessEngine& engine = *m_apEngines[colour];
  const LONG frame = world->Frame();
  // A start frame of 0 or more means a think is pending, and -1 means none. After a load the
  // search has to be started again before its state is read below.
  if (m_iThinkStartFrame >= 0) {
    if (m_bRestartThink != 0) RestartThink();
    const bool nothingMoving = !IsUnitMoving(m_LastMoved);
    // With a start at frame 1000 and a delay of 30, frames up to 1029 only report progress and the
    // move is due at 1030. An engine that finishes early still waits, so the speed of a machine
    // does not change the frame of the move.
    if (frame < m_iThinkStartFrame + m_iMoveDelayFrames) {
      if (engine.m_bThinking.load(std::memory_order_acquire) == 0) return;
      const DWORD elapsed = GetTickCount() - engine.m_dwStartTick.load(std::memory_order_relaxed);
      // The thread's user time as it last published it (at most about a
      // millisecond behind, as the tick count is): no system call here.
      const float cpu = elapsed != 0 ? 100.0f * GetChessThreadCpuMs(engine) / static_cast<float>(elapsed) : 0.0f;
      if (nothingMoving) {
        // The less processor time the engine gets, the longer the game thread sleeps: 40 percent
        // gives 60 ms, 97.5 percent gives 2 ms. Above 100 the difference turns negative and labs
        // makes 130 percent into 30 ms. The limits keep the result between 1 and 100.
        long n = std::labs(static_cast<long>(std::floor(100.0f - cpu)));
        if (n < 1) n = 1;
        if (n > static_cast<long>(kChessMaxSleepMs)) n = kChessMaxSleepMs;
        if (g_pfnChessSleep != nullptr) g_pfnChessSleep(static_cast<DWORD>(n));
        SetPriorityNormal(engine);
      }
      if (m_MonitorLine.Update(100.0f * engine.m_fProgress.load(std::memory_order_relaxed), cpu,
                               static_cast<int>(elapsed / 1000)))
        world->PrintMonitor(m_MonitorLine.Text());
      return;
    }
    // The frame every machine carries the move out at: a thread not done
    // yet is waited for (its search is depth-limited).
    WaitChessThread(engine);
    // Without a result the start frame is cleared, so a later call can begin a new think. The
    // acquire load also has to come before the relaxed reads of the move's squares below.
    if (engine.m_bReady.load(std::memory_order_acquire) == 0) {
      m_iThinkStartFrame = -1;
      return;
    }
    if (m_LastMoved.uqId != 0) {
      SChessUnit unit;
      // The finished move waits while the last moved piece exists and is still tracked; IdleStep
      // clears m_LastMoved in time. The start frame stays set, so the next call comes back here. A
      // piece the world no longer has holds nothing up.
      if (world->GetUnit(m_LastMoved, &unit)) {
        IdleStep();
        return;
      }
    }
    world->PrintMonitor("");
    m_MonitorLine.Reset();
    engine.m_bReady.store(0, std::memory_order_relaxed);
    // Kept for the callback, since the start frame is cleared before the move is played.
    const LONG thinkStart = m_iThinkStartFrame;
    m_iThinkStartFrame = -1;
    const BYTE from = engine.m_ucMoveFrom.load(std::memory_order_relaxed);
    const BYTE to = engine.m_ucMoveTo.load(std::memory_order_relaxed);
    // If the engine has no move, or no unit stands on its starting square, the turn does not pass
    // and the next frame can start a new think.
    const EntityId unit = from != kChessNoSquare && to != kChessNoSquare ? UnitOnSquare(from, world->Units()) : EntityId();
    if (unit.uqId != 0) {
      HandleMove(unit, static_cast<float>(ChessCentreX(to)), static_cast<float>(ChessCentreY(to)), true, false);
      // (Played when the turn passed; a move the board refuses is asked again.)
      if (g_pfnChessEngineMoved != nullptr && (m_ucColourToMove & 1) != colour)
        g_pfnChessEngineMoved(frame, thinkStart, colour, from, to);
    } else
      m_dwLastMoveFrame = static_cast<DWORD>(frame);
    return;
  }
  // Level 0 leaves the colour to a player, whose order comes in through HandleMove.
  if (m_aiLevel[colour] != 0) {
    StartThink();
    return;
  }
  IdleStep();
}

// Mirrors check and mate on the board as items on the king units. An item is added when the state
// begins, and its trigger is run when the state has ended. Looking for the item first keeps a
// lasting check from adding it again after each move.
void CAXChess::UpdateMarks() {
  IChessWorld* world = World();
  for (int c = 0; c < 2; ++c) {
    const EntityId king = m_aKing[c];
    SChessUnit unit;
    if (king.uqId == 0 || !world->GetUnit(king, &unit)) continue;
    const bool check = IsInCheck(*m_pPosition, c);
    const bool hasCheck = world->HasItemTrigger(king, kChessCheckItem);
    if (check && !hasCheck) world->AddItemTrigger(king, kChessCheckItem);
    if (!check && hasCheck) world->RunItemTrigger(king, kChessCheckItem);
    const bool mate = IsCheckmate(*m_pPosition, c);
    const bool hasMate = world->HasItemTrigger(king, kChessMateItem);
    if (mate && !hasMate) world->AddItemTrigger(king, kChessMateItem);
    if (!mate && hasMate) world->RunItemTrigger(king, kChessMateItem);
  }
}

// An outer call tests the move and plays it on the board. An inner call, used for the two halves
// of castling, moves a unit whose board move is already made, so it skips the legality test and
// leaves the turn alone.
void CAXChess::HandleMove(const EntityId& unitId, float targetX, float targetY, bool fromEngine, bool inner) {
  IChessWorld* world = World();
  if (m_bStarted == 0 || m_pPosition == nullptr || world == nullptr) return;
  // Orders, kills and morphs change what the think learned of the pieces.
  ForgetMovers();
  m_dwLastMoveTime = static_cast<DWORD>(world->GameTime());
  SChessUnit unit;
  if (!world->GetUnit(unitId, &unit)) return;
  const int colour = m_ucColourToMove & 1;
  if (unit.iOwner != colour) return;
  world->ClearSelection();
  // A colour played by an engine takes no orders from a player.
  if (!fromEngine && m_aiLevel[colour] != 0) return;
  // The rook's half of castling is ordered straight after the king's, when the king may already be
  // moving, so an inner call must not be stopped by that.
  if (!inner && IsUnitMoving(m_LastMoved)) return;
  const BYTE from = ChessSquareOfCell(unit.fX, unit.fY);
  const BYTE to = ChessSquareOfCell(targetX, targetY);
  if (from == kChessNoSquare || to == kChessNoSquare) return;
  std::vector<SChessUnit> units = world->Units();
  if (!inner) {
    CChessTargetList targets;
    GetPieceMoves(*m_pPosition, colour, ChessFile(from), ChessRank(from), targets);
    bool legal = false;
    for (int i = 0; i < targets.ucCount; ++i) legal = legal || targets.aTargets[i] == to;
    if (!legal) return;
    CChessUndo undo;
    const int promoted = MakeMove(*m_pPosition, from, to, undo, nullptr);
    // Castling comes in as the king moving onto its own rook's square. The unit found there is
    // moved and not killed, and it is looked up in the list taken before the king's order.
    if (undo.ucKingTo != kChessNoSquare) {
      const EntityId rook = UnitOnSquare(to, units);
      HandleMove(unitId, static_cast<float>(ChessCentreX(undo.ucKingTo)), static_cast<float>(ChessCentreY(undo.ucKingTo)),
                 fromEngine, true);
      // The king's call left the king in m_LastMoved, which the rook's call then overwrites.
      // Keeping it here lets EndCheck and UpdateFacing follow both pieces.
      m_PrevMoved = unitId;
      if (rook.uqId != 0)
        HandleMove(rook, static_cast<float>(ChessCentreX(undo.ucRookTo)), static_cast<float>(ChessCentreY(undo.ucRookTo)),
                   fromEngine, true);
      // The turn passes once, after both halves, because each inner call still needs the colour to
      // move to match the unit's owner.
      m_ucColourToMove = static_cast<BYTE>(1 - colour);
      return;
    }
    // The kind runs from 1 and the palette from 0, so kind 5 takes entry 4. An empty entry, such
    // as the seventh when set-up ran with six kinds, leaves the unit as it is.
    if (promoted > 0 && promoted <= 7 && m_adwPalette[colour][promoted - 1] != 0)
      world->Morph(unitId, m_adwPalette[colour][promoted - 1]);
  }
  // The board already shows the mover on this square, so the victim is found by where units stood
  // in the list taken earlier. It is killed before the mover is sent there.
  const EntityId victim = UnitOnSquare(to, units);
  if (victim.uqId != 0 && !victim.SameEntity(unitId)) world->Kill(victim);
  world->IssueMove(unitId, ChessCentreX(to), ChessCentreY(to), unit.iOwner == 0 ? 180.0f : 0.0f);
  ForgetMovers();
  UpdateMarks();
  if (!inner) m_ucColourToMove = static_cast<BYTE>(1 - colour);
  m_dwLastMoveFrame = static_cast<DWORD>(world->Frame());
  m_LastMoved = unitId;
  world->ClearMarks();
}

void CAXChess::ShowMoves() {
  IChessWorld* world = World();
  if (m_bStarted == 0 || m_pPosition == nullptr || world == nullptr || IsUnitMoving(m_LastMoved)) return;
  world->ClearMarks();
  EntityId selected;
  SChessUnit unit;
  if (!world->GetSelection(&selected) || !world->GetUnit(selected, &unit)) return;
  const int colour = m_ucColourToMove & 1;
  if (unit.iOwner != colour) return;
  const BYTE from = ChessSquareOfCell(unit.fX, unit.fY);
  if (from == kChessNoSquare) return;
  CChessTargetList targets;
  GetPieceMoves(*m_pPosition, colour, ChessFile(from), ChessRank(from), targets);
  for (int i = 0; i < targets.ucCount; ++i) {
    const BYTE to = targets.aTargets[i];
    // Marks are placed for the squares in aTargets; the capture list just picks which of the two
    // mark values each gets.
    bool capture = false;
    for (int j = 0; j < targets.ucCaptureCount; ++j) capture = capture || targets.aCaptures[j] == to;
    world->AddMark(ChessCentreX(to), ChessCentreY(to), capture ? kChessMarkCapture : kChessMarkMove);
  }
}

// The engines are released before the position, stream and book because they hold raw pointers to
// all three. A second call finds null pointers and a cleared flag, and leaves the world's marks
// alone.
void CAXChess::Free() {
  m_MonitorLine.Reset();
  m_bEndCheckedValid = false;
  for (auto& engine : m_apEngines) {
    if (engine == nullptr) continue;
    ReleaseEngine(*engine);
    engine.reset();
  }
  m_pPosition.reset();
  m_pRandom.reset();
  delete g_pChessBook;
  g_pChessBook = nullptr;
  if (m_bInitialised) {
    IChessWorld* world = World();
    if (world != nullptr) world->ReleaseMarks();
  }
  m_bInitialised = false;
  m_iThinkStartFrame = -1;
  m_bRestartThink = 0;
}

void CAXChess::End() {
  // Always: the thread is stopped and joined and everything freed, also
  // when a player left during a think.
  Free();
  m_bActive = 0;
  m_bStarted = 0;
  m_dwThinkCount = 0;
  m_dwLastMoveTime = 0;
  m_dwLastMoveFrame = 0;
}

// --- the saved block ------------------------------------------------------

namespace {

// Values are written as they lie in memory, with no tags or padding between them, so the order and
// type of each Put are the format. The reader must use the same sequence.
class CChessBlockWriter {
 public:
  explicit CChessBlockWriter(CXxxMemStream& stream) : m_Stream(stream) {}
  template <typename T>
  void Put(const T& value) {
    m_Stream.Write(&value, sizeof(T));
  }
  void PutBytes(const BYTE* bytes, DWORD n) { m_Stream.Write(bytes, n); }

 private:
  CXxxMemStream& m_Stream;
};

// Reads from a checked copy of the block.
class CChessBlockReader {
 public:
  CChessBlockReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}
  template <typename T>
  T Get() {
    T value{};
    if (m_dwAt + sizeof(T) > m_dwSize) throw CXxxException(XXX_E_STREAMREAD);
    // Copied byte by byte because a value in the packed block need not be aligned for T.
    std::memcpy(&value, m_pData + m_dwAt, sizeof(T));
    m_dwAt += sizeof(T);
    return value;
  }
  // The pointer leads into the caller's buffer and is good only as long as that lives. Serialize
  // uses the flags up to the end of the load, so the body vector must stay until then.
  const BYTE* Bytes(DWORD n) {
    if (m_dwAt + n > m_dwSize) throw CXxxException(XXX_E_STREAMREAD);
    const BYTE* at = m_pData + m_dwAt;
    m_dwAt += n;
    return at;
  }
  DWORD Left() const { return m_dwSize - m_dwAt; }

 private:
  const BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwAt = 0;
};

// Takes the condition that must not hold and ends the load with an exception when it does.
void BadBlock(bool bad) {
  if (bad) throw CXxxException(XXX_E_BADFORMAT);
}

// kChessNoSquare is accepted because a slot may have no piece on the board; the king's slots are
// tested separately.
bool SavedSquareValid(BYTE square) {
  return square == kChessNoSquare || (ChessFile(square) < 8 && ChessRank(square) < 8);
}

}  // namespace

// Block: u32 size of the rest, then the state; nothing at all for a game
// without chess (a size of 0 reads as that too). See docs/formats-saves.md
// ("Chess game block").
void CAXChess::Serialize(CXxxMemStream& stream) {
  constexpr DWORD kEngineBytes = 4 + 4 + 1 + 4 + 28 + 8 + 4;
  // Comes to 6 + 64 + 46 + 106 + 16 + 28 = 266 bytes, with 23 per side and 53 per engine. The
  // loader refuses another size, so a new field needs a term here, a write, and a read at the same
  // place.
  constexpr DWORD kBodySize = 6 + 64 + 2 * 23 + 2 * kEngineBytes + 8 + 8 + 4 + 4 + 4 + 4 + 4 + 4 + 4;
  if (stream.IsSaving()) {
    // A game without chess writes nothing: its saves stay as they were.
    IChessWorld* world = World();
    if (m_bActive == 0 || m_pPosition == nullptr || m_apEngines[0] == nullptr || world == nullptr) return;
    CChessBlockWriter out(stream);
    out.Put(kBodySize);
    const BYTE flags[6] = {m_bActive, m_bStarted, g_ucChessOption, m_ucColourToMove, m_bGameOver, m_bStalemate};
    out.PutBytes(flags, 6);
    out.PutBytes(m_pPosition->aBoard, 64);
    for (const SChessSide& side : m_pPosition->aSide) {
      out.PutBytes(side.aSlots, 16);
      out.Put(side.wRook0Moves);
      out.Put(side.wRook1Moves);
      out.Put(side.wKingMoves);
      out.Put(side.bCastled);
    }
    for (int c = 0; c < 2; ++c) {
      const CChessEngine& engine = *m_apEngines[c];
      const bool pending = m_iThinkStartFrame >= 0 && c == (m_ucColourToMove & 1);
      out.Put(m_aiLevel[c]);
      // A pending think is begun afresh after loading, so the count it started with is saved, not
      // one the running search may have changed.
      out.Put(pending ? m_dwThinkCountAtStart : engine.m_dwThinkCount);
      out.Put(engine.m_ucConfiguredDepth);
      out.Put(engine.m_dwBookMoveLimit);
      out.PutBytes(reinterpret_cast<const BYTE*>(m_adwPalette[c]), 28);
      BYTE id[8];
      world->SaveId(m_aKing[c], id);
      out.PutBytes(id, 8);
      out.Put(m_aiFacing[c]);
    }
    BYTE id[8];
    world->SaveId(m_LastMoved, id);
    out.PutBytes(id, 8);
    world->SaveId(m_PrevMoved, id);
    out.PutBytes(id, 8);
    out.Put(m_dwLastMoveTime);
    out.Put(m_dwLastMoveFrame);
    out.Put(m_dwThinkCount);
    out.Put(m_dwStreamPointer);
    out.Put(m_dwStreamIncrement);
    out.Put(m_iThinkStartFrame);
    out.Put(m_iMoveDelayFrames);
    return;
  }
  DWORD size = 0;
  stream.Read(&size, 4);
  if (size == 0) return;
  BadBlock(size != kBodySize);
  if (stream.GetRemaining() < size) throw CXxxException(XXX_E_STREAMREAD);
  // The whole block is read and checked in local variables. The game is not touched until the last
  // check has passed, so a refused block leaves the current game as it was.
  std::vector<BYTE> body(size);
  stream.Read(body.data(), size);
  CChessBlockReader in(body.data(), size);
  const BYTE* flags = in.Bytes(6);
  for (int i = 0; i < 6; ++i) BadBlock(flags[i] > 1 && i != 3);
  BadBlock(flags[3] > 1);
  CChessPosition position;
  std::memset(&position, 0, sizeof(position));
  std::memcpy(position.aBoard, in.Bytes(64), 64);
  for (SChessSide& side : position.aSide) {
    std::memcpy(side.aSlots, in.Bytes(16), 16);
    side.wRook0Moves = in.Get<WORD>();
    side.wRook1Moves = in.Get<WORD>();
    side.wKingMoves = in.Get<WORD>();
    side.bCastled = in.Get<BYTE>();
    BadBlock(side.bCastled > 1);
  }
  // Pieces: kind 1..7, bit 7 clear, and each on the square its slot names.
  int pieces = 0;
  for (int index = 0; index < 64; ++index) {
    const BYTE piece = position.aBoard[index];
    if (piece == 0) continue;
    BadBlock((piece & 0x80) != 0 || ChessKindOf(piece) < 1 || ChessKindOf(piece) > 7);
    const int slot = ChessSlotOf(piece);
    BadBlock(slot < 0 || slot > 15);
    // The board array runs along the files within a rank: index 12 is file 4, rank 1.
    const BYTE square = ChessSquare(index % 8, index / 8);
    BadBlock(position.aSide[ChessColourOf(piece)].aSlots[slot] != square);
    ++pieces;
  }
  // The first pass went from board to slots and this one goes back. Together they make the pairing
  // one to one: no two slots share a square and no piece is without its slot.
  int slotted = 0;
  for (int c = 0; c < 2; ++c)
    for (int slot = 0; slot < 16; ++slot) {
      const BYTE square = position.aSide[c].aSlots[slot];
      BadBlock(!SavedSquareValid(square));
      if (square == kChessNoSquare) continue;
      const BYTE piece = position.At(square);
      BadBlock(piece == 0 || ChessColourOf(piece) != c || ChessSlotOf(piece) != slot);
      ++slotted;
    }
  BadBlock(pieces != slotted);
  // Each colour has its king.
  for (const SChessSide& side : position.aSide) BadBlock(side.aSlots[kChessSlotKing] == kChessNoSquare);
  struct {
    LONG level;
    DWORD thinks;
    BYTE depth;
    DWORD bookLimit;
    DWORD palette[7];
    BYTE king[8];
    LONG facing;
  } engines[2];
  for (auto& e : engines) {
    e.level = in.Get<LONG>();
    e.thinks = in.Get<DWORD>();
    e.depth = in.Get<BYTE>();
    e.bookLimit = in.Get<DWORD>();
    std::memcpy(e.palette, in.Bytes(28), 28);
    std::memcpy(e.king, in.Bytes(8), 8);
    e.facing = in.Get<LONG>();
    // Depth is stored apart from the level but must equal it. The range 0 to 8 covers the levels
    // SetUp derives from the difficulty.
    BadBlock(e.level < 0 || e.level > 8 || e.depth > 8 || e.depth != e.level || e.bookLimit > 10);
  }
  BYTE lastMoved[8];
  BYTE prevMoved[8];
  std::memcpy(lastMoved, in.Bytes(8), 8);
  std::memcpy(prevMoved, in.Bytes(8), 8);
  const DWORD lastMoveTime = in.Get<DWORD>();
  const DWORD lastMoveFrame = in.Get<DWORD>();
  const DWORD thinkCount = in.Get<DWORD>();
  const DWORD streamPointer = in.Get<DWORD>();
  const DWORD streamIncrement = in.Get<DWORD>();
  const LONG thinkStart = in.Get<LONG>();
  const LONG delay = in.Get<LONG>();
  // Bytes left over would mean that the reads above and kBodySize disagree.
  BadBlock(in.Left() != 0);
  const SSyncRandTable& table = CSyncRand::st_GetTable();
  BadBlock(streamIncrement < 1 || streamIncrement > CSyncRand::kMaxIncrement);
  // Keeps the saved pointer inside the number table before RestartThink hands it to the stream;
  // with an empty table there is no bound to test.
  BadBlock(table.dwCount != 0 && streamPointer >= table.dwCount);
  BadBlock(thinkStart < -1 || delay < 1 || delay > kChessMaxMoveDelayFrames);
  // A pending think needs an engine for the colour to move. The flag was limited to 0 or 1 above,
  // so it can index the array.
  BadBlock(thinkStart >= 0 && engines[flags[3]].level == 0);
  // Everything checked: the block is taken.
  IChessWorld* world = World();
  BadBlock(world == nullptr);
  // The threads work with the position and stream that are about to change, so they are stopped
  // before anything is overwritten.
  for (auto& engine : m_apEngines)
    if (engine != nullptr) StopChessThread(*engine);
  if (!m_bInitialised) Initialise(false);
  m_bActive = flags[0];
  m_bStarted = flags[1];
  g_ucChessOption = flags[2];
  m_ucColourToMove = flags[3];
  m_bGameOver = flags[4];
  m_bStalemate = flags[5];
  *m_pPosition = position;
  // The block holds neither hash keys nor material, so both are worked out again from the loaded
  // board.
  ComputeChessKeys(*m_pPosition, &m_pPosition->dwKey1, &m_pPosition->dwKey2);
  m_pPosition->afMaterial[0] = ComputeMaterial(*m_pPosition, 0);
  m_pPosition->afMaterial[1] = ComputeMaterial(*m_pPosition, 1);
  for (int c = 0; c < 2; ++c) {
    CChessEngine& engine = *m_apEngines[c];
    m_aiLevel[c] = engines[c].level;
    SetupEngine(engine, m_pPosition.get(), c, engines[c].level);
    ApplyChessLevel(engine, engines[c].level);
    // Set after the two calls above, so the saved count and book limit stand whatever those calls
    // put there.
    engine.m_dwThinkCount = engines[c].thinks;
    engine.m_dwBookMoveLimit = engines[c].bookLimit;
    engine.m_pRandom = m_pRandom.get();
    std::memcpy(m_adwPalette[c], engines[c].palette, 28);
    m_aKing[c] = world->LoadId(engines[c].king);
    m_aiFacing[c] = engines[c].facing;
  }
  m_LastMoved = world->LoadId(lastMoved);
  m_PrevMoved = world->LoadId(prevMoved);
  m_dwLastMoveTime = lastMoveTime;
  m_dwLastMoveFrame = lastMoveFrame;
  m_dwThinkCount = thinkCount;
  m_dwStreamPointer = streamPointer;
  m_dwStreamIncrement = streamIncrement;
  m_iMoveDelayFrames = delay;
  m_iThinkStartFrame = -1;
  m_bRestartThink = 0;
  if (thinkStart >= 0) {
    // The pending think starts again at the next frame as it started then:
    // the saved stream and think count, the loaded position; its move is
    // due at the saved frame.
    m_dwThinkCountAtStart = m_apEngines[m_ucColourToMove & 1]->m_dwThinkCount;
    m_iThinkStartFrame = thinkStart;
    m_bRestartThink = 1;
  }
}

// The loaded start frame is left alone, so the move stays due at that frame plus the delay. If
// that time has already come, Think waits for the search in the same call. The flag is cleared
// first, so one load causes one restart.
void CAXChess::RestartThink() {
  m_bRestartThink = 0;
  CChessEngine& engine = *m_apEngines[m_ucColourToMove & 1];
  // StartThink seeds the stream anew, but here it goes back to the saved pointer and increment,
  // because the repeated search must draw the same numbers to arrive at the same move.
  m_pRandom->IniMode(1, m_dwStreamPointer, m_dwStreamIncrement);
  engine.m_dwThinkCount = m_dwThinkCountAtStart;
  engine.m_pRandom = m_pRandom.get();
  engine.m_pBook = g_pChessBook;
  engine.m_pSource = m_pPosition.get();
  if (!StartChessThread(engine, true)) {
    engine.m_Position = *m_pPosition;
    ChessThink(engine, nullptr, nullptr);
  }
}
