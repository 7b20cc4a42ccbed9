/*
 * Loads the shipped test and arena maps and small JSON texts written in place, and compares the
 * resulting map data, or the reported error, with fixed expectations. Disk maps go through loadMap
 * and inline texts through parseMap; both give a MapLoadResult, whose map is read only after ok()
 * has been asserted. The geometry tests skip loading and build a Shape or MapObject directly. The
 * failure tests also hold a LogCapture while the loader runs, so they check the returned error and
 * the logged one together.
 */
#include "platform/map/map_loader.h"
#include "platform/engine/resources.h"

#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <string>

namespace zorn::map {
namespace {

// Only joins the path and does not look for the file, which lets the missing-file test use it with
// a name that does not exist.
std::string shippedMap(const char* name) {
  return (zorn::engine::Resources::defaultRoot() / "maps" / (std::string(name) + ".json")).string();
}

// Counts the objects of one template whose text field equals the given team. The field is a
// parameter because templates name it differently: spawn points use "m_Team", flags use "Team".
int countTeam(const MapData& map, const char* templateName, const char* field, const char* team) {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const MapObject* object : map.objectsOf(templateName)) n += object->text(field) == team;
  return n;
}

TEST(ShippedMaps, TestMapHoldsItsFloorStepSlopeWallAndSpawns) {
  const MapLoadResult loaded = loadMap(shippedMap("test"));
  // ASSERT leaves the test on failure, so the dereference below is never reached without a map.
  ASSERT_TRUE(loaded.ok()) << loaded.error.message();
  const MapData& map = *loaded.map;
  EXPECT_EQ(map.name, "test");
  // Guards the indexing below, which goes up to shapes[3]. The checks go by position in the list,
  // so reordering the geometry in the map file breaks them even if the shapes stay the same.
  ASSERT_EQ(map.shapes.size(), 4u);
  EXPECT_EQ(map.shapes[2].kind, ShapeKind::Ramp);
  EXPECT_EQ(map.shapes[1].surface, SurfaceKind::Wood);
  EXPECT_EQ(map.shapes[3].tag, "Metal");  // the tag follows the surface unless given
  EXPECT_FALSE(map.shapes[3].walkable);
  EXPECT_EQ(map.shapes[0].layer, "Ground");
  EXPECT_EQ(countTeam(map, "SpawnPoint", "m_Team", "Delta"), 1);
  EXPECT_EQ(countTeam(map, "SpawnPoint", "m_Team", "Recon"), 1);
  // Fields left out take the component's construction default.
  EXPECT_EQ(map.objectsOf("SpawnPoint")[0]->number("SpawnSpace"), 3.0);
}

// Exact counts pin what has to be balanced, such as four spawn points and one flag for each team.
// Lower bounds leave room to add cover, patrol points and pickups without touching the test.
TEST(ShippedMaps, ArenaHasWhatEveryModeNeeds) {
  const MapLoadResult loaded = loadMap(shippedMap("arena"));
  ASSERT_TRUE(loaded.ok()) << loaded.error.message();
  const MapData& map = *loaded.map;
  EXPECT_EQ(map.name, "arena");
  const auto [lo, hi] = map.bounds();
  // Compares extents rather than corners, so the map may sit anywhere; a width from 80 to 84
  // passes.
  EXPECT_NEAR(hi.x - lo.x, 82.0f, 2.0f);
  EXPECT_NEAR(hi.z - lo.z, 82.0f, 2.0f);
  EXPECT_EQ(countTeam(map, "SpawnPoint", "m_Team", "Delta"), 4);
  EXPECT_EQ(countTeam(map, "SpawnPoint", "m_Team", "Recon"), 4);
  EXPECT_GE(countTeam(map, "SpawnPoint", "m_Team", "All"), 4);
  EXPECT_EQ(countTeam(map, "Flag", "Team", "Delta"), 1);
  EXPECT_EQ(countTeam(map, "Flag", "Team", "Recon"), 1);
  EXPECT_EQ(map.objectsOf("Ladder").size(), 2u);
  EXPECT_GE(map.objectsOf("CoverPoint").size(), 20u);
  EXPECT_GE(map.objectsOf("PatrolPoint").size(), 8u);
  // The two kinds of kit are summed, so one ammo kit and three medical kits would do.
  EXPECT_GE(map.objectsOf("AmmoKit").size() + map.objectsOf("MedicalKit").size(), 4u);
  EXPECT_FALSE(map.objectsOf("DamageArea").empty());
  EXPECT_FALSE(map.objectsOf("DeathZone").empty());
  EXPECT_FALSE(map.objectsOf("JumpPad").empty());
  int ramps = 0;
  for (const Shape& shape : map.shapes) ramps += shape.kind == ShapeKind::Ramp;
  EXPECT_EQ(ramps, 2);
}

// Covers triangle winding: the normal comes from the order of the three indices, and swapping two
// of them would turn it inward.
TEST(MapShapes, TrianglesFaceOutwardSoTopsAreFloors) {
  Shape box;
  box.position = {1.0f, 2.0f, 3.0f};
  box.size = {2.0f, 1.0f, 4.0f};
  // The turn and the position away from the origin make the test cover transformed vertices, not
  // just an axis-aligned shape around zero.
  box.rotation = {0.0f, 30.0f, 0.0f};
  Shape ramp = box;
  ramp.kind = ShapeKind::Ramp;
  for (const Shape& shape : {box, ramp}) {
    // A new soup for each shape keeps the triangle counts below to that shape alone.
    TriangleSoup soup;
    shape.appendTriangles(soup);
    ASSERT_EQ(soup.indices.size() % 3, 0u);
    // One blocking entry per triangle, not per index: 36 indices would need 12 entries.
    EXPECT_EQ(soup.blocking.size(), soup.indices.size() / 3);
    int facingUp = 0;
    for (std::size_t t = 0; t < soup.indices.size(); t += 3) {
      const Vector3 a = soup.vertices[soup.indices[t]], b = soup.vertices[soup.indices[t + 1]],
                    c = soup.vertices[soup.indices[t + 2]];
      const Vector3 normal = glm::normalize(glm::cross(b - a, c - a));
      // Runs from the shape's position to the triangle's centroid. Its dot product with the normal
      // is positive only when the position lies strictly behind the triangle's plane.
      const Vector3 outward = (a + b + c) / 3.0f - shape.position;
      EXPECT_GT(glm::dot(normal, outward), 0.0f);
      // The threshold accepts a sloping top but leaves out upright sides, whose normals have y
      // near 0, and undersides, where y is negative.
      facingUp += normal.y > 0.2f;
    }
    EXPECT_EQ(facingUp, 2);  // the top (or the slope): two triangles
  }
}

TEST(MapShapes, LadderPointsRunFromTheFootToTheFloorAbove) {
  MapObject ladder;
  ladder.templateName = "Ladder";
  ladder.position = {0.0f, 0.0f, -5.0f};
  ladder.fields["height"] = 3.0;
  // The first point is the foot and the third the top: from a base at y 0 with height 3, they lie
  // at y 0 and y 3.
  const auto points = ladderPoints(ladder);
  EXPECT_NEAR(points[0].y, 0.0f, 1e-5f);
  EXPECT_LT(points[0].z, -5.0f);  // in front of the ladder
  EXPECT_NEAR(points[2].y, 3.0f, 1e-5f);
  EXPECT_GT(points[2].z, -5.0f);  // over the top, onto the floor it leads to
  // Half a turn swaps front and back, so the top point moves from above z -5 to below it.
  ladder.rotation = {0.0f, 180.0f, 0.0f};
  EXPECT_LT(ladderPoints(ladder)[2].z, -5.0f);
}

TEST(MapObjects, FieldsOfUnknownTemplatesAreKeptAsWritten) {
  const MapLoadResult loaded =
      parseMap(R"({"name": "m", "geometry": [{"type": "box", "size": [1, 1, 1]}],
      "objects": [{"template": "AirInstantiator", "position": [0, 50, 0],
                   "fields": {"m_SpeedIntance": 100, "loud": true, "label": "north", "aim": [1, 2, 3]}}]})",
               "inline");
  ASSERT_TRUE(loaded.ok()) << loaded.error.message();
  const MapObject& object = loaded.map->objects[0];
  // The object gives no name of its own, so it takes that of its template.
  EXPECT_EQ(object.name, "AirInstantiator");
  EXPECT_EQ(object.number("m_SpeedIntance"), 100.0);
  EXPECT_TRUE(object.flag("loud"));
  EXPECT_EQ(object.text("label"), "north");
  EXPECT_EQ(object.vector("aim"), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(object.number("label", -1.0), -1.0);  // wrong type reads as the fallback
}

