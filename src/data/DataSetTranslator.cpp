#include "DataSetTranslator.h"
