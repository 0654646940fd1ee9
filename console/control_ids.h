// SPDX-License-Identifier: Apache-2.0
// Control IDs of the main form, shared by the console and the window.
#pragma once

namespace console::ids {

inline constexpr int kOk = 1;
inline constexpr int kSelect = 1000;
inline constexpr int kLogin = 1001;
inline constexpr int kRead = 1002;
inline constexpr int kWrite = 1003;
inline constexpr int kVersion = 1004;
inline constexpr int kSectorList = 1005;
inline constexpr int kKeyTypeList = 1006;
inline constexpr int kReadBlockList = 1007;
inline constexpr int kKeyEdit = 1008;
inline constexpr int kWriteBlockList = 1009;
inline constexpr int kWriteDataEdit = 1010;
inline constexpr int kVesk = 1011;
inline constexpr int kVesk2 = 1012;
inline constexpr int kReadValue = 1013;
inline constexpr int kNoReply = 1014;
inline constexpr int kWriteValue = 1015;
inline constexpr int kReadValueBlockList = 1016;
inline constexpr int kWriteValueBlockList = 1017;
inline constexpr int kValueDataEdit = 1018;
inline constexpr int kIncrement = 1019;
inline constexpr int kIncBlockList = 1020;
inline constexpr int kIncDataEdit = 1021;
inline constexpr int kDecrement = 1022;
inline constexpr int kDecBlockList = 1023;
inline constexpr int kDecDataEdit = 1024;
inline constexpr int kChangeKey = 1025;
inline constexpr int kKeySectorList = 1026;
inline constexpr int kNewKeyTypeList = 1027;
inline constexpr int kNewKeyEdit = 1028;
inline constexpr int kHalt = 1029;
inline constexpr int kBeep = 1030;
inline constexpr int kBeepMsEdit = 1031;
inline constexpr int kRequest = 1032;
inline constexpr int kRepeatBeep = 1033;
inline constexpr int kBeepOnMsEdit = 1034;
inline constexpr int kGetAts = 1035;
inline constexpr int kBeepOffMsEdit = 1036;
inline constexpr int kBeepCountEdit = 1037;
inline constexpr int kDeselect = 1038;
inline constexpr int kApduEdit = 1039;
inline constexpr int kSend = 1040;
inline constexpr int kTest = 1041;
inline constexpr int kLedValueEdit = 1042;
inline constexpr int kEepromAddressEdit = 1044;
inline constexpr int kEepromDataEdit = 1045;
inline constexpr int kEepromRead = 1046;
inline constexpr int kEepromWrite = 1047;
inline constexpr int kEepromLengthEdit = 1048;
inline constexpr int kPowerUp = 1049;
inline constexpr int kPowerDown = 1050;
inline constexpr int kLed = 1051;
inline constexpr int kLedOnRadio = 1052;
inline constexpr int kLedOffRadio = 1053;
inline constexpr int kMifareProGroup = 1055;
inline constexpr int kApduLabel = 1056;
inline constexpr int kApduHintLabel = 1057;

// The buttons that serve MIFARE Classic cards only, in the order Select
// enables or disables them.
inline constexpr int kClassicOnlyButtons[] = {kLogin, kReadValue, kWriteValue, kIncrement, kDecrement, kChangeKey};

}  // namespace console::ids
