// What decoding hostile mail costs: HTML reduced to text, a huge encoded subject in the list,
// a preview with multi-megabyte single lines, a deeply nested multipart. Each figure is printed
// with its ratio to a baseline of the same size measured in the same run (ordinary text of that
// size going the same way), so a ratio that grows with the size shows work that does not stay
// linear. The preview's figures include the preview window taking the text.
//
//   decoding_bench            (QT_QPA_PLATFORM defaults to offscreen)
#include "benchtiming.h"
#include "list/messagelist.h"
#include "mail/htmltext.h"
#include "mail/messagepreview.h"
#include "session/bodyform.h"

#include <QApplication>

#include <cstdio>

namespace {

// Prints one figure with its ratio to the baseline; a ratio near 1 means the hostile input costs
// what ordinary text of that size costs.
void report(const char* what, qsizetype size, double cost, double baseline) {
    std::printf("  %-34s %9lld chars  %9.2f ms  %8.2fx\n", what, static_cast<long long>(size), cost,
                cost / baseline);
}

// Appends whole pieces until the size is reached, so the result can overshoot by less than one
// piece: a 37-character piece and a size of 100 give 111 characters. The reserve covers that
// overshoot, so the string is never reallocated.
QString Repeated(const QString& piece, qsizetype size) {
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

// Lines of 998 characters; links whose query strings hold '&', and no ';' anywhere.
QString OrdinaryHtml(qsizetype size) {
    // The line is padded past 990 characters, cut to 990, and closed with the 10 characters of the
    // closing tags and CR LF, giving 1000 characters: 998 of content plus the line end.
    QString line = QStringLiteral("<p>Angebot <a href=\"https://shop.example/p?id=1&x=2\">");
    while (line.size() < 990)
        line += QStringLiteral("https://shop.example/q?a=1&b=2&c=3 ");
    line = line.left(990) + QStringLiteral("</a></p>\r\n");
    return Repeated(line, size);
}

// Plain text of the same size goes through TextOfHtml as the baseline for every input of that
// size.
void htmlCosts() {
    std::printf("HTML to text, against plain text of the same size\n");
    for (const qsizetype size : {200 * 1024, 1024 * 1024, 11 * 1024 * 1024}) {
        const QString plain =
            Repeated(QStringLiteral("Hallo Welt, ein ganz normaler Text.\r\n"), size);
        // Inputs over 1 MiB are run once, smaller ones three times.
        const int repeats = size > 1024 * 1024 ? 1 : 3;
        const double baseline = msPer(repeats, [&] { (void)TextOfHtml(plain); });
        const QString html = OrdinaryHtml(size);
        report("ordinary 998-character lines", size,
               msPer(repeats, [&] { (void)TextOfHtml(html); }), baseline);
        // The one-character and repeated-tag inputs are measured only up to 1 MiB.
        if (size > 1024 * 1024)
            continue;
        const QString amps(size, QLatin1Char('&'));
        report("only '&'", size, msPer(repeats, [&] { (void)TextOfHtml(amps); }), baseline);
        const QString opens(size, QLatin1Char('<'));
        report("only '<'", size, msPer(repeats, [&] { (void)TextOfHtml(opens); }), baseline);
        const QString scripts = Repeated(QStringLiteral("<script>"), size);
        report("only '<script>'", size, msPer(repeats, [&] { (void)TextOfHtml(scripts); }),
               baseline);
    }
}

// Each measurement builds a fresh one-row list, so no earlier subject's cells are held. Asking for
// the display and tooltip data makes the list produce both texts of the cell.
void subjectCosts() {
    std::printf("a subject of each size into the list and its cell shown, against plain text\n");
    for (const qsizetype size : {100 * 1024, 1024 * 1024, 5 * 1024 * 1024}) {
        // The whole fill, including ShowPendingRows and both data reads, is timed as a single run.
        const auto cost = [](const QString& subject) {
            return msPer(1, [&] {
                MessageList list;
                list.AddRow(1, QStringLiteral("1"));
                list.SetSubItem(1, MessageRow::Subject, subject);
                list.ShowPendingRows();
                (void)list.data(list.index(0, MessageRow::Subject), Qt::DisplayRole);
                (void)list.data(list.index(0, MessageRow::Subject), Qt::ToolTipRole);
            });
        };
        // A subject of plain words of the same length is the baseline for every encoded form
        // below.
        const double baseline = cost(Repeated(QStringLiteral("Rechnung "), size));
        report("encoded words, B", size,
               cost(Repeated(QStringLiteral("=?UTF-8?B?w6TDtsO8?= "), size)), baseline);
        report("encoded words, Q, one run", size,
               cost(Repeated(QStringLiteral("=?ISO-8859-1?Q?=E4=F6?= "), size)), baseline);
        report("empty encoded words", size,
               cost(Repeated(QStringLiteral("=?UTF-8?Q?"
                                            "?="),
                             size)),
               baseline);
        // Characters in the 8-bit range, one per byte, as header values arrive.
        report("8-bit bytes", size, cost(Repeated(QStringLiteral("K\u00c3\u00b6ln "), size)),
               baseline);
    }
}

// The preview window taking a reply and showing it.
double ShownCost(BodyForm& form, const QString& reply) {
    // The event loop runs once after the text is set, so the preview window's queued work and
    // drawing are counted in the same single run.
    return msPer(1, [&] {
        form.setBodyText(reply);
        QCoreApplication::processEvents();
    });
}

// A whole POP3 reply: status line, two fixed headers, the extra header lines (each must end in CR
// LF), the blank line, the body, and the final dot line.
QString Reply(const QString& head, const QString& body) {
    return QStringLiteral("+OK\r\nFrom: anna@example.org\r\nSubject: Test\r\n") + head +
           QStringLiteral("\r\n") + body + QStringLiteral("\r\n.\r\n");
}

void previewCosts() {
    std::printf("the preview of a message with one line of each size (readable, then raw "
                "view), against ordinary 76-character lines of the same size\n");
    // One preview window is reused for every size and both views; setShowsRawText switches it
    // before each measurement.
    BodyForm form;
    form.show();
    const auto cost = [&](const QString& reply, bool raw) {
        form.setShowsRawText(raw);
        return ShownCost(form, reply);
    };
    // Lines of 74 characters plus CR LF are the 76-character lines that the readable and raw
    // baselines use.
    for (const qsizetype size : {1024 * 1024, 4 * 1024 * 1024, 15 * 1024 * 1024}) {
        const QString lines =
            Repeated(QString(74, QLatin1Char('a')) + QStringLiteral("\r\n"), size);
        const QString plainHead = QStringLiteral("Content-Type: text/plain\r\n");
        const double baseline = cost(Reply(plainHead, lines), false);
        // The raw view gets its own baseline, because raw figures are compared with raw text going
        // the same way.
        const double rawBaseline = cost(Reply(plainHead, lines), true);
        const QString line(size, QLatin1Char('a'));
        report("text/plain, readable", size, cost(Reply(plainHead, line), false), baseline);
        report("text/plain, raw", size, cost(Reply(plainHead, line), true), rawBaseline);
        report("quoted-printable, readable", size,
               cost(Reply(plainHead + QStringLiteral("Content-Transfer-Encoding: "
                                                     "quoted-printable\r\n"),
                          Repeated(QStringLiteral("=C3=A4"), size)),
                    false),
               baseline);
        report("base64, readable", size,
               cost(Reply(plainHead + QStringLiteral("Content-Transfer-Encoding: base64\r\n"),
                          Repeated(QStringLiteral("w6TDtsO8"), size)),
                    false),
               baseline);
        report("HTML, readable", size,
               cost(Reply(QStringLiteral("Content-Type: text/html\r\n"),
                          Repeated(QStringLiteral("<b>a</b>&amp;"), size)),
                    false),
               baseline);
        // A single header line of the full size with a four-character body, compared with the
        // readable baseline.
        report("header line, readable", size,
               cost(Reply(QStringLiteral("X-Long: ") + line + QStringLiteral("\r\n"),
                          QStringLiteral("Text")),
                    false),
               baseline);
    }
}

void nestingCosts() {
    std::printf("nested multiparts around a text part, against a flat message of the same size\n");
    BodyForm form;
    form.show();
    // Part i opens under boundary b(i-1) and declares boundary b(i), so depth 2 gives b0 around b1
    // around b2, with the text part under the innermost one. No boundary is ever closed.
    for (const int depth : {1000, 20000, 200000}) {
        QString head = QStringLiteral("Content-Type: multipart/mixed; boundary=b0\r\n");
        QString body;
        for (int i = 1; i <= depth; ++i)
            body += QStringLiteral("--b%1\r\nContent-Type: multipart/mixed; boundary=b%2\r\n\r\n")
                        .arg(i - 1)
                        .arg(i);
        body += QStringLiteral("--b%1\r\nContent-Type: text/plain\r\n\r\nGefunden\r\n").arg(depth);
        const QString nested = Reply(head, body);
        // The flat baseline's body is built to the nested body's length, so both replies carry
        // about the same number of characters.
        const QString flat = Reply(QStringLiteral("Content-Type: text/plain\r\n"),
                                   Repeated(QStringLiteral("Hallo Welt\r\n"), body.size()));
        const auto cost = [&](const QString& reply) { return ShownCost(form, reply); };
        const double baseline = cost(flat);
        const double nestedCost = cost(nested);
        report(qPrintable(QStringLiteral("depth %1").arg(depth)), nested.size(), nestedCost,
               baseline);
        // The check shows whether the innermost text part was actually reached at this depth, not
        // just how long it took.
        std::printf("    shows the text part: %s\n",
                    form.bodyText().contains(QStringLiteral("Gefunden")) ? "yes" : "no");
    }
    // Parts all under the single boundary f, each a one-byte attachment, with no closing boundary.
    for (const int count : {20000, 200000}) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += QStringLiteral("--f\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n");
        const QString flat = Reply(QStringLiteral("Content-Type: text/plain\r\n"),
                                   Repeated(QStringLiteral("Hallo Welt\r\n"), body.size()));
        const auto cost = [&](const QString& reply) { return ShownCost(form, reply); };
        const double baseline = cost(flat);
        report(qPrintable(QStringLiteral("%1 parts side by side").arg(count)), body.size(),
               cost(Reply(QStringLiteral("Content-Type: multipart/mixed; boundary=f\r\n"), body)),
               baseline);
    }
    {
        // Lines starting with "--" inside deeply nested parts: each is compared with every
        // boundary open.
        QString body;
        // Nesting is kept to 900 levels here, so the cost comes from the 12 MiB of five-character
        // "--x" lines rather than from the depth.
        for (int i = 1; i <= 900; ++i)
            body += QStringLiteral("--b%1\r\nContent-Type: multipart/mixed; boundary=b%2\r\n\r\n")
                        .arg(i - 1)
                        .arg(i);
        body += QStringLiteral("--b900\r\nContent-Type: text/plain\r\n\r\n");
        body += Repeated(QStringLiteral("--x\r\n"), 12 * 1024 * 1024);
        const QString flat = Reply(QStringLiteral("Content-Type: text/plain\r\n"),
                                   Repeated(QStringLiteral("Hallo Welt\r\n"), body.size()));
        const auto cost = [&](const QString& reply) { return ShownCost(form, reply); };
        const double baseline = cost(flat);
        report("depth 900, then lines of \"--x\"", body.size(),
               cost(Reply(QStringLiteral("Content-Type: multipart/mixed; boundary=b0\r\n"), body)),
               baseline);
    }
}

} // namespace

// QT_QPA_PLATFORM is set to offscreen only when it is unset or empty.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An optional first argument (html, subject, preview or nesting) runs that section alone.
    // Without an argument every section runs; any other name runs none.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == u"html")
        htmlCosts();
    if (only.isEmpty() || only == u"subject")
        subjectCosts();
    if (only.isEmpty() || only == u"preview")
        previewCosts();
    if (only.isEmpty() || only == u"nesting")
        nestingCosts();
    return 0;
}
