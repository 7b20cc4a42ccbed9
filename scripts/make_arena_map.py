#!/usr/bin/env python3
"""Writes content/maps/arena.json: an 80 x 80 m arena for every mode.

Delta holds the south base (negative z), Recon the north base; the layout is
mirrored through the centre so neither side has the better ground. A raised
platform in the middle is reached by two ramps and two ladders.
Run from the repository root; the output is committed.
"""
import json
import os

HALF = 40.0  # half the playable width [m]
PLATFORM_HEIGHT = 3.0
# A jump pad lifts a player's feet 5 m; the outer walls stand well above that.
WALL_HEIGHT = 8.0

geometry = []
objects = []


def box(name, position, size, surface="Concrete", walkable=True, layer="Default", **extra):
    shape = {"type": "box", "name": name, "position": position, "size": size, "surface": surface,
             "layer": layer}
    if not walkable:
        shape["walkable"] = False
    shape.update(extra)
    geometry.append(shape)


def ramp(name, position, size, yaw, surface="Concrete"):
    geometry.append({"type": "ramp", "name": name, "position": position, "size": size,
                     "rotation": [0, yaw, 0], "surface": surface, "layer": "Ground"})


def place(template, name, position, yaw=0, **fields):
    entry = {"template": template, "name": name, "position": position}
    if yaw:
        entry["rotation"] = [0, yaw, 0]
    if fields:
        entry["fields"] = fields
    objects.append(entry)


def mirrored(x, z):
    """The point and its mirror through the centre."""
    return [(x, z), (-x, -z)]


# Ground, with a concrete plaza in the middle and two shallow pools.
box("Ground", [0, -0.5, 0], [2 * HALF + 2, 1, 2 * HALF + 2], surface="Dirt", layer="Ground")
box("Plaza", [0, 0.05, 0], [26, 0.1, 26], surface="Concrete", layer="Ground")
for i, (x, z) in enumerate(mirrored(-28, 4)):
    box(f"Pool{i}", [x, 0.05, z], [8, 0.1, 8], surface="Water", layer="Water")
for i, (x, z) in enumerate(mirrored(28, -18)):
    box(f"Lawn{i}", [x, 0.05, z], [10, 0.1, 12], surface="Grass", layer="Ground")

# Outer walls.
for name, position, size in [
        ("WallSouth", [0, WALL_HEIGHT / 2, -HALF - 0.5], [2 * HALF + 2, WALL_HEIGHT, 1]),
        ("WallNorth", [0, WALL_HEIGHT / 2, HALF + 0.5], [2 * HALF + 2, WALL_HEIGHT, 1]),
        ("WallWest", [-HALF - 0.5, WALL_HEIGHT / 2, 0], [1, WALL_HEIGHT, 2 * HALF]),
        ("WallEast", [HALF + 0.5, WALL_HEIGHT / 2, 0], [1, WALL_HEIGHT, 2 * HALF])]:
    box(name, position, size, surface="Concrete", walkable=False, layer="Wall")

# Central platform, two ramps (west rises east, east rises west) and two ladders.
box("Platform", [0, PLATFORM_HEIGHT / 2, 0], [10, PLATFORM_HEIGHT, 10], surface="Metal")
ramp("RampWest", [-11, PLATFORM_HEIGHT / 2, 0], [4, PLATFORM_HEIGHT, 12], 90)
ramp("RampEast", [11, PLATFORM_HEIGHT / 2, 0], [4, PLATFORM_HEIGHT, 12], -90)
place("Ladder", "LadderSouth", [0, 0, -5.15], 0, height=PLATFORM_HEIGHT)
place("Ladder", "LadderNorth", [0, 0, 5.15], 180, height=PLATFORM_HEIGHT)
box("LadderSouthRails", [0, PLATFORM_HEIGHT / 2, -5.05], [1, PLATFORM_HEIGHT, 0.1], surface="Metal",
    walkable=False)
box("LadderNorthRails", [0, PLATFORM_HEIGHT / 2, 5.05], [1, PLATFORM_HEIGHT, 0.1], surface="Metal",
    walkable=False)

