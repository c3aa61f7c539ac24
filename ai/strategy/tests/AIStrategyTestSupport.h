// What the tests of schedules, compositions and strategies share: the
// economy's fixture world with its producer register and production checks,
// a schedule whose answers the test sets (and whose class name it may set,
// to stand for a schedule class of its own), and the save and load of one
// AI object as the player's save writes and reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AISave.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/strategy/AISchedule.h"
#include "core/objects/XxxMemStream.h"

// A schedule whose answers the test sets; it counts what it is asked.
class CAITestSchedule : public CAISchedule {
 public:
  CAITestSchedule(CAIPlayer* player, DWORD start, const char* name = "CAISchedule") : m_pszName(name) {
    InitSchedule(player, start);
  }
  const char* GetClassName() const override { return m_pszName; }
  bool IsDone() override {
    ++m_iAsked;
    return m_bDone;
  }
  bool Execute() override {
    ++m_iExecuted;
    if (m_pLog != nullptr) m_pLog->push_back(m_iTag);
    return m_bResult;
  }
  const SEntityType* GetTargetType() const override { return m_pType; }
  DWORD GetWantedCount() const override { return m_dwWanted; }

  const char* m_pszName;
  bool m_bDone = false;
  bool m_bResult = true;
  int m_iAsked = 0;
  int m_iExecuted = 0;
  int m_iTag = 0;
  std::vector<int>* m_pLog = nullptr;
  const SEntityType* m_pType = nullptr;
  DWORD m_dwWanted = 0;
};

class AIStrategyTest : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    AIEnsureProduceCheck(player);
  }
  // The little-endian writers of hand-made records.
  static void U32(std::vector<BYTE>& out, DWORD value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  static void F32(std::vector<BYTE>& out, float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    U32(out, bits);
  }
  void Check(std::vector<BYTE>& out) { F32(out, kAICheckWordBase + static_cast<float>(m_dwChecks++)); }
  static DWORD ClassId(const char* name) { return g_VirtualClassTypes.FindIndex(name); }

  // Runs read on a loading stream of the bytes as the player's load does;
  // the code thrown (0 when none).
  template <typename F>
  DWORD Read(std::vector<BYTE> bytes, F&& read) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    // The check words count from the stream's start, as the player's
    // load begins them; a stream at an earlier one's address would go on.
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    DWORD code = 0;
    try {
      read(stream);
      if (stream.GetRemaining() != 0) code = XXX_E_FAIL;
    } catch (CXxxCException& e) {
      code = e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }
  // The object of the bytes made by its class's creator, as a T; the code
  // thrown in code.
  template <typename T>
  T* LoadAs(std::vector<BYTE> bytes, DWORD* code) {
    T* object = nullptr;
    *code = Read(std::move(bytes), [&](CXxxMemStream& stream) {
      object = CVirtualClassType::LoadObjectAs<T>(stream);
    });
    if (*code != 0 && object != nullptr) {
      object->Delete();
      object = nullptr;
    }
    return object;
  }
  // Writes on a saving stream as the player's save does.
  template <typename F>
  std::vector<BYTE> Write(F&& write) {
    return Bytes([&](CXxxMemStream& stream) {
      AIResetCheckWords(stream);
      AISetStreamPlayer(&stream, player);
      player->m_pCurrentArchive = &stream;
      write(stream);
      player->m_pCurrentArchive = nullptr;
      AISetStreamPlayer(nullptr, nullptr);
    });
  }
  const SEntityType* T(DWORD uniqueId) { return &world.TypeOf(uniqueId); }

  DWORD m_dwChecks = 0;
};
