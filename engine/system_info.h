#pragma once
// The system information screen of the function code "14": one window of sixteen facts
// about the machine (processor and clock, coprocessor, DOS, QEMM, conventional, expanded
// and extended memory, mouse driver, video adapter, monitor, chipset, sound card, the
// largest heap block, the temporary directory and its free space), measured when it
// opens, labelled by message lines 165 to 180, closed by Esc or a click on "[Exit]".

#include <cstdint>
#include <string>

namespace engine {

// The processor's clock in MHz, from 20 timed instructions on counter 2 of the timer chip
// (IDIV on classes 0-2, BSF on 3-4) and the clocks per instruction of the class.
int MeasureClockMhz(int cpu_class);
// The clock rate formula for c clocks per instruction and t elapsed timer counts.
int ClockMhzFromCount(int clocks_per_instruction, uint32_t elapsed);
// 0 none, 1 an 8087, 2 an 80287, 3 an 80387.
int CoprocessorClass();

// The value texts of the screen, as written at column 22.
std::string CpuText(int cpu_class, int mhz);
std::string CoprocessorText(int coprocessor);
std::string VideoMemoryText(uint8_t memory_code);  // " (256k)", or "" above 7

void ShowSystemInfo();

}  // namespace engine
