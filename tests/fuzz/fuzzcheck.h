#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise in a fuzz target: print what was expected and abort, which
// libFuzzer (and the corpus replay) reports as a crash with the input saved.
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #condition, what);    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
