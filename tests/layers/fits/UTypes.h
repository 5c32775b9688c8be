#include <vector>

#include "rtl/Rules.h"
