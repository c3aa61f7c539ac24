// The order of the rooms panel's rows: rooms with neither flag first, then
// those with the first flag, then those with only the second; within a
// group by name without regard to letter case, a name equal to a listed
// one after it.
#pragma once

#include <string>
#include <vector>

#include "net/lobby/LobbyClient.h"

// Where a room goes among rows already in that order.
size_t InternetRoomInsertIndex(const std::vector<NGameNet::SLobbyRoomRecord>& rows,
                               const NGameNet::SLobbyRoomRecord& room);
// The rooms in the panel's order (each inserted in turn).
std::vector<NGameNet::SLobbyRoomRecord> InternetRoomsInOrder(const std::vector<NGameNet::SLobbyRoomRecord>& rooms);
