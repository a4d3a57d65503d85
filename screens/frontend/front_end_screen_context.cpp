// The front-end screens' program-wide record.
#include "screens/frontend/front_end_screen_context.h"

FrontEndHandles g_frontEndHandles;
