// Whole replies out of the socket's data, however the network cuts them.
#include "session/replyframer.h"

#include <QTest>

namespace {

using Framed = ReplyFramer::Framed;

// Feeds the pieces one after the other; returns what each Take() said, with the whole replies
// and what followed the last one.
struct Run {
    // Each Take() result as its name, in feeding order, so a row can compare the whole sequence at
    // once; replies holds only those for which Take() said Whole.
    QStringList outcomes;
    QStringList replies;
    QString rest;
};

// Turns a result into the word the rows use; a value outside the four cases gives an empty name,
// which matches no expected outcome.
QString Name(Framed framed) {
    switch (framed) {
    case Framed::Whole:
        return QStringLiteral("whole");
    case Framed::Partial:
        return QStringLiteral("partial");
    case Framed::Waiting:
        return QStringLiteral("waiting");
    case Framed::TooLong:
        return QStringLiteral("too long");
    }
    return {};
}

// One framer with one gathered buffer serves all pieces, so what a piece leaves unfinished is
// carried into the next Take(). Each piece gets its own view, which Take() moves past what it
// consumed; rest is overwritten for every piece, so only the last piece's leftover is kept.
Run Feed(ReplyKind kind, const QStringList& pieces) {
    QString gathered;
    ReplyFramer framer(gathered);
    Run run;
    for (const QString& piece : pieces) {
        QStringView data(piece);
        QString reply;
        const Framed framed = framer.Take(data, kind, reply);
        run.outcomes << Name(framed);
        if (framed == Framed::Whole)
            run.replies << reply;
        run.rest = data.toString();
    }
    return run;
}

} // namespace

class TestReplyFramer : public QObject {
    Q_OBJECT

private slots:
    void takesWholeReplies_data();
    void takesWholeReplies();
    void boundsWhatItKeeps();
    void strayLineIsSkipped_data();
    void strayLineIsSkipped();
};

void TestReplyFramer::takesWholeReplies_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("rest"); // what followed in the last piece

    // The kind travels through the table as an int and is turned back into a ReplyKind before
    // feeding.
    const int single = int(ReplyKind::SingleLine), multi = int(ReplyKind::MultiLine);
    QTest::newRow("line whole") << single << QStringList{"+OK 1 40\r\n"} << QStringList{"whole"}
                                << QStringList{"+OK 1 40\r\n"} << "";
    QTest::newRow("line with more after it")
        << single << QStringList{"+OK\r\n-ERR x\r\n"} << QStringList{"whole"}
        << QStringList{"+OK\r\n"} << "-ERR x\r\n";
    // The CR alone does not end the line: Take() waits until the LF comes in the next piece, then
    // leaves the following text in the data.
    QTest::newRow("line cut between CR and LF")
        << single << QStringList{"+OK 1\r", "\nrest"} << QStringList{"waiting", "whole"}
        << QStringList{"+OK 1\r\n"} << "rest";
    // Waiting while the status line is still incomplete, Partial once it is whole but the
    // terminating dot line has not come, Whole with the dot line; the next reply stays in the
    // data.
    QTest::newRow("multi-line in three pieces")
        << multi << QStringList{"+O", "K\r\nFrom: a\r\n", "\r\n.\r\n+OK next\r\n"}
        << QStringList{"waiting", "partial", "whole"} << QStringList{"+OK\r\nFrom: a\r\n\r\n.\r\n"}
        << "+OK next\r\n";
    QTest::newRow("dot line cut in two")
        << multi << QStringList{"+OK\r\nText\r\n.", "\r\n"} << QStringList{"partial", "whole"}
        << QStringList{"+OK\r\nText\r\n.\r\n"} << "";
    // A line of two dots belongs to the body and does not end the reply.
    QTest::newRow("dot-stuffed line is no end")
        << multi << QStringList{"+OK\r\n..\r\n", ".\r\n"} << QStringList{"partial", "whole"}
        << QStringList{"+OK\r\n..\r\n.\r\n"} << "";
    QTest::newRow("refusal is its status line alone")
        << multi << QStringList{"-ERR no such message\r\n+OK 2 99\r\n"} << QStringList{"whole"}
        << QStringList{"-ERR no such message\r\n"} << "+OK 2 99\r\n";
    QTest::newRow("status line's CR and LF in two pieces")
        << multi << QStringList{"+OK\r", "\nA\r\n.\r\n"} << QStringList{"waiting", "whole"}
        << QStringList{"+OK\r\nA\r\n.\r\n"} << "";
    QTest::newRow("refusal's CR and LF in two pieces")
        << multi << QStringList{"-ERR x\r", "\n+OK\r\n"} << QStringList{"waiting", "whole"}
        << QStringList{"-ERR x\r\n"} << "+OK\r\n";
    // Even when cut, a refusal still ends at its own line: the dot line after it is not taken in
    // and stays as the rest.
    QTest::newRow("refusal cut in two")
        << multi << QStringList{"-ERR n", "o\r\n.\r\n"} << QStringList{"waiting", "whole"}
        << QStringList{"-ERR no\r\n"} << ".\r\n";
    // With ReplyKind::None the whole piece is one whole reply, even text after the line end that
    // has no line end of its own.
    QTest::newRow("nothing asked takes all")
        << int(ReplyKind::None) << QStringList{"+OK bye\r\nmore"} << QStringList{"whole"}
        << QStringList{"+OK bye\r\nmore"} << "";
}

