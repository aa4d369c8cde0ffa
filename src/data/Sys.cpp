#include "Sys.h"
