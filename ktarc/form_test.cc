#include "ktarc/form.h"
