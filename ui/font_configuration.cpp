#include "ui/font_configuration.h"

#ifdef VORNIC_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace VornicEditor
{

FontConfigurationLoad::FontConfigurationLoad()
{
#ifdef VORNIC_FONTCONFIG
    // The process's configuration, the one Qt asks for: fontconfig makes it once, whichever
    // thread asks first.
    loading_ = std::thread([] { FcInit(); });
#endif
}

FontConfigurationLoad::~FontConfigurationLoad()
{
    wait();
}

void FontConfigurationLoad::wait()
{
    if (loading_.joinable())
        loading_.join();
}

} // namespace VornicEditor
