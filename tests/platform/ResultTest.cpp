#include "platform/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

// A value and an error of the same type never pass for each other, and a result asked for
// what it does not hold says so instead of handing out garbage.
TEST(Result, KeepsAValueAndAnErrorOfOneTypeApart)
{
    const TResult<std::string, std::string> value(std::string("text"));
    const TResult<std::string, std::string> error = Unexpected(std::string("why"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value.Value(), "text");
    EXPECT_EQ(value.ValueOr("fallback"), "text");
    EXPECT_THROW(static_cast<void>(value.Error()), std::logic_error);
    ASSERT_FALSE(error);
    EXPECT_EQ(error.Error(), "why");
    EXPECT_EQ(error.ValueOr("fallback"), "fallback");
    EXPECT_THROW(static_cast<void>(error.Value()), std::logic_error);

    const TResult<void> done;
    const TResult<void> failed = Failed("no room");
    EXPECT_TRUE(done.HasValue());
    EXPECT_THROW(static_cast<void>(done.Error()), std::logic_error);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error().reason, "no room");
}

namespace {

// A local returned as a result moves in; were it copied, this would not build, and a page's
// body would be copied whole.
TResult<std::unique_ptr<int>> Made(int value)
{
    auto made = std::make_unique<int>(value);
    return made;
}

}  // namespace

// A value that can only move goes into its result and comes out of it whole.
TEST(Result, HandsAMoveOnlyValueOut)
{
    TResult<std::unique_ptr<int>> held = Made(7);
    const std::unique_ptr<int> taken = std::move(held).Value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);
    TResult<std::unique_ptr<int>> failed = Failed("none");
    EXPECT_EQ(std::move(failed).ValueOr(nullptr), nullptr);
}
