// SPDX-License-Identifier: Apache-2.0
#include "runner/junit_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace runner {

namespace {

// Text for XML: markup characters escaped; control characters (which XML
// 1.0 cannot hold) and bytes outside ASCII (which may not be UTF-8) written
// as "\xHH", as the trace writes them.
std::string Escaped(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if ((u < 0x20 && c != '\n' && c != '\t') || u >= 0x7F) {
                out += "\\x";
                out += kDigits[u >> 4];
                out += kDigits[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The call with its keys masked: a CI log is no place for them.
std::string CaseName(const script::Call& call) {
    return "line " + std::to_string(call.line) + ": " + script::DescribeCall(call);
}

}  // namespace

JunitReport::Suite& JunitReport::SuiteNamed(const std::string& name) {
    if (suites_.empty() || suites_.back().name != name) suites_.push_back({name, {}});
    return suites_.back();
}

void JunitReport::Called(const CallResult& r) {
    Case c{CaseName(r.call), "", "", "", r.card.empty() ? "" : "card: " + r.card};
    const std::string actual = script::DescribeOutcome(r.call, r.status, r.buffers);
    if (!r.passed) {
        c.kind = "failure";
        c.message = script::ExpectationDifference(r.call, r.status, r.buffers);
        c.body = "expected: -> " + r.call.expected + "\nactual:   -> " + actual;
    } else if (r.compared && !r.same) {
        c.kind = "failure";
        c.message = "the libraries differ";
        c.body = "reader:  -> " + actual + "\n" + otherName_ +
                 ": -> " + script::DescribeOutcome(r.call, r.otherStatus, *r.otherBuffers);
    }
    SuiteNamed(r.script.name).cases.push_back(std::move(c));
}

void JunitReport::NotRun(const script::Script& s, const script::Call& call) {
    SuiteNamed(s.name).cases.push_back(
        {CaseName(call), "skipped", "not run: the run stopped at an earlier failure", "", ""});
}

void JunitReport::Errors(const std::string& suite, const std::vector<std::string>& messages) {
    Suite& s = SuiteNamed(suite);
    for (const std::string& message : messages) s.cases.push_back({"unusable", "error", message, "", ""});
}

std::string JunitReport::Xml() const {
    std::size_t tests = 0, failures = 0, errors = 0, skipped = 0;
    std::string body;
    for (const Suite& suite : suites_) {
        std::size_t f = 0, e = 0, s = 0;
        std::string cases;
        for (const Case& c : suite.cases) {
            f += c.kind == "failure";
            e += c.kind == "error";
            s += c.kind == "skipped";
            cases += "    <testcase classname=\"" + Escaped(suite.name) + "\" name=\"" + Escaped(c.name) + "\"";
            if (c.kind.empty() && c.out.empty()) {
                cases += "/>\n";
                continue;
            }
            cases += ">\n";
            if (!c.kind.empty()) {
                cases += "      <" + c.kind + " message=\"" + Escaped(c.message) + "\"";
                cases += c.body.empty() ? "/>\n" : ">" + Escaped(c.body) + "</" + c.kind + ">\n";
            }
            if (!c.out.empty()) cases += "      <system-out>" + Escaped(c.out) + "</system-out>\n";
            cases += "    </testcase>\n";
        }
        body += "  <testsuite name=\"" + Escaped(suite.name) + "\" tests=\"" + std::to_string(suite.cases.size()) +
                "\" failures=\"" + std::to_string(f) + "\" errors=\"" + std::to_string(e) + "\" skipped=\"" +
                std::to_string(s) + "\">\n" + cases + "  </testsuite>\n";
        tests += suite.cases.size();
        failures += f;
        errors += e;
        skipped += s;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"telvorin-run\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\">\n" + body + "</testsuites>\n";
}

bool JunitReport::Write(const std::string& path, std::string& error) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string xml = Xml();
    file.write(xml.data(), static_cast<std::streamsize>(xml.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace runner
