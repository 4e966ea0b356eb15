#include "ktserv/run_state.h"
