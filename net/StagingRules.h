// Who may change what in a staging room: the rules by which the staging
// screen enables a row's boxes, and by which the room's host judges every
// request for the same keys. One set of rules for both, so that what the
// screen offers and what the host accepts cannot differ.
#pragma once

class CPlayer;
class CStagingRoomMgr;

// The one who asks: whether it is the room's host, the slot it plays, and
// whether the room still takes changes (the screen: its editable state; the
// host: no countdown past its lock time).
struct SStagingRole {
  bool bHost = false;
  int iSlot = -1;
  bool bEditable = true;
};

// The leader of the team among the room's records (null: none).
CPlayer* StagingTeamLeader(const CStagingRoomMgr& mgr, long team);
// An existing skirmish or campaign computer.
bool StagingIsComputer(const CPlayer* player);
// The record is the asker's, or the asker hosts and the record is a
// computer.
bool StagingOwnOrHosted(const CStagingRoomMgr& mgr, const SStagingRole& role, int slot);
// Whether the record of the room's slot may watch the game from the
// observers' team (27), the entry its team box then offers: an existing
// human, in a replay, or in a game whose Observers setting is full (2) or
// referees (3) unless the slot is a must-fill slot of a game on the
// scenario's own settings.
bool StagingMayObserve(const CStagingRoomMgr& mgr, int slot);
// Whether the asker may change the player key of the room's slot now: the
// type (83), nation (79), team (25), colour (81) and handicap (82) keys by
// the staging rules; every other key is false (its own rules live with the
// manager).
bool StagingMayChange(const CStagingRoomMgr& mgr, const SStagingRole& role, int slot, int key);
