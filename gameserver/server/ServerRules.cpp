/*
 * Copies ten console variables into switch bytes and carries those bytes in the start block.
 * RegisterVariables comes first, since it stores the variable ids and sets the live flag that lets
 * Update read the console. Serialize clears that flag whether it writes or reads, so later Update
 * calls return at once and the switches stand until the flag is set again. Two helpers store
 * length-prefixed strings in a stream.
 */
#include "gameserver/server/ServerRules.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/containers/XxxString.h"
#include "files/IConsole.h"

ServerRules g_ServerRules;

// The enum, both tables and the serialized bytes share one index, so a reordering has to change
// them together: index 5 is svi_SightUnaffectWorld with default "1".
const char* const ServerRules::kNames[kSwitchCount] = {
    "svi_NoTreeBuild",        "svi_NoTreeProduce",  "svi_NoTreeWeapons",
    "svi_NoCostBuild",        "svi_NoCostProduce",  "svi_SightUnaffectWorld",
    "svi_FreeBulletMove",     "svi_ProduceQueueTakeResource",
    "svi_OneWorkerBuild",     "svi_AllAutoCast"};
const char* const ServerRules::kDefaults[kSwitchCount] = {"0", "0", "0", "0", "0", "1", "0", "1", "0", "0"};

namespace {

// Registered without the console's tester gate (0x40): no switch of the
// console opens that gate yet, and a gated variable reads as its default.
constexpr DWORD kVariableFlags = 0;

// A new value is refused when it is the word "help".
DWORD ValidateSwitch(int argc, const char** argv, void*) {
  if (argc >= 3 && argv[2] != nullptr && std::strcmp(argv[2], "help") == 0) return 0;
  return 1;
}

}  // namespace

DWORD ServerRules::RegisterVariables() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return XXX_E_FAIL;
  DWORD first = 0;
  for (int i = 0; i < kSwitchCount; ++i) {
    const DWORD result = console->RegisterVariable(kNames[i], kDefaults[i], kVariableFlags, &ValidateSwitch,
                                                   reinterpret_cast<void*>(static_cast<DWORD_PTR>(i)), &m_aVariable[i]);
    // A failure does not stop the loop, so the remaining switches still get their registration.
    if (XxxFailed(result) && first == 0) first = result;
  }
  m_bLive = 1;
  return first;
}

void ServerRules::Update() {
  if (m_bLive == 0) return;
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return;
  for (int i = 0; i < kSwitchCount; ++i) {
    // A switch without a variable id keeps the value it has.
    if (m_aVariable[i] == 0) continue;
    m_abSwitch[i] = console->GetVariableFloat(m_aVariable[i]) != 0.0f ? 1 : 0;
  }
}

void ServerRules::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // Returns at once when already frozen, so a repeated write stores the same switches.
    Update();
    stream.Write(m_abSwitch, kSwitchCount);
  } else {
    BYTE loaded[kSwitchCount];
    stream.Read(loaded, kSwitchCount);
    for (BYTE value : loaded) {
      if (value > 1) throw CXxxException(XXX_E_BADFORMAT);
    }
    std::memcpy(m_abSwitch, loaded, kSwitchCount);
  }
  m_bLive = 0;
}

void ArchivePutString(CXxxMemStream& stream, const CXxxString& text) {
  const LONG length = text.GetLength();
  stream.Write(&length, 4);
  if (length > 0) stream.Write(text.GetText(), static_cast<DWORD>(length));
}

void ArchiveGetString(CXxxMemStream& stream, CXxxString& text) {
  LONG length = 0;
  stream.Read(&length, 4);
  // Negative lengths end here too, before the casts below could turn them into huge sizes.
  if (length < 1) {
    text.MakeEmpty();
    return;
  }
  if (static_cast<DWORD>(length) > stream.GetRemaining()) throw CXxxException(XXX_E_BADFORMAT);
  const BYTE* chars = stream.ReadPointer(static_cast<DWORD>(length));
  text.Assign(reinterpret_cast<const char*>(chars), static_cast<int>(length));
}
