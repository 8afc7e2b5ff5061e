// Randomised conversations: many mailboxes and many ways the network can cut the replies,
// and servers that send nonsense. Seeded, so every failure can be repeated.
#include "support/fakemailbox.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Builds one header line from a name list that mixes letter case, so the reader meets the same
// field spelled several ways.
QString randomHeaderLine(QRandomGenerator& random) {
    static const char* const names[] = {"From",     "to",      "SUBJECT", "Date",    "Cc",
                                        "X-Mailer", "Subject", "from",    "Received"};
    QString value;
    // The value length is 0 to 39, so empty values also occur.
    const int length = random.bounded(0, 40);
    for (int i = 0; i < length; ++i) {
        // Any Latin-1 character but CR and LF, which would end the line.
        char16_t c;
        do {
            // bounded(1, 256) gives 1 to 255, so NUL is never chosen; CR and LF are redrawn.
            c = char16_t(random.bounded(1, 256));
        } while (c == '\r' || c == '\n');
        value += QChar(c);
    }
    return QString::fromLatin1(names[random.bounded(int(std::size(names)))]) +
           QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

// The mailbox holds 0 to 7 messages, each with a size below 5000000, 0 to 5 header lines, and an
// empty third field.
FakeMailbox randomMailbox(QRandomGenerator& random) {
    FakeMailbox box;
    const int count = random.bounded(0, 8);
    for (int n = 0; n < count; ++n) {
        QString header;
        for (int l = random.bounded(0, 6); l > 0; --l)
            header += randomHeaderLine(random);
        box.messages.append({random.bounded(0, 5000000), header, QString()});
    }
    return box;
}

// Delivers text in random pieces.
void injectInPieces(SessionRig& rig, const QString& text, QRandomGenerator& random) {
    qsizetype at = 0;
    while (at < text.size()) {
        // piece lies in 1 to the remaining length; with 10 characters left, bounded(1, 11) gives 1
        // to 10, so each pass makes progress and never reads past the end, and empty text injects
        // nothing.
        const qsizetype piece = random.bounded(1, int(text.size() - at) + 1);
        rig.socket.inject(text.mid(at, piece));
        at += piece;
    }
}

} // namespace

class TestStepMachineFuzz : public QObject {
    Q_OBJECT

private slots:
    void randomSplitsReadTheSameList();
    void nonsenseNeverBreaksTheSession();
};

// For each of 300 seeds, the same random mailbox is read once through Converse and once with the
// greeting and every reply cut into random pieces, and both runs must end identically; the seed
// goes into each failure message so it can be replayed.
void TestStepMachineFuzz::randomSplitsReadTheSameList() {
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QRandomGenerator random(seed);
        const FakeMailbox box = randomMailbox(random);

        SessionRig whole;
        // Each run works on its own copy, leaving box untouched for the count check at the end.
        FakeMailbox wholeBox = box;
        Converse(whole, wholeBox);

        SessionRig rig;
        FakeMailbox pieces = box;
        rig.session.ConnectSession();
        injectInPieces(rig, pieces.greeting, random);
        // Commands are answered in the order sent; the condition re-reads sent.size() because
        // answering a reply can send the next command, and the loop stops once every command has
        // had its reply.
        for (qsizetype answered = 0; answered < rig.socket.sent.size();)
            injectInPieces(rig, pieces.reply(rig.socket.sent[answered++]), random);

        const QByteArray where = "seed " + QByteArray::number(seed);
        QVERIFY2(rig.prompts.shown.isEmpty(), where.constData());
        QVERIFY2(rig.socket.sent == whole.socket.sent, where.constData());
        QVERIFY2(rig.rows() == whole.rows(), where.constData());
        // Every message of the mailbox must end up as exactly one list row.
        QVERIFY2(rig.list.Count() == box.messages.size(), where.constData());
    }
}

// Each of 300 seeds drives 200 random events (ticks, user actions, dropped or reopened
// connections, random bytes, canned replies), and the invariants below are checked after every
// single event.
void TestStepMachineFuzz::nonsenseNeverBreaksTheSession() {
    // The canned replies include bare fragments, a leading space, a missing count, a non-numeric
    // size and numbers too large for any integer type.
    static const char* const replies[] = {"+OK\r\n",
                                          "-ERR\r\n",
                                          "+OK 1 2\r\n",
                                          "+OK 3 x\r\n",
                                          "\r\n.\r\n",
                                          ".\r\n",
                                          "+OK\r\n.\r\n",
                                          "+",
                                          "OK",
                                          "\r",
                                          "\n",
                                          " +OK \r\n",
                                          "+OK 99999999999999999999 99999999999999\r\n"};
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QRandomGenerator random(seed);
        SessionRig rig;
        rig.session.ConnectSession();
        for (int event = 0; event < 200; ++event) {
            const QByteArray where =
                "seed " + QByteArray::number(seed) + " event " + QByteArray::number(event);
            // bounded(12) gives 0 to 11, so values 5 to 11 fall to the default and canned replies
            // make up 7 of every 12 events on average.
            switch (random.bounded(12)) {
            case 0:
                rig.session.Tick();
                break;
            case 1: {
                if (rig.list.Count() > 0)
                    rig.list.SetChecked(random.bounded(1, rig.list.Count() + 1), true);
                // Busy and the sent count are taken before the action so the check can compare
                // before and after.
                const bool busy = rig.session.ReplyAwaited();
                const qsizetype sent = rig.socket.sent.size();
                rig.session.DeleteMarked();
                // A user's command never goes out while a reply is still awaited.
                QVERIFY2(!busy || rig.socket.sent.size() == sent, where.constData());
                break;
            }
            case 2: {
                const bool busy = rig.session.ReplyAwaited();
                const qsizetype sent = rig.socket.sent.size();
                // The requested number is 0 to 9 and may name no row at all.
                rig.session.RequestPreview(QString::number(random.bounded(0, 10)));
                QVERIFY2(!busy || rig.socket.sent.size() == sent, where.constData());
                break;
            }
            case 3:
                // One time in four the connection drops; otherwise a closed session is reopened.
                if (random.bounded(4) == 0)
                    rig.socket.dropConnection();
                else if (!rig.session.ConnectionOpen())
                    rig.session.ConnectSession();
                break;
            case 4: {
                QString garbage;
                for (int i = random.bounded(1, 60); i > 0; --i)
                    garbage += QChar(char16_t(random.bounded(0, 256)));
                rig.socket.inject(garbage);
                break;
            }
            default:
                injectInPieces(
                    rig, QString::fromLatin1(replies[random.bounded(int(std::size(replies)))]),
                    random);
                break;
            }
            QVERIFY2(!rig.log.text().contains(QStringLiteral("geheim")), where.constData());
            QVERIFY2(!rig.window.tickBarOutOfRange, where.constData());
            // The log text may pass LogLimit by at most 1000 characters.
            QVERIFY2(rig.log.text().size() <= ProtocolLog::LogLimit + 1000, where.constData());
            // A row's text is always its message number.
            for (int i = 1; i <= rig.list.Count(); ++i)
                QVERIFY2(rig.list.RowText(i).toInt() > 0, where.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestStepMachineFuzz)
#include "tst_stepmachinefuzz.moc"
