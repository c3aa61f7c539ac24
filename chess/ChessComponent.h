// The chess game component: a scenario played as chess with game units.
// One global instance, stepped once per server frame; it acts only while
// the game control has started a chess scenario.
//
// The board lies on the map: square (file f, rank r) covers the cells
// 17 + 4f .. 20 + 4f by 15 + 4r .. 18 + 4r, its centre is the cell
// (19 + 4f, 17 + 4r). A human moves a piece by ordering its unit onto a
// square; a computer colour thinks on an engine thread. The game stays in
// lock step: a think started at frame F is carried out at frame
// F + the move delay on every machine, the game thread waiting there for a
// thread that is not done yet, and the engine draws only from its own
// stream, set up on the game thread when the think starts.
#pragma once

#include <memory>
#include <vector>

#include "chess/engine/ChessPosition.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CChessEngine;
class CChessBook;
class CSyncRand;
class CXxxMemStream;

// One unit of the chess world as the component sees it.
struct SChessUnit {
  EntityId id;
  DWORD dwTypeUniqueId = 0;
  int iOwner = -1;
  // Cell and float position on the map.
  int iCellX = 0;
  int iCellY = 0;
  float fX = 0.0f;
  float fY = 0.0f;
};

// What the component asks of the game: the players of the two slots, the
// chess world's units and the orders it gives them. The game's own is
// GetChessGameWorld(); tests stand in with a world of their own.
class IChessWorld {
 public:
  virtual ~IChessWorld() = default;
  // Player slots.
  virtual bool PlayerInGame(int slot) = 0;
  virtual int PlayerTeam(int slot) = 0;
  virtual int PlayerRace(int slot) = 0;
  virtual bool PlayerIsComputer(int slot) = 0;
  virtual int PlayerDifficulty(int slot) = 0;
  virtual void SetPlayerResult(int slot, int result) = 0;
  virtual int LocalPlayer() = 0;
  // The server's clock.
  virtual bool InFrame() = 0;
  virtual LONG GameTime() = 0;
  virtual LONG Frame() = 0;
  // Units of the chess world, in entity order.
  virtual bool HasWorld() = 0;
  virtual std::vector<SChessUnit> Units() = 0;
  virtual bool GetUnit(const EntityId& id, SChessUnit* unit) = 0;
  virtual bool IsMoving(const EntityId& id) = 0;
  virtual void SetFacing(const EntityId& id, float degrees) = 0;
  virtual bool TypeExists(DWORD uniqueId) = 0;
  // Orders: a formation move of the unit alone to the cell with the
  // server's command flag, a kill without killer, a morph.
  virtual void IssueMove(const EntityId& id, int cellX, int cellY, float facing) = 0;
  virtual void Kill(const EntityId& id) = 0;
  virtual void Morph(const EntityId& id, DWORD typeUniqueId) = 0;
  // The entity trigger of an item type on a unit.
  virtual bool HasItemTrigger(const EntityId& id, DWORD itemUniqueId) = 0;
  virtual void AddItemTrigger(const EntityId& id, DWORD itemUniqueId) = 0;
  virtual void RunItemTrigger(const EntityId& id, DWORD itemUniqueId) = 0;
  // The local player's selection.
  virtual bool GetSelection(EntityId* id) = 0;
  virtual void ClearSelection() = 0;
  // The move marks and the debug monitor's chess line.
  virtual void ClearMarks() = 0;
  virtual void AddMark(int cellX, int cellY, DWORD colour) = 0;
  virtual void PrintMonitor(const char* text) = 0;
  // The marks element goes (the game's end); by default the marks only.
  virtual void ReleaseMarks() { ClearMarks(); }
  // The saved form of an id (8 bytes; a read one is remapped).
  virtual void SaveId(const EntityId& id, BYTE* bytes) = 0;
  virtual EntityId LoadId(const BYTE* bytes) = 0;
  // Sets up the engines' stream from the synchronised stream (mode 3).
  virtual void SeedStream(CSyncRand& stream);
};
// The game's world, installed by the game when it starts (null: none, and
// the component does nothing).
IChessWorld* GetChessGameWorld();
void SetChessGameWorld(IChessWorld* world);

