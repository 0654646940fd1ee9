// SPDX-License-Identifier: Apache-2.0
#include "tests/vreader/exchange_transcript.h"

#include "tests/vreader/engine_test_support.h"

namespace vreader::test {

void ExpectAnswers(std::span<const Step> steps, const Exchange& exchange) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.send);
        EXPECT_EQ(ToHex(exchange(FromHex(step.send))), Normalised(step.expect));
    }
}

std::string TranscriptName(const ::testing::TestParamInfo<Transcript>& info) { return info.param.name; }

}  // namespace vreader::test
