#include "platform/fontconfigahead.h"

#ifdef VEK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <system_error>

namespace vek::platform {

FontConfigurationAhead::FontConfigurationAhead()
{
#ifdef VEK_FONTCONFIG
    // fontconfig makes the process's configuration once, from whichever thread comes first; Qt's own
    // FcInit() then finds it made. Without a thread it is made on first use, as always.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
}

FontConfigurationAhead::~FontConfigurationAhead()
{
    wait();
}

void FontConfigurationAhead::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vek::platform
