// The editor program's entry.
#include <QApplication>

#include "app/kv_im_proc.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        KvImProc proc;
    } catch (const KvTextError&) {
        return -2;
    }
    return 0;
}
