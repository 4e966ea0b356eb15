#include "ktarc/run.h"
