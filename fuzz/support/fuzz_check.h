// SPDX-License-Identifier: Apache-2.0
// A broken promise found by a fuzz target: print what and where, then abort
// so that libFuzzer (or the replay) keeps the input and fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken promise: %s (%s)\n", __FILE__, __LINE__, what,     \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
