#pragma once

// Tunables of the match rules on the relay. The margins are sized so honest
// play over a link of 200 ms and 10 % loss is never refused: they cover
// transit jitter, resent messages arriving in bunches, and a client's
// estimate of the service clock moving as round trips are measured.

namespace zorn::game {

struct MatchRulesSettings {
  // Off only where a test stages players by moving them.
  bool checkMovement = true;
  // Fastest ground speed: running, with a margin for air control and the
  // sway of a stick at full tilt. [Units: m/s] [Limit: > 0]
  float horizontalSpeed = 8.0f * 1.25f;
  // Fastest climb: a jump pad's launch. [Units: m/s] [Limit: > 0]
  float riseSpeed = 20.0f;
  // Fastest fall. [Units: m/s] [Limit: > 0]
  float fallSpeed = 45.0f;
  // Distance any pose may move beyond the speeds (ladder mounts, being
  // pushed out of another collider). [Units: m] [Limit: >= 0]
  float poseSlack = 0.75f;
  // How much longer than the gap between arrivals the gap between two poses'
  // send times may be, and how old a send time may be on arrival. [Units: s]
  float sendTimeSlack = 0.35f;
  float sendTimeMaxAge = 1.0f;
  // A new player object's first pose lies within this of a spawn point. [Units: m]
  float spawnRadius = 6.0f;

  // A shooter's hits still count this long after its death (shots fired
  // before it, in flight). [Units: s]
  float deadShooterGrace = 0.5f;
  // A hit may name the weapon held this long before. [Units: s]
  float weaponSwitchGrace = 1.0f;
  // The rate budget: shots per FireRate (times the margin), saved up to a
  // burst of this many shots or this many seconds of fire, whichever is
  // more (hits bunched behind a resent message). [Limit: >= 1]
  float rateMargin = 1.2f;
  float rateBurst = 3.0f;
  float rateBurstSeconds = 0.5f;
  // Pellets of one shotgun shot. [Limit: >= 1]
  int pelletsPerShot = 10;
  // Added to each weapon's range: the victim's movement since the shot and
  // the distance between the eye and the pose. [Units: m]
  float rangeSlack = 2.5f;
  // How far back the range check looks through both players' poses: what
  // the shooter saw is its latency plus its interpolation delay old. [Units: s]
  float rewindWindow = 0.6f;
  // Line of sight: the victim is looked for where the shooter saw it, its
  // round trip (twice the age of its poses on arrival) plus the copies'
  // interpolation delay ago, at most maxRewind; a shot blocked there is
  // tried from the shooter's eyes at the victim's poses from sightTolerance
  // before that time on. The tolerance covers what the cap leaves out: the
  // copies' own delay (both transits, jitter, lost poses), the bullet's
  // flight and a resent hit; an honest 8-player match at 100 ms and 5 %
  // loss needs 0.6 s. [Units: s]
  float interpolationDelay = 0.1f;
  float maxRewind = 0.25f;
  float sightTolerance = 0.6f;
  // How far ahead copies carry a player on over a gap in its stream (where
  // a shooter may have seen and hit it). [Units: s]
  float copyExtrapolation = 0.25f;
  // Eyes claimed farther than this from the player's pose are taken at its
  // standing eye height instead. [Units: m]
  float eyeReach = 1.0f;
  float eyeHeight = 0.7f;
  // A victim is seen when a line reaches the top of its head, its pose
  // (a player's centre, a bot's chest) or its legs, this far above and
  // below the pose. [Units: m]
  float headAbove = 0.85f;
  float legsBelow = 0.6f;
  // A grenade or fire bomb hurts this long after it was held. [Units: s]
  float throwWindow = 15.0f;
  // Reach of a blast from where the grenade was thrown. [Units: m]
  float blastReach = 50.0f;
  // Damage is ignored this long after a player object first streams (the
  // clients' spawn protection, with a margin). [Units: s]
  float spawnProtection = 3.5f;
  // How much sooner than that a copy may already take hits: the kill credit
  // counts them from then on. [Units: s]
  float copyProtectionLead = 1.5f;
  float maxHealth = 100.0f;

  // Chat lines one player may send: a burst of this many, then this many per
  // second. [Limit: > 0]
  float chatBurst = 4.0f;
  float chatLinesPerSecond = 0.5f;
  // Enemy hits this long before a player's death here may have been the
  // killing one on the shooter's copy: each may be credited. [Units: s]
  float killCreditWindow = 1.5f;
};

}  // namespace zorn::game
