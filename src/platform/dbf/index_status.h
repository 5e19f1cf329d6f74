// Outcomes of the index half of the table engine: key expressions, CDX files
// and orders report failures as values of these types, never by throwing.
// A small fixed set of categories lets the callers tell a damaged index (which
// the user repairs with a re-index) from a bad argument or a failed disk write.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace dbf {

enum class IndexErrc {
    ok,
    notFound,        // no such tag, index file or field
    corrupt,         // the index file is damaged: a re-index repairs it
    invalidArgument, // a bad expression, tag name or value
    notSupported,    // a valid request this engine does not handle
    io,              // the operating system refused a read or a write
};

// The outcome of an operation: ok, or a category with a message for people.
// Copyable, cheap when ok. Not thread-safe to share while being assigned.
class IndexStatus {
public:
    IndexStatus() = default;

    static IndexStatus error(IndexErrc code, std::string message)
    {
        IndexStatus s;
        s.code_ = code;
        s.message_ = std::move(message);
        return s;
    }

    bool ok() const { return code_ == IndexErrc::ok; }
    IndexErrc code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    IndexErrc code_ = IndexErrc::ok;
    std::string message_;
};

// A value or the status that explains its absence.
template <class T>
class IndexResult {
public:
    IndexResult(T value) : value_(std::move(value)) { }
    IndexResult(IndexStatus status) : status_(std::move(status)) { }

    bool ok() const { return value_.has_value(); }
    const IndexStatus& status() const { return status_; }
    // REQUIRES: ok()
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

private:
    std::optional<T> value_;
    IndexStatus status_;
};

} // namespace dbf
