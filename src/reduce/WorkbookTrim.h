#pragma once

#include "reduce/ReduceProgress.h"
#include "reduce/SpreadsheetAutomation.h"

// Rows (columns) removed by one deletion call; the trim yields between blocks. A call costs
// about as much as moving up everything below it, whatever its size, so blocks are large: a
// sheet of 1,048,576 rows goes in one call.
inline constexpr int kDeleteBlock = 1 << 20;

// Cuts every worksheet of an open workbook down to the block of filled cells: the rows below
// and the columns right of it, up to the end of the used range, are deleted. Failures of the
// deletion passes are skipped; others leave the routine. The workbook is not saved.
void ReduceWorkbook(Workbook& workbook, ReduceProgress& progress);

// ProgressBar1's value for sheet i of n: i / n x 100, rounded as the bar rounds.
int sheetPercent(int i, int n);
