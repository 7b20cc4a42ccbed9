/*
 * Tests the seeded generator in two ways. Fixed seeds with exact values pin the sequence and the
 * mapping from raw draws to floats and chances, while large samples check ranges, rates and
 * geometry against loose bounds. Since the seeds are fixed, the sampled tests also give the same
 * result on every run of one build.
 */
#include "platform/engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace zorn::engine {
namespace {

TEST(Random, TheSameSeedReplaysTheSameSequence) {
  Random a(1234), b(1234), c(4321);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const float va = a.value();
    EXPECT_EQ(va, b.value());
    // The third generator has another seed; one differing draw in a hundred is enough.
    differs |= va != c.value();
    EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
    EXPECT_EQ(a.rotation(), b.rotation());
  }
  EXPECT_TRUE(differs);
  a.seed(7);
  b.seed(7);
  EXPECT_EQ(a.insideUnitSphere(), b.insideUnitSphere());
}

TEST(Random, KnownValuesForASeedStayTheSameAcrossPlatforms) {
  // mt19937 output is fixed by the standard; so is our mapping from it.
  Random random(5489u);
  EXPECT_EQ(random.engine()(), 3499211612u);
  random.seed(5489u);
  // The top 24 bits are used, which a float holds exactly: 13668795 / 16777215 is about 0.81472.
  // Dividing by 2^24 - 1 lets the largest draw reach exactly 1.
  EXPECT_FLOAT_EQ(random.value(), static_cast<float>(3499211612u >> 8) / 16777215.0f);
  // A chance is the draw over 2^32 (0.81473...) against the probability.
  random.seed(5489u);
  // Each check reseeds to get the same first draw, which lies between 0.814 and 0.815, so the two
  // results bracket it.
  EXPECT_TRUE(random.chance(0.815));
  random.seed(5489u);
  EXPECT_FALSE(random.chance(0.814));
  // A 64-bit seed below 2^32 is that seed.
  EXPECT_EQ(Random::fromSeed64(5489u).engine()(), 3499211612u);
}

TEST(Random, AChanceNeverHoldsAtZeroAlwaysAtOneAndAtItsRateBetween) {
  struct Case {
    double probability;
    int least;  // of 10000 draws
    int most;
  };
  // Probabilities outside 0 to 1 act like the nearer end. At 0.25 the expected count is 2500 with
  // a standard deviation near 43, so 200 either way is wide.
  for (const Case& c : {Case{0.0, 0, 0}, Case{-1.0, 0, 0}, Case{1.0, 10000, 10000},
                        Case{2.0, 10000, 10000}, Case{0.25, 2300, 2700}}) {
    SCOPED_TRACE(c.probability);
    Random random(42);
    int held = 0;
    for (int i = 0; i < 10000; ++i) held += random.chance(c.probability) ? 1 : 0;
    EXPECT_GE(held, c.least);
    EXPECT_LE(held, c.most);
  }
}

TEST(Random, IntRangeExcludesTheTopAndCoversEveryValue) {
  Random random(99);
  std::array<int, 5> seen{};
  for (int i = 0; i < 5000; ++i) {
    const int v = random.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    // Shifts -2..2 to the indexes 0..4.
    ++seen[static_cast<std::size_t>(v + 2)];
  }
  for (int count : seen) EXPECT_GT(count, 850);  // about 1000 each
  // An empty or reversed range gives its first argument; the bounds are not swapped.
  EXPECT_EQ(random.range(4, 4), 4);
  EXPECT_EQ(random.range(5, 1), 5);
  // The full int span works without overflow.
  const int wide = random.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, FloatRangeIsInclusiveAndStaysInside) {
  Random random(3);
  // Each starts at the opposite end, so the first draws pull them to real values.
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float v = random.value();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const float r = random.range(-1.5f, 2.5f);
    ASSERT_GE(r, -1.5f);
    ASSERT_LE(r, 2.5f);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_EQ(random.range(2.0f, 2.0f), 2.0f);
  EXPECT_EQ(random.range(3.0f, 1.0f), 3.0f);
}

TEST(Random, GeometricSamplesLieWhereTheySay) {
  Random random(11);
  Vector3 mean{0.0f};
  for (int i = 0; i < 4000; ++i) {
    EXPECT_LE(glm::length(random.insideUnitSphere()), 1.0f + 1e-6f);
    EXPECT_LE(glm::length(random.insideUnitCircle()), 1.0f + 1e-6f);
    const Vector3 on = random.onUnitSphere();
    EXPECT_NEAR(glm::length(on), 1.0f, 1e-5f);
    // Unit vectors without a preferred direction cancel out: the average of 4000 has a length near
    // 1/sqrt(4000), about 0.016, well under the limit of 0.05.
    mean += on;
    EXPECT_NEAR(glm::length(random.rotation()), 1.0f, 1e-5f);
  }
  // Uniform on the sphere: no direction is preferred.
  EXPECT_LT(glm::length(mean / 4000.0f), 0.05f);
}

}  // namespace
}  // namespace zorn::engine
