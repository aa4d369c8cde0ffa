#include "EntityInfo.h"
