// What the ally chat's tests share: a computer player of slot 1 with its
// race tactics at hand, the humans around it (slot 0 its allied leader,
// slot 2 an allied human who does not lead, slot 3 an enemy, slot 13
// neutral), the chat hooks caught (messages sent, answers said) and the
// payload writers of hand-made orders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/army/AITeam.h"
#include "ai/chat/AIChat.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityWorldAccess.h"

inline constexpr BYTE kChatLeader = 0;
inline constexpr BYTE kChatAlly = 2;
inline constexpr BYTE kChatEnemy = 3;
inline constexpr BYTE kChatNeutral = 13;

struct SChatCaught {
  struct SSent {
    BYTE player;
    std::vector<BYTE> payload;
  };
  struct SSaid {
    BYTE machine;  // the local player of the machine that said it
    int ai;
    std::string text;
  };
  static inline std::vector<SSent> sent;
  static inline std::vector<SSaid> said;
  static void Send(BYTE player, const BYTE* payload, DWORD size) { sent.push_back({player, {payload, payload + size}}); }
  static void Say(int ai, const char* text) { said.push_back({g_ucLocalPlayerSlot, ai, text}); }
  static const SAIChatHooks& Hooks() {
    static const SAIChatHooks hooks = {.pfnSendMessage = &Send, .pfnSay = &Say};
    return hooks;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const SSaid& s : said) texts.push_back(s.text);
    return texts;
  }
};

class AIChatTest : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    SChatCaught::sent.clear();
    SChatCaught::said.clear();
    AISetChatHooks(&SChatCaught::Hooks());
    // Positions on the fixture's map are valid ones.
    InstallGameMapSide();
    m_ucKeptLocal = g_ucLocalPlayerSlot;
    m_ucKeptVision = g_ucLocalVisionSlot;
    SetLocal(kChatLeader);
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
      for (int other = 0; other < kRelationPlayerCount; ++other) g_aPlayerRecords[slot].aucRelations[other] = kRelationNeutral;
      g_aPlayerRecords[slot].aucRelations[slot] = kRelationAlly;
    }
    for (BYTE human : {kChatLeader, kChatAlly}) Relate(kAITestSlot, human, kRelationAlly);
    Relate(kAITestSlot, kChatEnemy, kRelationEnemy);
    chat = AIGetChat(player);
    team = AIGetTeam(player);
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(team, nullptr);
    team->m_nLeader = kChatLeader;
  }
  void TearDown() override {
    AISetChatHooks(nullptr);
    RemoveGameMapSide();
    g_ucLocalPlayerSlot = m_ucKeptLocal;
    g_ucLocalVisionSlot = m_ucKeptVision;
    SChatCaught::sent.clear();
    SChatCaught::said.clear();
    AIStrategyTest::TearDown();
  }
  static void Relate(int a, int b, BYTE relation) {
    g_aPlayerRecords[a].aucRelations[b] = relation;
    g_aPlayerRecords[b].aucRelations[a] = relation;
  }
  static void SetLocal(BYTE slot) {
    g_ucLocalPlayerSlot = slot;
    g_ucLocalVisionSlot = slot;
  }
  // The head of an order for the test's computer player.
  static std::vector<BYTE> Order(DWORD answerTo, DWORD code, BYTE ai = kAITestSlot) {
    std::vector<BYTE> out;
    AIChatPutDword(out, ai);
    AIChatPutDword(out, answerTo);
    AIChatPutDword(out, code);
    return out;
  }
  static std::vector<BYTE> StrategyOrder(DWORD answerTo, DWORD kind, const std::string& name) {
    std::vector<BYTE> out = Order(answerTo, kAIChatChangeStrategy);
    AIChatPutDword(out, kind);
    AIChatPutDword(out, static_cast<DWORD>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return out;
  }
  // Delivers the order from the sender at the game time and lets the
  // player's chat think at that time.
  void Deliver(const std::vector<BYTE>& payload, BYTE sender, DWORD time) {
    SAITestClock::dwTime = time;
    chat->OnMessage(sender, payload.data(), static_cast<DWORD>(payload.size()));
  }
  void ThinkChat(DWORD time) {
    SAITestClock::dwTime = time;
    chat->Think();
  }

  CAIP_Chat* chat = nullptr;
  CAIP_Team* team = nullptr;

 private:
  BYTE m_ucKeptLocal = 0;
  BYTE m_ucKeptVision = 0;
};
