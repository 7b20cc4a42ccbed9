#pragma once

// A curve of keys (time, value), evaluated by straight lines between keys and
// held flat before the first and after the last key.

#include <vector>

namespace zorn::game {

class Curve {
 public:
  struct Key {
    float time = 0.0f;
    float value = 0.0f;
  };

  Curve() = default;
  // Keys are sorted by time.
  explicit Curve(std::vector<Key> keys);
  static Curve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

  float Evaluate(float time) const;
  const std::vector<Key>& keys() const { return keys_; }

 private:
  std::vector<Key> keys_;
};

}  // namespace zorn::game
