#include <unistd.h>

#include <string>

#include "platform/platform.h"
