// The link of a computer player into the game: the holder that sits in the
// player record of every slot a computer plays, and the AI's message control
// that the game server steps every frame.
//
// The computer player follows a script of orders for now: the holder reads
// the script named for its scenario ("Scenarios\Skirmish.ai") and, from its
// think in every server frame, gives each order whose frame has come for
// its own live units, as a computer player's commands. Every peer runs the
// same think, so the orders are part of the simulation and never recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

class CMessage;
class CXxxMemStream;
class ServerSide;

// A computer player's script as the game program reads it: its orders in
// the order they are given (by frame, then by line).
class IAIScriptOrders {
 public:
  virtual ~IAIScriptOrders() = default;
  virtual std::size_t GetCount() const = 0;
  virtual LONG GetFrame(std::size_t index) const = 0;
  // The line of the script the order was read from (1 for the first).
  virtual int GetLine(std::size_t index) const = 0;
  // The entity slots the order names (its units and an entity target), as
  // the scenario numbers them; appended to `slots`.
  virtual void GetSlots(std::size_t index, std::vector<WORD>& slots) const = 0;
  // Gives the order for the player's own live units with the command
  // flags; slotOf turns a slot of the script into the slot the entity has
  // in the present game (0: the entity is gone).
  virtual void Issue(std::size_t index, int player, DWORD flags, const std::function<WORD(WORD)>& slotOf) = 0;
};

// Reads a script's text for the player: its orders, or null with one fault
// per line that cannot be read ("line <n>: <why>").
using PFN_AIREADSCRIPT = std::unique_ptr<IAIScriptOrders> (*)(const std::string& text, int player,
                                                             std::vector<std::string>& faults);

// The script a scenario's computer players follow: "Scenarios\" and the
// scenario's file name with ".ai" for its extension; empty for a name that
// is not a scenario of the data set.
std::string AIScriptNameOfScenario(const std::string& scenarioFile);
// Whether the name is one AIScriptNameOfScenario gives (the only names a
// saved game's "AI" entry may hold).
bool IsAIScriptName(const std::string& name);

// Where the holders read their scripts: the data set, or the reader set
// here in its place (tests, fuzz targets; null: the data set again).
using PFN_AIREADDATAFILE = bool (*)(const char* path, std::vector<BYTE>& bytes);
void AISetScriptFileReader(PFN_AIREADDATAFILE reader);

class CAIPlayerHolder {
 public:
  CAIPlayerHolder(int slot, ServerSide* serverSide) : m_iSlot(slot), m_pServerSide(serverSide) {}
  CAIPlayerHolder(const CAIPlayerHolder&) = delete;
  CAIPlayerHolder& operator=(const CAIPlayerHolder&) = delete;
  virtual ~CAIPlayerHolder() = default;

  // One think of the computer player: the orders whose frame has come.
  virtual void Think();
  // Takes a notification of the game server; the caller keeps the message.
  virtual void Notify(CMessage* message) { ++m_dwNotifications; }

  // Reads the script from the data set and starts at its first order: 0;
  // XXX_E_FILENOTFOUND when the data set has no such file (the player then
  // gives no orders), XXX_E_BADFORMAT for a name that is no script's or a
  // script with lines that cannot be read (each named in `faults`).
  DWORD LoadScript(const std::string& name, PFN_AIREADSCRIPT reader, std::vector<std::string>* faults);
  // Takes script orders already read (a test's); the orders start at the
  // first.
  void SetScript(const std::string& name, std::unique_ptr<IAIScriptOrders> orders);
  const std::string& GetScriptName() const { return m_strScript; }
  bool HasScript() const { return m_pScript != nullptr; }
  const IAIScriptOrders* GetScript() const { return m_pScript.get(); }
  // The number of the script's orders given so far.
  DWORD GetNextOrder() const { return m_dwNextOrder; }
  // The slot an entity of the script has in the present game.
  WORD SlotOf(WORD scriptSlot) const;

  // Called with each order given (its index in the script), for the
  // headless runner's report.
  std::function<void(const CAIPlayerHolder&, std::size_t)> m_OnOrder;

  // The AI's land display (a debug view of the land it knows): on until a
  // developer switches it off.
  void SetLandDisplay(BOOL on) { m_bShowLand = on != 0; }
  bool IsLandDisplayOn() const { return m_bShowLand; }

  int m_iSlot;
  ServerSide* m_pServerSide;
  DWORD m_dwThinks = 0;
  DWORD m_dwNotifications = 0;

 private:
  friend void WriteAIPlayers(CXxxMemStream& stream);
  friend DWORD ReadAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side);
  std::string m_strScript;
  std::unique_ptr<IAIScriptOrders> m_pScript;
  bool m_bShowLand = true;
  DWORD m_dwNextOrder = 0;
  // After a load: the script's slots and the slots their entities came
  // back in (0 for an entity the save did not hold), in rising order of
  // the script's slot. Before any load the slots are the scenario's own.
  bool m_bSlotsMapped = false;
  std::vector<std::pair<WORD, WORD>> m_SlotMap;
};

// The computer players' entry of a saved game ("AI"; the layout is in
// docs/formats.md, "The computer players' entry"), written from the
// holders of the player records.
void WriteAIPlayers(CXxxMemStream& stream);
// Reads the entry into new holders of the player records (the ones there
// are deleted first), each with its script read again through `reader` and
// its entities' slots taken through the load's remap table: 0; 0x80048005
// (XXX_E_STREAMREAD) for bytes that end early; 0x80048811 (XXX_E_BADFORMAT)
// for another version, a slot not above the one before, a name that is not
// a script's, a count past its limit, bytes after the entry, or a script
// that cannot be read or has fewer orders than the entry has given. On a
// failure the records hold no holders.
DWORD ReadAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side);
// Deletes the holders of every player record.
void DeleteAIPlayers();
// Limits of the entry.
inline constexpr DWORD kAIEntryVersion = 1;
inline constexpr DWORD kAIEntryMaxName = 260;
inline constexpr DWORD kAIEntryMaxSlots = 4096;

// The AI's message control: the game server's "ServerSide" registers with
// it; stepped once per server frame.
class CAIMessageControl {
 public:
  void Register(ServerSide* side) { m_pServerSide = side; }
  void Unregister(ServerSide* side) {
    if (m_pServerSide == side) m_pServerSide = nullptr;
  }
  void Step() { ++m_dwSteps; }

  ServerSide* m_pServerSide = nullptr;
  DWORD m_dwSteps = 0;
};
extern CAIMessageControl g_AIMessageControl;
