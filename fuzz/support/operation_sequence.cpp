// SPDX-License-Identifier: Apache-2.0
#include "fuzz/support/operation_sequence.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "card/little_endian.h"
#include "fuzz/support/exact_buffer.h"
#include "fuzz/support/fuzz_check.h"
#include "reader/status_names.h"

namespace fuzz {

namespace {

ReaderStatus Known(ReaderStatus status) {
    FUZZ_CHECK(reader::IsKnownStatus(status), "status in the table");
    return status;
}

// One operation's run: the reader, the input, and what the input does to
// the caller's pointers. When the flags byte's top bit is set its low bits
// make pointer arguments null, one bit each; a call given a null pointer must
// answer BAD_ARGUMENT, whatever else is wrong.
class Call {
public:
    Call(reader::ReaderApi& reader, FuzzInput& input, const SequenceOptions& options)
        : r(reader),
          in(input),
          honest(options.honestCard),
          statusWords(options.honestCard && options.statusWords),
          nullFirst_(options.nullRefusedFirst),
          flags_(input.Byte()) {}

    template <typename T>
    T* Maybe(T* pointer) {
        const bool null = (flags_ & 0x80) != 0 && (flags_ >> next_++ & 1) != 0;
        anyNull_ = anyNull_ || null;
        return null ? nullptr : pointer;
    }
    ReaderStatus Checked(ReaderStatus status) const {
        const bool nullAccepted = anyNull_ && (nullFirst_ ? status != BRISKOLT_BAD_ARGUMENT : status == BRISKOLT_OK);
        if (!reader::IsKnownStatus(status) || nullAccepted) {
            std::fprintf(stderr, "%s answered %d%s\n", name, static_cast<int>(status),
                         anyNull_ ? " to a null pointer" : "");
        }
        Known(status);
        FUZZ_CHECK(!nullAccepted, "a null pointer is refused (first, where the library promises so)");
        return status;
    }
    // An input buffer of the declared size, filled by the fuzzer.
    ExactBuffer<uint8_t> Input(size_t size) {
        ExactBuffer<uint8_t> buffer(size);
        in.Fill(buffer.get(), size);
        return buffer;
    }

