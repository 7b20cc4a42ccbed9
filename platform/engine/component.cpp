/*
 * Carries out the non-template half of Component: the enabled flag, routines and named timers. The
 * component itself keeps only flags and counts, while the world owns the scheduling, so these
 * methods check the request and pass it on. Routines need an active component to start; timers
 * only need an object that is not a template.
 */
#include "platform/engine/component.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used. The demangled text comes from malloc, hence
  // the free below, which accepts null.
  std::string name = status == 0 && readable != nullptr ? readable : type.name();
  std::free(readable);
  return name;
}

void Component::setEnabled(bool enabled) {
  // Before attach() there is no world to tell, so only the flag is stored.
  if (gameObject_ == nullptr) {
    enabled_ = enabled;
    return;
  }
  World::Scope scope(world());
  world().setComponentEnabled(*this, enabled);
}

RoutineHandle Component::startRoutine(Routine routine) {
  if (!activeEnabled_) {
    Log::warning("Routine not started: {} on '{}' is not active", type_->name, name());
    return {};
  }
  return world().startRoutineFor(this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
  world().stopRoutineFor(this, handle);
}

void Component::stopAllRoutines() {
  // The count spares the world a search when this component has no routines; invokeCount_ does the
  // same for timers below.
  if (routineCount_ > 0) world().stopRoutinesOf(*this);
}

// Timers on a stored template would run on an object that never lives.
bool Component::refuseInvokeOnTemplate(std::string_view name) const {
  if (!gameObject_->isTemplate()) return false;
  Log::warning("Invoke '{}' not scheduled: '{}' is a template", name, this->name());
  return true;
}

void Component::invoke(std::string name, float delay, std::function<void()> call) {
  if (refuseInvokeOnTemplate(name)) return;
  // A period of 0 marks a single call; invokeRepeating() refuses that value, so the two cannot be
  // confused.
  world().addInvoke(*this, std::move(name), delay, 0.0, std::move(call));
}

void Component::invokeRepeating(std::string name, float delay, float rate,
                                std::function<void()> call) {
  // Written as a negation so that NaN, which fails each comparison, is refused too.
  if (!(rate > 0.0f) || !std::isfinite(rate)) {
    Log::error("invokeRepeating '{}' on '{}' needs a rate above 0 and finite, got {}", name,
               this->name(), rate);
    return;
  }
  if (refuseInvokeOnTemplate(name)) return;
  world().addInvoke(*this, std::move(name), delay, rate, std::move(call));
}

void Component::cancelInvoke(std::string_view name) {
  if (invokeCount_ > 0) world().cancelInvokes(*this, name, false);
}

void Component::cancelInvoke() {
  if (invokeCount_ > 0) world().cancelInvokes(*this, {}, true);
}

bool Component::isInvoking(std::string_view name) const {
  return invokeCount_ > 0 && world().hasInvoke(*this, name, false);
}

bool Component::isInvoking() const {
  return invokeCount_ > 0 && world().hasInvoke(*this, {}, true);
}

}  // namespace zorn::engine
