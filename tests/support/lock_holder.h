// Another process holding files, as another program or another copy of this
// one holds a table it has open: a child process runs `hold` (which opens
// and locks what it likes and leaves it open), says whether it managed, and
// keeps everything it holds until the holder is destroyed. No sleeps: the
// parent waits for the child's word, and the child for the parent's pipe
// to close.
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class LockHolder {
public:
    explicit LockHolder(const std::function<bool()>& hold)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char word = hold() ? 'y' : 'n';
            (void)!::write(ready[1], &word, 1);
            char none;
            while (::read(release[0], &none, 1) < 0 && errno == EINTR) { }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char word = 'n';
        while (child_ > 0 && ::read(ready[0], &word, 1) < 0 && errno == EINTR) { }
        ::close(ready[0]);
        holding_ = child_ > 0 && word == 'y';
    }
    ~LockHolder() { letGo(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the child holds what it was asked to.
    bool holding() const { return holding_; }

    // Ends the child; everything it held is let go once this returns.
    void letGo()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (child_ > 0) {
            int status = 0;
            while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) { }
        }
        child_ = -1;
        holding_ = false;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

} // namespace testsupport
