#pragma once

// Broken copies of a JSON text for the fuzz tests of the content and store
// readers: every value in turn swapped for one the JSON library or a reader
// trips on (numbers beyond a double or a 64-bit integer, whole numbers with a
// point, wrong types, nesting deep enough to overflow a recursive walk,
// broken text encodings), then seeded random edits (cuts, stray bytes,
// repeated and dropped slices) on top of such swaps.

#include "platform/engine/random.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::fuzz {

// The whole of a file, bytes as they are; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a logged line quotes a bounded excerpt of what it read. [Units: characters]
inline constexpr std::size_t kLongestLine = 4096;

// A value nested `depth` arrays (or objects) deep.
inline std::string nested(int depth, bool objects) {
  std::string out;
  out.reserve(static_cast<std::size_t>(depth) * (objects ? 6 : 2) + 1);
  for (int i = 0; i < depth; ++i) out += objects ? "{\"a\":" : "[";
  out += "0";
  for (int i = 0; i < depth; ++i) out += objects ? "}" : "]";
  return out;
}

// Deep enough to overflow a recursive walk of a value on the main thread's
// stack (the sanitizer's larger frames overflow it sooner), shallow enough to
// parse quickly.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kDeep = 10000;
#else
inline constexpr int kDeep = 100000;
#endif

// Values that readers have to refuse by name or read right.
inline constexpr std::array<std::string_view, 16> kOddValues = {"1e400",
                                                                "-1e400",
                                                                "1e-400",
                                                                "3.5",
                                                                "3.0",
                                                                "-0.0",
                                                                "18446744073709551616",
                                                                "-9223372036854775809",
                                                                "2147483648",
                                                                "-1",
                                                                "[]",
                                                                "{}",
                                                                "null",
                                                                "true",
                                                                "\"\\ud800\"",
                                                                "\"\xff\xfe\""};

// Where each value of `text` starts (numbers, strings, true, false, null;
// not object keys), in order.
inline std::vector<std::size_t> valueStarts(const std::string& text);
// The end of the value token that starts at `from`.
inline std::size_t valueEnd(const std::string& text, std::size_t from);

// Calls visit(copy, what) for copies of `text` with one value swapped: every
// `stride`-th value by each of kOddValues, and every `deepStride`-th by deep
// nesting (slow to parse). Strides prime to a record's count of values reach
// every field of a list of records.
template <class Visit>
void forEachSwap(const std::string& text, std::size_t stride, std::size_t deepStride, Visit visit) {
  const std::vector<std::size_t> starts = valueStarts(text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t from = starts[i];
    const std::size_t length = valueEnd(text, from) - from;
    const std::string where = "value " + std::to_string(i) + " (" +
                              text.substr(from, std::min<std::size_t>(length, 24)) + ")";
    if (i % stride == 0) {
      for (std::string_view odd : kOddValues) {
        std::string copy = text;
        visit(copy.replace(from, length, odd), where + " as " + std::string(odd));
      }
    }
    if (i % deepStride == 0) {
      std::string copy = text;
      visit(copy.replace(from, length, nested(kDeep, false)), where + " nested deep");
    }
  }
}

// Seeded random edits.
class JsonMutator {
 public:
  explicit JsonMutator(std::uint32_t seed) : random_(seed) {}

  // One to three edits of `text`; `what` names them, for messages.
  std::string mutate(std::string text, std::string* what = nullptr) {
    const int edits = pick(3) + 1;
    std::string names;
    for (int i = 0; i < edits; ++i) names += (i == 0 ? "" : ", ") + std::string(edit(text));
    if (what != nullptr) *what = std::move(names);
    return text;
  }

 private:
  // Uniform in [0, n).
  int pick(std::size_t n) { return random_.range(0, static_cast<int>(n)); }
  std::size_t at(const std::string& text) { return static_cast<std::size_t>(pick(text.size())); }

  std::string_view edit(std::string& text) {
    const int roll = pick(16);
    if (roll < 3) {
      if (!text.empty()) text.resize(at(text));
      return "cut short";
    }
    if (roll < 6) {
      static constexpr std::string_view kStray = "{}[]\",:.-+e0\\\x01\xff";
      if (!text.empty()) text[at(text)] = kStray[static_cast<std::size_t>(pick(kStray.size()))];
      return "stray byte";
    }
    if (roll < 11) {
      const std::vector<std::size_t> starts = valueStarts(text);
      if (starts.empty()) return "no value";
      const std::size_t from = starts[static_cast<std::size_t>(pick(starts.size()))];
      text.replace(from, valueEnd(text, from) - from,
                   kOddValues[static_cast<std::size_t>(pick(kOddValues.size()))]);
      return "odd value";
    }
    if (text.size() < 2) return "nothing";
    const std::size_t from = at(text);
    const std::size_t length = std::min<std::size_t>(text.size() - from, 1 + pick(40));
    if (roll < 13) {
      text.insert(at(text), text.substr(from, length));
      return "repeated slice";
    }
    text.erase(from, length);
    return "dropped slice";
  }

  engine::Random random_;
};

// Calls visit(copy, what) for `copies` seeded random edits of `text`.
template <class Visit>
void forEachRandomCopy(const std::string& text, std::uint32_t seed, int copies, Visit visit) {
  JsonMutator mutator(seed);
  for (int i = 0; i < copies; ++i) {
    std::string what;
    const std::string copy = mutator.mutate(text, &what);
    visit(copy, "copy " + std::to_string(i) + " (" + what + ")");
  }
}

inline std::size_t valueEnd(const std::string& text, std::size_t from) {
  if (from < text.size() && text[from] == '"') {
    for (std::size_t i = from + 1; i < text.size(); ++i) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        return i + 1;
      }
    }
    return text.size();
  }
  std::size_t end = from;
  while (end < text.size() &&
         std::string_view(",]}: \n\t\r").find(text[end]) == std::string_view::npos)
    ++end;
  return end;
}

inline std::vector<std::size_t> valueStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  char before = ',';  // the last character outside strings and spaces
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (std::string_view(" \n\t\r").find(c) != std::string_view::npos) {
      ++i;
      continue;
    }
    const bool value = (c == '"' || c == '-' || c == 't' || c == 'f' || c == 'n' ||
                        std::isdigit(static_cast<unsigned char>(c))) &&
                       (before == ':' || before == '[' || before == ',');
    const std::size_t end = c == '"' || value ? valueEnd(text, i) : i + 1;
    // A string followed by ':' is a key.
    std::size_t next = end;
    while (next < text.size() &&
           std::string_view(" \n\t\r").find(text[next]) != std::string_view::npos)
      ++next;
    if (value && !(next < text.size() && text[next] == ':')) starts.push_back(i);
    before = text[end - 1] == '"' ? 'v' : text[end - 1];
    if (value) before = 'v';
    i = end;
  }
  return starts;
}

}  // namespace zorn::fuzz
