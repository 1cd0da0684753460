#pragma once
// The engine's function codes and their handlers. Argument 1 selects the task; only its
// first two characters count (FunctionCode), so "100" acts as "10".
//
// Every row of the table is tested, in order, and every row that matches calls its
// handler. Two kinds of test: the first character of the code is one of a set (so "99" runs
// the still-image viewer as well as its own empty handler), or the whole code equals one
// text, case-sensitively. A row whose handler is not built yet has none and does nothing;
// a code that calls no handler leaves ExitResult at 0.

#include <span>
#include <string_view>

#include "engine/engine_state.h"

namespace engine {

enum class CodeTest {
  kFirstCharacterIn,  // codes holds the characters
  kEquals,            // codes is the whole code
};

// A handler stores its result, if it has one, in ExitResult.
using Handler = void (*)(EngineState& engine);

struct DispatchRow {
  CodeTest test;
  std::string_view codes;
  Handler handler;  // nullptr: not built yet
};

std::span<const DispatchRow> DispatchTable();
bool RowMatches(const DispatchRow& row, std::string_view function_code);
// Runs the handler of every matching row.
void Dispatch(EngineState& engine);

}  // namespace engine
