#include "rtl/Rules.h"
