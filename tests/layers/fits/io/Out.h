#include "platform/platform.h"
#include "rtl/Rules.h"
