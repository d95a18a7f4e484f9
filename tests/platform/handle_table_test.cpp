/*
 * Checks the numbering and ownership of a handle table that takes shared objects and finds them
 * again by number. Handles are non-zero multiples of four, and zero stands for no object. Closing
 * a handle drops the table's reference and frees the number for the next add.
 */
#include "platform/handle_table.h"
#include "platform/sync.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

namespace qrv::platform {
namespace {

TEST(HandleTable, HandlesAreSmallNonZeroAndTyped) {
  VirtualClock clock;
  HandleTable table;
  auto e = std::make_shared<Event>(clock, true, false);
  const uint32_t h = table.add(e);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h % 4, 0u);
  EXPECT_EQ(table.getAs<Event>(h), e);
  EXPECT_EQ(table.add(nullptr), 0u);
  EXPECT_EQ(table.get(h + 1), nullptr) << "not a handle number";
  EXPECT_EQ(table.get(0), nullptr);
  EXPECT_EQ(table.get(h + 400), nullptr);
}

TEST(HandleTable, CloseForgetsAndNumbersAreReused) {
  HandleTable table;
  struct Thing : HandleObject {};
  auto a = std::make_shared<Thing>();
  const uint32_t ha = table.add(a);
  const uint32_t hb = table.add(std::make_shared<Thing>());
  EXPECT_NE(ha, hb);
  EXPECT_TRUE(table.close(ha));
  EXPECT_FALSE(table.close(ha));
  EXPECT_EQ(table.get(ha), nullptr);
  EXPECT_EQ(a.use_count(), 1) << "the table let go of the object";
  // The second handle is still open, so the freed number is the one given out.
  EXPECT_EQ(table.add(std::make_shared<Thing>()), ha);
}

}  // namespace
}  // namespace qrv::platform
