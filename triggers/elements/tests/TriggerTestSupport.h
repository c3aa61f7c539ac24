// What the trigger element tests share: a game server with its trigger
// component, a counting random source, probe elements with chosen type ids,
// and byte helpers for sections written by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/math/Vectors.h"

// Raw values 0, 1, 2, ... over a scale of 1/10: fractions 0.0, 0.1, ...
class CCountingRand : public ISyncRandSource {
 public:
  DWORD Next() override { return m_dwNext++ % 10; }
  float GetScale() const override { return 0.1f; }
  DWORD m_dwNext = 0;
};

// A running game server (with its trigger component) and the counting
// random source as the synchronised one; everything put back after.
class TriggerGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    ASSERT_NE(g_pScenarioTriggers, nullptr);
    m_pPreviousRand = g_pSyncRand;
    g_pSyncRand = &m_Rand;
  }
  void TearDown() override {
    g_pSyncRand = m_pPreviousRand;
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  void SetTimes(LONG gameMs, DWORD triggerMs) {
    m_pServer->m_iGameTime = gameMs;
    g_pScenarioTriggers->m_dwTriggerTime = triggerMs;
  }

  GameServer* m_pServer = nullptr;
  CCountingRand m_Rand;
  ISyncRandSource* m_pPreviousRand = nullptr;
};

// An action that counts its runs; its type id is chosen at construction.
class ProbeAction : public ActionLine {
 public:
  explicit ProbeAction(LONG typeId = 6) : m_iTypeId(typeId) {}
  void ParseParams(ParamCursor& cursor) override { cursor.ReadIntSigned(m_iParam); }
  void Execute() override {
    ++m_iRuns;
    if (m_pRunLog != nullptr) m_pRunLog->push_back(m_iTypeId);
  }
  const char* GetName() const override { return "Probe"; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4; }
  LONG GetTypeId() const override { return m_iTypeId; }
  void SerializeFields(CXxxMemStream& stream) override {
    ActionLine::SerializeFields(stream);
    SerializeTriggerLong(stream, m_iParam);
  }

  LONG m_iTypeId;
  LONG m_iParam = 0;
  int m_iRuns = 0;
  std::vector<LONG>* m_pRunLog = nullptr;
};

// Installs makers of probe actions for the ids 6 and 7 while it lives.
class ProbeActionMakers {
 public:
  ProbeActionMakers() {
    m_pfnPrevious6 = SetTriggerElementCreator(6, [] { return static_cast<TriggerElement*>(new ProbeAction(6)); });
    m_pfnPrevious7 = SetTriggerElementCreator(7, [] { return static_cast<TriggerElement*>(new ProbeAction(7)); });
  }
  ~ProbeActionMakers() {
    SetTriggerElementCreator(6, m_pfnPrevious6);
    SetTriggerElementCreator(7, m_pfnPrevious7);
  }
  ProbeActionMakers(const ProbeActionMakers&) = delete;
  ProbeActionMakers& operator=(const ProbeActionMakers&) = delete;

 private:
  PFN_TRIGGERELEMENTCREATE m_pfnPrevious6 = nullptr;
  PFN_TRIGGERELEMENTCREATE m_pfnPrevious7 = nullptr;
};

// Bytes written by hand, little-endian.
class ByteWriter {
 public:
  ByteWriter& Byte(BYTE value) {
    m_Bytes.push_back(value);
    return *this;
  }
  ByteWriter& Long(LONG value) {
    const DWORD bits = static_cast<DWORD>(value);
    for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<BYTE>(bits >> (8 * i)));
    return *this;
  }
  ByteWriter& Float(float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return Long(static_cast<LONG>(bits));
  }
  // The characters, then zeros up to size bytes.
  ByteWriter& Chars(const char* text, int size) {
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < size; ++i) m_Bytes.push_back(i < length ? static_cast<BYTE>(text[i]) : 0);
    return *this;
  }
  ByteWriter& Text(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) m_Bytes.push_back(static_cast<BYTE>(*c));
    return *this;
  }
  const std::vector<BYTE>& Bytes() const { return m_Bytes; }

 private:
  std::vector<BYTE> m_Bytes;
};

// The bytes that write puts into a new stream.
template <typename F>
std::vector<BYTE> WriteSection(F&& write) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  write(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// Runs read over the bytes; answers the code of the exception it throws,
// 0 when none.
template <typename F>
DWORD ReadSection(const std::vector<BYTE>& bytes, F&& read) {
  std::vector<BYTE> copy = bytes;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  try {
    read(stream);
  } catch (CXxxCException& error) {
    return error.GetCode();
  }
  return 0;
}