# Team bases: side walls and a low wall in front of the flag.
for team, sign, yaw in [("Delta", -1, 0), ("Recon", 1, 180)]:
    for side in (-1, 1):
        box(f"{team}BaseWall{'West' if side < 0 else 'East'}", [side * 12, 1.5, sign * 35],
            [0.6, 3, 10], surface="Concrete", walkable=False, layer="Wall")
    box(f"{team}BaseFront", [0, 0.6, sign * 26], [12, 1.2, 0.6], surface="Concrete",
        walkable=False, layer="Wall")
    place("Flag", f"{team}Flag", [0, 0, sign * 35], yaw, Team=team, ReturnTime=20)
    for i, x in enumerate([-8, -4, 4, 8]):
        place("SpawnPoint", f"{team}Spawn{i}", [x, 0, sign * 32], yaw, m_Team=team, SpawnSpace=1.5)
    place("Trigger", f"{team}Base", [0, 1.5, sign * 35], size=[24, 3, 10], event="base")
    place("MedicalKit", f"{team}Medkit", [sign * -9, 0.5, sign * 27], m_amount=25)
    place("CoverPoint", f"{team}BaseCoverWest", [-4, 0, sign * 27.2], Crouch=True)
    place("CoverPoint", f"{team}BaseCoverEast", [4, 0, sign * 27.2], Crouch=True)

# Spawn points for the one-team modes, on the flanks.
for i, (x, z) in enumerate(mirrored(-34, -10) + mirrored(34, -10)):
    place("SpawnPoint", f"FreeSpawn{i}", [x, 0, z], 90 if x < 0 else -90, m_Team="All")

# Crates and long walls for cover; each has cover points on both sides.
crates = mirrored(-6, -14) + mirrored(6, -14) + mirrored(-17, -8) + mirrored(17, -8) + \
    mirrored(-21, -21) + mirrored(21, -21) + mirrored(-29, 8) + mirrored(-12, -25)
for i, (x, z) in enumerate(crates):
    box(f"Crate{i}", [x, 0.6, z], [1.2, 1.2, 1.2], surface="Wood", walkable=False, layer="Obstacle")
    place("CoverPoint", f"CrateCover{i}a", [x, 0, z - 1.3], Crouch=True)
    place("CoverPoint", f"CrateCover{i}b", [x, 0, z + 1.3], Crouch=True)
for i, (x, z) in enumerate(mirrored(-24, -12) + mirrored(24, -12)):
    box(f"CoverWall{i}", [x, 1.25, z], [6, 2.5, 0.6], surface="Concrete", walkable=False,
        layer="Wall")
    place("CoverPoint", f"WallCover{i}a", [x, 0, z - 1.0], Crouch=False)
    place("CoverPoint", f"WallCover{i}b", [x, 0, z + 1.0], Crouch=False)

# Hazards: fire pits on the flanks, and a zone under the map for anyone who falls out.
# The zone is deep and wide enough that a falling player is still inside it
# when the countdown ends: leaving it on the way down would stop the count.
for i, (x, z) in enumerate(mirrored(-16, 2)):
    place("DamageArea", f"FirePit{i}", [x, 0.5, z], m_Type="Repeting", Damage=5, size=[2, 1, 2])
place("DeathZone", "OutOfBounds", [0, -502, 0], TimeToDeath=5, size=[1000, 1000, 1000])

# Jump pads in the corners lift players onto the flanks' view.
for i, (x, z) in enumerate(mirrored(-34, -34)):
    place("JumpPad", f"JumpPad{i}", [x, 0.05, z], JumpForce=14, size=[2, 0.5, 2])

# Kits: ammunition on the flanks beside the ramps, a medical kit on the platform.
for i, (x, z) in enumerate(mirrored(-14, -4)):
    place("AmmoKit", f"AmmoKit{i}", [x, 0.5, z], Bullets=30, Clips=3, Projectiles=2)
place("MedicalKit", "PlatformMedkit", [2, PLATFORM_HEIGHT + 0.5, 2], m_amount=50)

# Patrol points spread over the open ground.
patrol = mirrored(0, -18) + mirrored(-14, -14) + mirrored(14, -14) + mirrored(-32, -24) + \
    mirrored(32, -24) + mirrored(-30, 0) + [(0, 0)]
for i, (x, z) in enumerate(patrol):
    y = PLATFORM_HEIGHT if (x, z) == (0, 0) else 0
    place("PatrolPoint", f"Patrol{i}", [x, y, z])

arena = {"name": "arena", "displayName": "Arena", "geometry": geometry, "objects": objects}
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(root, "content", "maps", "arena.json"), "w") as out:
    json.dump(arena, out, indent=1)
    out.write("\n")
