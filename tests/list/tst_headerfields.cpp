/*
 * Feeds header lines wrapped in a TOP answer to TakeHeaderFields and checks what a MessageList
 * keeps and shows for subject, sender, recipient and date. The list stores the unfolded value as
 * received in its sub-item (for sender and recipient only the address when one is found), while
 * the model's display and tooltip roles give the decoded text. Sorting goes by the decoded
 * subject. A row is built by AddRow, then TakeHeaderFields, then ShowPendingRows, and its cells
 * are read through the item model. ExtractAddress is also called directly on very long values.
 */
#include "list/headerfields.h"
#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "list/messagerow.h"
#include "util/visibletext.h"

#include <QTest>

// Header cells from the answer to a TOP with 0 body lines: unfolded, received values kept,
// the subject shown and sorted decoded, sender and recipient reduced to their address.
class TestHeaderFields : public QObject {
    Q_OBJECT

private slots:
    void subjectCell_data();
    void subjectCell();
    void addressCells_data();
    void addressCells();
    void addressOfHostileValue();
    void headerEndsAtEmptyLine();
    void hugeSubjectIsShownShortened();
    void sortingUsesDecodedSubject();
};

namespace {

// Maps each byte to one character, the way header values arrive, so each \x escape stands for one
// received byte.
QString Bytes(const char* text) {
    return QString::fromLatin1(text);
}

QString anna() {
    return QStringLiteral("anna@example.org");
}

// A TOP answer with the header lines given (CR LF apart), as the server sends it.
QString TopReply(const QString& header) {
    // Status line, header, the empty line that ends the header, and the terminating dot line.
    return QStringLiteral("+OK\r\n") + header + QStringLiteral("\r\n\r\n.\r\n");
}

// A list of one row, filled from the header.
struct OneRow {
    explicit OneRow(const QString& header) {
        list.AddRow(1, QStringLiteral("1"));
        // The row must exist before TakeHeaderFields fills it, and the cells are read only after
        // ShowPendingRows.
        TakeHeaderFields(list, 1, TopReply(header));
        list.ShowPendingRows();
    }
    // Message 1 sits at model row 0.
    QVariant cell(int column, int role) const { return list.index(0, column).data(role); }
    MessageList list;
};

} // namespace

