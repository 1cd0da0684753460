// Cell tables: the header and zeroed cells, the heap they occupy (also past one heap
// block), the shortage flag, and text and number cells.
#include "toolkit/cell_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/system.h"
#include "toolkit/tests/toolkit_test_fixture.h"

namespace toolkit {
namespace {

using CellTableTest = ToolkitTest;

// Each round measures its own charge: before is read ahead of the allocation, and after
// FreeCellTable the free memory must be back at exactly that figure, with the row count at 0.
TEST_F(CellTableTest, NewTableIsZeroedAndChargedToTheHeap) {
  struct Row {
    uint16_t rows, columns, width;
  } rows[] = {{7, 1, 30}, {530, 1, 1}, {3, 4, 5}, {2000, 1, 50}};  // the last one > 64 KB
  Run([&] {
    for (const Row& r : rows) {
      const uint32_t before = rtl::MemAvail();
      CellTable t;
      NewCellTable(t, r.rows, r.columns, r.width);
      ASSERT_FALSE(CellTableError());
      EXPECT_EQ(TableRows(t), r.rows);
      EXPECT_EQ(TableColumns(t), r.columns);
      EXPECT_EQ(TableWidth(t), r.width);
      // Held in 32 bits because the last row gives 2000 * 1 * 50 = 100000, more than a uint16_t
      // can hold.
      const uint32_t size = uint32_t{r.rows} * r.columns * r.width;
      EXPECT_EQ(TableSize(t), size);
      EXPECT_GE(before - rtl::MemAvail(), size + kCellTableHeaderBytes);
      // The charge may exceed cells plus header by at most 15 bytes, which leaves room for
      // rounding but not for a second header's worth of slack on top of it.
      EXPECT_LT(before - rtl::MemAvail(), size + kCellTableHeaderBytes + 16);
      // The last cell is the one farthest into the block: in the largest table it starts at byte
      // 1999 * 50 = 99950.
      EXPECT_EQ(GetCellValue(t, r.rows, r.columns), 0u);
      PutCellText(t, r.rows, r.columns, "z");
      EXPECT_EQ(GetCellText(t, r.rows, r.columns), "z");
      FreeCellTable(t);
      EXPECT_EQ(rtl::MemAvail(), before);
      EXPECT_EQ(TableRows(t), 0);
    }
  });
}

TEST_F(CellTableTest, AShortHeapSetsTheErrorAndLeavesTheTableAlone) {
  Run([&] {
    CellTable t;
    NewCellTable(t, 10, 1, 8);
    PutCellText(t, 1, 1, "kept");
    std::vector<rtl::HeapCharge> hog;
    // With 70000 bytes free the loop takes 60000, then 9500, and stops near 500; with 61400 it
    // takes 60000 and stops at 1400.
    while (rtl::MaxAvail() > 1500) {  // leaves 500 to 1500 bytes
      hog.push_back(rtl::ChargeMem(std::min(rtl::MaxAvail() - 500, 60000u)));
    }
    // Needs 2000 bytes plus the header, more than the 1500 that can be left at most.
    NewCellTable(t, 100, 1, 20);
    EXPECT_TRUE(CellTableError());
    EXPECT_EQ(TableRows(t), 10);
    EXPECT_EQ(GetCellText(t, 1, 1), "kept");
    NewCellTable(t, 10, 1, 10);  // fits: the flag is cleared, the old table replaced
    EXPECT_FALSE(CellTableError());
    EXPECT_EQ(TableWidth(t), 10);
    // Zero bytes are not trimmed as blanks are, so a fresh cell reads as ten of them and "kept" is
    // gone.
    EXPECT_EQ(GetCellText(t, 1, 1), std::string(10, '\0'));
  });
}

TEST_F(CellTableTest, TextCellsArePaddedAndCutToTheirWidth) {
  Run([&] {
    CellTable t;
    NewCellTable(t, 3, 2, 5);
    PutCellText(t, 1, 1, "abc");
    PutCellText(t, 1, 2, "abcdefgh");
    PutCellText(t, 2, 1, " ");
    PutCellText(t, 2, 2, " x ");
    PutCellText(t, 4, 1, "out");  // outside: ignored
    // Without a column check this would land at byte 10, which is cell (2, 1), so the empty read
    // of that cell below also covers it.
    PutCellText(t, 1, 3, "out");
    EXPECT_EQ(GetCellText(t, 1, 1), "abc");
    EXPECT_EQ(GetCellText(t, 1, 2), "abcde");
    EXPECT_EQ(GetCellText(t, 2, 1), "");
    EXPECT_EQ(GetCellText(t, 2, 2), " x");
    EXPECT_EQ(GetCellText(t, 0, 1), "");
    // Cells lie row by row with no gap: column 2 starts at byte 5, right after the blanks that pad
    // "abc".
    EXPECT_EQ(std::vector<uint8_t>(t.cells.begin(), t.cells.begin() + 10),
              (std::vector<uint8_t>{'a', 'b', 'c', ' ', ' ', 'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(GetCellText(t, 3, 2), std::string(5, '\0'));  // never written: zero bytes
  });
}

TEST_F(CellTableTest, NumberCellsKeepTheLowBytes) {
  struct Row {
    uint16_t width;
    uint32_t stored, read;
  } rows[] = {{1, 0x12345678, 0x78},
              {2, 0x12345678, 0x5678},
              {3, 0xFFFFFFFF, 0xFFFFFF},
              {4, 0x89ABCDEF, 0x89ABCDEF},
              {6, 0x01020304, 0x01020304}};
  Run([&] {
    for (const Row& r : rows) {
      CellTable t;
      NewCellTable(t, 2, 2, r.width);
      PutCellValue(t, 2, 1, r.stored);
      EXPECT_EQ(GetCellValue(t, 2, 1), r.read) << r.width;
      // The cells just before and just after the written one must stay zero, which catches a write
      // wider than the cell.
      EXPECT_EQ(GetCellValue(t, 1, 2), 0u) << r.width;
      EXPECT_EQ(GetCellValue(t, 2, 2), 0u) << r.width;
      // Cell (2, 1) follows the two cells of row 1, and the low byte comes first: width 2 puts
      // 0x78 at byte 4.
      EXPECT_EQ(t.cells[static_cast<size_t>(2 * r.width)], r.stored & 0xFF) << r.width;
    }
  });
}

}  // namespace
}  // namespace toolkit
