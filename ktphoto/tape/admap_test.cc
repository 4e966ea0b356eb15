#include "ktphoto/tape/tapetest.h"
