// What a hostile server's large replies cost the window: the protocol log (with its view) per
// entry, and the painting of the message list, from small to huge entries and cells. Each
// figure is printed with its ratio to a baseline measured in the same run: for the log, a plain
// string kept to the same cap; for the list, painting rows with a short subject.
//
//   bounds_bench            (QT_QPA_PLATFORM defaults to offscreen)
#include "benchtiming.h"
#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "session/protocollog.h"
#include "session/protocollogview.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

namespace {

void logCosts() {
    std::printf("protocol log with its view, per entry (the log already at its cap)\n");
    for (const int size : {100, 10 * 1024, 1024 * 1024, 10 * 1024 * 1024}) {
        const QString entry = QStringLiteral("<-- RECEIVED: ") + QString(size, QLatin1Char('x'));
        const int repeats = size > 1024 * 1024 ? 5 : 50;
        // A plain string kept to the same cap: append, then drop the front.
        QString plain(ProtocolLog::LogLimit, QLatin1Char('y'));
        const double baseline = msPer(repeats, [&] {
            plain += entry;
            if (plain.size() > ProtocolLog::LogLimit)
                plain.remove(0, plain.size() - ProtocolLog::LogLimit);
        });
        ProtocolLog log;
        ProtocolLogView view;
        view.setLog(&log);
        view.resize(600, 100);
        view.show();
        for (int i = 0; i < 200; ++i)
            log.AppendLog(QString(400, QLatin1Char('y')) + QStringLiteral("\r\n"),
                          ProtocolLog::black());
        view.flush();
        const double cost = msPer(repeats, [&] {
            log.AppendLog(entry, ProtocolLog::blue());
            view.flush();
        });
        std::printf("  %9d chars  %9.3f ms  %7.1fx the plain string   log %d chars\n", size, cost,
                    cost / baseline, static_cast<int>(log.text().size()));
    }
}

void paintCosts() {
    std::printf("message list, painting 30 rows with a subject of each length\n");
    double baseline = 0;
    for (const int length : {20, 1000, 100000, 5 * 1024 * 1024}) {
        MessageList list;
        for (int n = 1; n <= 30; ++n) {
            list.AddRow(n, QString::number(n));
            list.SetSubItem(n, MessageRow::Subject, QString(length, QLatin1Char('B')));
            list.SetSubItem(n, MessageRow::Sender, QStringLiteral("anna@example.org"));
        }
        list.ShowPendingRows();
        MessageListView view;
        view.setModel(&list);
        view.resize(800, 600);
        view.show();
        QCoreApplication::processEvents();
        const double cost = msPer(20, [&] { (void)view.viewport()->grab(); });
        if (baseline == 0)
            baseline = cost;
        std::printf("  %9d chars  %9.3f ms  %7.2fx\n", length, cost, cost / baseline);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    logCosts();
    paintCosts();
    return 0;
}