inline constexpr DWORD kChessCheckItem = 0x129f9ca3u;
inline constexpr DWORD kChessMateItem = 0x0c784ab3u;
inline constexpr LONG kChessEndDelayMs = 5000;
inline constexpr int kChessDefaultMoveDelay = 30;

// The debug monitor's line of a think in progress, "AIThinking <progress>p
// CPU,<share>%  (<seconds>) ": formatted again only when a value changes as
// far as the line shows it (the progress to 2 decimals, the share to 1, the
// whole seconds), since the game thread updates it every frame.
class CChessMonitorLine {
 public:
  // True when the line's text differs from the last one given (the first
  // time after Reset always); Text() then holds the new line.
  bool Update(float progress, float cpuPercent, int seconds);
  const char* Text() const { return m_szText; }
  void Reset() { m_bShown = false; }

 private:
  bool m_bShown = false;
  double m_dProgress = 0.0;
  double m_dCpu = 0.0;
  bool m_bProgressNegative = false;
  bool m_bCpuNegative = false;
  int m_iSeconds = 0;
  char m_szText[96] = {};
};

class CAXChess {
 public:
  CAXChess();
  ~CAXChess();
  CAXChess(const CAXChess&) = delete;
  CAXChess& operator=(const CAXChess&) = delete;
  // Field-wise copy of the plain state (tests reset the global with it);
  // engines, position and stream are not copied.
  CAXChess& operator=(CAXChess&& other) noexcept;

  // Each frame; nothing unless active and the server is inside a frame.
  void Think();
  // A move of the unit to the square of the target cell (see the source).
  void HandleMove(const EntityId& unit, float targetX, float targetY, bool fromEngine, bool inner);
  // The legal targets of the selected own piece as marks.
  void ShowMoves();
  // When active: clears the last move time, the think count and game over.
  void ResetState();
  // Ends a running game: the thread stopped and joined, everything freed.
  void End();
  bool IsActive() const { return m_bActive != 0; }
  // Whether player a may move player b's pieces: a chess game runs in the
  // state that takes moves, nothing blocks it, and the players differ.
  bool IsMoveAllowed(int a, int b) const;
  // The "Chess" block of the server's saved data (nothing written without
  // a chess game). Reading checks all of it before taking any, and throws
  // XXX_E_BADFORMAT, or XXX_E_STREAMREAD for a block cut short.
  void Serialize(CXxxMemStream& stream);

  // The player slot of a colour.
  int SlotOfColour(int colour);
  CChessEngine* GetEngine(int colour) const { return m_apEngines[colour & 1].get(); }
  CChessPosition* GetPosition() const { return m_pPosition.get(); }
  // The world the component works on (null: the game's).
  void SetWorld(IChessWorld* world) { m_pWorld = world; }

  // Plain state.
  DWORD m_dwThinkCount = 0;
  DWORD m_dwLastMoveTime = 0;
  DWORD m_dwLastMoveFrame = 0;
  BYTE m_ucColourToMove = 0;
  BYTE m_bStarted = 0;
  BYTE m_bActive = 0;
  BYTE m_bGameOver = 0;
  // The engine's game state (1: moves are taken) and its blocking flag.
  BYTE m_ucGameState = 0;
  BYTE m_bBlocking = 0;
  // Per colour: palette (pawn, bishop, knight, rook, queen, king, I-piece
  // unique ids), king unit, level (0 human, else the search depth), facing.
  DWORD m_adwPalette[2][7] = {};
  EntityId m_aKing[2];
  LONG m_aiLevel[2] = {0, 0};
  LONG m_aiFacing[2] = {180, 180};
  EntityId m_LastMoved;
  EntityId m_PrevMoved;
  // The frame the pending think started at (-1: none), and the frame delay
  // after which every machine carries the engine's move out.
  LONG m_iThinkStartFrame = -1;
  LONG m_iMoveDelayFrames = kChessDefaultMoveDelay;
  // Set when the game ended without a mate (no legal move, no check).
  BYTE m_bStalemate = 0;
  // The engines' stream as the pending think started with it, and the
  // engine's think count before it.
  DWORD m_dwStreamPointer = 0;
  DWORD m_dwStreamIncrement = 1;
  DWORD m_dwThinkCountAtStart = 0;
  // A loaded pending think, started again at the next frame.
  BYTE m_bRestartThink = 0;

