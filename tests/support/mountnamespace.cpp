/*
 * Unshares the mount namespace, then makes every mount under the root private recursively; returns
 * strerror's text if either call fails, else empty.
 */
#include "support/mountnamespace.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

QString enterPrivateMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
