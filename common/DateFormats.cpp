#include "common/DateFormats.h"
