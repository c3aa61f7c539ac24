// The order script of a headless run: one order a line, read before the run
// starts. The layout is in docs/formats.md ("Simulation scripts").
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// The target of an order: none, an entity (by its slot in the entity table)
// or a cell of the map the first unit of the order stands on.
struct SSimTarget {
  enum : BYTE { kNone = 0, kEntity = 1, kCell = 2 };
  BYTE kind = kNone;
  WORD wSlot = 0;
  SHORT x = 0;
  SHORT y = 0;
};

// One order of the script. The units are either listed by slot or chosen
// by type: the first iTypeCount live entities of the player whose type has
// the unique id, in slot order (-1: all of them).
struct SSimOrder {
  int iLine = 0;
  LONG iFrame = 0;
  bool bSave = false;
  std::string strSavePath;
  // A resources line: the player's four resources (gold, wood, stone, mana)
  // are set to these amounts, as a scenario's resource action sets them.
  bool bResources = false;
  DWORD adwResources[4] = {0, 0, 0, 0};
  // An answer line: the button (1 to 3) pressed on the open trigger
  // message box.
  bool bAnswer = false;
  int iAnswer = 0;
  // A chat line: the text the player (ucPlayer) says in the chat, as a
  // chat message carried out in the order's frame gives it to the
  // triggers' chat list.
  bool bChat = false;
  std::string strChatText;
  // A report line: the state of the entities in the listed slots is
  // printed when its frame comes ("unit" lines).
  bool bReport = false;
  BYTE ucPlayer = 0;
  std::vector<WORD> slots;
  DWORD dwTypeId = 0;
  int iTypeCount = 0;
  // The entry of the order table (SimulationOrders.h); -1 for a save.
  int iOrder = -1;
  SSimTarget target;
  // The numbers after the target, in their order; missing optional ones 0.
  DWORD adwNumbers[3] = {0, 0, 0};
  // The decimal numbers of the order (a wall's length and rotation), in
  // their order.
  float afDecimals[2] = {0.0f, 0.0f};
  // The entity type the order names (build, produce): its unique id, or
  // else its name as written ('_' standing for a blank). The player's own
  // copy of the type is looked up when the order is given.
  DWORD dwOrderTypeId = 0;
  std::string strOrderType;
};

struct SSimScriptError {
  int iLine = 0;
  std::string strText;
};

struct SSimScript {
  // In the order of their frames; within a frame in script order, saves
  // after the orders of their frame.
  std::vector<SSimOrder> orders;
  std::vector<SSimScriptError> errors;
};

// The longest script line and the most units one order may list.
inline constexpr std::size_t kSimMaxLineLength = 4096;
inline constexpr std::size_t kSimMaxUnits = 1024;
// The longest type name an order may give.
inline constexpr std::size_t kSimMaxTypeName = 64;
// Frames run from 3 (the first frame after the start's two) to this.
inline constexpr LONG kSimMaxFrame = 10000000;
// The largest amount a resources line sets.
inline constexpr DWORD kSimMaxResource = 1000000;
// The longest text a chat line says (as the chat input takes).
inline constexpr std::size_t kSimMaxChatText = 255;
// The largest magnitude of an order's decimal number, and the most digits
// after its point.
inline constexpr long kSimMaxDecimal = 100000;
inline constexpr std::size_t kSimMaxDecimalPlaces = 6;

// Reads the script text. Every line that cannot be read is one error with
// its line number (the first fault of the line); a script with errors runs
// nothing.
SSimScript ParseSimulationScript(const std::string& text);
