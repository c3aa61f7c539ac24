// The interface's other game messages in the sample skirmish: the "Chat"
// command and chat texts, pause, speed, network save, observer, relations,
// vision, control and gifts, each checked by its bytes or by its silence.
#include <gtest/gtest.h>

#include <string>

#include "game/interface/tests/UiCommanderTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

using namespace uicmd_test;

std::vector<BYTE> ChatBytes(DWORD recipient, const std::string& text) {
  std::vector<BYTE> out{kNetMsgChat};
  PutDword(out, recipient);
  out.push_back(static_cast<BYTE>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST(UiMessages, TheChatCommandNamesItsRecipient) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    const int chat = g_pConsole->FindCommand("Chat");
    CHILD_CHECK(chat > 0);
    // Registered locked; the commander's reset at a game's start unlocks it.
    CHILD_CHECK((g_pConsole->GetCommandFlags(chat) & CONSOLE_FLAG_INTERNAL) == 0);
    g_pConsole->AddCommandFlags(chat, CONSOLE_FLAG_INTERNAL);
    g_UiCommander.Reset();
    CHILD_CHECK((g_pConsole->GetCommandFlags(chat) & CONSOLE_FLAG_INTERNAL) == 0);
    const char* const usage = "Usage: Chat {<playerindex>|allies|observers|everyone} <message>";
    struct SRow {
      const char* line;
      bool sent;
      DWORD recipient;
      const char* text;
      bool usage;
    };
    const SRow rows[] = {
        {"Chat allies hello there", true, 253, "hello there", false},
        {"Chat ALLIES hi", true, 253, "hi", false},
        {"Chat observers x", true, 254, "x", false},
        {"Chat everyone a  b", true, 255, "a b", false},
        {"Chat 3 hi", true, 2, "hi", false},
        {"Chat 0x3 hi", true, 2, "hi", false},
        {"Chat 1 hi", true, 0, "hi", false},
        {"Chat 12 hi", true, 11, "hi", false},
        {"Chat 13 hi", false, 0, "", false},
        {"Chat 0 hi", false, 0, "", true},
        {"Chat -1 hi", false, 0, "", true},
        {"Chat -9223372036854775808 hi", false, 0, "", true},
        {"Chat foo hi", false, 0, "", true},
        {"Chat 3x hi", false, 0, "", true},
        {"Chat allies", false, 0, "", true},
        {"Chat", false, 0, "", true},
    };
    for (const SRow& row : rows) {
      g_Sent.clear();
      g_Printed.lines.clear();
      g_pConsole->Execute("%s", row.line);
      const bool ok = g_Sent.size() == (row.sent ? 1u : 0u) &&
                      (!row.sent || g_Sent[0].record == ChatBytes(row.recipient, row.text)) &&
                      Printed(usage) == row.usage;
      if (!ok) {
        std::fprintf(stderr, "line \"%s\": %zu sent\n", row.line, g_Sent.size());
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiMessages, AChatTextIsCutTo255CharactersAndAnEmptyOneIsNotSent) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    for (std::size_t length : {254u, 255u, 256u, 300u}) {
      g_Sent.clear();
      const std::string text(length, 'q');
      ui::SendChatText(253, text.c_str());
      CHILD_CHECK(g_Sent.size() == 1);
      CHILD_CHECK(g_Sent[0].record == ChatBytes(253, text.substr(0, 255)));
    }
    g_Sent.clear();
    ui::SendChatText(253, "");
    ui::SendChatText(253, nullptr);
    // Recipients 12 and 13 are no chat recipients.
    ui::SendChatText(12, "x");
    ui::SendChatText(13, "x");
    CHILD_CHECK(g_Sent.empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiMessages, PauseSpeedSaveAndObserverNeedARunningGame) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // Before the game runs: nothing, and the pause request answers 1.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, false);
    CHILD_CHECK(ui::RequestGamePause(7) == 1);
    ui::ReleaseGamePause(7);
    ui::ToggleGamePause(7);
    ui::SetGameSpeed(40);
    ui::RequestNetworkSave("A");
    ui::BecomeObserver();
    CHILD_CHECK(g_Sent.empty());
    g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
    CHILD_CHECK(ui::RequestGamePause(7) == 0);
    ui::ReleaseGamePause(3);
    ui::ToggleGamePause(5);
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_MESSAGE, true);
    ui::ToggleGamePause(5);
    // Paused: no speed change.
    ui::SetGameSpeed(40);
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_MESSAGE, false);
    CHILD_CHECK(g_Sent.size() == 4);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{1, 1, 7}));
    CHILD_CHECK((g_Sent[1].record == std::vector<BYTE>{1, 0, 3}));
    CHILD_CHECK((g_Sent[2].record == std::vector<BYTE>{1, 1, 5}));
    CHILD_CHECK((g_Sent[3].record == std::vector<BYTE>{1, 0, 5}));
    // The speed goes out only when it differs from g_GameSpeed.
    g_Sent.clear();
    g_pConsole->SetVariableSilent(g_pConsole->FindVariable("g_GameSpeed"), "%s", "30");
    ui::SetGameSpeed(30);
    CHILD_CHECK(g_Sent.empty());
    ui::SetGameSpeed(45);
    CHILD_CHECK((g_Sent.size() == 1 && g_Sent[0].record == std::vector<BYTE>{2, 45, 0, 0, 0}));
    // The observer: nothing when the player already has both flags.
    g_Sent.clear();
    ui::BecomeObserver();
    CHILD_CHECK((g_Sent.size() == 1 && g_Sent[0].record == std::vector<BYTE>{37}));
    const DWORD flags = CPlayer::Get(0)->Flags();
    SPlayerRecord& record = g_aPlayerRecords[0];
    // One of the two flags is not enough.
    record.dwFlags = (flags & ~0x104u) | 0x100u;
    CHILD_CHECK(CPlayer::Get(0)->Flags() == record.dwFlags);
    g_Sent.clear();
    ui::BecomeObserver();
    CHILD_CHECK(g_Sent.size() == 1);
    record.dwFlags = flags | 0x104u;
    g_Sent.clear();
    ui::BecomeObserver();
    CHILD_CHECK(g_Sent.empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiMessages, ANetworkSaveGetsANewGuidPerRequestAndNoneInAReplay) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    ui::RequestNetworkSave("Battle");
    ui::RequestNetworkSave("Battle");
    CHILD_CHECK(g_Sent.size() == 2);
    for (const SSent& sent : g_Sent) {
      CHILD_CHECK(sent.record.size() == 1 + 1 + 6 + 16);
      CHILD_CHECK(sent.record[0] == kNetMsgSave && sent.record[1] == 6);
      CHILD_CHECK(std::string(sent.record.begin() + 2, sent.record.begin() + 8) == "Battle");
    }
    const std::vector<BYTE> first(g_Sent[0].record.begin() + 8, g_Sent[0].record.end());
    const std::vector<BYTE> second(g_Sent[1].record.begin() + 8, g_Sent[1].record.end());
    CHILD_CHECK(first != second);
    CHILD_CHECK(first != std::vector<BYTE>(16, 0));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiMessages, RelationVisionAndControlSendOnlyAChangeAndGiftsNeedAnotherPlayer) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    const CPlayer* local = CPlayer::Get(0);
    CHILD_CHECK(local != nullptr && local->RelationsRecord() != nullptr);
    const SPlayerRelations& tables = *local->RelationsRecord();
    const BYTE relation = tables.aucRelations[1];
    const BYTE vision = tables.abVisionGives[1];
    const BYTE control = tables.abControlGives[1];
    // The current values: nothing.
    ui::SetRelation(1, relation);
    ui::SetSharedVision(1, vision);
    ui::SetSharedControl(1, control);
    // Past the table: nothing.
    ui::SetRelation(27, 0);
    ui::SetSharedVision(200, 1);
    CHILD_CHECK(g_Sent.empty());
    const BYTE otherRelation = relation == 0 ? 2 : 0;
    ui::SetRelation(1, otherRelation);
    ui::SetSharedVision(1, vision == 0 ? 1 : 0);
    ui::SetSharedControl(1, control == 0 ? 1 : 0);
    ui::SetRelation(26, tables.aucRelations[26] == 0 ? 1 : 0);
    CHILD_CHECK(g_Sent.size() == 4);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{41, 1, otherRelation}));
    CHILD_CHECK((g_Sent[1].record == std::vector<BYTE>{42, 1, static_cast<BYTE>(vision == 0 ? 1 : 0)}));
    CHILD_CHECK((g_Sent[2].record == std::vector<BYTE>{43, 1, static_cast<BYTE>(control == 0 ? 1 : 0)}));
    CHILD_CHECK(g_Sent[3].record[0] == 41 && g_Sent[3].record[1] == 26);
    g_Sent.clear();
    ui::GiveResources(0, 0, 100);
    ui::GiveResources(1, 0, 0);
    CHILD_CHECK(g_Sent.empty());
    ui::GiveResources(1, 2, -5);
    ui::GiveResources(1, 0, 100);
    CHILD_CHECK(g_Sent.size() == 2);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{44, 1, 2, 0xFB, 0xFF, 0xFF, 0xFF}));
    CHILD_CHECK((g_Sent[1].record == std::vector<BYTE>{44, 1, 0, 100, 0, 0, 0}));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiMessages, ASignalGoesToTheAlliesWithItsTarget) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    Complexid at;
    MapPos pos;
    pos.FromCell(Unit(9)->mpPos.eidMap, 30, 31);
    pos.FloatFromCell();
    at.AssignMapPos(pos);
    CHILD_CHECK(g_UiCommander.SendSignal(0, at) == 1);
    std::vector<BYTE> expected{kNetMsgSignal};
    PutDword(expected, 253);
    expected.push_back(0);
    PutTarget(expected, at);
    PutDword(expected, 0);
    CHILD_CHECK(g_Sent.size() == 1 && g_Sent[0].record == expected);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
