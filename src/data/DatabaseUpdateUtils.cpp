#include "DatabaseUpdateUtils.h"
