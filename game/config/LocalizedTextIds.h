#pragma once

#include <string_view>

namespace zorn::game {

// Numbers and keys of the localized texts that code asks for, each with the
// number of placeholders ("{0}", "{1}") its text must carry. A test checks
// that every language has all of them, so a text cannot go missing in one.
namespace TextId {

inline constexpr int PickUpPrompt = 12;      // {0} weapon name
inline constexpr int SwapPickUpPrompt = 13;  // {0} weapon name
inline constexpr int Killed = 15;            // kill-feed "how" text
inline constexpr int HeadShot = 16;          // headshot kill; plural in the results
inline constexpr int JoinedMatch = 17;       // kill-feed notice
inline constexpr int LeftMatch = 18;         // kill-feed notice
inline constexpr int Suicide = 19;           // kill-feed notice
inline constexpr int FellToDeath = 20;       // kill-feed notice
inline constexpr int Respawning = 22;        // HUD label
inline constexpr int JoinedTeam = 23;        // followed by the team name
inline constexpr int NoPingLimit = 25;       // room option: max ping 0
inline constexpr int KilledBy = 26;          // kill camera, in capitals
inline constexpr int UnknownKiller = 28;     // replaces an empty killer name
inline constexpr int ChatWelcome = 29;       // first line of the in-room chat
inline constexpr int AfkWarning = 31;        // {0} seconds left
inline constexpr int MatchOver = 32;         // end-of-round title, one match
inline constexpr int RoundOver = 33;         // end-of-round title, rounds
inline constexpr int Wins = 34;              // after the winner's name
inline constexpr int TotalScore = 35;        // results
inline constexpr int RespawnCountdown = 38;  // {0} seconds
inline constexpr int Loading = 39;           // lobby start-up
inline constexpr int Connecting = 40;        // lobby
inline constexpr int DisconnectCause = 41;   // {0} cause
inline constexpr int RoomsCount = 48;        // {0}
inline constexpr int PlayersOnline = 49;     // {0}
inline constexpr int PlayersInRooms = 50;    // {0}
inline constexpr int PlayersInLobby = 51;    // {0}
inline constexpr int VoteKicked = 52;        // {0} target
inline constexpr int VoteNotKicked = 53;     // {0} target
inline constexpr int VoteTitle = 54;         // {0} requester
inline constexpr int VoteQuestion = 55;      // {0} target
inline constexpr int VoteConfirmation = 56;  // {0} the coloured yes or no word
inline constexpr int Score = 58;             // results label (singular); plural too
inline constexpr int TimePlayed = 60;        // results
inline constexpr int WinBonus = 61;          // {0} bonus
inline constexpr int VoteYes = 110;
inline constexpr int VoteNo = 111;
inline constexpr int Spectators = 122;       // {0} count, plural form
inline constexpr int Kills = 126;            // label and kill-limit suffix
inline constexpr int SpawnProtection = 127;  // {0} seconds
inline constexpr int WaitingForTeams = 128;  // match waits for both teams
inline constexpr int Deaths = 129;           // results label for deaths

struct Required {
  int number;
  int placeholders;
};

inline constexpr Required kRequiredNumbers[] = {
    {PickUpPrompt, 1},    {SwapPickUpPrompt, 1}, {Killed, 0},
    {HeadShot, 0},        {JoinedMatch, 0},      {LeftMatch, 0},
    {Suicide, 0},         {FellToDeath, 0},      {Respawning, 0},
    {JoinedTeam, 0},      {NoPingLimit, 0},      {KilledBy, 0},
    {UnknownKiller, 0},   {ChatWelcome, 0},      {AfkWarning, 1},
    {MatchOver, 0},       {RoundOver, 0},        {Wins, 0},
    {TotalScore, 0},      {RespawnCountdown, 1}, {Loading, 0},
    {Connecting, 0},      {DisconnectCause, 1},  {RoomsCount, 1},
    {PlayersOnline, 1},   {PlayersInRooms, 1},   {PlayersInLobby, 1},
    {VoteKicked, 1},      {VoteNotKicked, 1},    {VoteTitle, 1},
    {VoteQuestion, 1},    {VoteConfirmation, 1}, {Score, 0},
    {TimePlayed, 0},      {WinBonus, 1},         {VoteYes, 0},
    {VoteNo, 0},          {Spectators, 1},       {Kills, 0},
    {SpawnProtection, 1}, {WaitingForTeams, 0},  {Deaths, 0},
};

}  // namespace TextId

namespace TextKey {

inline constexpr std::string_view NoRooms = "norooms";
inline constexpr std::string_view Offline = "offline";
inline constexpr std::string_view Online = "online";
inline constexpr std::string_view Minute = "minute";  // used with the plural letter
inline constexpr std::string_view Kill = "kill";      // used with the plural letter

inline constexpr std::string_view kRequiredKeys[] = {NoRooms, Offline, Online, Minute, Kill};

}  // namespace TextKey

}  // namespace zorn::game
