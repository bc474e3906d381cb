#pragma once
// The busy cursor over the whole application while a slow call blocks the window.

namespace platform {

// Shows the busy cursor for its lifetime (nested ones stack); does nothing without a GUI
// application or off the GUI thread.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_ = false;
};

}  // namespace platform
