#include "playback/framesource.h"

#include "web/flashcontrol.h"

flashframesource::flashframesource(flashcontrol *control)
    : control(control)
{
}

int flashframesource::percentloaded() const
{
    return control ? control->PercentLoaded() : 0;
}

int flashframesource::totalframes() const
{
    return control ? control->totalframes() : 0;
}

int flashframesource::currentframe() const
{
    return control ? control->currentframe() : 0;
}

bool flashframesource::halted() const
{
    return control && control->ishalted();
}

void flashframesource::stop()
{
    // Queued to the GUI thread by the control when called from elsewhere.
    if (control)
        control->stop();
}
