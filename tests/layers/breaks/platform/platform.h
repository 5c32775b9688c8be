#include "io/Out.h"
