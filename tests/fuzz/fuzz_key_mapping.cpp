/*
 * Fuzzes the key-mapping decoder: any mapping it accepts must encode to bytes that decode again to
 * an equal mapping.
 */
#include "FuzzInput.h"
#include "keypad/KeyMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto mapping = decodeKeyMapping(fuzzBytes(data, size));
    if (mapping) {
        const auto again = decodeKeyMapping(encodeKeyMapping(*mapping));
        fuzzCheck(again.has_value(), "encoded key map does not decode");
        fuzzCheck(*again == *mapping, "key map changed over encode/decode");
    }
    return 0;
}
