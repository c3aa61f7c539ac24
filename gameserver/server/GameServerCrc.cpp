/*
 * Gathers 18 checksums of the game state on every 30th server frame and writes the text dump of
 * that state. Think fills the current pairs, copies them into the ring and then lets the replay
 * record. The frame check value is summed from the same pairs, so it changes only when a gathering
 * changes them. A dump passes one writer object through header, ring, controllers and entities in
 * that order. Its sections read the ring but not the current pairs, and change neither.
 */
#include "gameserver/server/GameServerCrc.h"

#include <cstdio>
#include <string>

#include "core/errors/XxxLog.h"
#include "files/IConsole.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/WorldIds.h"

GameServerCrc::PFN_RELATION GameServerCrc::st_pfnRelation = nullptr;

namespace {

// Indexed by the kCrc constants, so the order must follow them. A name missing at the end would
// leave a null pointer here, which WriteDumpRing would pass to a %s.
const char* const kCrcTypeNames[GameServerCrc::kCrcCount] = {
    "AttributeContainer", "InGameAnimAttributeContainer", "AutoTarget", "Random",         "CommandContainer",
    "AICommandContainer", "GSCommandContainer",           "CrcMove",    "CrcAttack",      "CrcGarrison",
    "CrcOnGarrison",      "CrcBuild",                     "CrcHarvest", "CrcOnHarvest",   "CrcSyncOp",
    "CrcSight",           "CrcArea",                      "CrcGameSpeedControl"};

// A missing controller counts as 0, so its pair is overwritten rather than left at the last
// gathering's value.
ULONGLONG CrcControllerValue(const AttributeControl* controller) {
  return controller != nullptr ? controller->GetCheckValue() : 0;
}

}  // namespace

// The dump's log output: added to the log on construction, taken off it
// when the dump ends (the destructor also runs when a part throws) and
// handed to the log's sinks then, so that later log lines never reach it.
class GameServerCrc::CDumpWriter {
 public:
  // A null stream is allowed for: Write then drops its text, while LogLine still reaches the main
  // log.
  CDumpWriter() : m_pStream(XxxAddLogFile(kDumpLogName)) {}
  ~CDumpWriter() { XxxFlushLogFile(m_pStream); }
  // Copying is ruled out because each copy's destructor would flush the same stream again.
  CDumpWriter(const CDumpWriter&) = delete;
  CDumpWriter& operator=(const CDumpWriter&) = delete;

  void Write(const std::string& text) {
    if (m_pStream != nullptr && !text.empty()) m_pStream->Write(text.data(), static_cast<DWORD>(text.size()));
  }
  // A log line: into the main output and, as every log line while the dump
  // runs, into the dump.
  void LogLine(const char* line) {
    XxxLog("%s", line);
    Write(std::string(line) + "\r\n");
  }

 private:
  CXxxMemStream* m_pStream = nullptr;
};

// The low word goes first: 0x0000000500000007 is stored as 7, 5. GetPair joins the words in the
// same order.
void GameServerCrc::SetPair(int index, ULONGLONG value) {
  m_adwPairs[index][0] = static_cast<DWORD>(value);
  m_adwPairs[index][1] = static_cast<DWORD>(value >> 32);
}

