#pragma once

// Stepping through a list of targets that may have shrunk since the last
// step: the kept index is wrapped into range first, so it never reads past
// the end.

namespace zorn::game {

// The index after `current` (next) or before it in a list of `count`
// entries, wrapping at both ends; -1 when the list is empty.
inline int StepTarget(int current, int count, bool next) {
  if (count <= 0) return -1;
  current %= count;
  if (current < 0) current += count;
  if (next) return (current + 1) % count;
  return current == 0 ? count - 1 : current - 1;
}

}  // namespace zorn::game
