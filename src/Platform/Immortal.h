#pragma once

// Objects made once and never destroyed, for every static that a detached worker may still
// read while the process exits: exit destroys statics while such a worker runs, and a read of
// a destroyed one is a use after free. A static with a destructor binds a reference to one:
//
//     static const auto& names = immortal<std::set<std::string>>({"a", "b"});
//     static auto& clock = immortal<std::shared_ptr<Clock>>(std::make_shared<SystemClock>());
//     static auto& changes = immortal([] { return Changes(); });  // a private constructor
//
// Its memory stays reachable through the static, so the leak checker does not report it.
// Thread-local objects are not made this way: each thread's own go with it.

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace tessal {

// A `T` made from `arguments`.
template <typename T, typename... Arguments>
[[nodiscard]] T& immortal(Arguments&&... arguments) {
    return *new T(std::forward<Arguments>(arguments)...);
}

// A container made from a braced list of its elements.
template <typename T>
[[nodiscard]] T& immortal(std::initializer_list<typename T::value_type> elements) {
    return *new T(elements);
}

// The value `make()` returns, made in place (a type without a public constructor, or one
// that neither copies nor moves); a type named explicitly never chooses this form.
template <int&... NoExplicitType, typename Make>
requires std::is_invocable_v<Make&>
[[nodiscard]] std::invoke_result_t<Make&>& immortal(Make&& make) { return *new std::invoke_result_t<Make&>(make()); }

}  // namespace tessal
