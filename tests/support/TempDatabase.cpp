#include "TempDatabase.h"
