// Linked into every program of the ThreadSanitizer build (tools/tsan.sh), not
// instrumented itself. QProcess starts a child with clone(CLONE_VM |
// CLONE_VFORK): the child runs in its parent's memory until it execs.
// ThreadSanitizer's clone hook takes every clone for a fork and records
// "forked with threads running" in that shared memory, so the parent dies at
// its next thread, or with die_after_fork=0 silently stops checking. A clone
// that shares memory goes to the C library directly; any other to the hook.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t *const parentTid = va_arg(rest, pid_t *);
    void *const tls = va_arg(rest, void *);
    pid_t *const childTid = va_arg(rest, pid_t *);
    va_end(rest);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto sanitizerClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    static const auto libcClone
        = reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    const Clone target = (flags & CLONE_VM) ? libcClone : sanitizerClone;
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
