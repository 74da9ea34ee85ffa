#include "platform/NotificationService.h"
