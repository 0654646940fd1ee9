// The reader library over libnfc: ISO/IEC 14443-3 and MIFARE commands sent
// to the card through a PN53x chip, exactly as the operations name them
// (REQA, anticollision and select, HLTA, AUTH, READ, WRITE, INCREMENT,
// DECREMENT, TRANSFER, RATS, ISO/IEC 14443-4 exchanges), the RF field for
// the power operations, and the chip's name for the firmware version. The
// reader has no buzzer, LED or EEPROM: NOT_SUPPORTED.
//
// Arguments are checked first; everything that touches the card state or the
// device runs as one task of the device link, which bounds it.
#pragma once

#include <span>
#include <string>

#include "nfc/air_commands.h"
#include "nfc/card_in_field.h"
#include "nfc/device_link.h"
#include "reader/unsupported_reader.h"

namespace nfc_reader {

class NfcReader final : public reader::UnsupportedReader {
public:
    // connstring empty: libnfc's default device.
    explicit NfcReader(std::string connstring);

    ReaderStatus GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) override;
    ReaderStatus MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) override;
    ReaderStatus CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) override;
    ReaderStatus MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) override;
    ReaderStatus MifareHalt() override;
    ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) override;
    ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) override;
    ReaderStatus CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) override;
    ReaderStatus CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) override;
    ReaderStatus MifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) override;
    ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) override;
    ReaderStatus MifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) override;
    ReaderStatus MifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) override;
    ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) override;
    ReaderStatus ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) override;
    ReaderStatus ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                             uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) override;
    ReaderStatus ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) override;
    ReaderStatus ProDeselect() override;
    ReaderStatus ReaderPowerUp() override;
    ReaderStatus ReaderPowerDown() override;

private:
    // Increment or Decrement: the amount checked, then ValueStep on the device.
    ReaderStatus ValueCommand(int32_t block, const uint8_t* data, bool increment);

    // Everything below runs inside the device link's tasks.
    ReaderStatus OnOpened(nfc_device& device);
    ReaderStatus Select(nfc_device& device, std::vector<uint8_t>& out);
    // Field on, a selected MIFARE Classic card and a sector or block number
    // in its range (inRange: ClassicLayout::ValidSector or ValidBlock).
    ReaderStatus CheckClassicTarget(int32_t number, bool (sim::ClassicLayout::*inRange)(int32_t) const) const;
    // CheckClassicTarget for a block, which must also be in the
    // authenticated sector.
    ReaderStatus CheckClassicBlock(int32_t block) const;
    ReaderStatus ReadBlock16(nfc_device& device, int block, std::vector<uint8_t>& out);
    ReaderStatus WriteBlock16(nfc_device& device, int block, const uint8_t* data);
    ReaderStatus ValueStep(nfc_device& device, int32_t block, int32_t amount, bool increment);
    ReaderStatus ActivateIso14443_4(nfc_device& device);
    TaskResult Exchange(std::span<const uint8_t> apdu);
    ReaderStatus SetField(bool on);

    bool fieldOn_ = true;
    CardInField field_;
    FramingState framing_;
    DeviceLink link_;  // last: its tasks use the members above
};

}  // namespace nfc_reader
