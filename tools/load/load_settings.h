#pragma once

// What a load run does: how many relay clients, in rooms of how many, for how
// long, from how many client processes, against which server.

#include <string>
#include <vector>

namespace zorn::load {

struct LoadSettings {
  int clients = 64;      // [Limit: 1..16000] relay clients in all
  int roomSize = 16;     // [Limit: 2..32] members of each room (the last room may be smaller)
  double seconds = 5.0;  // [Units: s] [Limit: 1..600] measured time, after everyone is in a room
  int processes = 1;     // [Limit: 1..64] client processes; each drives whole rooms
  double callsPerSecond = 2.0;  // [Units: 1/s] fire calls each client sends to its room
  int serializationRate = 10;   // [Units: 1/s] stream writes per client (the game's default)
  int sendRate = 20;            // [Units: 1/s] most stream packets per client (the game's default)
  double connectsPerSecond = 400.0;  // [Units: 1/s] new connections, all processes together
  std::string map = "arena";         // the rooms' "LevelName": poses start at its spawn points
  // "127.0.0.1:PORT" of a running server; empty: start one.
  std::string server;
  int serverPid = 0;       // of a running server, for its CPU and memory (0: not measured)
  std::string zornBinary;  // the program started as `zorn server`
  std::string serverLog;   // where the started server's log goes
  std::vector<std::string> serverArgs;  // more options for the started server
};

// The time a run gives its clients to connect and meet in their rooms. [Units: s]
double setupSeconds(const LoadSettings& settings);

}  // namespace zorn::load
