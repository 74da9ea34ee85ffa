#include "native/voice_overlay/OverlayState.h"
