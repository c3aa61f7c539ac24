// The server rule switches: ten console variables ("svi_...") that change
// how a game is played. The starting peer writes them into the
// start-parameters block and every other peer reads them from there; from
// then on they stay frozen for the game.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class CXxxString;

class ServerRules {
 public:
  static constexpr int kSwitchCount = 10;
  enum : int {
    NoTreeBuild,
    NoTreeProduce,
    NoTreeWeapons,
    NoCostBuild,
    NoCostProduce,
    SightUnaffectWorld,
    FreeBulletMove,
    ProduceQueueTakeResource,
    OneWorkerBuild,
    AllAutoCast,
  };

  // Registers the ten variables with the game console and sets the live
  // flag. Answers the first failing registration's code, else 0.
  DWORD RegisterVariables();
  // While live: each switch = (its variable's value as a float is not 0).
  void Update();
  // Writes (modes 1, 2; after Update) or reads the ten switch bytes, then
  // clears the live flag. A switch byte other than 0 or 1 is refused with
  // CXxxException 0x80048811 and leaves the switches as they were.
  void Serialize(CXxxMemStream& stream);
  // At the end of a game: the switches follow the console again, so that
  // the next game starts from what the console holds.
  void OnGameEnd() { m_bLive = 1; }

  bool Get(int index) const { return index >= 0 && index < kSwitchCount && m_abSwitch[index] != 0; }
  bool IsLive() const { return m_bLive != 0; }

  int m_aVariable[kSwitchCount] = {};
  BYTE m_abSwitch[kSwitchCount] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
  BYTE m_bLive = 0;

  static const char* const kNames[kSwitchCount];
  static const char* const kDefaults[kSwitchCount];
};

extern ServerRules g_ServerRules;

// A text inside a saved stream: its length (signed 32-bit) and, when above
// 0, its characters.
void ArchivePutString(CXxxMemStream& stream, const CXxxString& text);
// Reads a text written by ArchivePutString. A length above the bytes left
// in the stream throws CXxxException 0x80048811 before anything is taken
// and leaves the text as it was.
void ArchiveGetString(CXxxMemStream& stream, CXxxString& text);
