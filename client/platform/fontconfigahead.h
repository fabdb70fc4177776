#pragma once

#include <thread>

namespace vek::platform {

// Reads the system's font configuration on a thread of its own while the application connects to the
// display. On X11 that reading (fontconfig parses its XML files and maps its caches) is the larger part
// of what the first text measured costs, and the start-up would otherwise do it on the window's thread
// after connecting. Where there is no fontconfig (Windows) nothing is read ahead.
class FontConfigurationAhead {
public:
    FontConfigurationAhead();
    // Waits as wait() does.
    ~FontConfigurationAhead();
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

    // Returns once the configuration has been read; Qt's fonts then find it ready.
    void wait();

private:
    std::thread m_thread;
};

} // namespace vek::platform
