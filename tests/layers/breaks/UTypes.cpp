#include <fstream>

#include "io/Out.h"
