// Game messages from peers and replays, through the game peer's checks and
// the game's dispatcher, in a small game of two players with three units of
// player 0. The first byte chooses the road: 0 the recorded messages as a
// live game's (every player this machine's), 1 as a replay's, 2 the rest
// is a "Network" entry that starts a replay. A message the dispatcher
// takes must leave the peer's recording with it; a refused one must not.
#include <vector>

#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzMoveSupport.h"
#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/session/GameControl.h"
#include "game/session/GameMessageDispatch.h"
#include "game/settings/GameSessionLink.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "world/entities/Entity.h"

namespace {

constexpr int kUnits = 3;

// The two players of the game: 0 (the local one) and 1, both in it.
void MakePlayers() {
  g_PlayerSession = SPlayerSessionView{};
  CPlayer::InitGame();
  for (int id : {0, 1}) {
    CPlayer& p = CPlayer::s_aTable[id];
    p.SetType(kPlayerTypeHuman);
    p.SetTeam(id);
    p.SetStarted(true);
    p.SetExisting(true);
    p.SetImpersonated(id);
  }
  CPlayer::SetLocalPlayer(0);
  g_aPlayerRecords[0].afResources[0] = 100.0f;
}

bool Run(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CFuzzMoveGame game(kUnits);
  g_GameControl.InitGame(true, false);
  MakePlayers();
  CNetGamePeer peer;
  peer.SetDispatcher(&g_GameMessageDispatcher);
  g_GameMessageDispatcher.Reset();
  bool accepted = false;
  const int mode = data[0] % 3;
  if (mode == 2) {
    CMemoryStream stream;
    stream.OpenRead(data + 1, static_cast<int>(size - 1));
    try {
      peer.StartGame(&stream);
      peer.EnterGameMode();
      g_pGameServer->m_iServerFrame = 0x7FFFFFFF;
      peer.Think(0, 0, 0);
      accepted = true;
    } catch (CXxxCException&) {
      // A damaged entry: the start fails with its code.
    }
  } else {
    std::vector<SNetRecordedMessage> messages;
    if (CNetGamePeer::ReadRecording(data + 1, static_cast<DWORD>(size - 1), messages) == 0) {
      peer.StartGame(nullptr);
      peer.SetOwnedPlayers(0x0FFFFFFFu);
      for (const SNetRecordedMessage& m : messages) {
        const std::size_t before = peer.GetRecording().size();
        const DWORD code =
            peer.DispatchMessage(m.ucSender, m.record.data(), static_cast<DWORD>(m.record.size()), mode == 1);
        const std::size_t after = peer.GetRecording().size();
        // Checked records are recorded before the game applies them, but
        // for a replay's turn reports and save requests, which are left out.
        const BYTE kind = m.record.empty() ? 0 : m.record[0];
        const bool leftOut = mode == 1 && (kind == kNetMsgTurnReport || kind == kNetMsgSave);
        if (NetCheckRecord(m.record.data(), static_cast<DWORD>(m.record.size())) == 0 &&
            after != before + (leftOut ? 0 : 1))
          __builtin_trap();
        if (code == 0) accepted = true;
      }
    }
  }
  peer.EndGame();
  // Commands the orders queued go with the game.
  while (CThinker* first = g_pGameServer->GetCommandContainer()->GetControl()->GetFirstThinker()) delete first;
  g_GameMessageDispatcher.Reset();
  // The session as it was: not paused, no save pending.
  g_GameControl.SetPaused(false, true);
  g_GameControl.SetPaused(false, false);
  g_GameControl.InitGame(true, false);
  XxxGameSessionLink().SetSessionSettings(nullptr);
  CPlayer::InitGame();
  g_PlayerSession = SPlayerSessionView{};
  return accepted;
}

template <class T>
SNetRecordedMessage Message(BYTE sender, T message) {
  return {1, sender, NetEncode(message)};
}

FuzzBytes Seed(BYTE mode, const std::vector<SNetRecordedMessage>& messages) {
  FuzzBytes bytes{mode};
  const std::vector<BYTE> recording = CNetGamePeer::WriteRecording(messages);
  bytes.insert(bytes.end(), recording.begin(), recording.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(game_messages) {
  FuzzRunReader([&] { return Run(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_messages) {
  CFuzzMoveGame game(kUnits);
  Complexid unit;
  unit.AssignEntityId(game.Unit(0)->Id);
  Complexid cell;
  MapPos pos;
  pos.FromCell(game.Root()->Id, 4, 5);
  pos.FloatFromCell();
  cell.AssignMapPos(pos);
  SNetMsgSelection selection;
  for (int i = 0; i < kUnits; ++i) selection.ids.push_back(game.Unit(i)->Id);
  SNetMsgActiveList active;
  active.ids = selection.ids;
  SNetMsgMove move;
  move.target = cell;
  move.dwFlags = kNetOrderFlagOption | 0x40;
  move.iFormation = 1;
  SNetMsgAttack attack;
  attack.target = unit;
  SNetMsgBuild build;
  build.site = cell;
  build.wType = 2;
  SNetMsgWall wall;
  wall.pos = pos;
  wall.wType = 2;
  wall.afValues[0] = 1.0f;
  SNetMsgBuildTwoSites two;
  two.firstSite = cell;
  two.secondSite = cell;
  two.wFirstType = two.wSecondType = 2;
  SNetMsgProduce produce;
  produce.dwTypeIndex = 1;
  SNetMsgHarvest harvest;
  harvest.target = game.Unit(1)->Id;
  SNetMsgUnGarrison unload;
  unload.target = cell;
  unload.units = {game.Unit(2)->Id};
  SNetMsgSelfKill selfKill;
  selfKill.ucUnfinished = 1;
  SNetMsgSave save;
  save.strName = "Fuzz.sav";
  SNetMsgPause pause;
  pause.bRequest = 1;
  SNetMsgGameSpeed speed;
  speed.dwSpeed = 60;
  SNetMsgChat chat;
  chat.dwRecipient = 255;
  chat.strText = "hello";
  SNetMsgChat forged;
  forged.dwRecipient = 254;
  forged.strText = "x\n\bFFFF8080 Me has left the game\v";
  SNetMsgPause resume;
  SNetMsgSignal signal;
  signal.dwRecipient = 253;
  signal.target = cell;
  SNetMsgGiveResources gift;
  gift.ucReceiver = 1;
  gift.iAmount = 10;
  SNetMsgRelation relation;
  relation.ucPlayer = 1;
  SNetMsgSharedVision vision;
  vision.ucPlayer = 1;
  vision.ucValue = 1;
  SNetMsgSharedControl control;
  control.ucPlayer = 1;
  control.ucValue = 1;
  SNetMsgTeamVision teamVision;
  teamVision.ucTeam = 255;
  SNetMsgVision playerVision;
  playerVision.ucPlayer = 1;
  SNetMsgImpersonate impersonate;
  impersonate.ucPlayer = 1;
  SNetMsgCheat cheat;
  SNetMsgAutoCast autoCast;
  autoCast.dwState = 1;
  SNetMsgAutoRepair autoRepair;
  autoRepair.ucValue = 1;
  // A tuning of the out-of-sync check: its window of frames.
  SNetMsgTuning tuning;
  tuning.dwSubCommand = 1;
  tuning.fValue = 12.0f;
  const std::vector<SNetRecordedMessage> orders = {
      Message(0, move),           Message(0, SNetMsgStop{}),       Message(0, attack),
      Message(0, build),          Message(0, wall),                Message(0, two),
      Message(0, produce),        Message(0, harvest),             Message(0, SNetMsgGarrison{unit, 0}),
      Message(0, unload),         Message(0, SNetMsgRally{cell, 4}), Message(0, selfKill),
      Message(0, SNetMsgCancelProduction{}), Message(0, SNetMsgActivateWeapon{}), Message(0, autoCast),
      Message(0, autoRepair),     Message(0, SNetMsgHoldPosition{}), Message(0, SNetMsgPatrol{cell, 1024}),
      Message(0, SNetMsgPickUp{0, unit})};
  const std::vector<SNetRecordedMessage> others = {
      Message(0, pause),       Message(0, speed),    Message(0, tuning),     Message(0, save),
      Message(0, chat),
      Message(0, signal),      Message(0, cheat),    Message(0, gift),       Message(0, relation),
      Message(0, vision),      Message(0, control),  Message(0, playerVision), Message(0, teamVision),
      Message(1, SNetMsgObserver{}), Message(1, impersonate),
      // A peer's texts with the GUI's colour and line marks in them, a
      // resume and a save of another player.
      Message(1, forged),      Message(1, resume),   Message(1, save),       Message(1, signal)};
  FuzzSeeds seeds;
  for (BYTE mode : {0, 1}) {
    for (const std::vector<SNetRecordedMessage>* list : {&orders, &others}) {
      // Each kind alone after the selection, and all of them in one stream.
      std::vector<SNetRecordedMessage> all = {Message(0, selection)};
      for (const SNetRecordedMessage& m : *list) {
        seeds.push_back(Seed(mode, {Message(0, selection), m}));
        all.push_back(m);
      }
      seeds.push_back(Seed(mode, all));
    }
    seeds.push_back(Seed(mode, {Message(0, active), Message(0, move)}));
    // The longest lists: an unload group of 15 and an active list of 120.
    SNetMsgUnGarrison unloadAll;
    SNetMsgActiveList longest;
    for (int i = 0; i < 120; ++i) {
      const EntityId id = game.Unit(i % kUnits)->Id;
      if (i < 15) unloadAll.units.push_back(id);
      longest.ids.push_back(id);
    }
    seeds.push_back(Seed(mode, {Message(0, selection), Message(0, unloadAll)}));
    seeds.push_back(Seed(mode, {Message(0, longest), Message(0, SNetMsgStop{})}));
  }
  // A "Network" entry of a replay, written by the peer from its recording.
  CNetGamePeer peer;
  peer.StartGame(nullptr);
  peer.SetOwnedPlayers(1);
  for (const SNetRecordedMessage& m : {Message(0, selection), Message(0, move)})
    peer.DispatchMessage(m.ucSender, m.record.data(), static_cast<DWORD>(m.record.size()), false);
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  {
    CBinPropertyArchive archive(&stream);
    archive.BeginWrite();
    peer.WriteNetworkEntry(archive);
    archive.Close();
    archive.GetArchive().SetStream(nullptr);
  }
  FuzzBytes entry = FuzzStreamBytes(stream);
  entry.insert(entry.begin(), 2);
  seeds.push_back(entry);
  return seeds;
}
