#include "common/FolderKeys.h"
