// Arbitrary bytes as received message payloads through the service factory,
// as prototypes and as new messages.
#include "fuzz_quiet.h"
#include "middleware/util/ds_framework_msgs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    auto& factory = GDsServiceMsgFactory::Instance();
    for (int makeNew = 0; makeNew < 2; ++makeNew) {
        GUtMemoryStream s;
        s.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
        for (int k = 0; k < 16 && s.Error() == 0; ++k) {
            if (makeNew) {
                auto msg = factory.ConstructNew(&s);
                if (!msg) break;
                GDsMsg::Describe(*msg);
            } else if (GDsMsg* msg = factory.ConstructMessage(&s, 0)) {
                // Re-encode what was read: it must fit its own buffer size.
                GUtMemoryStream out(msg->GetBufferSize() * 16);
                msg->SerializeTo(out);
                msg->Release();
            } else {
                break;
            }
        }
        s.Detach();
    }
    return 0;
}