void TestHeaderFields::subjectCell_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("received"); // the sub-item: unfolded, trimmed, not decoded
    QTest::addColumn<QString>("shown");

    const auto row = [](const char* name, const QString& header, const QString& received,
                        const QString& shown) {
        QTest::newRow(name) << header << received << shown;
    };
    const QString ueberweisung = Bytes("=?UTF-8?Q?=C3=9Cberweisung_f=C3=BCr_M=C3=A4rz?=");
    row("UTF-8, Q", QStringLiteral("Subject: ") + ueberweisung, ueberweisung,
        QStringLiteral("Überweisung für März"));
    row("ISO-8859-1, Q", Bytes("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?="),
        Bytes("=?ISO-8859-1?Q?Gr=FC=DFe?="), QStringLiteral("Grüße"));
    row("UTF-8, B", Bytes("Subject: =?UTF-8?B?UmVjaG51bmcgTcOkcno=?="),
        Bytes("=?UTF-8?B?UmVjaG51bmcgTcOkcno=?="), QStringLiteral("Rechnung März"));
    row("ISO-8859-1, B", Bytes("Subject: =?iso-8859-1?b?R3L832U=?="),
        Bytes("=?iso-8859-1?b?R3L832U=?="), QStringLiteral("Grüße"));
    row("raw UTF-8",
        Bytes("Subject: Gr\xc3\xbc\xc3\x9f"
              "e aus K\xc3\xb6ln"),
        Bytes("Gr\xc3\xbc\xc3\x9f"
              "e aus K\xc3\xb6ln"),
        QStringLiteral("Grüße aus Köln"));
    row("raw Latin-1",
        Bytes("Subject: Gr\xfc\xdf"
              "e"),
        Bytes("Gr\xfc\xdf"
              "e"),
        QStringLiteral("Grüße"));
    // Unfolding removes each CR LF and keeps the blank or tab that follows it.
    row("folded plain subject", Bytes("Subject: Ein langer\r\n Betreff\r\n\tin drei Zeilen"),
        Bytes("Ein langer Betreff\tin drei Zeilen"),
        QStringLiteral("Ein langer Betreff\tin drei Zeilen"));
    // Encoded words split over a fold decode as one run: the received text keeps the blank between
    // them, the shown text drops it.
    row("folded encoded words",
        Bytes("Subject: =?UTF-8?Q?=C3=9Cberweisung?=\r\n =?UTF-8?Q?_f=C3=BCr_M=C3=A4rz?="),
        Bytes("=?UTF-8?Q?=C3=9Cberweisung?= =?UTF-8?Q?_f=C3=BCr_M=C3=A4rz?="),
        QStringLiteral("Überweisung für März"));
    // A value that starts on the continuation line loses the fold's leading blank.
    row("value on the continuation line", Bytes("Subject:\r\n =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="),
        Bytes("=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="), QStringLiteral("Grüße"));
    row("emoji", Bytes("Subject: =?UTF-8?B?8J+OiSBGZWllcg==?="),
        Bytes("=?UTF-8?B?8J+OiSBGZWllcg==?="), QStringLiteral("\U0001F389 Feier"));
    row("mixed encoded and plain", Bytes("Subject: Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= [Liste]"),
        Bytes("Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= [Liste]"), QStringLiteral("Re: Grüße [Liste]"));
    row("unknown charset", Bytes("Subject: =?x-unheard-of?Q?Gr=C3=BC=C3=9Fe?="),
        Bytes("=?x-unheard-of?Q?Gr=C3=BC=C3=9Fe?="), QStringLiteral("Grüße"));
    // Broken Base64 leaves the value shown as received, and because shown equals received there is
    // no tooltip.
    row("broken Base64", Bytes("Subject: =?UTF-8?B?R3L!?= bleibt"),
        Bytes("=?UTF-8?B?R3L!?= bleibt"), Bytes("=?UTF-8?B?R3L!?= bleibt"));
    row("empty subject", Bytes("Subject: "), QString(), QString());
    row("missing subject", Bytes("From: a@x.de"), QString(), QString());
    // Without a blank after the colon, the cell stays empty, as it does when there is no field at
    // all.
    row("colon without blank", Bytes("Subject:kein Feld"), QString(), QString());
    // A repeated field overwrites the earlier one.
    row("given twice keeps the later", Bytes("Subject: erster\r\nSubject: zweiter"),
        Bytes("zweiter"), Bytes("zweiter"));
    // Decoded markup stays literal text.
    row("markup stays text", Bytes("Subject: =?UTF-8?Q?<b>fett</b>?="),
        Bytes("=?UTF-8?Q?<b>fett</b>?="), QStringLiteral("<b>fett</b>"));
}

void TestHeaderFields::subjectCell() {
    QFETCH(QString, header);
    QFETCH(QString, received);
    QFETCH(QString, shown);
    const OneRow r(header);
    // The sub-item holds the received text, not the decoded one.
    QCOMPARE(r.list.SubItem(1, MessageRow::Subject), received);
    QCOMPARE(r.cell(MessageRow::Subject, Qt::DisplayRole).toString(), shown);
    // The received text is one step away: the tooltip of a cell that decoding changed, drawn
    // harmlessly (a UTF-8 byte read as Latin-1 can be a C1 control).
    QCOMPARE(r.cell(MessageRow::Subject, Qt::ToolTipRole).toString(),
             shown == received ? QString() : VisibleText(received));
}

