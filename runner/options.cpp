// SPDX-License-Identifier: Apache-2.0
#include "runner/options.h"

#include <string_view>

#include "card/card_kinds.h"

namespace runner {

std::string Usage() {
    return std::string("Usage: telvorin-run [--reader sim|pcsc|nfc|PATH] [--against sim|pcsc|nfc|PATH]\n"
           "                    [--virtual CARD] [--junit FILE] [--keep-going] SCRIPT...\n"
           "       telvorin-run --capabilities [--reader sim|pcsc|nfc|PATH]\n"
           "       telvorin-run --help | --version\n"
           "\n"
           "Replays scripts of reader calls (the trace library's lines) on a reader\n"
           "library and checks each call's expected outcome.\n"
           "\n"
           "  --reader NAME     the library: sim (default), pcsc, nfc, or a library's path\n"
           "  --against NAME    make every call on this library too and report each\n"
           "                    line where the two answer differently\n"
           "  --virtual CARD    start the virtual reader holding CARD for the pcsc or the\n"
           "                    nfc library (pcsc: behind a private pcscd): "
           ) + card::CardKindChoices() + "\n"
           "  --junit FILE      also write the results as JUnit XML to FILE\n"
           "  --keep-going      run every call even after an expectation failed\n"
           "  --capabilities    print what the --reader library offers (firmware version,\n"
           "                    beep, LED, EEPROM, value steps) and run nothing\n"
           "\n"
           "Exit status: 0 every expectation held (and the libraries agreed), 1 one\n"
           "did not, 2 a script or library could not be used.\n"
           "See telvorin-run(1).\n";
}

Options ParseOptions(int argc, char** argv, std::string& error) {
    Options options;
    const auto value = [&](int& i, std::string_view name, std::string& out) {
        const std::string_view arg = argv[i];
        if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
            out = std::string(arg.substr(name.size() + 1));
        } else if (i + 1 < argc) {
            out = argv[++i];
        } else {
            error = "option '" + std::string(name) + "' needs a value";
            return true;
        }
        if (out.empty()) error = "option '" + std::string(name) + "' needs a value";
        return true;
    };
    const auto is = [](std::string_view arg, std::string_view name) {
        return arg == name || (arg.size() > name.size() && arg.substr(0, name.size() + 1) == std::string(name) + "=");
    };
    bool onlyScripts = false;
    for (int i = 1; i < argc && error.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (onlyScripts || arg.empty() || arg[0] != '-' || arg == "-") {
            options.scripts.emplace_back(arg);
        } else if (arg == "--") {
            onlyScripts = true;
        } else if (is(arg, "--reader")) {
            value(i, "--reader", options.reader);
        } else if (is(arg, "--against")) {
            value(i, "--against", options.against);
        } else if (is(arg, "--junit")) {
            value(i, "--junit", options.junit);
        } else if (is(arg, "--virtual")) {
            value(i, "--virtual", options.virtualCard);
        } else if (arg == "--keep-going") {
            options.keepGoing = true;
        } else if (arg == "--capabilities") {
            options.capabilities = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (error.empty() && !options.virtualCard.empty() && card::FindCardKind(options.virtualCard) == nullptr) {
        error = "--virtual: unknown card '" + options.virtualCard + "' (choose " + card::CardKindChoices() + ")";
    }
    if (error.empty() && !options.help && !options.version && !options.capabilities && options.scripts.empty()) {
        error = "no script given";
    }
    return options;
}

}  // namespace runner
