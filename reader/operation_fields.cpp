// SPDX-License-Identifier: Apache-2.0
#include "reader/operation_fields.h"

#include <array>
#include <limits>

namespace reader {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

constexpr FieldShape Int32(std::string_view name) { return {name, FieldKind::kNumber, kInt32Min, kInt32Max}; }
constexpr FieldShape Byte(std::string_view name) { return {name, FieldKind::kNumber, 0, 255}; }
constexpr FieldShape HexByte(std::string_view name) { return {name, FieldKind::kHexByte, 0, 255}; }
constexpr FieldShape Key() {
    return {"key", FieldKind::kKey, 0, 0, BRISKOLT_KEY_SIZE, ByteCount::kFixed, 0, false, true};
}
constexpr FieldShape Fixed(std::string_view name, std::size_t size, bool valueNote = false, bool nullable = false) {
    return {name, FieldKind::kBytes, 0, 0, size, ByteCount::kFixed, 0, valueNote, nullable};
}
constexpr FieldShape Reported(std::string_view name, std::size_t capacity, std::size_t lengthField) {
    return {name, FieldKind::kBytes, 0, 0, capacity, ByteCount::kReportedLength, lengthField};
}
constexpr FieldShape Length(std::string_view name, std::size_t capacity) {
    return {name, FieldKind::kLength, 0, 255, capacity, ByteCount::kAny, 0, false, false, capacity};
}
constexpr FieldShape Text(std::string_view name, std::size_t capacity, bool nullable = false) {
    return {name, FieldKind::kText, 0, 0, capacity, ByteCount::kAny, 0, false, nullable};
}

constexpr std::array<FieldShape, 0> kNone{};

constexpr std::array kVersionOut{Text("version", BRISKOLT_VERSION_SIZE)};
constexpr std::array kMifareSelectOut{Reported("uid", BRISKOLT_MIFARE_UID_SIZE, 1),
                                      Length("uidLength", BRISKOLT_MIFARE_UID_SIZE)};
constexpr std::array kLoginIn{Byte("sector"), HexByte("keyType"), Key()};
constexpr std::array kByteBlockIn{Byte("block")};
constexpr std::array kBlockIn{Int32("block")};
constexpr std::array kReadBlockOut{Fixed("data", BRISKOLT_BLOCK_SIZE)};
constexpr std::array kReadValueOut{Fixed("value", 4, true)};
constexpr std::array kValueCommandIn{Int32("block"), Fixed("data", BRISKOLT_BLOCK_SIZE, true, true)};
constexpr std::array kChangeKeyIn{Int32("sector"), Key()};
constexpr std::array kRequestOut{Fixed("atq", BRISKOLT_ATQ_SIZE)};
constexpr std::array kBeepIn{Int32("durationMs")};
constexpr std::array kBeepRepeatIn{Byte("count"), Int32("onMs"), Int32("offMs")};
constexpr std::array kAtsOut{Reported("ats", BRISKOLT_ATS_SIZE, 1), Length("atsLength", BRISKOLT_ATS_SIZE)};
constexpr std::array kExchangeIn{
    FieldShape{"command", FieldKind::kBytes, 0, 0, BRISKOLT_COMMAND_SIZE, ByteCount::kInputLength, 1, false, true},
    FieldShape{"commandLength", FieldKind::kNumber, kInt32Min, kInt32Max, 0, ByteCount::kAny, 0, false, false, 0,
              BRISKOLT_COMMAND_SIZE}};
constexpr std::array kExchangeOut{Reported("response", BRISKOLT_RESPONSE_SIZE, 1),
                                  Length("responseLength", BRISKOLT_RESPONSE_SIZE)};
constexpr std::array kExchangeHexIn{Text("command", 0, true)};
constexpr std::array kExchangeHexOut{Text("response", BRISKOLT_HEX_RESPONSE_SIZE)};
// No library reads more of one write's data than the EEPROM holds.
constexpr std::size_t kEepromSize = BRISKOLT_EEPROM_SIZE;
constexpr std::array kEepromWriteIn{
    FieldShape{"address", FieldKind::kNumber, 0, 65535}, Int32("length"),
    FieldShape{"data", FieldKind::kBytes, 0, 0, kEepromSize, ByteCount::kInputLength, 1, false, true}};
constexpr std::array kEepromReadIn{FieldShape{"address", FieldKind::kNumber, 0, 65535},
                                   FieldShape{"length", FieldKind::kNumber, 0, 255, 0, ByteCount::kAny, 0, false, false,
                                             BRISKOLT_EEPROM_READ_SIZE}};
constexpr std::array kEepromReadOut{
    FieldShape{"data", FieldKind::kBytes, 0, 0, BRISKOLT_EEPROM_READ_SIZE, ByteCount::kInputLength, 1}};
constexpr std::array kLedIn{Byte("on"), Int32("value")};
constexpr std::array kCardSelectOut{Reported("uid", BRISKOLT_CARD_UID_SIZE, 2), HexByte("sak"),
                                    Length("uidLength", BRISKOLT_CARD_UID_SIZE)};
constexpr std::array kCardReadOut{Reported("data", BRISKOLT_CARD_READ_SIZE, 1),
                                  Length("length", BRISKOLT_CARD_READ_SIZE)};
constexpr std::array kCardWriteIn{
    Int32("block"),
    FieldShape{"data", FieldKind::kBytes, 0, 0, BRISKOLT_BLOCK_SIZE, ByteCount::kInputLength, 2, false, true, 0, 0,
               true},
    FieldShape{"count", FieldKind::kNumber, kInt32Min, kInt32Max, 0, ByteCount::kAny, 0, false, false,
              BRISKOLT_BLOCK_SIZE}};

// In the order of BRISKOLT_OPERATIONS (checked below).
constexpr std::array<OperationSignature, kOperationCount> kSignatures{{
    {"GetFirmwareVersion", kNone, kVersionOut},
    {"MifareSelect", kNone, kMifareSelectOut},
    {"MifareLogin", kLoginIn, kNone},
    {"MifareReadBlock", kByteBlockIn, kReadBlockOut},
    {"MifareReadValue", kBlockIn, kReadValueOut},
    {"MifareWriteValue", kValueCommandIn, kNone},
    {"MifareIncrement", kValueCommandIn, kNone},
    {"MifareDecrement", kValueCommandIn, kNone},
    {"MifareChangeKey", kChangeKeyIn, kNone},
    {"MifareHalt", kNone, kNone},
    {"MifareRequest", kNone, kRequestOut},
    {"ReaderBeep", kBeepIn, kNone},
    {"ReaderBeepRepeat", kBeepRepeatIn, kNone},
    {"ProGetAts", kNone, kAtsOut},
    {"ProDeselect", kNone, kNone},
    {"ProExchange", kExchangeIn, kExchangeOut},
    {"ProExchangeHex", kExchangeHexIn, kExchangeHexOut},
    {"EepromWrite", kEepromWriteIn, kNone},
    {"EepromRead", kEepromReadIn, kEepromReadOut},
    {"ReaderPowerUp", kNone, kNone},
    {"ReaderPowerDown", kNone, kNone},
    {"ReaderSetLed", kLedIn, kNone},
    {"CardSelect", kNone, kCardSelectOut},
    {"CardRead", kBlockIn, kCardReadOut},
    {"CardWrite", kCardWriteIn, kNone},
}};

// A row left out or out of place stops the build.
constexpr bool RowsFollowTheInterface() {
    constexpr std::string_view kNames[] = {
#define TELVORIN_OPERATION_NAME(name, params, args) #name,
        BRISKOLT_OPERATIONS(TELVORIN_OPERATION_NAME)
#undef TELVORIN_OPERATION_NAME
    };
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        if (kSignatures[i].name != kNames[i]) return false;
    }
    return true;
}
static_assert(RowsFollowTheInterface(), "kSignatures needs one row per operation, in the order of BRISKOLT_OPERATIONS");

}  // namespace

const OperationSignature& SignatureOf(Operation operation) { return kSignatures[static_cast<std::size_t>(operation)]; }

std::optional<Operation> FindOperation(std::string_view name) {
    for (std::size_t i = 0; i < kSignatures.size(); ++i) {
        if (kSignatures[i].name == name) return static_cast<Operation>(i);
    }
    return std::nullopt;
}

}  // namespace reader