void TestHeaderFields::addressCells_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("subItem"); // as the list keeps it: the address, or the value
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tooltip");

    const auto row = [](const char* name, const QString& header, int column, const QString& subItem,
                        const QString& shown, const QString& tooltip) {
        QTest::newRow(name) << header << column << subItem << shown << tooltip;
    };
    const int from = MessageRow::Sender;
    const int to = MessageRow::Recipient;
    const QString anna = QStringLiteral("anna@example.org");
    // For sender and recipient, the sub-item and the display hold the bare address, and the
    // tooltip holds the whole unfolded, decoded value.
    row("encoded display name", Bytes("From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@example.org>"),
        from, "joerg@example.org", "joerg@example.org",
        QStringLiteral("Jörg Müller <joerg@example.org>"));
    row("raw UTF-8 display name", Bytes("To: \"J\xc3\xb6rg\" <joerg@example.org>"), to,
        "joerg@example.org", "joerg@example.org", QStringLiteral("\"Jörg\" <joerg@example.org>"));
    row("address on the continuation line",
        Bytes("From: =?UTF-8?B?w5xsaSBTY2htaWR0?=\r\n\t<ueli@example.org>"), from,
        "ueli@example.org", "ueli@example.org", QStringLiteral("Üli Schmidt\t<ueli@example.org>"));
    row("bare address", Bytes("To: anna@example.org"), to, anna, anna, anna);
    // Of a list, the first address is taken, without its trailing comma or semicolon.
    row("folded list: the first address without its comma",
        Bytes("To: anna@example.org,\r\n bob@example.org"), to, anna, anna,
        "anna@example.org, bob@example.org");
    row("list without blanks", Bytes("To: anna@example.org,bob@example.org;"), to, anna, anna,
        "anna@example.org,bob@example.org;");
    row("brackets and comma", Bytes("To: <anna@example.org>, <bob@example.org>"), to, anna, anna,
        "<anna@example.org>, <bob@example.org>");
    row("name without a blank before the bracket", Bytes("From: Anna<anna@example.org>"), from,
        anna, anna, "Anna<anna@example.org>");
    // In a group, the name before the colon is skipped.
    row("group", Bytes("To: Team: anna@example.org, bob@example.org;"), to, anna, anna,
        "Team: anna@example.org, bob@example.org;");
    // At signs inside quotes or parentheses are not taken as the address; the one outside them is.
    row("quoted name with an at sign", Bytes("From: \"anna@work\" <anna@example.org>"), from, anna,
        anna, "\"anna@work\" <anna@example.org>");
    row("list's name quoting the writer",
        Bytes("From: \"'bob@example.org' via Liste\" <liste@example.org>"), from,
        "liste@example.org", "liste@example.org",
        "\"'bob@example.org' via Liste\" <liste@example.org>");
    row("comments around the address",
        Bytes("From: (Vertretung: bob@example.org) anna@example.org (Anna)"), from, anna, anna,
        "(Vertretung: bob@example.org) anna@example.org (Anna)");
    row("escaped quote in the name", Bytes("From: \"a\\\" b@c\" <anna@example.org>"), from, anna,
        anna, "\"a\\\" b@c\" <anna@example.org>");
    // A quote that never closes still yields the bracketed address.
    row("quote that never closes", Bytes("From: \"Anna <anna@example.org>"), from, anna, anna,
        "\"Anna <anna@example.org>");
    row("apostrophes around the address", Bytes("From: 'anna@example.org'"), from, anna, anna,
        "'anna@example.org'");
    // Without an at sign the whole value is kept. Where it decodes, display and tooltip show the
    // decoded text and the sub-item shows the received one.
    row("no at sign keeps the value", Bytes("From: Mailer-Daemon"), from, "Mailer-Daemon",
        "Mailer-Daemon", "Mailer-Daemon");
    row("no address: the value decoded", Bytes("From: =?koi8-r?B?6dfBzg==?="), from,
        Bytes("=?koi8-r?B?6dfBzg==?="), QStringLiteral("Иван"), QStringLiteral("Иван"));
    row("no address, raw 8-bit", Bytes("To: Empf\xe4nger unbekannt"), to,
        Bytes("Empf\xe4nger unbekannt"), QStringLiteral("Empfänger unbekannt"),
        QStringLiteral("Empfänger unbekannt"));
    row("undisclosed recipients", Bytes("To: undisclosed-recipients:;"), to,
        "undisclosed-recipients:;", "undisclosed-recipients:;", "undisclosed-recipients:;");
    // The date is neither decoded nor given a tooltip.
    row("date is shown as received", Bytes("Date: =?UTF-8?Q?Mo?=, 3 Mar 2025"), MessageRow::Date,
        Bytes("=?UTF-8?Q?Mo?=, 3 Mar 2025"), Bytes("=?UTF-8?Q?Mo?=, 3 Mar 2025"), QString());
}

void TestHeaderFields::addressCells() {
    QFETCH(QString, header);
    QFETCH(int, column);
    QFETCH(QString, subItem);
    QFETCH(QString, shown);
    QFETCH(QString, tooltip);
    const OneRow r(header);
    QCOMPARE(r.list.SubItem(1, column), subItem);
    QCOMPARE(r.cell(column, Qt::DisplayRole).toString(), shown);
    QCOMPARE(r.cell(column, Qt::ToolTipRole).toString(), tooltip);
}

