// SPDX-License-Identifier: Apache-2.0
// telvorin-run: replays scripts of reader calls on a reader library and
// checks each call's expected outcome (runner/README.md).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "reader/capabilities.h"
#include "reader/card_note/card_note_access.h"
#include "reader/dynamic_library_reader.h"
#include "reader/reader_status.h"
#include "runner/card_choice.h"
#include "runner/child_reader.h"
#include "runner/declared_capabilities.h"
#include "runner/junit_report.h"
#include "runner/library_paths.h"
#include "runner/options.h"
#include "runner/text_report.h"
#include "runner/virtual_reader.h"
#include "session_script/parser.h"

namespace {

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUnusable = 2;

// Both reports see every call.
class BothReports final : public runner::Reporter {
public:
    BothReports(runner::Reporter& a, runner::Reporter* b) : a_(a), b_(b) {}
    void Called(const runner::CallResult& r) override {
        a_.Called(r);
        if (b_) b_->Called(r);
    }
    void NotRun(const script::Script& s, const script::Call& c) override {
        a_.NotRun(s, c);
        if (b_) b_->NotRun(s, c);
    }

private:
    runner::Reporter& a_;
    runner::Reporter* b_;
};

// The script's text, or why it cannot be read (the system's reason).
bool ReadFile(const std::string& path, std::string& text, std::string& why) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        why = "it is a folder; name the scripts in it (" + path + "/*.tvs)";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = std::strerror(errno);
        if (errno == ENOENT && (path == "sim" || path == "pcsc" || path == "nfc")) {
            why += "; a library is named after --reader or --against, one each";
        }
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    if (file.bad()) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

class Run {
public:
    explicit Run(runner::Options options) : options_(std::move(options)) {
        if (!options_.junit.empty()) junit_ = std::make_unique<runner::JunitReport>(options_.against);
    }

    // --capabilities: what the --reader library declares (one of this
    // project's); any other library has declared nothing.
    int Capabilities() {
        const std::string path = Resolve(options_.reader);
        if (path.empty()) return Unusable();
        reader::DynamicLibraryReader library(path, -1);
        if (!library.Loaded()) {
            return LibraryError(options_.reader, "cannot use the library " + path + ": " + library.Error());
        }
        std::printf("telvorin-run: %s (%s)\n", options_.reader.c_str(), path.c_str());
        const std::optional<reader::Capabilities> declared = runner::DeclaredCapabilities(path);
        if (!declared) {
            std::printf("capabilities: not declared\n");
        } else {
            std::printf("capabilities:\n%s", reader::CapabilitiesReport(*declared).c_str());
        }
        return kPassed;
    }

