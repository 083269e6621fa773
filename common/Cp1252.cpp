#include "common/Cp1252.h"
