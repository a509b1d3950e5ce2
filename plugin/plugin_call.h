// The frame around every call into a plug-in: it makes the engine reachable from the exported functions
// (which have no other way to find it) and holds an engine exit raised inside them until the plug-in has
// returned, since an exception cannot unwind through the plug-in's C frames.
#pragma once

#include <exception>

namespace vantrelle {

struct EngineState;

class PluginCall {
public:
    // The exported functions act on `state` until the call ends; calls nest (a plug-in's export may lead
    // to another plug-in's call, e.g. a layer's Draw during VantDoEvents).
    explicit PluginCall(EngineState& state);
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
    ~PluginCall();
    // Called once the plug-in has returned: shows the window picture when the plug-in was given its pixels
    // (it may have painted the window itself), then raises the exit an export met (ReportError, the clock
    // limit, a confirmed close).
    void Finish();

    // The innermost call, or nullptr when no plug-in is running (the exports then do nothing).
    static PluginCall* Active();
    EngineState& State() { return state_; }
    bool Failed() const { return pending_ != nullptr; }
    void Keep(std::exception_ptr pending) { pending_ = pending; }
    // The window picture's pixels went to the plug-in: this call and every call around it show the
    // window picture when they end (and VantDoEvents shows it at once).
    void NoteWindowPainted();
    bool WindowPainted() const { return windowPainted_; }

private:
    EngineState& state_;
    PluginCall* outer_;
    std::exception_ptr pending_;
    bool windowPainted_ = false;
};

}  // namespace vantrelle
