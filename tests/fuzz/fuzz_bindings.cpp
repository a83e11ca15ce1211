/*
 * Fuzzes the key-bindings decoder: every input must give bindings or an error, never both or
 * neither, and bindings that decode must round-trip.
 */
#include "FuzzInput.h"
#include "bindings/KeyBindingsCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const BindingsDecodeResult result = decodeBindings(QByteArrayView(data, qsizetype(size)));
    fuzzCheck(result.bindings.has_value() == result.error.isEmpty(), "a result is either bindings or an error");
    if (result.bindings) {
        const QByteArray encoded = encodeBindings(*result.bindings);
        const BindingsDecodeResult again = decodeBindings(encoded);
        fuzzCheck(again.bindings.has_value(), "encoded bindings do not decode");
        fuzzCheck(*again.bindings == *result.bindings, "bindings changed over encode/decode");
        // Re-encoding the decoded copy must give the very same bytes, not only equal bindings.
        fuzzCheck(encodeBindings(*again.bindings) == encoded, "encoding is not stable");
    }
    return 0;
}