 private:
  IChessWorld* World();
  bool BothInGame();
  void Initialise(bool seed);
  bool SetUp();
  void Free();
  void StartThink();
  void RestartThink();
  void UpdateFacing(const EntityId& id);
  void IdleStep();
  void UpdateMarks();
  bool EndCheck();
  EntityId UnitOnSquare(BYTE square, const std::vector<SChessUnit>& units);
  bool IsUnitMoving(const EntityId& id);

  // What one think learned of a moved piece: whether the world knows it as
  // a chess unit, whether it walks, and its owner. Within a think nothing
  // moves a piece until an order is given, so each is asked of the world
  // once a think; an order (HandleMove) and the think's end forget them.
  struct SMoverState {
    EntityId id;
    bool bKnown = false;
    bool bMoving = false;
    int iOwner = -1;
  };
  const SMoverState& Mover(const EntityId& id);
  void ForgetMovers() { m_ucMoverCount = 0; }
  SMoverState m_aMovers[2];
  BYTE m_ucMoverCount = 0;
  bool m_bThinking = false;

  IChessWorld* m_pWorld = nullptr;
  std::unique_ptr<CChessPosition> m_pPosition;
  std::unique_ptr<CChessEngine> m_apEngines[2];
  std::unique_ptr<CSyncRand> m_pRandom;
  bool m_bInitialised = false;
  CChessMonitorLine m_MonitorLine;
  // The last position the end check found to go on (m_bEndCheckedValid).
  CChessPosition m_EndChecked{};
  BYTE m_ucEndCheckedColour = 0;
  bool m_bEndCheckedValid = false;
};
extern CAXChess g_AXChess;
// The variant option; the game control sets it when it starts a chess
// scenario.
extern BYTE g_ucChessOption;
void SetChessOption(BYTE value);
// Set while the game being started or played is one of the chess
// scenarios; the session sets it before anything of the game is built.
extern BYTE g_bChessScenario;
// The opening book the engines consult (loaded once).
extern CChessBook* g_pChessBook;
// The frames between a think's start and its move in the game being
// started or played: the start-parameters block gives every peer the
// host's console variable "chess_MoveDelayFrames" (1 to
// kChessMaxMoveDelayFrames).
extern LONG g_iChessMoveDelayFrames;
inline constexpr LONG kChessMaxMoveDelayFrames = 10000;
// The console variable's value (registered on first use, with 30); one
// outside 1 to kChessMaxMoveDelayFrames, or no console, gives 30.
LONG ReadChessMoveDelayFrames();
// The game thread's sleep while an engine thinks and nothing moves (1..100
// ms); never changes what a frame computes. Tests set it to a no-op.
using PFN_ChessSleep = void (*)(DWORD ms);
extern PFN_ChessSleep g_pfnChessSleep;
// Told of every engine move carried out (the frame, the frame its think
// started at, the colour, the from and to squares); null by default. The
// headless runner prints them.
using PFN_ChessEngineMoved = void (*)(LONG frame, LONG thinkStart, int colour, BYTE from, BYTE to);
extern PFN_ChessEngineMoved g_pfnChessEngineMoved;
// The level of every computer colour of the games set up from now on (2,
// 4, 6 or 8: the search depth); 0, the default, takes it from the player's
// difficulty. The headless runner's option sets it.
extern LONG g_iChessComputerLevel;
// Square of a map cell position, 255 outside the board.
BYTE ChessSquareOfCell(float x, float y);
