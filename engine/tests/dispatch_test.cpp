// The dispatch table: which rows a function code matches, in the order they run.
#include "engine/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// The rows a code matches, named by their test texts.
std::vector<std::string> Matching(std::string_view code) {
  std::vector<std::string> rows;
  for (const DispatchRow& row : DispatchTable()) {
    if (RowMatches(row, code)) rows.emplace_back(row.codes);
  }
  return rows;
}

TEST(Dispatch, TableRunsInTheFixedOrder) {
  std::vector<std::string> order;
  for (const DispatchRow& row : DispatchTable()) order.emplace_back(row.codes);
  EXPECT_EQ(order,
            (std::vector<std::string>{"349", "0", "1", "2", "5", "10", "67", "8", "11", "12", "13",
                                      "14", "15", "16", "18", "19", "20", "21", "99"}));
}

TEST(Dispatch, CodesMatchTheirRows) {
  using Rows = std::vector<std::string>;
  struct Case {
    const char* code;
    Rows rows;
  };
  const Case cases[] = {
      {"", {}},
      {"17", {}},
      {"22", {}},
      // The first-character rule runs the image viewer too.
      {"99", {"349", "99"}},
      {"9", {"349"}},
      {"3", {"349"}},
      {"4x", {"349"}},
      {"0", {"0"}},
      {"00", {}},
      {"10", {"10"}},
      {"1", {"1"}},
      {"5", {"5"}},
      {"6", {"67"}},
      {"71", {"67"}},
      {"8", {"8"}},
      {"21", {"21"}},
      {"a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Matching(c.code), c.rows) << '"' << c.code << '"';
}

TEST(Dispatch, NoHandlerLeavesTheResultAtZero) {
  for (const char* code : {"", "17", "22"}) {
    EngineState engine;
    engine.function_code = code;
    Dispatch(engine);
    EXPECT_EQ(engine.exit_result, 0) << code;
  }
}

}  // namespace
}  // namespace engine
