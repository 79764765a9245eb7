#pragma once

class MatrixRowsView;

// Registers the accessible interfaces of the painted matrix widgets (once).
void installMatrixAccessibility();
// Tells screen readers which day cell has the keyboard focus now.
void notifyMatrixCellFocused(MatrixRowsView *rows, int row, int column);
// Tells screen readers that a day cell's mark (its checked state) switched.
void notifyMatrixCellMarkChanged(MatrixRowsView *rows, int row, int column);
