// Fuzz target of the document loader: one input is one document text. The loader must answer
// every text with a document or a refusal that names the file in UTF-8, without a crash, a
// leak, a hang or an exception; a document it accepts must be released whole.
#include "platform/framework/vtd.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    IUnknown *document = nullptr;
    std::string message;
    HRESULT hr = zfw_parse_document(text, "fuzz.vtd", &document, &message);
    if (SUCCEEDED(hr) != (document != nullptr))
        std::abort();
    std::u16string wide;
    if (FAILED(hr) && (message.rfind("fuzz.vtd: ", 0) != 0 || !ole_widen(message.data(), message.size(), &wide)))
        std::abort();
    if (document)
        document->Release();
    return 0;
}