// A valid document around one shape and one object, so each case breaks one thing.
std::string document(const std::string& shape, const std::string& object) {
  // Both arguments are pasted in as raw text, so the object argument may hold several objects
  // separated by commas; the cases that expect "objects[1]" or read a second object rely on this.
  return R"({"name": "broken", "geometry": [)" + shape + R"(], "objects": [)" + object + "]}";
}
const std::string kBox = R"({"type": "box", "size": [1, 1, 1]})";
const std::string kSpawn = R"({"template": "SpawnPoint", "position": [0, 0, 0]})";

TEST(MapLoader, BrokenFilesNameTheFieldAndTheProblem) {
  struct Case {
    std::string text;
    std::string field;
    std::string problem;
  };
  // The field must match exactly, while the problem need only contain the given words. An empty
  // field stands for an error about the whole document. Paths count from zero: triangle [0,1,3]
  // over three vertices fails at "triangles[0][2]", since index 3 is outside 0 to 2.
  const Case cases[] = {
      {"{\"name\": ", "", "not valid JSON"},
      {R"({"name": "m", "geometry": [{"type": "box", "size": [1, 1e400, 1]}]})", "",
       "not valid JSON: number overflow"},
      {R"({"name": )" + std::string(100000, '[') + std::string(100000, ']') + "}", "name",
       "must be a string, not an array"},
      {"[]", "", "must be an object"},
      {R"({"geometry": [)" + kBox + "]}", "name", "is required"},
      {R"({"name": "../../etc", "geometry": [)" + kBox + "]}", "name", "only letters"},
      {R"({"name": "m"})", "geometry", "is required"},
      {R"({"name": "m", "geometry": []})", "geometry", "at least one shape"},
      {R"({"name": "m", "geometry": [)" + kBox + R"(], "weather": "rain"})", "weather",
       "unknown field"},
      {document(R"({"type": "sphere"})", kSpawn), "geometry[0].type",
       "must be one of box, ramp, mesh"},
      {document(R"({"size": [1, 1, 1]})", kSpawn), "geometry[0].type", "is required"},
      {document(R"({"type": "box", "size": [1, "2", 1]})", kSpawn), "geometry[0].size[1]",
       "must be a number, not a string"},
      {document(R"({"type": "box", "size": [1, 0, 1]})", kSpawn), "geometry[0].size[1]",
       "greater than 0"},
      {document(R"({"type": "box", "size": [1, 1]})", kSpawn), "geometry[0].size",
       "array of three numbers"},
      {document(R"({"type": "box", "size": [1, 1, 1], "surface": "Lava"})", kSpawn),
       "geometry[0].surface", "must be one of Default, Concrete"},
      {document(R"({"type": "box", "size": [1, 1, 1], "walkable": "yes"})", kSpawn),
       "geometry[0].walkable", "must be a boolean"},
      {document(R"({"type": "box", "size": [1, 1, 1], "colour": "red"})", kSpawn),
       "geometry[0].colour", "unknown field"},
      {document(
           R"({"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [[0,1,3]]})",
           kSpawn),
       "geometry[0].triangles[0][2]", "between 0 and 2"},
      {document(kBox, R"({"template": "SpawnPoint", "position": [0, 1]})"), "objects[0].position",
       "array of three numbers"},
      {document(kBox, kSpawn + R"(, {"template": "SpawnPoint", "position": [0, 1e9, 0]})"),
       "objects[1].position[1]", "between -10000 and 10000"},
      {document(kBox, R"({"position": [0, 0, 0]})"), "objects[0].template", "is required"},
      {document(
           kBox,
           R"({"template": "SpawnPoint", "position": [0, 0, 0], "fields": {"m_Team": "Red"}})"),
       "objects[0].fields.m_Team", "must be one of None, Delta, Recon, All"},
      {document(
           kBox,
           R"({"template": "SpawnPoint", "position": [0, 0, 0], "fields": {"Team": "Delta"}})"),
       "objects[0].fields.Team", "is not a field of template \"SpawnPoint\""},
      {document(kBox, R"({"template": "Flag", "position": [0, 0, 0]})"), "objects[0].fields.Team",
       "is required"},
      {document(kBox,
                R"({"template": "DamageArea", "position": [0, 0, 0], "fields": {"Damage": 2.5}})"),
       "objects[0].fields.Damage", "whole number"},
      {document(
           kBox,
           R"({"template": "SpawnPoint", "position": [0, 0, 0], "fields": {"SpawnSpace": -1}})"),
       "objects[0].fields.SpawnSpace", "between 0 and 50"},
      {document(kBox, R"({"template": "Thing", "position": [0, 0, 0], "fields": {"x": {"y": 1}}})"),
       "objects[0].fields.x", "must be a boolean, a number, a string"},
      {document(kBox, R"({"template": "SpawnPoint", "position": [0, 0, 0], "fields": []})"),
       "objects[0].fields", "must be an object"},
  };
  for (const Case& c : cases) {
    // Created inside the loop so that the entry count below covers this case's messages alone.
    engine::LogCapture log;
    const MapLoadResult result = parseMap(c.text, "maps/broken.json");
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error.file, "maps/broken.json");
    EXPECT_EQ(result.error.field, c.field) << c.text;
    EXPECT_NE(result.error.problem.find(c.problem), std::string::npos)
        << c.text << "\n  problem: " << result.error.problem;
    // Exactly one entry: a silent refusal fails here, and so does a problem reported twice. It
    // also guards the access to entry 0 below.
    ASSERT_EQ(log.entries().size(), 1u) << c.text;
    EXPECT_NE(log.entries()[0].message.find(result.error.message()), std::string::npos);
  }
}

// What counts is the value, not the spelling: 24.0 and 2e0 pass, while the 2.5 among the broken
// cases is refused for the same Damage field.
TEST(MapLoader, WholeNumbersMayBeWrittenWithAPoint) {
  engine::LogCapture log;
  const MapLoadResult result = parseMap(
      document(kBox,
               R"({"template": "DamageArea", "position": [0, 0, 0], "fields": {"Damage": 24.0}},
                       {"template": "GunPickUp", "position": [0, 0, 0], "fields": {"GunID": 2e0}})"),
      "maps/whole.json");
  ASSERT_TRUE(result.ok()) << result.error.message();
  EXPECT_EQ(result.map->objects[0].number("Damage"), 24.0);
  EXPECT_EQ(result.map->objects[1].number("GunID"), 2.0);
}

// An unreadable file comes back as a failed result with one logged error, just as a malformed text
// does, so callers handle both the same way.
TEST(MapLoader, MissingFileIsReportedByName) {
  engine::LogCapture log;
  const MapLoadResult result = loadMap(shippedMap("no_such_map"));
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.message().find("no_such_map.json: cannot be read"), std::string::npos);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
}

}  // namespace
}  // namespace zorn::map