    int Main() {
        if (options_.capabilities) return Capabilities();
        if (!ReadScripts()) return Unusable();
        runner::CardChoice card;
        std::string cardError;
        if (!runner::ChooseSimulatorCard(std::getenv("BRISKOLT_SIM_CARD"), options_.virtualCard, namedCards_, card,
                                         cardError)) {
            return LibraryError(options_.scripts.front(), cardError);
        }
        runner::GiveSimulatorCard(card);
        const std::string path = Resolve(options_.reader);
        if (path.empty()) return Unusable();
        std::unique_ptr<runner::ChildReader> other;
        if (!options_.against.empty()) {
            const std::string otherPath = Resolve(options_.against);
            if (otherPath.empty()) return Unusable();
            // Started before this process loads any library (child_reader.h).
            other = std::make_unique<runner::ChildReader>();
            std::string error;
            if (!other->Start(scripts_, otherPath, error)) {
                return LibraryError(options_.against, "cannot use the library " + otherPath + ": " + error);
            }
        }
        // The family each select chose, from the card note; without the note
        // (not found), no family is printed.
        const reader::CardNote note(runner::CardNotePath());
        reader::DynamicLibraryReader library(path, -1);
        if (!library.Loaded()) {
            return LibraryError(options_.reader, "cannot use the library " + path + ": " + library.Error());
        }
        std::printf("telvorin-run: %s (%s)", options_.reader.c_str(), path.c_str());
        if (other) std::printf(", against %s", options_.against.c_str());
        std::printf("\n");
        // Said when a simulator may take part: a library by path may be one.
        const auto simulated = [](const std::string& name) { return !name.empty() && name != "pcsc" && name != "nfc"; };
        if (!card.card.empty() && (simulated(options_.reader) || simulated(options_.against))) {
            std::printf("telvorin-run: the simulator's card: %s (%s)\n", card.card.c_str(), card.source.c_str());
        }

        runner::TextReport text(stdout, options_.reader, options_.against);
        BothReports reports(text, junit_.get());
        const runner::Totals totals =
            runner::RunScripts(scripts_, library, other.get(), reports, options_.keepGoing,
                               [&] { return note.TakeSelectedCard(library.InLibrary()); });
        text.Summary(totals, scripts_.size());
        if (!totals.error.empty() && junit_) junit_->Errors(options_.against, {totals.error});
        if (!WriteJunit()) return kUnusable;
        if (!totals.error.empty()) return kUnusable;
        return totals.failed > 0 || totals.differ > 0 ? kFailed : kPassed;
    }

private:
    bool ReadScripts() {
        bool usable = true;
        for (const std::string& path : options_.scripts) {
            std::string text;
            std::string why;
            if (!ReadFile(path, text, why)) {
                const std::string message = "cannot read " + path + ": " + why;
                std::fprintf(stderr, "telvorin-run: %s\n", message.c_str());
                if (junit_) junit_->Errors(path, {message});
                usable = false;
                continue;
            }
            namedCards_.push_back({path, script::ReadHeaderCard(text)});
            script::Script parsed = script::ParseScript(text, path);
            std::vector<std::string> messages;
            for (const script::ParseError& error : parsed.errors) {
                messages.push_back(script::FormatError(parsed, error));
                std::fprintf(stderr, "%s\n", messages.back().c_str());
            }
            // A lost recording must not pass: a script with no call is unusable.
            if (parsed.errors.empty() && parsed.calls.empty()) {
                messages.push_back(path + " holds no call (it is empty or only comments)");
                std::fprintf(stderr, "telvorin-run: %s\n", messages.back().c_str());
            }
            if (!messages.empty()) {
                usable = false;
                if (junit_) junit_->Errors(path, messages);
            }
            scripts_.push_back(std::move(parsed));
        }
        if (!usable) std::fprintf(stderr, "telvorin-run: nothing was run: a script cannot be used\n");
        return usable;
    }

    std::string Resolve(const std::string& name) {
        std::string error;
        const std::string path = runner::LibraryPath(name, error);
        if (path.empty()) {
            std::fprintf(stderr, "telvorin-run: %s\n", error.c_str());
            if (junit_) junit_->Errors(name, {error});
        }
        return path;
    }

    int LibraryError(const std::string& name, const std::string& message) {
        std::fprintf(stderr, "telvorin-run: %s\n", message.c_str());
        if (junit_) junit_->Errors(name, {message});
        return Unusable();
    }

    int Unusable() {
        WriteJunit();
        return kUnusable;
    }

    bool WriteJunit() {
        std::string error;
        if (junit_ && !junit_->Write(options_.junit, error)) {
            std::fprintf(stderr, "telvorin-run: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    runner::Options options_;
    std::vector<script::Script> scripts_;
    std::vector<runner::NamedCard> namedCards_;
    std::unique_ptr<runner::JunitReport> junit_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    runner::Options options = runner::ParseOptions(argc, argv, error);
    if (!error.empty()) {
        std::fprintf(stderr, "telvorin-run: %s\nTry 'telvorin-run --help'.\n", error.c_str());
        return kUnusable;
    }
    if (options.help) {
        std::fputs(runner::Usage().c_str(), stdout);
        return kPassed;
    }
    if (options.version) {
        std::printf("telvorin-run %s\n", TELVORIN_VERSION);
        return kPassed;
    }
    if (!options.virtualCard.empty()) {
        // The virtual reader serves whichever library talks to a device.
        const bool reader = options.reader == "nfc" || options.reader == "pcsc";
        const bool against = options.against == "nfc" || options.against == "pcsc";
        if (!reader && !against) {
            error = "--virtual needs --reader pcsc|nfc or --against pcsc|nfc";
        } else {
            // The virtual reader's card is the session's: the simulator on the
            // other side holds it too, unless BRISKOLT_SIM_CARD says otherwise.
            runner::CardChoice card;
            runner::ChooseSimulatorCard(std::getenv("BRISKOLT_SIM_CARD"), options.virtualCard, {}, card, error);
            runner::GiveSimulatorCard(card);
            runner::RunOnVirtualReader(reader ? options.reader : options.against, options.virtualCard,
                                       runner::WithoutVirtual(argc, argv), error);
        }
        std::fprintf(stderr, "telvorin-run: %s\n", error.c_str());
        return kUnusable;
    }
    return Run(std::move(options)).Main();
}
