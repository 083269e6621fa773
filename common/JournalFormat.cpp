#include "common/JournalFormat.h"
