// SPDX-License-Identifier: Apache-2.0
// The one table of the operations' fields against the C interface's one
// list: every operation has its row, naming its parameters in their order,
// and the table's cross references point where they must.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "reader/operation_fields.h"

namespace {

using reader::ByteCount;
using reader::FieldKind;
using reader::FieldShape;

struct InterfaceOperation {
    std::string name;
    std::vector<std::string> parameters;
};

// "(command, commandLength, response, responseLength)" → its names.
std::vector<std::string> ParameterNames(std::string args) {
    for (char& c : args) {
        if (c == '(' || c == ')' || c == ',') c = ' ';
    }
    std::istringstream words(args);
    std::vector<std::string> names;
    for (std::string word; words >> word;) names.push_back(word);
    return names;
}

std::vector<InterfaceOperation> InterfaceOperations() {
    return {
#define TELVORIN_FIELDS_TEST_OPERATION(name, params, args) {#name, ParameterNames(#args)},
        BRISKOLT_OPERATIONS(TELVORIN_FIELDS_TEST_OPERATION)
#undef TELVORIN_FIELDS_TEST_OPERATION
    };
}

// Every operation of the interface has a row, and the row's inputs then
// outputs are the operation's parameters, in order.
TEST(OperationFields, EveryOperationHasItsRow) {
    for (const InterfaceOperation& operation : InterfaceOperations()) {
        SCOPED_TRACE(operation.name);
        const auto found = reader::FindOperation(operation.name);
        ASSERT_TRUE(found.has_value()) << "no row for " << operation.name;
        const reader::OperationSignature& signature = reader::SignatureOf(*found);
        EXPECT_EQ(signature.name, operation.name);
        std::vector<std::string> named;
        for (const FieldShape& f : signature.inputs) named.emplace_back(f.name);
        for (const FieldShape& f : signature.outputs) named.emplace_back(f.name);
        EXPECT_EQ(named, operation.parameters);
    }
    EXPECT_FALSE(reader::FindOperation("MifareSelectAll").has_value());
}

// A byte list's count names a number of its own side (inputs for
// kInputLength, outputs for kReportedLength); keys at a trailer need the
// block as the first input; every buffer has a size.
TEST(OperationFields, CrossReferencesHold) {
    for (std::size_t i = 0; i < reader::kOperationCount; ++i) {
        const reader::OperationSignature& signature = reader::SignatureOf(static_cast<reader::Operation>(i));
        SCOPED_TRACE(std::string(signature.name));
        for (const bool output : {false, true}) {
            const auto fields = output ? signature.outputs : signature.inputs;
            for (const FieldShape& field : fields) {
                SCOPED_TRACE(std::string(field.name));
                if (field.kind == FieldKind::kBytes || field.kind == FieldKind::kKey) {
                    EXPECT_GT(field.capacity, 0u);
                }
                if (field.count == ByteCount::kInputLength) {
                    ASSERT_LT(field.countField, signature.inputs.size());
                    EXPECT_EQ(signature.inputs[field.countField].kind, FieldKind::kNumber);
                }
                if (field.count == ByteCount::kReportedLength) {
                    ASSERT_TRUE(output);
                    ASSERT_LT(field.countField, signature.outputs.size());
                    EXPECT_EQ(signature.outputs[field.countField].kind, FieldKind::kLength);
                    EXPECT_EQ(signature.outputs[field.countField].capacity, field.capacity);
                }
                if (field.keysAtTrailer) {
                    ASSERT_FALSE(signature.inputs.empty());
                    EXPECT_EQ(signature.inputs[0].name, "block");
                    EXPECT_EQ(field.capacity, static_cast<std::size_t>(BRISKOLT_BLOCK_SIZE));
                }
            }
        }
    }
}

}  // namespace
