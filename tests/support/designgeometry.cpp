/*
 * Supports a table-driven check of controls at their design positions. AddDesignGeometryColumns
 * and AddDesignGeometryRow build the QTest table in a _data function. CheckDesignGeometry, called
 * in the test itself, fetches the current row and checks the control's existence, then its
 * container, then its rectangle.
 */
#include "support/designgeometry.h"

#include <QRect>
#include <QWidget>

void AddDesignGeometryColumns() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
}

QTestData& AddDesignGeometryRow(const char* name, const char* container, int left, int top,
                                int width, int height) {
    return QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container)
                               << QRect(left, top, width, height);
}

QWidget* CheckDesignGeometry(const QWidget& window) {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);

    auto* control = window.findChild<QWidget*>(name);
    // Each failed check returns nullptr at once, because qVerify and qCompare have already
    // recorded the failure and the later checks need the control.
    if (!QTest::qVerify(control != nullptr, "control", qPrintable(name), __FILE__, __LINE__))
        return nullptr;
    // A control with no parent widget gets an empty container name, so it passes only a row whose
    // container is empty.
    const QString containerName =
        control->parentWidget() ? control->parentWidget()->objectName() : QString();
    if (!QTest::qCompare(containerName, container, "container", "expected container", __FILE__,
                         __LINE__))
        return nullptr;
    // The conversion is written out rather than taken from the program, which uses its own.
    const QRect pixels(twips.left() / 15, twips.top() / 15, twips.width() / 15,
                       twips.height() / 15);
    // Division by 15 truncates, so a row such as 3015 by 375 twips expects 201 by 25 pixels.
    if (!QTest::qCompare(control->geometry(), pixels, "geometry", "design geometry", __FILE__,
                         __LINE__))
        return nullptr;
    return control;
}
