// SPDX-License-Identifier: Apache-2.0
// Running one parsed call on a reader library, checking what it answered
// against the line's expectation or against another library's answer, and
// writing it as a line in the trace library's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/reader_api.h"
#include "session_script/script.h"

namespace script {

// Every output buffer a call may need, each at least the size the interface
// documents (data holds 256 bytes: ProGetAts's and ProExchange's buffers,
// and any length EepromRead may be asked for).
struct CallBuffers {
    char text[BRISKOLT_HEX_RESPONSE_SIZE];
    uint8_t data[BRISKOLT_ATS_SIZE];
    uint8_t length;
    uint8_t sak;
};

// Clears the buffers and makes the call.
ReaderStatus Execute(reader::ReaderApi& reader, const Call& call, CallBuffers& buffers);

// "Op(inputs) -> 0xSS NAME {outputs}" as the trace library writes it (the
// same code), keys masked unless showKeys.
std::string Describe(const Call& call, ReaderStatus status, const CallBuffers& buffers, bool showKeys);
// The call alone, "Op(inputs)", keys masked.
std::string DescribeCall(const Call& call);
// The part after "-> ": "0xSS NAME {outputs}".
std::string DescribeOutcome(const Call& call, ReaderStatus status, const CallBuffers& buffers);

// True when the call has no expectation or the outcome meets it (the status,
// and each output the line gives, "??" bytes matching anything).
bool MeetsExpectation(const Call& call, ReaderStatus status, const CallBuffers& buffers);
// What differs from the expectation, for a report: "status: 0x04
// BRISKOLT_NOT_AUTHENTICATED, expected 0x00 BRISKOLT_OK"; empty when it is met.
std::string ExpectationDifference(const Call& call, ReaderStatus status, const CallBuffers& buffers);

// True when two libraries answered the call alike: the same status and, on
// success, the same outputs (bytes the line expects as "??" excepted).
bool SameOutcome(const Call& call, ReaderStatus a, const CallBuffers& aBuffers, ReaderStatus b,
                 const CallBuffers& bBuffers);

}  // namespace script
