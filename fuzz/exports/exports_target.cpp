// The simulated library through its 25 exported functions: each input picks a
// card, then runs a sequence of operations with arguments of its choosing.
// Every buffer is allocated at exactly the size reader_library.h declares
// (AddressSanitizer sees one byte too many), and every answer is checked
// against the header's promises: a status from the table, reported lengths
// within their buffers, texts terminated. A few promises of the simulator's
// own README are checked too (value arithmetic, the hex answer).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <string>

#include "exact_buffer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "process_simulator.h"
#include "reader_library.h"
#include "status_names.h"

namespace {

using fuzz::ExactBuffer;
using fuzz::FuzzInput;

constexpr int kMaxOperations = 64;

ReaderStatus Checked(ReaderStatus status) {
    FUZZ_CHECK(reader::IsKnownStatus(status), "status in the table");
    return status;
}

// What one input may do to the caller's pointers: when the flags byte's top
// bit is set, its low bits make pointer arguments null, one bit each. A call
// given a null pointer must answer BAD_ARGUMENT, whatever else is wrong.
class Call {
public:
    explicit Call(FuzzInput& input) : flags_(input.Byte()) {}

    template <typename T>
    T* Maybe(T* pointer) {
        const bool null = (flags_ & 0x80) != 0 && (flags_ >> next_++ & 1) != 0;
        anyNull_ = anyNull_ || null;
        return null ? nullptr : pointer;
    }
    ReaderStatus Checked(ReaderStatus status) const {
        ::Checked(status);
        FUZZ_CHECK(!anyNull_ || status == BRISKOLT_BAD_ARGUMENT, "a null pointer is refused first");
        return status;
    }

private:
    uint8_t flags_;
    int next_ = 0;
    bool anyNull_ = false;
};

// An input buffer of the declared size, filled by the fuzzer.
ExactBuffer<uint8_t> Input(FuzzInput& input, size_t size) {
    ExactBuffer<uint8_t> buffer(size);
    input.Fill(buffer.get(), size);
    return buffer;
}

void CheckTerminated(const ExactBuffer<char>& text, const char* what) {
    FUZZ_CHECK(memchr(text.get(), '\0', text.size()) != nullptr, what);
}

int32_t ReadLe32(const uint8_t* bytes) {
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The value a block holds, when it can be read.
bool ReadValue(int32_t block, int32_t& value) {
    ExactBuffer<uint8_t> out(BRISKOLT_VALUE_SIZE);
    if (Checked(::MifareReadValue(block, out.get())) != BRISKOLT_OK) return false;
    value = ReadLe32(out.get());
    return true;
}

// Increment and decrement: the amount is a magnitude, and a value moves only
// the way the command says, by exactly the amount.
void ValueCommand(FuzzInput& input, bool increment) {
    Call call(input);
    const int32_t block = input.Int32();
    const auto operand = Input(input, BRISKOLT_BLOCK_SIZE);
    int32_t before = 0;
    const bool known = ReadValue(block, before);
    const uint8_t* data = call.Maybe(operand.get());
    const ReaderStatus status =
        call.Checked(increment ? ::MifareIncrement(block, data) : ::MifareDecrement(block, data));
    const int32_t amount = ReadLe32(operand.get());
    if (data != nullptr && amount < 0) {
        FUZZ_CHECK(status == BRISKOLT_BAD_ARGUMENT, "a negative amount is refused");
    }
    int32_t after = 0;
    if (known && ReadValue(block, after)) {
        const int64_t expected = status != BRISKOLT_OK ? before
                                 : increment           ? int64_t{before} + amount
                                                       : int64_t{before} - amount;
        FUZZ_CHECK(after == expected, "the value moves by the amount, the command's way, or not at all");
    }
}

// One handler per operation, named after it; the table below is made from
// the one list, so an operation without a handler does not link.
struct Operations {
#define FUZZ_DECLARE_HANDLER(name, params, args) static void name(FuzzInput& input);
    BRISKOLT_OPERATIONS(FUZZ_DECLARE_HANDLER)
#undef FUZZ_DECLARE_HANDLER
};

void Operations::GetFirmwareVersion(FuzzInput& input) {
    Call call(input);
    ExactBuffer<char> version(BRISKOLT_VERSION_SIZE);
    if (call.Checked(::GetFirmwareVersion(call.Maybe(version.get()))) == BRISKOLT_OK) {
        CheckTerminated(version, "firmware version terminated");
    }
}

void Operations::MifareSelect(FuzzInput& input) {
    Call call(input);
    ExactBuffer<uint8_t> uid(BRISKOLT_MIFARE_UID_SIZE);
    uint8_t length = 0xEE;
    if (call.Checked(::MifareSelect(call.Maybe(uid.get()), call.Maybe(&length))) == BRISKOLT_OK) {
        FUZZ_CHECK(length <= uid.size(), "UID length within its buffer");
        for (size_t i = length; i < uid.size(); ++i) FUZZ_CHECK(uid[i] == 0xA5, "nothing written past the UID");
    }
}

void Operations::MifareLogin(FuzzInput& input) {
    Call call(input);
    const uint8_t sector = input.Byte();
    const uint8_t keyType = input.Bool() ? input.Byte() : (input.Bool() ? BRISKOLT_KEY_TYPE_A : BRISKOLT_KEY_TYPE_B);
    const auto key = Input(input, BRISKOLT_KEY_SIZE);
    call.Checked(::MifareLogin(sector, keyType, call.Maybe(key.get())));
}

void Operations::MifareReadBlock(FuzzInput& input) {
    Call call(input);
    const uint8_t block = input.Byte();
    ExactBuffer<uint8_t> data(BRISKOLT_READ_BLOCK_SIZE);
    call.Checked(::MifareReadBlock(block, call.Maybe(data.get())));
}

void Operations::MifareReadValue(FuzzInput& input) {
    Call call(input);
    const int32_t block = input.Int32();
    ExactBuffer<uint8_t> value(BRISKOLT_VALUE_SIZE);
    call.Checked(::MifareReadValue(block, call.Maybe(value.get())));
}

void Operations::MifareWriteValue(FuzzInput& input) {
    Call call(input);
    const int32_t block = input.Int32();
    const auto data = Input(input, BRISKOLT_BLOCK_SIZE);
    call.Checked(::MifareWriteValue(block, call.Maybe(data.get())));
}

void Operations::MifareIncrement(FuzzInput& input) { ValueCommand(input, true); }
void Operations::MifareDecrement(FuzzInput& input) { ValueCommand(input, false); }

void Operations::MifareChangeKey(FuzzInput& input) {
    Call call(input);
    const int32_t sector = input.Int32();
    const auto key = Input(input, BRISKOLT_KEY_SIZE);
    call.Checked(::MifareChangeKey(sector, call.Maybe(key.get())));
}

void Operations::MifareHalt(FuzzInput&) { Checked(::MifareHalt()); }

void Operations::MifareRequest(FuzzInput& input) {
    Call call(input);
    ExactBuffer<uint8_t> atq(BRISKOLT_ATQ_SIZE);
    call.Checked(::MifareRequest(call.Maybe(atq.get())));
}

void Operations::ReaderBeep(FuzzInput& input) { Checked(::ReaderBeep(input.Int32())); }

void Operations::ReaderBeepRepeat(FuzzInput& input) {
    const uint8_t count = input.Byte();
    const int32_t onMs = input.Int32();
    Checked(::ReaderBeepRepeat(count, onMs, input.Int32()));
}

void Operations::ProGetAts(FuzzInput& input) {
    Call call(input);
    ExactBuffer<uint8_t> ats(BRISKOLT_ATS_SIZE);
    uint8_t length = 0;
    if (call.Checked(::ProGetAts(call.Maybe(ats.get()), call.Maybe(&length))) == BRISKOLT_OK) {
        FUZZ_CHECK(length >= 1 && ats[0] == length, "the ATS starts with its length byte");
    }
}

void Operations::ProDeselect(FuzzInput&) { Checked(::ProDeselect()); }

void Operations::ProExchange(FuzzInput& input) {
    Call call(input);
    const int32_t commandLength = input.Bool() ? input.Byte() % (BRISKOLT_COMMAND_SIZE + 1) : input.Int32();
    const auto command = Input(input, BRISKOLT_COMMAND_SIZE);
    ExactBuffer<uint8_t> response(BRISKOLT_RESPONSE_SIZE);
    uint8_t length = 0;
    const ReaderStatus status =
        call.Checked(::ProExchange(call.Maybe(command.get()), commandLength, call.Maybe(response.get()), call.Maybe(&length)));
    if (status == BRISKOLT_OK) {
        FUZZ_CHECK(length >= 2, "an answer carries SW1 SW2");
    }
}

void Operations::ProExchangeHex(FuzzInput& input) {
    Call call(input);
    const std::string text = input.Text(1200);
    ExactBuffer<char> command(text.size() + 1);
    std::memcpy(command.get(), text.c_str(), text.size() + 1);
    ExactBuffer<char> response(BRISKOLT_HEX_RESPONSE_SIZE);
    char* out = call.Maybe(response.get());
    const ReaderStatus status = call.Checked(::ProExchangeHex(call.Maybe(command.get()), out));
    if (out == nullptr) return;
    CheckTerminated(response, "the hex answer is always terminated");
    const size_t length = strnlen(response.get(), response.size());
    if (status != BRISKOLT_OK) {
        FUZZ_CHECK(length == 0, "empty on failure");
        return;
    }
    FUZZ_CHECK(length >= 4 && length % 2 == 0, "whole bytes, SW1 SW2 included");
    for (size_t i = 0; i < length; ++i) {
        const char c = response[i];
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "upper-case hex digits only");
    }
}

void Operations::EepromWrite(FuzzInput& input) {
    Call call(input);
    const uint16_t address = input.Uint16();
    const int32_t length = input.Int32();
    // The caller's buffer holds length bytes. Longer lengths all end beyond
    // the 1024-byte EEPROM, so they must be refused before a byte is read:
    // a 4096-byte buffer stands in for them.
    constexpr int32_t kLongest = 4096;
    const auto data = Input(input, static_cast<size_t>(length < 0 ? 0 : std::min(length, kLongest)));
    call.Checked(::EepromWrite(address, length, call.Maybe(data.get())));
}

void Operations::EepromRead(FuzzInput& input) {
    Call call(input);
    const uint16_t address = input.Uint16();
    const uint8_t length = input.Byte();
    ExactBuffer<uint8_t> data(BRISKOLT_EEPROM_READ_SIZE);
    call.Checked(::EepromRead(address, length, call.Maybe(data.get())));
}

void Operations::ReaderPowerUp(FuzzInput&) { Checked(::ReaderPowerUp()); }
void Operations::ReaderPowerDown(FuzzInput&) { Checked(::ReaderPowerDown()); }

void Operations::ReaderSetLed(FuzzInput& input) {
    const uint8_t on = input.Byte();
    Checked(::ReaderSetLed(on, input.Int32()));
}

void Operations::CardSelect(FuzzInput& input) {
    Call call(input);
    ExactBuffer<uint8_t> uid(BRISKOLT_CARD_UID_SIZE);
    uint8_t sak = 0;
    uint8_t length = 0xEE;
    if (call.Checked(::CardSelect(call.Maybe(uid.get()), call.Maybe(&sak), call.Maybe(&length))) == BRISKOLT_OK) {
        FUZZ_CHECK(length <= uid.size(), "UID length within its buffer");
        for (size_t i = length; i < uid.size(); ++i) FUZZ_CHECK(uid[i] == 0xA5, "nothing written past the UID");
    }
}

void Operations::CardRead(FuzzInput& input) {
    Call call(input);
    const int32_t block = input.Int32();
    ExactBuffer<uint8_t> data(BRISKOLT_CARD_READ_SIZE);
    uint8_t length = 0xEE;
    if (call.Checked(::CardRead(block, call.Maybe(data.get()), call.Maybe(&length))) == BRISKOLT_OK) {
        FUZZ_CHECK(length <= data.size(), "read length within its buffer");
    }
}

void Operations::CardWrite(FuzzInput& input) {
    Call call(input);
    const int32_t block = input.Int32();
    const int32_t count = input.Bool() ? input.Int32() : 16;
    const auto data = Input(input, BRISKOLT_BLOCK_SIZE);
    call.Checked(::CardWrite(block, call.Maybe(data.get()), count));
}

using Handler = void (*)(FuzzInput&);
constexpr Handler kHandlers[] = {
#define FUZZ_HANDLER_ENTRY(name, params, args) &Operations::name,
    BRISKOLT_OPERATIONS(FUZZ_HANDLER_ENTRY)
#undef FUZZ_HANDLER_ENTRY
};
constexpr size_t kOperationCount = std::size(kHandlers);

// Card kinds, in the order of sim::CardKind.
constexpr sim::CardKind kKinds[] = {sim::CardKind::Classic1K, sim::CardKind::Classic4K, sim::CardKind::Ultralight,
                                    sim::CardKind::Dual, sim::CardKind::None};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    sim::ResetProcessSimulator(sim::SimConfig{kKinds[input.Byte() % std::size(kKinds)], {}});
    for (int i = 0; i < kMaxOperations && !input.Empty(); ++i) {
        kHandlers[input.Byte() % kOperationCount](input);
    }
    return 0;
}
