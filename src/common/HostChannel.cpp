#include "common/HostChannel.h"
