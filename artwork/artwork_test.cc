#include "artwork/artwork.h"

#include <gtest/gtest.h>

namespace artwork {
namespace {

TEST(Artwork, Placeholder) { SUCCEED(); }

}  // namespace
}  // namespace artwork
