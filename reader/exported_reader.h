// SPDX-License-Identifier: Apache-2.0
// Defines the 25 exported C functions of a reader library by forwarding each
// to a ReaderApi object. A library written as a ReaderApi class says, in one
// source file:
//
//     BRISKOLT_EXPORT_READER_API(TheReader())
//
// where TheReader() yields the process-wide ReaderApi&. The expression is
// evaluated on every call.
#pragma once

#include "reader/reader_api.h"

#define BRISKOLT_EXPORT_READER_OPERATION_(name, params, args) \
    BRISKOLT_API ReaderStatus name params { return BRISKOLT_EXPORTED_READER_().name args; }

#define BRISKOLT_EXPORT_READER_API(readerExpression)                                                    \
    static ::reader::ReaderApi& BRISKOLT_EXPORTED_READER_() { return (readerExpression); }            \
    extern "C" {                                                                                        \
    BRISKOLT_OPERATIONS(BRISKOLT_EXPORT_READER_OPERATION_)                                              \
    }
