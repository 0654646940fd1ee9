// SPDX-License-Identifier: Apache-2.0
#include "vreader/vreader_options.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vreader {

namespace {

std::optional<long> ParseNumber(const std::string& text, long min, long max) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t byte = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
        if (error != std::errc() || end != text.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

std::string ProfileNames() {
    std::string names;
    for (const auto& profile : ReaderProfiles()) {
        names += (names.empty() ? "" : ", ") + profile.name;
    }
    return names;
}

}  // namespace

std::string CardListText() {
    std::string text;
    for (const auto& kind : card::CardKinds()) {
        text += std::string(kind.name) + "\t" + std::string(kind.description) + "\n";
    }
    return text;
}

ReaderProfile ChosenProfile(const VreaderOptions& options) {
    const ReaderProfile profile = FindProfile(options.profile).value_or(DefaultProfile());
    return options.vendorCommands ? profile : BasicProfile();
}

std::string UsageText() {
    std::string profiles;
    for (const auto& profile : ReaderProfiles()) {
        std::string line = "                    " + profile.name;
        line.resize(std::max<size_t>(line.size() + 2, 34), ' ');
        profiles += line + profile.summary + "\n";
    }
    return std::string("Usage: telvorin-vreader [options]\n"
           "A virtual contactless reader with one simulated card, for pcscd's vpcd driver.\n"
           "It connects to vpcd and stays until vpcd closes the connection or it gets SIGTERM/SIGINT;\n"
           "it prints one line on stdout once pcscd holds the card.\n"
           "\n"
           "  --card KIND       the card: ") + card::CardKindChoices() + "\n"
           "                    (default dual; none: an empty reader; --list-cards says what each is)\n"
           "  --uid HEX         the card's UID, 4, 7 or 10 bytes (the Ultralight kinds: 7); a 4-byte UID\n"
           "                    never begins with the cascade tag 88\n"
           "  --seed N          seed of the card's random source (GET CHALLENGE), 0 to 4294967295\n"
           "                    (default 1592594996, the same every run)\n"
           "  --host HOST       where vpcd listens (default 127.0.0.1)\n"
           "  --port PORT       vpcd's port for the slot (default 35963)\n"
           "  --latency-ms N    answer each APDU N ms late, 0 to 10000 (default 0)\n"
           "  --profile NAME    behave as this documented reader (default vendor); vpcd only:\n" +
           profiles +
           "  --no-vendor       no vendor commands: FF 00/D7/B1 answer 6D 00 (the vendor profile\n"
           "                    only; the same as --profile basic)\n"
           "  --hostile-after N answer N APDUs honestly, then only malformed answers:\n"
           "                    cut short, over-long, or with a wrong status word, in turn\n"
           "  --leave-after-frames N  the card leaves the field after its Nth frame (0 to\n"
           "                    1000000), e.g. between a value command and its TRANSFER\n"
           "  --pty[=FILE]      no vpcd: play a PN532 on a new pseudo-terminal for libnfc's\n"
           "                    pn532_uart driver; print its path (and write it to FILE)\n"
           "  --list-cards      the card kinds, one a line: name, a tab, what it is\n"
           "  --help            this text\n"
           "  --version         the version\n";
}

std::variant<VreaderOptions, std::string> ParseOptions(const std::vector<std::string>& args) {
    VreaderOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--list-cards") {
            options.listCards = true;
            continue;
        }
        if (arg == "--no-vendor") {
            options.vendorCommands = false;
            continue;
        }
        if (arg == "--pty" || arg.rfind("--pty=", 0) == 0) {
            options.pty = true;
            options.ptyPathFile = arg.size() > 6 ? arg.substr(6) : std::string{};
            continue;
        }
        const bool takesValue = arg == "--card" || arg == "--uid" || arg == "--host" || arg == "--port" ||
                                arg == "--latency-ms" || arg == "--hostile-after" || arg == "--seed" ||
                                arg == "--leave-after-frames" || arg == "--profile";
        if (!takesValue) {
            return "unknown option '" + arg + "'";
        }
        if (i + 1 == args.size()) {
            return arg + " needs a value";
        }
        const std::string& value = args[++i];
        if (arg == "--card") {
            const auto kind = sim::ParseCardKind(value);
            if (!kind) {
                return "--card: unknown card '" + value + "' (choose " + card::CardKindChoices() + ")";
            }
            options.card = *kind;
        } else if (arg == "--uid") {
            const auto uid = ParseHexBytes(value);
            if (!uid || (uid->size() != 4 && uid->size() != 7 && uid->size() != 10)) {
                return "--uid: '" + value + "' is not 4, 7 or 10 bytes of hex";
            }
            if (!sim::ValidUid(*uid)) {
                return "--uid: '" + value + "' begins a cascade level with the cascade tag 88, which no UID does";
            }
            options.uid = *uid;
        } else if (arg == "--profile") {
            if (!FindProfile(value)) {
                return "--profile: '" + value + "' is not one of " + ProfileNames();
            }
            options.profile = value;
        } else if (arg == "--host") {
            options.host = value;
        } else if (arg == "--port") {
            const auto port = ParseNumber(value, 1, 65535);
            if (!port) {
                return "--port: '" + value + "' is not a port number";
            }
            options.port = static_cast<uint16_t>(*port);
        } else if (arg == "--seed") {
            const auto seed = ParseNumber(value, 0, 4294967295L);
            if (!seed) {
                return "--seed: '" + value + "' is not a whole number from 0 to 4294967295";
            }
            options.seed = static_cast<uint32_t>(*seed);
        } else if (arg == "--leave-after-frames") {
            const auto frames = ParseNumber(value, 0, 1000000);
            if (!frames) {
                return "--leave-after-frames: '" + value + "' is not a whole number from 0 to 1000000";
            }
            options.leaveAfterFrames = static_cast<int>(*frames);
        } else if (arg == "--hostile-after") {
            const auto honest = ParseNumber(value, 0, 1000000);
            if (!honest) {
                return "--hostile-after: '" + value + "' is not a whole number from 0 to 1000000";
            }
            options.hostileAfter = static_cast<int>(*honest);
        } else {
            const auto latency = ParseNumber(value, 0, 10000);
            if (!latency) {
                return "--latency-ms: '" + value + "' is not a whole number from 0 to 10000";
            }
            options.latencyMs = static_cast<int>(*latency);
        }
    }
    if (!options.vendorCommands && options.profile != DefaultProfile().name) {
        return "--no-vendor: only the " + DefaultProfile().name + " profile has a vendor set to leave out";
    }
    if (options.pty && options.profile != DefaultProfile().name) {
        return "--profile: the PN532 on a pseudo-terminal has no PC/SC profile";
    }
    if (options.card == sim::CardKind{"none"} && !options.uid.empty()) {
        return "--uid: an empty reader has no card to give it to";
    }
    if (const auto* kind = card::FindCardKind(options.card.Name());
        kind != nullptr && !options.uid.empty() && !card::KindTakesUidLength(*kind, options.uid.size())) {
        return "--uid: a card of kind " + std::string(kind->name) + " cannot have a " +
               std::to_string(options.uid.size()) + "-byte UID";
    }
    return options;
}

}  // namespace vreader
