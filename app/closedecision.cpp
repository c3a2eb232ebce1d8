#include "app/closedecision.h"

bool asksquestion(closeroad road, markerstate marker)
{
    return marker == markerstate::created && road != closeroad::systemclose;
}

closeplan decideclose(closeroad road, markerstate marker, bool quitmode, closeanswer answer)
{
    closeplan plan;
    switch (road) {
    case closeroad::closebutton:
        // A button that cannot record its first use does nothing, silently.
        if (marker == markerstate::uncreatable)
            return plan;
        if (marker == markerstate::created && answer == closeanswer::rejected)
            return plan;
        // The quit road saves the playlist itself.
        plan.action = quitmode ? closeaction::hide : closeaction::quit;
        plan.saveplaylist = !quitmode;
        return plan;
    case closeroad::quitaction:
        // The question only records the preference; quit goes on whatever
        // was answered.
        if (marker == markerstate::uncreatable) {
            plan.warn = true;
            return plan;
        }
        plan.action = closeaction::quit;
        plan.saveplaylist = true;
        return plan;
    case closeroad::systemclose:
        // The window closes in any case; without a marker the playlist is not saved.
        plan.action = closeaction::closewindow;
        plan.warn = marker == markerstate::uncreatable;
        plan.saveplaylist = !plan.warn;
        return plan;
    }
    return plan;
}
