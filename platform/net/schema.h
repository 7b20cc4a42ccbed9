#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace zorn::net::schema {

// One field of a wire record: its name, where it lives and its allowed range.
// The range means value bounds for numbers, length bounds for strings and
// element-count bounds for lists and tables; floats and boxed values carry
// no range (floats in records must be finite). A compact integer travels as
// an unsigned LEB128 (small ids and actor numbers in one or two bytes); its
// range must not go below 0.
template <typename Owner, typename Member>
struct Field {
  using OwnerType = Owner;
  using MemberType = Member;
  std::string_view name;
  Member Owner::*member;
  std::int64_t min;
  std::int64_t max;
  bool compact = false;
};

inline constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(std::string_view name, Member Owner::*member,
                                     std::int64_t min = 0, std::int64_t max = 0) {
  return {name, member, min, max};
}

template <typename Owner>
constexpr Field<Owner, std::int32_t> compactField(std::string_view name,
                                                  std::int32_t Owner::*member, std::int64_t min,
                                                  std::int64_t max) {
  return {name, member, min < 0 ? throw "a compact field holds no negative values" : min, max,
          true};
}

// Each wire record specialises this with `name` and `fields`.
template <typename T>
struct Schema;

template <typename T>
concept Record = requires {
  Schema<T>::name;
  Schema<T>::fields;
};

namespace detail {
struct AnyMember {
  template <typename T>
  operator T() const;
};

template <typename T, typename... Filled>
consteval std::size_t countMembers() {
  if constexpr (requires { T{Filled{}..., AnyMember{}}; }) {
    return countMembers<T, Filled..., AnyMember>();
  } else {
    return sizeof...(Filled);
  }
}
}  // namespace detail

// Number of members of an aggregate, found by brace-initialising it.
template <typename T>
inline constexpr std::size_t memberCount = detail::countMembers<T>();

// True when the table has as many entries as the record has members: a member
// added without its table entry stops the build.
template <Record T>
consteval bool tableIsComplete() {
  constexpr auto& fields = Schema<T>::fields;
  return std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> == memberCount<T>;
}

}  // namespace zorn::net::schema
