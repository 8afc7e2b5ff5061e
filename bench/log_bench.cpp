// Protocol log cost of reading a large mailbox: the entries that a listing of N messages
// writes, through the log alone and through the log with its view. The baseline appends the
// same texts to a plain string in the same run.
// Then the preview of a 5 MB message: its reply logged as received pieces of 100 KB (one line
// each, as a message without line breaks in its parts arrives), through the log alone, the
// log with its view as it shows them (shortened) and the log with a view that shows every
// piece whole.
#include "session/protocollog.h"
#include "session/protocollogview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

QStringList entriesOf(int messages) {
    QStringList entries;
    for (int n = 1; n <= messages; ++n) {
        entries << QStringLiteral("--> SEND(1003): LIST %1\r\n").arg(n)
                << QStringLiteral("<-- RECEIVED: +OK %1 %2\r\n").arg(n).arg(1000 + n)
                << QStringLiteral("     [ Info über Nachricht %1 eingelesen ]\r\n\r\n").arg(n)
                << QStringLiteral("--> SEND(1004): TOP %1 0\r\n").arg(n)
                << QStringLiteral(
                       "<-- RECEIVED: +OK\r\nFrom: a@example.org\r\nTo: b@example.org\r\n"
                       "Subject: Nachricht %1\r\nDate: Mon, 7 Dec 2026\r\n\r\n.\r\n")
                       .arg(n)
                << QStringLiteral("     [ Kopf der Nachricht %1 eingelesen ]\r\n\r\n").arg(n);
    }
    return entries;
}

QColor colourOf(const QString& entry) {
    if (entry.startsWith(QLatin1String("-->")))
        return ProtocolLog::red();
    return entry.startsWith(QLatin1String("<--")) ? ProtocolLog::blue() : ProtocolLog::black();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int messages = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 50000;
    const QStringList entries = entriesOf(messages);

    QElapsedTimer timer;
    timer.start();
    QString plain;
    for (const QString& entry : entries) {
        plain += entry;
        if (plain.size() > ProtocolLog::LogLimit)
            plain.remove(0, ProtocolLog::CutLength);
    }
    const double baseline = timer.nsecsElapsed() / 1e6;

    timer.restart();
    ProtocolLog bare;
    for (const QString& entry : entries)
        bare.AppendLog(entry, colourOf(entry));
    const double logOnly = timer.nsecsElapsed() / 1e6;

    ProtocolLog log;
    ProtocolLogView view;
    view.setLog(&log);
    view.resize(600, 100);
    view.show();
    timer.restart();
    // The session hands the event loop a turn after every reply, about every sixth entry.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        log.AppendLog(entries[i], colourOf(entries[i]));
        if (i % 6 == 5)
            QCoreApplication::processEvents();
    }
    view.flush();
    const double withView = timer.nsecsElapsed() / 1e6;

    std::printf("protocol log, %d messages (%lld entries)\n", messages,
                static_cast<long long>(entries.size()));
    std::printf("  baseline (plain string)  %9.1f ms\n", baseline);
    std::printf("  log                      %9.1f ms  %6.1fx\n", logOnly, logOnly / baseline);
    std::printf("  log with its view        %9.1f ms  %6.1fx\n", withView, withView / baseline);

    const QString piece = QString(100 * 1024 - 2, QLatin1Char('q')) + QStringLiteral("\r\n");
    constexpr int Pieces = 50;
    const auto preview = [&](ProtocolLogView* shown) {
        ProtocolLog previewLog;
        if (shown)
            shown->setLog(&previewLog);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Pieces; ++i) {
            previewLog.LogReceived(piece);
            QCoreApplication::processEvents();
            if (shown)
                shown->flush(); // the window draws at least every 100 ms
        }
        QCoreApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    const double previewLogOnly = preview(nullptr);
    ProtocolLogView shortening;
    shortening.resize(600, 100);
    shortening.show();
    const double previewShortened = preview(&shortening);
    ProtocolLogView whole;
    whole.setShownPieceLength(2 * ProtocolLog::LogLimit);
    whole.resize(600, 100);
    whole.show();
    const double previewWhole = preview(&whole);
    std::printf("preview of 5 MB, %d pieces of 100 KB\n", Pieces);
    std::printf("  log                      %9.1f ms\n", previewLogOnly);
    std::printf("  log with its view        %9.1f ms  %6.1fx the log\n", previewShortened,
                previewShortened / previewLogOnly);
    std::printf("  ... every piece shown whole %6.1f ms  %6.1fx the log\n", previewWhole,
                previewWhole / previewLogOnly);
    return 0;
}
