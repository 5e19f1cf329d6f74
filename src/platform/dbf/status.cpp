// Names and texts of engine statuses.
#include "platform/dbf/status.h"

#include <cerrno>
#include <cstring>

namespace dbf {

const char* codeName(Status::Code code)
{
    switch (code) {
    case Status::Code::ok:
        return "ok";
    case Status::Code::notFound:
        return "not found";
    case Status::Code::corruption:
        return "corruption";
    case Status::Code::notSupported:
        return "not supported";
    case Status::Code::invalidArgument:
        return "invalid argument";
    case Status::Code::ioError:
        return "I/O error";
    case Status::Code::locked:
        return "locked";
    }
    return "unknown";
}

Status Status::fromErrno(const std::string& what, const std::string& file, int err)
{
    std::string text = what + " " + file + ": " + std::strerror(err);
    if (err == ENOENT)
        return notFound(std::move(text));
    if (err == EWOULDBLOCK || err == EAGAIN)
        return locked(std::move(text));
    Status s = ioError(std::move(text));
    s.sysError_ = err;
    return s;
}

std::string Status::toString() const
{
    if (ok())
        return "ok";
    return std::string(codeName(code_)) + ": " + message_;
}

Status Status::withContext(const std::string& context) const
{
    if (ok())
        return *this;
    Status s(code_, context + ": " + message_);
    s.sysError_ = sysError_;
    return s;
}

} // namespace dbf
