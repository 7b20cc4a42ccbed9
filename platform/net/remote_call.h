#pragma once

// Typed remote calls. A call is a plain struct that declares, once, its method
// name, who may send it and one entry per argument (wire order, type, range):
//
//   struct FireCall {
//     static constexpr std::string_view name = "Fire";
//     static constexpr CallFrom from = CallFrom::Owner;
//     std::int32_t gun = 0;
//     Vector3 muzzle{0.0f};
//     static constexpr auto args() {
//       return std::tuple{arg("gun", &FireCall::gun, 0, 15), arg("muzzle", &FireCall::muzzle)};
//     }
//   };
//
// Encoding, decoding and every value check come from that declaration; a
// member left without its entry stops the build. What a field's range means:
// numbers by value, texts and lists by length. Floats and vectors must be
// finite, rotations finite and of unit length (they arrive normalised).
// Trailing entries made with optionalArg may be left off by the sender and
// then keep the member's default.

#include "platform/net/relayed_values.h"
#include "platform/net/schema.h"
#include "platform/net/value.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zorn::net {

// Who may send a call; the service stamps the sender, the call never names it.
enum class CallFrom {
  Anyone,
  Master,   // the room's master client
  Owner,    // the owner of the object the call is addressed to
  Service,  // the relay itself (actor 0)
};

inline constexpr double noLimit = std::numeric_limits<double>::infinity();

template <typename Owner, typename Member>
struct CallArg {
  using OwnerType = Owner;
  using MemberType = Member;
  std::string_view name;
  Member Owner::*member;
  double min = -noLimit;
  double max = noLimit;
  bool optional = false;
  // An extra test of the value, with what a failure says ("is not a ...").
  bool (*valid)(const Member&) = nullptr;
  std::string_view invalidWhy = {};

  constexpr CallArg only(bool (*test)(const Member&), std::string_view why) const {
    CallArg copy = *this;
    copy.valid = test;
    copy.invalidWhy = why;
    return copy;
  }
};

template <typename Owner, typename Member>
constexpr CallArg<Owner, Member> arg(std::string_view name, Member Owner::*member,
                                     double min = -noLimit, double max = noLimit) {
  return {name, member, min, max, false};
}

template <typename Owner, typename Member>
constexpr CallArg<Owner, Member> optionalArg(std::string_view name, Member Owner::*member,
                                             double min = -noLimit, double max = noLimit) {
  return {name, member, min, max, true};
}

template <typename T>
concept RemoteCall = requires {
  { T::name } -> std::convertible_to<std::string_view>;
  { T::from } -> std::convertible_to<CallFrom>;
  T::args();
};

namespace call_detail {

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

template <typename M>
constexpr std::string_view typeName() {
  if constexpr (std::is_same_v<M, bool>) return "a flag";
  if constexpr (std::is_same_v<M, std::uint8_t>) return "a byte";
  if constexpr (std::is_same_v<M, std::int32_t>) return "an int";
  if constexpr (std::is_same_v<M, std::int64_t>) return "a long";
  if constexpr (std::is_same_v<M, float>) return "a float";
  if constexpr (std::is_same_v<M, double>) return "a double";
  if constexpr (std::is_same_v<M, std::string>) return "a text";
  if constexpr (std::is_same_v<M, Vector2>) return "a vector2";
  if constexpr (std::is_same_v<M, Vector3>) return "a vector3";
  if constexpr (std::is_same_v<M, Quaternion>) return "a rotation";
  if constexpr (std::is_same_v<M, PlayerRef>) return "a player";
  if constexpr (std::is_same_v<M, Hashtable>) return "a table";
  if constexpr (IsList<M>::value) return "a list";
  return "a value";
}

// Rotations within this of unit length pass (and are normalised).
inline constexpr float unitTolerance = 0.05f;

std::string countProblem(std::size_t count, std::size_t required, std::size_t total);
std::string argProblem(std::size_t index, std::string_view name, std::string_view what);
std::string rangeProblem(std::size_t index, std::string_view name, double value, double min,
                         double max);

bool finite(const Vector2& v);
bool finite(const Vector3& v);
bool unitRotation(const Quaternion& q);
Quaternion normalised(const Quaternion& q);

// Checks one decoded value against its entry; an empty text means it passes.
template <typename Entry, typename M>
std::string check(std::size_t index, const Entry& entry, M& value) {
  if constexpr (std::is_floating_point_v<M>) {
    if (!std::isfinite(value)) return argProblem(index, entry.name, "is not finite");
  } else if constexpr (std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3>) {
    if (!finite(value)) return argProblem(index, entry.name, "is not finite");
  } else if constexpr (std::is_same_v<M, Quaternion>) {
    if (!unitRotation(value)) return argProblem(index, entry.name, "is not a unit rotation");
    value = normalised(value);
  }
  if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
    const double number = static_cast<double>(value);
    if (number < entry.min || number > entry.max)
      return rangeProblem(index, entry.name, number, entry.min, entry.max);
  } else if constexpr (std::is_same_v<M, PlayerRef>) {
    if (value.actor < entry.min || value.actor > entry.max)
      return rangeProblem(index, entry.name, value.actor, entry.min, entry.max);
  } else if constexpr (std::is_same_v<M, std::string> || IsList<M>::value) {
    const double length = static_cast<double>(value.size());
    if (length < entry.min || length > entry.max)
      return rangeProblem(index, entry.name, length, entry.min, entry.max);
  }
  if (entry.valid != nullptr && !entry.valid(value))
    return argProblem(index, entry.name, entry.invalidWhy);
  return {};
}

