#include "common/ChannelMessage.h"
