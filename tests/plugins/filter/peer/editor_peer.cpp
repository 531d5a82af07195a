// Stands in for the editor on the other side of the shared segments, as the
// filter plug-in's tests script it through the environment:
//   KV_PEER_MODE    ok | cancel | error | crash | hang
//   KV_PEER_MASK    with ok: every mask byte becomes this value (else kept)
//   KV_PEER_RED     with ok: every picture red byte becomes this, colours changed
//   KV_PEER_PATTERN with ok: mask and colours of every pixel from peer_pattern.h,
//                   colours changed
//   KV_PEER_HOLD    with ok: mask | image | param: that segment's lock is left held
// It writes what it saw to peer-seen.txt in its working folder.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ipc/kv_ipc_params.h"
#include "peer_pattern.h"

int main() {
    const char* modeText = std::getenv("KV_PEER_MODE");
    const std::string mode = modeText ? modeText : "ok";
    KvIpcParamSegment params(kKvIpcParamSegment, 0);
    KvIpcByteSegment mask(kKvIpcMaskSegment, 0);
    KvIpcByteSegment argb(kKvIpcArgbSegment, 0);
    KvIpcParams& record = *params.getData();
    {
        std::ofstream seen("peer-seen.txt");
        seen << record.width << " " << record.height << " " << record.maskBytesPerLine << " " << record.argbBytesPerLine
             << " " << record.hasLayerMask << " " << int(record.showDialog);
        for (int i = 0; i < record.width; ++i) seen << " " << int(mask.getData()[i]);
        for (int i = 0; i < record.width * 4; ++i) seen << " " << int(argb.getData()[i]);
        seen << "\n";
    }
    if (mode == "crash") _exit(3);
    if (mode == "hang") {
        for (;;) pause();
    }
    if (mode == "cancel") {
        kvIpcWriteStatus(record, KVIPC_STATUS_CANCELLED);
        return 0;
    }
    if (mode == "error") {
        kvIpcWriteMessage(record, std::string(400, 'e'));
        kvIpcWriteStatus(record, KVIPC_STATUS_ERROR);
        return 0;
    }
    if (const char* value = std::getenv("KV_PEER_MASK"))
        for (int y = 0; y < record.height; ++y)
            std::memset(mask.getData() + size_t(y) * record.maskBytesPerLine, std::atoi(value), size_t(record.width));
    if (const char* red = std::getenv("KV_PEER_RED")) {
        for (int y = 0; y < record.height; ++y)
            for (int x = 0; x < record.width; ++x)
                argb.getData()[size_t(y) * record.argbBytesPerLine + size_t(x) * 4 + 2] = uint8_t(std::atoi(red));
        record.colorChanged = 1;
    }
    if (std::getenv("KV_PEER_PATTERN")) {
        for (int y = 0; y < record.height; ++y)
            for (int x = 0; x < record.width; ++x) {
                mask.getData()[size_t(y) * record.maskBytesPerLine + x] = peerpattern::mask(x, y);
                uint8_t* px = argb.getData() + size_t(y) * record.argbBytesPerLine + size_t(x) * 4;
                for (int c = 0; c < 3; ++c) px[2 - c] = peerpattern::colour(c, x, y);
            }
        record.colorChanged = 1;
    }
    if (const char* hold = std::getenv("KV_PEER_HOLD")) {
        const std::string segment = hold;
        if (segment == "mask") mask.tryLock();
        if (segment == "image") argb.tryLock();
        if (segment == "param") params.tryLock();
    }
    kvIpcWriteStatus(record, KVIPC_STATUS_OK);
    return 0;
}
