#include "common/WaveFormats.h"
