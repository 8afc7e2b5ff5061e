// Times the message list with 50,000 rows: filling it the way a POP3 session does (a row per
// LIST answer, its header cells from a TOP answer), sorting by every column without and with half
// of the rows selected, and the selection and marking commands, once on the bare model and once
// with the list view shown. Each time is printed with its ratio to a baseline measured in the same
// run: plain appends of the same cells to a std::vector for the fill (plus as many empty
// event-loop passes when the view is shown), a std::stable_sort of the subjects for everything
// else; a sort with a selection also with its ratio to the same sort without one.
//
//   list_bench [rows]     (QT_QPA_PLATFORM defaults to offscreen)

#include "list/headerfields.h"
#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "util/kvsammlung2divfu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Cells {
    QString number, numberKey, size, sizeKey, subject, from, to, date;
    QString topReply; // the answer to TOP n 0 that carries subject, from, to and date
};

// Deterministic pseudo-random mailbox content: German subjects (some with umlauts, some as
// encoded words), senders with a display name, one recipient.
Cells cellsOf(int n) {
    static const char* const Words[] = {"Angebot",
                                        "Rechnung",
                                        "\xc3\x84nderung",
                                        "Termin",
                                        "\xc3\x9c"
                                        "berweisung",
                                        "Gr\xc3\xbc\xc3\x9f"
                                        "e",
                                        "bestellung",
                                        "Zahlung",
                                        "\xc3\x96"
                                        "ffnungszeiten",
                                        "Stra\xc3\x9f"
                                        "enfest"};
    const quint32 h = quint32(n) * 2654435761u;
    const qint32 size = qint32(h % 5000000u) + 300;
    Cells c;
    c.number = QString::number(n);
    c.numberKey = KVSAMMLUNG2DIVFU::HexText(n, 8);
    c.size = QString::number(size);
    c.sizeKey = KVSAMMLUNG2DIVFU::HexText(size, 8);
    // Header values arrive one character per byte.
    const QString word = QString::fromLatin1(Words[h % 10]);
    c.subject = h % 7 == 0 ? QStringLiteral("=?UTF-8?B?%1?= %2")
                                 .arg(QString::fromLatin1(word.toLatin1().toBase64()))
                                 .arg(h % 9973)
                           : QStringLiteral("%1 %2 Angebot").arg(word).arg(h % 9973);
    c.from = QStringLiteral("Absender %1 <absender%1@example.org>").arg(h % 7919);
    c.to = QStringLiteral("anna@example.org");
    c.date = QStringLiteral("Mon, %1 Jan 2024 10:00:00 +0100").arg(h % 28 + 1);
    c.topReply = QStringLiteral("+OK\r\nReturn-Path: <absender@example.org>\r\nFrom: ") + c.from +
                 QStringLiteral("\r\nTo: ") + c.to + QStringLiteral("\r\nSubject: ") + c.subject +
                 QStringLiteral("\r\nDate: ") + c.date +
                 QStringLiteral("\r\nMessage-ID: <%1@example.org>\r\n\r\n.\r\n").arg(h);
    return c;
}

// Fills the list as the session does: the row and its LIST cells, then the TOP answer's.
void fillRow(MessageList& list, int n, const Cells& c) {
    list.AddRow(n, c.number);
    list.SetSubItem(n, MessageRow::NumberSortKey, c.numberKey);
    list.SetSubItem(n, MessageRow::Size, c.size);
    list.SetSubItem(n, MessageRow::SizeSortKey, c.sizeKey);
    TakeHeaderFields(list, n, c.topReply);
}

// The process's resident memory, from /proc.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

double msOf(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* what, double ms, double baselineMs, const char* baselineName) {
    std::printf("  %-44s %9.2f ms   %7.2f x %s\n", what, ms, ms / baselineMs, baselineName);
}

// The selections a sort is timed with: none, the first half of the rows (one range), every
// other row (one range per selected row).
enum class Half { None, First, EveryOther };

QItemSelection halfSelection(const MessageList& list, Half half) {
    QItemSelection selection;
    const int rows = list.rowCount();
    const int last = list.columnCount() - 1;
    if (half == Half::First)
        selection.append(QItemSelectionRange(list.index(0, 0), list.index(rows / 2 - 1, last)));
    if (half == Half::EveryOther)
        for (int r = 0; r < rows; r += 2)
            selection.append(QItemSelectionRange(list.index(r, 0), list.index(r, last)));
    return selection;
}

