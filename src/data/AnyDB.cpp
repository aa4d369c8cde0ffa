#include "AnyDB.h"
