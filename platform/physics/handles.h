#pragma once

// The physics world's handles: the engine's generation-checked shape, one
// tag per kind of thing it owns.

#include <cstdint>

#include "platform/engine/handle.h"

namespace zorn::physics {

template <typename Tag>
using Handle = engine::Handle<Tag>;

struct ColliderTag;
struct BodyTag;
struct CharacterTag;
struct JointTag;

using ColliderHandle = Handle<ColliderTag>;
using BodyHandle = Handle<BodyTag>;
using CharacterHandle = Handle<CharacterTag>;
using JointHandle = Handle<JointTag>;

// Opaque id of whatever owns a collider (a scene object, a test fixture). 0 is none.
using OwnerId = std::uint64_t;

}  // namespace zorn::physics