void run(int rows, bool withView, const std::vector<Cells>& cells) {
    std::printf("%s, %d rows\n", withView ? "list view shown" : "bare model", rows);

    // Baselines.
    const double appendMs = msOf([&] {
        std::vector<Cells> plain;
        for (const Cells& c : cells)
            plain.push_back(Cells{
                c.number, c.numberKey, c.size, c.sizeKey, c.subject, c.from, c.to, c.date, {}});
    });
    std::vector<QString> keys;
    for (const Cells& c : cells)
        keys.push_back(c.subject);
    const double stableSortMs = msOf([&] {
        std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    });
    std::printf("  baseline: vector appends %.2f ms, stable_sort of the subjects %.2f ms\n",
                appendMs, stableSortMs);
    // With the view the session's rows arrive one per event-loop pass; the passes cost
    // something of their own, the same with or without a list.
    double fillBaselineMs = appendMs;
    if (withView) {
        const double passesMs = msOf([&] {
            for (int n = 1; n <= rows; ++n)
                QApplication::processEvents();
        });
        std::printf("  baseline: %d empty event-loop passes %.2f ms\n", rows, passesMs);
        fillBaselineMs += passesMs;
    }

    MessageList list;
    MessageListView view;
    QItemSelectionModel bare(&list);
    std::unique_ptr<MessageSelection> ownSelection;
    MessageSelection* selection = nullptr;
    if (withView) {
        view.setModel(&list);
        view.resize(800, 400);
        view.show();
        QApplication::processEvents();
        selection = view.selection();
    } else {
        ownSelection = std::make_unique<MessageSelection>(list, bare);
        selection = ownSelection.get();
    }
    MessageListSorter sorter(list);

    const char* sortBase = "stable_sort";
    report(withView ? "fill: LIST and TOP answers, events per row"
                    : "fill: LIST and TOP answers per row",
           msOf([&] {
               for (int n = 1; n <= rows; ++n) {
                   fillRow(list, n, cells[size_t(n - 1)]);
                   // Every row arrives with its own server replies: one event-loop pass
                   // per row.
                   if (withView)
                       QApplication::processEvents();
               }
               if (withView)
                   view.doItemsLayout(); // the last rows laid out, as the timer would
               QApplication::processEvents();
           }),
           fillBaselineMs, withView ? "appends + passes" : "vector appends");

    // The heap and the resident memory that the filled list (without a view) adds, per row.
    if (!withView) {
        malloc_trim(0);
        const size_t heapBefore = mallinfo2().uordblks;
        const double residentBefore = residentBytes();
        {
            MessageList measured;
            for (int n = 1; n <= rows; ++n) {
                // Each reply its own copy, as every server reply brings its own text.
                Cells c = cells[size_t(n - 1)];
                c.topReply = QString(c.topReply.constData(), c.topReply.size());
                fillRow(measured, n, c);
            }
            measured.ShowPendingRows();
            const double heap = double(mallinfo2().uordblks - heapBefore) / rows;
            const double resident = (residentBytes() - residentBefore) / rows;
            std::printf("  memory of the filled list   %7.0f bytes per row on the heap, %.0f "
                        "resident\n",
                        heap, resident);
            MessageListSorter measuredSorter(measured);
            for (int column : {4, 2, 3, 5, 6, 1})
                measuredSorter.SortByColumn(column);
            std::printf("  resident after six sorts     %7.0f bytes per row\n",
                        (residentBytes() - residentBefore) / rows);
        }
    }

    const auto timed = [&](const char* what, const std::function<void()>& work) {
        report(what, msOf([&] {
                   work();
                   if (withView)
                       QApplication::processEvents();
               }),
               stableSortMs, sortBase);
    };
    if (withView)
        view.setCurrentIndex(list.index(rows / 2, 0));

    // Sorting by each column, without and with half of the rows selected, side by side. The
    // selection is made before the click and not timed; a column clicked last is sorted anew by
    // clicking another one first.
    std::printf("  sort by a column click, ms (ratio to no selection; to stable_sort)\n");
    std::printf("  %-10s %18s %26s %26s\n", "column", "no selection", "first half selected",
                "every other selected");
    const auto settle = [&] {
        if (withView)
            QApplication::processEvents();
    };
    double worstMs = 0;
    for (int column : {1, 2, 3, 4, 5, 6}) {
        double ms[3] = {};
        for (Half half : {Half::None, Half::First, Half::EveryOther}) {
            if (sorter.LastSortColumn() == column)
                sorter.SortByColumn(column == 1 ? 6 : 1);
            selection->selectionModel().clearSelection();
            selection->selectionModel().select(halfSelection(list, half),
                                               QItemSelectionModel::Select);
            settle();
            ms[int(half)] = msOf([&] {
                sorter.SortByColumn(column);
                settle();
            });
            worstMs = std::max(worstMs, ms[int(half)]);
        }
        const QByteArray header =
            list.headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
        std::printf("  %-10s %8.2f (%5.2f x) %10.2f (%5.2f x; %5.2f x) %10.2f (%5.2f x; %5.2f x)\n",
                    header.constData(), ms[0], ms[0] / stableSortMs, ms[1], ms[1] / ms[0],
                    ms[1] / stableSortMs, ms[2], ms[2] / ms[0], ms[2] / stableSortMs);
    }
    std::printf("  slowest sort %.2f ms\n", worstMs);
    selection->selectionModel().clearSelection();
    settle();

    timed("reverse (click \"Größe:\" twice)", [&] {
        sorter.SortByColumn(6);
        sorter.SortByColumn(6);
    });
    timed("select all", [&] { selection->ApplySelectionCommand(2); });
    timed("sort by size with all selected", [&] { sorter.SortByColumn(6); });
    timed("invert (all -> none)", [&] { selection->ApplySelectionCommand(3); });
    timed("invert (none -> all)", [&] { selection->ApplySelectionCommand(3); });
    timed("add selection to marking", [&] { selection->ApplySelectionCommand(4); });
    timed("toggle marks of selection (Enter)", [&] { selection->ToggleMarksOfSelection(); });
    timed("clear marks", [&] { selection->ApplySelectionCommand(5); });
    timed("clear selection", [&] { selection->ApplySelectionCommand(1); });

    // The worst case for a selection: every other row, so one range per selected row.
    const QItemSelection everyOther = halfSelection(list, Half::EveryOther);
    timed("select every other row (one call)",
          [&] { selection->selectionModel().select(everyOther, QItemSelectionModel::Select); });
    timed("invert (every other row)", [&] { selection->ApplySelectionCommand(3); });
    timed("toggle marks (every other row)", [&] { selection->ToggleMarksOfSelection(); });
    timed("select all (from scattered)", [&] { selection->ApplySelectionCommand(2); });
    timed("remove all rows", [&] { list.RemoveAll(); });
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    std::vector<Cells> cells;
    cells.reserve(size_t(rows));
    for (int n = 1; n <= rows; ++n)
        cells.push_back(cellsOf(n));
    run(rows, false, cells);
    run(rows, true, cells);
    return 0;
}
