// The outcome of every table-engine call. The engine never throws across its
// boundary: a call returns a Status (or a Result carrying a value or a Status),
// and the layer above decides what the user sees. A Status is a small value:
// a code from a fixed set and a message meant for the error log.
//
// Thread safety: Status and Result are plain values; distinct objects may be
// used from distinct threads.
#pragma once

#include "platform/result.h"

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace dbf {

class [[nodiscard]] Status {
public:
    enum class Code {
        ok,
        notFound, // a file, field, alias or record that is not there
        corruption, // a file whose bytes break its format
        notSupported, // a valid file or request this engine does not handle
        invalidArgument, // a caller's value that cannot be used (e.g. a number too wide)
        ioError, // the operating system refused a read, write or sync
        locked, // the file is held by another open, here or in another process
    };

    Status() = default; // ok

    static Status okStatus() { return Status(); }
    static Status notFound(std::string message) { return Status(Code::notFound, std::move(message)); }
    static Status corruption(std::string message) { return Status(Code::corruption, std::move(message)); }
    static Status notSupported(std::string message) { return Status(Code::notSupported, std::move(message)); }
    static Status invalidArgument(std::string message) { return Status(Code::invalidArgument, std::move(message)); }
    static Status ioError(std::string message) { return Status(Code::ioError, std::move(message)); }
    // An I/O failure whose message is given, with the system's error number.
    static Status ioError(std::string message, int err)
    {
        Status s(Code::ioError, std::move(message));
        s.sysError_ = err;
        return s;
    }
    // An I/O failure described by the operation, the file and errno's text.
    static Status fromErrno(const std::string& what, const std::string& file, int err);
    static Status locked(std::string message) { return Status(Code::locked, std::move(message)); }

    bool ok() const { return code_ == Code::ok; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    // The operating system's error number an I/O failure came with
    // (fromErrno); 0 when none is known.
    int sysError() const { return sysError_; }

    // "ok", or the code's name, a colon and the message ("corruption: ...").
    std::string toString() const;

    // A copy of this status whose message starts with `context` and ": ".
    Status withContext(const std::string& context) const;

private:
    Status(Code code, std::string message)
        : code_(code)
        , message_(std::move(message))
    {
    }

    Code code_ = Code::ok;
    std::string message_;
    int sysError_ = 0;
};

const char* codeName(Status::Code code);

// A value or the Status that explains why there is none.
// REQUIRES: value() and operator* only on a Result that is ok().
template <class T> using Result = platform::Result<T, Status>;

} // namespace dbf