// How many leading entries a sender must give; -1 when a required entry
// follows an optional one.
template <typename T>
consteval std::size_t requiredCount() {
  return std::apply(
      [](const auto&... entry) {
        const bool optional[] = {entry.optional..., false};
        std::size_t required = 0;
        bool optionalSeen = false;
        for (std::size_t i = 0; i < sizeof...(entry); ++i) {
          if (optional[i])
            optionalSeen = true;
          else if (optionalSeen)
            return std::size_t(-1);
          else
            ++required;
        }
        return required;
      },
      T::args());
}

}  // namespace call_detail

// True when the call declares one entry per member: a member added without
// its entry stops the build (checked wherever the call is encoded or decoded).
template <RemoteCall T>
consteval bool signatureIsComplete() {
  return std::tuple_size_v<decltype(T::args())> == schema::memberCount<T>;
}

template <RemoteCall T>
consteval void checkSignature() {
  static_assert(signatureIsComplete<T>(), "every member of a remote call needs its argument entry");
  static_assert(call_detail::requiredCount<T>() != std::size_t(-1),
                "optional arguments of a remote call come last");
}

// A decoded call, or what was wrong with its arguments (naming the argument).
template <typename T>
struct DecodedCall {
  std::optional<T> call;
  std::string problem;
  explicit operator bool() const { return call.has_value(); }
  const T& operator*() const { return *call; }
  const T* operator->() const { return &*call; }
};

namespace call_detail {

// Decodes a call from `count` arguments; `fetch(member)` takes the next one
// into a member of its declared type, false when it holds another type.
template <RemoteCall T, typename Fetch>
DecodedCall<T> decodeWith(std::size_t count, Fetch&& fetch) {
  checkSignature<T>();
  constexpr auto entries = T::args();
  constexpr std::size_t total = std::tuple_size_v<decltype(entries)>;
  constexpr std::size_t required = requiredCount<T>();
  DecodedCall<T> result;
  if (count < required || count > total) {
    result.problem = countProblem(count, required, total);
    return result;
  }
  T call{};
  std::size_t index = 0;
  std::apply(
      [&](const auto&... entry) {
        [[maybe_unused]] auto one = [&](const auto& e) {
          using M = typename std::remove_cvref_t<decltype(e)>::MemberType;
          if (!result.problem.empty() || index >= count) return;
          M value{};
          if (!fetch(value)) {
            result.problem = argProblem(index, e.name, "is not " + std::string(typeName<M>()));
            return;
          }
          result.problem = check(index, e, value);
          if (result.problem.empty()) call.*(e.member) = std::move(value);
          ++index;
        };
        (one(entry), ...);
      },
      entries);
  if (result.problem.empty()) result.call = std::move(call);
  return result;
}

}  // namespace call_detail

template <RemoteCall T>
DecodedCall<T> decodeCall(std::span<const Value> args) {
  std::size_t next = 0;
  return call_detail::decodeWith<T>(args.size(), [&](auto& member) {
    const auto* held = args[next++].template as<std::remove_cvref_t<decltype(member)>>();
    if (held != nullptr) member = *held;
    return held != nullptr;
  });
}

// The same from the arguments as they travel: only this call's members are
// read, none boxed.
template <RemoteCall T>
DecodedCall<T> decodeCall(const RelayedValues& args) {
  RelayedValues::Reader reader = args.reader();
  return call_detail::decodeWith<T>(args.size(), [&](auto& member) { return reader.read(member); });
}

// The call's arguments in wire order: every declared argument is sent.
template <RemoteCall T>
std::vector<Value> encodeCall(const T& call) {
  checkSignature<T>();
  std::vector<Value> args;
  std::apply([&](const auto&... entry) { (args.emplace_back(call.*(entry.member)), ...); },
             T::args());
  return args;
}

// The one line every dropped remote call logs.
void logDroppedCall(std::string_view method, std::int32_t senderActor, std::string_view why);

}  // namespace zorn::net
