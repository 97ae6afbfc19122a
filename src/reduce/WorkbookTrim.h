#pragma once

#include "reduce/ReduceProgress.h"
#include "reduce/SpreadsheetAutomation.h"

// Cuts every worksheet of an open workbook down to the block of filled cells: the rows below
// and the columns right of it, through the end of the used range, are cleared to what an unused
// row or column is, each pass in one call. Nothing moves, so every reference in the workbook
// reads as before. A sheet whose cut is refused (a protected one) is left as it is and
// reported; the other failures of the passes are skipped, others leave the routine. The
// workbook is not saved.
void ReduceWorkbook(Workbook& workbook, ReduceProgress& progress);

// ProgressBar1's value for sheet i of n: i / n x 100, rounded as the bar rounds.
int sheetPercent(int i, int n);
