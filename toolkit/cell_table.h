#pragma once
// CellTable: rows x columns fixed-width cells, the toolkit's container for menu items,
// message-box lines and directory and file lists. A text cell holds exactly width
// characters, blank-padded, no length byte; a number cell holds the low width bytes of a
// 32-bit value, little-endian. A new table is all zero bytes.
//
// The table is charged to the program's DOS heap as one block of size + 6 bytes (the
// header of rows, columns and width, then the cells), taken in 65520-byte pieces when it is
// larger than one heap block can be. NewCellTable reports a shortage only through
// CellTableError. Rows and columns count from 1; a cell outside the table reads as empty
// (or 0) and is never written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"

namespace toolkit {

struct CellTable {
  uint16_t rows = 0;
  uint16_t columns = 0;
  uint16_t width = 0;
  std::vector<uint8_t> cells;            // rows x columns x width bytes, row by row
  std::vector<rtl::HeapCharge> charges;  // the heap it occupies
  bool allocated() const { return !charges.empty(); }
};

constexpr uint32_t kCellTableHeaderBytes = 6;

// Set by NewCellTable when the largest free heap block is smaller than the table, cleared at
// the start of each NewCellTable.
bool CellTableError();

// When the heap has room, makes table a new all-zero table (a table it held before is given
// back first); otherwise sets CellTableError and leaves table as it was.
void NewCellTable(CellTable& table, uint16_t rows, uint16_t columns, uint16_t width);
void FreeCellTable(CellTable& table);

uint16_t TableRows(const CellTable& table);
uint16_t TableColumns(const CellTable& table);
uint16_t TableWidth(const CellTable& table);
uint32_t TableSize(const CellTable& table);  // rows x columns x width

// Stores text cut or blank-padded to the cell width.
void PutCellText(CellTable& table, int row, int column, std::string_view text);
// The cell's characters without trailing blanks.
std::string GetCellText(const CellTable& table, int row, int column);
// The low width bytes of value (bytes past the fourth are 0).
void PutCellValue(CellTable& table, int row, int column, uint32_t value);
// The cell's first (up to four) bytes as a zero-extended number.
uint32_t GetCellValue(const CellTable& table, int row, int column);

}  // namespace toolkit
