#include "saver/saver_form.h"

// The input watch that ends the saver, and the ending itself.

namespace {
bool quitting = false;
}

void TForm1::WatchInput(port::Message& message, bool&) {
    if (message.message == port::msg::KeyDown) QuitSaver();
    if (message.message == port::msg::LButtonDown || message.message == port::msg::RButtonDown)
        QuitSaver();
    // Intended: only a cursor away from its start in both directions ends the saver, so that
    // a mouse nudged along one axis (a bumped desk, a cursor resting on a screen edge) leaves
    // it running. "Either axis" would be a change of behaviour, not a fix.
    if (port::Current().pointerMovedInBothAxes()) QuitSaver();
}

void QuitSaver() {
    if (quitting) return;
    quitting = true;
    FrameImage.reset();
    Form1->Close();
    port::Current().showCursor(true);
}

void ResetSaverState() {
    quitting = false;
    FrameImage.reset();
    FrameCount = 0;
    FrameWay = FrameMaking::Changes;
}
