#include "cli/args.hpp"

#include <gtest/gtest.h>

TEST(Args, Placeholder)
{
  EXPECT_NE(cli::usage_text().find("Usage"), std::string::npos);
}
