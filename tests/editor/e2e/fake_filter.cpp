// Plays the host's filter plug-in for the editor's whole-program test:
// creates and fills the three segments, starts the editor with no
// arguments, waits for it and prints the outcome it wrote.
//
//   kv_fake_filter EDITOR
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "ipc/ckvipc.h"
#include "ipc/kv_ipc_params.h"

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_fake_filter EDITOR\n");
        return 2;
    }
    const int width = 321, height = 203, maskStep = (width + 3) / 4 * 4;
    CKVIPC<KvIpcParams> param(kKvIpcParamSegment, 1);
    CKVIPC<unsigned char> mask(kKvIpcMaskSegment, size_t(height) * maskStep);
    CKVIPC<unsigned char> argb(kKvIpcArgbSegment, size_t(height) * width * 4);
    KvIpcParams& record = *param.getData();
    record.width = width;
    record.height = height;
    record.argbBytesPerLine = width * 4;
    record.maskBytesPerLine = maskStep;
    std::fill_n(mask.getData(), size_t(height) * maskStep, 255);
    unsigned char* pixel = argb.getData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += 4) {
            pixel[0] = static_cast<unsigned char>(x);
            pixel[1] = static_cast<unsigned char>(y);
            pixel[2] = 200;
            pixel[3] = 255;
        }
    kvIpcWriteStatus(record, KVIPC_STATUS_RUNNING);

    pid_t child = 0;
    char* childArgv[] = {argv[1], nullptr};
    if (posix_spawn(&child, argv[1], nullptr, nullptr, childArgv, environ) != 0) {
        std::perror("posix_spawn");
        return 2;
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    std::printf("editor exit %d status %d\n", WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
                int(kvIpcReadStatus(record)));
    return 0;
}
