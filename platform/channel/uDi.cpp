#include "platform/channel/uDi.h"
