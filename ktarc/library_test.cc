#include "ktarc/library.h"
#include <gtest/gtest.h>
