// SPDX-License-Identifier: Apache-2.0
// Defines a reader library's exports over its reader core: the 25
// operations, and the optional exports (reader/optional_exports.h) that only
// the core can answer (its declared capabilities, the selected card's
// family). The library's exports.cpp says, in one line:
//
//     BRISKOLT_EXPORT_READER_CORE(TheReader())
//
// where TheReader() yields the process-wide reader::ReaderCore&.
#pragma once

#include "reader/exported_reader.h"
#include "reader/optional_exports.h"
#include "reader/reader_core.h"

#define BRISKOLT_EXPORT_OPTIONAL_(name, params, args) \
    BRISKOLT_API ReaderStatus name params { return BRISKOLT_EXPORTED_CORE_().name args; }

#define BRISKOLT_EXPORT_READER_CORE(coreExpression)                                    \
    static ::reader::ReaderCore& BRISKOLT_EXPORTED_CORE_() { return (coreExpression); } \
    BRISKOLT_EXPORT_READER_API(BRISKOLT_EXPORTED_CORE_())                              \
    extern "C" {                                                                        \
    BRISKOLT_OPTIONAL_EXPORTS(BRISKOLT_EXPORT_OPTIONAL_)                                \
    }
