#include "LargeTextUtils.h"
