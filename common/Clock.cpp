#include "common/Clock.h"