void GameServerCrc::Think() {
  GameServer* server = GetServer();
  // Every 30th server frame, the cadence of sleeping 30 frames after each
  // gathering; counted on the frame so that a loaded game, whose component
  // saves nothing, gathers on the same frames as the one that saved it.
  if (server == nullptr || server->m_iServerFrame % kGatherInterval != 0) return;
  // A current container that is neither of the server's two changes neither pair.
  AttributeContainer* current = g_pCurrentAttributeContainer;
  if (current != nullptr && current == server->m_pAttributeContainer)
    SetPair(kCrcAttributeContainer, current->ComputeCheckValue());
  else if (current != nullptr && current == server->m_pIngameAttributeContainer)
    SetPair(kCrcInGameAnimAttributeContainer, current->ComputeCheckValue());
  SetPair(kCrcAutoTarget, CrcControllerValue(g_pCAAttack));
  SetPair(kCrcRandom, CSyncRand::st_Global.m_dwPointer);
  // Without a command container the three command pairs keep their earlier values, unlike the
  // controller pairs, which fall to 0.
  if (const CommandContainer* commands = server->GetCommandContainer()) {
    // Adding the frame makes this pair move on even when the command sum stands still: a sum of
    // 500 gives 530 at frame 30 and 560 at frame 60.
    SetPair(kCrcCommandContainer, commands->GetCrc() + static_cast<DWORD>(server->m_iServerFrame));
    SetPair(kCrcAICommandContainer, commands->GetAICrc());
    SetPair(kCrcGSCommandContainer, commands->GetGSCrc());
  }
  SetPair(kCrcMove, CrcControllerValue(g_pCAMove));
  SetPair(kCrcAttack, CrcControllerValue(g_pCAAttack));
  SetPair(kCrcGarrison, CrcControllerValue(g_pCAGarrison));
  SetPair(kCrcOnGarrison, CrcControllerValue(g_pCAOnGarrison));
  SetPair(kCrcBuild, CrcControllerValue(g_pCABuild));
  SetPair(kCrcHarvest, CrcControllerValue(g_pCAHarvest));
  SetPair(kCrcOnHarvest, CrcControllerValue(g_pCAOnGather));
  // The thinkers keep no operation counter: the pair stays 0.
  SetPair(kCrcSyncOp, 0);
  SetPair(kCrcSight, CrcControllerValue(g_pCASight));
  SetPair(kCrcArea, CrcControllerValue(g_pAArea));
  SetPair(kCrcGameSpeedControl, CrcControllerValue(g_pCAAttack));

  SRecord& record = m_aRing[m_iRingIndex];
  // The index moves on to the slot after the new record, which is the oldest one once the ring is
  // full. After slot 99 it returns to 0, so 100 gatherings span 3000 frames.
  m_iRingIndex = m_iRingIndex + 1 < kRingSize ? m_iRingIndex + 1 : 0;
  for (int i = 0; i < kCrcCount; ++i) {
    record.pairs[i][0] = m_adwPairs[i][0];
    record.pairs[i][1] = m_adwPairs[i][1];
  }
  record.frame = static_cast<DWORD>(server->m_iServerFrame);
  m_Replay.Record();
  ++m_dwGatherings;
}

const char* GameServerCrc::GetCrcTypeName(BYTE index) {
  return index < kCrcCount ? kCrcTypeNames[index] : "UnKnown CRC type!!";
}

DWORD GameServerCrc::GetFrameCheckValue() const {
  DWORD sum = 0;
  for (const auto& pair : m_adwPairs) sum += pair[0] + pair[1];
  return sum;
}

// The options choose nothing here: all four sections are written whatever they hold, and the added
// bits only go back to the caller.
DWORD GameServerCrc::WriteOutOfSyncDump(DWORD options) {
  options |= kDumpOptionBits;
  CDumpWriter out;
  if (IGameConsole* console = GetGameConsole()) console->Execute("g_SaveReplay oos");
  WriteDumpHeader(out);
  WriteDumpRing(out);
  WriteDumpControllers(out);
  WriteDumpEntities(out);
  return options;
}

