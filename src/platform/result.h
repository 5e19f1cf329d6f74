// A value or the status that explains why there is none: the one shape in
// which the platform layers (the table engine, the zip functions, each with
// its own set of failure codes) hand back what a call produced. The status
// type S must offer ok() and the factory S::invalidArgument(message).
//
// REQUIRES: value() and operator* only on a Result that is ok().
// Thread safety: a plain value; distinct objects may be used from distinct
// threads.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform {

template <class T, class S> class [[nodiscard]] Result {
public:
    Result(T value)
        : value_(std::move(value))
    {
    }
    Result(S status)
        : status_(std::move(status))
    {
        assert(!status_.ok() && "a Result made from a status must carry an error");
        if (status_.ok())
            status_ = S::invalidArgument("result without a value");
    }

    bool ok() const { return value_.has_value(); }
    const S& status() const { return status_; }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // The value, or `fallback` when there is none.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

private:
    std::optional<T> value_;
    S status_;
};

} // namespace platform
