// SPDX-License-Identifier: Apache-2.0
// The results as JUnit XML, for CI systems: one test suite per script, one
// test case per call (failed, skipped when not run), and a script that
// cannot be read as a suite of errors.
#pragma once

#include <string>
#include <vector>

#include "runner/run_scripts.h"

namespace runner {

class JunitReport final : public Reporter {
public:
    explicit JunitReport(std::string otherName) : otherName_(std::move(otherName)) {}

    void Called(const CallResult& result) override;
    void NotRun(const script::Script& script, const script::Call& call) override;
    // A script's errors, or a library that cannot be used (script empty).
    void Errors(const std::string& suite, const std::vector<std::string>& messages);

    // The whole document.
    std::string Xml() const;
    // False with error when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

private:
    struct Case {
        std::string name;
        std::string kind;  // "", "failure", "skipped", "error"
        std::string message;
        std::string body;
        std::string out;  // the case's system-out: the card family after a select
    };
    struct Suite {
        std::string name;
        std::vector<Case> cases;
    };
    Suite& SuiteNamed(const std::string& name);

    std::string otherName_;
    std::vector<Suite> suites_;
};

}  // namespace runner
