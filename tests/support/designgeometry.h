#pragma once

#include <QTest>

class QWidget;

// A window's controls at their design geometry: a table with one row per control, naming the
// control and the container it sits in (both by objectName) and giving its rectangle in twips.
// At 96 dots per inch, 15 twips are one pixel.
//
//     void TestX::controlsAtDesignGeometry_data() {
//         AddDesignGeometryColumns();
//         AddDesignGeometryRow("Btn0", "Frame5", 0, 0, 3015, 375);
//     }
//     void TestX::controlsAtDesignGeometry() {
//         Window window;
//         if (!CheckDesignGeometry(window))
//             return;
//     }

// The columns "name", "container" and "twips"; a test may add columns of its own after them.
void AddDesignGeometryColumns();
// A row named after the control; a test with columns of its own streams their values after it.
QTestData& AddDesignGeometryRow(const char* name, const char* container, int left, int top,
                                int width, int height);
// For the current row: the control is a child of window, sits directly in the named container
// and has the row's rectangle, in pixels. Returns the control, or nullptr after recording the
// failure.
QWidget* CheckDesignGeometry(const QWidget& window);