    reader::ReaderApi& r;
    FuzzInput& in;
    const bool honest;
    const bool statusWords;  // every answer to an APDU ends with SW1 SW2
    const char* name = "";

private:
    bool nullFirst_;
    uint8_t flags_;
    int next_ = 0;
    bool anyNull_ = false;
};

void CheckTerminated(const ExactBuffer<char>& text, const char* what) {
    FUZZ_CHECK(memchr(text.get(), '\0', text.size()) != nullptr, what);
}

// The value a block holds, when it can be read.
bool ReadValue(reader::ReaderApi& r, int32_t block, int32_t& value) {
    ExactBuffer<uint8_t> out(BRISKOLT_VALUE_SIZE);
    if (Known(r.MifareReadValue(block, out.get())) != BRISKOLT_OK) return false;
    value = card::ReadInt32Le(out.get());
    return true;
}

// Increment and decrement: a negative amount is refused by the library,
// whatever the card; and on an honest card a value moves only the way the
// command says, by exactly the amount.
void ValueCommand(Call& call, bool increment) {
    const int32_t block = call.in.Int32();
    const auto operand = call.Input(BRISKOLT_BLOCK_SIZE);
    int32_t before = 0;
    const bool known = call.honest && ReadValue(call.r, block, before);
    const uint8_t* data = call.Maybe(operand.get());
    const ReaderStatus status =
        call.Checked(increment ? call.r.MifareIncrement(block, data) : call.r.MifareDecrement(block, data));
    const int32_t amount = card::ReadInt32Le(operand.get());
    if (data != nullptr && amount < 0) {
        FUZZ_CHECK(status == BRISKOLT_BAD_ARGUMENT, "a negative amount is refused");
    }
    int32_t after = 0;
    if (known && ReadValue(call.r, block, after)) {
        const int64_t expected = status != BRISKOLT_OK ? before
                                 : increment           ? int64_t{before} + amount
                                                       : int64_t{before} - amount;
        FUZZ_CHECK(after == expected, "the value moves by the amount, the command's way, or not at all");
    }
}

void CheckUidAnswer(const ExactBuffer<uint8_t>& uid, uint8_t length) {
    FUZZ_CHECK(length <= uid.size(), "UID length within its buffer");
    for (size_t i = length; i < uid.size(); ++i) {
        FUZZ_CHECK(uid.get()[i] == 0xA5, "nothing written past the UID");
    }
}

// One handler per operation, named after it; the table below is made from
// the one list, so an operation without a handler does not link.
struct Operations {
#define FUZZ_DECLARE_HANDLER(name, params, args) static void name(Call& call);
    BRISKOLT_OPERATIONS(FUZZ_DECLARE_HANDLER)
#undef FUZZ_DECLARE_HANDLER
};

void Operations::GetFirmwareVersion(Call& call) {
    ExactBuffer<char> version(BRISKOLT_VERSION_SIZE);
    if (call.Checked(call.r.GetFirmwareVersion(call.Maybe(version.get()))) == BRISKOLT_OK) {
        CheckTerminated(version, "firmware version terminated");
    }
}

void Operations::MifareSelect(Call& call) {
    ExactBuffer<uint8_t> uid(BRISKOLT_MIFARE_UID_SIZE);
    uint8_t length = 0xEE;
    if (call.Checked(call.r.MifareSelect(call.Maybe(uid.get()), call.Maybe(&length))) == BRISKOLT_OK) {
        CheckUidAnswer(uid, length);
    }
}

void Operations::MifareLogin(Call& call) {
    const uint8_t sector = call.in.Byte();
    const uint8_t keyType = call.in.Bool() ? call.in.Byte()
                            : call.in.Bool() ? BRISKOLT_KEY_TYPE_A
                                             : BRISKOLT_KEY_TYPE_B;
    const auto key = call.Input(BRISKOLT_KEY_SIZE);
    call.Checked(call.r.MifareLogin(sector, keyType, call.Maybe(key.get())));
}

void Operations::MifareReadBlock(Call& call) {
    const uint8_t block = call.in.Byte();
    ExactBuffer<uint8_t> data(BRISKOLT_READ_BLOCK_SIZE);
    call.Checked(call.r.MifareReadBlock(block, call.Maybe(data.get())));
}

void Operations::MifareReadValue(Call& call) {
    const int32_t block = call.in.Int32();
    ExactBuffer<uint8_t> value(BRISKOLT_VALUE_SIZE);
    call.Checked(call.r.MifareReadValue(block, call.Maybe(value.get())));
}

void Operations::MifareWriteValue(Call& call) {
    const int32_t block = call.in.Int32();
    const auto data = call.Input(BRISKOLT_BLOCK_SIZE);
    call.Checked(call.r.MifareWriteValue(block, call.Maybe(data.get())));
}

void Operations::MifareIncrement(Call& call) { ValueCommand(call, true); }
void Operations::MifareDecrement(Call& call) { ValueCommand(call, false); }

void Operations::MifareChangeKey(Call& call) {
    const int32_t sector = call.in.Int32();
    const auto key = call.Input(BRISKOLT_KEY_SIZE);
    call.Checked(call.r.MifareChangeKey(sector, call.Maybe(key.get())));
}

void Operations::MifareHalt(Call& call) { call.Checked(call.r.MifareHalt()); }

void Operations::MifareRequest(Call& call) {
    ExactBuffer<uint8_t> atq(BRISKOLT_ATQ_SIZE);
    call.Checked(call.r.MifareRequest(call.Maybe(atq.get())));
}

void Operations::ReaderBeep(Call& call) { call.Checked(call.r.ReaderBeep(call.in.Int32())); }

void Operations::ReaderBeepRepeat(Call& call) {
    const uint8_t count = call.in.Byte();
    const int32_t onMs = call.in.Int32();
    call.Checked(call.r.ReaderBeepRepeat(count, onMs, call.in.Int32()));
}

void Operations::ProGetAts(Call& call) {
    ExactBuffer<uint8_t> ats(BRISKOLT_ATS_SIZE);
    uint8_t length = 0;
    if (call.Checked(call.r.ProGetAts(call.Maybe(ats.get()), call.Maybe(&length))) == BRISKOLT_OK && call.honest) {
        FUZZ_CHECK(length >= 1 && ats[0] == length, "the ATS starts with its length byte");
    }
}

void Operations::ProDeselect(Call& call) { call.Checked(call.r.ProDeselect()); }

void Operations::ProExchange(Call& call) {
    const int32_t commandLength = call.in.Bool() ? call.in.Byte() % (BRISKOLT_COMMAND_SIZE + 1) : call.in.Int32();
    const auto command = call.Input(BRISKOLT_COMMAND_SIZE);
    ExactBuffer<uint8_t> response(BRISKOLT_RESPONSE_SIZE);
    uint8_t length = 0;
    const ReaderStatus status = call.Checked(call.r.ProExchange(call.Maybe(command.get()), commandLength,
                                                                call.Maybe(response.get()), call.Maybe(&length)));
    if (status == BRISKOLT_OK && call.statusWords) {
        FUZZ_CHECK(length >= 2, "an answer carries SW1 SW2");
    }
}

void Operations::ProExchangeHex(Call& call) {
    const std::string text = call.in.Text(1200);
    ExactBuffer<char> command(text.size() + 1);
    std::memcpy(command.get(), text.c_str(), text.size() + 1);
    ExactBuffer<char> response(BRISKOLT_HEX_RESPONSE_SIZE);
    char* out = call.Maybe(response.get());
    const ReaderStatus status = call.Checked(call.r.ProExchangeHex(call.Maybe(command.get()), out));
    if (out == nullptr) return;
    CheckTerminated(response, "the hex answer is always terminated");
    const size_t length = strnlen(response.get(), response.size());
    if (status != BRISKOLT_OK) {
        FUZZ_CHECK(length == 0, "empty on failure");
        return;
    }
    FUZZ_CHECK(length % 2 == 0, "whole bytes");
    FUZZ_CHECK(!call.statusWords || length >= 4, "SW1 SW2 in every answer");
    for (size_t i = 0; i < length; ++i) {
        const char c = response[i];
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "upper-case hex digits only");
    }
}

void Operations::EepromWrite(Call& call) {
    const uint16_t address = call.in.Uint16();
    const int32_t length = call.in.Int32();
    // The caller's buffer holds length bytes. Longer lengths all end beyond
    // the 1024-byte EEPROM, so they must be refused before a byte is read:
    // a 4096-byte buffer stands in for them.
    constexpr int32_t kLongest = 4096;
    const auto data = call.Input(static_cast<size_t>(length < 0 ? 0 : std::min(length, kLongest)));
    call.Checked(call.r.EepromWrite(address, length, call.Maybe(data.get())));
}

void Operations::EepromRead(Call& call) {
    const uint16_t address = call.in.Uint16();
    const uint8_t length = call.in.Byte();
    ExactBuffer<uint8_t> data(BRISKOLT_EEPROM_READ_SIZE);
    call.Checked(call.r.EepromRead(address, length, call.Maybe(data.get())));
}

void Operations::ReaderPowerUp(Call& call) { call.Checked(call.r.ReaderPowerUp()); }
void Operations::ReaderPowerDown(Call& call) { call.Checked(call.r.ReaderPowerDown()); }

void Operations::ReaderSetLed(Call& call) {
    const uint8_t on = call.in.Byte();
    call.Checked(call.r.ReaderSetLed(on, call.in.Int32()));
}

void Operations::CardSelect(Call& call) {
    ExactBuffer<uint8_t> uid(BRISKOLT_CARD_UID_SIZE);
    uint8_t sak = 0;
    uint8_t length = 0xEE;
    if (call.Checked(call.r.CardSelect(call.Maybe(uid.get()), call.Maybe(&sak), call.Maybe(&length))) ==
        BRISKOLT_OK) {
        CheckUidAnswer(uid, length);
    }
}

void Operations::CardRead(Call& call) {
    const int32_t block = call.in.Int32();
    ExactBuffer<uint8_t> data(BRISKOLT_CARD_READ_SIZE);
    uint8_t length = 0xEE;
    if (call.Checked(call.r.CardRead(block, call.Maybe(data.get()), call.Maybe(&length))) == BRISKOLT_OK) {
        FUZZ_CHECK(length <= data.size(), "read length within its buffer");
    }
}

void Operations::CardWrite(Call& call) {
    const int32_t block = call.in.Int32();
    const int32_t count = call.in.Bool() ? call.in.Int32() : 16;
    const auto data = call.Input(BRISKOLT_BLOCK_SIZE);
    call.Checked(call.r.CardWrite(block, call.Maybe(data.get()), count));
}

struct Handler {
    const char* name;
    void (*run)(Call&);
};
constexpr Handler kHandlers[] = {
#define FUZZ_HANDLER_ENTRY(name, params, args) {#name, &Operations::name},
    BRISKOLT_OPERATIONS(FUZZ_HANDLER_ENTRY)
#undef FUZZ_HANDLER_ENTRY
};

}  // namespace

void RunOperationSequence(reader::ReaderApi& reader, FuzzInput& input, const SequenceOptions& options) {
    for (int i = 0; i < options.maxOperations && !input.Empty(); ++i) {
        const Handler& handler = kHandlers[input.Byte() % std::size(kHandlers)];
        Call call(reader, input, options);
        call.name = handler.name;
        handler.run(call);
    }
}

}  // namespace fuzz