void TestReplyFramer::takesWholeReplies() {
    QFETCH(int, kind);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, replies);
    QFETCH(QString, rest);

    const Run run = Feed(ReplyKind(kind), pieces);
    QCOMPARE(run.outcomes, outcomes);
    QCOMPARE(run.replies, replies);
    QCOMPARE(run.rest, rest);
}

// A line that never ends keeps its first characters and its last; a multi-line reply past the
// bound is dropped.
void TestReplyFramer::boundsWhatItKeeps() {
    QString gathered;
    ReplyFramer framer(gathered);
    QString reply;
    // 100 pieces of 1000 x, 100000 characters without a line end; each leaves the line unfinished.
    for (int i = 0; i < 100; ++i) {
        const QString piece(1000, QLatin1Char('x'));
        QStringView data(piece);
        QCOMPARE(framer.Take(data, ReplyKind::SingleLine, reply), Framed::Waiting);
    }
    const QString end = QStringLiteral("y\r");
    QStringView data(end);
    QCOMPARE(framer.Take(data, ReplyKind::SingleLine, reply), Framed::Waiting);
    const QString lf = QStringLiteral("\n");
    data = lf;
    QCOMPARE(framer.Take(data, ReplyKind::SingleLine, reply), Framed::Whole);
    // However long the line grew, the reply is MaxLineLength + 1 characters and still ends with
    // the CR LF that closed it.
    QCOMPARE(reply.size(), ReplyFramer::MaxLineLength + 1);
    QVERIFY(reply.endsWith(QStringLiteral("\r\n")));

    // The same framer goes on after the Whole above; the status line plus MaxReplyLength body
    // characters is five past the bound, and TooLong leaves nothing gathered for the next reply.
    const QString big = QStringLiteral("+OK\r\n") + QString(ReplyFramer::MaxReplyLength, 'z');
    data = big;
    QCOMPARE(framer.Take(data, ReplyKind::MultiLine, reply), Framed::TooLong);
    QVERIFY(framer.Gathered().isEmpty());
}

void TestReplyFramer::strayLineIsSkipped_data() {
    QTest::addColumn<QString>("stray");     // what followed a whole reply
    QTest::addColumn<QStringList>("later"); // the pieces that come next
    QTest::addColumn<QString>("left");      // the data left for the next reply

    QTest::newRow("ended within the next piece")
        << "+O" << QStringList{"K stray\r\n+OK 1 4\r\n"} << "+OK 1 4\r\n";
    // The lone LF at the start of the next piece still belongs to the stray line and is dropped
    // with it.
    QTest::newRow("CR at the end, LF in the next piece")
        << "+OK stray\r" << QStringList{"\n+OK 1 4\r\n"} << "+OK 1 4\r\n";
    QTest::newRow("over several pieces")
        << "+OK" << QStringList{" str", "ay", "\r\n+OK 1 4\r\n"} << "+OK 1 4\r\n";
    // A stray text that already ended with CR LF leaves nothing to skip, so the next piece passes
    // through whole.
    QTest::newRow("a whole line is no stray line") << "+OK stray\r\n"
                                                   << QStringList{"+OK 1 4\r\n"} << "+OK 1 4\r\n";
}

void TestReplyFramer::strayLineIsSkipped() {
    QFETCH(QString, stray);
    QFETCH(QStringList, later);
    QFETCH(QString, left);

    QString gathered;
    ReplyFramer framer(gathered);
    // NoteStray() records what followed a whole reply; SkipStrayLine() then drops the rest of that
    // line from each piece, returning true with the view on what follows once the line has ended,
    // and false with the view emptied while the line goes on.
    framer.NoteStray(stray);
    QString data;
    for (const QString& piece : later) {
        QStringView view(piece);
        if (framer.SkipStrayLine(view))
            data += view;
        else
            QVERIFY(view.isEmpty());
    }
    QCOMPARE(data, left);
    // After Reset() no stray line is pending, so SkipStrayLine() leaves the data untouched and
    // reports it may be used.
    framer.Reset();
    QStringView again(left);
    QVERIFY(framer.SkipStrayLine(again));
    QCOMPARE(again.toString(), left);
}

QTEST_GUILESS_MAIN(TestReplyFramer)
#include "tst_replyframer.moc"
