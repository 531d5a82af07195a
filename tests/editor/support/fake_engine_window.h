// A main window over a flat grey picture, all KEEP at start, with the fake
// engine bound for its lifetime; each test decides how to show it.
#pragma once
#include <memory>
#include <vector>

#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine.h"
#include "ui/my_main_window.h"

struct FakeEngineWindow {
    std::vector<uchar> picture;
    std::vector<uchar> mask;
    std::unique_ptr<KvImProc> engine;
    std::unique_ptr<MyMainWindow> window;

    FakeEngineWindow(int width, int height)
        : picture(size_t(width) * height * 4, 128), mask(size_t(width) * height, 255) {
        FakeEngine::reset();
        engine = std::make_unique<KvImProc>(FakeEngine::exports());
        setKvImProc(engine.get());
        window = std::make_unique<MyMainWindow>(width, height, picture.data(), width * 4, mask.data(), width);
    }
    ~FakeEngineWindow() {
        window.reset();
        setKvImProc(nullptr);
    }
};
