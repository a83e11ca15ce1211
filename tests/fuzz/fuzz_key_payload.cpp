#include "FuzzInput.h"
#include "keypad/KeyPayload.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray payload = fuzzBytes(data, size);
    const auto number = parseKeyPayload(payload);
    if (number) {
        // Whatever parses must be the decimal text of that number, give or take white space and a plus sign.
        QByteArray trimmed = payload.trimmed();
        if (trimmed.startsWith('+'))
            trimmed.remove(0, 1);
        const QByteArray canonical = QByteArray::number(*number);
        fuzzCheck(trimmed.size() >= canonical.size(), "parsed number longer than its text");
        fuzzCheck(parseKeyPayload(canonical) == number, "canonical text does not parse back");
    }
    return 0;
}
