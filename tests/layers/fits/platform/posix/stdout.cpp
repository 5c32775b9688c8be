#include <unistd.h>

#include "platform/platform.h"
