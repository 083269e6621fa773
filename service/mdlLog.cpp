#include "service/mdlLog.h"
