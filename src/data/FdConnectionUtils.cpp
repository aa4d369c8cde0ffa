#include "FdConnectionUtils.h"