void GameServerCrc::WriteDumpHeader(CDumpWriter& out) {
  GameServer* server = GetServer();
  std::string text;
  AppendDumpString(text, "\n GameServer frame ");
  AppendDumpInt(text, server != nullptr ? server->m_iServerFrame : 0);
  AppendDumpString(text, "\n random num: ");
  AppendDumpInt(text, static_cast<int>(CSyncRand::st_Global.m_dwPointer));
  AppendDumpString(text, "\n CAttributeTarget::m_stdwId: ");
  AppendDumpInt(text, static_cast<int>(CAttributeTarget::GetStaticId()));
  AppendDumpString(text, "\n Arhive Crc: ");
  AppendDumpString(text, "\n\n GameServerCommands ");
  const CommandContainer* commands = server != nullptr ? server->GetCommandContainer() : nullptr;
  if (commands != nullptr && commands->GetControl() != nullptr)
    commands->GetControl()->OutOfSyncDump(text, commands->GetCrc());
  AppendDumpString(text, "\n\n");
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    for (int resource = 0; resource < 4; ++resource) {
      AppendDumpString(text, "\nresource for player ");
      AppendDumpInt(text, slot);
      AppendDumpString(text, "resid ");
      AppendDumpInt(text, resource);
      AppendDumpString(text, " amount ");
      AppendDumpFloat(text, g_aPlayerRecords[slot].afResources[resource]);
    }
    for (int other = 0; other < kPlayerSlotCount; ++other) {
      // -1 equals none of the three kinds, so without a reader all three lines print 0. A relation
      // of 1 prints 0, 1, 0 in the order allied, neutral, enemy.
      const LONG relation = st_pfnRelation != nullptr ? st_pfnRelation(slot, other) : -1;
      static const char* const kRelationTexts[3] = {"player is allied: ", "player is neutral: ", "player is enemy: "};
      for (LONG kind = 0; kind < 3; ++kind) {
        AppendDumpString(text, "\nRelation ");
        AppendDumpInt(text, slot);
        AppendDumpString(text, " to ");
        AppendDumpInt(text, other);
        AppendDumpString(text, kRelationTexts[kind]);
        AppendDumpString(text, relation == kind ? "1" : "0");
      }
    }
  }
  out.Write(text);
}

void GameServerCrc::WriteDumpRing(CDumpWriter& out) {
  char line[96];
  for (int n = 0; n < kRingSize; ++n) {
    // Starts at the next slot to be written, so records come oldest first. After three gatherings
    // the index is 3: slots 3 to 99 print first as empty records of frame 0, then slots 0, 1 and
    // 2.
    const SRecord& record = m_aRing[(m_iRingIndex + n) % kRingSize];
    std::snprintf(line, sizeof line, "------ Frame %d -----", static_cast<int>(record.frame));
    out.LogLine(line);
    for (int i = 0; i < kCrcCount; ++i) {
      // Only the low word of the pair is printed, as a signed number: 0xFFFFFFFF shows as -1.
      std::snprintf(line, sizeof line, "Crc: %s  value: %d", kCrcTypeNames[i], static_cast<int>(record.pairs[i][0]));
      out.LogLine(line);
    }
    out.LogLine("");
  }
}

void GameServerCrc::WriteDumpControllers(CDumpWriter& out) {
  // The order here is the order of the texts in the dump, which two dumps must share to be
  // compared line by line.
  AttributeControl* const controllers[8] = {g_pCAMove,      g_pAArea,    g_pCAAttack,  g_pCAGarrison,
                                            g_pCAOnGarrison, g_pCABuild, g_pCAHarvest, g_pCAOnGather};
  for (AttributeControl* controller : controllers) {
    if (controller == nullptr) continue;
    // A fresh string for each controller keeps the text of the one before from being written
    // again.
    CXxxString text;
    controller->OutOfSyncDump(text);
    if (text.GetText() != nullptr) out.Write(text.GetText());
  }
}

void GameServerCrc::WriteDumpEntities(CDumpWriter& out) {
  const std::string stars(82, '*');
  const std::string blank = "\n*" + std::string(80, ' ') + "*";
  std::string text = "\n" + stars + "\n" + stars + blank +
                     "\n*                                    EntityList                                  *" + blank +
                     "\n" + stars + "\n" + stars;
  GameServer* server = GetServer();
  // An entity's dump makes its container current; the one that ran last
  // is current again afterwards, as the next gathering expects.
  AttributeContainer* current = g_pCurrentAttributeContainer;
  SEntitySlotIterator slots(nullptr);
  while (SEntity* entity = slots.Next()) {
    AppendDumpString(text, "\n");
    AppendDumpString(text, std::string(77, '-').c_str());
    AppendDumpString(text, "\n");
    AppendDumpString(text, "\nEntityDump ");
    // An entity whose container is none of this game's (a record left over
    // from another game) gets its id only.
    const bool knownContainer =
        entity->pContainer == nullptr || (server != nullptr && (entity->pContainer == server->m_pAttributeContainer ||
                                                                entity->pContainer == server->m_pIngameAttributeContainer));
    // Without a server only the entities that have no container are dumped in full.
    if (knownContainer)
      entity->Dump(text);
    else
      entity->Id.Print(text);
  }
  if (current != nullptr) current->MakeCurrent();
  out.Write(text);
}
