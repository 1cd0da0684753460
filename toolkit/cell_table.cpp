/*
 * Keeps a table's cells row by row in one byte vector and charges their space to the program's DOS
 * heap. The put and get functions turn a row and column into a byte offset through one shared
 * bounds check and give up when it refuses. Creation builds the new table aside and moves it into
 * the caller's only after the whole charge is taken.
 */
#include "toolkit/cell_table.h"

#include <algorithm>

#include "common/text.h"
#include "platform/dos/dos_heap.h"
#include "platform/machine/run.h"

namespace toolkit {

namespace {

struct CellTableModule {
  bool error = false;
};

// Byte offset of cell (row, column), or -1 outside the table.
int64_t CellOffset(const CellTable& t, int row, int column) {
  // In a table of 3 columns, 10 bytes wide, row 2, column 1 has index 3 and offset 30.
  if (row < 1 || column < 1 || row > t.rows || column > t.columns) return -1;
  int64_t index = int64_t{row - 1} * t.columns + (column - 1);
  int64_t offset = index * t.width;
  // The fields are public, so the dimensions could claim more than the vector holds; the whole
  // cell must fit.
  if (offset + t.width > static_cast<int64_t>(t.cells.size())) return -1;
  return offset;
}

}  // namespace

bool CellTableError() {
  return platform::RunState<CellTableModule>().error;
}

void NewCellTable(CellTable& table, uint16_t rows, uint16_t columns, uint16_t width) {
  bool& error = platform::RunState<CellTableModule>().error;
  error = false;
  // Three 16-bit factors can need 48 bits.
  uint64_t size = uint64_t{rows} * columns * width;
  if (size > rtl::MaxAvail()) {
    error = true;
    return;
  }
  // The block of size + 6 bytes, in pieces no larger than one heap block.
  std::vector<rtl::HeapCharge> charges;
  // A size of 70000 leaves 70006, taken as 65520 and 4486. An empty table still takes its 6 bytes,
  // which makes allocated() true.
  uint64_t left = size + kCellTableHeaderBytes;
  while (left > 0) {
    uint32_t piece =
        static_cast<uint32_t>(std::min<uint64_t>(left, platform::DosHeap::kMaxBlockBytes));
    std::optional<rtl::HeapCharge> charge = rtl::TryChargeMem(piece);
    if (!charge) {
      error = true;  // the charges taken so far go back as they go
      return;
    }
    charges.push_back(std::move(*charge));
    left -= piece;
  }
  CellTable fresh;
  fresh.rows = rows;
  fresh.columns = columns;
  fresh.width = width;
  fresh.cells.assign(static_cast<size_t>(size), 0);
  fresh.charges = std::move(charges);
  table = std::move(fresh);
}

void FreeCellTable(CellTable& table) {
  // Dropping the old charges returns their heap space.
  table = CellTable{};
}

uint16_t TableRows(const CellTable& table) {
  return table.rows;
}
uint16_t TableColumns(const CellTable& table) {
  return table.columns;
}
uint16_t TableWidth(const CellTable& table) {
  return table.width;
}
uint32_t TableSize(const CellTable& table) {
  return uint32_t{table.rows} * table.columns * table.width;
}

void PutCellText(CellTable& table, int row, int column, std::string_view text) {
  int64_t at = CellOffset(table, row, column);
  if (at < 0) return;
  auto cell = table.cells.begin() + at;
  // Empty text copies nothing and so blanks the whole cell.
  size_t n = std::min<size_t>(text.size(), table.width);
  std::copy_n(text.begin(), n, cell);
  std::fill(cell + static_cast<ptrdiff_t>(n), cell + table.width, ' ');
}

std::string GetCellText(const CellTable& table, int row, int column) {
  int64_t at = CellOffset(table, row, column);
  if (at < 0) return {};
  auto cell = table.cells.begin() + at;
  std::string text(cell, cell + table.width);
  common::TrimRight(text);
  return text;
}

void PutCellValue(CellTable& table, int row, int column, uint32_t value) {
  int64_t at = CellOffset(table, row, column);
  if (at < 0) return;
  // The test on i also keeps the shift below 32 bits. With width 2, 0x12345 is stored as 45 23 and
  // reads back as 0x2345.
  for (int i = 0; i < table.width; ++i) {
    table.cells[static_cast<size_t>(at + i)] = i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
  }
}

uint32_t GetCellValue(const CellTable& table, int row, int column) {
  int64_t at = CellOffset(table, row, column);
  if (at < 0) return 0;
  uint32_t value = 0;
  for (int i = 0; i < std::min<int>(table.width, 4); ++i) {
    value |= uint32_t{table.cells[static_cast<size_t>(at + i)]} << (8 * i);
  }
  return value;
}

}  // namespace toolkit
