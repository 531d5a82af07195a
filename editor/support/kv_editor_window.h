// What the start-up needs of the editor's main window: it shows the window,
// hands it the Space key, runs the event loop and reads the outcome.
#pragma once
#include "binding/kv_progress_sink.h"

class QWidget;

// Outcomes of the window.
enum KvWindowResult {
    KV_WINDOW_OK = 0,
    KV_WINDOW_CANCELLED = 1,
    KV_WINDOW_FAILED = -1,
};

class KvEditorWindow : public KvProgressSink {
public:
    virtual QWidget* widget() = 0;
    // The first step after the window is shown (update check, zoom controls).
    virtual bool doPreProcessing(bool startup) = 0;
    // true: the key event is taken and goes no further.
    virtual bool handleSpaceKey(bool pressed) = 0;
    // One of KvWindowResult, read once the event loop has ended.
    virtual int result() const = 0;
    // After OK: the picture's colours were changed (recovery or desaturation).
    virtual bool colorsAdjusted() const = 0;
};
