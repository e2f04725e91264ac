#pragma once

// Qt-free, for the GoogleTest and the Qt Test programs alike.

#include <sys/types.h>
#include <unistd.h>

namespace morvek::testing_support {

// Acts as an unprivileged user (nobody, or the uid and gid given) for a
// while, so that permission bits hold for root as well; a user who is no root
// stays as is. ok() is false only where root may not act as another user.
class Unprivileged {
public:
    static constexpr uid_t kNobody = 65534;

    explicit Unprivileged(uid_t uid = kNobody, gid_t gid = kNobody) {
        if (::geteuid() == 0) {
            switched_ = ::setegid(gid) == 0;
            ok_ = switched_ && ::seteuid(uid) == 0;
        }
    }
    ~Unprivileged() {
        if (switched_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool ok() const { return ok_; }

private:
    bool switched_ = false;
    bool ok_ = true;
};

} // namespace morvek::testing_support
