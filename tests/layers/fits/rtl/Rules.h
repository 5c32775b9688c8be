#include <string>

#include "rtl/Text.h"
