#include "UTypes.h"
#include "io/Out.h"
