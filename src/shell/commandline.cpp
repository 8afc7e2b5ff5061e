/*
 * Turns the program's arguments into a request and acts on it. ParseCommandLine reads the joined
 * text. ProcessCommandLine then hangs up, reports an error, or checks the account and logs on.
 * WipeCommandLineAfterFirstWord zeroes the argument bytes after the first word. Every error goes
 * through one message box that offers the online help.
 */
#include "shell/commandline.h"

#include "session/session.h"
#include "settings/account.h"
#include "settings/accountinput.h"
#include "util/blanks.h"
#include "util/prompts.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

bool IsHangUpWord(const QString& word) {
    return word.compare(QLatin1String("/auflegen"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("/hangup"), Qt::CaseInsensitive) == 0;
}

CommandLineRequest ErrorRequest(const QString& text, const QString& serverWord = {}) {
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Error;
    request.error = text;
    request.serverWord = serverWord;
    return request;
}

} // namespace

QString CommandLineParameterText(const QStringList& parameters) {
    return parameters.join(QLatin1Char(' '));
}

CommandLineRequest ParseCommandLine(const QString& parameterText) {
    const QString text = TrimBlanks(parameterText);
    if (text.isEmpty())
        return {};
    // Splitting at each single blank keeps empty words. For example, "pop.x.de  box pw" gives
    // "pop.x.de", "", "box" and "pw", so the mailbox is empty and "box" becomes the password.
    const QStringList words = text.split(QLatin1Char(' '));
    // The hang-up word is tested before the word count, so "/hangup" alone is enough.
    if (IsHangUpWord(words[0])) {
        CommandLineRequest request;
        request.kind = CommandLineRequest::Kind::HangUp;
        return request;
    }
    if (words.size() < 3)
        return ErrorRequest(QStringLiteral("Es wurden nicht genügend Parameter angegeben."));
    // The whole first word is tested: "host.de:110" passes, while "localhost:110" is refused.
    if (!words[0].contains(QLatin1Char('.')))
        return ErrorRequest(
            QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein."), words[0]);
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::LogOn;
    request.serverWord = words[0];
    request.mailbox = words[1];
    request.password = words[2];
    return request;
}

bool ProcessCommandLine(const QStringList& parameters, const CommandLineTargets& targets) {
    const CommandLineRequest request = ParseCommandLine(CommandLineParameterText(parameters));
    switch (request.kind) {
    case CommandLineRequest::Kind::Nothing:
        return true;
    case CommandLineRequest::Kind::HangUp:
        targets.session.RequestHangUp();
        targets.closeMainWindow();
        // False tells the caller not to show the window, which close() has already shut down.
        return false;
    case CommandLineRequest::Kind::Error:
        ReportCommandLineError(request.error, targets.prompts, targets.showHelp);
        return true;
    case CommandLineRequest::Kind::LogOn: {
        const ServerAddress address = SplitServerPort(request.serverWord);
        // A line break inside an argument would smuggle a command after USER or PASS.
        if (const QString problem =
                AccountInput::Problem(address.name, request.mailbox, request.password);
            !problem.isEmpty()) {
            ReportCommandLineError(problem, targets.prompts, targets.showHelp);
            return true;
        }
        targets.session.SetAccount({address.name, address.port, request.mailbox, request.password});
        targets.session.MarkCommandLineSession();
        targets.session.ConnectSession();
        return true;
    }
    }
    return true;
}

void ReportCommandLineError(const QString& text, Prompts& prompts,
                            const std::function<void()>& showHelp) {
    const QString message = QStringLiteral("Bei der parametergesteuerten Ausführung des Programms "
                                           "ist es zu einem Fehler gekommen: ") +
                            text + QStringLiteral("\r\n\r\n") +
                            QStringLiteral("Möchten Sie einen kurzen Blick in die Online-Hilfe "
                                           "werfen?");
    // Help is opened only on Yes, and only when a help action was given; an empty showHelp is
    // skipped.
    if (prompts.show(Prompts::Icon::Information, message, Prompts::Buttons::YesNo) ==
            Prompts::Answer::Yes &&
        showHelp)
        showHelp();
}

// The first word is found in the bytes exactly as ParseCommandLine finds it in the text: a
// blank is the same byte in the local encoding, and the arguments are joined by a blank.
void WipeCommandLineAfterFirstWord(int argc, char** argv) {
    if (argc < 2 || !argv)
        return;
    // The arguments are joined with single blanks, as CommandLineParameterText joins them, and
    // starts records each argument's offset. For example, "a.de", "box" and "pw" give "a.de box
    // pw" with offsets 0, 5 and 9.
    QByteArray joined;
    QList<qsizetype> starts; // where each argument begins in joined
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            joined += ' ';
        starts << joined.size();
        joined += argv[i];
    }
    // Leading blanks are passed over so that the first word is found where the trimmed text
    // begins.
    qsizetype at = 0;
    while (at < joined.size() && joined[at] == ' ')
        ++at;
    const qsizetype end = joined.indexOf(' ', at);
    // With no blank after the first word nothing follows it, so nothing is wiped.
    if (end < 0)
        return;
    for (int i = 1; i < argc; ++i) {
        const qsizetype start = starts[i - 1];
        const qsizetype stop = start + qsizetype(std::strlen(argv[i]));
        // Each argument is zeroed from the later of its own start and the end of the first word.
        // With end 4, "a.de" (0–4) is left alone, while "box" and "pw" are cleared in full. A
        // single argument "a.de box" (0–8) loses its blank and "box".
        const qsizetype from = std::max(end, start);
        if (from < stop)
            std::memset(argv[i] + (from - start), 0, size_t(stop - from));
    }
}