// The address is found in one pass: a long value of words, quotes and parentheses takes no
// longer than its length allows.
void TestHeaderFields::addressOfHostileValue() {
    // Each value is 400000 characters long before the address. The test relies on the scan
    // finishing in time proportional to that length.
    const QString open = QStringLiteral("(\"").repeated(200000);
    QCOMPARE(ExtractAddress(open + QStringLiteral(" anna@example.org")), anna());
    const QString words = QStringLiteral("a ").repeated(200000);
    QCOMPARE(ExtractAddress(words + QStringLiteral("<anna@example.org>")), anna());
}

// What follows the first empty line is body text, also when it looks like a header line.
void TestHeaderFields::headerEndsAtEmptyLine() {
    MessageList list;
    list.AddRow(1, QStringLiteral("1"));
    // The reply is written out by hand because TopReply would put the empty line right after the
    // header.
    TakeHeaderFields(list, 1,
                     QStringLiteral("+OK\r\nSubject: Kopf\r\n\r\nSubject: Text\r\n"
                                    " weiter\r\nFrom: b@x.de\r\n.\r\n"));
    // The second Subject line and the From line lie in the body, so the subject stays the header's
    // and the sender stays empty.
    QCOMPARE(list.SubItem(1, MessageRow::Subject), QStringLiteral("Kopf"));
    QCOMPARE(list.SubItem(1, MessageRow::Sender), QString());
}

// The display bound holds for the decoded text; the list keeps the whole received value.
void TestHeaderFields::hugeSubjectIsShownShortened() {
    const QString word = Bytes("=?UTF-8?Q?=C3=A4?= ");
    // Each encoded word is 19 characters, so 5 * 1024 * 1024 / 19 = 275941 words are repeated, and
    // the trailing blank is trimmed.
    const QString subject = word.repeated(5 * 1024 * 1024 / word.size()).trimmed();
    const OneRow r(QStringLiteral("Subject: ") + subject);
    QCOMPARE(r.list.SubItem(1, MessageRow::Subject), subject);
    const QString shown = r.cell(MessageRow::Subject, Qt::DisplayRole).toString();
    // The display holds DisplayLength decoded characters followed by an ellipsis.
    QCOMPARE(shown, QString(QChar(u'ä')).repeated(MessageList::DisplayLength) + QChar(0x2026));
    // Decoded only as far as the cell shows it, not all 5 MB.
    const qsizetype decoded = r.list.ShownText(1, MessageRow::Subject).size();
    // The bound is loose: the decoded prefix must exceed the display length but stay under four
    // times it.
    QVERIFY2(decoded > MessageList::DisplayLength && decoded < 4 * MessageList::DisplayLength,
             qPrintable(QString::number(decoded)));
    // The tooltip is cut the same way, to DisplayLength characters plus the ellipsis.
    QCOMPARE(r.cell(MessageRow::Subject, Qt::ToolTipRole).toString().size(),
             MessageList::DisplayLength + 1);
}

// Encoded subjects sort among the others by what they say, not by "=?", in German order.
void TestHeaderFields::sortingUsesDecodedSubject() {
    // Three subjects are encoded words, one is plain ASCII and one is a plain value in Latin-1
    // bytes.
    const QStringList subjects = {Bytes("=?UTF-8?Q?=C3=9Cberweisung?="), Bytes("Zahlung"),
                                  Bytes("=?UTF-8?B?QW5nZWJvdA==?="), Bytes("\xc4rger"),
                                  Bytes("=?ISO-8859-1?Q?bestellung?=")};
    MessageList list;
    for (int n = 1; n <= subjects.size(); ++n) {
        list.AddRow(n, QString::number(n));
        TakeHeaderFields(list, n, TopReply(QStringLiteral("Subject: ") + subjects[n - 1]));
    }
    MessageListSorter sorter(list);
    // The first sort is ascending. Umlauts sort with their base letter and case is ignored, so
    // bestellung falls between Ärger and Überweisung.
    sorter.SortByColumn(4);
    QStringList shown;
    for (int i = 1; i <= list.Count(); ++i)
        shown << list.ShownText(i, MessageRow::Subject);
    QCOMPARE(shown, (QStringList{"Angebot", "Ärger", "bestellung", "Überweisung", "Zahlung"}));
    // Sorting the same column again reverses the order: message 2 comes first and message 3 last.
    sorter.SortByColumn(4);
    QCOMPARE(list.RowText(1), QStringLiteral("2"));
    QCOMPARE(list.RowText(5), QStringLiteral("3"));
}

QTEST_GUILESS_MAIN(TestHeaderFields)
#include "tst_headerfields.moc"
