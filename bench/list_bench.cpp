// Times the message list with 50,000 rows: filling it the way a POP3 session does, sorting,
// and the selection and marking commands, once on the bare model and once with the list view
// shown. Each time is printed with its ratio to a baseline measured in the same run: plain
// appends of the same cells to a std::vector for the fill (plus as many empty event-loop
// passes when the view is shown), a std::stable_sort of the subjects for everything else.
//
//   list_bench [rows]     (QT_QPA_PLATFORM defaults to offscreen)

#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "util/kvsammlung2divfu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Cells {
    QString number, numberKey, size, sizeKey, subject, from, to, date;
};

// Deterministic pseudo-random mailbox content.
Cells cellsOf(int n) {
    const quint32 h = quint32(n) * 2654435761u;
    const qint32 size = qint32(h % 5000000u) + 300;
    Cells c;
    c.number = QString::number(n);
    c.numberKey = KVSAMMLUNG2DIVFU::HexText(n, 8);
    c.size = QString::number(size);
    c.sizeKey = KVSAMMLUNG2DIVFU::HexText(size, 8);
    c.subject = QStringLiteral("Betreff %1 Angebot").arg(h % 9973);
    c.from = QStringLiteral("absender%1@example.org").arg(h % 7919);
    c.to = QStringLiteral("anna@example.org");
    c.date = QStringLiteral("Mon, %1 Jan 2024 10:00:00 +0100").arg(h % 28 + 1);
    return c;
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

void run(int rows, bool withView, const std::vector<Cells>& cells) {
    std::printf("%s, %d rows\n", withView ? "list view shown" : "bare model", rows);

    // Baselines.
    const double appendMs = msOf([&] {
        std::vector<MessageRow> plain;
        for (const Cells& c : cells) {
            MessageRow row;
            row.Text = c.number;
            row.SubItems[MessageRow::NumberSortKey] = c.numberKey;
            row.SubItems[MessageRow::Size] = c.size;
            row.SubItems[MessageRow::SizeSortKey] = c.sizeKey;
            row.SubItems[MessageRow::Subject] = c.subject;
            row.SubItems[MessageRow::Sender] = c.from;
            row.SubItems[MessageRow::Recipient] = c.to;
            row.SubItems[MessageRow::Date] = c.date;
            plain.push_back(std::move(row));
        }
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
    report(withView ? "fill: AddRow + 8 SetSubItem, events per row"
                    : "fill: AddRow + 8 SetSubItem per row",
           msOf([&] {
               for (int n = 1; n <= rows; ++n) {
                   const Cells& c = cells[size_t(n - 1)];
                   list.AddRow(n, c.number);
                   list.SetSubItem(n, MessageRow::NumberSortKey, c.numberKey);
                   list.SetSubItem(n, MessageRow::Size, c.size);
                   list.SetSubItem(n, MessageRow::SizeSortKey, c.sizeKey);
                   list.SetSubItem(n, MessageRow::Subject, c.subject);
                   list.SetSubItem(n, MessageRow::Sender, c.from);
                   list.SetSubItem(n, MessageRow::Recipient, c.to);
                   list.SetSubItem(n, MessageRow::Date, c.date);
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

    // The heap the filled list (and, when shown, its view) holds, per row.
    if (!withView) {
        MessageList measured;
        const size_t before = mallinfo2().uordblks;
        for (int n = 1; n <= rows; ++n) {
            const Cells& c = cells[size_t(n - 1)];
            // Each cell its own copy, as every server reply brings its own text.
            const auto own = [](const QString& s) { return QString(s.constData(), s.size()); };
            measured.AddRow(n, own(c.number));
            measured.SetSubItem(n, MessageRow::NumberSortKey, own(c.numberKey));
            measured.SetSubItem(n, MessageRow::Size, own(c.size));
            measured.SetSubItem(n, MessageRow::SizeSortKey, own(c.sizeKey));
            measured.SetSubItem(n, MessageRow::Subject, own(c.subject));
            measured.SetSubItem(n, MessageRow::Sender, own(c.from));
            measured.SetSubItem(n, MessageRow::Recipient, own(c.to));
            measured.SetSubItem(n, MessageRow::Date, own(c.date));
        }
        measured.ShowPendingRows();
        const double perRow = double(mallinfo2().uordblks - before) / rows;
        std::printf("  memory of the filled list   %7.0f bytes per row\n", perRow);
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
    timed("sort by size (click \"Größe:\")", [&] { sorter.SortByColumn(6); });
    timed("reverse (click \"Größe:\" again)", [&] { sorter.SortByColumn(6); });
    timed("sort by subject (click \"Betreff:\")", [&] { sorter.SortByColumn(4); });
    timed("sort by number (click \"Nr.:\")", [&] { sorter.SortByColumn(1); });
    timed("select all", [&] { selection->ApplySelectionCommand(2); });
    timed("sort by size with all selected", [&] { sorter.SortByColumn(6); });
    timed("invert (all -> none)", [&] { selection->ApplySelectionCommand(3); });
    timed("invert (none -> all)", [&] { selection->ApplySelectionCommand(3); });
    timed("add selection to marking", [&] { selection->ApplySelectionCommand(4); });
    timed("toggle marks of selection (Enter)", [&] { selection->ToggleMarksOfSelection(); });
    timed("clear marks", [&] { selection->ApplySelectionCommand(5); });
    timed("clear selection", [&] { selection->ApplySelectionCommand(1); });

    // The worst case for a selection: every other row, so one range per selected row.
    QItemSelection everyOther;
    for (int r = 0; r < rows; r += 2)
        everyOther.append(QItemSelectionRange(list.index(r, 0), list.index(r, 8)));
    timed("select every other row (one call)",
          [&] { selection->selectionModel().select(everyOther, QItemSelectionModel::Select); });
    timed("invert (every other row)", [&] { selection->ApplySelectionCommand(3); });
    timed("toggle marks (every other row)", [&] { selection->ToggleMarksOfSelection(); });
    timed("sort by subject with every other selected", [&] { sorter.SortByColumn(4); });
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
